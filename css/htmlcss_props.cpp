#include "css/htmlcss_props.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/htutils_text.h"

namespace ht {

namespace {

std::unique_ptr<TCSSPropertyDictionary>& PropertyStore() {
  static std::unique_ptr<TCSSPropertyDictionary> store;
  return store;
}

// One row of the table, made from a line of the property list, in its
// order (every longhand before its shorthand). Members are separated by
// spaces.
struct TPropRow {
  const char16_t* Name;
  uint8_t Id;
  TCSSPropKind Kind;
  bool Inherited;
  uint8_t Base;
  bool Layout;
  const TCSSKeywordType* Keywords;
  const char* Prefix;
  const char16_t* Members;
};

constexpr bool Y = true, n = false;

// The keyword enumeration E's descriptor; null for void.
template <class E>
constexpr const TCSSKeywordType* T() {
  if constexpr (std::is_void_v<E>)
    return nullptr;
  else
    return CSSKeywordType<E>();
}

// Members as the rows keep them: null for none.
constexpr const char16_t* MembersOrNull(const char16_t* Members) { return *Members ? Members : nullptr; }

#define HT_CSS_PROP_ROW(CssName, Name, Id, Kind, Inherited, Base, Layout, Keywords, Prefix, Members)    \
  {u"" CssName, Id, TCSSPropKind::pk##Kind, Inherited, uint8_t(TCSSPercentBase::pb##Base), Layout, T<Keywords>(), \
   Prefix, MembersOrNull(u"" Members)},
constexpr TPropRow kRows[] = {HT_CSS_PROPERTIES(HT_CSS_PROP_ROW)};
#undef HT_CSS_PROP_ROW

// Whether the row name Name is the N characters at P.
constexpr bool NameIs(const char16_t* Name, const char16_t* P, size_t N) {
  for (size_t i = 0; i < N; ++i)
    if (Name[i] != P[i]) return false;
  return Name[N] == 0;
}
constexpr bool RowIdsAreUnique() {
  for (size_t r = 0; r < std::size(kRows); ++r)
    for (size_t e = 0; e < r; ++e)
      if (kRows[e].Id == kRows[r].Id) return false;
  return true;
}
constexpr bool RowNamesAreUnique() {
  for (size_t r = 0; r < std::size(kRows); ++r)
    for (size_t e = 0; e < r; ++e)
      if (NameIs(kRows[e].Name, kRows[r].Name, std::char_traits<char16_t>::length(kRows[r].Name))) return false;
  return true;
}
// Every member of a shorthand is the name of a row before it, so that it is
// registered when the shorthand looks it up.
constexpr bool MembersComeFirst() {
  for (size_t r = 0; r < std::size(kRows); ++r) {
    for (const char16_t* m = kRows[r].Members; m && *m;) {
      size_t n = 0;
      while (m[n] && m[n] != u' ') ++n;
      bool found = false;
      for (size_t e = 0; e < r && !found; ++e) found = NameIs(kRows[e].Name, m, n);
      if (!found) return false;
      m += m[n] ? n + 1 : n;
    }
  }
  return true;
}
static_assert(RowIdsAreUnique(), "two properties of the list share an id");
static_assert(RowNamesAreUnique(), "two properties of the list share a name");
static_assert(MembersComeFirst(), "a shorthand names a member that is not listed before it");
// Declarations whose name starts with "-" (custom properties, vendor
// prefixes) are prepared without looking the name up in the table.
constexpr bool NoNameStartsWithDash() {
  for (const TPropRow& row : kRows)
    if (row.Name[0] == u'-') return false;
  return true;
}
static_assert(NoNameStartsWithDash(), "a property of the list starts with \"-\"");

// The names of the table find their rows through a perfect hash chosen at
// compile time: the length and the first and last four characters, read
// as two words, pick one of kSlotCount slots, and the same words confirm a
// name of up to eight characters (longer ones are compared whole). Looking
// up a declaration's property is thereby a few instructions instead of a
// hash over every character and a probe.
constexpr size_t kRowCount = std::size(kRows);
constexpr unsigned kSlotBits = 11;
constexpr size_t kSlotCount = size_t(1) << kSlotBits;
constexpr uint8_t kNoRow = 0xFF;
static_assert(kRowCount < kNoRow);

// The first four characters of a name of at least two (fewer are padded
// with zeros), and the last four of a name of at least four (else 0), in
// the order a little-endian load of them gives.
struct TNameWords {
  uint64_t Head = 0, Tail = 0;
};
constexpr uint64_t Chars4(const char16_t* P) {
  return uint64_t(P[0]) | uint64_t(P[1]) << 16 | uint64_t(P[2]) << 32 | uint64_t(P[3]) << 48;
}
constexpr TNameWords NameWordsOf(const char16_t* P, size_t N) {
  if (N >= 4) return {Chars4(P), Chars4(P + N - 4)};
  return {uint64_t(P[0]) | uint64_t(P[1]) << 16 | (N > 2 ? uint64_t(P[2]) << 32 : 0), 0};
}
inline TNameWords LoadNameWords(const char16_t* P, size_t N) {
  if (N < 4) return NameWordsOf(P, N);
  TNameWords w;
  std::memcpy(&w.Head, P, 8);
  std::memcpy(&w.Tail, P + N - 4, 8);
  return w;
}
static_assert(std::endian::native == std::endian::little, "name words are read as little-endian loads");

constexpr uint32_t NameMix(const TNameWords& W, size_t N) {
  return uint32_t((W.Head * 0x9E3779B97F4A7C15ull ^ W.Tail * 0xC2B2AE3D27D4EB4Full ^ uint64_t(N) * 0x165667B19E3779F9ull) >>
                  32);
}
constexpr size_t SlotOf(uint32_t Mix, uint32_t Seed) { return (Mix * Seed) >> (32 - kSlotBits); }

constexpr size_t RowNameLength(size_t Row) { return std::char_traits<char16_t>::length(kRows[Row].Name); }
constexpr TNameWords RowWords(size_t Row) { return NameWordsOf(kRows[Row].Name, RowNameLength(Row)); }

// The first odd multiplier that gives every row a slot of its own.
constexpr uint32_t FindSeed() {
  std::array<uint32_t, kRowCount> mixes{};
  for (size_t r = 0; r < kRowCount; ++r) mixes[r] = NameMix(RowWords(r), RowNameLength(r));
  for (uint32_t seed = 1; seed < 100000; seed += 2) {
    std::array<bool, kSlotCount> used{};
    bool ok = true;
    for (size_t r = 0; r < kRowCount && ok; ++r) {
      const size_t slot = SlotOf(mixes[r], seed);
      ok = !used[slot];
      used[slot] = true;
    }
    if (ok) return seed;
  }
  return 0;
}
constexpr uint32_t kSeed = FindSeed();
static_assert(kSeed != 0, "no perfect hash for the property names");

// The row of each slot (kNoRow for none), a byte a slot; the rest of what
// a look-up reads is the row's key below.
struct TRowSlots {
  std::array<uint8_t, kSlotCount> Row{};
};
constexpr TRowSlots MakeRowSlots() {
  TRowSlots t;
  for (auto& r : t.Row) r = kNoRow;
  for (size_t r = 0; r < kRowCount; ++r) t.Row[SlotOf(NameMix(RowWords(r), RowNameLength(r)), kSeed)] = uint8_t(r);
  return t;
}
constexpr TRowSlots kRowSlots = MakeRowSlots();

// What a look-up of a row's name reads, in one cache line per row: the
// name's first kKeyChars characters (zero-padded, so that their first word
// is the name's first word), its last word, its length and the record
// registered for it (null before registration). Only the few longer names
// compare the rest with the row's own text.
constexpr size_t kKeyChars = 20;
struct alignas(64) TRowKey {
  char16_t Chars[kKeyChars] = {};
  uint64_t Tail = 0;
  TCSSPropRec* Record = nullptr;
  uint8_t Length = 0;
};
static_assert(sizeof(TRowKey) == 64);
struct TRowKeys {
  std::array<TRowKey, kRowCount> Keys{};
  // Whether a name beyond the table was registered.
  bool HasOtherNames = false;
};
constexpr TRowKeys MakeRowKeys() {
  TRowKeys t;
  for (size_t r = 0; r < kRowCount; ++r) {
    TRowKey& k = t.Keys[r];
    k.Length = uint8_t(RowNameLength(r));
    for (size_t i = 0; i < k.Length && i < kKeyChars; ++i) k.Chars[i] = kRows[r].Name[i];
    k.Tail = RowWords(r).Tail;
  }
  return t;
}
constinit TRowKeys gRowKeys = MakeRowKeys();
// The first word of a key's characters is its row's first name word.
constexpr bool RowKeysHoldHeads() {
  const TRowKeys t = MakeRowKeys();
  for (size_t r = 0; r < kRowCount; ++r)
    if (Chars4(t.Keys[r].Chars) != RowWords(r).Head) return false;
  return true;
}
static_assert(RowKeysHoldHeads());

// Forgets the rows' records (the property store is gone or made anew).
void ClearRowRecords() {
  for (TRowKey& k : gRowKeys.Keys) k.Record = nullptr;
  gRowKeys.HasOtherNames = false;
}

// The table's names are lower case: a name with capitals is never one of
// them, whatever it folds to.
constexpr bool RowNamesAreLowerCase() {
  for (const TPropRow& row : kRows)
    for (const char16_t* c = row.Name; *c; ++c)
      if (*c >= u'A' && *c <= u'Z') return false;
  return true;
}
static_assert(RowNamesAreLowerCase());

// No table name is a custom property's: declarations named "--..." are
// prepared without looking the table up.
constexpr bool NoRowNameIsCustom() {
  for (const TPropRow& row : kRows)
    if (row.Name[0] == u'-' && row.Name[1] == u'-') return false;
  return true;
}
static_assert(NoRowNameIsCustom());

// Whether the N >= 2 characters at A and B are the same, compared a word
// at a time (the last word overlapping the one before it).
inline bool SameChars(const char16_t* A, const char16_t* B, size_t N) {
  const auto* a = reinterpret_cast<const unsigned char*>(A);
  const auto* b = reinterpret_cast<const unsigned char*>(B);
  const size_t bytes = N * sizeof(char16_t);
  if (bytes < 8) {
    uint32_t x0, y0, x1, y1;
    std::memcpy(&x0, a, 4);
    std::memcpy(&y0, b, 4);
    std::memcpy(&x1, a + bytes - 4, 4);
    std::memcpy(&y1, b + bytes - 4, 4);
    return ((x0 ^ y0) | (x1 ^ y1)) == 0;
  }
  uint64_t x, y;
  for (size_t i = 0; i + 8 < bytes; i += 8) {
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) return false;
  }
  std::memcpy(&x, a + bytes - 8, 8);
  std::memcpy(&y, b + bytes - 8, 8);
  return x == y;
}

// The row named Name exactly, or kNoRow.
[[gnu::always_inline]] inline uint8_t RowOf(WStringView Name) {
  const size_t n = Name.size();
  if (n < 2) return kNoRow;
  const TNameWords words = LoadNameWords(Name.data(), n);
  const uint8_t row = kRowSlots.Row[SlotOf(NameMix(words, n), kSeed)];
  if (row == kNoRow) return kNoRow;
  const TRowKey& key = gRowKeys.Keys[row];
  uint64_t head;
  std::memcpy(&head, key.Chars, 8);
  if (key.Length != n || head != words.Head || key.Tail != words.Tail) return kNoRow;
  if (n <= 8) return row;
  // The characters between the first and the last four: up to eight in
  // two words that may overlap, more in a loop.
  const char16_t* a = n <= kKeyChars ? key.Chars : kRows[row].Name;
  const char16_t* b = Name.data();
  uint64_t x0, y0, x1, y1;
  std::memcpy(&x0, a + 4, 8);
  std::memcpy(&y0, b + 4, 8);
  std::memcpy(&x1, a + n - 8, 8);
  std::memcpy(&y1, b + n - 8, 8);
  if (((x0 ^ y0) | (x1 ^ y1)) != 0) return kNoRow;
  return n <= 16 || SameChars(a + 7, b + 7, n - 15) ? row : kNoRow;
}

// Copies the N <= 16 characters at P to Out: two fixed-size copies of the
// first and the last characters, which overlap, instead of a loop.
inline void CopyShort(uint16_t* Out, const WChar* P, size_t N) {
  if (N >= 8) {
    std::memcpy(Out, P, 16);
    std::memcpy(Out + N - 8, P + N - 8, 16);
  } else if (N >= 4) {
    std::memcpy(Out, P, 8);
    std::memcpy(Out + N - 4, P + N - 4, 8);
  } else if (N >= 2) {
    std::memcpy(Out, P, 4);
    std::memcpy(Out + N - 2, P + N - 2, 4);
  } else if (N == 1) {
    Out[0] = P[0];
  }
}

// The slot of a packed keyword in a table of 2^(64 - Shift) slots.
inline size_t PackedSlot(uint64_t Low, uint64_t High, uint32_t Length, uint32_t Shift) {
  return size_t(((Low + High * 0xC2B2AE3D27D4EB4Full + Length) * 0x9E3779B97F4A7C15ull) >> Shift);
}

// Property ids whose declarations keep the default apply hook, as a bit
// per id.
struct TDefaultHookIds {
  uint64_t Bits[4] = {};
  constexpr TDefaultHookIds() {
    using namespace cssprop;
    constexpr uint8_t kIds[] = {Position, Transition, TextDecorationLine, TextDecoration, FontStyle, BackgroundColor,
                                BackgroundImage, BackgroundPositionX, BackgroundPositionY, BackgroundPosition,
                                BackgroundAttachment, BackgroundSize, Visibility, ZIndex, Direction, WordWrap,
                                WordBreak, Zoom, Hyphens, Animation, AnimationName, AnimationDuration,
                                AnimationTimingFunction, Clear, CounterReset, CounterIncrement, TransitionDuration,
                                // The SVG subsystem's properties, which are not in the list yet.
                                124, 125, 126, 128, 129, 130, 132, 134, 135, 136, 137, 138, 139, 140};
    for (const uint8_t id : kIds) Bits[id >> 6] |= uint64_t(1) << (id & 63);
  }
};
constexpr TDefaultHookIds kDefaultHookIds;

}  // namespace

