// The built-in library, first part: constants and the functions of the
// System and SysUtils groups, the Format routine and rounding helpers.
// Functions that reach the file system or the process are registered for
// the full (trusted) profile only.
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "base/htutils_ascii.h"
#include "base/htutils_format.h"
#include "script/htscriptparse_expr.h"
#include "script/htscriptparse_library.h"
#include "script/htscriptparse_libutil.h"

namespace ht {

namespace fs = std::filesystem;

namespace {

// Fills a script engine's table of global names with constants and with functions for text,
// numbers, dates and files. Two register methods pair a script declaration with a lambda that
// reads its arguments by position, does the work or hands it to a helper defined above, and stores
// the result in the call. Case changes and caseless comparison touch ASCII letters only, so other
// UTF-8 bytes pass through as they are. The parse helpers separate failure from a valid zero,
// which lets one parser serve both the raising functions and those with a default. Random numbers
// come from a generator kept per thread, the one piece of state held here between calls.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return s;
}

// The result is the byte difference at the first mismatch, or else the length difference: "b"
// against "A" gives 98 - 97 = 1, and "ab" against "abc" gives -1. CompareText passes the number
// on, so scripts may rely on its sign but not on its size.
int32_t CompareTextAscii(const std::string& a, const std::string& b) {
  const std::string x = AsciiLowerCopy(a), y = AsciiLowerCopy(b);
  for (size_t i = 0; i < x.size() && i < y.size(); ++i)
    if (x[i] != y[i]) return int32_t(uint8_t(x[i])) - int32_t(uint8_t(y[i]));
  return int32_t(x.size()) - int32_t(y.size());
}

// Inner quotes are doubled, so it's becomes 'it''s' and an empty text becomes two quotes.
std::string Quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

// Control characters count as blank too. The cast matters where char is signed: without it the
// bytes of a UTF-8 letter would be negative and would be trimmed away.
bool IsBlank(char c) { return uint8_t(c) <= ' '; }

std::string TrimL(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  return s.substr(i);
}
std::string TrimR(const std::string& s) {
  size_t n = s.size();
  while (n > 0 && IsBlank(s[n - 1])) --n;
  return s.substr(0, n);
}

// The 1-based position is also the length up to and including the delimiter, which is how the path
// functions use it: for "a/b.txt" it is 2, so the path is "a/" and the name "b.txt". With no
// delimiter, 0 gives an empty path and the whole text as the name.
size_t LastDelimiter(const std::string& s, std::string_view delims) {
  const size_t p = s.find_last_of(delims);
  return p == std::string::npos ? 0 : p + 1;  // 1-based, 0 for none
}

std::string ExtractFileExt(const std::string& s) {
  // Separators are searched together with the dot, so that a dot in a directory name is not taken
  // for an extension: in "a.b/c" the last match is the slash, and the result is empty.
  const size_t p = s.find_last_of(".\\/:");
  return p == std::string::npos || s[p] != '.' ? std::string() : s.substr(p);
}

// The new extension is appended as given and must bring its own dot: "a.txt" with ".csv" gives
// "a.csv". A name without an extension gains one, and an empty ext removes the old one.
std::string ChangeFileExt(const std::string& s, const std::string& ext) {
  const size_t p = s.find_last_of(".\\/:");
  return (p == std::string::npos || s[p] != '.' ? s : s.substr(0, p)) + ext;
}

// Reads decimal or hexadecimal text with an optional sign before the prefix: "-$10" is -16, and
// "0x10" and "x10" are 16. The 0 returned on failure looks like a real zero, so callers must test
// ok.
int64_t StrToInt64Checked(const std::string& s, bool& ok) {
  ok = false;
  std::string t = TrimR(TrimL(s));
  if (t.empty()) return 0;
  bool neg = false;
  size_t i = 0;
  if (t[0] == '-' || t[0] == '+') {
    neg = t[0] == '-';
    i = 1;
  }
  int base = 10;
  if (i < t.size() && t[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
    base = 16;
    i += 2;
  } else if (i < t.size() && (t[i] == 'x' || t[i] == 'X')) {
    base = 16;
    ++i;
  }
  // A sign or prefix with no digit after it is not a number.
  if (i >= t.size()) return 0;
  uint64_t v = 0;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    // 99 lies above both bases, so the single test below rejects stray characters as well as hex
    // letters in decimal text.
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99;
    if (d >= base) return 0;
    v = v * uint64_t(base) + uint64_t(d);
    if (v > uint64_t(INT64_MAX) + 1) return 0;
  }
  ok = true;
  // The sign is applied in unsigned arithmetic because the magnitude of the lowest int64 does not
  // fit a signed value.
  return neg ? int64_t(0 - v) : int64_t(v);
}

// The character filter comes first because strtod alone would also take "inf", "nan" and
// hexadecimal floats. On failure v may be untouched or hold a partial value, so it must be read
// only after true.
bool StrToFloatChecked(const std::string& s, double& v) {
  const std::string t = TrimR(TrimL(s));
  if (t.empty()) return false;
  for (char c : t)
    if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-')) return false;
  char* end = nullptr;
  // strtod sets errno on a range error but never clears it, so an old value would fail good input.
  // With it cleared, "1e999" is refused here, and "1e" is refused because parsing stops before the
  // end.
  errno = 0;
  v = std::strtod(t.c_str(), &end);
  return end == t.c_str() + t.size() && errno == 0;
}

// What only fills the error message: times, dates and both together go through the same parser.
double StrToDateTimeChecked(THtScriptParser& P, const std::string& s, const char* What) {
  double v = 0;
  if (!TryScriptStringToDateTime(TrimR(TrimL(s)), v)) HtRaise<EConvertError>("\"{}\" is not a valid {}", s, What);
  (void)P;
  return v;
}

// Gives the time as a fraction of a day of 86400000 ms: 6:00 is 21600000 / 86400000 = 0.25. The
// last argument is in milliseconds, 0 to 999, though EncodeTime declares it as s100.
double EncodeTimeChecked(int64_t h, int64_t m, int64_t s, int64_t ms) {
  if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59 || ms < 0 || ms > 999)
    HtRaise<EConvertError>("Invalid argument to time encode");
  return double(((h * 60 + m) * 60 + s) * 1000 + ms) / 86400000.0;
}

