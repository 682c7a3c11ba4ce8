// The built-in library, second part: the Format routine, the Math,
// DateUtils and object-list groups and the engine's own helpers.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/htutils_colors.h"
#include "base/htutils_crc32.h"
#include "base/htutils_format.h"
#include "base/htutils_text.h"
#include "base/htutils_url.h"
#include "markup/htmlpars_entities.h"
#include "script/htscriptparse_library.h"
#include "script/htscriptparse_libutil.h"

namespace ht {

// ---------------------------------------------------------------------------
// Format
// ---------------------------------------------------------------------------

std::string ScriptFormat(std::string_view Fmt, std::span<const TScriptValue> Args) {
  std::string out;
  // Index of the next unused argument. An "n:" prefix resets it, and later directives carry on
  // from there.
  size_t next = 0;
  // Raises with the directive's own text, cut from its "%" up to end, so the script author sees
  // which part failed.
  const auto bad = [&](size_t start, size_t end) {
    HtRaise<EConvertError>("Format '{}' invalid or incompatible with argument", std::string(Fmt.substr(start, end - start)));
  };
  // Hands out arguments in order, for "*" as well as for the value itself, so a starred width or
  // precision must come before its value in Args. The range check runs before the index is used.
  const auto take = [&](size_t start, size_t end) -> const TScriptValue& {
    if (next >= Args.size()) HtRaise<EConvertError>("Invalid argument index in format \"{}\"", std::string(Fmt));
    (void)start;
    (void)end;
    return Args[next++];
  };
  for (size_t i = 0; i < Fmt.size(); ++i) {
    if (Fmt[i] != '%') {
      out += Fmt[i];
      continue;
    }
    const size_t start = i++;
    if (i < Fmt.size() && Fmt[i] == '%') {
      out += '%';
      continue;
    }
    // Reads an optional number at i into v, leaves i behind it and tells whether there was one.
    // Literal digits are capped at 100000 on each step, so a long run of digits cannot overflow.
    const auto readNum = [&](int64_t& v) {
      if (i < Fmt.size() && Fmt[i] == '*') {
        v = take(start, i).ToInt64();
        ++i;
        return true;
      }
      bool any = false;
      v = 0;
      while (i < Fmt.size() && Fmt[i] >= '0' && Fmt[i] <= '9') {
        v = std::min<int64_t>(v * 10 + (Fmt[i++] - '0'), 100000);
        any = true;
      }
      return any;
    };
    // The first number is ambiguous until the next character is seen: before ":" it is an argument
    // index, otherwise it is the width. "%1:-8.3s" gives index 1, left-justify, width 8 and
    // precision 3.
    int64_t n = 0;
    bool hasN = readNum(n);
    if (hasN && i < Fmt.size() && Fmt[i] == ':') {
      next = size_t(n);
      ++i;
      hasN = false;
    }
    bool left = false;
    if (i < Fmt.size() && Fmt[i] == '-') {
      left = true;
      ++i;
    }
    int64_t width = 0;
    if (!hasN) hasN = readNum(width);
    else width = n;
    // -1 stands for no precision given, which differs from 0; a "." without a number means 0.
    int64_t prec = -1;
    if (i < Fmt.size() && Fmt[i] == '.') {
      ++i;
      if (!readNum(prec)) prec = 0;
    }
    if (i >= Fmt.size()) bad(start, i);
    // Setting bit 0x20 turns an upper-case letter into lower case, so "%D" works as "%d".
    const char conv = char(Fmt[i] | 0x20);
    // The argument is taken before the letter is checked, so with no arguments left even an
    // unknown letter reports the index error.
    const TScriptValue& a = take(start, i + 1);
    std::string text;
    switch (conv) {
      case 'd':
      case 'u': {
        if (!IsIntegerVarType(a.VarType())) bad(start, i + 1);
        int64_t v = a.ToInt64();
        // A negative value shows its low 32 bits as unsigned: -1 becomes 4294967295. From here on
        // only "d" can still have a negative v.
        if (conv == 'u' && v < 0) v = int64_t(uint32_t(v));
        text = std::to_string(v < 0 ? -v : v);
        // Precision is a minimum digit count. The zeros go in before the sign does, so "%.3d" of
        // -5 gives "-005".
        if (prec > int64_t(text.size())) text.insert(0, size_t(prec) - text.size(), '0');
        if (v < 0) text.insert(0, "-");
        break;
      }
      case 'x': {
        if (!IsIntegerVarType(a.VarType())) bad(start, i + 1);
        const int64_t v = a.ToInt64();
        // The argument's type decides how many digits a negative value gets: -1 is FFFFFFFF, but
        // FFFFFFFFFFFFFFFF as Int64.
        text = a.VarType() == varInt64 ? fmt::format("{:X}", uint64_t(v)) : fmt::format("{:X}", uint32_t(v));
        if (prec > int64_t(text.size())) text.insert(0, size_t(prec) - text.size(), '0');
        break;
      }
      case 's':
        if (!(IsStringVarType(a.VarType()) || a.IsEmpty() || a.IsNull() || a.VarType() == varVariant)) bad(start, i + 1);
        text = a.IsEmpty() || a.IsNull() ? std::string() : a.ToString();
        // For text, precision is a maximum length: "%.2s" of "abc" gives "ab".
        if (prec >= 0 && int64_t(text.size()) > prec) text.resize(size_t(prec));
        break;
      case 'f':
      case 'n':
      case 'm':
      case 'e':
      case 'g': {
        if (!(IsFloatVarType(a.VarType()) || IsIntegerVarType(a.VarType()))) bad(start, i + 1);
        if (IsIntegerVarType(a.VarType())) bad(start, i + 1);
        const double v = a.ToDouble();
        // A negative precision, as "*" can supply, counts as not given and takes the default for
        // the letter.
        const int64_t p = std::min<int64_t>(prec < 0 ? (conv == 'e' ? 17 : conv == 'g' ? 15 : 2) : prec, 18);
        const std::string dec = p > 0 ? "." + std::string(size_t(p), '0') : std::string();
        if (conv == 'f') text = FormatFloat("0" + dec, v);
        else if (conv == 'n') text = FormatFloat("#,##0" + dec, v);
        else if (conv == 'm') text = FormatFloat("#,##0.00", v);
        else if (conv == 'g') text = FloatToScriptString(v);
        else {
          // For "e" the precision counts all mantissa digits, one of which stands before the
          // point: precision 3 gives the mask "0.00E+000".
          const std::string mant = p > 1 ? "." + std::string(size_t(p - 1), '0') : std::string();
          text = FormatFloat("0" + mant + "E+000", v);
        }
        break;
      }
      case 'p':
        text = fmt::format("{:08X}", uint32_t(a.ToInt64()));
        break;
      default: bad(start, i + 1);
    }
    // Width is only a minimum, so longer text is kept whole. The comparison is signed, so a
    // negative width adds no padding.
    if (int64_t(text.size()) < width) {
      const std::string pad(size_t(width) - text.size(), ' ');
      text = left ? text + pad : pad + text;
    }
    out += text;
  }
  return out;
}

namespace {

// ---------------------------------------------------------------------------
// Dates
// ---------------------------------------------------------------------------

struct TParts {
  int y, m, d, h, n, s, ms;
};
TParts Split(double v) {
  TParts p{};
  DecodeDateTime(v, p.y, p.m, p.d, p.h, p.n, p.s, p.ms);
  return p;
}
// By the Gregorian rule 2024 and 2000 are leap years, 1900 is not.
bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// The month is clamped to keep the table index in range, because DaysInAMonth passes on whatever
// number the script gives; month 13 counts as December.
int DaysIn(int y, int m) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[std::clamp(m, 1, 12) - 1];
}
// Time of day 23:59:59.999 as a fraction of a day; added to a whole date it gives that day's last
// millisecond.
constexpr double LastMs = 86399999.0 / 86400000.0;
// ISO day of the week, 1 = Monday.
int IsoDay(double v) { return (DayOfWeek(v) + 5) % 7 + 1; }

// An ISO week belongs to the year that holds its Thursday, so the week is counted from 1 January
// of that year. For Friday 1 January 2021 the Thursday is 31 December 2020, 365 days into 2020:
// 365 / 7 gives 52, plus 1 is week 53.
int IsoWeek(double v) {
  const double day = std::floor(v);
  const double thursday = day - IsoDay(day) + 4;
  const int y = Split(thursday).y;
  return int((thursday - EncodeDate(y, 1, 1)) / 7) + 1;
}

}  // namespace

