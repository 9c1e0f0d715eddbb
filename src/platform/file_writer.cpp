// Text files for writing. The lines go through a file descriptor and a buffer
// of our own, so that every byte's fate is known: a write that the system
// refuses raises at once with the system's reason.
//
// Three ways of writing, chosen when the file is opened (choose_way; only a
// rename or a mode refused at close turns a replacing save into one in place):
//   direct     (Rewrite, Append, and Replace of a pipe or a device) the path
//              itself, as the result files are written;
//   replacing  (Replace) a new private file beside the target takes the old
//              one's owner, group, attributes and flags before any line goes
//              into it, gets every line, is synced, takes the old one's mode
//              last and is renamed over the old one at close, and the folder
//              is synced. The old file is not touched until the rename, so
//              whatever fails before it, the old file stays as it was;
//   in place   (Replace, only where no new file can stand for the old one:
//              other hard links, an identity a new file cannot be given, a
//              folder that refuses the new file or the rename) the lines are
//              held until close. Then, under an exclusive lock on the file
//              (which "Abrir" waits for), a synced copy of the old bytes is
//              kept beside the file or in the user's cache folder (sharing the
//              old bytes where the file system can, so that it takes no room);
//              only where the disk has room left for the new bytes are they
//              written and synced, the file cut to size and synced again, and
//              the copy goes, whatever a look at it says. After a failure the
//              old bytes are written back and the file is read to say whether
//              it holds them; when it does not, or cannot be read, the copy
//              stays and the error says where it is.
// Lack of room, a quota or an I/O error never sends a save in place: on a
// copy-on-write disk an overwrite needs room too. Every sync's result counts,
// a folder's too.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <linux/btrfs.h>
#include <linux/btrfs_tree.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/io_message.h"
#include "platform/rtl.h"
#include "platform/text_reader.h"

