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
#include "css/htmlcss_classhash.h"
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


void TCSSSelector::ShareClass(WStringView Name, TCSSTextStore* Store) {
  using namespace cssclasshash;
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

// The pairs of first letters the names have, by the key of the two (below
// 1 << 10), as bits: a keyword whose first two letters are none of them
// (nearly every vendor keyword: "-webkit-...", "-moz-...") is rejected
// after those two, not after a dozen.
struct TPseudoPairs {
  uint64_t Bits[16]{};
};

constexpr TPseudoPairs kPseudoPairs = [] {
  TPseudoPairs t;
  for (const uint64_t key : kPseudoTable.Keys) {
    if (key == 0) continue;
    uint64_t pair = key;
    while (pair >= 1u << 10) pair >>= 5;
    if (pair < 1u << 5) throw "a pseudo-class name of one letter";
    t.Bits[pair >> 6] |= uint64_t(1) << (pair & 63);
  }
  return t;
}();

// The names as sheets write them ("first-of-type": the enumeration's name
// after "pc" with a dash before each capital, all in lower case), by a hash
// of their size and first and last characters: a keyword written so (nearly
// every one) is found by a comparison of a few words, without its key. The
// hash's multiplier is the first that puts no two names in one slot.
constexpr size_t kWrittenSlots = 64;
constexpr size_t kMaxWrittenChars = 16;

struct TWrittenNames {
  uint64_t Multiplier = 0;
  char16_t Names[kWrittenSlots][kMaxWrittenChars]{};
  uint8_t Sizes[kWrittenSlots]{};
  TCSSPseudoClass Pseudo[kWrittenSlots]{};
};

constexpr size_t WrittenSlot(uint64_t Multiplier, size_t N, char16_t First, char16_t Last) {
  return size_t(((uint64_t(N) << 32 | uint64_t(First) << 16 | Last) * Multiplier) >> 58);
}

constexpr TWrittenNames kWrittenNames = [] {
  constexpr auto names = HtEnumNames(TCSSPseudoClass{});
  for (uint64_t m = 0x9E3779B97F4A7C15ull;; m += 0x2545F4914F6CDD1Eull) {
    TWrittenNames t;
    t.Multiplier = m;
    bool clash = false;
    for (size_t i = 0; i < names.size() && !clash; ++i) {
      const auto pseudo = TCSSPseudoClass(i);
      if (pseudo == TCSSPseudoClass::pcNone || names[i].size() <= 2 || names[i].substr(0, 2) != "pc") continue;
      char16_t written[kMaxWrittenChars]{};
      size_t n = 0;
      for (const char ch : names[i].substr(2)) {
        const bool capital = ch >= 'A' && ch <= 'Z';
        if (capital && n > 0) written[n++] = u'-';
        written[n++] = char16_t(capital ? ch + 32 : ch);
      }
      const size_t slot = WrittenSlot(m, n, written[0], written[n - 1]);
      if (t.Sizes[slot] != 0) {
        clash = true;
        break;
      }
      t.Sizes[slot] = uint8_t(n);
      t.Pseudo[slot] = pseudo;
      for (size_t k = 0; k < n; ++k) t.Names[slot][k] = written[k];
    }
    if (!clash) return t;
  }
}();

// The eight bytes of four characters at P.
inline uint64_t Load4Chars(const char16_t* P) {
  uint64_t w;
  std::memcpy(&w, P, sizeof w);
  return w;
}

// The pseudo-class of a keyword written as kWrittenNames holds it, or
// pcNone.
inline TCSSPseudoClass WrittenPseudoClass(WStringView Name) {
  const size_t n = Name.size();
  if (n - 4 > kMaxWrittenChars - 4) return TCSSPseudoClass::pcNone;
  const char16_t* s = Name.data();
  const size_t slot = WrittenSlot(kWrittenNames.Multiplier, n, s[0], s[n - 1]);
  if (kWrittenNames.Sizes[slot] != n) return TCSSPseudoClass::pcNone;
  // Four characters from the start and four to the end, and for a name of
  // more than eight the same four further in: every character is compared,
  // some twice, none read outside the name.
  const char16_t* w = kWrittenNames.Names[slot];
  uint64_t diff = (Load4Chars(s) ^ Load4Chars(w)) | (Load4Chars(s + n - 4) ^ Load4Chars(w + n - 4));
  if (n > 8) diff |= (Load4Chars(s + 4) ^ Load4Chars(w + 4)) | (Load4Chars(s + n - 8) ^ Load4Chars(w + n - 8));
  return diff == 0 ? kWrittenNames.Pseudo[slot] : TCSSPseudoClass::pcNone;
}

template <class CharT>
[[gnu::always_inline]] inline TCSSPseudoClass PseudoClassOf(std::basic_string_view<CharT> Name) {
  // PseudoKey, with the test of the first two letters.
  uint64_t key = 0;
  size_t letters = 0;
  for (const CharT ch : Name) {
    if (ch == CharT('-')) continue;
    const uint32_t l = (uint32_t(static_cast<std::make_unsigned_t<CharT>>(ch)) | 0x20) - 'a';
    if (l >= 26) return TCSSPseudoClass::pcUnknown;
    key = key << 5 | (l + 1);
    if (++letters == 2) {
      if (!(kPseudoPairs.Bits[key >> 6] >> (key & 63) & 1)) return TCSSPseudoClass::pcUnknown;
    } else if (letters > kMaxPseudoLetters) {
      return TCSSPseudoClass::pcUnknown;
    }
  }
  if (key != 0)
    for (size_t slot = PseudoSlot(key); kPseudoTable.Keys[slot] != 0; slot = (slot + 1) % kPseudoSlots)
      if (kPseudoTable.Keys[slot] == key) return kPseudoTable.Pseudo[slot];
  return TCSSPseudoClass::pcUnknown;
}

static_assert(PseudoKey(std::string_view("first-child")) == PseudoKey(std::u16string_view(u"FirstChild")));

}  // namespace