void THtScriptGlobal::RegisterMathUnit() {
  TLibRegistrar r(*this);
  r.Fn("Ceil(X: double): integer", [](TLibCall& c) { c.RetI(int32_t(std::ceil(c.D(0)))); });
  r.Fn("Floor(X: double): integer", [](TLibCall& c) { c.RetI(int32_t(std::floor(c.D(0)))); });
  r.Fn("Power(Base, Exponent: Extended): Extended;", [](TLibCall& c) { c.Ret(std::pow(c.D(0), c.D(1))); });
  // NaN fails both comparisons and gives 0, as do Empty and Null, which D reads as 0.0.
  r.Fn("Sign(AValue: double): integer;", [](TLibCall& c) {
    const double v = c.D(0);
    c.RetI(v > 0 ? 1 : v < 0 ? -1 : 0);
  });
  // ADigit is a power of ten, so -2 rounds to hundredths and 2 to hundreds. The handler reads
  // argument 1 unconditionally and relies on the declared default to fill it.
  r.Fn("RoundTo(const AValue: Extended; const ADigit: integer = -2): extended",
       [](TLibCall& c) { c.Ret(ScriptRoundTo(c.D(0), c.I(1))); });
  r.Fn("SimpleRoundTo(const AValue: Extended; const ADigit: integer = -2): extended",
       [](TLibCall& c) { c.Ret(ScriptSimpleRoundTo(c.D(0), c.I(1))); });
}

