/*
 * Turns numbers and date-times into text by pattern, and date-times into calendar parts. A number
 * goes through FormatFloat, which picks a section of the pattern, has it counted by Analyse, has
 * its decimal digits rounded to fit, and lets Apply walk the pattern a second time to place them.
 * A date-time is split by SplitSerial into whole days and milliseconds, and CivilFromSerial turns
 * the days into year, month and day. TDateWriter does this once on construction and then expands
 * the pattern letter by letter, while DecodeDateTime and DayOfWeek share the same split, so their
 * parts agree with the written text.
 */
#include "base/htutils_format.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <vector>

#include <fmt/format.h>

#include "base/htutils_base.h"
#include "base/htutils_text.h"

namespace ht {

// The function-local static is built on first use, so the settings can be used even while other
// static objects are being initialised, and the reference stays good until the program ends.
const TFormatSettings& DefaultFormatSettings() {
  static const TFormatSettings settings;
  return settings;
}

// ---------------------------------------------------------------------------
// Numbers
// ---------------------------------------------------------------------------

namespace {

// What one pattern section asks for, counted before any digit is written because Apply must know
// how many integer placeholders follow. For "#,##0.0#E+00" the counts are 4 integer placeholders,
// 1 integer zero, 2 fraction placeholders, 1 fraction zero and 2 exponent digits, with both flags
// set.
struct TSection {
  // A view into the caller's pattern, which must outlive the section.
  std::string_view text;
  int intPlaceholders = 0;
  int intZeros = 0;  // placeholders from the first integer "0" on
  int fracPlaceholders = 0;
  int fracZeros = 0;  // fraction placeholders up to the last "0"
  bool thousands = false;
  bool scientific = false;
  int expDigits = 0;
};

// The sign is required: an "E" without "+" or "-" after it is ordinary text. i must be a valid
// index into t.
bool IsExponentAt(std::string_view t, size_t i) {
  return (t[i] == 'E' || t[i] == 'e') && i + 1 < t.size() && (t[i + 1] == '+' || t[i + 1] == '-');
}

// Must skip quoted text and recognise exponents just as Apply does, or the counts would not match
// the placeholders met there.
TSection Analyse(std::string_view text) {
  TSection s;
  s.text = text;
  bool afterPoint = false, sawZero = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      size_t close = text.find(c, i + 1);
      // An unclosed quote makes the rest of the section literal text.
      i = close == std::string_view::npos ? text.size() : close;
    } else if (c == '0' || c == '#') {
      if (afterPoint) {
        ++s.fracPlaceholders;
        if (c == '0') s.fracZeros = s.fracPlaceholders;
      } else {
        ++s.intPlaceholders;
        if (c == '0') sawZero = true;
        // A "#" after a "0" counts too, so "0##" always writes at least three digits.
        if (sawZero) ++s.intZeros;
      }
    } else if (c == '.') {
      afterPoint = true;
    } else if (c == ',') {
      if (!afterPoint) s.thousands = true;
    } else if (IsExponentAt(text, i)) {
      s.scientific = true;
      size_t k = i + 2;
      while (k < text.size() && text[k] == '0') ++k;
      // At most 4 digits of zero padding are kept; longer exponents are not cut, since this is
      // only a minimum width.
      s.expDigits = std::min<int>(int(k - i - 2), 4);
      break;
    }
  }
  return s;
}

