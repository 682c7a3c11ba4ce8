// Script values: a tagged value with the variant type codes of the script
// language, and the conversions between them.
//
// The codes are those of the language's variant type (empty, null, the
// integer and floating-point kinds, currency, dates, strings, boolean),
// plus two of the engine's own: 22 for an object reference and 23 for a
// range pair. An object reference holds the id of an entry of the process
// handle table (script/htscriptparse_objects.h), never an address.
//
// 8-bit strings (code 256) are bytes, UTF-8 where they hold text; wide
// strings (code 8) are UTF-16. Arrays (0x2000 | element code) share their
// items until one copy is changed (copy on write), so copying a value
// copies the array as far as anyone can see.
//
// Conversions follow the rules of the language's variant layer: integers
// wrap when narrowed, floats round half to even when made integers, text is
// read strictly (no blanks, '$' for hexadecimal), dates are days since
// 30 December 1899 written as "yyyy-mm-dd hh:nn:ss", and a value that does
// not convert raises EVariantError ("Invalid variant type cast"; null gives
// EVariantTypeCastError naming both types).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/htutils_base.h"

namespace ht {

using TVarType = uint16_t;

inline constexpr TVarType varEmpty = 0;
inline constexpr TVarType varNull = 1;
inline constexpr TVarType varSmallint = 2;
inline constexpr TVarType varInteger = 3;
inline constexpr TVarType varSingle = 4;
inline constexpr TVarType varDouble = 5;
inline constexpr TVarType varCurrency = 6;
inline constexpr TVarType varDate = 7;
inline constexpr TVarType varOleStr = 8;     // UTF-16 text; the type word "hstring"
inline constexpr TVarType varExtended = 10;  // extended-precision float
inline constexpr TVarType varBoolean = 11;
inline constexpr TVarType varVariant = 12;
inline constexpr TVarType varMissing = 13;   // no type name given
inline constexpr TVarType varShortInt = 16;
inline constexpr TVarType varByte = 17;
inline constexpr TVarType varWord = 18;
inline constexpr TVarType varLongWord = 19;
inline constexpr TVarType varInt64 = 20;
inline constexpr TVarType varObject = 22;    // object reference (handle id)
inline constexpr TVarType varRange = 23;     // two 16-bit bounds
inline constexpr TVarType varString = 256;   // 8-bit string (bytes)
inline constexpr TVarType varArray = 0x2000; // flag; alone: array of variants
inline constexpr TVarType varByteArray = varArray | varByte;

// True for the codes 2, 3 and 16 to 20.
constexpr bool IsIntegerVarType(TVarType t) { return t == varSmallint || t == varInteger || (t >= varShortInt && t <= varInt64); }
// True for 4, 5, 6, 7 and 10.
constexpr bool IsFloatVarType(TVarType t) { return (t >= varSingle && t <= varDate) || t == varExtended; }
constexpr bool IsStringVarType(TVarType t) { return t == varString || t == varOleStr; }

// Conversion failures of the variant layer.
HT_DECLARE_EXCEPTION(EVariantError, EHtException)
HT_DECLARE_EXCEPTION(EVariantTypeCastError, EVariantError)
// A float outside the range of the integer it is made into.
HT_DECLARE_EXCEPTION(EInvalidOp, EHtException)

// Smallest and largest day a date value may hold (years 1 to 9999).
inline constexpr double HtMinDateTime = -693593.0;
inline constexpr double HtMaxDateTime = 2958465.99999999;

class TScriptValue;
using TScriptArray = std::vector<TScriptValue>;

class TScriptValue {
 public:
  TScriptValue() = default;

