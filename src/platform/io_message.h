// The text of a file error: what failed, the file, and the system's reason.
#pragma once

#include <cstring>
#include <string>

inline std::string io_message(const std::string& what, const std::string& path, int error) {
    std::string msg = what + " \"" + path + "\"";
    if (error != 0) {
        msg += ": ";
        msg += std::strerror(error);
    }
    return msg;
}