namespace {

// ------------------------------------------------------------ faults of the tests

// A disk that fills (SetWriteFaultForTesting).
struct WriteFault {
    std::string name;
    long long bytes = -1;
    int error = ENOSPC;
};
std::mutex g_fault_mutex;
WriteFault g_fault;
std::atomic<bool> g_fault_set{false};
FileCallFault g_call_fault;
std::atomic<bool> g_call_fault_set{false};

std::string base_name(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folder_of(const std::string& file) {
    const size_t slash = file.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : file.substr(0, slash);
}

// Bytes that a file of this name may still take under the fault, or -1.
long long fault_room(const std::string& name, long long written, int& error) {
    if (!g_fault_set.load()) return -1;
    std::lock_guard<std::mutex> lock(g_fault_mutex);
    if (g_fault.bytes < 0) return -1;
    if (!g_fault.name.empty() && base_name(name) != g_fault.name) return -1;
    error = g_fault.error;
    return std::max(g_fault.bytes - written, 0LL);
}

// The error a test makes this call fail with, or 0.
int call_fault(FileCall call, const std::string& path) {
    if (!g_call_fault_set.load()) return 0;
    FileCallFault hook;
    {
        std::lock_guard<std::mutex> lock(g_fault_mutex);
        hook = g_call_fault;
    }
    return hook ? hook(call, path) : 0;
}

// The system calls of the writers, each of which a test can make fail. `path`
// names the file the call is about.
#define TESSARON_FAULT(call, path)                                                                 \
    if (const int e = call_fault(call, path)) {                                                    \
        errno = e;                                                                                 \
        return -1;                                                                                 \
    }

int sys_open(const std::string& path, int flags, mode_t mode = 0600) {
    TESSARON_FAULT(FileCall::Open, path);
    return ::open(path.c_str(), flags | O_CLOEXEC, mode);
}
ssize_t sys_pwrite(int fd, const char* p, size_t n, off_t at, const std::string& path) {
    TESSARON_FAULT(FileCall::Write, path);
    return at < 0 ? ::write(fd, p, n) : ::pwrite(fd, p, n, at);
}
ssize_t sys_pread(int fd, char* p, size_t n, off_t at, const std::string& path) {
    TESSARON_FAULT(FileCall::Read, path);
    return ::pread(fd, p, n, at);
}
int sys_fsync(int fd, const std::string& path) {
    TESSARON_FAULT(FileCall::Sync, path);
    return ::fsync(fd);
}
int sys_fstat(int fd, struct stat* st, const std::string& path) {
    TESSARON_FAULT(FileCall::Stat, path);
    return ::fstat(fd, st);
}
int sys_stat(const std::string& path, struct stat* st) {
    TESSARON_FAULT(FileCall::Stat, path);
    return ::stat(path.c_str(), st);
}
int sys_lstat(const std::string& path, struct stat* st) {
    TESSARON_FAULT(FileCall::Stat, path);
    return ::lstat(path.c_str(), st);
}
int sys_fstatvfs(int fd, struct statvfs* st, const std::string& path) {
    TESSARON_FAULT(FileCall::Stat, path);
    return ::fstatvfs(fd, st);
}
int sys_close(int fd, const std::string& path) {
    if (const int e = call_fault(FileCall::Close, path)) {
        ::close(fd); // the descriptor goes whatever close says
        errno = e;
        return -1;
    }
    return ::close(fd);
}
int sys_rename(const std::string& from, const std::string& to) {
    TESSARON_FAULT(FileCall::Rename, to);
    return ::rename(from.c_str(), to.c_str());
}
int sys_unlink(const std::string& path) {
    TESSARON_FAULT(FileCall::Remove, path);
    return ::unlink(path.c_str());
}
int sys_ftruncate(int fd, off_t size, const std::string& path) {
    TESSARON_FAULT(FileCall::Truncate, path);
    return ::ftruncate(fd, size);
}
int sys_fchown(int fd, uid_t uid, gid_t gid, const std::string& path) {
    TESSARON_FAULT(FileCall::Owner, path);
    return ::fchown(fd, uid, gid);
}
int sys_fchmod(int fd, mode_t mode, const std::string& path) {
    TESSARON_FAULT(FileCall::Owner, path);
    return ::fchmod(fd, mode);
}
int sys_fsetxattr(int fd, const char* name, const void* value, size_t n, const std::string& path) {
    TESSARON_FAULT(FileCall::Attributes, path);
    return ::fsetxattr(fd, name, value, n, 0);
}
int sys_setflags(int fd, int flags, const std::string& path) {
    TESSARON_FAULT(FileCall::Attributes, path);
    return ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
}
int sys_flock(int fd, int op, const std::string& path) {
    TESSARON_FAULT(FileCall::Lock, path);
    return ::flock(fd, op);
}

#undef TESSARON_FAULT

// ------------------------------------------------------------ bytes

// Writes all of [data, data + n) at `at` (at the descriptor's position when
// negative); 0, or the error of the write that failed. `written`, when given,
// counts the file's new bytes against the disk-full fault of the tests, under
// the name `fault_name`.
int write_all(int fd, const char* data, size_t n, off_t at, const std::string& path,
              long long* written, const std::string& fault_name) {
    size_t done = 0;
    while (done < n) {
        size_t step = n - done;
        int fault = 0;
        const long long room = written ? fault_room(fault_name, *written, fault) : -1;
        if (room >= 0) step = std::min<size_t>(step, size_t(room));
        ssize_t w = -1;
        if (step == 0) {
            errno = fault;
        } else {
            w = sys_pwrite(fd, data + done, step, at < 0 ? -1 : at + off_t(done), path);
        }
        if (w < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += size_t(w);
        if (written) *written += w;
    }
    return 0;
}

// Reads the first `size` bytes of `fd` into `out`; 0, or the error of the
// read that failed. A file shorter than that gives what it holds.
int read_all(int fd, size_t size, std::string& out, const std::string& path) {
    out.assign(size, '\0');
    size_t got = 0;
    while (got < size) {
        const ssize_t n = sys_pread(fd, out.data() + got, size - got, off_t(got), path);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) break;
        got += size_t(n);
    }
    out.resize(got);
    return 0;
}

// What the file holds against `bytes`, read back from the file itself: a read
// that fails tells nothing, and is no difference.
enum class Check { Holds, Differs, Unread };
Check holds(int fd, const std::string& bytes, const std::string& path) {
    struct stat st {};
    if (sys_fstat(fd, &st, path) != 0) return Check::Unread;
    if (st.st_size != off_t(bytes.size())) return Check::Differs;
    std::string now;
    if (read_all(fd, bytes.size() + 1, now, path) != 0) return Check::Unread;
    return now == bytes ? Check::Holds : Check::Differs;
}

// Closes `fd`, which is where a network file system reports what it could not
// write, and leaves in it a second descriptor of the same open file, which
// keeps the file's lock. 0, or the error, with `what` the step that failed.
int close_keeping_second(int& fd, const std::string& path, const char*& what) {
    const int held = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (held < 0) {
        what = "Cannot write to file";
        return errno;
    }
    const int d = fd;
    fd = held;
    if (sys_close(d, path) != 0) {
        what = "Cannot close file";
        return errno;
    }
    return 0;
}

// Syncs a folder, which makes a rename or a new name in it last; 0, or the
// error. A file system that syncs no folder (EINVAL) has nothing more to give.
int sync_folder(const std::string& folder) {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return errno;
    const int err = sys_fsync(dir, folder) == 0 ? 0 : errno;
    ::close(dir);
    return err == EINVAL || err == ENOTSUP ? 0 : err;
}

// ------------------------------------------------------------ what a failure means

// A refusal that no new file can get past: the file itself may still be
// written where it stands. Anything else (no room, a quota, an I/O error, an
// interrupted call, too many open files) is a failure of the save.
bool refused(int err) {
    switch (err) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ENAMETOOLONG:
    case EINVAL:
    case ENOTSUP:
    case ENOTTY:
        return true;
    default:
        return false;
    }
}

// A rename that the folder or the mount will not make, though both files are
// there: a sticky folder, a file mounted on its own, another file system.
bool rename_refused(int err) {
    return err == EPERM || err == EACCES || err == EBUSY || err == EXDEV;
}

// What became of the file, which the error of a failed Replace ends by saying.
enum class Outcome {
    Kept,       // it holds its old bytes
    NotWritten, // there was none, and none was made
    Written,    // it holds the new bytes, but its folder could not be synced
    Lost,       // it holds neither, or the old bytes could not be synced back
    Unchecked,  // the old bytes went back, but the file could not be read to say so
    CopyStays,  // it holds the new bytes, and the copy of the old ones could not go
};

// The sentences that end the error, naming `copy` (the old bytes) when one stays.
std::string outcome_text(Outcome outcome, const std::string& copy) {
    std::string text;
    switch (outcome) {
    case Outcome::Kept:
        text = "The file was left as it was.";
        break;
    case Outcome::NotWritten:
        text = "No file was written.";
        break;
    case Outcome::Written:
        text = "The file was written, but may not be on the disk.";
        break;
    case Outcome::Lost:
        text = "The file could not be put back as it was.";
        break;
    case Outcome::Unchecked:
        text = "The file could not be read back to check that it was put back as it was.";
        break;
    case Outcome::CopyStays:
        text = "The file was written.";
        break;
    }
    if (!copy.empty()) text += " A copy of it as it was is in \"" + copy + "\".";
    return text;
}

// ------------------------------------------------------------ names

// The file a path names, followed link by link, so that a project saved
// through a link replaces the file and keeps the link. A link that points
// nowhere gives the name it points at; a loop is an error (ELOOP).
std::string final_target(const std::string& path, int& error) {
    std::string p = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        std::string to(size_t(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(p.c_str(), to.data(), to.size());
        if (n < 0 || size_t(n) >= to.size()) return p; // changed meanwhile: what follows reports it
        to.resize(size_t(n));
        p = !to.empty() && to[0] == '/' ? to : folder_of(p) + "/" + to;
    }
    error = ELOOP;
    return {};
}

uint64_t fnv1a(const std::string& s) {
    uint64_t h = 14695981039346656037ull;
    for (const unsigned char c : s)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

std::string hex16(uint64_t h) {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return hex;
}

long longest_name(const std::string& folder) {
    const long n = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return n > 0 ? n : 255;
}

// The target's name as it starts the names of a save's own files in `folder`,
// whose names end in `tail_size` more bytes: cut, with a hash of the whole
// name kept, where the folder takes no name that long.
std::string stem(const std::string& name, const std::string& folder, size_t lead,
                 size_t tail_size) {
    const long room = longest_name(folder) - long(lead + tail_size);
    if (long(name.size()) <= room) return name;
    const long keep = std::max(0L, room - 17);
    return name.substr(0, size_t(keep)) + "~" + hex16(fnv1a(name));
}

constexpr size_t kUnique = 8;
constexpr const char* kTempMark = ".tessaron-"; // "." stem mark unique ".tmp"
constexpr const char* kTempEnd = ".tmp";
constexpr const char* kCopyMark = ".tessaron-antes-"; // "." stem mark unique ".txt"
constexpr const char* kCopyEnd = ".txt";

std::string unique_letters() {
    static std::atomic<unsigned> counter{0};
    unsigned char raw[kUnique];
    if (::getrandom(raw, sizeof raw, GRND_NONBLOCK) != ssize_t(sizeof raw)) {
        const uint64_t t = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
        const uint64_t mix = t ^ (uint64_t(::getpid()) << 32) ^ counter.fetch_add(1) * 2654435761u;
        std::memcpy(raw, &mix, sizeof raw);
    }
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string s;
    for (const unsigned char c : raw)
        s += letters[c % 36];
    return s;
}

// What the names of a save's own files for the target `name` in `folder`
// begin with: `lead`, the stem, `mark`; kUnique letters and `end` follow.
std::string own_prefix(const std::string& folder, const std::string& lead, const std::string& name,
                       const char* mark, const char* end) {
    const size_t tail = std::strlen(mark) + kUnique + std::strlen(end);
    return lead + stem(name, folder, lead.size(), tail) + mark;
}

// True when `entry` is one of a save's own files: `prefix`, then kUnique
// letters or digits, then `end`.
bool is_own_name(const std::string& entry, const std::string& prefix, const char* end) {
    const size_t e = std::strlen(end);
    if (entry.size() != prefix.size() + kUnique + e || entry.compare(0, prefix.size(), prefix) != 0)
        return false;
    if (entry.compare(entry.size() - e, e, end) != 0) return false;
    return std::all_of(entry.begin() + long(prefix.size()), entry.end() - long(e),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

// The names an earlier version of the program gave its temporary file:
// "." name ".tessaron" digits ".tmp".
bool is_old_temp_name(const std::string& entry, const std::string& name) {
    const std::string lead = "." + name + ".tessaron";
    if (entry.size() < lead.size() + 4 || entry.compare(0, lead.size(), lead) != 0) return false;
    if (entry.compare(entry.size() - 4, 4, ".tmp") != 0) return false;
    return std::all_of(entry.begin() + long(lead.size()), entry.end() - 4,
                       [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::string> entries_of(const std::string& folder) {
    std::vector<std::string> names;
    DIR* d = ::opendir(folder.c_str());
    if (!d) return names;
    while (const dirent* e = ::readdir(d))
        names.emplace_back(e->d_name);
    ::closedir(d);
    return names;
}

// ------------------------------------------------------------ a save's own files

// The one rule of what a save may take for a file of a save's own, to remove
// it or to name it: others can put files under a save's names in a folder
// they share. A save makes its files private (0600), of one name, and the
// user's, or the project file's owner's where it may give them (root does):
// anything else under such a name is someone else's. `project_owner` is the
// owner of the project file, or -1 when there is none.
bool is_own_file(const struct stat& st, uid_t project_owner) {
    return S_ISREG(st.st_mode) && st.st_nlink == 1 && (st.st_mode & 077) == 0 &&
           (st.st_uid == ::geteuid() || st.st_uid == project_owner);
}

// A descriptor, locked, of the file at `path` when it is a save's own that no
// save holds, else -1: a save locks each of its own files from creation to
// the end, so one that can be locked was left by a save that was stopped. A
// file that is not a save's own is looked at, never opened.
int open_left_behind(const std::string& path, uid_t project_owner, struct stat& st) {
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0 || !is_own_file(named, project_owner)) return -1;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::fstat(fd, &st) == 0 && st.st_dev == named.st_dev && st.st_ino == named.st_ino &&
        is_own_file(st, project_owner) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return fd;
    ::close(fd);
    return -1;
}

// True when `path` still names the file open as `fd`.
bool names_file(const std::string& path, int fd) {
    struct stat named {};
    struct stat open {};
    return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 &&
           named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

// Removes the unfinished files (new files, copies being written) of saves of
// the target `name` that were stopped, from `folder`, where their names
// begin with `lead`.
void remove_left_behind(const std::string& folder, const std::string& lead, const std::string& name,
                        uid_t project_owner) {
    const std::string prefix = own_prefix(folder, lead, name, kTempMark, kTempEnd);
    for (const std::string& entry : entries_of(folder)) {
        if (!is_own_name(entry, prefix, kTempEnd) && !is_old_temp_name(entry, name)) continue;
        const std::string path = folder + "/" + entry;
        struct stat st {};
        const int fd = open_left_behind(path, project_owner, st);
        if (fd < 0) continue;
        if (names_file(path, fd)) (void)sys_unlink(path);
        ::close(fd);
    }
}

// A new file of this save's own, created private (0600) under a name no
// other save uses, and locked before anything goes into it; -1 with errno
// set when the folder takes none. A file that another save's clean-up took
// for a stopped save's between its creation and its lock is given up.
int create_own(const std::string& folder, const std::string& lead, const std::string& name,
               const char* mark, const char* end, std::string& path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = folder + "/" + own_prefix(folder, lead, name, mark, end) + unique_letters() + end;
        const int fd = sys_open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            path.clear();
            return -1;
        }
        // A file system without locks still saves; it only cannot tell a
        // stopped save's file from one at work.
        const bool locked = sys_flock(fd, LOCK_EX | LOCK_NB, path) == 0;
        if (!locked && errno != ENOLCK && errno != EINVAL && errno != ENOTSUP) {
            const int err = errno;
            if (err != EWOULDBLOCK && names_file(path, fd)) (void)::unlink(path.c_str());
            ::close(fd);
            if (err == EWOULDBLOCK) continue; // being removed by another save
            path.clear();
            errno = err;
            return -1;
        }
        if (names_file(path, fd)) return fd;
        ::close(fd);
    }
    path.clear();
    errno = EEXIST;
    return -1;
}

// Removes a file of this save's own, open as `fd`: by its name while the
// name still names it, never another's; else (the name could not be looked
// at, the folder lets it not go, or the name is another file's now) through
// its descriptor, emptied: an empty file of a save's is nothing, and an empty
// copy none that CopiesLeftBySaves names. 0, or the error that leaves it whole.
int remove_own(const std::string& path, int fd) {
    if (path.empty() || fd < 0) return 0;
    struct stat named {};
    struct stat open {};
    int err = 0;
    if (sys_lstat(path, &named) != 0 || sys_fstat(fd, &open, path) != 0) {
        err = errno;
    } else if (named.st_dev == open.st_dev && named.st_ino == open.st_ino) {
        if (sys_unlink(path) == 0) return 0;
        err = errno;
    }
    if (sys_ftruncate(fd, 0, path) == 0) return 0;
    return err != 0 ? err : errno;
}

// ------------------------------------------------------------ where a save keeps its files

// True when a folder lets no file go once made (chattr +a or +i): a save must
// leave nothing of its own there.
bool folder_keeps_names(const std::string& folder) {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (dir < 0) return false;
    int flags = 0;
    const bool keeps =
        ::ioctl(dir, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL));
    ::close(dir);
    return keeps;
}

// The folder of this program in the user's cache ($XDG_CACHE_HOME when it is
// an absolute path, else ~/.cache), made private to the user; "" when there
// is none the user owns, and then in `why`, when given, what keeps it from use.
std::string cache_folder(bool make, std::string* why = nullptr) {
    std::string folder;
    const auto unusable = [&](const std::string& reason) {
        if (why) *why = "the cache folder \"" + folder + "\" " + reason;
        return std::string();
    };
    std::string base;
    if (const char* x = std::getenv("XDG_CACHE_HOME"); x && x[0] == '/') {
        base = x;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') {
            const passwd* pw = ::getpwuid(::geteuid());
            home = pw ? pw->pw_dir : nullptr;
        }
        if (!home || home[0] != '/') {
            if (why) *why = "the user has no home folder for a cache folder";
            return "";
        }
        base = std::string(home) + "/.cache";
    }
    folder = base + "/tessaron";
    int made = 0;
    if (make) {
        (void)::mkdir(base.c_str(), 0700);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) made = errno;
    }
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0)
        return unusable(std::string("cannot be made: ") + std::strerror(made ? made : errno));
    if (S_ISLNK(st.st_mode)) return unusable("is a symbolic link");
    if (!S_ISDIR(st.st_mode)) return unusable("is not a folder");
    if (st.st_uid != ::geteuid()) return unusable("belongs to another user");
    if ((st.st_mode & 077) != 0 && (!make || ::chmod(folder.c_str(), 0700) != 0))
        return unusable("is open to other users");
    return folder;
}

// How the copies of a target in the cache begin: a hash of the target's full
// path, so that copies of files of the same name in other folders differ.
std::string cache_lead(const std::string& target) {
    char* real = ::realpath(folder_of(target).c_str(), nullptr);
    if (!real) return "";
    const std::string full = std::string(real) + "/" + base_name(target);
    std::free(real);
    return hex16(fnv1a(full)) + "-";
}

// ------------------------------------------------------------ identity

constexpr int kKeptFlags = FS_SECRM_FL | FS_UNRM_FL | FS_COMPR_FL | FS_SYNC_FL | FS_NODUMP_FL |
                           FS_NOATIME_FL | FS_NOCOMP_FL | FS_JOURNAL_DATA_FL | FS_NOTAIL_FL |
                           FS_NOCOW_FL;

int file_flags(int fd) {
    int flags = 0;
    return ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 ? flags : 0;
}

// Gives the new file the owner, group, extended attributes (access lists
// among them) and the file flags of the old one, but not its mode: the new
// file stays open to its owner alone until all of it is written and synced
// (close_replacing gives it the mode then), so that no user whom the old file's mode and access
// list shut out opens it at any step, and a new file that a stopped save left is private, as a
// save's own is. 0, or the error of what could not be given.
int take_identity(int fd, const std::string& temp, const std::string& target,
                  const struct stat& old) {
    struct stat now {};
    if (sys_fstat(fd, &now, temp) != 0) return errno;
    const uid_t uid = now.st_uid == old.st_uid ? uid_t(-1) : old.st_uid;
    const gid_t gid = now.st_gid == old.st_gid ? gid_t(-1) : old.st_gid;
    if ((uid != uid_t(-1) || gid != gid_t(-1)) && sys_fchown(fd, uid, gid, temp) != 0) return errno;
    ssize_t size = ::listxattr(target.c_str(), nullptr, 0);
    if (size < 0 && errno != ENOTSUP && errno != ENOSYS) return errno;
    std::string names(size_t(std::max<ssize_t>(size, 0)), '\0');
    if (size > 0) {
        size = ::listxattr(target.c_str(), names.data(), names.size());
        if (size < 0) return errno;
        names.resize(size_t(size));
    }
    for (size_t at = 0; at < names.size();) {
        const char* name = names.c_str() + at;
        at += std::strlen(name) + 1;
        const ssize_t n = ::getxattr(target.c_str(), name, nullptr, 0);
        if (n < 0) return errno;
        std::string value(size_t(n), '\0');
        const ssize_t got = ::getxattr(target.c_str(), name, value.data(), value.size());
        if (got < 0) return errno;
        if (sys_fsetxattr(fd, name, value.data(), size_t(got), temp) != 0) return errno;
    }
    // An access list gives the mode its bits too, the old file's, under the
    // old list: private again until the end (the list's named entries stay,
    // masked, and the old mode at close unmasks them as they were).
    if (!names.empty() && (::fstat(fd, &now) != 0 || (now.st_mode & 077) != 0) &&
        sys_fchmod(fd, 0600, temp) != 0)
        return errno;
    // Flags last, while the file is still empty (a btrfs file takes or drops
    // no-copy-on-write only then). Immutable and append-only files are never
    // replaced: the rename over one is refused.
    const int held = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    const int want = held >= 0 ? file_flags(held) & kKeptFlags : 0;
    if (held >= 0) ::close(held);
    const int have = file_flags(fd);
    if ((have & kKeptFlags) != want && sys_setflags(fd, (have & ~kKeptFlags) | want, temp) != 0)
        return errno;
    return 0;
}

// The mode a file created by open() with 0666 gets here.
mode_t created_mode() {
    mode_t mask = 022;
    if (std::FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "Umask: %o", &mask) == 1) break;
        std::fclose(f);
    }
    return 0666 & ~mask;
}

