// Text files of the run-time library, the reading side: a descriptor and a
// buffer of our own (text_reader.h), and the lock that "Abrir" reads under.
// The writing side is in file_writer.cpp.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include "platform/file_calls.h"
#include "platform/file_locks.h"
#include "platform/io_message.h"
#include "platform/rtl.h"
#include "platform/text_reader.h"

namespace {

std::string not_regular(const std::string& path) {
    return "Not a regular file \"" + path + "\"";
}

// pread() again after a signal.
ssize_t read_at(int fd, char* p, size_t n, off_t at) {
    for (;;) {
        const ssize_t got = sys().pread(fd, p, n, at, {});
        if (got >= 0 || errno != EINTR) return got;
    }
}

// The same bytes: a write changes the size or the modification time.
bool same_bytes(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

} // namespace

// A pipe, a device, a socket or a folder is refused before it is opened, and
// the descriptor is opened without waiting (a pipe with no writer would
// otherwise hold the open for good) and checked again, since the path may
// have changed in between.
void TextFile::Reset() {
    if (f_ || w_) CloseFile();
    struct stat st {};
    if (sys().fstatat(AT_FDCWD, path_.c_str(), &st, 0, {}) == 0 && !S_ISREG(st.st_mode))
        throw EInOutError(not_regular(path_));
    auto r = std::make_unique<Reader>();
    errno = 0;
    r->fd = sys().open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY, 0, {});
    if (r->fd < 0) throw EInOutError(io_message("Cannot open file", path_, errno));
    if (sys().fstat(r->fd, &st, {}) != 0)
        throw EInOutError(io_message("Cannot open file", path_, errno));
    if (!S_ISREG(st.st_mode)) throw EInOutError(not_regular(path_));
    f_ = std::move(r);
}

// A shared lock, as "Abrir" takes it: a save in place holds the file
// exclusively from before its first byte to after its last. A lock held past
// the wait may be anyone's who may read the file, and keeps nobody from
// reading it: then each read checks that the file is still as it began.
void TextFile::LockForReading() {
    Reader& r = reader();
    const int err = wait_for_lock(r.fd, LOCK_SH, path_);
    if (err == 0) return;
    if (err != EWOULDBLOCK) throw EInOutError(io_message("Cannot lock file", path_, err));
    if (sys().fstat(r.fd, &r.began, {}) != 0)
        throw EInOutError(io_message("Cannot read from file", path_, errno));
    r.unlocked = true;
}

void TextFile::Reader::close() noexcept {
    if (fd >= 0) sys().close(fd, {});
    fd = -1;
}

bool TextFile::Reader::fill(const std::string& path) {
    if (pos < end) return true;
    const ssize_t got = read_at(fd, buf.get(), kChunk, next);
    if (got < 0) throw EInOutError(io_message("Cannot read from file", path, errno));
    if (unlocked) {
        struct stat now {};
        if (sys().fstat(fd, &now, {}) != 0)
            throw EInOutError(io_message("Cannot read from file", path, errno));
        if (!same_bytes(began, now))
            throw EInOutError(io_message("Cannot read from file", path, 0) +
                              ": it changed while it was read; a save is writing it");
    }
    pos = 0;
    end = size_t(got);
    next += got;
    return got > 0;
}

TextFile::Reader& TextFile::reader() {
    if (!f_) throw EInOutError("File not open for input \"" + path_ + "\"");
    return *f_;
}

std::string TextFile::ReadLn() {
    return ReadLn(SIZE_MAX);
}

// The line grows chunk by chunk up to the bound and the CR of its line end:
// bytes before the LF beyond that make it too long, and the rest is not read.
std::string TextFile::ReadLn(size_t max_bytes) {
    Reader& r = reader();
    if (!r.fill(path_)) throw EInOutError("Read past end of file \"" + path_ + "\"");
    const size_t most = max_bytes == SIZE_MAX ? max_bytes : max_bytes + 1;
    std::string line;
    bool had_newline = false;
    while (r.fill(path_)) {
        const char* p = r.buf.get() + r.pos;
        const size_t n = r.end - r.pos;
        const auto* nl = static_cast<const char*>(std::memchr(p, '\n', n));
        const size_t take = nl ? size_t(nl - p) : n;
        if (take > most - line.size())
            throw EInOutError(io_message("Line too long in file", path_, 0));
        line.append(p, take);
        r.pos += take;
        if (nl) {
            ++r.pos;
            had_newline = true;
            break;
        }
    }
    if (had_newline && !line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > max_bytes) throw EInOutError(io_message("Line too long in file", path_, 0));
    return line;
}

