#include "render/htmldraw_textindex.h"

#include <algorithm>

#include "render/htmldraw.h"

namespace ht {

namespace {

// Entries per block as built; a block that grows past twice as many is
// cut into blocks of this size again.
constexpr size_t kBlock = 256;

}  // namespace

TTextOffsetIndex::TEntry TTextOffsetIndex::EntryOf(TElement* E) {
  const bool text = E->IsTextNode();
  return {E, E->GetTextLength(), text, !E->Tag.empty() && (!text || E->HasFlag(nfLineBreak))};
}

bool TTextOffsetIndex::IsCurrent() const { return Valid && Generation == Doc->TextGeneration; }

void TTextOffsetIndex::GenerationMoved(bool WasCurrent) {
  if (WasCurrent) Generation = Doc->TextGeneration;
}

void TTextOffsetIndex::Ensure() {
  if (IsCurrent()) return;
  if (Valid && Region.Open && Repair()) return;
  Build();
}

void TTextOffsetIndex::Build() {
  ++Builds;
  Region.Open = false;
  Blocks.clear();
  Size = 0;
  // The same walk as the document character positions are defined by: the
  // elements from the document on, in document order.
  for (TElement* e = Doc->DocumentElement(); e; e = e->NextElement()) {
    if (Blocks.empty() || Blocks.back().Entries.size() >= kBlock) {
      Blocks.emplace_back();
      Blocks.back().Entries.reserve(kBlock);
    }
    Blocks.back().Entries.push_back(EntryOf(e));
    ++Size;
  }
  Walked += uint64_t(Size);
  for (TBlock& b : Blocks) Sum(b);
  Totals();
  ByElement.clear();
  ByElementBuilt = false;
  Generation = Doc->TextGeneration;
  Valid = true;
}

bool TTextOffsetIndex::Repair() {
  // The elements between the unchanged neighbours, as they are now.
  TElement* const from = Region.Before ? Region.Before->NextElement() : Doc->DocumentElement();
  size_t count = 0;
  TElement* e = from;
  for (; e && e != Region.After; e = e->NextElement()) ++count;
  Walked += uint64_t(count);
  if (e != Region.After) return false;  // the edit reached beyond its description
  // A change larger than the rest of the index (a large paste) is built
  // anew: a copy of its entries beside the blocks would double the index.
  if (count > kBlock && count > size_t(Size)) return false;
  std::vector<TEntry> fresh;
  fresh.reserve(count);
  for (e = from; e != Region.After; e = e->NextElement()) fresh.push_back(EntryOf(e));
  ++Repairs;
  Splice(Region.BeforeAt + 1, Region.AfterAt, fresh);
  Region.AfterAt = Region.BeforeAt + 1 + int32_t(fresh.size());
  Generation = Doc->TextGeneration;
  return true;
}

void TTextOffsetIndex::Sum(TBlock& B) {
  B.Length = B.Texts = B.Named = 0;
  for (const TEntry& en : B.Entries) {
    B.Length += en.Length;
    B.Texts += en.Text;
    B.Named += en.Named;
  }
}

void TTextOffsetIndex::Totals() {
  const size_t n = Blocks.size();
  StartAt.resize(n);
  CharsAt.resize(n);
  TextsAt.resize(n);
  NamedAt_.resize(n);
  int32_t start = 0, chars = 0, texts = 0, named = 0;
  for (size_t b = 0; b < n; ++b) {
    StartAt[b] = start;
    CharsAt[b] = chars;
    TextsAt[b] = texts;
    NamedAt_[b] = named;
    start += int32_t(Blocks[b].Entries.size());
    chars += Blocks[b].Length;
    texts += Blocks[b].Texts;
    named += Blocks[b].Named;
  }
  Total = chars;
}

void TTextOffsetIndex::Splice(int32_t From, int32_t To, std::vector<TEntry>& Fresh) {
  ByElement.clear();
  ByElementBuilt = false;
  if (Blocks.empty()) Blocks.emplace_back();
  // The blocks From to To reach (the last block for an end of the index),
  // merged with the fresh entries in place of the old ones.
  const size_t first = From < Size ? BlockOf(From) : Blocks.size() - 1;
  const size_t last = To > From ? BlockOf(To - 1) : first;
  const auto head = size_t(From - StartAt[first]);
  const auto tail = size_t(To - StartAt[last]);
  std::vector<TEntry> merged;
  merged.reserve(head + Fresh.size() + Blocks[last].Entries.size() - std::min(tail, Blocks[last].Entries.size()));
  merged.insert(merged.end(), Blocks[first].Entries.begin(), Blocks[first].Entries.begin() + ptrdiff_t(head));
  merged.insert(merged.end(), Fresh.begin(), Fresh.end());
  merged.insert(merged.end(), Blocks[last].Entries.begin() + ptrdiff_t(tail), Blocks[last].Entries.end());
  Size += int32_t(Fresh.size()) - (To - From);
  std::vector<TBlock> made;
  if (merged.size() <= 2 * kBlock) {
    if (!merged.empty()) made.push_back({std::move(merged)});
  } else {
    for (size_t at = 0; at < merged.size(); at += kBlock)
      made.push_back({std::vector<TEntry>(merged.begin() + ptrdiff_t(at),
                                          merged.begin() + ptrdiff_t(std::min(merged.size(), at + kBlock)))});
  }
  for (TBlock& b : made) Sum(b);
  Blocks.erase(Blocks.begin() + ptrdiff_t(first), Blocks.begin() + ptrdiff_t(last) + 1);
  Blocks.insert(Blocks.begin() + ptrdiff_t(first), std::make_move_iterator(made.begin()),
                std::make_move_iterator(made.end()));
  Totals();
}

size_t TTextOffsetIndex::BlockOf(int32_t I) const {
  return size_t(std::upper_bound(StartAt.begin(), StartAt.end(), I) - StartAt.begin()) - 1;
}

const TTextOffsetIndex::TEntry& TTextOffsetIndex::EntryAt(int32_t I) const {
  const size_t b = BlockOf(I);
  return Blocks[b].Entries[size_t(I - StartAt[b])];
}

int32_t TTextOffsetIndex::Prefix(int32_t N) const {
  if (N <= 0) return 0;
  if (N >= Size) return Total;
  const size_t b = BlockOf(N);
  int32_t sum = CharsAt[b];
  const TEntry* en = Blocks[b].Entries.data();
  for (int32_t i = 0, e = N - StartAt[b]; i < e; ++i) sum += en[i].Length;
  return sum;
}

namespace {

// The first position in [Lo, Hi) whose element's order key is not below
// Key, by the entries' elements (At: position to element).
template <typename TAt>
int32_t LowerByKey(int64_t Key, int32_t Lo, int32_t Hi, TAt At) {
  while (Lo < Hi) {
    const int32_t mid = Lo + (Hi - Lo) / 2;
    if (At(mid)->OrderKey < Key)
      Lo = mid + 1;
    else
      Hi = mid;
  }
  return Lo;
}

}  // namespace

bool TTextOffsetIndex::InDocument(const TElement* E) const {
  const THtNode* root = E;
  while (root->Parent) root = root->Parent;
  return root == Doc->DocumentElement();
}

int32_t TTextOffsetIndex::Find(const TElement* E) {
  if (!E || Size == 0) return -1;
  // By order key while the keys increase along the index; the element at
  // the place found tells whether they did.
  const auto at = [this](int32_t I) { return EntryAt(I).Element; };
  for (int32_t i = LowerByKey(E->OrderKey, 0, Size, at); i < Size && at(i)->OrderKey == E->OrderKey; ++i)
    if (at(i) == E) return i;
  // An element outside the document's tree (markup parsed for an edit, not
  // yet put in) is in no entry: told without a look at all of them.
  if (!InDocument(E)) return -1;
  if (!ByElementBuilt) {
    ByElement.clear();
    ByElement.reserve(size_t(Size));
    int32_t i = 0;
    for (const TBlock& b : Blocks)
      for (const TEntry& en : b.Entries) ByElement.emplace(en.Element, i++);
    ByElementBuilt = true;
  }
  auto it = ByElement.find(E);
  return it == ByElement.end() ? -1 : it->second;
}

int32_t TTextOffsetIndex::IndexOf(const TElement* E) {
  Ensure();
  if (!E) return -1;
  const int32_t i = Find(E);
  if (i >= 0 || !InDocument(E)) return i;
  // An element placed without a change being reported: look again on a
  // fresh index.
  Build();
  return Find(E);
}

void TTextOffsetIndex::LengthChanged(const TElement* E, int32_t Delta) {
  if (Delta == 0 || !Valid || !E) return;
  int32_t i = -1;
  if (Generation == Doc->TextGeneration) {
    i = Find(E);
    // Not found: the element is outside the walk, or was placed unreported;
    // the next question builds afresh either way. During a described edit
    // it is a node the edit is about to put in: it is walked then.
    if (i < 0) {
      if (!Region.Open) Invalidate();
      return;
    }
  } else if (Region.Open) {
    // A described edit is under way: the entries around it are as they
    // were (those inside may belong to freed elements and are not read).
    // Text inside is measured when the edit is taken in.
    const auto at = [this](int32_t I) { return EntryAt(I).Element; };
    for (const auto& [lo, hi] : {std::pair{0, Region.BeforeAt + 1}, std::pair{Region.AfterAt, Size}})
      for (int32_t j = LowerByKey(E->OrderKey, lo, hi, at); j < hi && at(j)->OrderKey == E->OrderKey && i < 0; ++j)
        if (at(j) == E) i = j;
    if (i < 0) return;
  } else {
    return;
  }
  const size_t b = BlockOf(i);
  Blocks[b].Entries[size_t(i - StartAt[b])].Length += Delta;
  Blocks[b].Length += Delta;
  for (size_t k = b + 1; k < Blocks.size(); ++k) CharsAt[k] += Delta;
  Total += Delta;
}

int32_t TTextOffsetIndex::FirstEndingAt(int32_t A, int32_t From, bool Strict) const {
  // EndOf(I) does not decrease with I: the first block whose end reaches A
  // (passes it: Strict), then the element in it.
  const auto reaches = [A, Strict](int32_t End) { return Strict ? End > A : End >= A; };
  size_t lo = 0, hi = Blocks.size();
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (reaches(CharsAt[mid] + Blocks[mid].Length))
      hi = mid;
    else
      lo = mid + 1;
  }
  if (lo == Blocks.size()) return -1;
  int32_t first = -1;
  int32_t end = CharsAt[lo];
  const std::vector<TEntry>& en = Blocks[lo].Entries;
  for (size_t k = 0; k < en.size(); ++k) {
    end += en[k].Length;
    if (reaches(end)) {
      first = StartAt[lo] + int32_t(k);
      break;
    }
  }
  if (first < 0) return -1;
  const int32_t r = std::max(first, std::max(From, 0));
  return r < Size ? r : -1;
}