namespace {

// An+B (white space anywhere, letters in any case): "n", "-n+3", "2n-1",
// "+5", "3n". Anything else leaves A and B 0, a count with no position.
void ReadNth(WStringView Text, int16_t& A, int32_t& B) {
  std::string t;
  for (WChar c : Text)
    if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\f')
      t += c < 0x80 ? char(c >= u'A' && c <= u'Z' ? c + 32 : c) : '?';
  size_t i = 0;
  auto number = [&](int64_t& Out) {
    const size_t start = i;
    Out = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
      Out = std::min<int64_t>(Out * 10 + (t[i] - '0'), INT32_MAX);
      ++i;
    }
    return i > start;
  };
  int64_t a = 0, b = 0;
  int sign = 1;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) sign = t[i++] == '-' ? -1 : 1;
  int64_t digits = 0;
  const bool hasDigits = number(digits);
  if (i < t.size() && t[i] == 'n') {
    ++i;
    a = sign * (hasDigits ? digits : 1);
    if (i < t.size()) {
      if (t[i] != '+' && t[i] != '-') return;
      const int bs = t[i++] == '-' ? -1 : 1;
      if (!number(b)) return;
      b *= bs;
    }
  } else {
    if (!hasDigits) return;
    b = sign * digits;
  }
  if (i != t.size()) return;
  A = int16_t(std::clamp<int64_t>(a, INT16_MIN, INT16_MAX));
  B = int32_t(b);
}

}  // namespace

[[gnu::hot]] void TCSSSelector::AddPseudoClass(TCSSPseudoClass pseudo, const TCSSToken* Argument) {
  if (PseudoClasses.Contains(pseudo)) return;
  PseudoClasses.Include(pseudo);
  ++PseudoClassCount;
  if (FirstPseudoClass == TCSSPseudoClass::pcNone) FirstPseudoClass = pseudo;
  if (!Argument) return;
  NthA = NthB = 0;
  if (CSSTextIs(Argument->Text, "odd")) {
    NthA = 2, NthB = 1;
  } else if (CSSTextIs(Argument->Text, "even")) {
    NthA = 2;
  } else if (Argument->TokenType == TCSSTokenType::ctNumber || Argument->TokenType == TCSSTokenType::ctPercentage) {
    NthB = int32_t(std::clamp<int64_t>(RoundEven(Argument->Number), INT32_MIN, INT32_MAX));
  } else {
    ReadNth(Argument->Text.View(), NthA, NthB);
  }
}

void TCSSSelector::AddPseudoClass(std::string_view Name, const TCSSToken* Argument) {
  AddPseudoClass(PseudoClassOf(Name), Argument);
}

[[gnu::hot]] void TCSSSelector::AddPseudoClass(WStringView Name, const TCSSToken* Argument) {
  const TCSSPseudoClass written = WrittenPseudoClass(Name);
  AddPseudoClass(written != TCSSPseudoClass::pcNone ? written : PseudoClassOf(Name), Argument);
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