// Expects d already rounded for this section. d.point is the number of digits before the decimal
// point: digits "12345" with point 4 are 1234.5, and digits "5" with point -1 are 0.05. The sign
// comes only from negative.
std::string Apply(const TSection& s, const TDecimalDigits& d, int exponent, bool negative,
                  const TFormatSettings& fs) {
  std::string intDigits, fracDigits;
  // Places past the stored digits are zeros, so "12" with point 4 gives "1200".
  for (int k = 0; k < d.point && k < 400; ++k)
    intDigits += size_t(k) < d.digits.size() ? d.digits[size_t(k)] : '0';
  // Restores the zeros between the point and the first digit: point -1 gives one "0", so "5"
  // becomes the fraction "05".
  if (d.point < 0 && !d.digits.empty()) fracDigits.assign(size_t(-d.point), '0');
  for (int k = std::max(d.point, 0); size_t(k) < d.digits.size(); ++k) fracDigits += d.digits[size_t(k)];
  // Cuts to the available placeholders, then pads only up to the last "0" on each side. Places
  // marked "#" beyond that stay empty, so 2.5 by "0.0##" gives "2.5".
  if (fracDigits.size() > size_t(s.fracPlaceholders)) fracDigits.resize(size_t(s.fracPlaceholders));
  while (fracDigits.size() < size_t(s.fracZeros)) fracDigits += '0';
  while (intDigits.size() < size_t(s.intZeros)) intDigits.insert(0, 1, '0');

  std::string out;
  if (negative) out += '-';
  const int nInt = int(intDigits.size());
  int intPh = 0, fracPh = 0;
  bool afterPoint = false, wroteDigit = false;
  auto putDigit = [&](int pos) {  // pos counted from the units digit
    out += intDigits[size_t(nInt - 1 - pos)];
    wroteDigit = true;
    // The separator follows a digit with a multiple of three digits still to come: in 1234567 it
    // follows positions 6 and 3, giving "1,234,567".
    if (s.thousands && pos > 0 && pos % 3 == 0) out += fs.ThousandSeparator;
  };
  std::string_view t = s.text;
  for (size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    // Literal text inside the integer digits separates digits only.
    const bool insideInt = !afterPoint && intPh > 0 && intPh < s.intPlaceholders;
    if (c == '"' || c == '\'') {
      size_t close = t.find(c, i + 1);
      if (close == std::string_view::npos) close = t.size();
      // With "# ### ##0" and 1234 the first space is dropped, as no digit has been written yet,
      // and the second is kept, giving "1 234".
      if (!insideInt || wroteDigit) out.append(t.substr(i + 1, close - i - 1));
      i = close;
    } else if (c == '0' || c == '#') {
      if (afterPoint) {
        if (size_t(fracPh) < fracDigits.size()) out += fracDigits[size_t(fracPh)];
        ++fracPh;
      } else {
        // Placeholders are matched to digits from the right, so pos is the distance of this one
        // from the units digit.
        const int pos = s.intPlaceholders - 1 - intPh;
        // Digits that exceed the placeholders are all written at the first one, so a number is
        // never cut: 1234 by "#0" is still "1234".
        if (intPh == 0)
          for (int p = nInt - 1; p > pos; --p) putDigit(p);
        if (pos >= 0 && pos < nInt) putDigit(pos);
        ++intPh;
      }
    } else if (c == '.') {
      if (!afterPoint) {
        // A pattern such as ".00" has no place for integer digits, so they are written just before
        // the point: 12.5 gives "12.50".
        if (s.intPlaceholders == 0)
          for (int p = nInt - 1; p >= 0; --p) putDigit(p);
        afterPoint = true;
        // Without fraction digits the separator is left out too: 3 by "0.##" is "3", not "3.".
        if (!fracDigits.empty()) out += fs.DecimalSeparator;
      }
    } else if (c == ',') {
      // grouping flag only
    } else if (s.scientific && IsExponentAt(t, i)) {
      out += c;
      // A negative exponent always shows its sign; a positive one only with "E+".
      if (exponent < 0)
        out += '-';
      else if (t[i + 1] == '+')
        out += '+';
      std::string e = std::to_string(exponent < 0 ? -exponent : exponent);
      if (e.size() < size_t(s.expDigits)) e.insert(0, size_t(s.expDigits) - e.size(), '0');
      out += e;
      // Steps over the sign and then the zeros, which have set the exponent width and must not be
      // read as digit placeholders.
      ++i;
      while (i + 1 < t.size() && t[i + 1] == '0') ++i;
    } else if (!insideInt || wroteDigit) {
      out += c;
    }
  }
  return out;
}

// Splits at semicolons outside quotes into one to three views of format. After two splits, further
// semicolons stay as text in the third section.
std::vector<std::string_view> Sections(std::string_view format) {
  std::vector<std::string_view> result;
  size_t start = 0;
  char quote = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';' && result.size() < 2) {
      result.push_back(format.substr(start, i - start));
      start = i + 1;
    }
  }
  result.push_back(format.substr(start));
  return result;
}

