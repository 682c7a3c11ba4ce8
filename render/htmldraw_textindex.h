// The document's text-offset index: every element in document order with
// its text length (GetTextLength) in a binary indexed tree, so that the
// document character position of an element, and the element at a
// position, are found in O(log n) instead of a walk from the start. A text
// whose length changes updates its entry in O(log n); the index is rebuilt
// lazily, on the first question after the document's text generation
// changed (tree edits, destroyed elements).
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace ht {

class TElement;
class THtDocumentBase;

class TTextOffsetIndex {
 public:
  explicit TTextOffsetIndex(THtDocumentBase* Doc) : Doc(Doc) {}

  // Builds the index again when the document changed since it was built.
  void Ensure();
  // Forgets the index (the next question rebuilds it).
  void Invalidate() { Valid = false; }

  // Elements in the index, in document order from the document itself.
  int32_t Count() { return int32_t(Entries.size()); }
  TElement* ElementAt(int32_t I) const { return Entries[size_t(I)].Element; }
  bool IsTextAt(int32_t I) const { return Entries[size_t(I)].Text; }
  // Characters before element I, and up to the end of element I.
  int32_t StartOf(int32_t I) const { return Prefix(I); }
  int32_t EndOf(int32_t I) const { return Prefix(I + 1); }
  int32_t GetTotal() const { return Total; }
  // The text length of E changed by Delta while the index is current.
  void LengthChanged(const TElement* E, int32_t Delta);
  // Position of E in the index, or -1 when E is not part of the walk.
  int32_t IndexOf(const TElement* E);
  // The first I >= From whose EndOf(I) >= A (>: Strict), or -1.
  int32_t FirstEndingAt(int32_t A, int32_t From, bool Strict) const;
  // The first text element at or after I, the last at or before I; -1
  // when none.
  int32_t NextText(int32_t I) const;
  int32_t PreviousText(int32_t I) const;
  // Rebuilds seen so far (for tests of the lazy rebuild).
  uint32_t Builds = 0;

 private:
  struct TEntry {
    TElement* Element;
    int64_t Key;
    bool Text;
  };
  void Build();
  // Position of E in the index as it stands, or -1.
  int32_t Find(const TElement* E) const;
  // Sum of the lengths of the first N elements.
  int32_t Prefix(int32_t N) const;
  void Add(int32_t I, int32_t Delta);
  // Binary indexed tree over the lengths (1-based).
  std::vector<int32_t> Tree;
  THtDocumentBase* Doc;
  std::vector<TEntry> Entries;
  // Per entry: the index of the next (previous) text element.
  std::vector<int32_t> NextTexts, PreviousTexts;
  // Used only when the order keys are not increasing (a tree edited
  // without renumbering): element to index.
  std::unordered_map<const TElement*, int32_t> ByElement;
  int32_t Total = 0;
  uint32_t Generation = 0;
  bool Valid = false;
  bool KeysSorted = true;
};

}  // namespace ht
