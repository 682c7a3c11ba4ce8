#include "canvas/htcanvas_text.h"

#include <atomic>
#include <mutex>

#include "base/htutils_parser.h"

namespace ht {

// ---------------------------------------------------------------------------
// Runs
// ---------------------------------------------------------------------------

const THtTextRunClass THtTextRun::ClassRef{"THtTextRun", nullptr, &HtFactory<THtTextRun, THtTextRun>};

namespace {

constexpr bool IsAsciiPunct(WChar c) {
  return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126);
}
constexpr WChar kSoftHyphen = 0x00AD;
constexpr bool IsHighSurrogate(WChar c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLowSurrogate(WChar c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Characters that end a word: tab, LF, CR, space .. "&", "(" .. "/", ":" .. "?"
// and the no-break space.
constexpr bool IsWordStop(WChar c) {
  return c == 9 || c == 10 || c == 13 || (c >= 32 && c <= 38) || (c >= 40 && c <= 47) ||
         (c >= 58 && c <= 63) || c == 160;
}

// Characters that continue a punctuation run.
constexpr bool ContinuesPunctuation(WChar c) {
  if (c < 64) return c != 9 && c != 10 && c != 13 && c != 32 && !IsAsciiDigit(c);
  return (c >= 91 && c <= 96) || (c >= 123 && c <= 126);
}

// Closing punctuation of Chinese, Japanese and Korean text (ideographic
// comma and full stop, fullwidth comma, colon, brackets...): no line
// starts with one.
constexpr bool IsCJKClosing(WChar c) {
  switch (c) {
    case 0x3001: case 0x3002: case 0x3009: case 0x300B: case 0x300D: case 0x300F: case 0x3011:
    case 0x3015: case 0x3017: case 0x3019: case 0x301B: case 0x301E: case 0x301F:
    case 0x30FB:  // katakana middle dot
    case 0xFE50: case 0xFE51: case 0xFE52: case 0xFE54: case 0xFE55: case 0xFE56: case 0xFE57:
    case 0xFF01: case 0xFF09: case 0xFF0C: case 0xFF0E: case 0xFF1A: case 0xFF1B: case 0xFF1F:
    case 0xFF3D: case 0xFF5D: case 0xFF60: case 0xFF61: case 0xFF63: case 0xFF64:
      return true;
    default:
      return false;
  }
}

// Opening brackets of that text: no line ends with one.
constexpr bool IsCJKOpening(WChar c) {
  switch (c) {
    case 0x3008: case 0x300A: case 0x300C: case 0x300E: case 0x3010: case 0x3014: case 0x3016:
    case 0x3018: case 0x301A: case 0x301D: case 0xFF08: case 0xFF3B: case 0xFF5B: case 0xFF5F: case 0xFF62:
      return true;
    default:
      return false;
  }
}

constexpr bool IsClosingAfterCJK(WChar c) {
  return c == u'!' || c == u')' || c == u',' || c == u'.' || c == u':' || c == u';' || c == u'?' ||
         c == u']' || c == u'}' || IsCJKClosing(c);
}

// A line may not break before the run / after it (the line blocks' flags
// of those names).
constexpr int32_t kNoBreakAfter = 0x40, kNoBreakBefore = 0x80;

// Scans the piece starting at I (< N); sets flags and kind and returns the
// index after its last unit. Dictionary: the piece is a word that holds a
// character for the line break finder.
size_t ScanRun(const WChar* s, size_t n, size_t i, int32_t& flags, TRunKind& kind, bool& dictionary) {
  const WChar c = s[i];
  size_t j = i + 1;
  auto repeat = [&](WChar ch) {
    while (j < n && s[j] == ch) ++j;
  };
  flags = 0;
  kind = TRunKind::rkSeparator;
  dictionary = false;
  switch (c) {
    case 9:
      repeat(9);
      flags = THtTextRun::rfTab | 0x1B;
      return j;
    case 10:
    case 13:
      if (j < n && s[j] == (c == 13 ? 10 : 13)) ++j;
      flags = 0x3B;
      return j;
    case 32:
      repeat(32);
      flags = 0x1B;
      return j;
    case 160:
      repeat(160);
      flags = THtTextRun::rfBlank;
      return j;
    default:
      break;
  }
  if (IsAsciiDigit(c)) {
    kind = TRunKind::rkNumber;
    while (j < n) {
      const WChar d = s[j];
      if (IsAsciiAlnum(d) || GetCharClass(d) == 0) {
        ++j;
      } else if ((d == u',' || d == u'.') && IsAsciiAlnum(s[j - 1]) && j + 1 < n && IsAsciiAlnum(s[j + 1])) {
        ++j;
      } else {
        break;
      }
    }
    return j;
  }
  if (IsAsciiPunct(c)) {
    if (c == u'/') {
      flags = THtTextRun::rfBreakBefore;
      return j;
    }
    if (c == u'!' || c == u'%' || c == u',' || c == u'-' || c == u'?') {
      // "3-4" and "1,5" are not split.
      if ((c == u',' || c == u'-') && i > 0 && IsAsciiDigit(s[i - 1]) && j < n && IsAsciiDigit(s[j])) {
        kind = TRunKind::rkNumber;
      } else {
        flags = THtTextRun::rfBreakAfter;
      }
      return j;
    }
    while (j < n && ContinuesPunctuation(s[j])) ++j;
    return j;
  }
  if (c == kSoftHyphen) {
    flags = THtTextRun::rfBreakAfter;
    return j;
  }
  if (IsCJKClosing(c) || IsCJKOpening(c)) {
    // A piece of its own, kept with the text on its inner side.
    kind = TRunKind::rkLetters;
    if (IsCJKOpening(c)) {
      flags = THtTextRun::rfBreakBefore | kNoBreakAfter;
    } else {
      flags = kNoBreakBefore;
      if (j >= n || !IsClosingAfterCJK(s[j])) flags |= THtTextRun::rfBreakAfter;
    }
    return j;
  }
  if (HtIsCJKRunChar(c)) {
    kind = TRunKind::rkLetters;
    flags = THtTextRun::rfBreakBefore;
    if (j >= n || !IsClosingAfterCJK(s[j])) flags |= THtTextRun::rfBreakAfter;
    return j;
  }
  // A word.
  const int cls = GetCharClass(c);
  kind = static_cast<TRunKind>(cls);
  bool afterHigh = IsHighSurrogate(c);
  dictionary = HtIsLineDictionaryChar(c);
  while (j < n) {
    const WChar d = s[j];
    dictionary = dictionary || HtIsLineDictionaryChar(d);
    // A surrogate pair is one character: its low half never starts a run.
    if (afterHigh && IsLowSurrogate(d)) {
      afterHigh = false;
      ++j;
      continue;
    }
    if (IsWordStop(d) || HtIsCJKRunChar(d) || IsCJKClosing(d) || IsCJKOpening(d)) break;
    // A soft hyphen ends the piece before it and offers a break after it.
    if (d == kSoftHyphen) {
      flags = THtTextRun::rfBreakAfter;
      return j + 1;
    }
    const int dc = GetCharClass(d);
    if (dc == cls ||
        (cls == 0 && (d == u'\'' || d == u'-' || IsAsciiDigit(d) || d == u'_' || d == u'`')) ||
        IsHighSurrogate(d)) {
      afterHigh = IsHighSurrogate(d);
      ++j;
    } else {
      break;
    }
  }
  return j;
}

}  // namespace

namespace {

std::atomic<THtLineBreakFinder>& LineBreakFinder() {
  static std::atomic<THtLineBreakFinder> finder{nullptr};
  return finder;
}

}  // namespace

void HtSetLineBreakFinder(THtLineBreakFinder Finder) { LineBreakFinder().store(Finder); }
THtLineBreakFinder HtGetLineBreakFinder() { return LineBreakFinder().load(); }

void HtSplitText(WStringView text, THtTextRuns& runs, const THtTextRunClass& runClass) {
  const WChar* s = text.data();
  const size_t n = text.size();
  const THtLineBreakFinder finder = HtGetLineBreakFinder();
  size_t i = 0;
  auto add = [&](size_t from, size_t to, int32_t flags, TRunKind kind) {
    THtTextRun& run = runs.Add(runClass.Create());
    run.Start = int32_t(from + 1);
    run.Len = int32_t(to - from);
    run.RunFlags = flags;
    run.RunKind = kind;
  };
  while (i < n) {
    int32_t flags;
    TRunKind kind;
    bool dictionary;
    const size_t j = ScanRun(s, n, i, flags, kind, dictionary);
    if (dictionary && finder && j - i > 1) {
      // The word becomes a run per piece between the places where the
      // finder lets a line break: a line may break after each piece but the
      // last and before each but the first.
      static thread_local std::vector<int32_t> breaks;
      breaks.clear();
      finder(text.substr(i, j - i), breaks);
      size_t from = i;
      int32_t before = 0;
      for (const int32_t b : breaks) {
        const size_t at = i + size_t(b);
        if (at <= from || at >= j) continue;
        add(from, at, before | THtTextRun::rfBreakAfter, kind);
        before = THtTextRun::rfBreakBefore;
        from = at;
      }
      add(from, j, before | flags, kind);
    } else {
      add(i, j, flags, kind);
    }
    i = j;
  }
}

// ---------------------------------------------------------------------------
// Languages
// ---------------------------------------------------------------------------

namespace {

struct LanguageRegistry {
  std::mutex lock;
  std::unordered_map<WString, std::unique_ptr<THtLanguage>> items;
};

LanguageRegistry& Languages() {
  static LanguageRegistry registry;
  return registry;
}

// Й counts as a vowel here.
bool IsRussianVowel(WChar c) {
  switch (c) {
    case u'Ё': case u'А': case u'Е': case u'И': case u'Й': case u'О':
    case u'У': case u'Ы': case u'Э': case u'Ю': case u'Я':
      return true;
    default:
      return false;
  }
}

void HyphenateRussian(const WString& u, std::vector<int32_t>& positions) {
  const int32_t n = int32_t(u.size());
  auto v = [&](int32_t i) { return IsRussianVowel(u[size_t(i - 1)]); };  // pos1
  int32_t vowels = 0;
  for (int32_t i = 1; i <= n; ++i) vowels += v(i);
  if (vowels < 2) return;
  int32_t e = 1;
  for (int32_t i = n; i >= 2; --i)
    if (v(i)) {
      e = i;
      break;
    }
  e = std::min(e, n - 1);
  int32_t i = 1;
  while (i < e) {
    const bool a = v(i);
    while (i <= e && v(i) == a) ++i;
    ++i;
    if (a && i <= e && v(i))
      while (i <= e && v(i)) ++i;
    if (i <= e && u[size_t(i - 1)] == u'Й' && v(i - 1)) ++i;
    if (i <= e) positions.push_back(i);
  }
}

}  // namespace

THtLanguage& THtLanguage::GetLanguage(WStringView code) {
  LanguageRegistry& r = Languages();
  std::lock_guard guard(r.lock);
  auto it = r.items.find(WString(code));
  if (it == r.items.end()) it = r.items.emplace(WString(code), std::make_unique<THtLanguage>(WString(code))).first;
  return *it->second;
}

void THtLanguage::Hyphenate(WStringView word, std::vector<int32_t>& positions) const {
  positions.clear();
  if (word.size() <= 3) return;
  const WString u = HtWideUpper(word);
  if (Exceptions) {
    auto it = Exceptions->find(u);
    if (it != Exceptions->end()) {
      positions = it->second;
      return;
    }
  }
  if (Code == u"ru") HyphenateRussian(u, positions);
}

void HtFinalizeLanguages() {
  LanguageRegistry& r = Languages();
  std::lock_guard guard(r.lock);
  r.items.clear();
}

}  // namespace ht