int32_t TTextOffsetIndex::NextText(int32_t I) const {
  if (I < 0 || I >= Size) return -1;
  for (size_t b = BlockOf(I); b < Blocks.size(); ++b) {
    if (Blocks[b].Texts == 0) continue;
    const std::vector<TEntry>& en = Blocks[b].Entries;
    for (size_t k = size_t(std::max(0, I - StartAt[b])); k < en.size(); ++k)
      if (en[k].Text) return StartAt[b] + int32_t(k);
  }
  return -1;
}

int32_t TTextOffsetIndex::PreviousText(int32_t I) const {
  if (I < 0 || I >= Size) return -1;
  for (size_t b = BlockOf(I) + 1; b-- > 0;) {
    if (Blocks[b].Texts == 0) continue;
    const std::vector<TEntry>& en = Blocks[b].Entries;
    for (size_t k = size_t(std::min(int32_t(en.size()) - 1, I - StartAt[b])) + 1; k-- > 0;)
      if (en[k].Text) return StartAt[b] + int32_t(k);
  }
  return -1;
}

int32_t TTextOffsetIndex::NamedBefore(int32_t I) const {
  if (I <= 0 || Size == 0) return 0;
  if (I >= Size) return NamedAt_.back() + Blocks.back().Named;
  const size_t b = BlockOf(I);
  int32_t named = NamedAt_[b];
  const TEntry* en = Blocks[b].Entries.data();
  for (int32_t i = 0, e = I - StartAt[b]; i < e; ++i) named += en[i].Named;
  return named;
}