// ------------------------------------------------------------ locks and room

constexpr unsigned long long kCopyOnWriteMargin = 512ull << 10;

// Locks the file, `op` LOCK_EX for a write in place and LOCK_SH for a read
// ("Abrir"), waiting a little for a save in place that holds it, as long as
// one save waits for another; 0, or the error. A file system without locks
// is used unlocked.
int wait_for_lock(int fd, int op, const std::string& path) {
    for (int tries = 0;; ++tries) {
        if (sys_flock(fd, op | LOCK_NB, path) == 0) return 0;
        if (errno == ENOLCK || errno == EINVAL || errno == ENOTSUP) return 0;
        if (errno != EWOULDBLOCK && errno != EINTR) return errno;
        if (tries >= 250) return EWOULDBLOCK;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

constexpr uint32_t kBtrfs = 0x9123683e, kZfs = 0x2fc12fc1, kBcachefs = 0xca451a4e;

// The kind of the file system of `fd` (statfs), or 0 where it cannot be told.
uint32_t file_system(int fd) {
    struct statfs st {};
    return ::fstatfs(fd, &st) == 0 ? uint32_t(st.f_type) : 0;
}

// True when the file system of `fd` writes every overwritten byte anew
// (copy-on-write), so that an overwrite takes room as a new file does; also
// where the file system cannot be told.
bool copies_on_write(int fd) {
    const uint32_t type = file_system(fd);
    return type == 0 || type == kBtrfs || type == kZfs || type == kBcachefs;
}

// The room a btrfs whose data and metadata share their block groups keeps
// for itself (its global reserve), which statvfs counts as free though no
// file may take it; 0 on any other file system.
unsigned long long reserved_room(int fd) {
    btrfs_ioctl_space_args head{};
    if (file_system(fd) != kBtrfs) return 0;
    if (::ioctl(fd, BTRFS_IOC_SPACE_INFO, &head) != 0 || head.total_spaces == 0) return 0;
    const size_t n = size_t(head.total_spaces);
    std::vector<uint64_t> raw((sizeof head + n * sizeof(btrfs_ioctl_space_info)) / 8 + 1);
    auto* args = reinterpret_cast<btrfs_ioctl_space_args*>(raw.data());
    args->space_slots = n;
    if (::ioctl(fd, BTRFS_IOC_SPACE_INFO, args) != 0) return 0;
    constexpr uint64_t kMixed = BTRFS_BLOCK_GROUP_DATA | BTRFS_BLOCK_GROUP_METADATA;
    bool mixed = false;
    unsigned long long reserve = 0;
    for (size_t i = 0; i < std::min<size_t>(n, size_t(args->total_spaces)); ++i) {
        const btrfs_ioctl_space_info& info = args->spaces[i];
        if ((info.flags & kMixed) == kMixed) mixed = true;
        if (info.flags & BTRFS_SPACE_INFO_GLOBAL_RSV) reserve = info.total_bytes;
    }
    return mixed ? reserve : 0;
}

// Room on the file system of `fd` for `bytes` more; 0, or ENOSPC. A
// copy-on-write disk writes its own records of the new bytes beside them: a
// margin goes with the bytes there. A file system that tells nothing of its
// room is not judged.
int room_for(int fd, size_t bytes, bool copy_on_write, const std::string& path) {
    if (bytes == 0) return 0;
    struct statvfs st {};
    if (sys_fstatvfs(fd, &st, path) != 0) return errno == ENOSYS || errno == ENOTSUP ? 0 : errno;
    if (st.f_blocks == 0 || st.f_frsize == 0) return 0;
    const unsigned long long free = (unsigned long long)st.f_bavail * st.f_frsize;
    const unsigned long long reserve = reserved_room(fd);
    const unsigned long long room = free > reserve ? free - reserve : 0;
    const unsigned long long need = bytes + (copy_on_write ? bytes / 8 + kCopyOnWriteMargin : 0);
    return room >= need ? 0 : ENOSPC;
}

constexpr size_t kBuffer = 1 << 16;

} // namespace

void SetWriteFaultForTesting(const std::string& name, long long bytes, int error) {
    std::lock_guard<std::mutex> lock(g_fault_mutex);
    g_fault = WriteFault{name, bytes, error};
    g_fault_set.store(bytes >= 0);
}

void SetFileCallFaultForTesting(FileCallFault fault) {
    std::lock_guard<std::mutex> lock(g_fault_mutex);
    g_call_fault_set.store(bool(fault));
    g_call_fault = std::move(fault);
}

std::vector<std::string> CopiesLeftBySaves(const std::string& path) {
    std::vector<std::string> copies;
    int err = 0;
    const std::string target = final_target(path, err);
    if (err != 0) return copies;
    const std::string name = base_name(target);
    struct stat project {};
    const uid_t owner = ::stat(target.c_str(), &project) == 0 ? project.st_uid : uid_t(-1);
    auto look = [&](const std::string& folder, const std::string& lead) {
        const std::string prefix = own_prefix(folder, lead, name, kCopyMark, kCopyEnd);
        for (const std::string& entry : entries_of(folder)) {
            if (!is_own_name(entry, prefix, kCopyEnd)) continue;
            // Empty: a copy that could not be removed was emptied.
            struct stat st {};
            const int fd = open_left_behind(folder + "/" + entry, owner, st);
            if (fd < 0) continue;
            ::close(fd);
            if (st.st_size > 0) copies.push_back(folder + "/" + entry);
        }
    };
    look(folder_of(target), ".");
    const std::string cache = cache_folder(false);
    const std::string lead = cache_lead(target);
    if (!cache.empty() && !lead.empty()) look(cache, lead);
    std::sort(copies.begin(), copies.end());
    return copies;
}

// A shared lock, as "Abrir" takes it: a save in place holds the file
// exclusively from before its first byte to after its last.
void TextFile::LockForReading() {
    Reader& r = reader();
    if (const int err = wait_for_lock(r.fd, LOCK_SH, path_))
        throw EInOutError(io_message("Cannot lock file", path_, err));
}

// An open file for writing.
struct TextFile::Writer {
    enum Way { Direct, Replacing, InPlace };
    Way way = Direct;
    std::string path;   // as given, for the messages and the faults
    std::string target; // Replacing, InPlace: the file the path names
    std::string temp;   // Replacing: the new file beside it, of this save's own
    struct stat old {}; // Replacing, InPlace: the file as it was, when it existed
    bool existed = false;
    int fd = -1;        // Direct, Replacing: where the lines go; InPlace: the target
    std::string buffer; // lines not yet handed to the system (InPlace: all of them)
    long long written = 0;
    bool failed = false; // a write failed: nothing more goes out

    explicit Writer(std::string p) : path(std::move(p)) {}

    // A writer dropped without CloseFile (an error ended the writing): a direct
    // file gets the lines it took, as far as the disk takes them; a new file
    // that was to replace another goes, and the old one stays; in place
    // nothing was written yet.
    ~Writer() {
        if (way == Direct && fd >= 0 && !failed)
            (void)write_all(fd, buffer.data(), buffer.size(), -1, path, &written, path);
        (void)remove_own(temp, fd);
        if (fd >= 0) ::close(fd);
    }

    // The error of a failed write: what failed and why (the system's reason,
    // or `reason`), then what became of the file.
    EInOutError error(const char* what, int err, Outcome outcome = Outcome::Kept,
                      const std::string& copy = "", const std::string& reason = "") const {
        std::string msg = io_message(what, path, reason.empty() ? err : 0);
        if (!reason.empty()) msg += ": " + reason;
        if (way != Direct) {
            if (outcome == Outcome::Kept && !existed) outcome = Outcome::NotWritten;
            msg += ". " + outcome_text(outcome, copy);
        }
        return EInOutError(msg);
    }
    // The owner of the project file, whose files a save's own may be.
    uid_t project_owner() const { return existed ? old.st_uid : uid_t(-1); }

    void choose_way();
    void open_direct(const std::string& file, int flags, const char* what);
    void open_in_place();
    // Hands the buffer to the system (Direct, Replacing).
    void drain();
    void close_direct();
    void close_replacing();
    void close_in_place();
    int keep_copy(const std::string& bytes, std::string& copy, int& copy_fd, bool& shared,
                  std::string& why) const;
};

// The one place where the way of a Replace is chosen.
void TextFile::Writer::choose_way() {
    way = Replacing;
    int err = 0;
    target = final_target(path, err);
    if (err != 0) throw error("Cannot create file", err, Outcome::NotWritten);
    if (sys_stat(target, &old) == 0) {
        existed = true;
    } else if (errno != ENOENT) {
        // Whether there is a file at all is not known; none was written.
        throw error("Cannot create file", errno, Outcome::NotWritten);
    }
    if (existed) {
        if (S_ISDIR(old.st_mode)) throw error("Cannot create file", EISDIR);
        // A file that may not be written is not replaced either.
        if (::access(target.c_str(), W_OK) != 0) throw error("Cannot create file", errno);
        if (!S_ISREG(old.st_mode)) {
            // A pipe or a device is written as it is.
            way = Direct;
            open_direct(target, O_TRUNC, "Cannot create file");
            return;
        }
    }
    const std::string folder = folder_of(target);
    const bool keeps_names = folder_keeps_names(folder);
    if (!keeps_names) remove_left_behind(folder, ".", base_name(target), project_owner());
    if (!existed && keeps_names) {
        // Nothing of a save's own could go again: a new file is written as it is.
        way = Direct;
        open_direct(target, O_CREAT | O_EXCL, "Cannot create file");
        return;
    }
    // Other names of the same file would keep the old bytes after a rename.
    if (existed && (old.st_nlink > 1 || keeps_names)) return open_in_place();
    fd = create_own(folder, ".", base_name(target), kTempMark, kTempEnd, temp);
    err = fd < 0 ? errno : 0;
    if (err == 0 && existed) {
        err = take_identity(fd, temp, target, old);
        if (err != 0) {
            (void)remove_own(temp, fd);
            temp.clear();
            ::close(fd);
            fd = -1;
        }
    }
    if (err == 0) {
        buffer.reserve(kBuffer);
        return;
    }
    if (existed && refused(err)) return open_in_place();
    throw error("Cannot create file", err);
}

void TextFile::Writer::open_direct(const std::string& file, int flags, const char* what) {
    // A pipe with no reader or a device that is not ready refuses at once
    // instead of holding the window; the writes then wait as usual.
    fd = sys_open(file, flags | O_WRONLY | O_NONBLOCK, 0666);
    if (fd < 0) throw EInOutError(io_message(what, path, errno));
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0) (void)::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    struct stat st {};
    if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
        // A pipe whose reader goes is an error of the write, not the end of the program.
        static const bool ignored = (std::signal(SIGPIPE, SIG_IGN), true);
        (void)ignored;
    }
    buffer.reserve(kBuffer);
}

