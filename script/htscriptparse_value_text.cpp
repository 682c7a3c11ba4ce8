// Type names of script values and the texts of numbers and dates.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/htutils_text.h"
#include "script/htscriptparse_value.h"

namespace ht {

namespace {

// Days since 1899-12-30 to a civil date and back (proleptic Gregorian).
void DaysToCivil(int64_t days, int& y, int& m, int& d) {
  // Day 0 becomes 1 March of year 0, so that a leap day falls at the end of its counting year.
  // Traced for day 0: z is 693899, era 4, doe 109511, yoe 299, doy 304, mp 9, which gives
  // 1899-12-30.
  int64_t z = days - 25569 + 719468;  // 1899-12-30 is 25569 days before 1970-01-01
  // Division truncates towards zero, so a negative z is first moved down by 146096 to get the
  // floor; doe then stays within 0 to 146096.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = int(doy - (153 * mp + 2) / 5 + 1);
  // mp counts months from March (0) to February (11). January and February belong to the next
  // civil year, hence the 1 added to y below.
  m = int(mp < 10 ? mp + 3 : mp - 9);
  y = int(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

// The inverse of DaysToCivil, with the same March-based year. It checks nothing: a day past the
// end of its month runs on into the next, so the caller must validate first.
int64_t CivilToDays(int y, int m, int d) {
  y -= m <= 2 ? 1 : 0;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 + 25569;
}

// Reads at most maxDigits digits from i and leaves i after the last one taken. A surplus digit
// stays unread and fails the caller's next separator or end check; the callers' limits of 2 and 4
// keep v from overflowing.
bool ReadDigits(std::string_view s, size_t& i, size_t maxDigits, int& v) {
  size_t n = 0;
  v = 0;
  while (i < s.size() && n < maxDigits && s[i] >= '0' && s[i] <= '9') v = v * 10 + (s[i++] - '0'), ++n;
  return n > 0;
}

// Sets t to the fraction of a day (18:00 gives 0.75), and only on success. Text after the time is
// left for the caller to reject through i.
bool ReadTime(std::string_view s, size_t& i, double& t) {
  int h, n, sec = 0;
  if (!ReadDigits(s, i, 2, h) || i >= s.size() || s[i] != ':') return false;
  ++i;
  if (!ReadDigits(s, i, 2, n)) return false;
  if (i < s.size() && s[i] == ':') {
    ++i;
    if (!ReadDigits(s, i, 2, sec)) return false;
  }
  if (h > 23 || n > 59 || sec > 59) return false;
  t = (h * 3600 + n * 60 + sec) / 86400.0;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Names and formatting
// ---------------------------------------------------------------------------

std::string VarTypeName(TVarType t) {
  // The mask removes the array flag, so the recursion goes one level deep: 0x2011 gives "Array of
  // Byte".
  if (t & varArray) return "Array of " + VarTypeName(TVarType(t & 0x0FFF));
  switch (t) {
    case varEmpty: return "Empty";
    case varNull: return "Null";
    case varSmallint: return "Smallint";
    case varInteger: return "Integer";
    case varSingle: return "Single";
    case varDouble: return "Double";
    case varCurrency: return "Currency";
    case varDate: return "Date";
    case varOleStr: return "OleStr";
    case varExtended: return "Extended";
    case varBoolean: return "Boolean";
    case varVariant: return "Variant";
    case varMissing: return "Unknown";
    case varShortInt: return "ShortInt";
    case varByte: return "Byte";
    case varWord: return "Word";
    case varLongWord: return "DWord";
    case varInt64: return "Int64";
    case varObject: return "Object";
    case varRange: return "Range";
    case varString: return "String";
    default: return fmt::format("Unknown type code ${:X}", unsigned(t));
  }
}

TVarType TypeNameToVarType(const WString* Name) { return Name ? TypeNameToVarType(WStringView(*Name)) : varMissing; }

// The comparison is exact, so a word with capitals matches nothing and comes out as varObject.
TVarType TypeNameToVarType(WStringView Name) {
  struct TEntry {
    std::u16string_view word;
    TVarType code;
  };
  static constexpr TEntry table[] = {
      {u"array", varArray},      {u"ansistring", varString},     {u"boolean", varBoolean},
      {u"byte", varByte},        {u"cardinal", varLongWord},     {u"char", varWord},
      {u"currency", varCurrency}, {u"double", varDouble},        {u"extended", varExtended},
      {u"hstring", varOleStr},   {u"integer", varInteger},       {u"int64", varInt64},
      {u"longint", varInteger},  {u"pchar", varOleStr},          {u"pointer", varInteger},
      {u"rawbytestring", varString}, {u"string", varString},     {u"single", varSingle},
      {u"set", varInteger},      {u"smallint", varSmallint},     {u"tdatetime", varDate},
      {u"tbytes", varByteArray}, {u"variant", varVariant},       {u"word", varSmallint},
      {u"widestring", varOleStr},
  };
  for (const TEntry& e : table)
    if (e.word == Name) return e.code;
  return varObject;
}

std::string FloatToScriptString(double v) {
  if (std::isnan(v)) return "Nan";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  // Also catches negative zero, which would otherwise be written with a sign.
  if (v == 0) return "0";
  char buf[48];
  // Rounding to 15 digits happens before the exponent is read, so a value that rounds up to 1E15
  // already takes the exponent form.
  std::snprintf(buf, sizeof buf, "%.14e", v);
  // buf: [-]d.dddddddddddddde[+-]xx
  std::string_view s(buf);
  std::string out;
  if (s.front() == '-') {
    out += '-';
    s.remove_prefix(1);
  }
  const size_t ePos = s.find('e');
  std::string digits;
  for (char c : s.substr(0, ePos))
    if (c != '.') digits += c;
  const int exp = std::atoi(std::string(s.substr(ePos + 1)).c_str());
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  if (exp >= 15 || exp < -5) {
    out += digits[0];
    if (digits.size() > 1) out += '.' + digits.substr(1);
    out += 'E';
    out += std::to_string(exp);
    return out;
  }
  // 1234.5 has digits "12345" and exp 3, so the point goes after four digits; 1200 has digits "12"
  // and is padded with two zeros. Below 1, 0.00012 has exp -4 and gets three zeros after the
  // point.
  if (exp >= 0) {
    const size_t intDigits = size_t(exp) + 1;
    if (digits.size() <= intDigits) {
      out += digits + std::string(intDigits - digits.size(), '0');
    } else {
      out += digits.substr(0, intDigits) + '.' + digits.substr(intDigits);
    }
  } else {
    out += "0." + std::string(size_t(-exp - 1), '0') + digits;
  }
  return out;
}

std::string CurrencyToScriptString(int64_t scaled) {
  const bool neg = scaled < 0;
  // Negating as unsigned keeps the lowest int64_t value from overflowing.
  const uint64_t a = neg ? 0 - uint64_t(scaled) : uint64_t(scaled);
  std::string out = fmt::format("{}{}", neg ? "-" : "", a / 10000);
  uint64_t frac = a % 10000;
  if (frac) {
    // The padding keeps leading zeros of the fraction: 10500 leaves 500, written "0500" and
    // trimmed to "05", giving "1.05".
    std::string f = fmt::format("{:04}", frac);
    while (f.back() == '0') f.pop_back();
    out += '.' + f;
  }
  return out;
}

std::string DateTimeToScriptString(double v) {
  if (!std::isfinite(v)) return FloatToScriptString(v);
  const double day = std::trunc(v);
  // The fraction counts forwards from midnight even before day 0: -1.25 is 1899-12-29 06:00:00.
  double time = std::fabs(v - day);
  // Rounding to the millisecond absorbs binary error that would otherwise show a time one second
  // early. Rounding up to a full day is capped, as it would read 24:00:00.
  int64_t ms = int64_t(std::nearbyint(time * 86400000.0));
  if (ms >= 86400000) ms = 86399999;
  const int h = int(ms / 3600000), n = int(ms / 60000 % 60), s = int(ms / 1000 % 60);
  const std::string timeText = fmt::format("{:02}:{:02}:{:02}", h, n, s);
  if (day == 0) return timeText;
  int y, m, d;
  DaysToCivil(int64_t(day), y, m, d);
  std::string dateText = fmt::format("{:04}-{:02}-{:02}", y, m, d);
  if (time == 0) return dateText;
  return dateText + ' ' + timeText;
}

bool TryScriptStringToDateTime(std::string_view s, double& v) {
  s = TrimControls(s);
  size_t i = 0;
  int y, m, d;
  const size_t save = i;
  // A date is tried first. For "12:30" the digits are not followed by '-', so reading starts again
  // from the beginning as a time.
  if (ReadDigits(s, i, 4, y) && i < s.size() && s[i] == '-') {
    ++i;
    if (!ReadDigits(s, i, 2, m) || i >= s.size() || s[i] != '-') return false;
    ++i;
    if (!ReadDigits(s, i, 2, d)) return false;
    if (y < 1 || m < 1 || m > 12 || d < 1) return false;
    static constexpr int monthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // The table allows 29 days for February; the leap test then rejects the 29th in years such as
    // 1900 but accepts it in 2000.
    if (d > monthDays[m - 1] || (m == 2 && d == 29 && !leap)) return false;
    double date = double(CivilToDays(y, m, d));
    if (i == s.size()) {
      v = date;
      return true;
    }
    if (s[i] != ' ' && s[i] != 'T') return false;
    ++i;
    double t;
    if (!ReadTime(s, i, t) || i != s.size()) return false;
    // Before day 0 the time still counts forwards from midnight.
    v = date < 0 ? date - t : date + t;
    return true;
  }
  i = save;
  double t;
  if (!ReadTime(s, i, t) || i != s.size()) return false;
  v = t;
  return true;
}

}  // namespace ht