int32_t TTextOffsetIndex::NamedAt(int32_t K) const {
  if (K < 0) return -1;
  const auto b = size_t(std::upper_bound(NamedAt_.begin(), NamedAt_.end(), K) - NamedAt_.begin());
  if (b == 0) return -1;
  const TBlock& block = Blocks[b - 1];
  int32_t named = NamedAt_[b - 1];
  for (size_t k = 0; k < block.Entries.size(); ++k)
    if (block.Entries[k].Named && named++ == K) return StartAt[b - 1] + int32_t(k);
  return -1;
}

// ---- Described edits --------------------------------------------------------------

void TTextOffsetIndex::Neighbours(TElement* Parent, int32_t From, int32_t End, TElement*& Before,
                                  TElement*& After) {
  const int32_t n = Parent->GetCount();
  From = std::clamp(From, 0, n);
  End = std::clamp(End, From, n);
  Before = From > 0 ? TElement::From(Parent->GetChildNodes(From - 1)->GetLastLeaf()) : Parent;
  After = End < n ? TElement::From(Parent->GetChildNodes(End)) : TElement::From(Parent->GetLastLeaf()->GetNextNode());
}

void TTextOffsetIndex::NoteChangedRange(TElement* Parent, int32_t From, int32_t End) {
  if (!Parent || Parent->Document != Doc) return;
  TElement *before = nullptr, *after = nullptr;
  Neighbours(Parent, From, End, before, after);
  NoteChanged(before, after);
}

