// The run-time library the windows are written against: conversions between
// text and numbers, the time of day, text files with CR LF line ends, and the
// errors that the event dispatch turns into the standard error box.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Every error of the run-time library. The program's own code never catches
// these: the event dispatch does (see controls.h), shows the standard error
// box with what() and keeps whatever the handler did before the throw.
class Exception : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
class EConvertError : public Exception {
  public:
    using Exception::Exception;
};
class EInOutError : public Exception {
  public:
    using Exception::Exception;
};
// A computation whose result holds a value that is no finite number (an
// infinity or NaN): floating-point exceptions stay masked, so the analysis
// looks at what it computed and raises this instead of passing it on.
class EMathError : public Exception {
  public:
    using Exception::Exception;
};

// The decimal separator used by every conversion below. It is read from the
// C locale at start-up (InitLocaleFromEnvironment) and tests may set it.
char DecimalSeparator();
void SetDecimalSeparator(char sep);
void InitLocaleFromEnvironment();

// Text to number. Blanks (space, tab) around the number are ignored; an optional
// sign, digits, the locale's decimal separator and an optional exponent
// ("e"/"E", optional sign, digits) are accepted; anything else raises
// EConvertError with a message naming the text ("\"abc\" is an invalid
// float"). A number beyond the range of a double fails; one below it gives 0
// or a subnormal. StrToInt accepts only an optional sign and decimal digits
// in 32-bit range.
int StrToInt(const std::string& s);
double StrToFloat(const std::string& s);
bool TryStrToInt(const std::string& s, int& value);
bool TryStrToFloat(const std::string& s, double& value);

std::string IntToStr(long long v);

// General format with at most 15 significant digits and no trailing zeros.
// Fixed notation for 1e-5 <= |v| < 1e15, otherwise the shortest mantissa and
// a bare exponent: "1E-20", "1.5E-7", "2E20". "Nan", "+Inf", "-Inf"; a
// negative zero gives "0". Rounding to nearest, ties away from zero.
std::string FloatToStr(double v);

// Only the pattern "0.000E+00" is needed: "1.235E+03", "-4.000E-07", with the
// locale's decimal separator; at least two exponent digits.
std::string FormatFloat(const std::string& format, double v);

// The 24-character scientific form of the result and surface files: a blank or
// '-', 17 significant digits of the exact value ("d.dddddddddddddddd", ties
// away from zero), 'E', the exponent's sign and 3 digits; 0 as
// " 0.0000000000000000E+000". "Nan", "+Inf" and "-Inf" right-aligned.
std::string FloatToStr24(double v);
// The same 24 characters written at out; returns out + 24.
char* put_float24(char* out, double v);

// Time of day.
using TDateTime = std::chrono::system_clock::time_point;
TDateTime Now();
// Long time format, "hh:nn:ss" (24 h, two digits each).
std::string TimeToStr(TDateTime t);
long long MilliSecondsBetween(TDateTime a, TDateTime b);
// Tests can fix the clock; nullptr restores the system clock.
void SetClockForTesting(TDateTime (*clock)());

