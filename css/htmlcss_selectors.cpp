// Compound selectors: their parts, compilation into one matching operation
// and specificity. A single compound's compilation is defined beside the
// parser, which compiles each compound as it builds it.
#include <algorithm>
#include <array>
#include <type_traits>
#include <climits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "css/htmlcss_selectors.h"
#include "base/htdictionary.h"
#include "base/htutils_text.h"
#include "css/htmlcss_text.h"

namespace ht {

TCSSSelector::~TCSSSelector() = default;

void TCSSSelector::AddClass(std::string_view Name) { AddClass(WStringView(Utf8ToWide(Name))); }

void TCSSSelector::AddClass(WStringView Name) {
  TCSSClassRec& rec = Classes.emplace_back(this);
  rec.Name = AsciiLowerCopy(CSSTrim(Name));
  rec.Hash = RSHash(rec.Name);
}

namespace {

// RSHash in closed form. With a(j) = 63689 * 378551^j the hash of
// c(0) ... c(n-1) is the sum of c(i) * a(i+1) * ... * a(n-1). Every a(j) is
// odd, so the products Q(k) = a(0) * ... * a(k-1) can be divided by modulo
// 2^32: the hash is Q(n) * (the sum of c(i) / Q(i+1)). The terms of that
// sum do not depend on each other, which lets eight characters be taken at
// a time, where the hash's own definition needs one multiplication after
// the other.
constexpr size_t kTableChars = 64;

constexpr uint32_t OddInverse(uint32_t A) {
  uint32_t x = A;  // right in the lowest 3 bits; each step doubles them
  for (int i = 0; i < 5; ++i) x *= 2 - A * x;
  return x;
}

struct TRSHashTables {
  uint32_t Prefix[kTableChars + 1];  // Q(k)
  uint32_t Inverse[kTableChars];     // 1 / Q(i + 1)
  // The same split into 16-bit halves for SSE2's 16-bit products.
  alignas(16) uint16_t InverseLow[kTableChars];
  alignas(16) uint16_t InverseHigh[kTableChars];
};

constexpr TRSHashTables kRSHash = [] {
  TRSHashTables t{};
  uint32_t q = 1, a = 63689;
  t.Prefix[0] = 1;
  for (size_t k = 1; k <= kTableChars; ++k) {
    q *= a;
    a *= 378551u;
    t.Prefix[k] = q;
    const uint32_t inverse = OddInverse(q);
    t.Inverse[k - 1] = inverse;
    t.InverseLow[k - 1] = uint16_t(inverse);
    t.InverseHigh[k - 1] = uint16_t(inverse >> 16);
  }
  return t;
}();

#if defined(__SSE2__)
// Lane masks for characters counted twice: from kKeepFrom + 8 - K, the
// first K lanes are cleared. A cleared character adds nothing to the hash
// and is no capital.
alignas(16) constexpr uint16_t kKeepFrom[16] = {0, 0, 0, 0, 0, 0, 0, 0,
                                                0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};

// Adds the terms of the eight characters C, ASCII capitals lower-cased, at
// the positions whose inverse halves are Lo and Hi to Acc, and marks
// capitals among them in Caps.
inline void AddClassTerms(__m128i C, __m128i Lo, __m128i Hi, __m128i& Acc, __m128i& Caps) {
  const __m128i fromA = _mm_sub_epi16(C, _mm_set1_epi16(short(u'A')));
  const __m128i capital = _mm_cmpeq_epi16(_mm_subs_epu16(fromA, _mm_set1_epi16(25)), _mm_setzero_si128());
  Caps = _mm_or_si128(Caps, capital);
  C = _mm_add_epi16(C, _mm_and_si128(capital, _mm_set1_epi16(0x20)));
  // c * inverse modulo 2^32 lane by lane: the low half of the product
  // and, modulo 2^16, its high half.
  const __m128i low = _mm_mullo_epi16(C, Lo);
  const __m128i high = _mm_add_epi16(_mm_mulhi_epu16(C, Lo), _mm_mullo_epi16(C, Hi));
  Acc = _mm_add_epi32(Acc, _mm_unpacklo_epi16(low, high));
  Acc = _mm_add_epi32(Acc, _mm_unpackhi_epi16(low, high));
}

inline __m128i Load8(const uint16_t* P) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(P)); }
inline __m128i Load4(const void* P) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(P)); }
#endif