void TextFile::Writer::open_in_place() {
    way = InPlace;
    // No O_CREAT: the file exists, and a sticky folder refuses O_CREAT on
    // another user's file even where the file may be written.
    fd = sys_open(target, O_RDWR | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) throw error("Cannot open file for writing", errno);
}

void TextFile::Writer::drain() {
    const std::string& file = way == Replacing ? temp : path;
    const int err = write_all(fd, buffer.data(), buffer.size(), -1, file, &written, path);
    buffer.clear();
    if (err != 0) {
        failed = true;
        throw error("Cannot write to file", err);
    }
}

void TextFile::Writer::close_direct() {
    drain();
    const int d = fd;
    fd = -1;
    if (sys_close(d, path) != 0) throw error("Cannot close file", errno);
}

void TextFile::Writer::close_replacing() {
    drain();
    // All of it on the disk, and all of it there, before it counts.
    struct stat st {};
    if (sys_fsync(fd, temp) != 0) throw error("Cannot write to file", errno);
    if (sys_fstat(fd, &st, temp) != 0) throw error("Cannot write to file", errno);
    if (st.st_size != written) throw error("Cannot write to file", EIO);
    // The second descriptor holds the lock until after the rename, so that no
    // other save takes the file for one left behind.
    const char* what = nullptr;
    if (const int err = close_keeping_second(fd, temp, what)) throw error(what, err);
    // The mode last, and synced with the rest: until now the new file was
    // open to its owner alone.
    int err = sys_fchmod(fd, existed ? old.st_mode & 07777 : created_mode(), temp) == 0 ? 0 : errno;
    bool refusal = err != 0 && refused(err);
    if (err == 0 && sys_fsync(fd, temp) != 0) err = errno;
    if (err == 0) {
        if (sys_rename(temp, target) == 0) {
            temp.clear();
            ::close(fd);
            fd = -1;
            if (const int e = sync_folder(folder_of(target)))
                throw error("Cannot sync the folder of file", e, Outcome::Written);
            return;
        }
        err = errno;
        refusal = rename_refused(err);
    }
    if (!existed || !refusal) throw error("Cannot write to file", err);
    // The folder took the new file but will not let it take the old one's
    // place: its bytes go in place.
    if (const int e = read_all(fd, size_t(written), buffer, temp))
        throw error("Cannot read from file", e);
    if (buffer.size() != size_t(written)) throw error("Cannot read from file", EIO);
    (void)remove_own(temp, fd);
    temp.clear();
    ::close(fd);
    fd = -1;
    written = 0;
    open_in_place();
    close_in_place();
}

