/*
 * Converts between design coordinates and Qt device-independent pixels, and turns a '|'-separated
 * filter into Qt's name-filter form with the file-local Split and Trim helpers. WithDefaultExt
 * appends an extension to a path whose last component has none.
 */
#include "platform/qt/binding_util.h"

#include <cmath>
#include <vector>

namespace tqt {

int DesignToScreen(int design, double scale) {
    // Rounds half away from zero: 10 at scale 1.25 gives 12.5, then 13.
    return int(std::lround(design * scale));
}

int ScreenToDesign(double screen, double scale) {
    // A zero or negative scale leaves the position unscaled, only rounded down.
    if (scale <= 0) return int(std::floor(screen));
    // The small bias keeps exact multiples (8 / 0.8) on their pixel.
    return int(std::floor(screen / scale + 1e-6));
}

namespace {
// Empty parts are kept: "a||b" gives three parts, "" one empty part.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : s) {
        if (c == sep) {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

// Only blanks and tabs are trimmed.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}
} // namespace

std::string QtNameFilters(const std::string& filter) {
    if (Trim(filter).empty()) return {};
    std::vector<std::string> parts = Split(filter, '|');
    std::string out;
    // Parts go in pairs of description and patterns: "Texto|*.txt; *.dat" gives "Texto (*.txt
    // *.dat)"; an odd last part gets "*".
    for (size_t i = 0; i < parts.size(); i += 2) {
        std::string description = Trim(parts[i]);
        std::string patterns = i + 1 < parts.size() ? parts[i + 1] : "*";
        std::string list;
        for (const std::string& p : Split(patterns, ';')) {
            std::string t = Trim(p);
            if (t.empty()) continue;
            if (!list.empty()) list += ' ';
            list += t;
        }
        if (list.empty()) list.push_back('*');
        // "|*.c" gives "*.c (*.c)".
        if (description.empty()) description = list;
        if (!out.empty()) out += ";;";
        out.append(description).append(" (").append(list).append(")");
    }
    return out;
}

std::string WithDefaultExt(const std::string& path, const std::string& ext) {
    std::string e = ext;
    // All leading dots go: "..txt" becomes "txt".
    while (!e.empty() && e.front() == '.')
        e.erase(e.begin());
    if (e.empty() || path.empty()) return path;
    size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A trailing '/' leaves an empty name, and any dot, even a leading one as in ".bashrc", counts
    // as an extension; both leave the path unchanged.
    if (name.empty() || name.find('.') != std::string::npos) return path;
    std::string out = path;
    out.append(".").append(e);
    return out;
}

} // namespace tqt
