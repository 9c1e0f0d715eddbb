// Text files of the run-time library. Reading goes through a std::fstream;
// writing through a file descriptor and a buffer of our own, so that every
// byte's fate is known: a write that the system refuses raises at once with the
// system's reason, and a replaced file is synced and checked before it takes
// the old one's place.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/rtl.h"

namespace {

namespace fs = std::filesystem;

std::string io_message(const std::string& what, const std::string& path, int error) {
    std::string msg = what + " \"" + path + "\"";
    if (error != 0) {
        msg += ": ";
        msg += std::strerror(error);
    }
    return msg;
}

// The write fault of the tests (SetWriteFaultForTesting).
struct WriteFault {
    std::string name;
    long long bytes = -1;
    int error = ENOSPC;
};
std::mutex g_fault_mutex;
WriteFault g_fault;
std::atomic<bool> g_fault_set{false};

// Bytes that a file of this path may still take under the fault, or -1.
long long fault_room(const std::string& path, long long written, int& error) {
    if (!g_fault_set.load()) return -1;
    std::lock_guard<std::mutex> lock(g_fault_mutex);
    if (g_fault.bytes < 0) return -1;
    if (!g_fault.name.empty() && fs::path(path).filename() != fs::path(g_fault.name)) return -1;
    error = g_fault.error;
    return std::max(g_fault.bytes - written, 0LL);
}

// The file a link points at, followed link by link, so that a project saved
// through a link replaces the file and keeps the link.
std::string final_target(const std::string& path) {
    fs::path p = path;
    std::error_code ec;
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(p, ec)); ++hops) {
        const fs::path to = fs::read_symlink(p, ec);
        if (ec) break;
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    return p.string();
}

void sync_folder(const std::string& file) {
    std::string folder = fs::path(file).parent_path().string();
    if (folder.empty()) folder = ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return; // the rename is done; durability is the best we can add
    (void)::fsync(fd);
    ::close(fd);
}

constexpr size_t kBuffer = 1 << 16;

} // namespace

void SetWriteFaultForTesting(const std::string& name, long long bytes, int error) {
    std::lock_guard<std::mutex> lock(g_fault_mutex);
    g_fault = WriteFault{name, bytes, error};
    g_fault_set.store(bytes >= 0);
}

// An open file for writing. `temp` is set when the file replaces `target` at
// close (Replace); otherwise the descriptor writes the path itself.
struct TextFile::Writer {
    int fd = -1;
    std::string buffer;
    long long written = 0; // bytes handed to the system
    bool failed = false;   // a write failed: nothing more goes out
    std::string temp, target;

    ~Writer() { discard(); }

    // Closes without keeping a new file: the old one stays in place.
    void discard() {
        if (fd >= 0) ::close(fd);
        fd = -1;
        if (!temp.empty()) ::unlink(temp.c_str());
        temp.clear();
    }

    // Hands the buffer to the system; false with `error` set when it refuses.
    bool drain(const std::string& path, int& error) {
        size_t done = 0;
        while (done < buffer.size()) {
            size_t n = buffer.size() - done;
            int fault = 0;
            const long long room = fault_room(path, written, fault);
            if (room >= 0) n = std::min<size_t>(n, size_t(room));
            ssize_t w = -1;
            if (n == 0) {
                errno = fault;
            } else {
                w = ::write(fd, buffer.data() + done, n);
            }
            if (w < 0) {
                if (errno == EINTR) continue;
                error = errno;
                buffer.erase(0, done);
                return false;
            }
            done += size_t(w);
            written += w;
        }
        buffer.clear();
        return true;
    }
};

TextFile::TextFile() = default;

TextFile::~TextFile() {
    if (f_) f_->close(); // errors at this point have nobody to go to
    // An unclosed writer (an error ended the writing) is closed by its own
    // destructor, which also removes a replacement that was never finished.
}

void TextFile::open_writer(int flags, const char* what) {
    if (f_ || w_) CloseFile();
    auto w = std::make_unique<Writer>();
    w->fd = ::open(path_.c_str(), flags | O_WRONLY | O_CLOEXEC, 0666);
    if (w->fd < 0) throw EInOutError(io_message(what, path_, errno));
    w->buffer.reserve(kBuffer);
    w_ = std::move(w);
}

void TextFile::Rewrite() {
    open_writer(O_CREAT | O_TRUNC, "Cannot create file");
}

void TextFile::Append() {
    open_writer(O_CREAT | O_APPEND, "Cannot open file for appending");
}