// Keeps `bytes` in a synced file of this save's own, beside the target or in
// the user's cache folder; 0, or the error of the last place tried, with
// `why` saying what keeps the cache folder from use when that was the last.
// The copy shares the target's bytes where the file system can (`shared`),
// and takes no room then. It is written under the name of an unfinished file
// and takes its own name only once all of it is on the disk, its folder
// synced, so that a copy found is always whole.
int TextFile::Writer::keep_copy(const std::string& bytes, std::string& copy, int& copy_fd,
                                bool& shared, std::string& why) const {
    const std::string name = base_name(target);
    const std::string beside = folder_of(target);
    int err = 0;
    for (int place = 0; place < 2; ++place) {
        // The cache folder is made only when the file's own folder takes no copy.
        std::string unusable;
        const std::string folder =
            place == 0 ? (folder_keeps_names(beside) ? "" : beside) : cache_folder(true, &unusable);
        const std::string lead = place == 0 ? "." : cache_lead(target);
        if (!unusable.empty()) {
            why = (err != 0 ? std::string(std::strerror(err)) + " beside it"
                            : std::string("its folder lets no file go")) +
                  ", and " + unusable;
            err = EACCES;
        }
        if (folder.empty() || lead.empty()) continue;
        why.clear();
        if (place == 1) remove_left_behind(folder, lead, name, project_owner());
        copy_fd = create_own(folder, lead, name, kTempMark, kTempEnd, copy);
        if (copy_fd < 0) {
            err = errno;
            continue;
        }
        // The copy is the file's owner's where it may be given: it holds what they saved.
        (void)::fchown(copy_fd, old.st_uid, old.st_gid);
        shared = ::ioctl(copy_fd, FICLONE, fd) == 0;
        long long copied = 0;
        err = shared ? 0 : write_all(copy_fd, bytes.data(), bytes.size(), 0, copy, &copied, copy);
        struct stat st {};
        if (err == 0 && sys_fsync(copy_fd, copy) != 0) err = errno;
        if (err == 0 && sys_fstat(copy_fd, &st, copy) != 0) err = errno;
        if (err == 0 && st.st_size != off_t(bytes.size())) err = EIO;
        if (err == 0) {
            const std::string whole = folder + "/" +
                                      own_prefix(folder, lead, name, kCopyMark, kCopyEnd) +
                                      unique_letters() + kCopyEnd;
            if (sys_rename(copy, whole) == 0) {
                copy = whole;
                err = sync_folder(folder);
                if (err == 0) return 0;
            } else {
                err = errno;
            }
        }
        (void)remove_own(copy, copy_fd);
        copy.clear();
        ::close(copy_fd);
        copy_fd = -1;
    }
    return err != 0 ? err : EACCES;
}

