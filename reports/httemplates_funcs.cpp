// The template-function table and the standard functions.
#include <map>

#include "base/htutils_case.h"
#include "base/htutils_codepage.h"
#include "base/htutils_format.h"
#include "base/htutils_text.h"
#include "reports/htreports_files.h"
#include "reports/httemplates.h"

namespace ht {

namespace {

// Keys are the ASCII-lower-cased names.
std::map<std::string, THtTemplateFunction, std::less<>>& FunctionTable() {
  // A function-local static is built on the first call, so a registration made while other static
  // objects are still being set up finds a ready table.
  static std::map<std::string, THtTemplateFunction, std::less<>> table;
  return table;
}

// Folds only A to Z, the same rule FindTemplateFunction applies to the name it looks up, so a
// function registered as "PadLeft" is found as "padleft" or "PADLEFT".
std::string LowerKey(std::string_view s) {
  std::string k(s);
  for (char& c : k)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return k;
}

// padleft refuses widths beyond this, so data cannot ask for gigabytes.
constexpr int32_t kMaxPadWidth = 1 << 16;

void FnUpper(const WString& t, WString& r) { r = HtWideUpper(t); }
void FnLower(const WString& t, WString& r) { r = HtWideLower(t); }
void FnTrim(const WString& t, WString& r) { r = WString(TrimControls(t)); }

// The input is a path and the result is the file's text. RenderNode adds a function's result
// without parsing it, so tags inside the file are not expanded in this rendering.
void FnInclude(const WString& t, WString& r) {
  r = DecodeUTF8(LoadFileAsString(ResolveReportPath(WideToUtf8(t)).string()));
}

void FnCharsToRects(const WString& t, WString& r) {
  r.clear();
  for (size_t i = 0; i < t.size(); ++i) {
    r += u"<div class=\"charrect\">";
    r += t[i];
    // A surrogate pair is one character.
    if (t[i] >= 0xD800 && t[i] < 0xDC00 && i + 1 < t.size() && t[i + 1] >= 0xDC00 && t[i + 1] < 0xE000) r += t[++i];
    r += u"</div>";
  }
}

// Expects "width text": "5 ab" gives three spaces and "ab". Text at least as long as the width
// comes back whole, and a zero or negative width pads nothing.
void FnPadLeft(const WString& t, WString& r) {
  const size_t space = t.find(u' ');
  const std::string number = WideToUtf8(WStringView(t).substr(0, space));
  size_t used = 0;
  long long n = 0;
  // Eleven characters hold the longest 32-bit value, "-2147483648", and keep stoll well within
  // long long.
  bool ok = !number.empty() && number.size() <= 11;
  if (ok) {
    try {
      n = std::stoll(number, &used);
    } catch (const std::exception&) {
      ok = false;
    }
  }
  // stoll stops at the first non-digit, so "5x" is caught by comparing used with the length. The
  // test for the space must precede the substr below, where npos + 1 would wrap to 0.
  if (!ok || used != number.size() || space == WString::npos || n < INT32_MIN || n > INT32_MAX)
    HtRaise<EConvertError>("'{}' is not a valid integer value", number);
  if (n > kMaxPadWidth) HtRaise<EHtTemplate>("padleft width {} is larger than {}", n, kMaxPadWidth);
  const WStringView text = WStringView(t).substr(space + 1);
  r.clear();
  // Compared as signed numbers, because a negative width turned into size_t would be huge.
  if (int64_t(text.size()) < n) r.assign(size_t(n) - text.size(), u' ');
  r += text;
}

void FnDate(const WString& t, WString& r) { r = Utf8ToWide(FormatDateTime(WideToUtf8(t), Now())); }

void FnFormatMoney(const WString& t, WString& r) {
  r = Utf8ToWide(FormatFloat("# ### ### ##0.##", iStrToFloat(WideToUtf8(TrimControls(t)))));
}

// Takes "date|format" or "date format". A date that cannot be read, or that reads as zero, returns
// the whole input; a format that raises returns the format text itself.
void FnFormatDate(const WString& t, WString& r) {
  // The bar is tried first so that a date may contain a space: "1.2.2020 10:00|hh" splits at the
  // bar, not after the year.
  size_t cut = t.find(u'|');
  if (cut == WString::npos) cut = t.find(u' ');
  const WStringView date = WStringView(t).substr(0, cut);
  const WStringView format = cut == WString::npos ? WStringView() : WStringView(t).substr(cut + 1);
  TDateTime value = 0;
  try {
    value = StrToDateFmt(WideToUtf8(date), "");
  } catch (const EHtException&) {
    r = t;
    return;
  }
  if (value == 0) {
    r = t;
    return;
  }
  try {
    r = Utf8ToWide(FormatDateTime(WideToUtf8(format), value));
  } catch (const EHtException&) {
    r = WString(format);
  }
}

// Reads "a=b:text" and gives the text when both sides match exactly: "x=x:yes" gives "yes",
// "x=y:yes" gives nothing. The text may hold further colons, but b ends at the first one.
void FnEq(const WString& t, WString& r) {
  r.clear();
  const size_t eq = t.find(u'=');
  if (eq == WString::npos) return;
  const size_t colon = t.find(u':', eq + 1);
  const WStringView a = WStringView(t).substr(0, eq);
  const WStringView b = WStringView(t).substr(eq + 1, colon == WString::npos ? WString::npos : colon - eq - 1);
  if (a == b && colon != WString::npos) r = t.substr(colon + 1);
}

}  // namespace

// A second registration under the same name replaces the first for later lookups. Templates parsed
// earlier keep the pointer they found.
void RegisterTemplateFunction(std::string_view Name, THtTemplateFunction Function) {
  FunctionTable()[LowerKey(Name)] = Function;
}

THtTemplateFunction FindTemplateFunction(WStringView Name) {
  const auto& table = FunctionTable();
  if (table.empty() || Name.size() > 64) return nullptr;
  std::string key;
  for (WChar c : Name) {
    // A character beyond ASCII would be cut down when narrowed to char and might then match a
    // wrong key.
    if (c > 0x7F) return nullptr;
    key += char(c >= 'A' && c <= 'Z' ? c + 32 : c);
  }
  auto it = table.find(key);
  return it == table.end() ? nullptr : it->second;
}

// Has to run before templates are parsed: ParseNode looks a section's name up once, and a name not
// found then is treated as a data section.
void RegisterStandardTemplateFunctions() {
  RegisterTemplateFunction("upper", &FnUpper);
  RegisterTemplateFunction("lower", &FnLower);
  RegisterTemplateFunction("trim", &FnTrim);
  RegisterTemplateFunction("include", &FnInclude);
  RegisterTemplateFunction("charstorects", &FnCharsToRects);
  RegisterTemplateFunction("padleft", &FnPadLeft);
  RegisterTemplateFunction("date", &FnDate);
  RegisterTemplateFunction("formatmoney", &FnFormatMoney);
  RegisterTemplateFunction("formatdate", &FnFormatDate);
  RegisterTemplateFunction("eq", &FnEq);
}

// Empties the table for later parsing only; nodes already built hold their function pointers and
// go on calling them.
void ClearTemplateFunctions() { FunctionTable().clear(); }

}  // namespace ht
