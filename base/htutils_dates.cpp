#include "base/htutils_dates.h"

#include <algorithm>

namespace ht {

namespace {

bool IsLeapYear(int y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

int DaysInMonth(int y, int m) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return (m == 2 && IsLeapYear(y)) ? 29 : kDays[m - 1];
}

// Letters of a month name: ASCII letters and bytes from 129 up.
bool IsNameChar(char c) {
  return IsAsciiLetter(c) || static_cast<unsigned char>(c) >= 129;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

// Lengths of the full English month names, for the MMM field.
constexpr int kMonthNameLength[13] = {3, 7, 8, 5, 5, 3, 4, 4, 6, 9, 7, 8, 8};

// Month by its first letters: the first lowered, the next two as they stand.
int MonthFromName(std::string_view v, size_t i) {
  if (v.size() < i + 2) return 0;
  char x = AsciiLower(v[i]);
  char y = v[i + 1];
  char z = i + 2 < v.size() ? v[i + 2] : '\0';
  switch (x) {
    case 'a': return y == 'p' ? 4 : y == 'u' ? 8 : 0;
    case 'd': return y == 'e' ? 12 : 0;
    case 'f': return y == 'e' ? 2 : 0;
    case 'j': return y == 'a' ? 1 : z == 'n' ? 6 : z == 'l' ? 7 : 0;
    case 'm': return z == 'r' ? 3 : z == 'y' ? 5 : 0;
    case 'n': return y == 'o' ? 11 : 0;
    case 'o': return y == 'c' ? 10 : 0;
    case 's': return y == 'e' ? 9 : 0;
    default: return 0;
  }
}

// Reads one text with one mask. Errors name the value and mask that the
// caller of StrToDateFmt passed.
class TDateReader {
 public:
  TDateReader(std::string_view callerValue, std::string_view callerMask)
      : callerValue_(callerValue), callerMask_(callerMask) {}

  [[noreturn]] void MaskError() const {
    HtRaise<EConvertError>("Date/time string '{}' does not match mask '{}'", callerValue_, callerMask_);
  }

  TDateTime Read(std::string_view v, std::string_view m);

 private:
  // Count characters of V from I, trimmed, as a non-negative integer.
  int Number(std::string_view v, size_t i, size_t count) const {
    std::string_view t = i < v.size() ? Trim(v.substr(i, count)) : std::string_view();
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (t.empty() || t.size() > 4) MaskError();
    int n = 0;
    for (char c : t) {
      if (!IsAsciiDigit(c)) MaskError();  // also a '-': no field may be negative
      n = n * 10 + (c - '0');
    }
    return n;
  }

  std::string_view callerValue_;
  std::string_view callerMask_;
};

TDateTime TDateReader::Read(std::string_view v, std::string_view m) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  bool dateSeen = false, timeSeen = false, afternoon = false;
  const size_t len = v.size();
  size_t i = 0, p = 0;
  auto digitAt = [&](size_t k) { return k < len && IsAsciiDigit(v[k]); };
  while (i < len && p < m.size()) {
    const char f = m[p];
    size_t run = 1;
    while (p + run < m.size() && m[p + run] == f) ++run;
    switch (f) {
      case 'd': {
        // One or two letters alike: two digits, or one when a non-digit
        // follows it ("3 September" under "dd MMM").
        size_t n = !digitAt(i + 1) ? 1 : 2;
        day = Number(v, i, n);
        i += n;
        p += std::min<size_t>(run, 2);
        dateSeen = true;
        break;
      }
      case 'm':
        if (run >= 4) {  // the name, as long as it goes on
          month = MonthFromName(v, i);
          while (i < len && IsNameChar(v[i])) ++i;
          p += 4;
        } else if (run == 3) {  // the name's first three letters
          month = static_cast<unsigned char>(v[i]) > 128 ? 0 : MonthFromName(v, i);
          i += 3;
          p += 3;
        } else {
          size_t n = (i + 1 < len && !IsAsciiDigit(v[i + 1])) ? 1 : 2;
          month = Number(v, i, n);
          i += n;
          p += run;
        }
        dateSeen = true;
        break;
      case 'M':
        if (run >= 3) {  // the full name
          month = MonthFromName(v, i);
          i += size_t(kMonthNameLength[month]);
          p += 3;
          dateSeen = true;
        } else {  // "M" and "MM" are separators
          ++i;
          ++p;
        }
        break;
      case 'y':
        if (run >= 3) {
          size_t left = len - i;
          if (left < 3) MaskError();
          if (left == 3 || !IsAsciiDigit(v[i + 2])) {
            int y = Number(v, i, 2);
            year = y < 60 ? 2000 + y : 1900 + y;
            i += 2;
          } else {
            year = Number(v, i, 4);
            i += 4;
          }
          p += std::min<size_t>(run, 4);
        } else {
          int y = Number(v, i, 2);
          year = y < 60 ? 2000 + y : 1900 + y;
          i += 2;
          p += run;
        }
        dateSeen = true;
        break;
      case 'h': {
        size_t n = (run == 1 && i + 1 < len && !IsAsciiDigit(v[i + 1])) ? 1 : 2;
        hour = Number(v, i, n);
        i += n;
        p += std::min<size_t>(run, 2);
        timeSeen = true;
        break;
      }
      case 'n':
      case 's':
        (f == 'n' ? minute : second) = Number(v, i, 2);
        i += 2;
        p += 2;
        timeSeen = true;
        break;
      case 'p':
        afternoon = AsciiLower(v[i]) == 'p';
        i += 2;
        p += 2;
        break;
      default:  // a separator matches any one character
        ++i;
        ++p;
        break;
    }
  }
  TDateTime result = 0;
  if (dateSeen) {
    if (month < 1 || month > 12 || day < 1 || day > 31 || year >= 10000) MaskError();
    result = EncodeDate(year, month, day);
  }
  if (timeSeen) {
    if (afternoon && hour < 12) hour += 12;
    if (hour > 23 || minute > 59 || second > 59) MaskError();
    double time = (hour * 3600 + minute * 60 + second) / 86400.0;
    // Before 30 December 1899 the day counts down while the time of day
    // still counts up.
    result = result < 0 ? result - time : result + time;
  }
  return result;
}

std::string_view AutoMask(std::string_view v) {
  const size_t len = v.size();
  const char c = len >= 3 ? v[2] : '\0';
  if (len < 12) {
    if (c != '.') return len == 10 ? "yyyy-mm-dd" : len == 11 ? "dd-mmm-yyyy" : "dd-mmm-yy";
    return len == 10 ? "dd.mm.yyyy" : len == 8 ? "dd.mm.yy" : "";
  }
  if (c == '-') return "dd-mmm-yyyy hh:nn:ss";
  if (c != '.') return "yyyy-mm-dd hh:nn:ss";
  switch (len) {
    case 19: return "dd.mm.yyyy hh:nn:ss";
    case 18: return "dd.mm.yyyy h:nn:ss";
    case 16: return "dd.mm.yyyy hh:nn";
    case 15: return "dd.mm.yyyy h:nn";
    case 14: return "dd.mm.yy hh:nn";
    case 13: return "dd.mm.yy h:nn";
    default: return "";
  }
}

}  // namespace

TDateTime EncodeDate(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
    HtRaise<EConvertError>("{}-{}-{} is not a valid date specification", year, month, day);
  for (int k = 1; k < month; ++k) day += DaysInMonth(year, k);
  int y = year - 1;
  // 693594 days lie between 1 January of year 1 and 30 December 1899.
  return double(y * 365 + y / 4 - y / 100 + y / 400 + day - 693594);
}

TDateTime StrToDateFmt(std::string_view value, std::string_view mask) {
  if (value.empty()) return 0;
  TDateReader reader(value, mask);
  if (mask.empty()) {
    std::string_view chosen = AutoMask(value);
    return chosen.empty() ? 0 : reader.Read(value, chosen);
  }
  if (mask == "cisco") {
    std::string_view s = value;
    size_t eq = s.find('=');
    if (eq != std::string_view::npos) s.remove_prefix(eq + 1);
    if (s.starts_with('*')) s.remove_prefix(1);
    std::string text(Trim(s.substr(0, 8)));
    text += ' ';
    text += Trim(s.substr(s.size() > 11 ? s.size() - 11 : 0));
    return reader.Read(text, "hh:nn:ss mmm d yyyy");
  }
  return reader.Read(value, mask);
}

}  // namespace ht
