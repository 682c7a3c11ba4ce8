#include "render/htmldraw_wordbreak.h"

#include <unicode/ubrk.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <memory>

namespace ht {

bool HtIsDictionaryScript(WChar C) {
  return (C >= 0x0E00 && C <= 0x0EFF) ||  // Thai, Lao
         (C >= 0x1000 && C <= 0x109F) ||  // Burmese
         (C >= 0x1780 && C <= 0x17FF) ||  // Khmer
         (C >= 0x3040 && C <= 0x30FF) ||  // kana
         (C >= 0x3400 && C <= 0x4DBF) || (C >= 0x4E00 && C <= 0x9FFF) || (C >= 0xF900 && C <= 0xFAFF) ||
         (C >= 0xD840 && C <= 0xD87F);  // the ideograph planes
}

namespace {

struct TBreakCloser {
  void operator()(UBreakIterator* B) const { ubrk_close(B); }
};

// The iterator over the last text asked about: the word moves ask about
// one text many times in a row.
struct TWordIterator {
  WString Text;
  std::unique_ptr<UBreakIterator, TBreakCloser> Iterator;

  UBreakIterator* For(WStringView T) {
    if (Iterator && T == Text) return Iterator.get();
    Text.assign(T);
    UErrorCode status = U_ZERO_ERROR;
    if (!Iterator) {
      Iterator.reset(ubrk_open(UBRK_WORD, "", nullptr, 0, &status));
      if (U_FAILURE(status)) Iterator.reset();
    }
    if (!Iterator) return nullptr;
    status = U_ZERO_ERROR;
    ubrk_setText(Iterator.get(), reinterpret_cast<const UChar*>(Text.data()), int32_t(Text.size()), &status);
    if (U_FAILURE(status)) {
      Iterator.reset();
      return nullptr;
    }
    return Iterator.get();
  }
};

}  // namespace

bool HtIsDictionaryWordBoundary(WStringView Text, int32_t Offset) {
  if (Offset <= 0 || size_t(Offset) >= Text.size()) return false;
  if (!HtIsDictionaryScript(Text[size_t(Offset - 1)]) && !HtIsDictionaryScript(Text[size_t(Offset)])) return false;
  if (U16_IS_TRAIL(Text[size_t(Offset)])) return false;
  // Only the stretch of text around the offset matters to the dictionary.
  constexpr int32_t kContext = 256;
  const int32_t from = std::max<int32_t>(0, Offset - kContext);
  const int32_t to = std::min<int32_t>(int32_t(Text.size()), Offset + kContext);
  static thread_local TWordIterator words;
  UBreakIterator* b = words.For(Text.substr(size_t(from), size_t(to - from)));
  return b && ubrk_isBoundary(b, Offset - from);
}

void HtFindLineBreaks(WStringView Word, std::vector<int32_t>& Breaks) {
  if (Word.size() < 2 || Word.size() > size_t(INT32_MAX)) return;
  // One iterator per thread, opened on first use: texts are split a word
  // at a time, and opening one loads its rules and dictionaries.
  struct TLineIterator {
    std::unique_ptr<UBreakIterator, TBreakCloser> Iterator;
    bool Failed = false;
  };
  static thread_local TLineIterator lines;
  if (!lines.Iterator) {
    if (lines.Failed) return;
    UErrorCode status = U_ZERO_ERROR;
    lines.Iterator.reset(ubrk_open(UBRK_LINE, "", nullptr, 0, &status));
    if (U_FAILURE(status)) {
      lines.Iterator.reset();
      lines.Failed = true;
      return;
    }
  }
  UBreakIterator* b = lines.Iterator.get();
  UErrorCode status = U_ZERO_ERROR;
  ubrk_setText(b, reinterpret_cast<const UChar*>(Word.data()), int32_t(Word.size()), &status);
  if (U_FAILURE(status)) return;
  for (int32_t at = ubrk_following(b, 0); at != UBRK_DONE && at < int32_t(Word.size()); at = ubrk_next(b))
    Breaks.push_back(at);
}

}  // namespace ht