void THtScriptGlobal::RegisterDateUtilsUnit() {
  TLibRegistrar r(*this);
  r.Fn("YearOf(AValue: TDateTime): Word", [](TLibCall& c) { c.RetI(Split(c.D(0)).y); });
  r.Fn("MonthOf(AValue: TDateTime): Word", [](TLibCall& c) { c.RetI(Split(c.D(0)).m); });
  r.Fn("WeekOf(AValue: TDateTime): Word", [](TLibCall& c) { c.RetI(IsoWeek(c.D(0))); });
  r.Fn("DayOf(AValue: TDateTime): Word", [](TLibCall& c) { c.RetI(Split(c.D(0)).d); });
  r.Fn("HourOf(AValue: TDateTime): Word", [](TLibCall& c) { c.RetI(Split(c.D(0)).h); });
  r.Fn("MinuteOf(AValue: TDateTime): Word", [](TLibCall& c) { c.RetI(Split(c.D(0)).n); });
  r.Fn("SecondOf(AValue: TDateTime): Word", [](TLibCall& c) { c.RetI(Split(c.D(0)).s); });
  r.Fn("MillisecondOf(AValue: TDateTime): Word;", [](TLibCall& c) { c.RetI(Split(c.D(0)).ms); });
  r.Fn("StartOfTheYear(const AValue: TDateTime): TDateTime", [](TLibCall& c) { c.RetDate(EncodeDate(Split(c.D(0)).y, 1, 1)); });
  r.Fn("EndOfTheYear(const AValue: TDateTime): TDateTime",
       [](TLibCall& c) { c.RetDate(EncodeDate(Split(c.D(0)).y, 12, 31) + LastMs); });
  r.Fn("StartOfTheMonth(const AValue: TDateTime): TDateTime", [](TLibCall& c) {
    const TParts p = Split(c.D(0));
    c.RetDate(EncodeDate(p.y, p.m, 1));
  });
  // DaysIn supplies the last day, leap years included: any moment in February 2024 gives the 29th
  // at 23:59:59.999.
  r.Fn("EndOfTheMonth(const AValue: TDateTime): TDateTime", [](TLibCall& c) {
    const TParts p = Split(c.D(0));
    c.RetDate(EncodeDate(p.y, p.m, DaysIn(p.y, p.m)) + LastMs);
  });
  // Goes back to Monday at midnight: on a Wednesday IsoDay is 3, so the result is d - 2.
  r.Fn("StartOfTheWeek(const AValue: TDateTime): TDateTime", [](TLibCall& c) {
    const double d = std::floor(c.D(0));
    c.RetDate(d - IsoDay(d) + 1);
  });
  r.Fn("EndOfTheWeek(const AValue: TDateTime): TDateTime", [](TLibCall& c) {
    const double d = std::floor(c.D(0));
    c.RetDate(d - IsoDay(d) + 7 + LastMs);
  });
  r.Fn("DaysInYear(AValue: TDateTime): Word", [](TLibCall& c) { c.RetI(IsLeap(Split(c.D(0)).y) ? 366 : 365); });
  // Takes the year number itself, where DaysInYear takes a date and splits it.
  r.Fn("DaysInAYear(AYear: Word): Word", [](TLibCall& c) { c.RetI(IsLeap(c.I(0)) ? 366 : 365); });
  r.Fn("DaysInMonth(AValue: TDateTime): Word", [](TLibCall& c) {
    const TParts p = Split(c.D(0));
    c.RetI(DaysIn(p.y, p.m));
  });
  r.Fn("DaysInAMonth(AYear, AMonth: Word): Word", [](TLibCall& c) { c.RetI(DaysIn(c.I(0), c.I(1))); });
  // An estimate in average months of 365.25 / 12 = 30.4375 days, not a calendar count: 31 days
  // apart gives 1, but 1 February to 1 March gives 0. The order of the two dates does not matter.
  r.Fn("MonthsBetween(const ANow, AThen: TDateTime): Integer", [](TLibCall& c) {
    c.RetI(int32_t(Trunc(std::fabs(c.D(0) - c.D(1)) / 30.4375)));
  });
}

