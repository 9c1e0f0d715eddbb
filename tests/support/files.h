// Reading and writing whole files in the tests, and the lines of CR LF text.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/file_faults.h"

inline std::string ReadBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}

// The lines of a CR LF text, each without its CR LF. A last line without CR LF
// fails the test and is kept with "<no CR LF>" appended, so that a comparison of
// the lines fails too; a bare LF or CR inside a line fails the test.
inline std::vector<std::string> CrLfLines(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "last line without CR LF: " << bytes.substr(start);
            lines.push_back(bytes.substr(start) + "<no CR LF>");
            break;
        }
        const std::string line = bytes.substr(start, end - start);
        EXPECT_EQ(line.find('\n'), std::string::npos) << "bare LF in: " << line;
        EXPECT_EQ(line.find('\r'), std::string::npos) << "bare CR in: " << line;
        lines.push_back(line);
        start = end + 2;
    }
    return lines;
}

// Points this process's cache folder ($XDG_CACHE_HOME) at a new empty folder of
// its own user under /tmp, so that a test never writes into the real user's
// cache; returns it. For a child process that has become another user.
inline std::string UsePrivateCacheFolder() {
    char tmpl[] = "/tmp/tessaron-cache-XXXXXX";
    if (!mkdtemp(tmpl)) return "";
    setenv("XDG_CACHE_HOME", tmpl, 1);
    return tmpl;
}
