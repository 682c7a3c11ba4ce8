// Script values: a tagged value with the variant type codes of the script
// language, and the conversions between them.
//
// The codes are those of the language's variant type (empty, null, the
// integer and floating-point kinds, currency, dates, strings, boolean),
// plus two of the engine's own: 22 for an object reference and 23 for a
// range pair. An object reference holds the id of an entry of the process
// handle table (script/htscriptparse_objects.h), never an address.
//
// 8-bit strings (code 256) are bytes, UTF-8 where they hold text, of at
// most 4 GiB - 1 (a longer one is refused as beyond the memory limit); wide
// strings (code 8) are UTF-16. Texts and arrays (0x2000 | element code) live
// in shared, reference-counted stores: copying a value copies a pointer; an
// 8-bit text of up to 8 bytes is held in the value itself (no store, nothing
// charged).
// Arrays are copied when one holder changes them while others share them
// (copy on write), so copying a value copies the array as far as anyone can
// see. An 8-bit text is a length over a store that may hold more: a text
// whose end is the end of what its store holds grows into the store's spare
// room (Concat), so that appending to a variable's text again and again
// costs time in proportion to what is appended, not to the whole text.
//
// Every store made while a script runs is charged to that script's memory
// account (TScriptMemory): the bytes of the texts and arrays it holds. A
// store that would take the account beyond its limit is not made; the
// error EScriptMemoryLimit ("Memory limit exceeded") is raised instead.
//
// Conversions follow the rules of the language's variant layer: integers
// wrap when narrowed, floats round half to even when made integers, text is
// read strictly (no blanks, '$' for hexadecimal), dates are days since
// 30 December 1899 written as "yyyy-mm-dd hh:nn:ss", and a value that does
// not convert raises EVariantError ("Invalid variant type cast"; null gives
// EVariantTypeCastError naming both types).
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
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
// A script's memory account would go beyond its limit.
HT_DECLARE_EXCEPTION(EScriptMemoryLimit, EHtException)

// Smallest and largest day a date value may hold (years 1 to 9999).
inline constexpr double HtMinDateTime = -693593.0;
inline constexpr double HtMaxDateTime = 2958465.99999999;

class TScriptValue;
using TScriptArray = std::vector<TScriptValue>;

// The bytes of texts and arrays a script holds, and the limit on them.
// Stores point back to the account they were charged to, so an account
// lives (reference-counted) until its script and the last of its stores are
// gone; TScriptMemoryRef is an owning handle.
class TScriptMemory {
 public:
  // 0: no limit.
  std::atomic<int64_t> Limit{0};
  // Bytes of the stores alive now.
  std::atomic<int64_t> Bytes{0};
  // Stores made so far (texts, arrays), and the bytes copied into texts.
  std::atomic<int64_t> Allocations{0};
  std::atomic<int64_t> CopiedBytes{0};

  // Counts N more bytes; beyond the limit raises EScriptMemoryLimit and
  // counts nothing.
  void Charge(int64_t N);
  void Credit(int64_t N) { Bytes.fetch_sub(N, std::memory_order_relaxed); }

  void Retain() { refs_.fetch_add(1, std::memory_order_relaxed); }
  void Release() {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

 private:
  std::atomic<int32_t> refs_{1};
};

class TScriptMemoryRef {
 public:
  TScriptMemoryRef() : p_(new TScriptMemory) {}
  ~TScriptMemoryRef() { p_->Release(); }
  TScriptMemoryRef(const TScriptMemoryRef&) = delete;
  TScriptMemoryRef& operator=(const TScriptMemoryRef&) = delete;
  TScriptMemory* operator->() const { return p_; }
  TScriptMemory* Get() const { return p_; }

 private:
  TScriptMemory* p_;
};

// Bytes of parsed code (statements, expression items, the source text)
// charged to a script's account for as long as the code lives: the charge
// keeps the account alive and gives the bytes back when it goes.
class TScriptCodeCharge {
 public:
  TScriptCodeCharge() = default;
  ~TScriptCodeCharge() { Clear(); }
  TScriptCodeCharge(const TScriptCodeCharge&) = delete;
  TScriptCodeCharge& operator=(const TScriptCodeCharge&) = delete;
  // Counts N more bytes to Account (the first account given stays);
  // beyond its limit raises EScriptMemoryLimit and counts nothing.
  void Add(TScriptMemory* Account, int64_t N) {
    if (N <= 0) return;
    if (!account_) {
      if (!Account) return;
      Account->Charge(N);
      Account->Retain();
      account_ = Account;
    } else {
      account_->Charge(N);
    }
    bytes_ += N;
  }
  // Gives back N of the bytes counted (at most all of them).
  void Credit(int64_t N) {
    if (!account_ || N <= 0) return;
    if (N > bytes_) N = bytes_;
    account_->Credit(N);
    bytes_ -= N;
  }
  // Gives back everything counted so far.
  void Clear() {
    if (!account_) return;
    account_->Credit(bytes_);
    account_->Release();
    account_ = nullptr;
    bytes_ = 0;
  }
  int64_t Bytes() const { return bytes_; }

