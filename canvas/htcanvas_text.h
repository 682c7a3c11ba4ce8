// Text runs and hyphenation. Before text is measured and placed on lines,
// layout cuts it into runs (words, numbers, blanks, tabs, line breaks,
// punctuation, single CJK characters), each with flags telling the line
// breaker where a line may break. Languages supply break positions inside
// words.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/htutils_base.h"
#include "base/htutils_case.h"

namespace ht {

#define HT_RUN_KIND(X) X(rkLetters) X(rkSeparator) X(rkNumber) X(rkRightToLeft)
// rkLetters: a word or one CJK character; rkSeparator: blanks, line breaks,
// punctuation; rkNumber; rkRightToLeft: right-to-left letters.
HT_DEFINE_ENUM(TRunKind, uint8_t, HT_RUN_KIND)

class THtTextRun;
using THtTextRunClass = THtClassRef<THtTextRun>;

// One piece of a text. Layout's line blocks derive from it.
class THtTextRun {
 public:
  // RunFlags bits.
  static constexpr int32_t rfBlank = 0x01;           // space, tab, line break, no-break space
  static constexpr int32_t rfBreakableBlank = 0x02;  // space, tab, line break
  static constexpr int32_t rfBreakBefore = 0x08;     // a line may break before the run
  static constexpr int32_t rfBreakAfter = 0x10;      // a line may break after the run (also a soft hyphen's)
  static constexpr int32_t rfForcedBreak = 0x20;     // CR, LF, or a CR LF / LF CR pair
  static constexpr int32_t rfTab = 0x40000;

  static const THtTextRunClass ClassRef;
  virtual const THtTextRunClass& ClassType() const { return ClassRef; }

  THtTextRun() = default;
  THtTextRun(const THtTextRun&) = delete;
  THtTextRun& operator=(const THtTextRun&) = delete;
  virtual ~THtTextRun() = default;

  int32_t Start = 0;  // pos1: 1-based index of the first UTF-16 unit
  int32_t Len = 0;    // UTF-16 units
  float Measure[2]{}; // for the users of runs (layout keeps measurements here); 0 after splitting
  int32_t RunFlags = 0;
  TRunKind RunKind = TRunKind::rkLetters;
};

// Owns its runs, in text order.
class THtTextRuns {
 public:
  int32_t Count() const { return int32_t(items_.size()); }
  THtTextRun& operator[](int32_t index) const { return *items_[size_t(index)]; }
  THtTextRun& Add(std::unique_ptr<THtTextRun> run) { return *items_.emplace_back(std::move(run)); }
  void Clear() { items_.clear(); }
  void Reserve(size_t n) { items_.reserve(n); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<std::unique_ptr<THtTextRun>> items_;
};

// The splitting every back-end uses (a canvas class may replace it): appends
// one new run of runClass per piece of text to runs. Never fails on content;
// an empty text adds nothing.
void HtSplitText(WStringView text, THtTextRuns& runs, const THtTextRunClass& runClass);

// True for the characters split one by one: U+3000..U+30FF, U+4E00..U+9FFF,
// U+F900..U+FAFF.
constexpr bool HtIsCJKRunChar(WChar c) {
  return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF);
}

// Words of the scripts written without spaces between words (Thai, Lao,
// Khmer, Burmese) may break inside them where a dictionary says a word
// ends, and Hangul may break between any two syllables; the run scanner
// has neither, so a layer that has them installs a finder at start-up.
// The finder appends to Breaks, ascending, each 0-based offset strictly
// inside Word (between Word[offset - 1] and Word[offset]) where a line may
// break. Without a finder such words stay whole.
using THtLineBreakFinder = void (*)(WStringView Word, std::vector<int32_t>& Breaks);
// Installs Finder (null: none); the finder must be safe to call from any
// thread.
void HtSetLineBreakFinder(THtLineBreakFinder Finder);
THtLineBreakFinder HtGetLineBreakFinder();

// True for the characters of the scripts whose words go to the finder:
// Thai and Lao (U+0E00..U+0EFF), Burmese (U+1000..U+109F), Hangul jamo
// (U+1100..U+11FF), Khmer (U+1780..U+17FF), Hangul compatibility jamo
// (U+3130..U+318F) and Hangul syllables (U+AC00..U+D7AF).
constexpr bool HtIsLineDictionaryChar(WChar c) {
  return c >= 0x0E00 && (c <= 0x0EFF || (c >= 0x1000 && c <= 0x109F) || (c >= 0x1100 && c <= 0x11FF) ||
                         (c >= 0x1780 && c <= 0x17FF) || (c >= 0x3130 && c <= 0x318F) || (c >= 0xAC00 && c <= 0xD7AF));
}

// Hyphenation of one language. Only Russian ("ru") has a rule; any language
// can carry exception words.
class THtLanguage {
 public:
  explicit THtLanguage(WString code) : Code(std::move(code)) {}
  THtLanguage(const THtLanguage&) = delete;
  THtLanguage& operator=(const THtLanguage&) = delete;

  // The language for code (compared exactly, case-sensitively), created and
  // registered on first request; it lives until HtFinalizeLanguages.
  static THtLanguage& GetLanguage(WStringView code);

  // Break positions inside word, ascending: each is the 1-based index (pos1)
  // of the character before which a hyphen may be inserted.
  void Hyphenate(WStringView word, std::vector<int32_t>& positions) const;

  const WString Code;
  // Upper-cased word to its break positions; absent unless a caller fills it.
  std::unique_ptr<std::unordered_map<WString, std::vector<int32_t>>> Exceptions;
};

// Frees every registered language; called when the canvas layer shuts down.
void HtFinalizeLanguages();

}  // namespace ht
