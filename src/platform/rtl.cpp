// The run-time library: number <-> text conversions, time of day, text files.
//
// Formatting never goes through the C library's locale: digits come from
// std::to_chars (exact, locale-free) and the decimal separator is put in by
// hand. Decimal rounding to a fixed number of significant digits is to the
// nearest, ties away from zero (1.0625 -> "1.063E+00"), the way a user rounds.

#include "platform/rtl.h"

#include <atomic>
#include <bit>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <locale.h>
#include <string_view>

namespace {

std::atomic<char> g_decimal_separator{'.'};
std::atomic<TDateTime (*)()> g_clock{nullptr};

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The text between the blanks that surround it.
std::string_view trim_blanks(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && is_blank(s[b]))
        ++b;
    while (e > b && is_blank(s[e - 1]))
        --e;
    return std::string_view(s).substr(b, e - b);
}

// A finite magnitude rounded to a number of significant digits.
struct Rounded {
    std::string digits; // exactly the requested count; the first is 0 only for 0
    int exp10 = 0;      // value = d.ddd * 10^exp10
};

// Splits the output of to_chars(..., scientific, ...) ("d.ddde+XX" or "de-XX").
Rounded split_scientific(const char* b, const char* e) {
    Rounded r;
    const char* p = b;
    for (; p < e && *p != 'e'; ++p)
        if (*p != '.') r.digits.push_back(*p);
    ++p; // 'e'
    int sign = 1;
    if (*p == '-' || *p == '+') {
        sign = *p == '-' ? -1 : 1;
        ++p;
    }
    int ex = 0;
    for (; p < e; ++p)
        ex = ex * 10 + (*p - '0');
    r.exp10 = sign * ex;
    return r;
}

// Rounds a >= 0 (finite) to `sig` significant digits, ties away from zero.
// to_chars rounds exactly but ties to even; a tie is recognised from the
// exact decimal expansion (at most 767 significant digits for a double) and
// then rounded up.
Rounded round_significant(double a, int sig) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, sig - 1);
    Rounded r = split_scientific(buf, res.ptr);

    // A tie needs the digit after the last kept one to be 5 in the exact expansion.
    auto res1 = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, sig);
    Rounded next = split_scientific(buf, res1.ptr);
    if (next.digits.back() != '5') return r;
    static thread_local char exact_buf[1100];
    auto res2 = std::to_chars(exact_buf, exact_buf + sizeof exact_buf, a,
                              std::chars_format::scientific, 800);
    Rounded exact = split_scientific(exact_buf, res2.ptr);
    if (exact.digits[sig] != '5') return r;
    for (size_t i = sig + 1; i < exact.digits.size(); ++i)
        if (exact.digits[i] != '0') return r;
    // Exact tie: the kept digits of the exact expansion, plus one unit.
    Rounded up;
    up.digits = exact.digits.substr(0, sig);
    up.exp10 = exact.exp10;
    int i = sig - 1;
    while (i >= 0 && up.digits[i] == '9')
        up.digits[i--] = '0';
    if (i >= 0) {
        ++up.digits[i];
    } else { // 9.99..5 -> 10.0: a new power of ten
        up.digits.insert(up.digits.begin(), '1');
        up.digits.pop_back();
        ++up.exp10;
    }
    return up;
}

std::string non_finite_text(double v) {
    if (std::isnan(v)) return "Nan";
    return v > 0 ? "+Inf" : "-Inf";
}

// Parses a decimal number with the given separator; false on any other text.
bool parse_float(const std::string& s, char sep, double& value) {
    std::string_view t = trim_blanks(s);
    std::string norm; // the same number written with '.' and without '+'
    norm.reserve(t.size());
    size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        if (t[i] == '-') norm.push_back('-');
        ++i;
    }
    size_t mantissa_digits = 0;
    while (i < t.size() && is_digit(t[i])) {
        norm.push_back(t[i++]);
        ++mantissa_digits;
    }
    if (i < t.size() && t[i] == sep) {
        norm.push_back('.');
        ++i;
        while (i < t.size() && is_digit(t[i])) {
            norm.push_back(t[i++]);
            ++mantissa_digits;
        }
    }
    if (mantissa_digits == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        norm.push_back('e');
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) norm.push_back(t[i++]);
        size_t exp_digits = 0;
        while (i < t.size() && is_digit(t[i])) {
            norm.push_back(t[i++]);
            ++exp_digits;
        }
        if (exp_digits == 0) return false;
    }
    if (i != t.size()) return false;

    // strtod_l with the "C" locale: exact, and it tells overflow from underflow.
    static locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    errno = 0;
    char* end = nullptr;
    double v = strtod_l(norm.c_str(), &end, c_locale);
    if (end != norm.c_str() + norm.size()) return false;
    if (errno == ERANGE && std::isinf(v)) return false; // beyond the range of a double
    value = v; // an underflow gives the nearest subnormal or 0
    return true;
}

bool parse_int(const std::string& s, int& value) {
    std::string_view t = trim_blanks(s);
    size_t i = 0;
    bool neg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        neg = t[i] == '-';
        ++i;
    }
    if (i == t.size()) return false;
    long long acc = 0;
    for (; i < t.size(); ++i) {
        if (!is_digit(t[i])) return false;
        acc = acc * 10 + (t[i] - '0');
        if (acc > 2147483648LL) return false;
    }
    if (neg) acc = -acc;
    if (acc > std::numeric_limits<int>::max() || acc < std::numeric_limits<int>::min())
        return false;
    value = static_cast<int>(acc);
    return true;
}

} // namespace

