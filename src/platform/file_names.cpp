// The names of paths and of a save's own files (file_names.h).
#include "platform/file_names.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>

#include <sys/random.h>
#include <unistd.h>

#include "platform/file_calls.h"

std::string base_name(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    // A path that ends in a slash, as "a/", gives an empty name.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folder_of(const std::string& file) {
    const size_t slash = file.find_last_of('/');
    // With no slash the file is in the current folder; a slash only at the start, as in "/p.txt",
    // gives the root, and "a/b/p.txt" gives "a/b".
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : file.substr(0, slash);
}

std::string in_folder(const std::string& folder, const std::string& name) {
    return folder + "/" + name;
}

uint64_t fnv1a(const std::string& s) {
    // The 64-bit FNV-1a offset basis and prime: each byte is mixed in by xor, then multiplied.
    uint64_t h = 14695981039346656037ull;
    for (const unsigned char c : s)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

std::string hex16(uint64_t h) {
    char hex[17];
    // Sixteen zero-padded lowercase hex digits; the 17th byte holds the terminator.
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return hex;
}

std::string unique_letters() {
    static std::atomic<unsigned> counter{0};
    unsigned char raw[kUnique];
    // When the kernel gives fewer than kUnique random bytes, the steady clock, the process id in
    // the high half and a per-process counter are mixed, so two calls differ.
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

namespace {

long longest_name(int dir) {
    const long n = sys().fpathconf(dir, _PC_NAME_MAX, {});
    return n > 0 ? n : 255;
}

// The target's name as it starts the names of a save's own files in the
// folder open as `dir`, whose names end in `tail_size` more bytes.
std::string stem(const std::string& name, int dir, size_t lead, size_t tail_size) {
    // With 255 bytes a name, lead "." and a tail of ".tessaron-", 8 letters and ".tmp" (22 bytes),
    // room is 232: a 300-byte name keeps 215 bytes, then "~" and 16 hex digits.
    const long room = longest_name(dir) - long(lead + tail_size);
    if (long(name.size()) <= room) return name;
    // The 17 bytes are the "~" and the hash; a room under 17 keeps none of the name.
    const long keep = std::max(0L, room - 17);
    return name.substr(0, size_t(keep)) + "~" + hex16(fnv1a(name));
}

} // namespace

std::string own_prefix(int dir, const std::string& lead, const std::string& name, const char* mark,
                       const char* end) {
    const size_t tail = std::strlen(mark) + kUnique + std::strlen(end);
    return lead + stem(name, dir, lead.size(), tail) + mark;
}

bool is_own_name(const std::string& entry, const std::string& prefix, const char* end) {
    const size_t e = std::strlen(end);
    // The length is checked first, so the compares below stay inside the entry.
    if (entry.size() != prefix.size() + kUnique + e || entry.compare(0, prefix.size(), prefix) != 0)
        return false;
    if (entry.compare(entry.size() - e, e, end) != 0) return false;
    return std::all_of(entry.begin() + long(prefix.size()), entry.end() - long(e),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

bool is_old_temp_name(const std::string& entry, const std::string& name) {
    const std::string lead = "." + name + ".tessaron";
    // The digits may be none: ".p.txt.tessaron.tmp" also matches.
    if (entry.size() < lead.size() + 4 || entry.compare(0, lead.size(), lead) != 0) return false;
    if (entry.compare(entry.size() - 4, 4, ".tmp") != 0) return false;
    return std::all_of(entry.begin() + long(lead.size()), entry.end() - 4,
                       [](char c) { return c >= '0' && c <= '9'; });
}
