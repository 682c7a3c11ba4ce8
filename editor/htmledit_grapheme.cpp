// User-perceived characters of a text: the extended grapheme clusters of
// ICU's character break iterator. The caret stands only between them, and
// Delete takes one whole; Backspace takes back the last combining mark of
// a letter alone, as it was typed.
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <memory>

#include "editor/htmledit_util.h"

namespace ht {

namespace {

struct TBreakCloser {
  void operator()(UBreakIterator* B) const { ubrk_close(B); }
};

// One character break iterator per thread, set to Text. Null when ICU
// cannot make one (then every unit boundary counts).
UBreakIterator* CharacterBreaks(WStringView Text) {
  thread_local std::unique_ptr<UBreakIterator, TBreakCloser> breaks = [] {
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* b = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
    return std::unique_ptr<UBreakIterator, TBreakCloser>(U_SUCCESS(status) ? b : nullptr);
  }();
  if (!breaks) return nullptr;
  UErrorCode status = U_ZERO_ERROR;
  ubrk_setText(breaks.get(), reinterpret_cast<const UChar*>(Text.data()), int32_t(Text.size()), &status);
  return U_SUCCESS(status) ? breaks.get() : nullptr;
}

}  // namespace

int32_t NextClusterBoundary(WStringView Text, int32_t Offset) {
  const int32_t n = int32_t(Text.size());
  if (Offset >= n) return n;
  if (Offset < 0) return 0;
  UBreakIterator* b = CharacterBreaks(Text);
  const int32_t next = b ? ubrk_following(b, Offset) : UBRK_DONE;
  return next == UBRK_DONE ? std::min(Offset + 1, n) : next;
}

int32_t PreviousClusterBoundary(WStringView Text, int32_t Offset) {
  const int32_t n = int32_t(Text.size());
  if (Offset <= 0) return 0;
  if (Offset > n) return n;
  UBreakIterator* b = CharacterBreaks(Text);
  if (!b) return Offset - 1;
  // ICU reads an offset inside a surrogate pair as the pair's start: the
  // boundaries found are walked on up to the last one before Offset.
  int32_t previous = ubrk_preceding(b, Offset);
  if (previous == UBRK_DONE) previous = 0;
  for (int32_t next = ubrk_following(b, previous); next != UBRK_DONE && next < Offset; next = ubrk_next(b))
    previous = next;
  return previous;
}

bool IsClusterBoundary(WStringView Text, int32_t Offset) {
  if (Offset <= 0 || Offset >= int32_t(Text.size())) return true;
  if (U16_IS_TRAIL(Text[size_t(Offset)]) && U16_IS_LEAD(Text[size_t(Offset - 1)])) return false;
  UBreakIterator* b = CharacterBreaks(Text);
  return !b || ubrk_isBoundary(b, Offset);
}

int32_t BackspaceLength(WStringView Text, int32_t Offset) {
  Offset = std::clamp(Offset, 0, int32_t(Text.size()));
  const int32_t start = PreviousClusterBoundary(Text, Offset);
  if (Offset - start < 2) return Offset - start;
  // The cluster's last code point.
  int32_t at = Offset;
  UChar32 c = 0;
  U16_PREV(Text.data(), start, at, c);
  // A combining mark on a letter goes alone; a variation selector, a
  // modifier, a joiner or an enclosing keycap makes one sign with what
  // it follows, which goes whole.
  const int8_t kind = u_charType(c);
  const bool selector = (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
  if ((kind == U_NON_SPACING_MARK || kind == U_COMBINING_SPACING_MARK) && !selector && at > start) return Offset - at;
  return Offset - start;
}

}  // namespace ht
