// The document's text-offset index: every element in document order with
// its text length (GetTextLength), so that the document character position
// of an element, and the element at a position, are found without a walk
// from the start. The entries are kept in blocks of a few hundred, each
// with its sums, and the blocks with running totals: a question costs a
// search over the blocks and a scan of one block, a change one block and
// the totals.
//
// The index follows the document's text generation. A text whose length
// changes updates its entry in place. A tree edit that was described before
// it was made (NoteChangedRange, NoteChangedSubtree: the edit changes
// nothing outside the described nodes) is taken in by walking the elements
// between the unchanged neighbours of the described nodes alone; any other
// change builds the whole index again on the next question.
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

  // Brings the index up to date: takes in a described change, or builds
  // again when the document changed otherwise since it was built.
  void Ensure();
  // Forgets the index (the next question rebuilds it).
  void Invalidate() {
    Valid = false;
    Region.Open = false;
  }
  // Whether the index answers for the document as it is.
  bool IsCurrent() const;
  // The document's text generation moved for no change of its elements or
  // their text (order keys numbered afresh, a relayout asked for): an index
  // current before stays current.
  void GenerationMoved(bool WasCurrent);

  // ---- Describing a tree edit before it is made ----
  // The children From to End (excluded) of Parent are about to be replaced
  // (End = From: nodes are about to be inserted there); the edit changes no
  // element outside them until CloseChanges. Several descriptions unite.
  void NoteChangedRange(TElement* Parent, int32_t From, int32_t End);
  // Node and its subtree are about to change or be replaced.
  void NoteChangedSubtree(TElement* Node);
  // The described edit is over: the index takes it in now, and later
  // changes are described afresh.
  void CloseChanges();
  // E is being freed: a described edit whose neighbours go is no longer
  // described.
  void ElementDestroyed(const TElement* E);
  // A change no description covers: the next question builds afresh.
  void CloseUndescribed() {
    if (Region.Open) Invalidate();
  }

  // Elements in the index, in document order from the document itself.
  int32_t Count() const { return Size; }
  TElement* ElementAt(int32_t I) const { return EntryAt(I).Element; }
  bool IsTextAt(int32_t I) const { return EntryAt(I).Text; }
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
  // Named elements (a tag name, text aside but for line breaks) among the
  // first I entries; the position of the named element K (from 0), or -1.
  int32_t NamedBefore(int32_t I) const;
  int32_t NamedAt(int32_t K) const;

  // What the index did so far (for tests of the lazy and local updates):
  // whole builds, described changes taken in, and the elements walked by
  // both.
  uint32_t Builds = 0;
  uint32_t Repairs = 0;
  uint64_t Walked = 0;

 private:
  struct TEntry {
    TElement* Element;
    int32_t Length;
    bool Text;
    bool Named;
  };
  struct TBlock {
    std::vector<TEntry> Entries;
    int32_t Length = 0, Texts = 0, Named = 0;
  };
  // The described edit: the entries Before and After (positions in the
  // index, -1 and Count for the ends) stay as they are; the elements
  // between are walked again.
  struct TRegion {
    bool Open = false;
    TElement* Before = nullptr;
    TElement* After = nullptr;
    int32_t BeforeAt = -1, AfterAt = 0;
  };
  static TEntry EntryOf(TElement* E);
  void Build();
  // Takes in the described edit; false when the document does not match
  // the description (the index is then built whole).
  bool Repair();
  // Replaces the entries From to To (excluded) by Fresh.
  void Splice(int32_t From, int32_t To, std::vector<TEntry>& Fresh);
  // Block sums and the running totals over the blocks.
  static void Sum(TBlock& B);
  void Totals();
  // The block holding entry I (I < Count), and I's place in it.
  size_t BlockOf(int32_t I) const;
  const TEntry& EntryAt(int32_t I) const;
  // Position of E in the index as it stands, or -1.
  int32_t Find(const TElement* E);
  // Whether E is in the document's tree.
  bool InDocument(const TElement* E) const;
  // Sum of the lengths of the first N elements.
  int32_t Prefix(int32_t N) const;
  // The unchanged elements around the children From to End of Parent.
  static void Neighbours(TElement* Parent, int32_t From, int32_t End, TElement*& Before, TElement*& After);
  void NoteChanged(TElement* Before, TElement* After);

  THtDocumentBase* Doc;
  std::vector<TBlock> Blocks;
  // Per block: entries, characters, texts and named elements before it.
  std::vector<int32_t> StartAt, CharsAt, TextsAt, NamedAt_;
  // Built when a search by order key misses (keys not increasing: a tree
  // edited without renumbering); dropped with any change of the entries.
  std::unordered_map<const TElement*, int32_t> ByElement;
  bool ByElementBuilt = false;
  TRegion Region;
  int32_t Size = 0;
  int32_t Total = 0;
  uint32_t Generation = 0;
  bool Valid = false;
};

}  // namespace ht