// The fixed seed makes every thread start with the same sequence until Randomize reseeds it, and
// that reseeds the calling thread only.
std::mt19937& Rng() {
  thread_local std::mt19937 rng(12345u);
  return rng;
}

}  // namespace

// Digit is the power of ten to round to: 1234 with Digit 2 becomes 12.34, then 12, then 1200. The
// clamp keeps the power finite and above zero.
double ScriptRoundTo(double V, int32_t Digit) {
  const double f = std::pow(10.0, double(std::clamp(Digit, -37, 37)));
  // For negative digits the value is scaled by the inverse, 100 for Digit -2, rather than divided
  // by 0.01, which a double cannot hold exactly.
  return Digit < 0 ? double(RoundEven(V * (1.0 / f))) / (1.0 / f) : double(RoundEven(V / f)) * f;
}

double ScriptSimpleRoundTo(double V, int32_t Digit) {
  const double f = std::pow(10.0, double(std::clamp(Digit, -37, 37)));
  const double x = Digit < 0 ? V * (1.0 / f) : V / f;
  // Halves go away from zero: with Digit 0, 2.5 gives floor(3.0) = 3 and -2.5 gives ceil(-3.0) =
  // -3.
  const double r = x < 0 ? std::ceil(x - 0.5) : std::floor(x + 0.5);
  return Digit < 0 ? r / (1.0 / f) : r * f;
}

