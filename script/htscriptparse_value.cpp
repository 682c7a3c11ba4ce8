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

// Marked noreturn, as are the two helpers below, so a switch case can end in a call to one of them
// without a break or a return.
[[noreturn]] void CastError() { throw EVariantError("Invalid variant type cast"); }

// Names the target type in the message, which is why IntFor and FloatFor are handed the type
// wanted even where it does not change the result.
[[noreturn]] void NullError(TVarType to) {
  throw EVariantTypeCastError(
      fmt::format("Could not convert variant of type ({}) into type ({})", VarTypeName(varNull), VarTypeName(to)));
}

[[noreturn]] void InvalidOp() { throw EInvalidOp("Invalid floating point operation"); }

// Keeps the low bits that fit type t and reads them back with its sign: 300 as varByte gives 44,
// 200 as varShortInt gives -56, 40000 as varSmallint gives -25536. Other types, varInt64 among
// them, keep the value as it is.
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
  // The test is written as a negated "inside" so that NaN, which fails both comparisons, ends in
  // the error too. The bounds themselves are refused, so -2^63 does not pass.
  if (!(x > -9223372036854775808.0L && x < 9223372036854775808.0L)) InvalidOp();
  const long double r = std::nearbyint(x);  // the default rounding: ties to even
  // Rounding can reach the bound: where long double has a 64-bit mantissa, 2^63 - 0.5 passes the
  // first test and rounds up to 2^63, which the cast below could not hold.
  if (!(r > -9223372036854775808.0L && r < 9223372036854775808.0L)) InvalidOp();
  return int64_t(r);
}

// Integers written as the language writes them: sign, then "$" or "0x" for
// hexadecimal, "%" binary, "&" octal, or decimal digits; nothing else. An
// unsigned read rejects a minus sign and takes the whole 64-bit range.
bool ParseInteger(std::string_view s, bool isUnsigned, int64_t& out) {
  // The sign comes before the base prefix, so "-$10" is -16 and "$-10" is refused. On a false
  // return out is left untouched.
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
  // Refuses empty text, a lone sign and a prefix with no digit after it, such as "$" or "0x".
  if (i >= s.size()) return false;
  uint64_t v = 0;
  // The largest magnitude allowed. A negative number may go one further than a positive one, so
  // that -9223372036854775808 can be read. The limit holds for prefixed numbers too: a signed read
  // of "$FFFFFFFFFFFFFFFF" fails.
  const uint64_t limit = isUnsigned ? UINT64_MAX : (neg ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX));
  for (; i < s.size(); ++i) {
    const char c = s[i];
    unsigned d;
    if (c >= '0' && c <= '9') d = unsigned(c - '0');
    else if (c >= 'a' && c <= 'f') d = unsigned(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') d = unsigned(c - 'A' + 10);
    else return false;
    // Letters are turned into digits whatever the base, so this is what stops "12a" as decimal or
    // "%102" as binary.
    if (d >= base) return false;
    // Tests before multiplying, since v * base + d could wrap around and look small again. It is
    // the same as asking whether v * base + d would exceed limit.
    if (v > (limit - d) / base) return false;
    v = v * base + d;
  }
  // Negates in unsigned arithmetic: for a magnitude of 2^63 a signed negation would overflow.
  out = neg ? int64_t(0 - v) : int64_t(v);
  return true;
}

// A decimal number with optional sign, fraction and exponent. Thousand
// separators (",") are dropped first when allowed; blanks are not accepted.
bool ParseFloat(std::string_view s, bool dropThousands, long double& out, bool extended = false) {
  // Commas go wherever they stand, without a check of the grouping: "1,234.5" reads as 1234.5 and
  // "1,2,3" as 123.
  std::string t;
  t.reserve(s.size());
  for (char c : s)
    if (!(dropThousands && c == ',')) t += c;
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  // Counts the digits on both sides of the point together, so ".5" and "5." are numbers while "."
  // and "-" are not.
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
  // The whole text must have been used. The scan also keeps out the "inf" and "nan" spellings that
  // from_chars would take.
  if (i != t.size()) return false;
  const char* first = t.data();
  // from_chars accepts a leading minus but no plus. Reading *first is fine here because at least
  // one digit was found.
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
    // from_chars leaves its result unset when the number is out of range, so the sign of the
    // exponent picks the value: "1e400" gives infinity, "1e-400" zero, and a leading minus carries
    // over to either.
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

}  // namespace

