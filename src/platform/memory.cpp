#include "platform/memory.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

namespace {

std::atomic<uint64_t (*)()> g_available{nullptr};
std::atomic<uint64_t (*)()> g_limit{nullptr};

constexpr uint64_t kUnknown = std::numeric_limits<uint64_t>::max();

// The first number of a one-line file, or kUnknown ("max", missing file).
uint64_t read_number(const char* path) {
    std::ifstream f(path);
    uint64_t v = 0;
    if (f >> v) return v;
    return kUnknown;
}

// MemAvailable of /proc/meminfo, in bytes.
uint64_t mem_available() {
    std::ifstream f("/proc/meminfo");
    std::string line;
    while (std::getline(f, line)) {
        std::istringstream in(line);
        std::string key;
        uint64_t kb = 0;
        if (in >> key >> kb && key == "MemAvailable:") return kb * 1024;
    }
    return kUnknown;
}

// Free pages when the kernel gives no MemAvailable (old kernels, other systems).
uint64_t free_pages() {
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long size = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || size <= 0) return kUnknown;
    return uint64_t(pages) * uint64_t(size);
}

// Room left under a limit given by its value and the current use.
uint64_t room(uint64_t limit, uint64_t used) {
    if (limit == kUnknown || used == kUnknown) return kUnknown;
    return limit > used ? limit - used : 0;
}

// The address-space limit (ulimit -v) less the process's present size.
uint64_t address_space_room() {
    rlimit r{};
    if (getrlimit(RLIMIT_AS, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return kUnknown;
    std::ifstream f("/proc/self/statm");
    uint64_t pages = 0;
    if (!(f >> pages)) return kUnknown;
    const long size = sysconf(_SC_PAGE_SIZE);
    return room(uint64_t(r.rlim_cur), pages * uint64_t(size > 0 ? size : 4096));
}

// The memory limit of the process's control group (version 2, then 1).
uint64_t cgroup_room() {
    const uint64_t v2 = room(read_number("/sys/fs/cgroup/memory.max"),
                             read_number("/sys/fs/cgroup/memory.current"));
    if (v2 != kUnknown) return v2;
    return room(read_number("/sys/fs/cgroup/memory/memory.limit_in_bytes"),
                read_number("/sys/fs/cgroup/memory/memory.usage_in_bytes"));
}

uint64_t system_available() {
    uint64_t bytes = mem_available();
    if (bytes == kUnknown) bytes = free_pages();
    return std::min(bytes, MemoryLimitRoom());
}

} // namespace

uint64_t AvailableMemory() {
    const auto fixed = g_available.load();
    return fixed ? fixed() : system_available();
}

bool FitsInMemory(double bytes, double released) {
    return bytes <= 0.9 * (double(AvailableMemory()) + std::max(released, 0.0));
}

uint64_t MemoryLimitRoom() {
    const auto fixed = g_limit.load();
    return fixed ? fixed() : std::min(address_space_room(), cgroup_room());
}

bool FitsUnderMemoryLimit(double bytes) {
    return bytes <= 0.9 * double(MemoryLimitRoom());
}

void SetAvailableMemoryForTesting(uint64_t (*available)()) {
    g_available.store(available);
}

void SetMemoryLimitForTesting(uint64_t (*room)()) {
    g_limit.store(room);
}
