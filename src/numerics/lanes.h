// Vectors side by side: ListProduct::lanes doubles that the processor's
// vector unit takes as one. Every operation on Lanes is the same IEEE
// operation in each lane (a scalar operand counts in every lane), never a
// fused multiply-add, so a lane gives the bits of the scalar code it mirrors.
#pragma once

#include <cstddef>

inline constexpr std::size_t lane_count = 4;

using Lanes = double __attribute__((vector_size(lane_count * sizeof(double))));
// Lanes read and written in place, at any alignment of a double.
using LanesAt = double
    __attribute__((vector_size(lane_count * sizeof(double)), aligned(sizeof(double)), may_alias));
// Per lane all ones (true) or zero, to choose lanes: mask ? a : b.
using LaneMask = long long __attribute__((vector_size(lane_count * sizeof(double))));

// The functions that work on Lanes are compiled twice on x86-64: a copy for
// AVX2 (FMA stays off, so the bits are those of the plain copy) and a
// portable SSE2 copy, which is all that other processors have. A product
// runs the AVX2 copy where the processor runs it, else the portable one;
// tests may ask for the portable copy on any processor.
enum class LaneCopy : unsigned char { portable, avx2 };

#if defined(__x86_64__) && defined(__has_attribute)
#if __has_attribute(target)
#define LANE_AVX2 __attribute__((target("avx2")))
#endif
#endif

// Whether this processor runs `copy`.
inline bool lane_copy_runs(LaneCopy copy) {
    if (copy == LaneCopy::portable) return true;
#ifdef LANE_AVX2
    __builtin_cpu_init(); // reads the features, if the start-up has not yet
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

// The copy this processor runs when nothing else is asked for.
inline LaneCopy processor_lane_copy() {
    return lane_copy_runs(LaneCopy::avx2) ? LaneCopy::avx2 : LaneCopy::portable;
}