void TextFile::Replace() {
    if (f_ || w_) CloseFile();
    auto w = std::make_unique<Writer>();
    w->target = final_target(path_);
    const fs::path target(w->target);
    struct stat old {};
    const bool exists = ::stat(w->target.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        throw EInOutError(io_message("Cannot create file", path_, EISDIR));
    // A file that may not be written is not replaced either.
    if (exists && ::access(w->target.c_str(), W_OK) != 0)
        throw EInOutError(io_message("Cannot create file", path_, errno));
    // A hidden name beside the target, in the same folder, so that the
    // rename that ends the write is atomic.
    const std::string base =
        (target.parent_path() / ("." + target.filename().string())).string() + ".";
    int error = 0;
    for (int attempt = 0; attempt < 100 && w->fd < 0; ++attempt) {
        w->temp = base + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
        w->fd = ::open(w->temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        error = errno;
        if (w->fd < 0 && error != EEXIST) break;
    }
    if (w->fd < 0) {
        w->temp.clear();
        // A folder that takes no new file while the file itself may be written:
        // the file is written in place, as before there was a safer way.
        if (exists && (error == EACCES || error == EPERM || error == EROFS)) {
            Rewrite();
            return;
        }
        throw EInOutError(io_message("Cannot create file", path_, error));
    }
    // The new file keeps the permissions of the one it replaces.
    if (exists) (void)::fchmod(w->fd, old.st_mode & 07777);
    w->buffer.reserve(kBuffer);
    w_ = std::move(w);
}

void TextFile::Reset() {
    if (f_ || w_) CloseFile();
    errno = 0;
    auto f = std::make_unique<std::fstream>(path_, std::ios::in | std::ios::binary);
    if (!f->is_open()) throw EInOutError(io_message("Cannot open file", path_, errno));
    f_ = std::move(f);
}

void TextFile::WriteLn(const std::string& line) {
    if (!w_) throw EInOutError("File not open for output \"" + path_ + "\"");
    Writer& w = *w_;
    if (w.failed) throw EInOutError(io_message("Cannot write to file", path_, 0));
    w.buffer.append(line);
    w.buffer.append("\r\n", 2);
    int error = 0;
    if (w.buffer.size() >= kBuffer && !w.drain(path_, error)) {
        w.failed = true;
        throw EInOutError(io_message("Cannot write to file", path_, error));
    }
}

std::string TextFile::ReadLn() {
    if (!f_) throw EInOutError("File not open for input \"" + path_ + "\"");
    if (f_->peek() == std::char_traits<char>::eof()) {
        if (f_->bad()) throw EInOutError(io_message("Cannot read from file", path_, errno));
        throw EInOutError("Read past end of file \"" + path_ + "\"");
    }
    errno = 0;
    std::string line;
    std::getline(*f_, line);
    const bool had_newline = !f_->eof();
    if (f_->bad()) throw EInOutError(io_message("Cannot read from file", path_, errno));
    if (had_newline && !line.empty() && line.back() == '\r') line.pop_back();
    if (f_->eof()) f_->clear(std::ios::eofbit); // the next ReadLn reports the end, Eof() is true
    return line;
}

bool TextFile::Eof() {
    if (!f_) throw EInOutError("File not open for input \"" + path_ + "\"");
    return f_->peek() == std::char_traits<char>::eof();
}

int64_t TextFile::LinesAhead(int64_t limit, int64_t* bytes) {
    if (!f_) throw EInOutError("File not open for input \"" + path_ + "\"");
    if (bytes) *bytes = 0;
    if (limit <= 0 || f_->peek() == std::char_traits<char>::eof()) return 0;
    const std::streampos start = f_->tellg();
    int64_t lines = 0, taken = 0;
    bool open_line = false; // bytes after the last line end seen
    char chunk[1 << 16];
    while (lines < limit) {
        f_->read(chunk, sizeof chunk);
        const std::streamsize got = f_->gcount();
        if (got <= 0) break;
        const char* p = chunk;
        const char* end = chunk + got;
        while (lines < limit && p < end) {
            const void* nl = std::memchr(p, '\n', size_t(end - p));
            if (!nl) {
                taken += end - p;
                open_line = true;
                p = end;
                break;
            }
            const char* after = static_cast<const char*>(nl) + 1;
            taken += after - p;
            ++lines;
            open_line = false;
            p = after;
        }
    }
    // A last line without its end is a line too.
    if (open_line && lines < limit) ++lines;
    const bool bad = f_->bad();
    f_->clear();
    f_->seekg(start);
    if (bad || !*f_) throw EInOutError(io_message("Cannot read from file", path_, errno));
    if (bytes) *bytes = taken;
    return lines;
}

void TextFile::CloseFile() {
    if (f_) {
        f_->clear();
        f_->close();
        const bool ok = !f_->fail();
        f_.reset();
        if (!ok) throw EInOutError(io_message("Cannot close file", path_, errno));
        return;
    }
    if (!w_) throw EInOutError("File not open \"" + path_ + "\"");
    // The writer leaves this object whatever happens; its destructor closes
    // the descriptor and removes an unfinished replacement.
    std::unique_ptr<Writer> w = std::move(w_);
    int error = 0;
    if (w->failed) throw EInOutError(io_message("Cannot write to file", path_, 0));
    if (!w->drain(path_, error))
        throw EInOutError(io_message("Cannot write to file", path_, error));
    if (!w->temp.empty()) {
        // All of it on the disk, and all of it there, before it counts.
        struct stat st {};
        if (::fsync(w->fd) != 0)
            throw EInOutError(io_message("Cannot write to file", path_, errno));
        if (::fstat(w->fd, &st) != 0)
            throw EInOutError(io_message("Cannot write to file", path_, errno));
        if (st.st_size != w->written)
            throw EInOutError(io_message("Cannot write to file", path_, EIO));
    }
    const int fd = w->fd;
    w->fd = -1;
    if (::close(fd) != 0) throw EInOutError(io_message("Cannot close file", path_, errno));
    if (w->temp.empty()) return;
    if (::rename(w->temp.c_str(), w->target.c_str()) != 0)
        throw EInOutError(io_message("Cannot write to file", path_, errno));
    w->temp.clear();
    sync_folder(w->target);
}
