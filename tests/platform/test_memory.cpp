// What the program takes as the memory it may still use: the system's
// estimate, bounded by a limit on the process's address space.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <limits>

#include <sys/resource.h>
#include <unistd.h>

#include "platform/memory.h"

namespace {

TEST(Memory, AvailableIsTheSystemsEstimateBoundedByTheAddressSpaceLimit) {
    const uint64_t physical = uint64_t(sysconf(_SC_PHYS_PAGES)) * uint64_t(sysconf(_SC_PAGE_SIZE));
    const uint64_t available = AvailableMemory();
    EXPECT_GT(available, 0u);
    EXPECT_LE(available, physical);

    // The room under an address-space limit is the limit less the present size.
    rlimit old{};
    getrlimit(RLIMIT_AS, &old);
    uint64_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const uint64_t size = pages * uint64_t(sysconf(_SC_PAGE_SIZE));
    rlimit cap = old;
    cap.rlim_cur = size + (32ull << 20);
    setrlimit(RLIMIT_AS, &cap);
    const uint64_t limited = AvailableMemory();
    cap.rlim_cur = size / 2; // below the present size: no room at all
    setrlimit(RLIMIT_AS, &cap);
    const uint64_t none = AvailableMemory();
    setrlimit(RLIMIT_AS, &old);
    EXPECT_LE(limited, 32ull << 20);
    EXPECT_GT(limited, 16ull << 20);
    EXPECT_EQ(none, 0u);
}

TEST(Memory, RequestsFitNineTenthsOfWhatIsAvailableAndWhatTheCallerFrees) {
    SetAvailableMemoryForTesting([]() -> uint64_t { return 1000; });
    EXPECT_TRUE(FitsInMemory(900));
    EXPECT_FALSE(FitsInMemory(901));
    EXPECT_TRUE(FitsInMemory(1800, 1000));
    EXPECT_FALSE(FitsInMemory(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(FitsInMemory(std::numeric_limits<double>::quiet_NaN()));
    SetAvailableMemoryForTesting(nullptr);
}

} // namespace