TCSSPropRec* TCSSPropRec::SetKeywords(std::string_view Prefix, const TCSSKeywordType* Type) {
  KeywordPrefix = std::string(Prefix);
  KeywordType = Type;
  Keywords_.clear();
  LongestKeyword_ = 0;
  HasDashedNames_ = false;
  KeywordsFor_ = Type;
  KeywordsPrefix_ = KeywordPrefix;
  Packed_.clear();
  if (!Type) return this;
  for (size_t k = 0; k < Type->ValueNames.size(); ++k) {
    const std::string_view name = Type->ValueNames[k];
    // A name without the prefix, or with a "-" (which a keyword never
    // matches: its own are skipped), can never match.
    if (!AsciiEqualsIgnoreCase(name.substr(0, Prefix.size()), Prefix)) continue;
    const std::string_view rest = name.substr(Prefix.size());
    if (rest.find('-') != std::string_view::npos) continue;
    TKeyword keyword{std::string(rest), int(k)};
    for (char& c : keyword.Name) c = AsciiLower(c);
    LongestKeyword_ = std::max(LongestKeyword_, keyword.Name.size());
    Keywords_.push_back(std::move(keyword));
  }
  // The names' usual spellings with "-" before each word after the first
  // ("inline-block" for InlineBlock), up to kPackedKeyword characters, so
  // that MatchKeyword finds such a keyword without taking its "-" out.
  // Each is filed with the ordinal the keyword has without its "-".
  std::vector<std::pair<std::string, std::string_view>> dashed;  // and the name without "-"
  for (const TKeyword& k : Keywords_) {
    const std::string_view rest = Type->ValueNames[size_t(k.Ordinal)].substr(Prefix.size());
    std::string spelled;
    for (size_t i = 0; i < rest.size(); ++i) {
      if (i > 0 && rest[i] >= 'A' && rest[i] <= 'Z') spelled += '-';
      spelled += AsciiLower(rest[i]);
    }
    if (spelled.size() != k.Name.size() && spelled.size() <= kPackedKeyword) dashed.emplace_back(spelled, k.Name);
  }
  HasDashedNames_ = !dashed.empty();
  unsigned bits = 2;
  while ((size_t(1) << bits) < 2 * (Keywords_.size() + dashed.size())) ++bits;
  PackedShift_ = 64 - bits;
  Packed_.assign(size_t(1) << bits, TPackedKeyword());
  // Files Name (at most kPackedKeyword characters) under Ordinal, unless
  // the name is there already.
  auto file = [this](std::string_view Name, int Ordinal) {
    char bytes[kPackedKeyword] = {};
    std::memcpy(bytes, Name.data(), Name.size());
    TPackedKeyword p;
    std::memcpy(&p.Low, bytes, 8);
    std::memcpy(&p.High, bytes + 8, 8);
    p.Length = uint32_t(Name.size());
    p.Ordinal = Ordinal;
    size_t slot = PackedSlot(p.Low, p.High, p.Length, PackedShift_);
    for (; Packed_[slot].Ordinal >= 0; slot = (slot + 1) & (Packed_.size() - 1)) {
      const TPackedKeyword& q = Packed_[slot];
      if (q.Low == p.Low && q.High == p.High && q.Length == p.Length) return;
    }
    Packed_[slot] = p;
  };
  for (const TKeyword& k : Keywords_)
    if (k.Name.size() <= kPackedKeyword) file(k.Name, k.Ordinal);
  for (const auto& [spelled, name] : dashed) {
    char bytes[kPackedKeyword] = {};
    std::memcpy(bytes, name.data(), name.size());
    int ordinal;
    if (FindPacked(bytes, name.size(), ordinal)) file(spelled, ordinal);
  }
  return this;
}