// ---------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------

TScriptValue TScriptValue::Null() {
  TScriptValue v;
  v.type_ = varNull;
  return v;
}

// The one place where integers are cut to the width of their type; callers may pass a value that
// is too wide and get it wrapped.
TScriptValue TScriptValue::OfInt(TVarType t, int64_t value) {
  TScriptValue v;
  v.type_ = t;
  v.StoreNumber(WrapTo(t, value));
  return v;
}

// Held as a double, which represents any float exactly, so varSingle, varDouble and varDate can be
// read through the same field.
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

// Takes the amount already in ten-thousandths: 1.5 is passed as 15000.
TScriptValue TScriptValue::CurrencyScaled(int64_t scaled) {
  TScriptValue v;
  v.type_ = varCurrency;
  v.num_.i = scaled;
  return v;
}

namespace {

// The store for wide text, Kind 2. Kind 1 is a byte text and 3 an array; Free picks the type to
// destroy by this number, so it must match the object created.
struct TWideStore : TScriptStore {
  WString Text;
};

using TArrayStore = TScriptArrayStore;

// Ties a new store to the thread's account, charging Bytes first.
void Account(TScriptStore& S, int64_t Bytes) {
  // Without an account on this thread the store goes uncounted. Otherwise Charge comes first
  // because it may throw: the store has then not been tied to the account, and the caller's
  // unique_ptr frees it with nothing to credit.
  TScriptMemory* m = CurrentScriptMemory();
  if (!m) return;
  m->Charge(Bytes);
  m->Allocations.fetch_add(1, std::memory_order_relaxed);
  // The store keeps the account alive until Free has credited it, even if the thread has moved on
  // to another account by then.
  m->Retain();
  S.Account = m;
  S.Charged = Bytes;
}

// A text store with room for Capacity bytes, Used of them set from the parts.
TScriptTextStore* NewText(size_t Capacity, std::string_view A, std::string_view B = {}) {
  // Header and text share one block, hence the raw allocation and the placement new below. The
  // charge is made before allocating, so a request over the limit takes no memory, and it is
  // credited back if the allocation itself fails.
  const size_t bytes = sizeof(TScriptTextStore) + Capacity;
  TScriptMemory* m = CurrentScriptMemory();
  if (m) m->Charge(int64_t(bytes));
  void* raw;
  try {
    raw = ::operator new(bytes);
  } catch (...) {
    if (m) m->Credit(int64_t(bytes));
    throw;
  }
  auto* t = new (raw) TScriptTextStore();
  t->Kind = 1;
  t->Capacity = Capacity;
  if (m) {
    m->Allocations.fetch_add(1, std::memory_order_relaxed);
    m->CopiedBytes.fetch_add(int64_t(A.size() + B.size()), std::memory_order_relaxed);
    m->Retain();
    t->Account = m;
    t->Charged = int64_t(bytes);
  }
  if (!A.empty()) std::memcpy(t->Data(), A.data(), A.size());
  if (!B.empty()) std::memcpy(t->Data() + A.size(), B.data(), B.size());
  t->Used.store(A.size() + B.size(), std::memory_order_relaxed);
  return t;
}

// Counts the capacity rather than the size, since reserved room takes memory too. Text or arrays
// held by the items are charged by their own stores.
int64_t ArrayBytes(const TArrayStore& S) { return int64_t(sizeof(TArrayStore) + S.Items.capacity() * sizeof(TScriptValue)); }

// Takes over the items. The unique_ptr frees the array if the charge in Account throws.
TArrayStore* NewArray(TScriptArray Items) {
  auto a = std::make_unique<TArrayStore>();
  a->Kind = 3;
  a->Items = std::move(Items);
  Account(*a, ArrayBytes(*a));
  return a.release();
}

// Brings the charge of an array store up to the room its items take now.
void Recharge(TArrayStore& S) {
  // Works on the account the store was created under, not on the current thread's. If the extra
  // charge throws, Charged still holds the old figure, so a later credit matches what was really
  // charged.
  if (!S.Account) return;
  const int64_t now = ArrayBytes(S);
  if (now == S.Charged) return;
  if (now > S.Charged) S.Account->Charge(now - S.Charged);
  else S.Account->Credit(S.Charged - now);
  S.Charged = now;
}

}  // namespace


