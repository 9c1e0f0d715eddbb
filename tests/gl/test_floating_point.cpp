// The run masks every floating-point exception: arithmetic gives infinities and NaNs.
#include "platform/gl/startup.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <limits>
#include <xmmintrin.h>

TEST(FloatingPoint, AfterMaskingNothingTrapsAndResultsFollowIeee) {
    // Unmask first (all but the denormal one through fenv, that one in MXCSR), so the
    // test shows that the masking itself is what keeps the arithmetic below from trapping.
    std::feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(FE_ALL_EXCEPT);
    _mm_setcsr(_mm_getcsr() & ~0x0100u);
    const bool masked_before = FloatingPointExceptionsMasked();
    MaskFloatingPointExceptions();
    EXPECT_FALSE(masked_before);
    EXPECT_TRUE(FloatingPointExceptionsMasked());

    const double inf = std::numeric_limits<double>::infinity();
    volatile double zero = 0.0, one = 1.0, minus_one = -1.0, big = DBL_MAX;
    volatile double tiny = DBL_MIN, third = 1.0 / 3.0;
    EXPECT_EQ(one / zero, inf); // division by zero
    EXPECT_EQ(minus_one / zero, -inf);
    EXPECT_TRUE(std::isnan(zero / zero)); // invalid
    EXPECT_TRUE(std::isnan(std::sqrt(minus_one)));
    EXPECT_TRUE(std::isnan(inf - inf));
    EXPECT_EQ(big * 2.0, inf);          // overflow
    EXPECT_GT(tiny / 4.0, 0.0);         // underflow to a denormal
    EXPECT_GT((tiny / 4.0) * 0.5, 0.0); // denormal operand
    EXPECT_NE(third * 3.0 + 0.1, 0.0);  // inexact
    volatile long double lzero = 0.0L;  // the x87 unit
    EXPECT_TRUE(std::isinf(1.0L / lzero));
    EXPECT_TRUE(std::isnan(lzero / lzero));
    EXPECT_TRUE(std::fetestexcept(FE_DIVBYZERO));
}
