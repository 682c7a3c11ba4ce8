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
  Tree.assign(1, 0);
  ByElement.clear();
  NextTexts.clear();
  PreviousTexts.clear();
  Total = 0;
  KeysSorted = true;
  // The same walk as the document character positions are defined by: the
  // elements from the document on, in document order.
  for (TElement* e = Doc->DocumentElement(); e; e = e->NextElement()) {
    if (!Entries.empty() && e->OrderKey <= Entries.back().Key) KeysSorted = false;
    Entries.push_back({e, e->OrderKey, e->IsTextNode()});
    const int32_t length = e->GetTextLength();
    Tree.push_back(length);
    Total += length;
  }
  // The tree built in place in O(n): each node passes its sum to its parent.
  const size_t size = Tree.size();
  for (size_t i = 1; i < size; ++i)
    if (const size_t parent = i + (i & (~i + 1)); parent < size) Tree[parent] += Tree[i];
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

int32_t TTextOffsetIndex::Find(const TElement* E) const {
  if (!E) return -1;
  if (!KeysSorted) {
    auto it = ByElement.find(E);
    return it == ByElement.end() ? -1 : it->second;
  }
  auto it = std::lower_bound(Entries.begin(), Entries.end(), E->OrderKey,
                             [](const TEntry& En, int64_t Key) { return En.Key < Key; });
  return it != Entries.end() && it->Element == E ? int32_t(it - Entries.begin()) : -1;
}

int32_t TTextOffsetIndex::IndexOf(const TElement* E) {
  Ensure();
  if (!E) return -1;
  const int32_t i = Find(E);
  if (i >= 0) return i;
  // A key that moved without a change being reported: look again on a
  // fresh index.
  Build();
  return Find(E);
}

int32_t TTextOffsetIndex::Prefix(int32_t N) const {
  int32_t sum = 0;
  for (size_t i = size_t(std::min(N, int32_t(Entries.size()))); i > 0; i &= i - 1) sum += Tree[i];
  return sum;
}

void TTextOffsetIndex::Add(int32_t I, int32_t Delta) {
  for (size_t i = size_t(I) + 1; i < Tree.size(); i += i & (~i + 1)) Tree[i] += Delta;
  Total += Delta;
}

void TTextOffsetIndex::LengthChanged(const TElement* E, int32_t Delta) {
  if (Delta == 0 || !Valid || Generation != Doc->TextGeneration) return;
  // Not found: the element is outside the walk, or keys moved unreported;
  // the next question builds afresh either way.
  const int32_t i = Find(E);
  if (i >= 0)
    Add(i, Delta);
  else
    Invalidate();
}

int32_t TTextOffsetIndex::FirstEndingAt(int32_t A, int32_t From, bool Strict) const {
  // EndOf(I) = Prefix(I + 1) does not decrease with I: descend the tree
  // for the largest N whose prefix stays below A (not above it: Strict);
  // element N is then the first whose end reaches A.
  const int32_t n = int32_t(Entries.size());
  size_t pos = 0;
  int32_t sum = 0;
  size_t step = 1;
  while (step * 2 < Tree.size()) step *= 2;
  for (; step > 0; step /= 2) {
    const size_t next = pos + step;
    if (next < Tree.size() && (Strict ? sum + Tree[next] <= A : sum + Tree[next] < A)) {
      pos = next;
      sum += Tree[next];
    }
  }
  const int32_t first = int32_t(pos);
  if (first >= n) return -1;
  return std::max(first, std::max(From, 0)) < n ? std::max(first, std::max(From, 0)) : -1;
}

int32_t TTextOffsetIndex::NextText(int32_t I) const {
  return I >= 0 && I < int32_t(NextTexts.size()) ? NextTexts[size_t(I)] : -1;
}

int32_t TTextOffsetIndex::PreviousText(int32_t I) const {
  return I >= 0 && I < int32_t(PreviousTexts.size()) ? PreviousTexts[size_t(I)] : -1;
}

}  // namespace ht
