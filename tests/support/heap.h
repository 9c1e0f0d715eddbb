// What the C library's allocator has handed out, to measure what a structure
// really takes: glibc's mallinfo2, blocks in use in every arena and blocks
// mapped on their own, with the allocator's bookkeeping.
#pragma once

#include <cstddef>

#include <malloc.h>

// The address sanitizer has an allocator of its own, which mallinfo2 does
// not see: tests of what is allocated skip there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool heap_is_measured = false;
#else
inline constexpr bool heap_is_measured = true;
#endif

inline double heap_in_use() {
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks) + double(m.hblkhd);
}
