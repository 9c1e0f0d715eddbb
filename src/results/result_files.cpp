#include "results/result_files.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/rtl.h"

namespace {

std::string blanks(int count) {
    return std::string(static_cast<std::size_t>(count), ' ');
}

constexpr uint64_t ten17 = 100000000000000000ull;

// Powers of 5 up to 5^25, the last whose 18-digit multiples exist.
constexpr auto powers_of_5 = [] {
    struct {
        uint64_t v[26];
    } t{};
    t.v[0] = 1;
    for (int k = 1; k < 26; ++k)
        t.v[k] = t.v[k - 1] * 5;
    return t;
}();

// Whether a > 0 (finite) lies exactly half-way between two neighbours of 17
// significant digits; then `digits` gets the 17 digits rounded away from
// zero and `exp10` the decimal exponent of the first. a = m 2^-k with m odd
// has the exact expansion m 5^k 10^-k, whose significant digits are those of
// m 5^k (odd, so no trailing zero): a tie is an expansion of exactly 18
// digits, its last a 5. That needs 1 <= k <= 25 (5^k below 10^18, and k >= 1
// since no double of 18 digits or more is an odd multiple of the right power
// of ten), so it is settled in 64-bit integers.
bool tie_at_17_digits(double a, uint64_t& digits, int& exp10) {
    const uint64_t bits = std::bit_cast<uint64_t>(a);
    const int biased = static_cast<int>(bits >> 52 & 0x7ff);
    uint64_t m = bits & ((uint64_t{1} << 52) - 1);
    int e = -1074; // a = m 2^e
    if (biased != 0) {
        m |= uint64_t{1} << 52;
        e = biased - 1075;
    }
    const int zeros = std::countr_zero(m);
    m >>= zeros;
    e += zeros;
    if (e >= 0 || e < -25) return false;
    const int k = -e;
    const uint64_t p5 = powers_of_5.v[k];
    if (m > (10 * ten17 - 1) / p5) return false; // 19 digits or more
    const uint64_t exact = m * p5;
    if (exact < ten17) return false; // 17 digits or fewer: nothing to round
    digits = exact / 10 + 1;
    exp10 = 17 - k;
    if (digits == ten17) { // 9.99..95 rounds up to the next power of ten
        digits /= 10;
        ++exp10;
    }
    return true;
}

} // namespace

char* put_float24(char* out, double v) {
    if (!std::isfinite(v)) {
        const char* text = std::isnan(v) ? "Nan" : v > 0 ? "+Inf" : "-Inf";
        const std::size_t len = std::strlen(text);
        std::memset(out, ' ', 24 - len);
        std::memcpy(out + 24 - len, text, len);
        return out + 24;
    }
    out[0] = std::signbit(v) ? '-' : ' ';
    const double a = std::fabs(v);
    int exp10 = 0;
    uint64_t digits = 0;
    if (a != 0 && tie_at_17_digits(a, digits, exp10)) {
        for (int i = 18; i >= 3; --i, digits /= 10)
            out[i] = static_cast<char>('0' + digits % 10);
        out[1] = static_cast<char>('0' + digits);
    } else {
        // Exactly rounded to 17 digits; only a tie, settled above, would
        // round otherwise (to even). "d.dddddddddddddddde+XX", up to e-324.
        char buf[32];
        const char* end =
            std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 16).ptr;
        out[1] = buf[0];
        std::memcpy(out + 3, buf + 2, 16);
        for (const char* p = buf + 20; p < end; ++p)
            exp10 = exp10 * 10 + (*p - '0');
        if (buf[19] == '-') exp10 = -exp10;
    }
    out[2] = '.';
    out[19] = 'E';
    out[20] = exp10 < 0 ? '-' : '+';
    const int ae = std::abs(exp10);
    out[21] = static_cast<char>('0' + ae / 100);
    out[22] = static_cast<char>('0' + ae / 10 % 10);
    out[23] = static_cast<char>('0' + ae % 10);
    return out + 24;
}

const std::string& nodal_results_header() {
    static const std::string header =
        "Nó" + blanks(5) + "Deslocamento" + blanks(16) + "Rotação X" + blanks(19) + "Rotação Y";
    return header;
}

const std::string& element_strains_header() {
    static const std::string header = "Elemento" + blanks(4) + "Nó" + blanks(5) + "Curvatura X" +
                                      blanks(16) + "Curvatura Y" + blanks(19) + "Curvatura XY" +
                                      blanks(15) + "Distorção XZ" + blanks(16) + "Distorção YZ";
    return header;
}

const std::string& element_forces_header() {
    static const std::string header = "Elemento" + blanks(4) + "Nó" + blanks(5) + "Momento X" +
                                      blanks(19) + "Momento Y" + blanks(19) + "Momento XY" +
                                      blanks(18) + "Força Cortante XZ" + blanks(11) +
                                      "Força Cortante YZ";
    return header;
}

namespace {

// `head` followed by each value after 5 blanks.
std::string results_line(const std::string& head, const double* values, int count) {
    std::string line(head.size() + 29 * static_cast<std::size_t>(count), ' ');
    std::memcpy(line.data(), head.data(), head.size());
    char* out = line.data() + head.size();
    for (int k = 0; k < count; ++k)
        out = put_float24(out + 5, values[k]);
    return line;
}

} // namespace

std::string nodal_results_line(int32_t node, double dz, double rx, double ry) {
    const double values[3] = {dz, rx, ry};
    return results_line(IntToStr(node), values, 3);
}

std::string element_results_line(int32_t element, int32_t node, const double values[5]) {
    return results_line(IntToStr(element) + "           " + IntToStr(node), values, 5);
}
