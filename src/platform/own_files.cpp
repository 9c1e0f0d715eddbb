// A save's own files, and what stopped saves left (own_files.h).
#include "platform/own_files.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/cache_folder.h"
#include "platform/file_calls.h"
#include "platform/file_links.h"
#include "platform/file_names.h"
#include "platform/rtl.h"

// True only for a regular file with exactly one link and no group or other permission bits, owned
// by the effective user or by `project_owner`; with `project_owner` as uid_t(-1), only the
// effective user's files pass.
bool is_own_file(const struct stat& st, uid_t project_owner) {
    return S_ISREG(st.st_mode) && st.st_nlink == 1 && (st.st_mode & 077) == 0 &&
           (st.st_uid == ::geteuid() || st.st_uid == project_owner);
}

// The name is checked without following links, then opened with O_NOFOLLOW and O_NONBLOCK, so a
// name swapped for a link or a FIFO between the check and the open neither redirects nor blocks.
// The descriptor must then show the same device and inode, pass the checks again, and take a
// non-blocking exclusive lock; a file a running save holds fails the lock and is skipped. On any
// failure the descriptor is closed and -1 returned.
int open_left_behind(const Folder& folder, const std::string& entry, uid_t project_owner,
                     struct stat& st) {
    struct stat named {};
    if (sys().fstatat(folder.fd, entry.c_str(), &named, AT_SYMLINK_NOFOLLOW, {}) != 0 ||
        !is_own_file(named, project_owner))
        return -1;
    const int fd =
        sys().openat(folder.fd, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0, {});
    if (fd < 0) return -1;
    if (sys().fstat(fd, &st, {}) == 0 && st.st_dev == named.st_dev && st.st_ino == named.st_ino &&
        is_own_file(st, project_owner) && sys().flock(fd, LOCK_EX | LOCK_NB, {}) == 0)
        return fd;
    sys().close(fd, {});
    return -1;
}

// False when either stat fails; symbolic links are not followed, so a link to the open file does
// not count.
bool names_file(int dir, const std::string& entry, int fd) {
    struct stat named {};
    struct stat open {};
    return sys().fstatat(dir, entry.c_str(), &named, AT_SYMLINK_NOFOLLOW, {}) == 0 &&
           sys().fstat(fd, &open, {}) == 0 && named.st_dev == open.st_dev &&
           named.st_ino == open.st_ino;
}

namespace {

// True when `st` is a room of a save's own: the user's folder, private.
bool is_own_room(const struct stat& st) {
    return S_ISDIR(st.st_mode) && (st.st_mode & 077) == 0 && st.st_uid == ::geteuid();
}

// The room `entry` of `folder`, open and locked, when it is a save's own
// that no save holds.
Folder open_left_room(const Folder& folder, const std::string& entry) {
    // Same check, open, re-check and lock sequence as open_left_behind, for a private directory of
    // the effective user; any failure gives a Folder that is not open.
    struct stat named {};
    struct stat st {};
    if (sys().fstatat(folder.fd, entry.c_str(), &named, AT_SYMLINK_NOFOLLOW, {}) != 0 ||
        !is_own_room(named))
        return Folder();
    Folder room(sys().openat(folder.fd, entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW, 0, {}),
                folder.file(entry));
    if (!room.open() || sys().fstat(room.fd, &st, {}) != 0 || st.st_dev != named.st_dev ||
        st.st_ino != named.st_ino || !is_own_room(st) ||
        sys().flock(room.fd, LOCK_EX | LOCK_NB, {}) != 0)
        return Folder();
    return room;
}

// Removes the new file that a stopped save left in its room: no one but the
// user could put anything there, so a new file given its owner and mode at
// the last moment is the save's own too.
void clear_left_room(const Folder& room, const std::string& name) {
    // Only names built for `name` with the lead "." and the temporary end are considered;
    // ownership and mode are not checked, for the reason above.
    const std::string prefix = own_prefix(room.fd, ".", name, kTempMark, kTempEnd);
    for (const std::string& entry : room.entries()) {
        if (!is_own_name(entry, prefix, kTempEnd)) continue;
        struct stat st {};
        if (sys().fstatat(room.fd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW, {}) != 0 ||
            !S_ISREG(st.st_mode) || st.st_nlink != 1)
            continue;
        const int fd =
            sys().openat(room.fd, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0, {});
        if (fd < 0) continue;
        // Unlinked only when no save holds the lock and the name still names the descriptor's
        // file; closing afterwards releases the lock.
        if (sys().flock(fd, LOCK_EX | LOCK_NB, {}) == 0 && names_file(room.fd, entry, fd))
            (void)sys().unlinkat(room.fd, entry.c_str(), 0, room.file(entry));
        sys().close(fd, {});
    }
}

} // namespace