 private:
  TScriptMemory* account_ = nullptr;
  int64_t bytes_ = 0;
};

// The account stores made on this thread are charged to (null: none).
inline thread_local TScriptMemory* tCurrentScriptMemory = nullptr;
inline TScriptMemory*& CurrentScriptMemory() { return tCurrentScriptMemory; }
// Makes Memory the thread's account while it lives (null leaves it).
class TScriptMemoryScope {
 public:
  explicit TScriptMemoryScope(TScriptMemory* Memory) : saved_(CurrentScriptMemory()) {
    if (Memory) CurrentScriptMemory() = Memory;
  }
  ~TScriptMemoryScope() { CurrentScriptMemory() = saved_; }
  TScriptMemoryScope(const TScriptMemoryScope&) = delete;
  TScriptMemoryScope& operator=(const TScriptMemoryScope&) = delete;

 private:
  TScriptMemory* saved_;
};
// Charges N bytes to the thread's account ahead of making something that
// large (EScriptMemoryLimit beyond the limit); Credit gives them back.
void ChargeScriptMemory(int64_t N);
void CreditScriptMemory(int64_t N);

// The shared store behind a text or array value.
struct TScriptStore {
  std::atomic<int32_t> Refs{1};
  uint8_t Kind = 0;  // 1 8-bit text, 2 wide text, 3 array
  TScriptMemory* Account = nullptr;
  int64_t Charged = 0;
};
// An 8-bit text store: Capacity bytes follow the header, Used of them
// written (values over the store read a prefix of those).
struct TScriptTextStore : TScriptStore {
  std::atomic<size_t> Used{0};
  size_t Capacity = 0;
  char* Data() { return reinterpret_cast<char*>(this + 1); }
  const char* Data() const { return reinterpret_cast<const char*>(this + 1); }
};

class TScriptValue {
 public:
  TScriptValue() = default;
  TScriptValue(const TScriptValue& o) : type_(o.type_), len_(o.len_), store_(o.store_), num_(o.num_) {
    if (store_) store_->Refs.fetch_add(1, std::memory_order_relaxed);
  }
  TScriptValue(TScriptValue&& o) noexcept : type_(o.type_), len_(o.len_), store_(o.store_), num_(o.num_) {
    o.store_ = nullptr;
    o.type_ = varEmpty;
  }
  TScriptValue& operator=(const TScriptValue& o) {
    if (o.store_) o.store_->Refs.fetch_add(1, std::memory_order_relaxed);
    TScriptStore* old = store_;
    type_ = o.type_;
    len_ = o.len_;
    num_ = o.num_;
    store_ = o.store_;
    if (old) Drop(old);
    return *this;
  }
  TScriptValue& operator=(TScriptValue&& o) noexcept {
    if (this == &o) return *this;
    TScriptStore* old = store_;
    type_ = o.type_;
    len_ = o.len_;
    num_ = o.num_;
    store_ = o.store_;
    o.store_ = nullptr;
    o.type_ = varEmpty;
    if (old) Drop(old);
    return *this;
  }
  ~TScriptValue() {
    if (store_) Drop(store_);
  }

