// Script values and their conversions.
#include "script/htscriptparse_value.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/htutils_text.h"
#include "script/htscriptparse_objects.h"

namespace ht {

namespace {

[[noreturn]] void CastError() { throw EVariantError("Invalid variant type cast"); }

[[noreturn]] void NullError(TVarType to) {
  throw EVariantTypeCastError(
      fmt::format("Could not convert variant of type ({}) into type ({})", VarTypeName(varNull), VarTypeName(to)));
}

[[noreturn]] void InvalidOp() { throw EInvalidOp("Invalid floating point operation"); }

int64_t WrapTo(TVarType t, int64_t v) {
  switch (t) {
    case varSmallint: return int16_t(uint16_t(uint64_t(v)));
    case varInteger: return int32_t(uint32_t(uint64_t(v)));
    case varShortInt: return int8_t(uint8_t(uint64_t(v)));
    case varByte: return uint8_t(uint64_t(v));
    case varWord: return uint16_t(uint64_t(v));
    case varLongWord: return uint32_t(uint64_t(v));
    default: return v;
  }
}

// Float to integer: ties to even; beyond 64 bits the invalid-operation error.
int64_t FloatToInt(long double x) {
  if (!(x > -9223372036854775808.0L && x < 9223372036854775808.0L)) InvalidOp();
  const long double r = std::nearbyint(x);  // the default rounding: ties to even
  if (!(r > -9223372036854775808.0L && r < 9223372036854775808.0L)) InvalidOp();
  return int64_t(r);
}

// Integers written as the language writes them: sign, then "$" or "0x" for
// hexadecimal, "%" binary, "&" octal, or decimal digits; nothing else. An
// unsigned read rejects a minus sign and takes the whole 64-bit range.
bool ParseInteger(std::string_view s, bool isUnsigned, int64_t& out) {
  size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    neg = s[i] == '-';
    ++i;
  }
  if (neg && isUnsigned) return false;
  unsigned base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  } else if (i < s.size() && s[i] == '%') {
    base = 2;
    ++i;
  } else if (i < s.size() && s[i] == '&') {
    base = 8;
    ++i;
  }
  if (i >= s.size()) return false;
  uint64_t v = 0;
  const uint64_t limit = isUnsigned ? UINT64_MAX : (neg ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX));
  for (; i < s.size(); ++i) {
    const char c = s[i];
    unsigned d;
    if (c >= '0' && c <= '9') d = unsigned(c - '0');
    else if (c >= 'a' && c <= 'f') d = unsigned(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') d = unsigned(c - 'A' + 10);
    else return false;
    if (d >= base) return false;
    if (v > (limit - d) / base) return false;
    v = v * base + d;
  }
  out = neg ? int64_t(0 - v) : int64_t(v);
  return true;
}

// A decimal number with optional sign, fraction and exponent. Thousand
// separators (",") are dropped first when allowed; blanks are not accepted.
bool ParseFloat(std::string_view s, bool dropThousands, long double& out, bool extended = false) {
  std::string t;
  t.reserve(s.size());
  for (char c : s)
    if (!(dropThousands && c == ',')) t += c;
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  size_t digits = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  if (i != t.size()) return false;
  const char* first = t.data();
  if (*first == '+') ++first;
  // Read in the precision asked for, so a double is rounded once.
  long double d = 0;
  std::from_chars_result res;
  if (extended) {
    res = std::from_chars(first, t.data() + t.size(), d);
  } else {
    double dd = 0;
    res = std::from_chars(first, t.data() + t.size(), dd);
    d = dd;
  }
  if (res.ec == std::errc::result_out_of_range) {
    // Beyond the range: infinity or zero, as the sign and exponent say.
    const bool negative = *first == '-';
    const size_t e = t.find_first_of("eE");
    const bool tiny = e != std::string::npos && e + 1 < t.size() && t[e + 1] == '-';
    d = tiny ? 0.0L : HUGE_VALL;
    if (negative) d = -d;
  } else if (res.ec != std::errc() || res.ptr != t.data() + t.size()) {
    return false;
  }
  out = d;
  return true;
}