// A text file. Every line written ends with CR LF; lines read lose CR LF or
// LF. Any failure (open, write, read past the end) raises EInOutError, whose
// message names the file and what failed.
//
// Rewrite writes the file in place, as the result files are written; a writer
// dropped without CloseFile (an error elsewhere ended the writing) still
// writes the lines it took. Replace is for a file that stands for the user's
// work (a saved project). The lines go to a new private file beside it (one
// that goes to another user, in a private folder of the save's beside it),
// which takes the old one's owner, group, attributes and flags, then all the
// lines, is synced, takes the old one's mode and then its place; until that
// rename the old file is not touched, so that a failure before it (a full
// disk, an error at close, the program stopped part-way, the writer dropped
// unclosed) leaves the file as it was. Where a new file cannot stand for the
// old one (other hard links, an owner that cannot be given, a folder that
// takes no new file or refuses the rename) the file is written in place at
// close, under a lock, once a synced copy of its old bytes is kept beside it
// or in the user's cache folder and the disk has room for the new ones; a
// failure there puts the old bytes back. So a failed Replace leaves the file
// as it was; or written, but perhaps not on the disk (its folder's sync
// failed), with the copy of its old bytes left (it could not be removed), or
// with its name holding another file (see below); or, in place, torn or not
// read back, with the copy of the old bytes kept and named
// (CopiesLeftBySaves names the copies of a save in place that was stopped).
// The message of the failure ends by saying which.
//
// A save goes through a symbolic link only where the link is the saving
// user's or root's, and only to a regular file; when, after the rename, the
// name holds another file than the one written (someone who may change the
// folder put it there), the save says so. What a stopped save left behind
// (its new file, its private folder) is removed by the next save of the same
// file, and only what is a save's own (a regular file of one name, the
// user's or the project file's owner's, private; a private folder of the
// user's); other files under such names are never touched. The bytes of the
// file are those of Rewrite.
class TextFile {
  public:
    TextFile();
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    void AssignFile(const std::string& path) { path_ = path; }
    void Rewrite(); // create or empty, for writing
    void Replace(); // write a new file that takes the path's place at CloseFile
    void Append();  // open for writing at the end, create when missing
    // Open for reading. Only a regular file is opened: a pipe, a device, a
    // socket or a folder raises EInOutError ("Not a regular file"), and none
    // is waited for (a pipe without a writer, a device that blocks).
    void Reset();
    // Open for reading: takes the shared lock on the file that a save in
    // place holds exclusively while it writes, so that what is read is the
    // project before or after the save, never a part of each; a save in
    // place is waited for as long as one save waits for another (some 5 s).
    // Anyone who may read the file may lock it, so a lock still held after
    // that keeps nobody from reading: the file is read unlocked then, and a
    // read that finds it changed since (its size or modification time)
    // raises EInOutError, which says that a save is writing it. Held until
    // CloseFile. A file system without locks is read unlocked.
    void LockForReading();
    void WriteLn(const std::string& line);
    std::string ReadLn();
    bool Eof();
    // ReadLn for a line that is never long: one of more than `max_bytes`
    // bytes (line end aside) raises EInOutError, having read no more of it
    // than that, so that a file that is no text (or no end of one) costs
    // nothing. The line takes memory as it grows, never the bound up front.
    std::string ReadLn(size_t max_bytes);
    // Takes up to `limit` lines that hold only blanks and control characters
    // (a file of millions of empty lines goes at the speed of memory), and
    // says how many; none when the next holds anything else. It may stop
    // short of a blank line that ReadLn then gives.
    int64_t SkipBlankLines(int64_t limit);
    // Open for reading: how many lines ReadLn(max_bytes) can still give,
    // counted up to `limit` at most and up to the first line longer than
    // `max_bytes` (line end aside), which is not counted and is read no
    // further than that; and the bytes they take with their line ends (in
    // `bytes` when given). The read position stays.
    int64_t LinesAhead(int64_t limit, int64_t* bytes = nullptr, size_t max_bytes = SIZE_MAX);
    void CloseFile();
    const std::string& Path() const { return path_; }

  private:
    struct Reader;
    struct Writer;
    std::string path_;
    std::unique_ptr<Reader> f_; // reading
    std::unique_ptr<Writer> w_; // writing
    Reader& reader();           // open for reading, or EInOutError
    void open_direct(int flags, const char* what);
    void close_writer();
};

// The copies of the old bytes of the file at `path` that saves in place left
// behind when they were stopped (beside the file, or in the user's cache
// folder), which no save at work holds, and which are a save's own as the
// clean-up of a save judges them; full paths, in name order.
std::vector<std::string> CopiesLeftBySaves(const std::string& path);