// Whole lines in the buffer only: a line that goes on past it is left to
// ReadLn, so that nothing of a line with a text is taken.
int64_t TextFile::SkipBlankLines(int64_t limit) {
    Reader& r = reader();
    if (limit <= 0 || !r.fill(path_)) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(r.buf.get());
    int64_t lines = 0;
    size_t line_start = r.pos;
    for (size_t i = r.pos; i < r.end && lines < limit; ++i) {
        if (p[i] > ' ') break;
        if (p[i] == '\n') {
            ++lines;
            line_start = i + 1;
        }
    }
    r.pos = line_start;
    return lines;
}

bool TextFile::Eof() {
    return !reader().fill(path_);
}

// The bytes still in the buffer first, then the file from where the buffer
// ends, read beside it: neither the buffer nor the offset moves.
int64_t TextFile::LinesAhead(int64_t limit, int64_t* bytes, size_t max_bytes) {
    Reader& r = reader();
    if (bytes) *bytes = 0;
    if (limit <= 0) return 0;
    // A line may hold the bound and the CR of its line end.
    const size_t most = max_bytes == SIZE_MAX ? max_bytes : max_bytes + 1;
    int64_t lines = 0, taken = 0;
    size_t open_line = 0;   // bytes after the last line end seen
    bool open_cr = false;   // and the last of them is a CR
    bool long_line = false; // the line that follows the lines counted is too long
    // Counts the lines of [p, end) up to the limit or a line too long.
    const auto scan = [&](const char* p, const char* end) {
        const size_t size = size_t(end - p);
        if (size == 0) return;
        // No line can reach the bound here and the limit lies beyond: the
        // line ends are counted at once (a file of short lines, such as
        // millions of empty ones, is counted at the speed of memory).
        if (size <= max_bytes && open_line <= max_bytes - size) {
            const auto ends = std::count(p, end, '\n');
            if (ends < limit - lines) {
                if (ends == 0) {
                    open_line += size;
                } else {
                    const char* last = end;
                    while (last[-1] != '\n')
                        --last;
                    taken += int64_t(open_line) + (last - p);
                    open_line = size_t(end - last);
                }
                lines += ends;
                open_cr = open_line > 0 && end[-1] == '\r';
                return;
            }
        }
        while (lines < limit && p < end) {
            const auto* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
            const size_t n = size_t((nl ? nl : end) - p);
            if (n > most - open_line) {
                long_line = true;
                return;
            }
            if (n > 0) open_cr = nl ? nl[-1] == '\r' : end[-1] == '\r';
            open_line += n;
            if (!nl) return;
            if (open_line - (open_cr && open_line > 0 ? 1 : 0) > max_bytes) {
                long_line = true;
                return;
            }
            taken += int64_t(open_line) + 1;
            ++lines;
            open_line = 0;
            open_cr = false;
            p = nl + 1;
        }
    };
    scan(r.buf.get() + r.pos, r.buf.get() + r.end);
    std::unique_ptr<char[]> chunk;
    for (off_t at = r.next; lines < limit && !long_line;) {
        if (!chunk) chunk.reset(new char[Reader::kChunk]);
        const ssize_t got = read_at(r.fd, chunk.get(), Reader::kChunk, at);
        if (got < 0) throw EInOutError(io_message("Cannot read from file", path_, errno));
        if (got == 0) break;
        at += got;
        scan(chunk.get(), chunk.get() + got);
    }
    // A last line without its end is a line too, when it is not too long.
    if (open_line > 0 && !long_line && lines < limit && open_line <= max_bytes) {
        taken += int64_t(open_line);
        ++lines;
    }
    if (bytes) *bytes = taken;
    return lines;
}

void TextFile::CloseFile() {
    if (f_) {
        const int fd = f_->fd;
        f_->fd = -1;
        f_.reset();
        if (sys().close(fd, {}) != 0)
            throw EInOutError(io_message("Cannot close file", path_, errno));
        return;
    }
    if (!w_) throw EInOutError("File not open \"" + path_ + "\"");
    close_writer();
}
