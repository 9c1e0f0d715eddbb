// The system's own calls behind the table of the file layer (file_calls.h).
#include "platform/file_calls.h"

#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using About = const std::string&;

// Builds the table with each entry a captureless lambda, which converts to the struct's function
// pointer. Each lambda calls the system function of the same name and drops `about` and the other
// arguments kept for tests.
SystemCalls system_calls() {
    SystemCalls c{};
    // O_CLOEXEC is added whatever flags the caller passes, so each descriptor opened through open
    // or openat is closed across exec.
    c.open = [](const char* path, int flags, mode_t mode, About) {
        return ::open(path, flags | O_CLOEXEC, mode);
    };
    c.openat = [](int dir, const char* name, int flags, mode_t mode, About) {
        return ::openat(dir, name, flags | O_CLOEXEC, mode);
    };
    c.close = [](int fd, About) { return ::close(fd); };
    c.pread = [](int fd, void* p, size_t n, off_t at, About) { return ::pread(fd, p, n, at); };
    // `saved` and `written` are ignored here. A negative `at` selects plain write at the
    // descriptor's position, which pwrite itself cannot do.
    c.pwrite = [](int fd, const void* p, size_t n, off_t at, About, About, long long) {
        return at < 0 ? ::write(fd, p, n) : ::pwrite(fd, p, n, at);
    };
    c.fsync = [](int fd, About) { return ::fsync(fd); };
    c.fstat = [](int fd, struct stat* st, About) { return ::fstat(fd, st); };
    c.fstatat = [](int dir, const char* name, struct stat* st, int flags, About) {
        return ::fstatat(dir, name, st, flags);
    };
    c.fstatvfs = [](int fd, struct statvfs* st, About) { return ::fstatvfs(fd, st); };
    c.fstatfs = [](int fd, struct statfs* st, About) { return ::fstatfs(fd, st); };
    c.fpathconf = [](int fd, int name, About) { return ::fpathconf(fd, name); };
    c.ftruncate = [](int fd, off_t size, About) { return ::ftruncate(fd, size); };
    c.fchown = [](int fd, uid_t uid, gid_t gid, About) { return ::fchown(fd, uid, gid); };
    c.fchmod = [](int fd, mode_t mode, About) { return ::fchmod(fd, mode); };
    c.flock = [](int fd, int op, About) { return ::flock(fd, op); };
    // The third argument is taken as an int, which is the form the F_DUPFD_CLOEXEC call in
    // file_bytes.cpp passes.
    c.fcntl = [](int fd, int cmd, int arg, About) { return ::fcntl(fd, cmd, arg); };
    c.ioctl = [](int fd, unsigned long request, void* arg, About) {
        return ::ioctl(fd, request, arg);
    };
    c.renameat = [](int from_dir, const char* from, int to_dir, const char* to, About) {
        return ::renameat(from_dir, from, to_dir, to);
    };
    c.unlinkat = [](int dir, const char* name, int flags, About) {
        return ::unlinkat(dir, name, flags);
    };
    c.mkdirat = [](int dir, const char* name, mode_t mode, About) {
        return ::mkdirat(dir, name, mode);
    };
    c.readlinkat = [](int dir, const char* name, char* buf, size_t n, About) {
        return ::readlinkat(dir, name, buf, n);
    };
    c.faccessat = [](int dir, const char* name, int mode, int flags, About) {
        return ::faccessat(dir, name, mode, flags);
    };
    c.flistxattr = [](int fd, char* list, size_t n, About) { return ::flistxattr(fd, list, n); };
    c.fgetxattr = [](int fd, const char* name, void* value, size_t n, About) {
        return ::fgetxattr(fd, name, value, n);
    };
    c.fsetxattr = [](int fd, const char* name, const void* value, size_t n, int flags, About) {
        return ::fsetxattr(fd, name, value, n, flags);
    };
    // The listing takes over `dir` itself, so closedir on the listing also closes that descriptor.
    c.fdopendir = [](int dir, About) { return ::fdopendir(dir); };
    c.readdir = [](DIR* listing, About) { return ::readdir(listing); };
    c.closedir = [](DIR* listing, About) { return ::closedir(listing); };
    // With a null `resolved`, realpath returns a buffer from malloc that the caller must free.
    c.realpath = [](const char* path, char* resolved, About) { return ::realpath(path, resolved); };
    return c;
}

} // namespace

SystemCalls& sys() {
    // A function-local static is initialised once, on the first call, even when threads race.
    // After that every caller shares the same table, so entries a test replaces stay in force
    // until they are put back.
    static SystemCalls calls = system_calls();
    return calls;
}