  // --- construction by kind ---------------------------------------------
  static TScriptValue Null();
  static TScriptValue Integer(int32_t v) {
    TScriptValue r;
    r.type_ = varInteger;
    r.StoreNumber(v);
    return r;
  }
  static TScriptValue Int64(int64_t v) { return OfInt(varInt64, v); }
  // An integer of one of the codes 2, 3, 16 to 20; v is wrapped to it.
  static TScriptValue OfInt(TVarType t, int64_t v);
  static TScriptValue Boolean(bool v) {
    TScriptValue r;
    r.type_ = varBoolean;
    r.StoreNumber(v ? -1 : 0);
    return r;
  }
  // Makes this value empty in place.
  void Clear() {
    if (store_) Release();
    type_ = varEmpty;
    len_ = 0;
    StoreNumber(0);
  }
  // Makes this value the integer or boolean V in place.
  void SetInteger(int32_t V) {
    if (store_) Release();
    type_ = varInteger;
    len_ = 0;
    StoreNumber(V);
  }
  void SetBoolean(bool V) {
    if (store_) Release();
    type_ = varBoolean;
    len_ = 0;
    StoreNumber(V ? -1 : 0);
  }
  // Makes this value the double V in place.
  void SetDouble(double V) {
    if (store_) Release();
    type_ = varDouble;
    len_ = 0;
    StoreNumber(0);
    num_.d = V;
  }
  static TScriptValue Single(float v);
  static TScriptValue Double(double v);
  static TScriptValue Date(double v);
  static TScriptValue Extended(long double v);
  // Currency from its value times 10,000.
  static TScriptValue CurrencyScaled(int64_t scaled);
  static TScriptValue String(std::string_view v);
  // L's text followed by R's (both 8-bit texts). When L ends where its store
  // ends, R is written into the store's spare room (the store grows by
  // doubling) and the result shares it with L.
  static TScriptValue Concat(const TScriptValue& L, std::string_view R);
  // Appends R to this 8-bit text. A text whose store no other value shares
  // and that ends where its store ends is written into the store's spare
  // room without touching the reference count; any other text as Concat.
  void AppendText(std::string_view R);
  // The first N bytes (at most the length) of this 8-bit text, over the
  // same store.
  TScriptValue TextPrefix(size_t N) const;
  static TScriptValue Wide(WString v);
  static TScriptValue Array(TScriptArray items, TVarType element = varVariant);
  static TScriptValue Bytes(std::string_view bytes);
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
  // Holds a text or array store (a value Clear has work to do for).
  bool HoldsStore() const { return store_ != nullptr; }
  // No other value shares what this one holds.
  bool SoleHolder() const { return !store_ || store_->Refs.load(std::memory_order_acquire) == 1; }

  // Raw payloads; valid only for the matching codes.
  int64_t IntValue() const { return num_.i; }          // integers, boolean (0/-1), currency (scaled), range, object id
  double DoubleValue() const { return num_.d; }        // 4, 5, 7
  long double ExtendedValue() const { return num_.e; } // 10
  std::string_view StringValue() const {              // 256, byte arrays
    if (store_) return store_->Kind == 1 ? std::string_view(TextData(), len_) : std::string_view();
    return len_ != 0 && (type_ == varString || type_ == varByteArray) ? std::string_view(InlineText(), len_)
                                                                      : std::string_view();
  }
  const WString& WideValue() const;                    // 8
  const TScriptArray& ArrayItems() const;              // arrays other than bytes
  // Items for changing in place; unshares them first.
  TScriptArray& MutableArrayItems();
  // The items of an array of variants, or null (byte arrays, other values).
  inline const TScriptArray* ArrayItemsOrNull() const;
  // The same for changing one item in place when no other value shares
  // them (null when shared).
  inline TScriptArray* OwnArrayItems();
  // After the items got more room: charges the account for it.
  void ArrayResized();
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
  // Writes the number and clears the rest of its 16 bytes in one store, so
  // that a copy of the value, which reads all 16, need not wait for two.
  void StoreNumber(int64_t V) {
#if defined(__SSE2__)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&num_), _mm_cvtsi64_si128(V));
#else
    num_.i = V;
#endif
  }
  void Release() {
    TScriptStore* s = store_;
    store_ = nullptr;
    len_ = 0;
    Drop(s);
  }
  static void Drop(TScriptStore* S) {
    if (S->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1) Free(S);
  }
  static void Free(TScriptStore* S);
  const char* TextData() const { return static_cast<const TScriptTextStore*>(store_)->Data(); }
  // A text of at most kInlineText bytes lives in the value itself, in the
  // upper half of the number's 16 bytes (the lower half stays 0, as the
  // number of a text always is): made, copied and dropped without a store.
  static constexpr size_t kInlineText = 8;
  const char* InlineText() const { return reinterpret_cast<const char*>(&num_) + 8; }
  char* InlineText() { return reinterpret_cast<char*>(&num_) + 8; }

  // Laid out in 32 bytes: arrays hold their items by value.
  TVarType type_ = varEmpty;
  uint32_t len_ = 0;  // 8-bit texts: bytes used of the store, or held in the value
  TScriptStore* store_ = nullptr;
  union {
    int64_t i;
    double d;
    long double e;
  } num_{0};
};

// The shared store behind an array of variants.
struct TScriptArrayStore : TScriptStore {
  TScriptArray Items;
};

[[gnu::always_inline]] inline const TScriptArray* TScriptValue::ArrayItemsOrNull() const {
  return store_ && store_->Kind == 3 ? &static_cast<const TScriptArrayStore*>(store_)->Items : nullptr;
}

TScriptArray* TScriptValue::OwnArrayItems() {
  return store_ && store_->Kind == 3 && store_->Refs.load(std::memory_order_acquire) == 1
             ? &static_cast<TScriptArrayStore*>(store_)->Items
             : nullptr;
}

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