TCSSPropRec* TCSSPropRec::AddMember(WStringView MemberName) {
  if (const TCSSPropRec* member = FindCSSProperty(MemberName)) Members.push_back(member);
  return this;
}

bool TCSSPropRec::FindPacked(const char* Folded, size_t N, int& Ordinal) const {
  uint64_t low, high;
  std::memcpy(&low, Folded, 8);
  std::memcpy(&high, Folded + 8, 8);
  const size_t mask = Packed_.size() - 1;
  for (size_t slot = PackedSlot(low, high, uint32_t(N), PackedShift_);; slot = (slot + 1) & mask) {
    const TPackedKeyword& p = Packed_[slot];
    if (p.Ordinal < 0) return false;
    if (p.Low == low && p.High == high && p.Length == N) {
      Ordinal = p.Ordinal;
      return true;
    }
  }
}

bool TCSSPropRec::MatchKeyword(WStringView Keyword, int& Ordinal) const {
  if (!KeywordType) return false;
  constexpr size_t kBuffer = 64;
  // The prefixes are a few characters: compared in place, without a call.
  auto samePrefix = [](const std::string& A, const std::string& B) {
    if (A.size() != B.size()) return false;
    for (size_t i = 0; i < A.size(); ++i)
      if (A[i] != B[i]) return false;
    return true;
  };
  if (KeywordType != KeywordsFor_ || !samePrefix(KeywordPrefix, KeywordsPrefix_) || LongestKeyword_ > kBuffer)
    return TryStrToEnumPrefixed(KeywordPrefix, Keyword, KeywordType->ValueNames, Ordinal);
  // The keyword as the names are kept: without "-", lower case. A letter
  // beyond ASCII or a keyword longer than every name matches none.
  char folded[kBuffer];
  std::memset(folded, 0, kPackedKeyword);
  size_t n = 0;
#if defined(__SSE2__)
  if (Keyword.size() <= kPackedKeyword) {
    // The usual keyword, sixteen characters at most: folded sixteen at a
    // time. One with a "-" is looked up as written first (the names' usual
    // spellings with "-" are in the table too), then takes the loop below.
    uint16_t chars[kPackedKeyword] = {};
    CopyShort(chars, Keyword.data(), Keyword.size());
    const __m128i c0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars));
    const __m128i c1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + 8));
    // Beyond ASCII: anything above 0x7F left after an unsigned subtraction.
    const __m128i past = _mm_or_si128(_mm_subs_epu16(c0, _mm_set1_epi16(0x7F)), _mm_subs_epu16(c1, _mm_set1_epi16(0x7F)));
    const __m128i dash = _mm_set1_epi16(u'-');
    const int dashes = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(c0, dash), _mm_cmpeq_epi16(c1, dash)));
    if (dashes == 0 || HasDashedNames_) {
      if (_mm_movemask_epi8(_mm_cmpeq_epi16(past, _mm_setzero_si128())) != 0xFFFF) return false;
      const size_t size = Keyword.size();
      if (dashes == 0 && size > LongestKeyword_) return false;
      __m128i bytes = _mm_packus_epi16(c0, c1);
      // ASCII capitals: 'A' - 1 < b < 'Z' + 1 (all bytes are below 0x80).
      const __m128i upper = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('A' - 1)),
                                          _mm_cmplt_epi8(bytes, _mm_set1_epi8('Z' + 1)));
      bytes = _mm_add_epi8(bytes, _mm_and_si128(upper, _mm_set1_epi8(0x20)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(folded), bytes);
      if (dashes == 0) return FindPacked(folded, size, Ordinal);
      if (FindPacked(folded, size, Ordinal)) return true;
      // Spelled otherwise: without its "-" below, where the characters
      // past the folded keyword must be zero again.
      std::memset(folded, 0, kPackedKeyword);
    }
  }
