// Text files for writing. The lines go through a file descriptor and a buffer
// of our own, so that every byte's fate is known: a write that the system
// refuses raises at once with the system's reason.
//
// Three ways of writing:
//   direct    (Rewrite, Append) the path itself, as the result files are written;
//   replace   (Replace) a new file beside the target, synced, checked and renamed
//             over it at close; it takes the old file's owner, group, mode and
//             extended attributes first;
//   in place  (Replace, where a new file cannot stand for the old one: other
//             hard links, an owner or attribute that cannot be given to a new
//             file, a folder that takes no new file or no rename, a temporary
//             name the folder refuses) the lines are held until close, the old
//             bytes are read back, the room past the old end is taken first and
//             any failure after that puts the old bytes back.
// Either way a failed save leaves the file as it was, and the message says so.
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/io_message.h"
#include "platform/rtl.h"
#include "platform/text_reader.h"

namespace {

namespace fs = std::filesystem;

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

// Bytes that a file of this path may still take under the fault, or -1.
long long fault_room(const std::string& path, long long written, int& error) {
    if (!g_fault_set.load()) return -1;
    std::lock_guard<std::mutex> lock(g_fault_mutex);
    if (g_fault.bytes < 0) return -1;
    if (!g_fault.name.empty() && fs::path(path).filename() != fs::path(g_fault.name)) return -1;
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

// The system calls of this file, each of which a test can make fail. `path`
// names the file the call is about.
#define TESSARON_FAULT(call, path)                                                                 \
    if (const int e = call_fault(call, path)) {                                                    \
        errno = e;                                                                                 \
        return -1;                                                                                 \
    }

int sys_open(const std::string& path, int flags, mode_t mode = 0666) {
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

#undef TESSARON_FAULT

// Writes all of [data, data + n) at `at` (at the descriptor's position when
// negative); 0, or the error of the write that failed. `written`, when given,
// counts the new bytes of the file for the disk-full fault of the tests; the
// old bytes put back after a failure go over blocks the file already has, which
// a full disk never refuses, and pass none.
int write_all(int fd, const char* data, size_t n, off_t at, const std::string& path,
              long long* written) {
    size_t done = 0;
    while (done < n) {
        size_t step = n - done;
        int fault = 0;
        const long long room = written ? fault_room(path, *written, fault) : -1;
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

// Closes `fd`, which is where a network file system reports what it could not
// write, and leaves in it a second descriptor of the same file: it keeps the
// file's lock and the way back. 0, or the error, with `what` the step that
// failed.
int close_keeping_second(int& fd, const std::string& path, const char*& what) {
    const int held = ::dup(fd);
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

// ------------------------------------------------------------ names

// The file a path names, followed link by link, so that a project saved
// through a link replaces the file and keeps the link. A link that points
// nowhere gives the name it points at; a loop is an error (ELOOP).
std::string final_target(const std::string& path, int& error) {
    fs::path p = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p.string();
        std::error_code ec;
        const fs::path to = fs::read_symlink(p, ec);
        if (ec) return p.string(); // gone meanwhile: what follows reports it
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    error = ELOOP;
    return {};
}

std::string folder_of(const std::string& file) {
    const std::string folder = fs::path(file).parent_path().string();
    return folder.empty() ? "." : folder;
}

// The hidden name beside the target that a save writes to before the rename.
// It depends on the target's name alone, so that the next save of the same
// file finds what a save that was stopped left behind; a name too long for the
// folder is cut, with a hash of the whole name kept.
std::string temp_name(const std::string& target, int attempt) {
    const fs::path t(target);
    const std::string name = t.filename().string();
    const std::string suffix = ".tessaron" + (attempt ? std::to_string(attempt) : "") + ".tmp";
    long name_max = ::pathconf(folder_of(target).c_str(), _PC_NAME_MAX);
    if (name_max <= 0) name_max = 255;
    std::string stem = "." + name;
    if (stem.size() + suffix.size() > size_t(name_max)) {
        uint64_t h = 14695981039346656037ull; // FNV-1a
        for (const unsigned char c : name)
            h = (h ^ c) * 1099511628211ull;
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
        const long keep = std::max(0L, name_max - long(suffix.size()) - 18);
        stem = "." + name.substr(0, size_t(keep)) + "~" + hex;
    }
    return (t.parent_path() / (stem + suffix)).string();
}

// Removes a temporary file that no save holds any more: a save locks its file
// from creation to rename, so one that can be locked was left by a save that
// was stopped.
bool remove_if_left_behind(const std::string& temp) {
    const int fd = ::open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool removed = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
        removed = ::unlink(temp.c_str()) == 0;
    ::close(fd);
    return removed;
}

// A new locked file beside the target; -1 with errno set when the folder takes
// none.
int create_temp(const std::string& target, std::string& temp) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        temp = temp_name(target, attempt);
        for (int tries = 0; tries < 2; ++tries) {
            const int fd = sys_open(temp, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW);
            if (fd >= 0) {
                // A file system without locks still saves; it only cannot tell
                // a stopped save's file from one at work.
                if (::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) return fd;
                ::close(fd); // taken for a stopped save's by another one, which removes it
                break;
            }
            if (errno != EEXIST) return -1;
            if (!remove_if_left_behind(temp)) break; // another save's at work: the next name
        }
    }
    temp.clear();
    errno = EEXIST;
    return -1;
}

// Gives the new file the owner, group, mode and extended attributes (access
// lists among them) of the old one; false when any of them cannot be given.
bool take_identity(int fd, const std::string& temp, const std::string& target,
                   const struct stat& old) {
    struct stat now {};
    if (sys_fstat(fd, &now, temp) != 0) return false;
    const uid_t uid = now.st_uid == old.st_uid ? uid_t(-1) : old.st_uid;
    const gid_t gid = now.st_gid == old.st_gid ? gid_t(-1) : old.st_gid;
    if ((uid != uid_t(-1) || gid != gid_t(-1)) && sys_fchown(fd, uid, gid, temp) != 0) return false;
    // After the owner: a change of owner clears the set-id bits.
    if (sys_fchmod(fd, old.st_mode & 07777, temp) != 0) return false;
    ssize_t size = ::listxattr(target.c_str(), nullptr, 0);
    if (size < 0) return errno == ENOTSUP || errno == ENOSYS;
    std::string names(size_t(size), '\0');
    size = ::listxattr(target.c_str(), names.data(), names.size());
    if (size < 0) return false;
    names.resize(size_t(size));
    for (size_t at = 0; at < names.size();) {
        const char* name = names.c_str() + at;
        at += std::strlen(name) + 1;
        const ssize_t n = ::getxattr(target.c_str(), name, nullptr, 0);
        if (n < 0) return false;
        std::string value(size_t(n), '\0');
        const ssize_t got = ::getxattr(target.c_str(), name, value.data(), value.size());
        if (got < 0) return false;
        if (sys_fsetxattr(fd, name, value.data(), size_t(got), temp) != 0) return false;
    }
    return true;
}

constexpr size_t kBuffer = 1 << 16;
constexpr const char* kKept = ". The file was left as it was.";
constexpr const char* kNotWritten = ". No file was written.";
constexpr const char* kLost = ". The file could not be put back as it was.";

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

// An open file for writing.
struct TextFile::Writer {
    enum Mode { Direct, Replace, InPlace };
    Mode mode = Direct;
    std::string path;   // as given, for the messages and the faults
    std::string target; // Replace, InPlace: the file the path names
    std::string temp;   // Replace: the new file beside it
    int fd = -1;        // Direct, Replace: where the lines go; InPlace: the target
    std::string buffer; // lines not yet handed to the system (InPlace: all of them)
    long long written = 0;
    bool failed = false; // a write failed: nothing more goes out
    bool existed = false;

    explicit Writer(std::string p) : path(std::move(p)) {}

    // A writer dropped without CloseFile (an error ended the writing): a direct
    // file gets the lines it took, as far as the disk takes them; a new file
    // that was to replace another goes, and the old one stays.
    ~Writer() {
        if (mode == Direct && fd >= 0 && !failed)
            (void)write_all(fd, buffer.data(), buffer.size(), -1, path, &written);
        if (fd >= 0) ::close(fd);
        if (!temp.empty()) ::unlink(temp.c_str());
    }

    // The error of a failed write, saying what became of the file.
    EInOutError error(const char* what, int err, bool kept = true) const {
        std::string msg = io_message(what, path, err);
        if (mode != Direct) msg += !kept ? kLost : existed ? kKept : kNotWritten;
        return EInOutError(msg);
    }

    // Hands the buffer to the system (Direct, Replace).
    void drain() {
        const int err = write_all(fd, buffer.data(), buffer.size(), -1, path, &written);
        buffer.clear();
        if (err != 0) {
            failed = true;
            throw error("Cannot write to file", err);
        }
    }

    void close_direct();
    void close_replace();
    void close_in_place();
    void open_in_place();
};

void TextFile::Writer::close_direct() {
    drain();
    const int d = fd;
    fd = -1;
    if (sys_close(d, path) != 0) throw error("Cannot close file", errno);
}

void TextFile::Writer::close_replace() {
    drain();
    // All of it on the disk, and all of it there, before it counts.
    struct stat st {};
    if (sys_fsync(fd, temp) != 0) throw error("Cannot write to file", errno);
    if (sys_fstat(fd, &st, temp) != 0) throw error("Cannot write to file", errno);
    if (st.st_size != written) throw error("Cannot write to file", EIO);
    // The second descriptor holds the lock until the rename, so that no other
    // save takes the file for one left behind.
    const char* what = nullptr;
    if (const int err = close_keeping_second(fd, temp, what)) throw error(what, err);
    if (sys_rename(temp, target) == 0) {
        temp.clear();
        ::close(fd);
        fd = -1;
        // The rename is done; the folder's own sync is the durability we can add.
        const int dir = ::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            (void)::fsync(dir);
            ::close(dir);
        }
        return;
    }
    const int err = errno;
    // A folder that lets the file be written but not replaced (a sticky
    // folder, a file mounted on its own): the lines go in place.
    if (!existed || (err != EPERM && err != EACCES && err != EBUSY && err != EXDEV))
        throw error("Cannot write to file", err);
    if (read_all(fd, size_t(written), buffer, temp) != 0 || buffer.size() != size_t(written))
        throw error("Cannot write to file", err);
    ::close(fd);
    fd = -1;
    ::unlink(temp.c_str());
    temp.clear();
    written = 0;
    mode = InPlace;
    open_in_place();
    close_in_place();
}

void TextFile::Writer::open_in_place() {
    // No O_CREAT: the file exists, and a sticky folder refuses O_CREAT on
    // another user's file even where the file may be written.
    fd = sys_open(target, O_RDWR);
    if (fd < 0) throw error("Cannot open file for writing", errno);
}

void TextFile::Writer::close_in_place() {
    struct stat st {};
    if (sys_fstat(fd, &st, target) != 0) throw error("Cannot write to file", errno);
    // The old bytes, to put back when the write fails after it has begun.
    std::string old;
    if (const int err = read_all(fd, size_t(st.st_size), old, target))
        throw error("Cannot read from file", err);
    const size_t size = buffer.size();
    // First the room: the new bytes past the old end. When the disk cannot
    // take them the file is cut back and nothing of it has changed.
    if (size > old.size()) {
        const int err = write_all(fd, buffer.data() + old.size(), size - old.size(),
                                  off_t(old.size()), target, &written);
        if (err != 0) {
            failed = true;
            const bool kept = sys_ftruncate(fd, off_t(old.size()), target) == 0;
            throw error("Cannot write to file", err, kept);
        }
    }
    int err = write_all(fd, buffer.data(), std::min(size, old.size()), 0, target, &written);
    if (err == 0 && size < old.size() && sys_ftruncate(fd, off_t(size), target) != 0) err = errno;
    if (err == 0 && sys_fsync(fd, target) != 0) err = errno;
    const char* what = "Cannot write to file";
    if (err == 0) err = close_keeping_second(fd, target, what);
    if (err != 0) {
        failed = true;
        const bool kept = write_all(fd, old.data(), old.size(), 0, target, nullptr) == 0 &&
                          sys_ftruncate(fd, off_t(old.size()), target) == 0 &&
                          sys_fsync(fd, target) == 0;
        throw error(what, err, kept);
    }
    ::close(fd); // all of it is synced: this close has nothing left to say
    fd = -1;
}

TextFile::TextFile() = default;

TextFile::~TextFile() {
    if (f_) f_->close(); // errors at this point have nobody to go to
    // An unclosed writer is closed by its own destructor.
}

void TextFile::open_direct(int flags, const char* what) {
    if (f_ || w_) CloseFile();
    auto w = std::make_unique<Writer>(path_);
    w->fd = sys_open(path_, flags | O_WRONLY);
    if (w->fd < 0) throw EInOutError(io_message(what, path_, errno));
    w->buffer.reserve(kBuffer);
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
    w->mode = Writer::Replace;
    int err = 0;
    w->target = final_target(path_, err);
    if (err != 0) throw w->error("Cannot create file", err);
    struct stat old {};
    if (sys_stat(w->target, &old) == 0) {
        w->existed = true;
    } else if (errno != ENOENT) {
        const int stat_error = errno;
        w->existed = true; // as far as anyone knows; it was not touched
        throw w->error("Cannot create file", stat_error);
    }
    if (w->existed) {
        if (S_ISDIR(old.st_mode)) throw w->error("Cannot create file", EISDIR);
        // A file that may not be written is not replaced either.
        if (::access(w->target.c_str(), W_OK) != 0) throw w->error("Cannot create file", errno);
        if (!S_ISREG(old.st_mode)) {
            // A device or a pipe is written as it is.
            w->mode = Writer::Direct;
            w->fd = sys_open(w->target, O_WRONLY | O_TRUNC);
            if (w->fd < 0) throw EInOutError(io_message("Cannot create file", path_, errno));
            w_ = std::move(w);
            return;
        }
    }
    // Other names of the same file would keep the old bytes after a rename.
    if (!w->existed || old.st_nlink <= 1) {
        w->fd = create_temp(w->target, w->temp);
        const int create_error = errno;
        if (w->fd >= 0 && w->existed && !take_identity(w->fd, w->temp, w->target, old)) {
            ::close(w->fd);
            w->fd = -1;
            ::unlink(w->temp.c_str());
            w->temp.clear();
        } else if (w->fd < 0 && !w->existed) {
            throw w->error("Cannot create file", create_error);
        }
    }
    if (w->fd < 0) {
        w->mode = Writer::InPlace;
        w->open_in_place();
    } else {
        w->buffer.reserve(kBuffer);
    }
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
    if (w.mode != Writer::InPlace && w.buffer.size() >= kBuffer) w.drain();
}

void TextFile::close_writer() {
    // The writer leaves this object whatever happens; its destructor closes
    // the descriptor and removes an unfinished replacement.
    std::unique_ptr<Writer> w = std::move(w_);
    if (w->failed) throw w->error("Cannot write to file", 0);
    switch (w->mode) {
    case Writer::Direct:
        w->close_direct();
        break;
    case Writer::Replace:
        w->close_replace();
        break;
    case Writer::InPlace:
        w->close_in_place();
        break;
    }
}
