// The reading side of TextFile: a file descriptor and a buffer of our own.
// Private to the run-time library (text_file.cpp reads with it; the writing
// side, file_writer.cpp, only closes it). Its calls go through the table of
// the file layer (file_calls.h).
#pragma once

#include <memory>

#include <sys/stat.h>

#include "platform/rtl.h"

struct TextFile::Reader {
    static constexpr size_t kChunk = size_t(1) << 16; // bytes a read asks for

    int fd = -1;
    std::unique_ptr<char[]> buf{new char[kChunk]};
    size_t pos = 0, end = 0; // the bytes not yet taken: buf[pos, end)
    off_t next = 0;          // the file's offset of buf[end]
    // Read without the lock that another holds: the file as the read began,
    // which every read after that must still find.
    bool unlocked = false;
    struct stat began {};

    Reader() = default;
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    ~Reader() { close(); }
    // The buffer holds unread bytes, read from the file when it was empty;
    // false at the end of the file. A failed read raises EInOutError.
    bool fill(const std::string& path);
    // Closes without a word: for a reader dropped unclosed, whose errors have
    // nobody to go to (CloseFile reports them).
    void close() noexcept;
};