#endif
  if (Keyword.size() <= kBuffer) {
    // Every character is written and only those other than "-" are kept;
    // the checks come once, after the loop.
    WChar seen = 0;
    for (const WChar c : Keyword) {
      folded[n] = char(AsciiLower(c));
      n += c != u'-';
      seen |= c;
    }
    if (seen > 0x7F || n > LongestKeyword_) return false;
    if (n < kPackedKeyword) folded[n] = 0;
  } else {
    for (const WChar c : Keyword) {
      if (c == u'-') continue;
      if (c > 0x7F || n == LongestKeyword_) return false;
      folded[n++] = AsciiLower(char(c));
    }
  }
  if (n <= kPackedKeyword) return FindPacked(folded, n, Ordinal);
  const std::string_view key(folded, n);
  for (const TKeyword& k : Keywords_)
    if (k.Name == key) {
      Ordinal = k.Ordinal;
      return true;
    }
  return false;
}

TCSSPropertyDictionary* CSSProperties() { return PropertyStore().get(); }

TCSSPropRec* RegisterCSSProperty(WStringView Name, uint8_t Id, TCSSPropKind Kind, bool Inherited,
                                 TCSSPercentBase PercentBase, float Default, bool NeedsLayout) {
  auto& store = PropertyStore();
  if (!store) store = std::make_unique<TCSSPropertyDictionary>(511);
  auto rec = std::make_unique<TCSSPropRec>();
  rec->Name = WString(Name);
  rec->Id = Id;
  rec->Kind = Kind;
  rec->Inherited = Inherited;
  rec->PercentBase = PercentBase;
  rec->Default = Default;
  rec->NeedsLayout = NeedsLayout;
  rec->LowerCaseName = std::none_of(Name.begin(), Name.end(), [](WChar c) { return c >= u'A' && c <= u'Z'; });
  rec->NameRole = CSSNameRole(Name);
  rec->KeepsDefaultHook = (kDefaultHookIds.Bits[Id >> 6] >> (Id & 63)) & 1;
  TCSSPropRec* added = store->AddObject(std::move(rec));
  const uint8_t row = RowOf(Name);
  if (row == kNoRow)
    gRowKeys.HasOtherNames = true;
  else
    gRowKeys.Keys[row].Record = added;
  return added;
}