  // --- construction by kind ---------------------------------------------
  static TScriptValue Null();
  static TScriptValue Integer(int32_t v) { return OfInt(varInteger, v); }
  static TScriptValue Int64(int64_t v) { return OfInt(varInt64, v); }
  // An integer of one of the codes 2, 3, 16 to 20; v is wrapped to it.
  static TScriptValue OfInt(TVarType t, int64_t v);
  static TScriptValue Boolean(bool v);
  static TScriptValue Single(float v);
  static TScriptValue Double(double v);
  static TScriptValue Date(double v);
  static TScriptValue Extended(long double v);
  // Currency from its value times 10,000.
  static TScriptValue CurrencyScaled(int64_t scaled);
  static TScriptValue String(std::string v);
  static TScriptValue Wide(WString v);
  static TScriptValue Array(TScriptArray items, TVarType element = varVariant);
  static TScriptValue Bytes(std::string bytes);
  // A range pair lo..hi, each bound kept as 16 bits.
  static TScriptValue Range(int32_t lo, int32_t hi);
  // A reference by handle id (0: nil). Only the handle table and its helpers
  // make these (ObjectToVariant).
  static TScriptValue ObjectId(uint32_t id);

  // --- inspection -------------------------------------------------------
  TVarType VarType() const { return type_; }
  bool IsEmpty() const { return type_ == varEmpty; }
  bool IsNull() const { return type_ == varNull; }
  bool IsArray() const { return (type_ & varArray) != 0; }

  // Raw payloads; valid only for the matching codes.
  int64_t IntValue() const { return num_.i; }          // integers, boolean (0/-1), currency (scaled), range, object id
  double DoubleValue() const { return num_.d; }        // 4, 5, 7
  long double ExtendedValue() const { return num_.e; } // 10
  const std::string& StringValue() const;              // 256, byte arrays
  const WString& WideValue() const;                    // 8
  const TScriptArray& ArrayItems() const;              // arrays other than bytes
  // Items for changing in place; unshares them first.
  TScriptArray& MutableArrayItems();
  int32_t RangeLow() const { return int16_t(uint16_t(uint32_t(num_.i) >> 16)); }
  int32_t RangeHigh() const { return int16_t(uint16_t(uint32_t(num_.i))); }

  // --- conversions (the variant layer's rules) ---------------------------
  int64_t ToInt64() const;
  int32_t ToInteger() const { return int32_t(uint32_t(uint64_t(ToInt64()))); }
  double ToDouble() const;
  long double ToExtended() const;
  bool ToBoolean() const;
  // 8-bit text: numbers in the dot notation, dates "yyyy-mm-dd hh:nn:ss",
  // booleans "True"/"False", wide text as UTF-8.
  std::string ToString() const;
  WString ToWideString() const;
  // Currency times 10,000 (range checked).
  int64_t ToCurrencyScaled() const;
  double ToDate() const;

  // The value as code t (the variant layer's cast): 0 and 12 give the value
  // itself; 22 accepts object references, nil, and integers that name a live
  // handle; arrays convert only to the same code.
  TScriptValue AsType(TVarType t) const;

  // Identity of kind and payload (no conversion): for tests and constant
  // registration.
  bool SameAs(const TScriptValue& other) const;

 private:
  struct TArrayBox {
    TScriptArray items;
  };

  TVarType type_ = varEmpty;
  union {
    int64_t i;
    double d;
    long double e;
  } num_{0};
  std::variant<std::monostate, std::string, WString, std::shared_ptr<TArrayBox>> ref_;
};

// The variant layer's name of a type code ("Integer", "OleStr", "String",
// "Array of Variant", ...), as its conversion errors write it.
std::string VarTypeName(TVarType t);

// The type code of a lower-case type word of the language ("integer" 3,
// "tdatetime" 7, "array" 0x2000, "tbytes" 0x2011, ...); every other word,
// class names included, gives 22. A null word (nullptr) gives 13.
TVarType TypeNameToVarType(const WString* Name);
TVarType TypeNameToVarType(WStringView Name);

// Formatting and reading as the variant layer does it.
// Floats: 15 significant digits, exponent form from 1E15 and below 1E-5.
std::string FloatToScriptString(double v);
// Currency: up to four decimals, trailing zeros dropped.
std::string CurrencyToScriptString(int64_t scaled);
// "yyyy-mm-dd hh:nn:ss", the date left out for day 0 and the time at midnight.
std::string DateTimeToScriptString(double v);
// Reads "yyyy-mm-dd", "yyyy-mm-dd hh:nn[:ss]" or "hh:nn[:ss]"; false when
// the text is none of these or names no real date.
bool TryScriptStringToDateTime(std::string_view s, double& v);

}  // namespace ht