namespace {

// V to Precision significant digits: the digits (no point) and the decimal
// exponent of the first one.
void SignificantDigits(double V, int32_t Precision, std::string& Digits, int32_t& Exponent) {
  char buf[64];
  // "%e" prints one digit before the point, hence Precision - 1 after it; Precision must be at
  // least 1. The sign is dropped here and put back by the caller. 1234.5 to 3 digits prints
  // "1.23e+03" and yields "123" and 3; 9.996 carries over to "100" and 1.
  std::snprintf(buf, sizeof buf, "%.*e", int(Precision - 1), std::fabs(V));
  const char* e = std::strchr(buf, 'e');
  Digits.clear();
  for (const char* p = buf; p < e; ++p)
    if (*p != '.') Digits += *p;
  Exponent = int32_t(std::strtol(e + 1, nullptr, 10));
}

// A negative exponent has its sign in either mode; Sign only adds the plus. Exponent 5 gives
// "E+005" with MinDigits 3 and Sign, "E5" with 0 and no Sign.
std::string ExponentText(int32_t Exponent, int32_t MinDigits, bool Sign) {
  std::string n = std::to_string(Exponent < 0 ? -Exponent : Exponent);
  if (n.size() < size_t(MinDigits)) n.insert(0, size_t(MinDigits) - n.size(), '0');
  return (Exponent < 0 ? "E-" : (Sign ? "E+" : "E")) + n;
}

}  // namespace

std::string ScriptFloatToStrF(double V, int32_t Format, int32_t Precision, int32_t Digits) {
  // NaN and infinities must leave first: their printed form has no "e", which SignificantDigits
  // searches for.
  if (std::isnan(V)) return "NAN";
  if (std::isinf(V)) return V < 0 ? "-INF" : "INF";
  const std::string minus = V < 0 ? "-" : "";
  std::string digits;
  int32_t exponent = 0;
  if (Format == 0) {
    SignificantDigits(V, std::clamp(Precision, 1, 17), digits, exponent);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    if (V == 0) return "0";
    // With Precision 3, 1234567 has exponent 6 and falls through to "1.23E6", while 0.00001 with
    // exponent -5 is still written out.
    if (exponent >= -5 && exponent < std::clamp(Precision, 1, 17)) {
      std::string text;
      if (exponent < 0) {
        // 0.00123 has digits "123" and exponent -3, so two zeros follow the point.
        text = "0." + std::string(size_t(-exponent - 1), '0') + digits;
      } else {
        // Puts back integer zeros that the trimming above removed: 1200 was cut to "12" with
        // exponent 3 and needs two zeros again.
        if (digits.size() <= size_t(exponent)) digits.append(size_t(exponent) + 1 - digits.size(), '0');
        text = digits.substr(0, size_t(exponent) + 1);
        if (digits.size() > size_t(exponent) + 1) text += "." + digits.substr(size_t(exponent) + 1);
      }
      return minus + text;
    }
    const std::string mantissa = digits.size() > 1 ? digits.substr(0, 1) + "." + digits.substr(1) : digits;
    return minus + mantissa + ExponentText(exponent, 0, false);
  }
  if (Format == 1) {
    // At least two digits are needed, as the point is always written and must have a digit after
    // it.
    SignificantDigits(V, std::clamp(Precision, 2, 17), digits, exponent);
    if (V == 0) exponent = 0;
    return minus + digits.substr(0, 1) + "." + digits.substr(1) + ExponentText(exponent, std::clamp(Digits, 0, 4), true);
  }
  // Fixed, number and currency: Digits decimals; a value that rounds to
  // zero has no sign.
  const int32_t decimals = std::clamp(Digits, 0, 18);
  const std::string places = decimals > 0 ? "." + std::string(size_t(decimals), '0') : std::string();
  std::string text = FormatFloat(Format == 2 ? "0" + places : "#,##0" + places, V);
  // Matches a text made up only of zeros and punctuation, such as "-0.00"; "-0.01" keeps its
  // minus.
  if (text.starts_with('-') && text.find_first_not_of("-0.,") == std::string::npos) text.erase(0, 1);
  // Currency shares the grouped mask with number and differs only in the suffix. A Format outside
  // 0 to 4 also gets the grouped layout.
  return Format == 4 ? text + "$" : text;
}

