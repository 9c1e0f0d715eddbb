// Room on the disk for a save in place, looked at before its first byte.
#pragma once

#include <cstddef>
#include <string>

// True when the file system of `fd` writes every overwritten byte anew
// (copy-on-write), so that an overwrite takes room as a new file does; also
// where the file system cannot be told.
bool copies_on_write(int fd);

// Room on the file system of `fd` for `bytes` more; 0, or ENOSPC. A
// copy-on-write disk writes its own records of the new bytes beside them: a
// margin goes with the bytes there. A file system that tells nothing of its
// room is not judged.
int room_for(int fd, size_t bytes, bool copy_on_write, const std::string& about);
