// Caps the process's address space a little above its present size for the
// life of the object, so that a large allocation fails at once (std::bad_alloc)
// instead of taking the machine's memory.
#pragma once

#include <fstream>

#include <sys/resource.h>
#include <unistd.h>

// The address sanitizer's allocator ends the process where a failed
// allocation would throw std::bad_alloc, so tests of that failure skip there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool allocation_failure_throws = false;
#else
inline constexpr bool allocation_failure_throws = true;
#endif

class AddressSpaceCap {
  public:
    explicit AddressSpaceCap(unsigned long long headroom) {
        getrlimit(RLIMIT_AS, &old_);
        unsigned long long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        rlimit cap = old_;
        cap.rlim_cur = pages * static_cast<unsigned long long>(sysconf(_SC_PAGE_SIZE)) + headroom;
        setrlimit(RLIMIT_AS, &cap);
    }
    ~AddressSpaceCap() { setrlimit(RLIMIT_AS, &old_); }
    AddressSpaceCap(const AddressSpaceCap&) = delete;
    AddressSpaceCap& operator=(const AddressSpaceCap&) = delete;

  private:
    rlimit old_{};
};