int create_room(const Folder& folder, const std::string& name, Folder& room, std::string& entry) {
    // Each of the at most 100 attempts uses fresh unique letters, so a name taken by another save
    // or file just leads to another try.
    for (int attempt = 0; attempt < 100; ++attempt) {
        entry = own_prefix(folder.fd, ".", name, kTempMark, kRoomEnd) + unique_letters() + kRoomEnd;
        const std::string path = folder.file(entry);
        if (sys().mkdirat(folder.fd, entry.c_str(), 0700, path) != 0) {
            if (errno == EEXIST) continue;
            // Any mkdir error but EEXIST ends the call: `entry` is cleared and errno returned.
            entry.clear();
            return errno;
        }
        room = Folder(
            sys().openat(folder.fd, entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW, 0, path),
            path);
        struct stat st {};
        int err = 0;
        if (!room.open() || sys().fstat(room.fd, &st, path) != 0) err = errno;
        if (err == 0 && !is_own_room(st)) err = EPERM;
        // Locked as a save's own files are; another save's clean-up may have
        // taken it for a stopped save's before the lock.
        if (err == 0 && sys().flock(room.fd, LOCK_EX | LOCK_NB, path) != 0 && errno != ENOLCK &&
            errno != EINVAL && errno != ENOTSUP)
            err = errno;
        if (err == 0 && names_file(folder.fd, entry, room.fd)) return 0;
        // err 0 here means the name no longer names the opened directory; EWOULDBLOCK means
        // another save's clean-up holds it. Either way the directory is left alone and a new name
        // is tried.
        if (err == 0 || err == EWOULDBLOCK) {
            room = Folder();
            continue;
        }
        // On other errors the directory is removed only while the name still names it, so
        // another's directory under that name is never touched.
        if (room.open() && names_file(folder.fd, entry, room.fd))
            (void)sys().unlinkat(folder.fd, entry.c_str(), AT_REMOVEDIR, {});
        room = Folder();
        entry.clear();
        return err;
    }
    entry.clear();
    return EEXIST;
}

void remove_room(const Folder& folder, const std::string& entry, const Folder& room) {
    // AT_REMOVEDIR fails on a directory that is not empty; that result is ignored.
    if (entry.empty() || !room.open()) return;
    if (names_file(folder.fd, entry, room.fd))
        (void)sys().unlinkat(folder.fd, entry.c_str(), AT_REMOVEDIR, folder.file(entry));
}

void remove_left_behind(const Folder& folder, const std::string& lead, const std::string& name,
                        uid_t project_owner) {
    const std::string prefix = own_prefix(folder.fd, lead, name, kTempMark, kTempEnd);
    const std::string rooms = own_prefix(folder.fd, lead, name, kTempMark, kRoomEnd);
    for (const std::string& entry : folder.entries()) {
        // Rooms are looked for only when `lead` is ".", the target's own folder.
        if (lead == "." && is_own_name(entry, rooms, kRoomEnd)) {
            const Folder room = open_left_room(folder, entry);
            if (!room.open()) continue;
            clear_left_room(room, name);
            remove_room(folder, entry, room);
            continue;
        }
        // Both the current naming scheme and is_old_temp_name's are removed.
        if (!is_own_name(entry, prefix, kTempEnd) && !is_old_temp_name(entry, name)) continue;
        struct stat st {};
        const int fd = open_left_behind(folder, entry, project_owner, st);
        if (fd < 0) continue;
        if (names_file(folder.fd, entry, fd))
            (void)sys().unlinkat(folder.fd, entry.c_str(), 0, folder.file(entry));
        sys().close(fd, {});
    }
}

