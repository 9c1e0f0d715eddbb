// Which symbolic links a save follows (file_links.h).
#include "platform/file_links.h"

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include "platform/file_calls.h"
#include "platform/file_names.h"

namespace {

constexpr int kMostLinks = 40; // as the kernel follows

std::string user_text(uid_t uid) {
    std::vector<char> buf(4096);
    passwd pw{};
    passwd* found = nullptr;
    const std::string id = std::to_string(uid);
    if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == 0 && found)
        return std::string(found->pw_name) + " (" + id + ")";
    return id;
}

std::string kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISFIFO(mode)) return "a pipe";
    if (S_ISSOCK(mode)) return "a socket";
    return "no regular file";
}

// Whether the link `name` of the folder open as `dir`, looked at as `st`, is
// one a save follows; else EPERM and why.
int may_follow(const struct stat& st, const std::string& link, std::string& refusal) {
    if (st.st_uid == ::geteuid() || st.st_uid == 0) return 0;
    refusal = "the symbolic link \"" + link + "\" belongs to user " + user_text(st.st_uid) +
              ", who is neither the user who saves nor root, and a save does not follow it";
    return EPERM;
}

// Where the link `name` in the folder open as `dir` leads, as a path beside
// `from` (the link's own path) when it is relative; 0, or the error.
int read_link(int dir, const std::string& name, const struct stat& st, const std::string& from,
              std::string& to) {
    std::string buf(size_t(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    const ssize_t n = sys().readlinkat(dir, name.c_str(), buf.data(), buf.size(), {});
    if (n < 0) return errno;
    if (size_t(n) >= buf.size()) return EAGAIN; // changed meanwhile
    buf.resize(size_t(n));
    to = !buf.empty() && buf[0] == '/' ? buf : in_folder(folder_of(from), buf);
    return 0;
}

} // namespace

int open_folder(const std::string& path, Folder& folder, std::string& refusal) {
    std::string p = path;
    for (int hops = 0; hops <= kMostLinks; ++hops) {
        int fd = sys().open(p.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW, 0, {});
        // A folder the user may pass but not read is still worked in.
        const int unreadable = fd < 0 && errno == EACCES ? EACCES : 0;
        if (unreadable) fd = sys().open(p.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW, 0, {});
        if (fd >= 0) {
            folder = Folder(fd, path);
            folder.unreadable = unreadable;
            return 0;
        }
        const int err = errno;
        if (err != ENOTDIR && err != ELOOP) return err;
        // Its last part may be a link.
        const std::string name = base_name(p);
        const int up = sys().open(folder_of(p).c_str(), O_PATH | O_DIRECTORY, 0, {});
        if (up < 0) return errno;
        struct stat st {};
        int e = sys().fstatat(up, name.c_str(), &st, AT_SYMLINK_NOFOLLOW, {}) == 0 ? 0 : errno;
        if (e == 0 && !S_ISLNK(st.st_mode)) e = err;
        if (e == 0) e = may_follow(st, p, refusal);
        std::string to;
        if (e == 0) e = read_link(up, name, st, p, to);
        sys().close(up, {});
        if (e != 0) return e;
        p = to;
    }
    return ELOOP;
}

int resolve_target(const std::string& path, Target& target, std::string& refusal) {
    std::string p = path;
    std::string link; // the last link followed
    for (int hops = 0; hops <= kMostLinks; ++hops) {
        const std::string name = base_name(p);
        if (name.empty()) return EISDIR;
        Folder folder;
        if (const int err = open_folder(folder_of(p), folder, refusal)) return err;
        struct stat st {};
        if (sys().fstatat(folder.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW, p) != 0) {
            // A link that points nowhere gives the name it points at.
            if (errno != ENOENT) return errno;
            target.exists = false;
        } else if (S_ISLNK(st.st_mode)) {
            if (const int err = may_follow(st, p, refusal)) return err;
            std::string to;
            if (const int err = read_link(folder.fd, name, st, p, to)) return err;
            link = p;
            p = to;
            continue;
        } else {
            target.exists = true;
            target.st = st;
        }
        if (target.exists && !link.empty() && !S_ISREG(st.st_mode)) {
            refusal = "the symbolic link \"" + link + "\" leads to " + kind_of(st.st_mode) +
                      ", not to a regular file, and a save does not follow it";
            return EPERM;
        }
        target.folder = std::move(folder);
        target.name = name;
        target.path = p;
        return 0;
    }
    return ELOOP;
}