std::string General(double value, const TFormatSettings& fs) {
  std::string r = fmt::format("{:.15g}", value);
  const size_t e = r.find('e');
  // Drops the plus sign and leading zeros of the exponent: "1e+20" becomes "1E20" and "1e-07"
  // becomes "1E-7".
  if (e != std::string::npos) r = r.substr(0, e) + "E" + std::to_string(std::stoi(r.substr(e + 1)));
  for (char& c : r)
    if (c == '.') c = fs.DecimalSeparator;
  return r;
}

// Rounds v to the places the section offers and writes it. isZero reports whether nothing was left
// after rounding.
std::string RenderSection(std::string_view text, double v, bool sign, bool& isZero,
                          const TFormatSettings& fs) {
  const TSection s = Analyse(text);
  TDecimalDigits d = ToDecimalDigits(v);
  int exponent = 0;
  if (s.scientific) {
    const int intDigits = std::max(s.intPlaceholders, 1);
    if (!d.digits.empty()) {
      // Moves the point so that the integer placeholders are filled: 12345 by "0.00E+00" has point
      // 5, so the exponent is 4 and three digits are kept, giving "1.23E+04".
      exponent = d.point - intDigits;
      d.point = intDigits;
      RoundDecimalDigits(d, intDigits + s.fracPlaceholders);
      // Rounding can carry into a new leading digit: 9.996 to three digits becomes 10.0, so the
      // point is moved back and the exponent raised, giving "1.00E+01".
      if (d.point > intDigits) {
        ++exponent;
        d.point = intDigits;
      }
    }
  } else {
    RoundDecimalDigits(d, d.point + s.fracPlaceholders);
  }
  isZero = d.digits.empty();
  if (isZero) exponent = 0;
  // A value rounded to zero loses its sign: -0.001 by "0.00" is "0.00".
  return Apply(s, d, exponent, sign && !isZero, fs);
}

}  // namespace

std::string FormatFloat(std::string_view format, double value, const TFormatSettings& fs) {
  // These have no decimal digits to place, so they are answered before the pattern is looked at.
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  if (format.empty()) return General(value, fs);
  const std::vector<std::string_view> sections = Sections(format);
  std::string_view chosen = sections[0];
  bool sign = value < 0;
  if (sign && sections.size() >= 2 && !sections[1].empty()) {
    chosen = sections[1];
    // A negative section brings its own marks, so no minus is added: -5 by "0.00;(0.00)" is
    // "(5.00)".
    sign = false;
  }
  bool isZero = false;
  std::string out = RenderSection(chosen, value, sign, isZero, fs);
  // Tests the value itself, not the rounded result: 0.001 by "0.0;-0.0;none" gives "0.0", not
  // "none".
  if (value == 0 && sections.size() >= 3 && !sections[2].empty())
    out = RenderSection(sections[2], 0.0, false, isZero, fs);
  return out;
}

// ---------------------------------------------------------------------------
// Dates
// ---------------------------------------------------------------------------

