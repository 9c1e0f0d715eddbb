// The 24-character number of the result files, made fast: byte for byte
// the form the files have always had, kept here as the reference (17
// significant digits of the exact value, ties away from zero, found through
// the exact decimal expansion).
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/rtl.h"

namespace {

// ---- the reference: the form as the files have always been written

struct Rounded {
    std::string digits;
    int exp10 = 0;
};

Rounded Split(const char* b, const char* e) {
    Rounded r;
    const char* p = b;
    for (; p < e && *p != 'e'; ++p)
        if (*p != '.') r.digits.push_back(*p);
    ++p;
    const int sign = *p == '-' ? -1 : 1;
    if (*p == '-' || *p == '+') ++p;
    int ex = 0;
    for (; p < e; ++p)
        ex = ex * 10 + (*p - '0');
    r.exp10 = sign * ex;
    return r;
}

Rounded RoundSignificant(double a, int sig) {
    char buf[64];
    Rounded r = Split(
        buf, std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, sig - 1).ptr);
    const Rounded next =
        Split(buf, std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, sig).ptr);
    if (next.digits.back() != '5') return r;
    static char exact_buf[1100];
    const Rounded exact = Split(exact_buf, std::to_chars(exact_buf, exact_buf + sizeof exact_buf, a,
                                                         std::chars_format::scientific, 800)
                                               .ptr);
    if (exact.digits[sig] != '5') return r;
    for (std::size_t i = sig + 1; i < exact.digits.size(); ++i)
        if (exact.digits[i] != '0') return r;
    Rounded up;
    up.digits = exact.digits.substr(0, sig);
    up.exp10 = exact.exp10;
    int i = sig - 1;
    while (i >= 0 && up.digits[i] == '9')
        up.digits[i--] = '0';
    if (i >= 0) {
        ++up.digits[i];
    } else {
        up.digits.insert(up.digits.begin(), '1');
        up.digits.pop_back();
        ++up.exp10;
    }
    return up;
}

std::string Reference(double v) {
    if (!std::isfinite(v)) {
        const std::string t = std::isnan(v) ? "Nan" : v > 0 ? "+Inf" : "-Inf";
        return std::string(24 - t.size(), ' ') + t;
    }
    Rounded r = RoundSignificant(std::fabs(v), 17);
    if (v == 0) r.exp10 = 0;
    std::string out;
    out += std::signbit(v) ? '-' : ' ';
    out += r.digits[0];
    out += '.';
    out.append(r.digits, 1, std::string::npos);
    out += 'E';
    out += r.exp10 < 0 ? '-' : '+';
    const int ae = std::abs(r.exp10);
    out += static_cast<char>('0' + ae / 100);
    out += static_cast<char>('0' + ae / 10 % 10);
    out += static_cast<char>('0' + ae % 10);
    return out;
}

// ---- the cases

std::string Fast(double v) {
    char buf[24];
    EXPECT_EQ(put_float24(buf, v), buf + 24);
    return std::string(buf, 24);
}

std::string Describe(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g (bits %016llx)", v,
                  static_cast<unsigned long long>(std::bit_cast<uint64_t>(v)));
    return buf;
}

// Doubles that lie exactly half-way between two 17-digit neighbours: m 2^-k
// with m odd and m 5^k of 18 digits, for every k where one exists.
std::vector<double> Ties() {
    std::vector<double> ties;
    uint64_t p5 = 1;
    for (int k = 1; k <= 25; ++k) {
        p5 *= 5;
        const uint64_t low = (100000000000000000ull + p5 - 1) / p5; // m 5^k >= 10^17
        const uint64_t high = (1000000000000000000ull - 1) / p5;    // m 5^k < 10^18
        for (uint64_t m : {low | 1, (low + high) / 2 | 1, (high - 1) | 1}) {
            if (m > high || m >= (uint64_t{1} << 53)) continue;
            ties.push_back(std::ldexp(static_cast<double>(m), -k));
        }
    }
    return ties;
}

TEST(Float24, TableOfEdgesIsTheFilesForm) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double value;
        const char* text;
    };
    const Case table[] = {
        {1.5, " 1.5000000000000000E+000"},
        {-1.25e-3, "-1.2500000000000000E-003"},
        {0.0, " 0.0000000000000000E+000"},
        {-0.0, "-0.0000000000000000E+000"},
        {1e-20, " 9.9999999999999995E-021"},
        {0.1, " 1.0000000000000001E-001"},
        {2.0 / 3, " 6.6666666666666663E-001"},
        // Ties: 2^-2 and 2^-3 multiples of 18 digits round away from zero.
        {1000000000000000.25, " 1.0000000000000003E+015"},
        {-1000000000000000.25, "-1.0000000000000003E+015"},
        {std::numeric_limits<double>::max(), " 1.7976931348623157E+308"},
        {std::numeric_limits<double>::min(), " 2.2250738585072014E-308"},
        {std::numeric_limits<double>::denorm_min(), " 4.9406564584124654E-324"},
        {-std::numeric_limits<double>::denorm_min(), "-4.9406564584124654E-324"},
        {9.9999999999999999e22, " 9.9999999999999992E+022"},
        {nan, "                     Nan"},
        {-nan, "                     Nan"},
        {inf, "                    +Inf"},
        {-inf, "                    -Inf"},
    };
    for (const Case& c : table) {
        EXPECT_EQ(Fast(c.value), c.text) << Describe(c.value);
        EXPECT_EQ(Reference(c.value), c.text) << Describe(c.value);
    }
}

TEST(Float24, TiesExtremesAndRandomValuesMatchTheReference) {
    std::vector<double> values = Ties();
    ASSERT_GT(values.size(), 40u);
    for (std::size_t i = 0, n = values.size(); i < n; ++i)
        values.push_back(-values[i]);
    // Powers of ten and their neighbours, the largest subnormal and its
    // neighbours across the normal boundary.
    const double inf = std::numeric_limits<double>::infinity();
    for (int e = -324; e <= 308; ++e) {
        const double p = std::pow(10.0, e);
        values.insert(values.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, inf)});
    }
    const double min = std::numeric_limits<double>::min();
    values.insert(values.end(), {std::nextafter(min, 0.0), min, std::nextafter(min, 1.0),
                                 std::numeric_limits<double>::max()});
    // Any bit pattern, and values of the magnitudes results have.
    std::mt19937_64 rng(24);
    std::uniform_real_distribution<double> unit(-1, 1);
    std::uniform_int_distribution<int> exponent(-40, 40);
    for (int i = 0; i < 100000; ++i) {
        values.push_back(std::bit_cast<double>(rng()));
        values.push_back(std::ldexp(unit(rng), exponent(rng)));
    }
    // Short decimals, which sit on or near 17-digit boundaries.
    for (int i = 0; i < 20000; ++i)
        values.push_back(static_cast<double>(rng() % 2000001) / 1000 - 1000);

    int failures = 0;
    for (double v : values) {
        const std::string want = Reference(v);
        if (Fast(v) != want && ++failures <= 10)
            ADD_FAILURE() << Describe(v) << ": " << Fast(v) << " instead of " << want;
    }
    EXPECT_EQ(failures, 0);
}

} // namespace
