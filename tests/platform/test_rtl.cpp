// The run-time library: number formats (fields, legend, result files), text to
// number in both decimal separators, the time of day and text files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/rtl.h"
#include "support/address_space.h"
#include "support/files.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
const double kDenormMin = std::numeric_limits<double>::denorm_min();
const double kMax = std::numeric_limits<double>::max();

// Every test starts and ends with "." as the decimal separator.
class Rtl : public ::testing::Test {
  protected:
    void SetUp() override { SetDecimalSeparator('.'); }
    void TearDown() override { SetDecimalSeparator('.'); }
};

struct FormatCase {
    double value;
    const char* text;
};

std::string describe(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

TEST_F(Rtl, FloatToStrWritesFifteenDigitsWithoutTrailingZeros) {
    const FormatCase cases[] = {
        {0.0, "0"},
        {-0.0, "0"}, // a field never shows "-0"
        {1.0, "1"},
        {-1.5, "-1.5"},
        {100.0, "100"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.333333333333333"},
        {2.0 / 3.0, "0.666666666666667"},
        {123456.789, "123456.789"},
        {-0.00125, "-0.00125"},
        {1e14, "100000000000000"},
        {999999999999999.0, "999999999999999"},
        // limits of the fixed notation, judged on the rounded value
        {1e15, "1E15"},
        {999999999999999.9, "1E15"},
        {1e-5, "0.00001"},
        {std::nextafter(1e-5, 0.0), "0.00001"},
        {9.9999e-6, "9.9999E-6"},
        {1e-6, "1E-6"},
        // the shortest mantissa and a bare exponent
        {1e-20, "1E-20"},
        {1.5e-7, "1.5E-7"},
        {-1.5e-7, "-1.5E-7"},
        {2e20, "2E20"},
        {1.234567890123456e20, "1.23456789012346E20"},
        {kMax, "1.79769313486232E308"},
        {kDenormMin, "4.94065645841247E-324"},
        // rounding up to a new power of ten
        {std::nextafter(1.0, 0.0), "1"},
        {0.99999999999999999, "1"},
        {9.9999999999999995e-21, "1E-20"},
        // an exact tie at the sixteenth digit rounds away from zero
        {1234567890123445.0, "1.23456789012345E15"},
        {-1234567890123445.0, "-1.23456789012345E15"},
        {kNaN, "Nan"},
        {kInf, "+Inf"},
        {-kInf, "-Inf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToStr(c.value), c.text) << describe(c.value);
}

TEST_F(Rtl, FormatFloatWritesFourSignificantDigitsAndASignedExponent) {
    const FormatCase cases[] = {
        {1234.5, "1.235E+03"}, // tie: away from zero
        {1234.4, "1.234E+03"}, {-4e-7, "-4.000E-07"},
        {0.0, "0.000E+00"},    {-0.0, "0.000E+00"},
        {1.0625, "1.063E+00"}, {-1.0625, "-1.063E+00"},
        {9.9996, "1.000E+01"}, // a new power of ten
        {9.9994, "9.999E+00"}, {0.00099996, "1.000E-03"},
        {1e100, "1.000E+100"}, {kDenormMin, "4.941E-324"},
        {kNaN, "Nan"},         {kInf, "+Inf"},
        {-kInf, "-Inf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFloat("0.000E+00", c.value), c.text) << describe(c.value);
    EXPECT_EQ(FormatFloat("0.0E-0", 12.0), "1.2E1");
    EXPECT_EQ(FormatFloat("0.0E-0", 0.12), "1.2E-1");
    EXPECT_THROW(FormatFloat("#,##0.00", 1.0), EConvertError);
}

TEST_F(Rtl, FloatToStr24IsTheResultFileField) {
    const FormatCase cases[] = {
        {1.5, " 1.5000000000000000E+000"},
        {-1.25e-3, "-1.2500000000000000E-003"},
        {0.0, " 0.0000000000000000E+000"},
        {-0.0, "-0.0000000000000000E+000"},
        {0.1, " 1.0000000000000001E-001"},
        // the start value of the solver is the double nearest to 1e-20
        {1e-20, " 9.9999999999999995E-021"},
        {9.99999999999999999e5, " 1.0000000000000000E+006"},
        {std::nextafter(1e6, 0.0), " 9.9999999999999988E+005"},
        {std::nextafter(1.0, 0.0), " 9.9999999999999989E-001"},
        {-123456789.0, "-1.2345678900000000E+008"},
        {1e100, " 1.0000000000000000E+100"},
        {kMax, " 1.7976931348623157E+308"},
        {kDenormMin, " 4.9406564584124654E-324"},
        // 1 + 2^-17 has 18 significant digits and ends in 5: away from zero
        {1.0 + 1.0 / 131072.0, " 1.0000076293945313E+000"},
        {kNaN, "                     Nan"},
        {kInf, "                    +Inf"},
        {-kInf, "                    -Inf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FloatToStr24(c.value), c.text) << describe(c.value);
        EXPECT_EQ(FloatToStr24(c.value).size(), 24u);
    }
    // The files always use ".", whatever the locale.
    SetDecimalSeparator(',');
    EXPECT_EQ(FloatToStr24(-1.25e-3), "-1.2500000000000000E-003");
}

TEST_F(Rtl, TextsTakeTheLocaleDecimalSeparator) {
    SetDecimalSeparator(',');
    EXPECT_EQ(FloatToStr(-1.5), "-1,5");
    EXPECT_EQ(FloatToStr(1.5e-7), "1,5E-7");
    EXPECT_EQ(FloatToStr(0.00001), "0,00001");
    EXPECT_EQ(FloatToStr(2e20), "2E20");
    EXPECT_EQ(FormatFloat("0.000E+00", 1234.5), "1,235E+03");
    EXPECT_EQ(StrToFloat("2,5"), 2.5);
    EXPECT_THROW(StrToFloat("2.5"), EConvertError);
}

struct ParseCase {
    char sep;
    const char* text;
    double value;
};

TEST_F(Rtl, StrToFloatAcceptsSignSeparatorExponentAndBlanksAround) {
    const ParseCase cases[] = {
        {'.', "2.5", 2.5},           {'.', " 2.5 ", 2.5},  {'.', "\t-2.5\t", -2.5},
        {'.', "+2.5", 2.5},          {'.', "1e3", 1000.0}, {'.', "1E+3", 1000.0},
        {'.', "-1.5e-3", -1.5e-3},   {'.', ".5", 0.5},     {'.', "5.", 5.0},
        {'.', "007", 7.0},           {'.', "1e-400", 0.0}, {',', "2,5", 2.5},
        {',', " -1,5E-3 ", -1.5e-3}, {',', "1e3", 1000.0}, {',', "42", 42.0},
    };
    for (const auto& c : cases) {
        SetDecimalSeparator(c.sep);
        EXPECT_EQ(StrToFloat(c.text), c.value) << c.text << " with " << c.sep;
        double v = -1;
        EXPECT_TRUE(TryStrToFloat(c.text, v));
        EXPECT_EQ(v, c.value);
    }
}

TEST_F(Rtl, StrToFloatRejectsEveryOtherText) {
    const std::pair<char, const char*> cases[] = {
        {'.', ""},        {'.', "  "},    {'.', "-"},     {'.', "+"},       {'.', "abc"},
        {'.', "2.5x"},    {'.', "2 5"},   {'.', "1e"},    {'.', "1e+"},     {'.', "e3"},
        {'.', "."},       {'.', "--1"},   {'.', "1,5"},   {'.', "1,000.5"}, {'.', "Nan"},
        {'.', "Inf"},     {'.', "0x10"},  {'.', "1e400"}, {'.', "1.2.3"},   {',', "2.5"},
        {',', "1.000,5"}, {',', "1,2,3"}, {',', "."},
    };
    for (const auto& [sep, text] : cases) {
        SetDecimalSeparator(sep);
        double v = 123;
        EXPECT_FALSE(TryStrToFloat(text, v)) << "\"" << text << "\" with " << sep;
        EXPECT_EQ(v, 123) << "a failed conversion leaves the value alone";
        EXPECT_THROW(StrToFloat(text), EConvertError) << text;
    }
    try {
        StrToFloat("abc");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "\"abc\" is an invalid float");
    }
}

TEST_F(Rtl, StrToIntAcceptsOnlyDecimalDigitsIn32Bits) {
    const std::pair<const char*, int> good[] = {
        {"42", 42}, {" -7 ", -7}, {"+3", 3}, {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
        {"007", 7},
    };
    for (const auto& [text, value] : good)
        EXPECT_EQ(StrToInt(text), value) << text;
    for (const char* text : {"", "-", "1.0", "1e3", "12a", "2147483648", "-2147483649",
                             "99999999999999999999", "0x1F", "1 2"}) {
        int v = 5;
        EXPECT_FALSE(TryStrToInt(text, v)) << text;
        EXPECT_EQ(v, 5);
        EXPECT_THROW(StrToInt(text), EConvertError) << text;
    }
    try {
        StrToInt("1.0");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "\"1.0\" is an invalid integer");
    }
    EXPECT_EQ(IntToStr(-12), "-12");
}

TEST_F(Rtl, LocaleFromTheEnvironmentLeavesPrintfInTheCLocale) {
    const char* old = std::getenv("LC_ALL");
    const std::string saved = old ? old : "";
    setenv("LC_ALL", "C.UTF-8", 1);
    SetDecimalSeparator(',');
    InitLocaleFromEnvironment();
    EXPECT_EQ(DecimalSeparator(), '.');
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    // A locale with a decimal comma, when the machine has one.
    for (const char* name : {"pt_BR.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8"}) {
        if (std::setlocale(LC_ALL, name) == nullptr) continue;
        setenv("LC_ALL", name, 1);
        InitLocaleFromEnvironment();
        EXPECT_EQ(DecimalSeparator(), ',') << name;
        EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
        char buf[16];
        std::snprintf(buf, sizeof buf, "%.1f", 2.5);
        EXPECT_STREQ(buf, "2.5");
        break;
    }
    if (old)
        setenv("LC_ALL", saved.c_str(), 1);
    else
        unsetenv("LC_ALL");
    std::setlocale(LC_ALL, "C");
}

TDateTime local_time(int h, int m, int s) {
    std::tm tm{};
    tm.tm_year = 2024 - 1900;
    tm.tm_mon = 2;
    tm.tm_mday = 5;
    tm.tm_hour = h;
    tm.tm_min = m;
    tm.tm_sec = s;
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

TDateTime fixed_clock() {
    return local_time(7, 5, 9) + std::chrono::milliseconds(870);
}

TEST_F(Rtl, TimeOfDayHasTwoDigitsPerField) {
    EXPECT_EQ(TimeToStr(local_time(9, 5, 3)), "09:05:03");
    EXPECT_EQ(TimeToStr(local_time(23, 59, 59) + std::chrono::milliseconds(999)), "23:59:59");
    EXPECT_EQ(TimeToStr(local_time(0, 0, 0)), "00:00:00");
    SetClockForTesting(fixed_clock);
    EXPECT_EQ(TimeToStr(Now()), "07:05:09");
    SetClockForTesting(nullptr);
    const TDateTime a = local_time(10, 0, 0);
    EXPECT_EQ(MilliSecondsBetween(a + std::chrono::microseconds(1234567), a), 1234);
    EXPECT_EQ(MilliSecondsBetween(a, a + std::chrono::milliseconds(25)), 25);
}

// ---------------------------------------------------------------- files

class RtlFile : public Rtl {
  protected:
    std::filesystem::path dir;
    void SetUp() override {
        Rtl::SetUp();
        char tmpl[] = "/tmp/tessaron-rtl-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        SetWriteFaultForTesting("", -1, 0);
        std::filesystem::remove_all(dir);
        Rtl::TearDown();
    }
    std::string path(const char* name) const { return (dir / name).string(); }
    // The names in the folder, hidden ones included.
    std::vector<std::string> names() const {
        std::vector<std::string> n;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            n.push_back(e.path().filename().string());
        std::sort(n.begin(), n.end());
        return n;
    }
    static std::string bytes(const std::string& p) {
        std::ifstream f(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }
    static void put(const std::string& p, const std::string& content) {
        std::ofstream(p, std::ios::binary) << content;
    }
};

TEST_F(RtlFile, LinesEndInCrLfAndReadBackWithoutThem) {
    TextFile f;
    f.AssignFile(path("Parâmetros.txt"));
    f.Rewrite();
    f.WriteLn("Nó     1");
    f.WriteLn("");
    f.WriteLn("fim");
    f.CloseFile();
    EXPECT_EQ(bytes(path("Parâmetros.txt")), "Nó     1\r\n\r\nfim\r\n");

    f.Append();
    f.WriteLn("mais");
    f.CloseFile();
    f.Reset();
    std::vector<std::string> lines;
    while (!f.Eof())
        lines.push_back(f.ReadLn());
    f.CloseFile();
    EXPECT_EQ(lines, (std::vector<std::string>{"Nó     1", "", "fim", "mais"}));

    // Rewrite empties an existing file.
    f.Rewrite();
    f.CloseFile();
    EXPECT_EQ(bytes(path("Parâmetros.txt")), "");
}

TEST_F(RtlFile, ReadsLfAndCrLfLinesAndALastLineWithoutEnd) {
    put(path("in.txt"), "a\nb\r\nc\rd\r\nlast");
    TextFile f;
    f.AssignFile(path("in.txt"));
    f.Reset();
    EXPECT_EQ(f.ReadLn(), "a");
    EXPECT_EQ(f.ReadLn(), "b");
    EXPECT_EQ(f.ReadLn(), "c\rd"); // a lone CR is no line end
    EXPECT_FALSE(f.Eof());
    EXPECT_EQ(f.ReadLn(), "last");
    EXPECT_TRUE(f.Eof());
    EXPECT_THROW(f.ReadLn(), EInOutError);
    f.CloseFile();
}

// A line read with a bound is the line ReadLn gives, up to the bound (line
// end aside); a longer one raises the error naming the file, without reading
// it whole: /dev/zero, a line without end, fails at once.
TEST_F(RtlFile, BoundedReadLnGivesTheLinesOfReadLnUpToItsBound) {
    struct Case {
        const char* text;
        std::vector<std::string> lines; // what both give before the end or the long line
        bool too_long;                  // then a line over the bound of 4
    };
    const Case cases[] = {
        {"abcd\r\nxyz", {"abcd", "xyz"}, false},
        {"abcd\n\r\n\nx\r", {"abcd", "", "", "x\r"}, false},
        {"ab\r\nabcde\r\n", {"ab"}, true},
        {"abcd\r", {}, true}, // a CR without LF is no line end
        {"abc\rd\n", {}, true},
        {"abcde", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        put(path("in.txt"), c.text);
        TextFile plain, bounded;
        plain.AssignFile(path("in.txt"));
        bounded.AssignFile(path("in.txt"));
        plain.Reset();
        bounded.Reset();
        for (const std::string& line : c.lines) {
            EXPECT_EQ(plain.ReadLn(), line);
            EXPECT_EQ(bounded.ReadLn(4), line);
        }
        try {
            bounded.ReadLn(4);
            ADD_FAILURE() << "no error";
        } catch (const EInOutError& e) {
            const std::string expected =
                c.too_long ? "Line too long in file \"" : "Read past end of file \"";
            EXPECT_EQ(e.what(), expected + path("in.txt") + "\"");
        }
    }
    // Bounds near the top of size_t take the line as it is: nothing is
    // reserved for the bound, and the bound with its CR does not wrap.
    put(path("in.txt"), "abc\r\nde");
    for (const size_t bound : {SIZE_MAX, SIZE_MAX - 1, size_t(1) << 40}) {
        SCOPED_TRACE(bound);
        TextFile f;
        f.AssignFile(path("in.txt"));
        f.Reset();
        EXPECT_EQ(f.ReadLn(bound), "abc");
        EXPECT_EQ(f.ReadLn(bound), "de");
        EXPECT_TRUE(f.Eof());
    }
}

// Blank lines taken in bulk are the lines ReadLn would give that hold only
// blanks and control characters, in their order: runs of them across the
// reader's chunks, a limit, a line with a text after blanks, and a last line
// without its end.
TEST_F(RtlFile, SkippedBlankLinesAreThoseReadLnGives) {
    constexpr size_t chunk = size_t(1) << 16;
    const std::string texts[] = {
        "\n\n\r\n \t\n x\n\n",
        "a\n\n",
        "  ",
        "",
        std::string(chunk - 1, '\n') + " \n" + std::string(3 * chunk, '\n') + "\r\n*\n\n",
        std::string(chunk + 5, ' ') + "\n\nx",
    };
    for (const std::string& text : texts) {
        for (const int64_t limit : {int64_t(1), int64_t(2), int64_t(1) << 40}) {
            SCOPED_TRACE(testing::PrintToString(text.substr(0, 40)) + " limit " +
                         std::to_string(limit));
            put(path("in.txt"), text);
            TextFile plain, bulk;
            plain.AssignFile(path("in.txt"));
            bulk.AssignFile(path("in.txt"));
            plain.Reset();
            bulk.Reset();
            while (!bulk.Eof()) {
                const int64_t skipped = bulk.SkipBlankLines(limit);
                ASSERT_LE(skipped, limit);
                for (int64_t i = 0; i < skipped; ++i) {
                    const std::string line = plain.ReadLn();
                    ASSERT_TRUE(std::all_of(line.begin(), line.end(), [](char c) {
                        return static_cast<unsigned char>(c) <= ' ';
                    })) << testing::PrintToString(line);
                }
                if (!bulk.Eof()) {
                    ASSERT_EQ(bulk.ReadLn(), plain.ReadLn());
                }
            }
            EXPECT_TRUE(plain.Eof());
        }
    }
}

// A line takes memory as it grows: a bound of gigabytes costs a short line
// nothing (the address space is capped a little above the process's size).
TEST_F(RtlFile, BoundedReadLnReservesNothingForItsBound) {
    if (!allocation_failure_throws) GTEST_SKIP() << "the address sanitizer ends the process";
    put(path("in.txt"), "abc\r\n");
    TextFile f;
    f.AssignFile(path("in.txt"));
    f.Reset();
    AddressSpaceCap cap(size_t(256) << 20);
    EXPECT_EQ(f.ReadLn(size_t(8) << 30), "abc");
}

// Lines across the reader's chunks of 64 KiB: a CR LF split between two, a
// line longer than a chunk, under a bound and over it, and the counting of
// what is left once part of a chunk is taken.
TEST_F(RtlFile, LinesAcrossTheReadersChunksReadWhole) {
    constexpr size_t chunk = size_t(1) << 16;
    const std::string split(chunk - 1, 'a');  // its CR ends the first chunk
    const std::string longer(3 * chunk, 'b'); // over three chunks
    put(path("in.txt"), split + "\r\n" + longer + "\nfim");
    TextFile f;
    f.AssignFile(path("in.txt"));
    f.Reset();
    EXPECT_EQ(f.ReadLn(chunk - 1), split);
    int64_t bytes = 0;
    EXPECT_EQ(f.LinesAhead(10, &bytes), 2);
    EXPECT_EQ(bytes, int64_t(longer.size() + 4));
    EXPECT_EQ(f.ReadLn(longer.size()), longer);
    EXPECT_EQ(f.ReadLn(), "fim");
    EXPECT_TRUE(f.Eof());
    f.Reset();
    f.ReadLn();
    EXPECT_THROW(f.ReadLn(longer.size() - 1), EInOutError);
}

// A file of a hole without a line end (a sparse file of some gigabytes, as
// a broken copy leaves): a bounded line is refused at its bound, having read
// no more than that.
TEST_F(RtlFile, BoundedReadLnRefusesAHoleOfGigabytes) {
    const std::string hole = path("buraco.txt");
    put(hole, "cabeça\r\n");
    ASSERT_EQ(truncate(hole.c_str(), off_t(5) << 30), 0);
    TextFile f;
    f.AssignFile(hole);
    f.Reset();
    EXPECT_EQ(f.ReadLn(4096), "cabeça");
    try {
        f.ReadLn(size_t(2) << 20);
        ADD_FAILURE() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.what(), "Line too long in file \"" + hole + "\"");
    }
    f.CloseFile();
}

// Only regular files are opened for reading: a pipe without a writer, a
// device, a folder and a socket are refused at once with the file's name, a
// link to one of them too; a link to a regular file reads that file. The
// pipe is opened in a child process that a watchdog ends, so that a reader
// that waits for a writer fails instead of holding the tests.
TEST_F(RtlFile, ResetOpensOnlyRegularFilesAndWaitsForNone) {
    const std::string fifo = path("fila"), sock = path("tomada");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(sock.size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, sock.c_str());
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    std::filesystem::create_directory(path("pasta"));
    put(path("texto.txt"), "linha\r\n");
    std::filesystem::create_symlink(fifo, path("elo-fila"));
    std::filesystem::create_symlink(path("texto.txt"), path("elo-texto"));

    const std::string refused[] = {fifo,          "/dev/null", "/dev/zero",
                                   path("pasta"), sock,        path("elo-fila")};
    for (const std::string& p : refused) {
        SCOPED_TRACE(p);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            alarm(20); // a reader that blocks is ended here
            TextFile f;
            f.AssignFile(p);
            try {
                f.Reset();
            } catch (const EInOutError& e) {
                _exit(std::string(e.what()) == "Not a regular file \"" + p + "\"" ? 0 : 1);
            }
            _exit(2);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "the open blocked";
        EXPECT_EQ(WEXITSTATUS(status), 0) << (WEXITSTATUS(status) == 2 ? "opened" : "other error");
    }
    close(s);
    TextFile f;
    f.AssignFile(path("elo-texto"));
    f.Reset();
    EXPECT_EQ(f.ReadLn(), "linha");
    f.CloseFile();
}

TEST_F(RtlFile, AppendCreatesAMissingFile) {
    TextFile f;
    f.AssignFile(path("novo.txt"));
    f.Append();
    f.WriteLn("x");
    f.CloseFile();
    EXPECT_EQ(bytes(path("novo.txt")), "x\r\n");
}

TEST_F(RtlFile, EveryFailureRaisesAnInOutError) {
    TextFile f;
    f.AssignFile(path("missing.txt"));
    EXPECT_THROW(f.Reset(), EInOutError);
    f.AssignFile(path("no-such-folder/out.txt"));
    EXPECT_THROW(f.Rewrite(), EInOutError);
    EXPECT_THROW(f.Append(), EInOutError);
    EXPECT_THROW(f.WriteLn("x"), EInOutError); // never opened
    EXPECT_THROW(f.CloseFile(), EInOutError);
    f.AssignFile(dir.string()); // a folder is no text file
    EXPECT_THROW(f.Rewrite(), EInOutError);

    f.AssignFile(path("out.txt"));
    f.Rewrite();
    EXPECT_THROW(f.ReadLn(), EInOutError); // open for writing
    EXPECT_THROW(f.Eof(), EInOutError);
    f.CloseFile();
    EXPECT_THROW(f.CloseFile(), EInOutError); // closed twice
    f.Reset();
    EXPECT_THROW(f.WriteLn("x"), EInOutError); // open for reading
    f.CloseFile();

    // A full device: the write or at the latest the close reports it.
    if (std::filesystem::exists("/dev/full")) {
        TextFile full;
        full.AssignFile("/dev/full");
        full.Rewrite();
        EXPECT_THROW(
            {
                for (int i = 0; i < 10000; ++i)
                    full.WriteLn("linha de teste");
                full.CloseFile();
            },
            EInOutError);
    }
    try {
        TextFile g;
        g.AssignFile(path("missing.txt"));
        g.Reset();
        FAIL();
    } catch (const EInOutError& e) {
        EXPECT_NE(std::string(e.what()).find("missing.txt"), std::string::npos) << e.what();
    }
}

// The lines of a project-sized file: more than one buffer of writes.
std::vector<std::string> many_lines() {
    std::vector<std::string> lines;
    for (int i = 0; i < 6000; ++i)
        lines.push_back("*" + std::to_string(i) + "          *25000          *0.2");
    return lines;
}

void write_all(TextFile& f, const std::vector<std::string>& lines) {
    for (const std::string& l : lines)
        f.WriteLn(l);
}

TEST_F(RtlFile, ReplaceWritesTheBytesOfRewriteAndKeepsModeAndLinks) {
    const auto lines = many_lines();
    TextFile f;
    f.AssignFile(path("direct.txt"));
    f.Rewrite();
    write_all(f, lines);
    f.CloseFile();

    put(path("projeto.txt"), "antigo\r\n");
    ASSERT_EQ(chmod(path("projeto.txt").c_str(), 0640), 0);
    std::filesystem::create_symlink("projeto.txt", path("atalho.txt"));
    f.AssignFile(path("atalho.txt")); // saved through the link
    f.Replace();
    write_all(f, lines);
    f.CloseFile();
    EXPECT_EQ(bytes(path("projeto.txt")), bytes(path("direct.txt")));
    EXPECT_TRUE(std::filesystem::is_symlink(path("atalho.txt")));
    struct stat st {};
    ASSERT_EQ(stat(path("projeto.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // A new file, and an empty one.
    f.AssignFile(path("novo.txt"));
    f.Replace();
    f.CloseFile();
    EXPECT_EQ(bytes(path("novo.txt")), "");
    EXPECT_EQ(names(),
              (std::vector<std::string>{"atalho.txt", "direct.txt", "novo.txt", "projeto.txt"}));
}

// A disk that fills at any point of the write, the last bytes included: the
// error names the file and the reason, the old file keeps every byte, and no
// partial file stays behind. The same write in place keeps what reached the disk.
TEST_F(RtlFile, ReplaceThatFailsPartWayLeavesTheOldFileAsItWas) {
    const auto lines = many_lines();
    long long total = 0;
    for (const auto& l : lines)
        total += static_cast<long long>(l.size()) + 2;
    const std::string old = "---------- projeto salvo antes ----------\r\n";
    for (long long at : {0LL, 100LL, 65535LL, 65536LL, 100000LL, total - 1}) {
        SCOPED_TRACE(at);
        put(path("projeto.txt"), old);
        SetWriteFaultForTesting("projeto.txt", at, ENOSPC);
        try {
            TextFile f;
            f.AssignFile(path("projeto.txt"));
            f.Replace();
            write_all(f, lines);
            f.CloseFile();
            ADD_FAILURE() << "no error";
        } catch (const EInOutError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("Cannot write to file"), std::string::npos) << what;
            EXPECT_NE(what.find(path("projeto.txt")), std::string::npos) << what;
            EXPECT_NE(what.find(std::strerror(ENOSPC)), std::string::npos) << what;
        }
        EXPECT_EQ(bytes(path("projeto.txt")), old);
        EXPECT_EQ(names(), std::vector<std::string>{"projeto.txt"});
        SetWriteFaultForTesting("", -1, 0);
    }

    // The fault is a full disk, not a trick of Replace: Rewrite loses the old file.
    SetWriteFaultForTesting("projeto.txt", 100, ENOSPC);
    TextFile f;
    f.AssignFile(path("projeto.txt"));
    f.Rewrite();
    EXPECT_THROW(write_all(f, lines), EInOutError);
    EXPECT_THROW(f.CloseFile(), EInOutError);
    EXPECT_EQ(bytes(path("projeto.txt")).size(), 100u);
}

// A program stopped in the middle of the write, after most of it reached the
// disk: the old file stays whole.
TEST_F(RtlFile, ReplaceStoppedPartWayLeavesTheOldFile) {
    const std::string old = "antigo\r\n";
    put(path("projeto.txt"), old);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TextFile f;
        f.AssignFile(path("projeto.txt"));
        f.Replace();
        write_all(f, many_lines());
        _exit(0); // no close, no destructor: as if the process were killed
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(bytes(path("projeto.txt")), old);

    // An error that leaves the writer unclosed removes its file.
    {
        TextFile f;
        f.AssignFile(path("outro.txt"));
        f.Replace();
        f.WriteLn("meio");
    }
    EXPECT_FALSE(std::filesystem::exists(path("outro.txt")));
    size_t hidden = 0;
    for (const std::string& n : names())
        hidden += n.rfind(".projeto.txt.", 0) == 0; // the stopped writer's, at most
    EXPECT_LE(hidden, 1u);
    EXPECT_EQ(names().size(), 1 + hidden);
}

// The rights of an ordinary user (a child process that gives up root's when it
// has them): a file the user may not write is not replaced, though its folder
// takes new files; a file in a folder that takes none is written in place, as
// it could be before.
TEST_F(RtlFile, ReplaceFollowsTheRightsOnTheFileAndItsFolder) {
    struct Case {
        mode_t file, folder;
        bool written;
    };
    for (const Case c : {Case{0444, 0777, false}, Case{0666, 0555, true}}) {
        SCOPED_TRACE(c.folder);
        ASSERT_EQ(chmod(dir.c_str(), 0700), 0);
        put(path("p.txt"), "antigo\r\n");
        ASSERT_EQ(chmod(path("p.txt").c_str(), c.file), 0);
        ASSERT_EQ(chmod(dir.c_str(), c.folder), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (geteuid() == 0 && setuid(65534) != 0) _exit(2);
            // The copy of the old bytes a save in place keeps goes to the
            // user's cache when the folder takes none.
            const std::string cache = UsePrivateCacheFolder();
            int status = 0;
            try {
                TextFile f;
                f.AssignFile(path("p.txt"));
                f.Replace();
                f.WriteLn("novo");
                f.CloseFile();
            } catch (const EInOutError&) {
                status = 1;
            }
            std::error_code ec;
            std::filesystem::remove_all(cache, ec);
            _exit(status);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_NE(WEXITSTATUS(status), 2) << "could not drop root";
        EXPECT_EQ(WEXITSTATUS(status), c.written ? 0 : 1);
        EXPECT_EQ(bytes(path("p.txt")), c.written ? "novo\r\n" : "antigo\r\n");
        EXPECT_EQ(names(), std::vector<std::string>{"p.txt"});
    }
    ASSERT_EQ(chmod(dir.c_str(), 0700), 0);
}

TEST_F(RtlFile, LinesAheadCountsWhatReadLnWillGive) {
    struct Case {
        const char* text;
        int64_t limit, lines, bytes;
    };
    const Case cases[] = {
        {"", 10, 0, 0},     {"a", 10, 1, 1},           {"a\r\nb\r\n", 10, 2, 6},
        {"a\nb", 10, 2, 3}, {"a\r\nbb\r\nc", 2, 2, 7}, {"\n\n\n", 10, 3, 3},
        {"x\r\n", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        put(path("in.txt"), std::string("cabeça\r\n") + c.text);
        TextFile f;
        f.AssignFile(path("in.txt"));
        f.Reset();
        EXPECT_EQ(f.ReadLn(), "cabeça");
        int64_t b = -1;
        EXPECT_EQ(f.LinesAhead(c.limit, &b), c.lines);
        EXPECT_EQ(b, c.bytes);
        int64_t read = 0;
        for (; read < c.limit && !f.Eof(); ++read)
            f.ReadLn(); // the position stayed
        EXPECT_EQ(read, c.lines);
        f.CloseFile();
    }
    // Up to the first line longer than a bound (of 3 here), which is not counted.
    const Case bounded[] = {
        {"abc\r\nabcd\r\nx\r\n", 10, 1, 5},
        {"abc\r\r\n", 10, 0, 0},
        {"ab\nabcd", 10, 1, 3},
        {"ab\nabc", 10, 2, 6},
        {"abc\r", 10, 0, 0},
        {"\r\n\n", 10, 2, 3},
    };
    for (const Case& c : bounded) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        put(path("in.txt"), c.text);
        TextFile f;
        f.AssignFile(path("in.txt"));
        f.Reset();
        int64_t b = -1;
        EXPECT_EQ(f.LinesAhead(c.limit, &b, 3), c.lines);
        EXPECT_EQ(b, c.bytes);
        for (int64_t i = 0; i < c.lines; ++i)
            f.ReadLn(3);
        if (!f.Eof()) {
            EXPECT_THROW(f.ReadLn(3), EInOutError);
        }
    }
    // Files of many lines against ReadLn, with limits and bounds met inside
    // the reader's chunks of 64 KiB or not at all: the lines counted are
    // those that ReadLn gives up to the limit or a line over the bound.
    std::mt19937 random(7);
    for (const char* end : {"\n", "\r\n"}) {
        std::string text;
        std::vector<std::string> lines;
        for (int i = 0; i < 3000; ++i) {
            lines.push_back(std::string(random() % 120, 'x') + (random() % 9 == 0 ? "\r" : ""));
            text += lines.back() + end;
        }
        text += "fim"; // a last line without its end
        lines.push_back("fim");
        put(path("in.txt"), text);
        for (const int64_t limit : {1, 999, 2999, 3000, 3001, 5000})
            for (const size_t bound : {SIZE_MAX, size_t(118), size_t(1) << 16}) {
                SCOPED_TRACE(std::to_string(limit) + " lines, bound " + std::to_string(bound));
                int64_t lines_expected = 0, bytes_expected = 0;
                for (const std::string& l : lines) {
                    const bool last = &l == &lines.back();
                    // What ReadLn gives: a CR before the LF goes with it.
                    const bool cr_lf =
                        !last && std::string(end) == "\n" && !l.empty() && l.back() == '\r';
                    if (lines_expected == limit || l.size() - (cr_lf ? 1 : 0) > bound) break;
                    ++lines_expected;
                    bytes_expected += int64_t(l.size() + (last ? 0 : std::strlen(end)));
                }
                TextFile f;
                f.AssignFile(path("in.txt"));
                f.Reset();
                int64_t b = -1;
                EXPECT_EQ(f.LinesAhead(limit, &b, bound), lines_expected);
                EXPECT_EQ(b, bytes_expected);
            }
    }
    // More than one chunk of the reader.
    std::string big;
    for (int i = 0; i < 50000; ++i)
        big += "linha " + std::to_string(i) + "\r\n";
    put(path("big.txt"), big);
    TextFile f;
    f.AssignFile(path("big.txt"));
    f.Reset();
    EXPECT_EQ(f.LinesAhead(1000000), 50000);
    EXPECT_EQ(f.LinesAhead(30000), 30000);
    EXPECT_EQ(f.ReadLn(), "linha 0");
    f.CloseFile();
}

} // namespace