void THtScriptGlobal::RegisterHtUnits() {
  TLibRegistrar r(*this);
  r.Fn("BlankString(s: hstring): boolean", [](TLibCall& c) { c.RetB(BlankString(c.V(0).ToWideString())); });
  r.Fn("HtEncodeUrl(s: hstring): hstring", [](TLibCall& c) {
    // Sets Result directly because the Ret helpers would make an 8-bit string; this keeps the text
    // wide.
    c.Call.Result = TScriptValue::Wide(HtEncodeUrl(c.V(0).ToWideString()));
  });
  r.Fn("HTMLEncode(s: hstring; NewLength : integer = -1): string", [](TLibCall& c) {
    c.Ret(WideToUtf8(HTMLEncode(c.V(0).ToWideString())));
  });
  r.Fn("HTMLEncodeAttr(s: hstring; NewLength : integer = -1): string", [](TLibCall& c) {
    c.Ret(WideToUtf8(HTMLEncodeAttr(c.V(0).ToWideString())));
  });
  r.Fn("HTMLColortoHex(Color: cardinal): string", [](TLibCall& c) { c.Ret(HTMLColortoHex(uint32_t(c.V(0).ToInt64()))); });
  r.Fn("HTMLColortoStr(Color: cardinal): string", [](TLibCall& c) { c.Ret(HTMLColortoStr(uint32_t(c.V(0).ToInt64()))); });
  r.Fn("CalcStrCrc32(s: string): cardinal", [](TLibCall& c) {
    // Typed as varLongWord because RetI is signed and would show checksums from 2147483648 up as
    // negative.
    c.Call.Result = TScriptValue::OfInt(varLongWord, CalcStrCrc32(c.S(0).c_str()));
  });
  r.Fn("iStrToFloat(s: string): double", [](TLibCall& c) { c.Ret(iStrToFloat(c.S(0))); });
  r.Fn("StrToDateFmt(s: string; format : string ='dd.mm.yyyy hh:nn:ss'): TDateTime",
       [](TLibCall& c) { c.RetDate(StrToDateFmt(c.S(0), c.S(1))); });
  // The range check guards the array index; a number outside 1..12 gives an empty string.
  r.Fn("MonthNameEn(Month: integer): string;", [](TLibCall& c) {
    const int32_t m = c.I(0);
    c.Ret(m >= 1 && m <= 12 ? std::string(DefaultFormatSettings().LongMonthNames[size_t(m - 1)]) : std::string());
  });
  // Despite its name, the parameter is a weekday number, 1 for Monday to 7 for Sunday, as IsoDay
  // counts; others give an empty string.
  r.Fn("DayNameEn(Month: integer): string;", [](TLibCall& c) {
    static constexpr std::string_view names[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    const int32_t d = c.I(0);
    c.Ret(d >= 1 && d <= 7 ? std::string(names[d - 1]) : std::string());
  });
  r.Fn("StringtoBytes(const s: string): TBytes", [](TLibCall& c) { c.Call.Result = TScriptValue::Bytes(c.S(0)); });
  // The node classes are registered along with this group, so the global script gets both from one
  // call.
  RegisterScriptNodeClasses(*this);
}

}  // namespace ht