void TScriptMemory::Charge(int64_t N) {
  const int64_t limit = Limit.load(std::memory_order_relaxed);
  // Adds first and checks afterwards, so two threads cannot both pass the check on the same free
  // room. With a limit of 100 and 90 in use, a charge of 20 reaches 110, is taken back to 90 and
  // throws. A limit of 0 or less means no limit.
  const int64_t now = Bytes.fetch_add(N, std::memory_order_relaxed) + N;
  if (limit > 0 && N > 0 && now > limit) {
    Bytes.fetch_sub(N, std::memory_order_relaxed);
    throw EScriptMemoryLimit("Memory limit exceeded");
  }
}

// For memory held outside a script store. Nothing records the amount, so the caller must credit
// the same number back while the same account is current.
void ChargeScriptMemory(int64_t N) {
  if (TScriptMemory* m = CurrentScriptMemory()) m->Charge(N);
}

void CreditScriptMemory(int64_t N) {
  if (TScriptMemory* m = CurrentScriptMemory()) m->Credit(N);
}

void TScriptValue::Free(TScriptStore* S) {
  // Read before the store is destroyed, as both fields live in it.
  TScriptMemory* m = S->Account;
  const int64_t charged = S->Charged;
  switch (S->Kind) {
    case 1: {
      auto* t = static_cast<TScriptTextStore*>(S);
      // Mirrors NewText: an object built by placement new in a raw block needs its destructor
      // called by hand and the block freed on its own.
      t->~TScriptTextStore();
      ::operator delete(t);
      break;
    }
    case 2: delete static_cast<TWideStore*>(S); break;
    default: delete static_cast<TArrayStore*>(S); break;
  }
  if (m) {
    // Credit before Release: once the store's hold is given up, the account may no longer be there
    // to credit.
    m->Credit(charged);
    m->Release();
  }
}

// Array stores are charged by this size, so 1000 items count as 32000 bytes; a new field has to
// fit in the existing room.
static_assert(sizeof(TScriptValue) == 32, "a script value takes 32 bytes");

// Short text lives inside the value and longer text in a counted store; empty text has neither,
// just a length of 0.
TScriptValue TScriptValue::String(std::string_view s) {
  TScriptValue v;
  v.type_ = varString;
  if (!s.empty()) {
    if (s.size() <= kInlineText) {
      v.num_.i = 0;
      std::memcpy(v.InlineText(), s.data(), s.size());
    } else {
      // The length is kept in 32 bits, so longer text is refused here rather than cut short.
      if (s.size() > UINT32_MAX) throw EScriptMemoryLimit("Memory limit exceeded");
      v.store_ = NewText(s.size(), s);
    }
    v.len_ = uint32_t(s.size());
  }
  return v;
}

// Returns L followed by R without changing what L reads. It tries the cheapest way first: L
// itself, text inside the value, spare room in L's store, and last a new store.
TScriptValue TScriptValue::Concat(const TScriptValue& L, std::string_view R) {
  const std::string_view l = L.StringValue();
  TScriptValue v;
  v.type_ = varString;
  if (R.empty()) {
    v = L;
    // L may carry another type, such as a byte array, but the result of joining is a string.
    v.type_ = varString;
    return v;
  }
  const size_t need = l.size() + R.size();
  if (need < l.size() || need > UINT32_MAX) throw EScriptMemoryLimit("Memory limit exceeded");
  if (need <= kInlineText) {
    v.num_.i = 0;
    if (!l.empty()) std::memcpy(v.InlineText(), l.data(), l.size());
    std::memcpy(v.InlineText() + l.size(), R.data(), R.size());
    v.len_ = uint32_t(need);
    return v;
  }
  // Claims the room by moving Used from the end of L to the new end in one atomic step. Say L has
  // 100 bytes in a store with room for 150 and Used at 100: adding 10 sets Used to 110, and the
  // result shares the store with length 110 while L still reads 100. A second append to the same L
  // finds 110 instead of 100 and makes its own copy.
  if (L.store_ && L.store_->Kind == 1) {
    auto* t = static_cast<TScriptTextStore*>(L.store_);
    size_t used = L.len_;
    // Only the value that ends where the store ends may take its spare room.
    if (t->Capacity - L.len_ >= R.size() && t->Used.compare_exchange_strong(used, need)) {
      std::memcpy(t->Data() + L.len_, R.data(), R.size());
      if (t->Account) t->Account->CopiedBytes.fetch_add(int64_t(R.size()), std::memory_order_relaxed);
      t->Refs.fetch_add(1, std::memory_order_relaxed);
      v.store_ = t;
      v.len_ = uint32_t(need);
      return v;
    }
  }
  // Room to grow by half again: appends in a row copy each byte a bounded
  // number of times.
  const size_t capacity = need < 16 ? 16 : need + need / 2;
  // For 100 bytes needed the store gets room for 150, so the next 50 bytes can be appended in
  // place.
  v.store_ = NewText(capacity, l, R);
  v.len_ = uint32_t(need);
  return v;
}