// RSHash of [P, P + N) with ASCII capitals lower-cased, N at most
// kTableChars; Capitals tells whether a character is an ASCII capital.
uint32_t ClassHash(const WChar* P, size_t N, bool& Capitals) {
  uint32_t sum = 0;
  size_t i = 0;
  bool capitals = false;
#if defined(__SSE2__)
  if (N >= 4) {
    __m128i acc = _mm_setzero_si128(), caps = _mm_setzero_si128();
    const uint16_t* lowTable = kRSHash.InverseLow;
    const uint16_t* highTable = kRSHash.InverseHigh;
    if (N >= 8) {
      for (; i + 8 <= N; i += 8)
        AddClassTerms(Load8(reinterpret_cast<const uint16_t*>(P) + i), Load8(lowTable + i), Load8(highTable + i),
                      acc, caps);
      if (i < N) {
        // The last eight characters, without those counted already.
        const size_t from = N - 8;
        const __m128i c =
            _mm_and_si128(Load8(reinterpret_cast<const uint16_t*>(P) + from), Load8(kKeepFrom + 8 - (i - from)));
        AddClassTerms(c, Load8(lowTable + from), Load8(highTable + from), acc, caps);
      }
    } else {
      // The first four characters and the last four, without those of the
      // last four that the first four hold.
      const size_t from = N - 4;
      const __m128i keep = _mm_unpacklo_epi64(_mm_set1_epi32(-1), Load4(kKeepFrom + 8 - (4 - from)));
      const __m128i c = _mm_and_si128(_mm_unpacklo_epi64(Load4(P), Load4(P + from)), keep);
      AddClassTerms(c, _mm_unpacklo_epi64(Load4(lowTable), Load4(lowTable + from)),
                    _mm_unpacklo_epi64(Load4(highTable), Load4(highTable + from)), acc, caps);
    }
    acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(1, 0, 3, 2)));
    acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(2, 3, 0, 1)));
    Capitals = _mm_movemask_epi8(caps) != 0;
    return kRSHash.Prefix[N] * uint32_t(_mm_cvtsi128_si32(acc));
  }
#endif
  for (; i < N; ++i) {
    uint32_t c = P[i];
    const bool capital = c - u'A' < 26u;
    c += capital ? 0x20 : 0;
    sum += c * kRSHash.Inverse[i];
    capitals |= capital;
  }
  Capitals = capitals;
  return kRSHash.Prefix[N] * sum;
}

static_assert(OddInverse(63689u) * 63689u == 1u);

}  // namespace

void TCSSSelector::ShareClass(WStringView Name, TCSSTextStore* Store) {
  // Class tokens hardly ever begin or end with white space (only through
  // escapes).
  const WStringView trimmed = Name.empty() || (Name.front() > 0x20 && Name.back() > 0x20) ? Name : CSSTrim(Name);
  const size_t n = trimmed.size();
  if (n > kTableChars) [[unlikely]] {
    AddClass(trimmed);
    return;
  }
  bool capitals = false;
  const uint32_t h = ClassHash(trimmed.data(), n, capitals);
  TCSSClassRec& rec = Classes.emplace_back(this);
  rec.Hash = h;
  if (!capitals) {
    rec.Name.SetView(trimmed.data(), n);
  } else if (Store) {
    // The lower-cased name is kept by the store beside the source text.
    WChar* lower = Store->Room(n);
    for (size_t i = 0; i < n; ++i) lower[i] = AsciiLower(trimmed[i]);
    rec.Name.SetView(lower, n);
  } else {
    rec.Name = AsciiLowerCopy(trimmed);
  }
}

