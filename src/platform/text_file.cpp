// Text files of the run-time library, the reading side: a std::fstream. The
// writing side is in file_writer.cpp.
#include <cerrno>
#include <cstring>

#include "platform/io_message.h"
#include "platform/rtl.h"

void TextFile::Reset() {
    if (f_ || w_) CloseFile();
    errno = 0;
    auto f = std::make_unique<std::fstream>(path_, std::ios::in | std::ios::binary);
    if (!f->is_open()) throw EInOutError(io_message("Cannot open file", path_, errno));
    f_ = std::move(f);
}

namespace {

// A line is there to read: the file is open for reading and not at its end.
void expect_line(std::fstream* f, const std::string& path) {
    if (!f) throw EInOutError("File not open for input \"" + path + "\"");
    if (f->peek() == std::char_traits<char>::eof()) {
        if (f->bad()) throw EInOutError(io_message("Cannot read from file", path, errno));
        throw EInOutError("Read past end of file \"" + path + "\"");
    }
    errno = 0;
}

// After a line was taken: the read error, if any; the CR of a CR LF goes.
void end_line(std::fstream& f, const std::string& path, bool had_newline, std::string& line) {
    if (f.bad()) throw EInOutError(io_message("Cannot read from file", path, errno));
    if (had_newline && !line.empty() && line.back() == '\r') line.pop_back();
    if (f.eof()) f.clear(std::ios::eofbit); // the next ReadLn reports the end, Eof() is true
}

} // namespace

std::string TextFile::ReadLn() {
    expect_line(f_.get(), path_);
    std::string line;
    std::getline(*f_, line);
    end_line(*f_, path_, !f_->eof(), line);
    return line;
}

std::string TextFile::ReadLn(size_t max_bytes) {
    expect_line(f_.get(), path_);
    // Room for the longest line and the CR of its line end: a line that fills
    // it without its LF is too long.
    std::string line(max_bytes + 1, '\0');
    f_->getline(line.data(), std::streamsize(max_bytes + 2));
    const bool had_newline = !f_->eof() && !f_->fail();
    line.resize(size_t(f_->gcount()) - (had_newline ? 1 : 0));
    end_line(*f_, path_, had_newline, line);
    if (line.size() > max_bytes) throw EInOutError(io_message("Line too long in file", path_, 0));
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
    close_writer();
}