void TTextOffsetIndex::NoteChangedSubtree(TElement* Node) {
  if (!Node || Node->Document != Doc) return;
  if (!Node->GetParentElement()) {
    Region.Open = false;  // the whole tree: built afresh
    return;
  }
  NoteChanged(Node->PreviousElement(), TElement::From(Node->GetLastLeaf()->GetNextNode()));
}

void TTextOffsetIndex::NoteChanged(TElement* Before, TElement* After) {
  // The neighbours are found on the index as the document is now (a
  // described edit so far taken in first).
  Ensure();
  const int32_t before = Before ? Find(Before) : -1;
  const int32_t after = After ? Find(After) : Size;
  if ((Before && before < 0) || (After && after < 0) || after <= before) {
    // Not an edit of the indexed tree: the index follows the document by
    // building again.
    Region.Open = false;
    return;
  }
  if (!Region.Open || before < Region.BeforeAt) {
    Region.Before = Before;
    Region.BeforeAt = before;
  }
  if (!Region.Open || after > Region.AfterAt) {
    Region.After = After;
    Region.AfterAt = after;
  }
  Region.Open = true;
}

void TTextOffsetIndex::ElementDestroyed(const TElement* E) {
  // The edit takes out a neighbour it promised to keep: not described.
  if (Region.Open && (E == Region.Before || E == Region.After)) Invalidate();
}

void TTextOffsetIndex::CloseChanges() {
  if (!Region.Open) return;
  if (Valid && Generation != Doc->TextGeneration) {
    try {
      if (!Repair()) Invalidate();
    } catch (...) {
      Invalidate();
    }
  }
  Region.Open = false;
}

}  // namespace ht