void TextFile::Writer::close_in_place() {
    // One save at a time: a second one waits for this one to end.
    if (const int err = wait_for_lock(fd, LOCK_EX, target)) throw error("Cannot lock file", err);
    struct stat st {};
    if (sys_fstat(fd, &st, target) != 0) throw error("Cannot read from file", errno);
    std::string was;
    if (const int err = read_all(fd, size_t(st.st_size), was, target))
        throw error("Cannot read from file", err);
    std::string copy, why;
    int copy_fd = -1;
    bool shared = false;
    if (const int err = keep_copy(was, copy, copy_fd, shared, why))
        throw error("Cannot keep a copy of file", err, Outcome::Kept, "", why);
    const std::string& now = buffer;
    // The room the new bytes take, now that the copy has taken its own: all
    // of them where an overwrite takes room (the copy shares the old bytes,
    // or the disk copies on write), else what goes past the old end. A disk
    // without it leaves the file untouched, where a write that failed part-way
    // could not always put the old bytes back.
    const bool anew = shared || copies_on_write(fd);
    const size_t more = anew ? now.size() : now.size() - std::min(now.size(), was.size());
    const char* what = "Cannot write to file";
    int err = room_for(fd, more, anew, target);
    if (err != 0) {
        (void)remove_own(copy, copy_fd);
        ::close(copy_fd);
        throw error(what, err);
    }
    // First the room: the new bytes past the old end. Then the rest over the
    // old bytes, all of it synced before the file is cut to its new size.
    if (now.size() > was.size())
        err = write_all(fd, now.data() + was.size(), now.size() - was.size(), off_t(was.size()),
                        target, &written, path);
    if (err == 0)
        err =
            write_all(fd, now.data(), std::min(now.size(), was.size()), 0, target, &written, path);
    if (err == 0 && sys_fsync(fd, target) != 0) err = errno;
    if (err == 0 && now.size() < was.size()) {
        if (sys_ftruncate(fd, off_t(now.size()), target) != 0 || sys_fsync(fd, target) != 0)
            err = errno;
    }
    if (err == 0) err = close_keeping_second(fd, target, what);
    if (err != 0) {
        failed = true;
        // The old bytes back, synced, then the file itself says whether it holds them.
        (void)write_all(fd, was.data(), was.size(), 0, target, nullptr, path);
        (void)sys_ftruncate(fd, off_t(was.size()), target);
        const bool synced = sys_fsync(fd, target) == 0;
        const Check check = holds(fd, was, target);
        if (synced && check == Check::Holds) {
            const bool dropped = remove_own(copy, copy_fd) == 0;
            ::close(copy_fd);
            throw error(what, err, Outcome::Kept, dropped ? "" : copy);
        }
        ::close(copy_fd); // the copy stays: it is the project as it was
        throw error(what, err,
                    synced && check == Check::Unread ? Outcome::Unchecked : Outcome::Lost, copy);
    }
    ::close(fd); // all of it is synced: this close has nothing left to say
    fd = -1;
    // The save is whole: the copy goes, whatever a look at it says.
    err = remove_own(copy, copy_fd);
    ::close(copy_fd);
    if (err != 0) throw error("Cannot remove the copy of file", err, Outcome::CopyStays, copy);
}