void TScriptValue::AppendText(std::string_view R) {
  // With a single reference no other value can see the store or race for its room, so the text
  // grows in place without the atomic exchange that Concat needs.
  if (store_ && store_->Kind == 1 && !R.empty() && store_->Refs.load(std::memory_order_acquire) == 1) {
    auto* t = static_cast<TScriptTextStore*>(store_);
    const size_t need = size_t(len_) + R.size();
    // Used differs from the length when this value is a prefix of a longer text; such an append
    // goes through Concat, which copies.
    if (t->Used.load(std::memory_order_relaxed) == len_ && t->Capacity >= need && need <= UINT32_MAX) {
      std::memcpy(t->Data() + len_, R.data(), R.size());
      len_ = uint32_t(need);
      t->Used.store(need, std::memory_order_relaxed);
      type_ = varString;
      // A tally for tests, kept without a locked add (appends of two
      // threads at once to one account may count one of them short).
      if (TScriptMemory* m = t->Account)
        m->CopiedBytes.store(m->CopiedBytes.load(std::memory_order_relaxed) + int64_t(R.size()),
                             std::memory_order_relaxed);
      return;
    }
  }
  *this = Concat(*this, R);
}

// The first N bytes, or the value itself if it has no more than N. Short prefixes are copied so
// that they do not keep a large store alive; longer ones share the store and differ in length
// only. Used still marks the end of the longer text, so appending to the prefix makes a copy
// instead of overwriting the bytes after it.
TScriptValue TScriptValue::TextPrefix(size_t N) const {
  const std::string_view t = StringValue();
  if (N >= t.size()) return *this;
  if (N <= kInlineText || !store_) return String(t.substr(0, N));
  TScriptValue v(*this);
  v.len_ = uint32_t(N);
  return v;
}

// Empty text gets no store; WideValue then answers with its static empty string.
TScriptValue TScriptValue::Wide(WString s) {
  TScriptValue v;
  v.type_ = varOleStr;
  if (!s.empty()) {
    auto w = std::make_unique<TWideStore>();
    w->Kind = 2;
    w->Text = std::move(s);
    Account(*w, int64_t(sizeof(TWideStore) + w->Text.capacity() * sizeof(char16_t)));
    v.store_ = w.release();
  }
  return v;
}

TScriptValue TScriptValue::Array(TScriptArray items, TVarType element) {
  TScriptValue v;
  // The array flag joined with the element type, of which the low 12 bits are kept.
  v.type_ = TVarType(varArray | (element & 0x0FFF));
  v.store_ = NewArray(std::move(items));
  return v;
}

// Stored exactly like a string; the type alone tells them apart.
TScriptValue TScriptValue::Bytes(std::string_view bytes) {
  TScriptValue v = String(bytes);
  v.type_ = varByteArray;
  return v;
}

TScriptValue TScriptValue::Range(int32_t lo, int32_t hi) {
  TScriptValue v;
  v.type_ = varRange;
  // Packs both bounds into one number, lo in the upper 16 bits and hi in the lower: 2 and 5 give
  // 131077. A bound keeps its low 16 bits and loses the rest.
  v.num_.i = int32_t((uint32_t(uint16_t(lo)) << 16) | uint32_t(uint16_t(hi)));
  return v;
}

// Takes the id unchecked. AsType asks THtScriptObjects about an integer before it comes here.
TScriptValue TScriptValue::ObjectId(uint32_t id) {
  TScriptValue v;
  v.type_ = varObject;
  v.StoreNumber(id);
  return v;
}

// The reference points into the store, so it must not outlive it. A value without wide text gives
// a shared empty string rather than an error.
const WString& TScriptValue::WideValue() const {
  static const WString empty;
  return store_ && store_->Kind == 2 ? static_cast<const TWideStore*>(store_)->Text : empty;
}

