// What the program takes as the memory it may still use: the system's
// estimate, bounded by a limit on the process's address space; and the room
// under the limits alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <limits>

#include <sys/resource.h>
#include <unistd.h>

#include "platform/memory.h"

namespace {

// The room that `room` gives under an address-space limit is the limit less the
// present size: some 32 MiB under a limit 32 MiB above it, none under a limit
// below it.
void expect_room_under_address_space_limits(uint64_t (*room)()) {
    rlimit old{};
    getrlimit(RLIMIT_AS, &old);
    uint64_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const uint64_t size = pages * uint64_t(sysconf(_SC_PAGE_SIZE));
    rlimit cap = old;
    cap.rlim_cur = size + (32ull << 20);
    setrlimit(RLIMIT_AS, &cap);
    const uint64_t limited = room();
    cap.rlim_cur = size / 2; // below the present size: no room at all
    setrlimit(RLIMIT_AS, &cap);
    const uint64_t none = room();
    setrlimit(RLIMIT_AS, &old);
    EXPECT_LE(limited, 32ull << 20);
    EXPECT_GT(limited, 16ull << 20);
    EXPECT_EQ(none, 0u);
}

TEST(Memory, AvailableIsTheSystemsEstimateBoundedByTheAddressSpaceLimit) {
    const uint64_t physical = uint64_t(sysconf(_SC_PHYS_PAGES)) * uint64_t(sysconf(_SC_PAGE_SIZE));
    const uint64_t available = AvailableMemory();
    EXPECT_GT(available, 0u);
    EXPECT_LE(available, physical);
    expect_room_under_address_space_limits(AvailableMemory);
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

// The room under the limits is the address-space limit less the present size,
// whatever the machine has free; AvailableMemory never exceeds it.
TEST(Memory, LimitRoomIsWhatTheLimitsLeaveOfThem) {
    const uint64_t available = AvailableMemory();
    EXPECT_GE(MemoryLimitRoom() + (1u << 20), available);
    expect_room_under_address_space_limits(MemoryLimitRoom);
}

// A request under the limits fits nine tenths of their room, and the free
// memory is not asked; the limits bound what AvailableMemory says.
TEST(Memory, RequestsFitNineTenthsOfTheRoomUnderTheLimits) {
    SetMemoryLimitForTesting([]() -> uint64_t { return 1000; });
    SetAvailableMemoryForTesting([]() -> uint64_t { return 10; });
    EXPECT_TRUE(FitsUnderMemoryLimit(900));
    EXPECT_FALSE(FitsUnderMemoryLimit(901));
    EXPECT_FALSE(FitsUnderMemoryLimit(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(FitsUnderMemoryLimit(std::numeric_limits<double>::quiet_NaN()));
    SetAvailableMemoryForTesting(nullptr);
    EXPECT_LE(AvailableMemory(), 1000u);
    SetMemoryLimitForTesting([]() -> uint64_t { return UINT64_MAX; });
    EXPECT_TRUE(FitsUnderMemoryLimit(1e18));
    SetMemoryLimitForTesting(nullptr);
}

} // namespace