const std::string& EmptyString() {
  static const std::string empty;
  return empty;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------

TScriptValue TScriptValue::Null() {
  TScriptValue v;
  v.type_ = varNull;
  return v;
}

TScriptValue TScriptValue::OfInt(TVarType t, int64_t value) {
  TScriptValue v;
  v.type_ = t;
  v.num_.i = WrapTo(t, value);
  return v;
}

TScriptValue TScriptValue::Boolean(bool b) {
  TScriptValue v;
  v.type_ = varBoolean;
  v.num_.i = b ? -1 : 0;
  return v;
}

TScriptValue TScriptValue::Single(float f) {
  TScriptValue v;
  v.type_ = varSingle;
  v.num_.d = f;
  return v;
}

TScriptValue TScriptValue::Double(double d) {
  TScriptValue v;
  v.type_ = varDouble;
  v.num_.d = d;
  return v;
}

TScriptValue TScriptValue::Date(double d) {
  TScriptValue v;
  v.type_ = varDate;
  v.num_.d = d;
  return v;
}

TScriptValue TScriptValue::Extended(long double e) {
  TScriptValue v;
  v.type_ = varExtended;
  v.num_.e = e;
  return v;
}

TScriptValue TScriptValue::CurrencyScaled(int64_t scaled) {
  TScriptValue v;
  v.type_ = varCurrency;
  v.num_.i = scaled;
  return v;
}

TScriptValue TScriptValue::String(std::string s) {
  TScriptValue v;
  v.type_ = varString;
  v.ref_ = std::move(s);
  return v;
}

TScriptValue TScriptValue::Wide(WString s) {
  TScriptValue v;
  v.type_ = varOleStr;
  v.ref_ = std::move(s);
  return v;
}

TScriptValue TScriptValue::Array(TScriptArray items, TVarType element) {
  TScriptValue v;
  v.type_ = TVarType(varArray | (element & 0x0FFF));
  auto box = std::make_shared<TArrayBox>();
  box->items = std::move(items);
  v.ref_ = std::move(box);
  return v;
}

TScriptValue TScriptValue::Bytes(std::string bytes) {
  TScriptValue v;
  v.type_ = varByteArray;
  v.ref_ = std::move(bytes);
  return v;
}

TScriptValue TScriptValue::Range(int32_t lo, int32_t hi) {
  TScriptValue v;
  v.type_ = varRange;
  v.num_.i = int32_t((uint32_t(uint16_t(lo)) << 16) | uint32_t(uint16_t(hi)));
  return v;
}

TScriptValue TScriptValue::ObjectId(uint32_t id) {
  TScriptValue v;
  v.type_ = varObject;
  v.num_.i = id;
  return v;
}

const std::string& TScriptValue::StringValue() const {
  const auto* s = std::get_if<std::string>(&ref_);
  return s ? *s : EmptyString();
}

const WString& TScriptValue::WideValue() const {
  static const WString empty;
  const auto* s = std::get_if<WString>(&ref_);
  return s ? *s : empty;
}

const TScriptArray& TScriptValue::ArrayItems() const {
  static const TScriptArray empty;
  const auto* box = std::get_if<std::shared_ptr<TArrayBox>>(&ref_);
  return box && *box ? (*box)->items : empty;
}

TScriptArray& TScriptValue::MutableArrayItems() {
  auto* box = std::get_if<std::shared_ptr<TArrayBox>>(&ref_);
  if (!box) {
    // A byte array or a scalar: start an array of variants in its place.
    type_ = varArray;
    ref_ = std::make_shared<TArrayBox>();
    box = std::get_if<std::shared_ptr<TArrayBox>>(&ref_);
  } else if (box->use_count() > 1) {
    *box = std::make_shared<TArrayBox>(**box);
  }
  return (*box)->items;
}

// ---------------------------------------------------------------------------
// Conversions
// ---------------------------------------------------------------------------

namespace {

// The integer of a value for target t (t decides how text is read and what
// the null error names).
int64_t IntFor(const TScriptValue& v, TVarType t) {
  const TVarType vt = v.VarType();
  if (IsIntegerVarType(vt) || vt == varBoolean || vt == varObject || vt == varRange) return v.IntValue();
  switch (vt) {
    case varEmpty: return 0;
    case varNull: NullError(t);
    case varSingle:
    case varDouble:
    case varDate: return FloatToInt(v.DoubleValue());
    case varExtended: return FloatToInt(v.ExtendedValue());
    case varCurrency: return FloatToInt(static_cast<long double>(v.IntValue()) / 10000.0L);
    case varString:
    case varOleStr: {
      const std::string s = vt == varString ? v.StringValue() : WideToUtf8(v.WideValue());
      int64_t out;
      // The variant layer reads text for Byte and DWord without a sign; Word
      // takes one (and wraps).
      const bool isUnsigned = t == varByte || t == varLongWord;
      if (!ParseInteger(s, isUnsigned, out)) CastError();
      return out;
    }
    default: CastError();
  }
}

long double FloatFor(const TScriptValue& v, TVarType t) {
  const TVarType vt = v.VarType();
  if (IsIntegerVarType(vt) || vt == varBoolean) return static_cast<long double>(v.IntValue());
  switch (vt) {
    case varEmpty: return 0;
    case varNull: NullError(t);
    case varSingle:
    case varDouble:
    case varDate: return v.DoubleValue();
    case varExtended: return v.ExtendedValue();
    case varCurrency: return static_cast<long double>(v.IntValue()) / 10000.0L;
    case varString:
    case varOleStr: {
      long double out;
      if (!ParseFloat(vt == varString ? v.StringValue() : WideToUtf8(v.WideValue()), true, out, t == varExtended))
        CastError();
      return out;
    }
    default: CastError();
  }
}

}  // namespace

int64_t TScriptValue::ToInt64() const { return IntFor(*this, varInt64); }

double TScriptValue::ToDouble() const { return double(FloatFor(*this, varDouble)); }

long double TScriptValue::ToExtended() const { return FloatFor(*this, varExtended); }

bool TScriptValue::ToBoolean() const {
  switch (type_) {
    case varEmpty: return false;
    case varNull: NullError(varBoolean);
    case varString:
    case varOleStr: {
      const std::string text = type_ == varString ? StringValue() : WideToUtf8(WideValue());
      const std::string_view s = TrimControls(text);
      long double f;
      if (ParseFloat(s, false, f)) return f != 0;
      if (AsciiEqualsIgnoreCase(s, std::string_view("true"))) return true;
      if (AsciiEqualsIgnoreCase(s, std::string_view("false"))) return false;
      CastError();
    }
    default:
      if (IsFloatVarType(type_) && type_ != varCurrency) return FloatFor(*this, varBoolean) != 0;
      if (IsIntegerVarType(type_) || type_ == varBoolean || type_ == varCurrency) return num_.i != 0;
      CastError();
  }
}

std::string TScriptValue::ToString() const {
  switch (type_) {
    case varEmpty: return {};
    case varNull: NullError(varString);
    case varString: return StringValue();
    case varOleStr: return WideToUtf8(WideValue());
    case varBoolean: return num_.i ? "True" : "False";
    case varSingle:
    case varDouble: return FloatToScriptString(num_.d);
    case varExtended: return FloatToScriptString(double(num_.e));
    case varDate: return DateTimeToScriptString(num_.d);
    case varCurrency: return CurrencyToScriptString(num_.i);
    default:
      if (IsIntegerVarType(type_)) return fmt::format("{}", num_.i);
      CastError();
  }
}

WString TScriptValue::ToWideString() const {
  if (type_ == varOleStr) return WideValue();
  if (type_ == varNull) NullError(varOleStr);
  return Utf8ToWide(ToString());
}

int64_t TScriptValue::ToCurrencyScaled() const {
  if (type_ == varCurrency) return num_.i;
  if (IsIntegerVarType(type_) || type_ == varBoolean) {
    const int64_t limit = INT64_MAX / 10000;
    if (num_.i > limit || num_.i < -limit) CastError();
    return num_.i * 10000;
  }
  const long double x = FloatFor(*this, varCurrency) * 10000.0L;
  if (!(x > -9223372036854775808.0L && x < 9223372036854775808.0L)) CastError();
  const long double r = std::nearbyint(x);
  if (!(r > -9223372036854775808.0L && r < 9223372036854775808.0L)) CastError();
  return int64_t(r);
}

double TScriptValue::ToDate() const {
  double d;
  if (type_ == varString || type_ == varOleStr) {
    const std::string text = type_ == varString ? StringValue() : WideToUtf8(WideValue());
    if (!TryScriptStringToDateTime(text, d)) CastError();
    return d;
  }
  d = double(FloatFor(*this, varDate));
  if (!(d >= HtMinDateTime && d < HtMaxDateTime + 1)) CastError();
  return d;
}

TScriptValue TScriptValue::AsType(TVarType t) const {
  if (t == varEmpty || t == varVariant || t == type_) return *this;
  if (t == varNull) return Null();
  if (type_ == varNull) NullError(t);
  if (IsArray()) {
    if (t == varArray) {
      TScriptArray items;
      if (type_ == varByteArray)
        for (unsigned char b : StringValue()) items.push_back(OfInt(varByte, b));
      else
        items = ArrayItems();
      return Array(std::move(items));
    }
    CastError();
  }
  if (IsIntegerVarType(t)) return OfInt(t, IntFor(*this, t));
  switch (t) {
    case varSingle: return Single(float(FloatFor(*this, t)));
    case varDouble: return Double(double(FloatFor(*this, t)));
    case varExtended: return Extended(FloatFor(*this, t));
    case varCurrency: return CurrencyScaled(ToCurrencyScaled());
    case varDate: return Date(ToDate());
    case varBoolean: return Boolean(ToBoolean());
    case varString: return String(ToString());
    case varOleStr: return Wide(ToWideString());
    case varObject: {
      if (type_ == varEmpty) return ObjectId(0);
      if (type_ == varInteger && THtScriptObjects::IsValidId(uint32_t(num_.i))) return ObjectId(uint32_t(num_.i));
      if (type_ == varInteger) throw EHtScriptException("Invalid object reference");
      CastError();
    }
    default: CastError();
  }
}

bool TScriptValue::SameAs(const TScriptValue& o) const {
  if (type_ != o.type_) return false;
  switch (type_) {
    case varEmpty:
    case varNull: return true;
    case varSingle:
    case varDouble:
    case varDate: return num_.d == o.num_.d;
    case varExtended: return num_.e == o.num_.e;
    case varString:
    case varByteArray: return StringValue() == o.StringValue();
    case varOleStr: return WideValue() == o.WideValue();
    default:
      if (IsArray()) {
        const TScriptArray& a = ArrayItems();
        const TScriptArray& b = o.ArrayItems();
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
          if (!a[i].SameAs(b[i])) return false;
        return true;
      }
      return num_.i == o.num_.i;
  }
}

}  // namespace ht