const TScriptArray& TScriptValue::ArrayItems() const {
  static const TScriptArray empty;
  return store_ && store_->Kind == 3 ? static_cast<const TArrayStore*>(store_)->Items : empty;
}

// Gives the items for writing, after making sure that no other value shares them. A caller that
// resizes the array through the reference should call ArrayResized, or the new room is not charged
// until the next call here.
TScriptArray& TScriptValue::MutableArrayItems() {
  if (!store_ || store_->Kind != 3) {
    // A byte array or a scalar: start an array of variants in its place.
    TArrayStore* a = NewArray({});
    // The old store is dropped after the new array exists, so a memory-limit error leaves the
    // value as it was. The former content is discarded, not turned into an item.
    if (store_) Drop(store_);
    store_ = a;
    type_ = varArray;
    len_ = 0;
  } else if (store_->Refs.load(std::memory_order_acquire) > 1) {
    // Copy on write: the other holders keep the old items and this value goes on with its own.
    TArrayStore* a = NewArray(static_cast<TArrayStore*>(store_)->Items);
    Drop(store_);
    store_ = a;
  } else {
    Recharge(*static_cast<TArrayStore*>(store_));
  }
  return static_cast<TArrayStore*>(store_)->Items;
}

// May throw the memory-limit error when the array has grown; the items are already in place by
// then and stay there.
void TScriptValue::ArrayResized() {
  if (store_ && store_->Kind == 3) Recharge(*static_cast<TArrayStore*>(store_));
}

// ---------------------------------------------------------------------------
// Conversions
// ---------------------------------------------------------------------------

namespace {

// The integer of a value for target t (t decides how text is read and what
// the null error names).
int64_t IntFor(const TScriptValue& v, TVarType t) {
  const TVarType vt = v.VarType();
  // Returned without regard to the width of t; AsType passes the result to OfInt, which wraps it.
  if (IsIntegerVarType(vt) || vt == varBoolean || vt == varObject || vt == varRange) return v.IntValue();
  switch (vt) {
    case varEmpty: return 0;
    case varNull: NullError(t);
    case varSingle:
    case varDouble:
    case varDate: return FloatToInt(v.DoubleValue());
    case varExtended: return FloatToInt(v.ExtendedValue());
    // Back from ten-thousandths to units, then rounded to even: 25000 is 2.5 and gives 2, 35000 is
    // 3.5 and gives 4.
    case varCurrency: return FloatToInt(static_cast<long double>(v.IntValue()) / 10000.0L);
    case varString:
    case varOleStr: {
      const std::string s = vt == varString ? std::string(v.StringValue()) : WideToUtf8(v.WideValue());
      int64_t out;
      // The variant layer reads text for Byte and DWord without a sign; Word
      // takes one (and wraps).
      const bool isUnsigned = t == varByte || t == varLongWord;
      // Text must be a whole number, so "2.5" is a cast error although the double 2.5 converts.
      // "-1" fails for varByte but gives -1 for varWord, which OfInt turns into 65535.
      if (!ParseInteger(s, isUnsigned, out)) CastError();
      return out;
    }
    default: CastError();
  }
}

// The counterpart of IntFor for floats. Type t names the target in the null error and, when it is
// varExtended, has text read in full long double precision.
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
      if (!ParseFloat(vt == varString ? std::string(v.StringValue()) : WideToUtf8(v.WideValue()), true, out, t == varExtended))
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
      const std::string text = type_ == varString ? std::string(StringValue()) : WideToUtf8(WideValue());
      const std::string_view s = TrimControls(text);
      long double f;
      // Numbers are tried before words: "0" is false and "0.5" true. Commas are not dropped here,
      // so "1,000" is neither a number nor a word and ends in the cast error, as empty text does.
      if (ParseFloat(s, false, f)) return f != 0;
      if (AsciiEqualsIgnoreCase(s, std::string_view("true"))) return true;
      if (AsciiEqualsIgnoreCase(s, std::string_view("false"))) return false;
      CastError();
    }
    default:
      // Currency is left out because it is stored as a scaled integer; the next line tests it
      // without a conversion.
      if (IsFloatVarType(type_) && type_ != varCurrency) return FloatFor(*this, varBoolean) != 0;
      if (IsIntegerVarType(type_) || type_ == varBoolean || type_ == varCurrency) return num_.i != 0;
      CastError();
  }
}