// Each declaration string fixes the argument order that its lambda reads by index, so the two must
// be changed together.
void THtScriptGlobal::RegisterSystemUnit() {
  RegisterConst("nil", TScriptValue::ObjectId(0));
  RegisterConst("Null", TScriptValue::Null());
  RegisterConst("MaxInt", TScriptValue::Integer(2147483647));
  RegisterConst("MaxWord", TScriptValue::Integer(65535));
  RegisterConst("MaxCurrency", TScriptValue::CurrencyScaled(INT64_MAX));
  RegisterConst("Pi", TScriptValue::Double(3.14159265358979323846));
  RegisterConst("sLineBreak", TScriptValue::String("\r\n"));
  TLibRegistrar r(*this);
  r.Fn("Abs(X: double): double", [](TLibCall& c) { c.Ret(std::fabs(c.D(0))); });
  r.Fn("char(c: integer): char", [](TLibCall& c) { c.Ret(std::string(1, char(c.I(0) & 0xFF))); });
  r.Fn("Copy(s: string; Index: integer; Count: integer = 2147483647): string", [](TLibCall& c) {
    // The text is read in place: only the part taken is copied.
    std::string keep;
    const std::string_view s = c.SV(0, keep);
    // An Index below 1 counts as 1 and does not shorten the count: Copy('abc', 0, 2) is 'ab'. A
    // negative count takes nothing.
    const int64_t from = std::max<int64_t>(c.I(1), 1) - 1, count = std::max<int64_t>(c.I(2), 0);
    // substr cuts a count that is too long but throws when the start lies past the end, hence the
    // test.
    c.RetText(from >= int64_t(s.size()) ? std::string_view() : s.substr(size_t(from), size_t(count)));
  });
  r.Fn("Integer(v: variant): Integer", [](TLibCall& c) {
    const TScriptValue v = c.V(0);
    c.RetI(v.IsEmpty() || v.IsNull() ? 0 : v.ToInteger());
  });
  r.Fn("Odd(X: integer): boolean", [](TLibCall& c) { c.RetB((c.I(0) & 1) != 0); });
  r.Fn("Ord(c: char): integer", [](TLibCall& c) {
    const TScriptValue v = c.V(0);
    if (IsIntegerVarType(v.VarType())) return c.RetI(int32_t(v.ToInt64() & 0xFF));
    const WString w = v.IsEmpty() || v.IsNull() ? WString() : v.ToWideString();
    c.RetI(w.empty() ? 0 : int32_t(w[0] & 0xFF));
  });
  r.Fn("Pi(): double", [](TLibCall& c) { c.Ret(3.14159265358979323846); });
  // Unsigned arithmetic makes the lowest integer wrap to 2147483647, where signed subtraction
  // would be undefined. Succ does the same at the other end.
  r.Fn("Pred(x: integer): integer", [](TLibCall& c) { c.RetI(int32_t(uint32_t(c.I(0)) - 1u)); });
  r.Full().Fn("ParamCount(): integer", [](TLibCall& c) { c.RetI(0); });
  r.Full().Fn("ParamStr(Index: integer): string", [](TLibCall& c) { c.Ret(std::string()); });
  r.Fn("Pos(const Substr, Str: string): integer;", [](TLibCall& c) {
    std::string keepSub, keep;
    const std::string_view sub = c.SV(0, keepSub), s = c.SV(1, keep);
    // find would report an empty Substr at the start, so it is turned into "not found" and yields
    // 0.
    const size_t p = sub.empty() ? std::string::npos : s.find(sub);
    c.RetI(p == std::string::npos ? 0 : int32_t(p) + 1);
  });
  r.Fn("PosEx(const Substr, Str: string; Offset: integer): integer;", [](TLibCall& c) {
    std::string keepSub, keep;
    const std::string_view sub = c.SV(0, keepSub), s = c.SV(1, keep);
    const int64_t off = c.I(2);
    // Offset is 1-based, and the result still counts from the start of Str: PosEx('a', 'banana',
    // 3) is 4.
    if (sub.empty() || off < 1 || off > int64_t(s.size())) return c.RetI(0);
    const size_t p = s.find(sub, size_t(off - 1));
    c.RetI(p == std::string::npos ? 0 : int32_t(p) + 1);
  });
  r.Fn("Randomize()", [](TLibCall&) { Rng().seed(std::random_device{}()); });
  r.Fn("Random(ARange: integer): integer", [](TLibCall& c) {
    const int32_t n = c.I(0);
    // Gives 0 to n - 1. The test also prevents a division by zero.
    c.RetI(n <= 0 ? 0 : int32_t(Rng()() % uint32_t(n)));
  });
  r.Full().Fn("MkDir(s: string)", [](TLibCall& c) {
    std::error_code ec;
    // create_directory returns false for a directory that already exists, so that raises as well,
    // as does a missing parent.
    if (!fs::create_directory(fs::u8path(c.S(0)), ec)) HtRaise<EInOutError>("Cannot create directory {}", c.S(0));
  });
  r.Full().Fn("RmDir(s: string)", [](TLibCall& c) {
    std::error_code ec;
    // The directory test is needed because remove would also delete a plain file. A directory that
    // is not empty fails and raises.
    if (!fs::is_directory(fs::u8path(c.S(0)), ec) || !fs::remove(fs::u8path(c.S(0)), ec))
      HtRaise<EInOutError>("Cannot remove directory {}", c.S(0));
  });
  r.Fn("Round(X: double): integer", [](TLibCall& c) { c.RetI(int32_t(RoundEven(c.D(0)))); });
  r.Fn("Sqr(X: double): double;", [](TLibCall& c) { c.Ret(c.D(0) * c.D(0)); });
  r.Fn("string(v: variant): string", [](TLibCall& c) {
    const TScriptValue v = c.V(0);
    c.Ret(v.IsEmpty() || v.IsNull() ? std::string() : v.ToString());
  });
  r.Fn("Succ(x: integer): integer", [](TLibCall& c) { c.RetI(int32_t(uint32_t(c.I(0)) + 1u)); });
  r.Fn("Swap(x: integer): integer", [](TLibCall& c) {
    const uint32_t x = uint32_t(c.I(0));
    // Exchanges the 16-bit halves, so 1 becomes 65536. On an unsigned value the right shift brings
    // in zeros, not copies of the sign bit.
    c.RetI(int32_t((x << 16) | (x >> 16)));
  });
  r.Full().Fn("Sleep(x: integer)", [](TLibCall& c) {
    // Holds up the calling thread, for at most a minute; negative times count as 0.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::clamp<int64_t>(c.I(0), 0, 60'000)));
  });
  r.Fn("Trunc(X: double): integer", [](TLibCall& c) { c.RetI(int32_t(Trunc(c.D(0)))); });
  r.Fn("UTF8Encode(s: string): ansistring", [](TLibCall& c) { c.Ret(c.S(0)); });
  r.Fn("UTF8Decode(s: string): string", [](TLibCall& c) { c.Ret(c.S(0)); });
}

