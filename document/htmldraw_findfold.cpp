/*
 * Folds text into a form in which equivalent spellings are equal, and searches it for a pattern in
 * linear time. THtFoldedText folds the searched text and records the source position of each
 * folded unit, while HtSearchFold applies the same folding without that map. THtTextSearch only
 * compares units, so pattern and text must both be folded beforehand. It offers each hit to a
 * callback, and SourceRange can tell whether a hit covers whole characters and where they lie in
 * the source. One atomic counter, shared by all threads, sums the units read.
 */
#include "document/htmldraw_findfold.h"

#include <atomic>

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

namespace ht {

namespace {

std::atomic<uint64_t> gSearchSteps{0};

void NoteSearchSteps(size_t N) { gSearchSteps.fetch_add(N, std::memory_order_relaxed); }

// Fetched once and then shared. If ICU cannot supply it the result is null, and AppendFolded does
// the case folding alone.
const UNormalizer2* Decomposer() {
  static const UNormalizer2* nfd = [] {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* n = unorm2_getNFDInstance(&status);
    return U_SUCCESS(status) ? n : nullptr;
  }();
  return nfd;
}

// Appends the folding of one character: decomposed, case folded, and
// decomposed again (a folding may compose).
void AppendFolded(UChar32 C, WString& Out, std::vector<int32_t>* Origin, int32_t At) {
  // ASCII has no decomposition and folds by adding 32, so it can skip ICU.
  if (C < 0x80) {
    Out += WChar(C >= 'A' && C <= 'Z' ? C + 32 : C);
  } else if (C == 0x130) {
    // The capital I with a dot above is found by "i" (its full folding
    // would keep the dot as a combining mark).
    Out += u'i';
  } else {
    UChar source[2];
    int32_t n = 0;
    U16_APPEND_UNSAFE(source, n, C);
    const UNormalizer2* nfd = Decomposer();
    UChar a[64], b[64];
    UErrorCode status = U_ZERO_ERROR;
    int32_t la = nfd ? unorm2_normalize(nfd, source, n, a, 64, &status) : 0;
    // If a step fails, its input is carried on unchanged, so the character stays in the folded
    // text.
    if (!nfd || U_FAILURE(status)) {
      u_memcpy(a, source, n);
      la = n;
    }
    // ICU functions do nothing when handed a failed status, so it is reset before each call.
    status = U_ZERO_ERROR;
    int32_t lb = u_strFoldCase(b, 64, a, la, U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status)) {
      u_memcpy(b, a, la);
      lb = la;
    }
    status = U_ZERO_ERROR;
    la = nfd ? unorm2_normalize(nfd, b, lb, a, 64, &status) : 0;
    if (!nfd || U_FAILURE(status)) Out.append(reinterpret_cast<const WChar*>(b), size_t(lb));
    else Out.append(reinterpret_cast<const WChar*>(a), size_t(la));
  }
  // Only the units just added receive At; "ß" at source index 3 appends "ss" and the origins 3, 3.
  // This needs Origin and Out to be equally long beforehand, which Assign ensures by clearing
  // both.
  if (Origin) Origin->resize(Out.size(), At);
}

void Fold(WStringView Source, WString& Out, std::vector<int32_t>* Origin) {
  const auto* s = reinterpret_cast<const UChar*>(Source.data());
  const int32_t n = int32_t(Source.size());
  for (int32_t i = 0; i < n;) {
    // Saved first, because U16_NEXT moves i past one or two units.
    const int32_t at = i;
    UChar32 c;
    U16_NEXT(s, i, n, c);
    AppendFolded(c, Out, Origin, at);
  }
}

bool IsCombiningAt(const WString& S, size_t I) {
  UChar32 c;
  U16_GET(reinterpret_cast<const UChar*>(S.data()), 0, int32_t(I), int32_t(S.size()), c);
  return u_getCombiningClass(c) != 0;
}

}  // namespace

WString HtSearchFold(WStringView Source) {
  WString out;
  out.reserve(Source.size());
  Fold(Source, out, nullptr);
  return out;
}

void THtFoldedText::Assign(WStringView Source) {
  Folded.clear();
  Origin.clear();
  Folded.reserve(Source.size());
  Origin.reserve(Source.size());
  SourceLength = int32_t(Source.size());
  NoteSearchSteps(Source.size());
  Fold(Source, Folded, &Origin);
}

// "aß" folds to "ass" with origins 0, 1, 1. A match of "as" ends inside the "ß" and is refused;
// "ss" at index 1 gives the source range [1, 2), its end taken from SourceLength.
bool THtFoldedText::SourceRange(size_t Index, size_t Length, int32_t& Start, int32_t& End) const {
  const size_t end = Index + Length;
  if (Length == 0 || end > Folded.size()) return false;
  if (Index > 0 && Origin[Index - 1] == Origin[Index]) return false;
  if (end < Folded.size() && (Origin[end] == Origin[end - 1] || IsCombiningAt(Folded, end))) return false;
  Start = Origin[Index];
  End = end < Folded.size() ? Origin[end] : SourceLength;
  return true;
}

THtTextSearch::THtTextSearch(WStringView APattern) : Pattern(APattern), Border(APattern.size(), 0) {
  NoteSearchSteps(Pattern.size());
  // k is the length of the border found so far. For "abab" the table becomes 0, 0, 1, 2.
  uint32_t k = 0;
  for (size_t q = 1; q < Pattern.size(); ++q) {
    while (k > 0 && Pattern[k] != Pattern[q]) k = Border[k - 1];
    if (Pattern[k] == Pattern[q]) ++k;
    Border[q] = k;
  }
}

size_t THtTextSearch::Find(WStringView Text, size_t From, const std::function<bool(size_t)>& Found) const {
  const size_t m = Pattern.size();
  if (m == 0 || From >= Text.size()) return WString::npos;
  // q counts the pattern units matched just before i. A mismatch shortens q through Border, and i
  // never moves back.
  size_t q = 0;
  size_t i = From;
  size_t result = WString::npos;
  for (; i < Text.size(); ++i) {
    const WChar c = Text[i];
    while (q > 0 && Pattern[q] != c) q = Border[q - 1];
    if (Pattern[q] == c) ++q;
    if (q == m) {
      const size_t at = i + 1 - m;
      if (Found(at)) {
        result = at;
        // The break skips the loop's own increment, so the unit just read is added here for the
        // step count.
        ++i;
        break;
      }
      // Falling back to the border allows overlapping hits: "aa" in "aaa" is offered at 0 and then
      // at 1. It also keeps q below m, so Pattern[q] stays in range.
      q = Border[q - 1];
    }
  }
  NoteSearchSteps(i - From);
  return result;
}

uint64_t HtTextSearchSteps() { return gSearchSteps.load(std::memory_order_relaxed); }

}  // namespace ht
