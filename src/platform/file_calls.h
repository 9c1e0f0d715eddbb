// The system calls of the file layer (the writers, the reader, the cache
// folder, the locks), every one of them, as one table of function pointers:
// the file layer calls nothing of the system but through it, so that a test
// can make any call fail or do something at that moment (tests/support
// replaces the entries). Private to the run-time library.
//
// Each call takes the arguments of the system call and `about`: the file the
// call is about as a save names it (the target, the new file beside it, the
// copy of the old bytes, or the folder), for the tests that fail the steps of
// a save by the file they are about. The looks that only check that a name
// still holds a file, and those at what stopped saves left, give none: a
// test fails them by the call alone.
#pragma once

#include <cstddef>
#include <string>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/types.h>

struct SystemCalls {
    int (*open)(const char* path, int flags, mode_t mode, const std::string& about);
    int (*openat)(int dir, const char* name, int flags, mode_t mode, const std::string& about);
    int (*close)(int fd, const std::string& about);
    ssize_t (*pread)(int fd, void* p, size_t n, off_t at, const std::string& about);
    // At the descriptor's position when `at` is negative. A write also names
    // the file the user saves, whose bytes it is (`saved`), and how many of
    // them went to this open file before it (`written`, -1 for bytes that are
    // not the save's new ones): a test that fills the disk counts them.
    ssize_t (*pwrite)(int fd, const void* p, size_t n, off_t at, const std::string& about,
                      const std::string& saved, long long written);
    int (*fsync)(int fd, const std::string& about);
    int (*fstat)(int fd, struct stat* st, const std::string& about);
    int (*fstatat)(int dir, const char* name, struct stat* st, int flags, const std::string& about);
    int (*fstatvfs)(int fd, struct statvfs* st, const std::string& about);
    int (*fstatfs)(int fd, struct statfs* st, const std::string& about);
    long (*fpathconf)(int fd, int name, const std::string& about);
    int (*ftruncate)(int fd, off_t size, const std::string& about);
    int (*fchown)(int fd, uid_t uid, gid_t gid, const std::string& about);
    int (*fchmod)(int fd, mode_t mode, const std::string& about);
    int (*flock)(int fd, int op, const std::string& about);
    int (*fcntl)(int fd, int cmd, int arg, const std::string& about);
    int (*ioctl)(int fd, unsigned long request, void* arg, const std::string& about);
    int (*renameat)(int from_dir, const char* from, int to_dir, const char* to,
                    const std::string& about);
    int (*unlinkat)(int dir, const char* name, int flags, const std::string& about);
    int (*mkdirat)(int dir, const char* name, mode_t mode, const std::string& about);
    ssize_t (*readlinkat)(int dir, const char* name, char* buf, size_t n, const std::string& about);
    int (*faccessat)(int dir, const char* name, int mode, int flags, const std::string& about);
    ssize_t (*flistxattr)(int fd, char* list, size_t n, const std::string& about);
    ssize_t (*fgetxattr)(int fd, const char* name, void* value, size_t n, const std::string& about);
    int (*fsetxattr)(int fd, const char* name, const void* value, size_t n, int flags,
                     const std::string& about);
    // A listing of the folder open as `dir`, through a descriptor of its own.
    DIR* (*fdopendir)(int dir, const std::string& about);
    dirent* (*readdir)(DIR* listing, const std::string& about);
    int (*closedir)(DIR* listing, const std::string& about);
    char* (*realpath)(const char* path, char* resolved, const std::string& about);
};

// The table in use.
SystemCalls& sys();