std::string TScriptValue::ToString() const {
  switch (type_) {
    case varEmpty: return {};
    case varNull: NullError(varString);
    case varString: return std::string(StringValue());
    case varOleStr: return WideToUtf8(WideValue());
    case varBoolean: return num_.i ? "True" : "False";
    case varSingle:
    case varDouble: return FloatToScriptString(num_.d);
    // Narrowed to a double first, so digits beyond double precision do not show in the text.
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
  // Checked here because ToString would name varString as the target in its error.
  if (type_ == varNull) NullError(varOleStr);
  return Utf8ToWide(ToString());
}

int64_t TScriptValue::ToCurrencyScaled() const {
  if (type_ == varCurrency) return num_.i;
  if (IsIntegerVarType(type_) || type_ == varBoolean) {
    // Integers are scaled without going through floating point. The largest one accepted is
    // 922337203685477; beyond it the multiplication by 10000 would overflow.
    const int64_t limit = INT64_MAX / 10000;
    if (num_.i > limit || num_.i < -limit) CastError();
    return num_.i * 10000;
  }
  const long double x = FloatFor(*this, varCurrency) * 10000.0L;
  // The same range tests as in FloatToInt, repeated because a value out of range must end in the
  // cast error here, not in the invalid-operation error.
  if (!(x > -9223372036854775808.0L && x < 9223372036854775808.0L)) CastError();
  const long double r = std::nearbyint(x);
  if (!(r > -9223372036854775808.0L && r < 9223372036854775808.0L)) CastError();
  return int64_t(r);
}

double TScriptValue::ToDate() const {
  double d;
  if (type_ == varString || type_ == varOleStr) {
    const std::string text = type_ == varString ? std::string(StringValue()) : WideToUtf8(WideValue());
    if (!TryScriptStringToDateTime(text, d)) CastError();
    return d;
  }
  d = double(FloatFor(*this, varDate));
  // The upper bound is exclusive and one past HtMaxDateTime, so a fraction on top of the last
  // value is still accepted. NaN fails the test as well.
  if (!(d >= HtMinDateTime && d < HtMaxDateTime + 1)) CastError();
  return d;
}

TScriptValue TScriptValue::AsType(TVarType t) const {
  // Asking for varEmpty or varVariant means "leave as is" and does not clear the value. The checks
  // below run in order: null and arrays are settled before the scalar conversions.
  if (t == varEmpty || t == varVariant || t == type_) return *this;
  if (t == varNull) return Null();
  if (type_ == varNull) NullError(t);
  if (IsArray()) {
    if (t == varArray) {
      TScriptArray items;
      // A byte array holds packed bytes instead of items, so it is unpacked into one varByte value
      // per byte.
      if (type_ == varByteArray)
        for (unsigned char b : StringValue()) items.push_back(OfInt(varByte, b));
      else
        items = ArrayItems();
      return Array(std::move(items));
    }
    CastError();
  }
  // Rounds or parses first, then wraps: 2.5 becomes 2, and the text "70000" as varSmallint becomes
  // 4464.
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
      // An empty value becomes the id 0 without a check. Otherwise a varInteger is required and
      // must be a valid id; other types, wider integers included, are a cast error.
      if (type_ == varEmpty) return ObjectId(0);
      if (type_ == varInteger && THtScriptObjects::IsValidId(uint32_t(num_.i))) return ObjectId(uint32_t(num_.i));
      if (type_ == varInteger) throw EHtScriptException("Invalid object reference");
      CastError();
    }
    default: CastError();
  }
}

bool TScriptValue::SameAs(const TScriptValue& o) const {
  // No conversion is made: an integer 1 and a double 1.0 are not the same, nor are arrays with
  // different element types.
  if (type_ != o.type_) return false;
  switch (type_) {
    case varEmpty:
    case varNull: return true;
    case varSingle:
    case varDouble:
    // Compared as floats, so a NaN is not the same as itself, while 0 and -0 are.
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
        // Goes through SameAs again, so nested arrays are compared by content and their items must
        // match in type too.
        for (size_t i = 0; i < a.size(); ++i)
          if (!a[i].SameAs(b[i])) return false;
        return true;
      }
      return num_.i == o.num_.i;
  }
}

}  // namespace ht