TextFile::TextFile() = default;

TextFile::~TextFile() {
    if (f_) f_->close(); // errors at this point have nobody to go to
    // An unclosed writer is closed by its own destructor.
}

void TextFile::open_direct(int flags, const char* what) {
    if (f_ || w_) CloseFile();
    auto w = std::make_unique<Writer>(path_);
    w->open_direct(path_, flags, what);
    w_ = std::move(w);
}

void TextFile::Rewrite() {
    open_direct(O_CREAT | O_TRUNC, "Cannot create file");
}

void TextFile::Append() {
    open_direct(O_CREAT | O_APPEND, "Cannot open file for appending");
}

void TextFile::Replace() {
    if (f_ || w_) CloseFile();
    auto w = std::make_unique<Writer>(path_);
    w->choose_way();
    w_ = std::move(w);
}

void TextFile::WriteLn(const std::string& line) {
    if (!w_) throw EInOutError("File not open for output \"" + path_ + "\"");
    Writer& w = *w_;
    if (w.failed) throw w.error("Cannot write to file", 0);
    w.buffer.append(line);
    w.buffer.append("\r\n", 2);
    // In place, nothing goes out before close: the old bytes stay whole until
    // all of the new ones are known.
    if (w.way != Writer::InPlace && w.buffer.size() >= kBuffer) w.drain();
}

void TextFile::close_writer() {
    // The writer leaves this object whatever happens; its destructor closes
    // the descriptor and removes an unfinished replacement.
    std::unique_ptr<Writer> w = std::move(w_);
    if (w->failed) throw w->error("Cannot write to file", 0);
    switch (w->way) {
    case Writer::Direct:
        w->close_direct();
        break;
    case Writer::Replacing:
        w->close_replacing();
        break;
    case Writer::InPlace:
        w->close_in_place();
        break;
    }
}