namespace {

// A pseudo-class keyword packed for look-up: its ASCII letters, any case,
// five bits each, dashes left out; 0 for a keyword with any other character
// or too long for a pseudo-class name. Equal keys mean the same keyword
// as the enumeration's name look-up compares them.
constexpr size_t kMaxPseudoLetters = 12;
template <class CharT>
constexpr uint64_t PseudoKey(std::basic_string_view<CharT> S) {
  uint64_t key = 0;
  for (const CharT ch : S) {
    if (ch == CharT('-')) continue;
    // Any character but a letter, ASCII or not, lands past 'z' - 'a'.
    const uint32_t l = (uint32_t(static_cast<std::make_unsigned_t<CharT>>(ch)) | 0x20) - 'a';
    // Once the key holds kMaxPseudoLetters letters, the first stands in its
    // top five bits: no letter more fits.
    if (l >= 26 || key >> (5 * (kMaxPseudoLetters - 1)) != 0) return 0;
    key = key << 5 | (l + 1);
  }
  return key;
}

// The pseudo-class names after their prefix "pc" by key, in an open
// addressing table (the names without the prefix, and pcNone, which no
// keyword names, are left out): a name is found in a probe or two instead
// of a scan of every name.
constexpr size_t kPseudoSlots = 64;
constexpr size_t PseudoSlot(uint64_t Key) { return size_t((Key * 0x9E3779B97F4A7C15ull) >> 58); }

struct TPseudoTable {
  uint64_t Keys[kPseudoSlots]{};
  TCSSPseudoClass Pseudo[kPseudoSlots]{};
};

constexpr TPseudoTable kPseudoTable = [] {
  constexpr auto names = HtEnumNames(TCSSPseudoClass{});
  static_assert(names.size() < kPseudoSlots / 2);
  TPseudoTable t;
  for (size_t i = 0; i < names.size(); ++i) {
    const auto pseudo = TCSSPseudoClass(i);
    if (pseudo == TCSSPseudoClass::pcNone || names[i].size() <= 2 || names[i].substr(0, 2) != "pc") continue;
    const uint64_t key = PseudoKey(names[i].substr(2));
    if (key == 0) throw "a pseudo-class name that has no key";
    size_t slot = PseudoSlot(key);
    while (t.Keys[slot] != 0) {
      if (t.Keys[slot] == key) throw "two pseudo-class names with one key";
      slot = (slot + 1) % kPseudoSlots;
    }
    t.Keys[slot] = key;
    t.Pseudo[slot] = pseudo;
  }
  return t;
}();

template <class CharT>
TCSSPseudoClass PseudoClassOf(std::basic_string_view<CharT> Name) {
  const uint64_t key = PseudoKey(Name);
  if (key != 0)
    for (size_t slot = PseudoSlot(key); kPseudoTable.Keys[slot] != 0; slot = (slot + 1) % kPseudoSlots)
      if (kPseudoTable.Keys[slot] == key) return kPseudoTable.Pseudo[slot];
  return TCSSPseudoClass::pcUnknown;
}

}  // namespace

void TCSSSelector::AddPseudoClass(std::string_view Name, const TCSSToken* Argument) {
  AddPseudoClass(PseudoClassOf(Name), Argument);
}

void TCSSSelector::AddPseudoClass(WStringView Name, const TCSSToken* Argument) {
  AddPseudoClass(PseudoClassOf(Name), Argument);
}

void TCSSSelector::AddPseudoClass(TCSSPseudoClass pseudo, const TCSSToken* Argument) {
  if (PseudoClasses.Contains(pseudo)) return;
  PseudoClasses.Include(pseudo);
  ++PseudoClassCount;
  if (FirstPseudoClass == TCSSPseudoClass::pcNone) FirstPseudoClass = pseudo;
  if (!Argument) return;
  if (CSSTextIs(Argument->Text, "odd")) {
    NthArgument = -1;
  } else if (CSSTextIs(Argument->Text, "even")) {
    NthArgument = -2;
  } else {
    const bool numeric = Argument->TokenType == TCSSTokenType::ctNumber ||
                         Argument->TokenType == TCSSTokenType::ctPercentage ||
                         Argument->TokenType == TCSSTokenType::ctDimension;
    NthArgument = numeric ? int32_t(std::clamp<int64_t>(RoundEven(Argument->Number), INT32_MIN, INT32_MAX)) : 0;
  }
}

void TCSSSelector::Compile() {
  // The chain is compiled from the subject to the left without recursion,
  // so a long chain costs no stack.
  for (TCSSSelector* s = this; s; s = s->Next.get()) s->CompileCompound();
}

int32_t TCSSSelector::GetSpecificity() const {
  int64_t sum = 0;
  for (const TCSSSelector* s = this; s; s = s->Next.get()) sum += s->CompoundSpecificity();
  return int32_t(std::min<int64_t>(sum, INT32_MAX));
}

}  // namespace ht