// ---------------------------------------------------------------- locale

char DecimalSeparator() {
    return g_decimal_separator.load();
}

void SetDecimalSeparator(char sep) {
    g_decimal_separator.store(sep);
}

void InitLocaleFromEnvironment() {
    char sep = '.';
    if (std::setlocale(LC_ALL, "") != nullptr) {
        const lconv* lc = std::localeconv();
        if (lc != nullptr && lc->decimal_point != nullptr && lc->decimal_point[0] != '\0' &&
            lc->decimal_point[1] == '\0')
            sep = lc->decimal_point[0];
    }
    // The rest of the locale (messages, character classes) stays as the user
    // set it; numbers in printf-style output stay predictable.
    std::setlocale(LC_NUMERIC, "C");
    SetDecimalSeparator(sep);
}

// ---------------------------------------------------------- conversions

int StrToInt(const std::string& s) {
    int v = 0;
    if (!parse_int(s, v)) throw EConvertError("\"" + s + "\" is an invalid integer");
    return v;
}

double StrToFloat(const std::string& s) {
    double v = 0;
    if (!parse_float(s, DecimalSeparator(), v))
        throw EConvertError("\"" + s + "\" is an invalid float");
    return v;
}

bool TryStrToInt(const std::string& s, int& value) {
    return parse_int(s, value);
}

bool TryStrToFloat(const std::string& s, double& value) {
    return parse_float(s, DecimalSeparator(), value);
}

std::string IntToStr(long long v) {
    return std::to_string(v);
}

std::string FloatToStr(double v) {
    if (!std::isfinite(v)) return non_finite_text(v);
    if (v == 0) return "0"; // a negative zero too: a field never shows "-0"
    Rounded r = round_significant(std::fabs(v), 15);
    while (r.digits.size() > 1 && r.digits.back() == '0')
        r.digits.pop_back();
    const char sep = DecimalSeparator();
    std::string out = v < 0 ? "-" : "";
    const int e = r.exp10;
    const int n = static_cast<int>(r.digits.size());
    if (e >= -5 && e < 15) {
        if (e >= 0) {
            if (n <= e + 1) {
                out += r.digits;
                out.append(e + 1 - n, '0');
            } else {
                out += r.digits.substr(0, e + 1);
                out += sep;
                out += r.digits.substr(e + 1);
            }
        } else {
            out += '0';
            out += sep;
            out.append(-e - 1, '0');
            out += r.digits;
        }
    } else {
        out += r.digits[0];
        if (n > 1) {
            out += sep;
            out += r.digits.substr(1);
        }
        out += 'E';
        out += std::to_string(e); // "-20" or "20": no plus sign, no leading zeros
    }
    return out;
}

std::string FormatFloat(const std::string& format, double v) {
    // Pattern: "0", optionally "." and N zeros, then "E+" or "E-" (or "e") and
    // M >= 1 zeros. "E+" always writes the exponent's sign, "E-" only a minus.
    size_t i = 0;
    auto bad = [&format]() { return EConvertError("\"" + format + "\" is an invalid format"); };
    if (i >= format.size() || format[i] != '0') throw bad();
    ++i;
    int decimals = 0;
    if (i < format.size() && format[i] == '.') {
        ++i;
        while (i < format.size() && format[i] == '0') {
            ++decimals;
            ++i;
        }
    }
    if (i >= format.size() || (format[i] != 'E' && format[i] != 'e')) throw bad();
    const char exp_letter = format[i++];
    if (i >= format.size() || (format[i] != '+' && format[i] != '-')) throw bad();
    const bool always_sign = format[i++] == '+';
    int exp_width = 0;
    while (i < format.size() && format[i] == '0') {
        ++exp_width;
        ++i;
    }
    if (exp_width == 0 || i != format.size()) throw bad();

    if (!std::isfinite(v)) return non_finite_text(v);
    Rounded r = round_significant(std::fabs(v), decimals + 1);
    if (v == 0) r.exp10 = 0;
    std::string out = v < 0 ? "-" : "";
    out += r.digits[0];
    if (decimals > 0) {
        out += DecimalSeparator();
        out += r.digits.substr(1);
    }
    out += exp_letter;
    if (r.exp10 < 0)
        out += '-';
    else if (always_sign)
        out += '+';
    std::string ed = std::to_string(std::abs(r.exp10));
    if (static_cast<int>(ed.size()) < exp_width) ed.insert(0, exp_width - ed.size(), '0');
    out += ed;
    return out;
}

namespace {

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
        const std::string text = non_finite_text(v);
        std::memset(out, ' ', 24 - text.size());
        std::memcpy(out + 24 - text.size(), text.data(), text.size());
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

std::string FloatToStr24(double v) {
    std::string out(24, ' ');
    put_float24(out.data(), v);
    return out;
}

// -------------------------------------------------------------- time

TDateTime Now() {
    auto clock = g_clock.load();
    return clock != nullptr ? clock() : std::chrono::system_clock::now();
}

void SetClockForTesting(TDateTime (*clock)()) {
    g_clock.store(clock);
}

std::string TimeToStr(TDateTime t) {
    std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

long long MilliSecondsBetween(TDateTime a, TDateTime b) {
    auto d = std::chrono::duration_cast<std::chrono::milliseconds>(a > b ? a - b : b - a);
    return d.count();
}