// A file that another save's clean-up took for a stopped save's between its
// creation and its lock is given up.
int create_own(const Folder& folder, const std::string& lead, const std::string& name,
               const char* mark, const char* end, std::string& entry) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        entry = own_prefix(folder.fd, lead, name, mark, end) + unique_letters() + end;
        const std::string path = folder.file(entry);
        // O_CREAT|O_EXCL with O_NOFOLLOW never opens an existing file or a link; mode 0600 makes
        // it private from the start.
        const int fd = sys().openat(folder.fd, entry.c_str(),
                                    O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600, path);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            entry.clear();
            return -1;
        }
        // A file system without locks still saves; it only cannot tell a
        // stopped save's file from one at work.
        const bool locked = sys().flock(fd, LOCK_EX | LOCK_NB, path) == 0;
        if (!locked && errno != ENOLCK && errno != EINVAL && errno != ENOTSUP) {
            // errno is kept before the unlink and close that could change it, and restored before
            // returning.
            const int err = errno;
            if (err != EWOULDBLOCK && names_file(folder.fd, entry, fd))
                (void)sys().unlinkat(folder.fd, entry.c_str(), 0, {});
            sys().close(fd, {});
            // The file is not unlinked in this case: the save holding the lock is removing it.
            if (err == EWOULDBLOCK) continue; // being removed by another save
            entry.clear();
            errno = err;
            return -1;
        }
        // A name that now names another file is not unlinked; only the descriptor is closed before
        // the next attempt.
        if (names_file(folder.fd, entry, fd)) return fd;
        sys().close(fd, {});
    }
    entry.clear();
    errno = EEXIST;
    return -1;
}

int remove_own(const Folder& folder, const std::string& entry, int fd) {
    // Nothing to remove: an empty entry or a negative descriptor gives 0.
    if (entry.empty() || fd < 0) return 0;
    const std::string path = folder.file(entry);
    struct stat named {};
    struct stat open {};
    int err = 0;
    if (sys().fstatat(folder.fd, entry.c_str(), &named, AT_SYMLINK_NOFOLLOW, path) != 0 ||
        sys().fstat(fd, &open, path) != 0) {
        err = errno;
    } else if (named.st_dev == open.st_dev && named.st_ino == open.st_ino) {
        if (sys().unlinkat(folder.fd, entry.c_str(), 0, path) == 0) return 0;
        err = errno;
    }
    if (sys().ftruncate(fd, 0, path) == 0) return 0;
    // The stat or unlink error is preferred; else ftruncate's own errno.
    return err != 0 ? err : errno;
}

std::vector<std::string> CopiesLeftBySaves(const std::string& path) {
    std::vector<std::string> copies;
    Target target;
    std::string refusal;
    // A target that cannot be resolved gives no copies.
    if (resolve_target(path, target, refusal) != 0) return copies;
    // uid_t(-1) stands for no project owner, so only the effective user's copies count.
    const uid_t owner = target.exists ? target.st.st_uid : uid_t(-1);
    auto look = [&](const Folder& folder, const std::string& lead) {
        const std::string prefix = own_prefix(folder.fd, lead, target.name, kCopyMark, kCopyEnd);
        for (const std::string& entry : folder.entries()) {
            if (!is_own_name(entry, prefix, kCopyEnd)) continue;
            // Empty: a copy that could not be removed was emptied.
            struct stat st {};
            // A copy a running save still locks, or someone else's file, fails open_left_behind
            // and is skipped.
            const int fd = open_left_behind(folder, entry, owner, st);
            if (fd < 0) continue;
            sys().close(fd, {});
            if (st.st_size > 0) copies.push_back(folder.file(entry));
        }
    };
    look(target.folder, ".");
    const Folder cache = open_cache_folder(false);
    const std::string lead = cache_lead(target.path);
    // The cache folder is searched only when it opens and the target yields a non-empty lead.
    if (cache.open() && !lead.empty()) look(cache, lead);
    // Full paths, sorted, so the target folder's and the cache's copies come in one order.
    std::sort(copies.begin(), copies.end());
    return copies;
}
