#include "render/htmldraw_textindex.h"

#include <algorithm>

#include "render/htmldraw.h"

namespace ht {

void TTextOffsetIndex::Ensure() {
  if (!Valid || Generation != Doc->TextGeneration) Build();
}

void TTextOffsetIndex::Build() {
  ++Builds;
  Entries.clear();
  ByElement.clear();
  NextTexts.clear();
  PreviousTexts.clear();
  Total = 0;
  KeysSorted = true;
  // The same walk as the document character positions are defined by: the
  // elements from the document on, in document order.
  for (TElement* e = Doc->DocumentElement(); e; e = e->NextElement()) {
    if (!Entries.empty() && e->OrderKey <= Entries.back().Key) KeysSorted = false;
    Entries.push_back({e, e->OrderKey, Total, e->IsTextNode()});
    Total += e->GetTextLength();
  }
  if (!KeysSorted)
    for (size_t i = 0; i < Entries.size(); ++i) ByElement.emplace(Entries[i].Element, int32_t(i));
  const int32_t n = int32_t(Entries.size());
  NextTexts.assign(size_t(n), -1);
  PreviousTexts.assign(size_t(n), -1);
  for (int32_t i = n - 1, next = -1; i >= 0; --i) {
    if (Entries[size_t(i)].Text) next = i;
    NextTexts[size_t(i)] = next;
  }
  for (int32_t i = 0, prev = -1; i < n; ++i) {
    if (Entries[size_t(i)].Text) prev = i;
    PreviousTexts[size_t(i)] = prev;
  }
  Generation = Doc->TextGeneration;
  Valid = true;
}

int32_t TTextOffsetIndex::IndexOf(const TElement* E) {
  Ensure();
  if (!E) return -1;
  if (!KeysSorted) {
    auto it = ByElement.find(E);
    return it == ByElement.end() ? -1 : it->second;
  }
  auto it = std::lower_bound(Entries.begin(), Entries.end(), E->OrderKey,
                             [](const TEntry& En, int64_t Key) { return En.Key < Key; });
  if (it != Entries.end() && it->Element == E) return int32_t(it - Entries.begin());
  // A key that moved without a change being reported: look again on a
  // fresh index.
  Build();
  if (!KeysSorted) return IndexOf(E);
  it = std::lower_bound(Entries.begin(), Entries.end(), E->OrderKey,
                        [](const TEntry& En, int64_t Key) { return En.Key < Key; });
  return it != Entries.end() && it->Element == E ? int32_t(it - Entries.begin()) : -1;
}

int32_t TTextOffsetIndex::FirstEndingAt(int32_t A, int32_t From, bool Strict) const {
  // EndOf(I) is Entries[I + 1].Start (Total for the last), non-decreasing.
  const int32_t n = int32_t(Entries.size());
  int32_t lo = std::max(From, 0), hi = n;
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const int32_t end = EndOf(mid);
    if (Strict ? end > A : end >= A)
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo < n ? lo : -1;
}

int32_t TTextOffsetIndex::NextText(int32_t I) const {
  return I >= 0 && I < int32_t(NextTexts.size()) ? NextTexts[size_t(I)] : -1;
}

int32_t TTextOffsetIndex::PreviousText(int32_t I) const {
  return I >= 0 && I < int32_t(PreviousTexts.size()) ? PreviousTexts[size_t(I)] : -1;
}

}  // namespace ht