const TCSSPropRec* FindCSSProperty(WStringView Name) {
  const TCSSPropertyDictionary* props = CSSProperties();
  if (!props) return nullptr;
  const uint8_t row = RowOf(Name);
  if (row != kNoRow && gRowKeys.Keys[row].Record) return gRowKeys.Keys[row].Record;
  if (row == kNoRow && !gRowKeys.HasOtherNames) return nullptr;
  const int32_t slot = props->FindIndex(props->Hash(Name), Name);
  return slot >= 0 ? props->Table()[slot].Value : nullptr;
}

TCSSNameRole CSSNameRole(WStringView Name) {
  switch (Name.size()) {
    case 7: return Name == u"display" ? TCSSNameRole::Display : TCSSNameRole::None;
    case 10: return Name == u"background" ? TCSSNameRole::Background : TCSSNameRole::None;
    case 11:
      if (Name == u"font-weight") return TCSSNameRole::FontWeight;
      return Name == u"white-space" ? TCSSNameRole::WhiteSpace : TCSSNameRole::None;
    case 15: return Name == u"text-decoration" ? TCSSNameRole::TextDecoration : TCSSNameRole::None;
    case 20: return Name == u"text-decoration-line" ? TCSSNameRole::TextDecoration : TCSSNameRole::None;
    default: return TCSSNameRole::None;
  }
}