// Bad input is met in different ways: plain conversions raise EConvertError, the Def forms return
// the given default, and most file functions use the error_code overloads to return a result
// instead of throwing.
void THtScriptGlobal::RegisterSysUtilsUnit() {
  TLibRegistrar r(*this);
  r.Fn("Abort()", [](TLibCall& c) { c.Call.Parser->RuntimeError("Operation aborted"); });
  r.Fn("AnsiLowerCase(s: string): string", [](TLibCall& c) { c.Ret(AsciiLowerCopy(c.S(0))); });
  r.Fn("AnsiSameStr(s1, s2: string): boolean", [](TLibCall& c) { c.RetB(c.S(0) == c.S(1)); });
  r.Fn("AnsiSameText(s1, s2: string): boolean", [](TLibCall& c) { c.RetB(AsciiLowerCopy(c.S(0)) == AsciiLowerCopy(c.S(1))); });
  r.Fn("AnsiUpperCase(s: string): string", [](TLibCall& c) { c.Ret(Upper(c.S(0))); });
  r.Fn("AnsiQuotedStr(s: string): string", [](TLibCall& c) { c.Ret(Quoted(c.S(0))); });
  r.Fn("ChangeFileExt(FileName, Extension: string): string", [](TLibCall& c) { c.Ret(ChangeFileExt(c.S(0), c.S(1))); });
  r.Fn("CompareText(s1, s2: string): integer", [](TLibCall& c) { c.RetI(CompareTextAscii(c.S(0), c.S(1))); });
  r.Fn("CurrentYear: integer", [](TLibCall& c) {
    int y, m, d, h, n, s, ms;
    DecodeDateTime(Now(), y, m, d, h, n, s, ms);
    c.RetI(y);
  });
  r.Full().Fn("DirectoryExists(Path: string): boolean", [](TLibCall& c) {
    std::error_code ec;
    c.RetB(fs::is_directory(fs::u8path(c.S(0)), ec));
  });
  r.Fn("Date(): TDateTime", [](TLibCall& c) { c.RetDate(std::floor(Now())); });
  r.Fn("DateToStr(DateTime: TDateTime): string", [](TLibCall& c) { c.Ret(FormatDateTime("ddddd", c.D(0))); });
  r.Fn("DayOfWeek(Date: TDateTime): integer", [](TLibCall& c) { c.RetI(DayOfWeek(c.D(0))); });
  r.Full().Fn("DeleteFile(FileName: string): boolean", [](TLibCall& c) {
    std::error_code ec;
    const fs::path p = fs::u8path(c.S(0));
    // The file test keeps remove from deleting an empty directory.
    c.RetB(fs::is_regular_file(p, ec) && fs::remove(p, ec));
  });
  r.Full().Fn("DiskFree(Drive: Byte): Int64", [](TLibCall& c) {
    std::error_code ec;
    const fs::space_info si = fs::space(fs::current_path(ec), ec);
    c.Call.Result = TScriptValue::Int64(ec ? -1 : int64_t(si.available));
  });
  r.Fn("EncodeDate(Year, Month, Day: integer): TDateTime", [](TLibCall& c) {
    c.RetDate(EncodeDate(c.I(0), c.I(1), c.I(2)));
  });
  r.Fn("EncodeTime(Hour, Min, Sec, s100: integer): TDateTime", [](TLibCall& c) {
    c.RetDate(EncodeTimeChecked(c.I(0), c.I(1), c.I(2), c.I(3)));
  });
  r.Fn("ExtractFilePath(FileName: string): string", [](TLibCall& c) {
    const std::string s = c.S(0);
    c.Ret(s.substr(0, LastDelimiter(s, "\\/:")));
  });
  r.Fn("ExtractFileName(FileName: string): string", [](TLibCall& c) {
    const std::string s = c.S(0);
    c.Ret(s.substr(LastDelimiter(s, "\\/:")));
  });
  r.Fn("ExtractFileExt(FileName: string): string", [](TLibCall& c) { c.Ret(ExtractFileExt(c.S(0))); });
  r.Full().Fn("FileExists(FileName: string): boolean", [](TLibCall& c) {
    std::error_code ec;
    c.RetB(fs::is_regular_file(fs::u8path(c.S(0)), ec));
  });
  // Handles are not handed to scripts: opening reports failure.
  r.Full().Fn("FileOpen(FileName: string; Mode: integer): integer", [](TLibCall& c) { c.RetI(-1); });
  r.Full().Fn("FileClose(Handle: integer)", [](TLibCall&) {});
  r.Full().Fn("ForceDirectories(Dir: string)", [](TLibCall& c) {
    std::error_code ec;
    fs::create_directories(fs::u8path(c.S(0)), ec);
  });
  r.Fn("FormatDateTime(Format: string; Value: TDateTime): string", [](TLibCall& c) { c.Ret(FormatDateTime(c.S(0), c.D(1))); });
  r.Fn("FormatFloat(Format: string; Value: extended): string", [](TLibCall& c) { c.Ret(FormatFloat(c.S(0), c.D(1))); });
  r.Fn("FloatToStr(Value: extended): string", [](TLibCall& c) { c.Ret(FloatToScriptString(c.D(0))); });
  r.Fn("FloatToStrF(Value: Extended; Format: integer; Precision, Digits: Integer): string",
       [](TLibCall& c) { c.Ret(ScriptFloatToStrF(c.D(0), c.I(1), c.I(2), c.I(3))); });
  r.Fn("IncMonth(Date: TDateTime; NumberOfMonths: Integer): TDateTime", [](TLibCall& c) {
    const double d = c.D(0);
    int y, m, day, h, n, s, ms;
    DecodeDateTime(d, y, m, day, h, n, s, ms);
    // Counts months from year 0 with January as 0, so that division and remainder give the new
    // year and month: January 2024 plus 1 is 24289, which is year 2024, remainder 1, February.
    int64_t total = int64_t(y) * 12 + (m - 1) + c.I(1);
    const int ny = int(total / 12), nm = int(total % 12) + 1;
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (ny % 4 == 0 && ny % 100 != 0) || ny % 400 == 0;
    // The day is cut to the length of the new month: 31 January 2024 plus one month is 29
    // February.
    const int dim = nm == 2 && leap ? 29 : days[nm - 1];
    const double frac = d - std::floor(d);
    c.RetDate(EncodeDate(ny, nm, std::min(day, dim)) + (d >= 0 ? frac : -frac));
  });
  const auto intToStr = [](TLibCall& c) {
    char digits[24];
    // The longest int64 takes 20 characters, so the buffer cannot run out and the error code needs
    // no test. to_chars writes no terminator, hence the length taken from end.
    const auto end = std::to_chars(digits, digits + sizeof digits, c.Call.Args[0]->Value.ToInt64()).ptr;
    c.Call.Result = TScriptValue::String(std::string_view(digits, size_t(end - digits)));
  };
  r.Fn("IntToStr(n: int64): string", intToStr);
  r.Fn("IntToStr64(n: int64): string", intToStr);
  r.Fn("IntToHex(Value: Integer; Digits: Integer): string;", [](TLibCall& c) {
    // The unsigned cast shows negative numbers in two's complement: -1 is FFFFFFFF. Digits is a
    // least width, so 255 with 4 gives 00FF, and longer numbers are not cut.
    std::string s = fmt::format("{:X}", uint32_t(c.I(0)));
    const int32_t digits = std::clamp<int32_t>(c.I(1), 0, 32);
    if (int32_t(s.size()) < digits) s.insert(0, size_t(digits) - s.size(), '0');
    c.Ret(s);
  });
  r.Fn("LowerCase(s: string): string", [](TLibCall& c) { c.Ret(AsciiLowerCopy(c.S(0))); });
  r.Fn("Now(): TDateTime", [](TLibCall& c) { c.RetDate(Now()); });
  r.Fn("QuotedStr(s: string): string", [](TLibCall& c) { c.Ret(Quoted(c.S(0))); });
  r.Full().Fn("RenameFile(OldName, NewName: string): Boolean", [](TLibCall& c) {
    std::error_code ec;
    // An existing file at the new name is replaced, not reported.
    fs::rename(fs::u8path(c.S(0)), fs::u8path(c.S(1)), ec);
    c.RetB(!ec);
  });
  const auto replace = [](TLibCall& c) {
    std::string s = c.S(0);
    const std::string from = c.S(1), to = c.S(2);
    // An empty pattern would match at the same place forever in the loop below.
    if (from.empty()) return c.Ret(s);
    std::string out;
    size_t at = 0;
    // The search goes on behind each match in the original text, so inserted text is never
    // searched again: 'aaa' with 'aa' replaced by 'b' gives 'ba'.
    for (size_t p; (p = s.find(from, at)) != std::string::npos; at = p + from.size()) out += s.substr(at, p - at) + to;
    c.Ret(out + s.substr(at));
  };
  r.Fn("ReplaceStr(S, OldPattern, NewPattern: string): string", replace);
  r.Fn("StringReplace(S, OldPattern, NewPattern: string): string", replace);
  r.Fn("StrToInt(s: string): integer", [](TLibCall& c) {
    bool ok;
    const int64_t v = StrToInt64Checked(c.S(0), ok);
    // The range is checked on the 64-bit value, so "$FFFFFFFF" raises instead of turning into -1.
    if (!ok || v < INT32_MIN || v > INT32_MAX) HtRaise<EConvertError>("\"{}\" is an invalid integer", c.S(0));
    c.RetI(int32_t(v));
  });
  r.Fn("StrToIntDef(S: string; Default: Integer): Integer", [](TLibCall& c) {
    bool ok;
    const int64_t v = StrToInt64Checked(c.S(0), ok);
    c.RetI(ok && v >= INT32_MIN && v <= INT32_MAX ? int32_t(v) : c.I(1));
  });
  r.Fn("StrToFloat(S: string): Extended;", [](TLibCall& c) {
    double v;
    if (!StrToFloatChecked(c.S(0), v)) HtRaise<EConvertError>("\"{}\" is an invalid float", c.S(0));
    c.Ret(v);
  });
  r.Fn("StrToFloatDef(S: string; Default: Extended): Extended;", [](TLibCall& c) {
    double v;
    c.Ret(StrToFloatChecked(c.S(0), v) ? v : c.D(1));
  });
  r.Fn("StrToBool(s: string): boolean", [](TLibCall& c) {
    const std::string s = AsciiLowerCopy(TrimR(TrimL(c.S(0))));
    double d;
    if (s == "true") c.RetB(true);
    else if (s == "false") c.RetB(false);
    else if (StrToFloatChecked(s, d)) c.RetB(d != 0);
    else HtRaise<EConvertError>("\"{}\" is not a valid boolean.", c.S(0));
  });
  r.Fn("StrToTime(s: string): TDateTime", [](TLibCall& c) { c.RetDate(StrToDateTimeChecked(*c.Call.Parser, c.S(0), "time")); });
  r.Fn("StrToDate(s: string): TDateTime", [](TLibCall& c) { c.RetDate(StrToDateTimeChecked(*c.Call.Parser, c.S(0), "date")); });
  r.Fn("StrToDateTime(s: string): TDateTime", [](TLibCall& c) {
    c.RetDate(StrToDateTimeChecked(*c.Call.Parser, c.S(0), "date and time"));
  });
  r.Fn("Trim(s: string): string", [](TLibCall& c) { c.Ret(TrimR(TrimL(c.S(0)))); });
  r.Fn("TrimLeft(s: string): string", [](TLibCall& c) { c.Ret(TrimL(c.S(0))); });
  r.Fn("TrimRight(s: string): string", [](TLibCall& c) { c.Ret(TrimR(c.S(0))); });
  r.Fn("TimetoStr(t: TDateTime): string", [](TLibCall& c) { c.Ret(FormatDateTime("tt", c.D(0))); });
  r.Full().Fn("SetCurrentDir(Dir: string): Boolean", [](TLibCall& c) {
    std::error_code ec;
    // The current directory belongs to the whole process, so this changes how relative paths
    // resolve for other threads too.
    fs::current_path(fs::u8path(c.S(0)), ec);
    c.RetB(!ec);
  });
  r.Fn("SameText(s1, s2: string): boolean", [](TLibCall& c) { c.RetB(AsciiLowerCopy(c.S(0)) == AsciiLowerCopy(c.S(1))); });
  r.Fn("UpperCase(s: string): string", [](TLibCall& c) { c.Ret(Upper(c.S(0))); });
}

}  // namespace ht
