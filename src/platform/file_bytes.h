// Bytes to and from a file descriptor through the table of system calls,
// every error counted.
#pragma once

#include <string>

#include <sys/types.h>

#include "platform/file_folder.h"

// Writes all of [data, data + n) at `at` (at the descriptor's position when
// negative); 0, or the error of the write that failed. `about` is the file
// written; `written`, when given, counts the new bytes of the file the user
// saves, `saved`.
int write_all(int fd, const char* data, size_t n, off_t at, const std::string& about,
              long long* written, const std::string& saved);

// Reads the first `size` bytes of `fd` into `out`; 0, or the error of the
// read that failed. A file shorter than that gives what it holds.
int read_all(int fd, size_t size, std::string& out, const std::string& about);

// What the file holds against `bytes`, read back from the file itself: a read
// that fails tells nothing, and is no difference.
enum class Check { Holds, Differs, Unread };
Check holds(int fd, const std::string& bytes, const std::string& about);

// Closes `fd`, which is where a network file system reports what it could not
// write, and leaves in it a second descriptor of the same open file, which
// keeps the file's lock. 0, or the error, with `what` the step that failed.
int close_keeping_second(int& fd, const std::string& about, const char*& what);

// Syncs the folder, which makes a rename or a new name in it last; 0, or the
// error. A file system that syncs no folder (EINVAL) has nothing more to give.
int sync_folder(const Folder& folder);