const TCSSPropRec* FindTableCSSProperty(WStringView Name) {
  const uint8_t row = RowOf(Name);
  return row == kNoRow ? nullptr : gRowKeys.Keys[row].Record;
}

const TCSSPropRec* FindCSSPropertyBeyondTable(WStringView Name) {
  // A table name is only ever filed under its row, so the dictionary holds
  // nothing else unless other names were registered.
  if (!gRowKeys.HasOtherNames) return nullptr;
  const TCSSPropertyDictionary* props = CSSProperties();
  if (!props) return nullptr;
  const int32_t slot = props->FindIndex(props->Hash(Name), Name);
  return slot >= 0 ? props->Table()[slot].Value : nullptr;
}

const TCSSPropRec* UnknownCSSProperty() {
  static_assert(kRows[0].Name[0] == u'u' && kRows[0].Name[7] == 0, "row 0 is \"unknown\"");
  return CSSProperties() ? gRowKeys.Keys[0].Record : nullptr;
}

void RegisterCSSProperties() {
  ClearRowRecords();
  PropertyStore() = std::make_unique<TCSSPropertyDictionary>(511);
  for (const TPropRow& row : kRows) {
    const float def = (row.Id == cssprop::Opacity || row.Id == cssprop::Zoom) ? 1.0f : 0.0f;
    TCSSPropRec* rec = RegisterCSSProperty(row.Name, row.Id, row.Kind, row.Inherited,
                                           TCSSPercentBase(row.Base), def, row.Layout);
    if (row.Keywords) rec->SetKeywords(row.Prefix, row.Keywords);
    if (!row.Members) continue;
    WStringView members(row.Members);
    while (!members.empty()) {
      const size_t space = members.find(u' ');
      rec->AddMember(members.substr(0, space));
      members = space == WStringView::npos ? WStringView() : members.substr(space + 1);
    }
  }
}

void FreeCSSProperties() {
  ClearRowRecords();
  PropertyStore().reset();
}

}  // namespace ht