namespace {

// Days since 1899-12-30 to a civil date (proleptic Gregorian).
void CivilFromSerial(int64_t serial, int& y, int& m, int& d) {
  // Shifts the count to start at 1 March of year 0. With years beginning in March the leap day
  // comes last and does not disturb the month arithmetic.
  int64_t z = serial - 25569 + 719468;  // 1970-01-01 is serial 25569
  // An era is 400 years, or 146097 days. The adjustment makes the division round down for negative
  // z.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months are numbered from March = 0. Serial 25569 gives day 306 of its March-based year, so mp
  // is 10, which is January, day 1.
  const int64_t mp = (5 * doy + 2) / 153;
  d = int(doy - (153 * mp + 2) / 5 + 1);
  m = int(mp < 10 ? mp + 3 : mp - 9);
  // January and February belong to the March-based year before, hence the added 1.
  y = int(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

// Whole days and milliseconds of the day; the fraction counts forwards from
// midnight also for days before the epoch.
void SplitSerial(TDateTime v, int64_t& days, int64_t& ms) {
  // NaN, infinities and values too large for a sensible date are treated as 0, which keeps the
  // conversions to integers in range.
  if (!std::isfinite(v) || std::fabs(v) > 1e8) v = 0;
  days = Trunc(v);
  // Rounds to the nearest millisecond, since a time such as 10:15 is rarely exact as a binary
  // fraction. For -1.25 the day is -1 and the remainder 0.25, which is 06:00.
  ms = Trunc(std::fabs(v - double(days)) * 86400000.0 + 0.5);
  if (ms >= 86400000) {
    ms -= 86400000;
    days += v < 0 ? -1 : 1;
  }
}

// word must be in lower case, as only s is folded, and only for ASCII letters.
bool StartsNoCase(std::string_view s, size_t i, std::string_view word) {
  if (i + word.size() > s.size()) return false;
  for (size_t k = 0; k < word.size(); ++k) {
    char c = s[i + k];
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
    if (c != word[k]) return false;
  }
  return true;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

// A minimum width: longer numbers are written whole.
std::string Pad(int v, int width) {
  std::string s = std::to_string(v);
  if (int(s.size()) < width) s.insert(0, size_t(width - int(s.size())), '0');
  return s;
}

// Holds the decoded parts, the text so far and two pieces of reading state that carry over into
// nested patterns. It keeps a reference to the settings, which must outlive it.
class TDateWriter {
 public:
  TDateWriter(TDateTime v, const TFormatSettings& fs) : fs_(fs) {
    int64_t days = 0, ms = 0;
    SplitSerial(v, days, ms);
    CivilFromSerial(days, year_, month_, day_);
    // The double remainder keeps the index in 0..6 for negative serials: serial -1 gives 5, a
    // Friday.
    weekDay_ = int(((days - 1) % 7 + 7) % 7);  // serial 1 (1899-12-31) is a Sunday
    hour_ = int(ms / 3600000);
    minute_ = int(ms / 60000 % 60);
    second_ = int(ms / 1000 % 60);
    milli_ = int(ms % 1000);
    timeZero_ = ms == 0;
  }

  // Appends the expansion of f. Letters that stand for a whole format call it again with depth +
  // 1; the outermost call must use depth 0.
  void Write(std::string_view f, int depth) {
    // A 12-hour marker anywhere in the pattern switches the hours.
    const bool twelve = depth == 0 ? HasAmPm(f) : twelve_;
    // Kept for nested calls, so the hours that "t" brings in follow a marker in the outer pattern.
    twelve_ = twelve;
    for (size_t i = 0; i < f.size();) {
      const char c = f[i];
      const char lc = Lower(c);
      size_t run = 1;
      while (i + run < f.size() && Lower(f[i + run]) == lc) ++run;
      if (c == '"' || c == '\'') {
        size_t close = f.find(c, i + 1);
        if (close == std::string_view::npos) close = f.size();
        out_.append(f.substr(i + 1, close - i - 1));
        // Skips the update of afterHour_ below, so in hh"h"mm the "mm" still means minutes.
        i = close + 1;
        continue;
      }
      if (lc == 'a' && (StartsNoCase(f, i, "am/pm") || StartsNoCase(f, i, "a/p") || StartsNoCase(f, i, "ampm"))) {
        if (StartsNoCase(f, i, "am/pm")) {
          // Copied from the pattern, so its letter case is kept: "AM/PM" writes "PM" and "am/pm"
          // writes "pm".
          out_ += hour_ < 12 ? f.substr(i, 2) : f.substr(i + 3, 2);
          i += 5;
        } else if (StartsNoCase(f, i, "a/p")) {
          out_ += hour_ < 12 ? f.substr(i, 1) : f.substr(i + 2, 1);
          i += 3;
        } else {
          out_ += hour_ < 12 ? fs_.TimeAMString : fs_.TimePMString;
          i += 4;
        }
        continue;
      }
      switch (lc) {
        case 'y':
          out_ += run <= 2 ? Pad(year_ % 100, 2) : Pad(year_, 4);
          break;
        case 'm':
          // Only one or two letters can mean minutes; "mmm" is a month name even after an hour.
          if (afterHour_ && run <= 2) {
            out_ += run == 1 ? std::to_string(minute_) : Pad(minute_, 2);
          } else if (run == 1 || run == 2) {
            out_ += run == 1 ? std::to_string(month_) : Pad(month_, 2);
          } else if (run == 3) {
            out_ += fs_.ShortMonthNames[size_t(month_ - 1)];
          } else {
            out_ += fs_.LongMonthNames[size_t(month_ - 1)];
          }
          break;
        case 'd':
          if (run <= 2) out_ += run == 1 ? std::to_string(day_) : Pad(day_, 2);
          else if (run == 3) out_ += fs_.ShortDayNames[size_t(weekDay_)];
          else if (run == 4) out_ += fs_.LongDayNames[size_t(weekDay_)];
          else if (depth < 2) Write(run == 5 ? fs_.ShortDateFormat : fs_.LongDateFormat, depth + 1);
          break;
        case 'h': {
          int h = hour_;
          // Hours 0 and 12 are both written as 12, and 13 as 1.
          if (twelve) h = h % 12 == 0 ? 12 : h % 12;
          out_ += run == 1 ? std::to_string(h) : Pad(h, 2);
          break;
        }
        case 'n':
          out_ += run == 1 ? std::to_string(minute_) : Pad(minute_, 2);
          break;
        case 's':
          out_ += run == 1 ? std::to_string(second_) : Pad(second_, 2);
          break;
        case 'z':
          out_ += run < 3 ? std::to_string(milli_) : Pad(milli_, 3);
          break;
        case 't':
          if (depth < 2) Write(run == 1 ? fs_.ShortTimeFormat : fs_.LongTimeFormat, depth + 1);
          break;
        case 'c':
          // The depth limit ends the expansion when a format in the settings refers to itself,
          // such as a ShortDateFormat containing "c".
          if (depth < 2) {
            Write(fs_.ShortDateFormat, depth + 1);
            if (!timeZero_) {
              out_ += ' ';
              Write(fs_.LongTimeFormat, depth + 1);
            }
          }
          break;
        case '/':
          out_.append(run, fs_.DateSeparator);
          break;
        case ':':
          out_.append(run, fs_.TimeSeparator);
          break;
        default:
          out_.append(f.substr(i, run));
          break;
      }
      // "m" right after an hour (separators between) means minutes.
      if (lc == 'h')
        afterHour_ = true;
      else if (lc != ':' && lc != ' ')
        afterHour_ = false;
      i += run;
    }
  }

  std::string Take() { return std::move(out_); }

 private:
  // Skips quoted text as Write does, so a quoted "am/pm" does not change the clock.
  static bool HasAmPm(std::string_view f) {
    for (size_t i = 0; i < f.size(); ++i) {
      if (f[i] == '"' || f[i] == '\'') {
        size_t close = f.find(f[i], i + 1);
        if (close == std::string_view::npos) return false;
        i = close;
      } else if (StartsNoCase(f, i, "am/pm") || StartsNoCase(f, i, "a/p") || StartsNoCase(f, i, "ampm")) {
        return true;
      }
    }
    return false;
  }

  const TFormatSettings& fs_;
  std::string out_;
  int year_ = 0, month_ = 0, day_ = 0, weekDay_ = 0;
  int hour_ = 0, minute_ = 0, second_ = 0, milli_ = 0;
  // Taken from the rounded milliseconds, so a time under half a millisecond after midnight counts
  // as midnight.
  bool timeZero_ = false;
  bool afterHour_ = false;
  bool twelve_ = false;
};

}  // namespace

std::string FormatDateTime(std::string_view format, TDateTime value, const TFormatSettings& fs) {
  TDateWriter w(value, fs);
  w.Write(format.empty() ? std::string_view("c") : format, 0);
  return w.Take();
}

void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute,
                    int& second, int& milli) {
  int64_t days = 0, ms = 0;
  SplitSerial(value, days, ms);
  CivilFromSerial(days, year, month, day);
  hour = int(ms / 3600000);
  minute = int(ms / 60000 % 60);
  second = int(ms / 1000 % 60);
  milli = int(ms % 1000);
}

// Uses the rounded split, so a time that rounds up to midnight counts as the following day.
int DayOfWeek(TDateTime value) {
  int64_t days = 0, ms = 0;
  SplitSerial(value, days, ms);
  return int(((days - 1) % 7 + 7) % 7) + 1;
}

TDateTime Now() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &t);
#else
  localtime_r(&t, &local);
#endif
  // Time zone offsets are whole seconds, so the milliseconds of the UTC clock also fit the local
  // time.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  // tm_year counts from 1900 and tm_mon from 0. Adding the time as a fraction is right because the
  // current date lies after the serial epoch.
  return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
         (local.tm_hour * 3600000.0 + local.tm_min * 60000.0 + local.tm_sec * 1000.0 + double(ms)) / 86400000.0;
}

}  // namespace ht
