// Who may use a saved file (file_identity.h).
#include "platform/file_identity.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <linux/fs.h>

#include "platform/file_calls.h"

namespace {

constexpr int kKeptFlags = FS_SECRM_FL | FS_UNRM_FL | FS_COMPR_FL | FS_SYNC_FL | FS_NODUMP_FL |
                           FS_NOATIME_FL | FS_NOCOMP_FL | FS_JOURNAL_DATA_FL | FS_NOTAIL_FL |
                           FS_NOCOW_FL;

int file_flags(int fd) {
    int flags = 0;
    return sys().ioctl(fd, FS_IOC_GETFLAGS, &flags, {}) == 0 ? flags : 0;
}

// The extended attributes of the file open as `from`, given to `fd`; 0, or
// the error.
int copy_attributes(int from, int fd, const std::string& temp, std::string& names) {
    ssize_t size = sys().flistxattr(from, nullptr, 0, {});
    if (size < 0 && errno != ENOTSUP && errno != ENOSYS) return errno;
    names.assign(size_t(std::max<ssize_t>(size, 0)), '\0');
    if (size > 0) {
        size = sys().flistxattr(from, names.data(), names.size(), {});
        if (size < 0) return errno;
        names.resize(size_t(size));
    }
    for (size_t at = 0; at < names.size();) {
        const char* name = names.c_str() + at;
        at += std::strlen(name) + 1;
        const ssize_t n = sys().fgetxattr(from, name, nullptr, 0, {});
        if (n < 0) return errno;
        std::string value(size_t(n), '\0');
        const ssize_t got = sys().fgetxattr(from, name, value.data(), value.size(), {});
        if (got < 0) return errno;
        if (sys().fsetxattr(fd, name, value.data(), size_t(got), 0, temp) != 0) return errno;
    }
    return 0;
}

} // namespace

int take_identity(int fd, const std::string& temp, int dir, const std::string& name,
                  const struct stat& old) {
    struct stat now {};
    if (sys().fstat(fd, &now, temp) != 0) return errno;
    const uid_t uid = now.st_uid == old.st_uid ? uid_t(-1) : old.st_uid;
    const gid_t gid = now.st_gid == old.st_gid ? gid_t(-1) : old.st_gid;
    if ((uid != uid_t(-1) || gid != gid_t(-1)) && sys().fchown(fd, uid, gid, temp) != 0)
        return errno;
    // The old file, open to read what it has beside its bytes.
    const int held =
        sys().openat(dir, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY, 0, {});
    if (held < 0) return errno;
    std::string names;
    int err = copy_attributes(held, fd, temp, names);
    // An access list gives the mode its bits too, the old file's, under the
    // old list: private again until the end (the list's named entries stay,
    // masked, and the old mode at close unmasks them as they were).
    if (err == 0 && !names.empty() &&
        (sys().fstat(fd, &now, temp) != 0 || (now.st_mode & 077) != 0) &&
        sys().fchmod(fd, 0600, temp) != 0)
        err = errno;
    // Flags last, while the file is still empty (a btrfs file takes or drops
    // no-copy-on-write only then). Immutable and append-only files are never
    // replaced: the rename over one is refused.
    if (err == 0) {
        const int want = file_flags(held) & kKeptFlags;
        int have = file_flags(fd);
        if ((have & kKeptFlags) != want) {
            have = (have & ~kKeptFlags) | want;
            if (sys().ioctl(fd, FS_IOC_SETFLAGS, &have, temp) != 0) err = errno;
        }
    }
    sys().close(held, {});
    return err;
}

mode_t created_mode() {
    mode_t mask = 022;
    const int fd = sys().open("/proc/self/status", O_RDONLY, 0, {});
    if (fd < 0) return 0666 & ~mask;
    std::string status(8192, '\0');
    const ssize_t n = sys().pread(fd, status.data(), status.size() - 1, 0, {});
    sys().close(fd, {});
    status.resize(size_t(std::max<ssize_t>(n, 0)));
    const size_t at = status.find("Umask:");
    if (at != std::string::npos) std::sscanf(status.c_str() + at, "Umask: %o", &mask);
    return 0666 & ~mask;
}
