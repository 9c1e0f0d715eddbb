// The program's folder in the user's cache (cache_folder.h).
#include "platform/cache_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include "platform/file_calls.h"
#include "platform/file_names.h"

Folder open_cache_folder(bool make, std::string* why) {
    std::string folder;
    const auto unusable = [&](const std::string& reason) {
        if (why) *why = "the cache folder \"" + folder + "\" " + reason;
        return Folder();
    };
    std::string base;
    if (const char* x = std::getenv("XDG_CACHE_HOME"); x && x[0] == '/') {
        base = x;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') {
            // HOME missing or not absolute: the home folder falls back to the password entry of
            // the effective user.
            const passwd* pw = ::getpwuid(::geteuid());
            home = pw ? pw->pw_dir : nullptr;
        }
        if (!home || home[0] != '/') {
            if (why) *why = "the user has no home folder for a cache folder";
            return Folder();
        }
        base = std::string(home) + "/.cache";
    }
    folder = base + "/tessaron";
    // A failure to make the base is not checked here; the open below reports it.
    if (make) (void)sys().mkdirat(AT_FDCWD, base.c_str(), 0700, {});
    // Every later call works relative to this descriptor, so each step acts on the same base
    // folder whatever its path comes to name.
    const int up = sys().open(base.c_str(), O_PATH | O_DIRECTORY, 0, {});
    if (up < 0) return unusable(std::string("cannot be made: ") + std::strerror(errno));
    int made = 0;
    // A failed mkdirat's error other than EEXIST is kept, and reported in place of open's own when
    // open fails too.
    if (make && sys().mkdirat(up, "tessaron", 0700, {}) != 0 && errno != EEXIST) made = errno;
    const int fd = sys().openat(up, "tessaron", O_RDONLY | O_DIRECTORY | O_NOFOLLOW, 0, {});
    // Saved before fstatat and close can overwrite errno.
    const int err = errno;
    struct stat named {};
    const bool link = fd < 0 && err == ENOTDIR &&
                      sys().fstatat(up, "tessaron", &named, AT_SYMLINK_NOFOLLOW, {}) == 0 &&
                      S_ISLNK(named.st_mode);
    sys().close(up, {});
    if (fd < 0) {
        if (link) return unusable("is a symbolic link");
        if (err == ENOTDIR) return unusable("is not a folder");
        return unusable(std::string("cannot be made: ") + std::strerror(made ? made : err));
    }
    // What counts is the folder open here, not what its name holds by now.
    Folder cache(fd, folder);
    struct stat st {};
    if (sys().fstat(fd, &st, {}) != 0)
        return unusable(std::string("cannot be looked at: ") + std::strerror(errno));
    if (!S_ISDIR(st.st_mode)) return unusable("is not a folder");
    if (st.st_uid != ::geteuid()) return unusable("belongs to another user");
    // Any group or other permission bit (0755 & 077 is 055) makes it unusable, unless make is set
    // and fchmod to 0700 succeeds.
    if ((st.st_mode & 077) != 0 && (!make || sys().fchmod(fd, 0700, {}) != 0))
        return unusable("is open to other users");
    return cache;
}

std::string cache_lead(const std::string& target) {
    char* real = sys().realpath(folder_of(target).c_str(), nullptr, {});
    // realpath allocates with malloc when given nullptr, hence the free below; a folder that
    // cannot be resolved yields "".
    if (!real) return "";
    const std::string full = std::string(real) + "/" + base_name(target);
    std::free(real);
    return hex16(fnv1a(full)) + "-";
}
