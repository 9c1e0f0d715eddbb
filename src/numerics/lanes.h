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

// Marks a function that works on Lanes: on x86-64 the loader picks its AVX2
// copy where the processor runs it (FMA stays off, so the bits are those of
// the plain copy), and its plain SSE2 copy elsewhere.
#if defined(__x86_64__) && defined(__has_attribute)
#if __has_attribute(target_clones)
#define LANE_CLONES __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef LANE_CLONES
#define LANE_CLONES
#endif
