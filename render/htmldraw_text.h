// The text element: a run of text in the tree, or a line break ("br"). It
// owns its display text (after template expansion and text-transform), the
// runs the canvas class splits that text into with their measured widths,
// and its line blocks, which the horizontal pass appends to the flow of its
// containing block.
#pragma once

#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "canvas/htcanvas_text.h"
#include "canvas/htcanvas_types.h"
#include "render/htmldraw.h"
#include "render/htmldraw_selection.h"

namespace ht {

class THtFont;

// One run of a text's display text as layout keeps it between layouts: its
// length, its width and the break flags of the canvas's run (lbSkipped is
// added while white space collapses it away). The runs cover the text one
// after the other, so a run's start is the sum of the lengths before it.
// This is how a run reads; the runs keep it packed (TTextRuns).
struct TTextRunInfo {
  int32_t Len = 0;     // UTF-16 units
  float Measure[1]{};  // the width; a blank's is set by the white-space pass
  uint32_t RunFlags : 24 = 0;
  TRunKind RunKind : 8 = TRunKind::rkLetters;
};
static_assert(sizeof(TTextRunInfo) == 12, "text run record grew");

// The runs of a text, in text order, from its first character on. A single
// space between two runs that are not blank (the space between two words)
// keeps no record: the record of the run before it carries a mark, and the
// space reads as the run it stands for (one unit, the canvas's flags for a
// space, the width the white-space pass gives spaces). Index, Count and
// StartOf count such spaces as runs.
//
// A paragraph holds a record per word, so a record takes 8 bytes: its
// width, and its length, kind and flags packed in one word. A record whose
// length or flags do not fit there (a run of millions of units, a flag the
// packing has no bit for) is marked wide and reads them from an entry
// after the records, in the same block.
class TTextRuns {
 public:
  // The canvas's flags for a single space: blank, breakable, breaks before
  // and after.
  static constexpr uint32_t kSpaceFlags = 0x1B;
  // On a record: a single space follows the run.
  static constexpr uint32_t kSpaceAfter = 0x800000;

  TTextRuns() = default;
  TTextRuns(const TTextRuns&) = delete;
  TTextRuns& operator=(const TTextRuns&) = delete;

  // Runs, spaces kept as marks included.
  int32_t Count() const { return count_; }
  // The 1-based start of run Index (a walk over the records before it).
  int32_t StartOf(int32_t Index) const;
  // Run Index as a value (a walk over the records before it).
  TTextRunInfo operator[](int32_t Index) const;
  // The width of run Index; raises EHtException for a space kept as a mark
  // (their width is SpaceMeasure).
  void SetMeasure(int32_t Index, float Width);
  void Clear() {
    items_.reset();
    records_ = wide_ = 0;
    count_ = 0;
  }
  // What a split hands its runs to, one by one in text order.
  using TRunSink = std::function<void(const THtTextRun&)>;
  // Replaces the runs by those Split hands its sink (their flags are within
  // 23 bits), which cover the text one after the other from its start;
  // raises EHtException otherwise.
  void Assign(const std::function<void(const TRunSink&)>& Split);
  // The records, in text order: a run each, marks (kSpaceAfter) included.
  int32_t RecordCount() const { return int32_t(records_); }
  // Record Index as a value.
  TTextRunInfo Record(int32_t Index) const {
    const TSlot s = items_[size_t(Index)];
    TTextRunInfo r;
    r.Measure[0] = std::bit_cast<float>(s.A);
    if (s.B & kWide) {
      const TSlot* w = FindWide(uint32_t(Index));
      r.Len = int32_t(w[0].B);
      r.RunFlags = w[1].A;
      r.RunKind = TRunKind(w[1].B);
    } else {
      r.Len = int32_t(s.B >> kLenShift);
      r.RunFlags = UnpackFlags(s.B);
      r.RunKind = TRunKind((s.B >> kKindShift) & 3);
    }
    return r;
  }
  void SetRecordMeasure(int32_t Index, float Width) { items_[size_t(Index)].A = std::bit_cast<uint32_t>(Width); }
  // Replaces the flags of record Index (within 24 bits).
  void SetRecordFlags(int32_t Index, uint32_t Flags);
  // The space a mark stands for.
  TTextRunInfo Space() const {
    TTextRunInfo r;
    r.Len = 1;
    r.Measure[0] = SpaceMeasure;
    r.RunFlags = kSpaceFlags;
    r.RunKind = TRunKind::rkSeparator;
    return r;
  }
  // Calls Visit(const TTextRunInfo& Run, int32_t Start) for every run in
  // text order, marks stripped and spaces kept as marks included.
  template <class F>
  void ForEach(F&& Visit) const {
    int32_t start = 1;
    for (uint32_t i = 0; i < records_; ++i) {
      const TTextRunInfo r = Record(int32_t(i));
      if (!(r.RunFlags & kSpaceAfter)) {
        Visit(r, start);
        start += r.Len;
        continue;
      }
      TTextRunInfo run = r;
      run.RunFlags = r.RunFlags & ~kSpaceAfter;
      Visit(run, start);
      start += r.Len;
      Visit(Space(), start);
      start += 1;
    }
  }

 private:
  // A record: A holds the width's bits; B the flags (8 bits, PackFlags),
  // the kind (2), the wide mark and the length (21). A wide entry is two
  // slots: the record's index and length, then its flags and kind.
  struct TSlot {
    uint32_t A = 0, B = 0;
  };
  static constexpr uint32_t kKindShift = 8;
  static constexpr uint32_t kWide = 1u << 10;
  static constexpr uint32_t kLenShift = 11;
  static constexpr uint32_t kMaxPackedLen = (1u << (32 - kLenShift)) - 1;
  // The flags a record packs: the canvas's break flags, lbSkipped, rfTab
  // and kSpaceAfter.
  static constexpr uint32_t kPackedFlags = 0x84013B;
  static constexpr uint32_t PackFlags(uint32_t F) {
    return (F & 0x03) | ((F & 0x38) >> 1) | ((F & 0x100) >> 3) | ((F & 0x40000) >> 12) | ((F & 0x800000) >> 16);
  }
  static constexpr uint32_t UnpackFlags(uint32_t B) {
    return (B & 0x03) | ((B & 0x1C) << 1) | ((B & 0x20) << 3) | ((B & 0x40) << 12) | ((B & 0x80) << 16);
  }
  // The wide entry of record Index (marked wide).
  const TSlot* FindWide(uint32_t Index) const;
  TSlot* FindWide(uint32_t Index) { return const_cast<TSlot*>(std::as_const(*this).FindWide(Index)); }
  // Packs Runs into one block of slots of their exact size.
  void Pack(const std::vector<TTextRunInfo>& Runs);

  std::unique_ptr<TSlot[]> items_;  // records_ records, then wide_ wide entries
  uint32_t records_ = 0, wide_ = 0;
  int32_t count_ = 0;

 public:
  // Width of every space kept as a mark: the white-space pass gives a
  // single space between two runs that are not blank the same width, the
  // font's space with letter and word spacing.
  float SpaceMeasure = 0;
};
static_assert(sizeof(void*) != 8 || sizeof(TTextRuns) == 24, "text runs grew");

// The display text of a text element. Mostly it is the content itself
// (no template, no text-transform): then it is read through the content
// and holds no copy; otherwise it holds its own text. Reads as a view.
// One pointer, its low bit telling which of the two it points to: a text
// node is small, and most keep no text of their own.
class TDisplayText {
 public:
  TDisplayText() = default;
  TDisplayText(const TDisplayText&) = delete;
  TDisplayText& operator=(const TDisplayText&) = delete;
  ~TDisplayText() { std::unique_ptr<WString> own(Own()); }

  // Its own copy of Text.
  TDisplayText& operator=(WStringView Text) {
    if (WString* own = Own()) {
      own->assign(Text);
    } else {
      auto made = std::make_unique<WString>(Text);
      bits_ = reinterpret_cast<uintptr_t>(made.release()) | kOwn;
    }
    return *this;
  }
  TDisplayText& operator=(const WString& Text) { return *this = WStringView(Text); }
  TDisplayText& operator=(const WChar* Text) { return *this = WStringView(Text); }
  // Reads Content (the node's own) from now on, whatever becomes of it.
  void ShareContent(const THtPooledString& Content) {
    std::unique_ptr<WString> own(Own());
    bits_ = reinterpret_cast<uintptr_t>(&Content);
  }
  // Keeps what it reads now as its own, before the content changes.
  void Freeze() {
    if (const THtPooledString* content = Content()) *this = content->view();
  }
  bool SharesContent() const { return Content() != nullptr; }

  WStringView view() const {
    if (const THtPooledString* content = Content()) return content->view();
    if (const WString* own = Own()) return *own;
    return WStringView();
  }
  operator WStringView() const { return view(); }
  WString str() const { return WString(view()); }
  size_t size() const { return view().size(); }
  bool empty() const { return view().empty(); }
  const WChar* data() const { return view().data(); }
  WChar operator[](size_t Index) const { return view()[Index]; }
  friend bool operator==(const TDisplayText& A, WStringView B) { return A.view() == B; }
  friend bool operator==(const TDisplayText& A, const WString& B) { return A.view() == WStringView(B); }
  friend bool operator==(const TDisplayText& A, const WChar* B) { return A.view() == WStringView(B); }

 private:
  static constexpr uintptr_t kOwn = 1;
  static_assert(alignof(WString) > 1 && alignof(THtPooledString) > 1);
  const THtPooledString* Content() const {
    return bits_ & kOwn ? nullptr : reinterpret_cast<const THtPooledString*>(bits_);
  }
  WString* Own() const { return bits_ & kOwn ? reinterpret_cast<WString*>(bits_ & ~kOwn) : nullptr; }
  // The content while shared; else (kOwn) its own text; 0 while empty.
  uintptr_t bits_ = 0;
};
static_assert(sizeof(TDisplayText) == sizeof(void*));

// Whether layout folds a single space between two words into the block of
// the word before it (lbSpaceAfter) instead of giving it a block of its
// own; on by default. Only collapsible white space and the spaces of pre
// text fold, in left-to-right, unjustified text whose words are not split
// at line ends.
bool FoldsSingleSpaces();
void SetFoldsSingleSpaces(bool On);

// Whether layout also joins the words a single space folds between into
// one block (lbWords) that line breaking cuts line by line, instead of a
// block per word; on by default (off: a block per word, for tests). Where
// spaces fold and letter and word spacing are normal, a line then holds a
// block per text and not one per word.
bool JoinsWords();
void SetJoinsWords(bool On);

// What measuring and painting read of a text's style: the fields of the
// canvas's THtTextStyle without its reserved string (and reserved number),
// which every text node would carry. It becomes a THtTextStyle where one is
// passed to the canvas.
struct TTextLook {
  float WordSpacing = 0;    // extra space per word separator, CSS px
  float LetterSpacing = 0;  // extra space per character, CSS px
  float Opacity = 0;        // 1.0 after Init
  uint32_t Color = 0;       // ARGB
  uint32_t DecorationColor = 0;
  uint8_t TextOverflow = 0;  // 1 = clip with an ellipsis
  bool RightToLeft = false;
  uint8_t DecorationStyle = 0;
  uint8_t WritingMode = 0;

  // Zeroes every field, then Opacity becomes 1 (as THtTextStyle::Init).
  void Init() { *this = TTextLook{.Opacity = 1}; }
  operator THtTextStyle() const {
    THtTextStyle s;
    s.WordSpacing = WordSpacing;
    s.LetterSpacing = LetterSpacing;
    s.Opacity = Opacity;
    s.Color = Color;
    s.DecorationColor = DecorationColor;
    s.TextOverflow = TextOverflow;
    s.RightToLeft = RightToLeft;
    s.DecorationStyle = DecorationStyle;
    s.WritingMode = WritingMode;
    return s;
  }
};
static_assert(sizeof(TTextLook) == 24, "text look grew");

class TTextElement : public TElement {
  HT_DECLARE_NODE_CLASS(TTextElement)

 public:
  // TextFlags bits.
  static constexpr uint16_t tfStyleChanged = 0x1;     // the font is to be renewed
  static constexpr uint16_t tfDisplayText = 0x8;      // display text built
  static constexpr uint16_t tfSelected = 0x80;        // part of the selection
  static constexpr uint16_t tfViewportFont = 0x100;   // font size depends on the viewport
  static constexpr uint16_t tfLaidOutNothing = 0x200; // blank text of no block: no caret stop
  // Width of a tab character where the containing block declares tab-stops.
  static constexpr float kTabWidth = 24;

  // Text reads its parent's computed style (SharedStyle) and has no style
  // object of its own: Style stays null.
  TTextElement() : TElement(TNoOwnStyle{}) { Empty = true; }

  // Text after template expansion and text-transform; block indexes refer to it.
  TDisplayText DisplayText;
  // The runs of DisplayText; a run's Measure[0] is its width.
  TTextRuns Runs;
  THtFont* Font = nullptr;              // of the document's collection; not owned
  uint16_t TextFlags = 0;
  bool Empty = true;
  // The scale the runs were measured at; 0 before they were measured.
  float RunsScale = 0;

  // What measuring and painting read of the style (the parent's), read
  // afresh at each call: a text node keeps no copy of it.
  TTextLook Look() const;

  bool IsTextNode() override { return true; }
  bool IsLineBreak() const { return HasFlag(nfLineBreak); }
  // 2 for a line break, else the characters of the text.
  int32_t GetTextLength() override;
  // A "br" element is a line break whose text is a line feed.
  void TakeAttributes(THtmlParser& Parser) override;
  void SetParent(THtNode* Node) override;
  void SetContent(WStringView Text) override;
  // Containing block, line-break flag and drawing options; text has no
  // computed style of its own.
  bool CalculateStyle(TCSSStyleSheet* Sheet) override;
  // Display text, runs and widths when needed, then the blocks appended to
  // the containing block's flow.
  void LayoutElement() override;
  void ClearCache() override;

  virtual void BuildTextRuns();

  // ---- Text content and the selected text ----
  // (htmldraw_textcontent.cpp) "\r\n" for a line break; else the template
  // text, the rendered text once laid out, or the source text; under
  // white-space normal line ends become spaces.
  WString GetPlainText() override;
  WString GetInnerText() override;
  // The template text (escaped) in place of its expanded value.
  void WriteHTML(TFastString& Out) override;
  // tfSelected from the document selection.
  void UpdateSelectionRange();
  // The selected characters, 1-based and inclusive (End below Start: none),
  // read from the document selection while tfSelected is set.
  struct TSelRange {
    int32_t Start = 1, End = 0;
  };
  TSelRange SelectionRange() const;
  // The selected characters as displayed (no-break spaces as spaces), and
  // as in the source.
  WString GetSelectedText();
  WString GetSelectedSourceText();
  // Sets the content so that spaces typed by the user survive white-space
  // collapsing (no-break spaces where collapsing would drop them).
  void SetTextKeepSpaces(const WString& Text);

  // ---- Text painting ----
  // Every visible block of the text (htmldraw_paint_text.cpp).
  void PaintElement(TFlow* F, const TPaintContext& P) override;
  // One block at the offsets of P.
  void PaintLineBlock(TFlow* F, THtLineBlock* B, const TPaintContext& P) override;
  // Block B in the canvas rectangle R.
  void PaintTextBlock(THtCanvas& Canvas, THtLineBlock& B, TRectF R);
  // The selected part of block B (in the canvas rectangle R) under its
  // text, in the translucent highlight colour.
  void PaintSelectionHighlight(THtCanvas& Canvas, THtLineBlock& B, const TRectF& R);
  // The touch handle of a selection end at the caret rectangle R (document
  // coordinates), with the magnifier above it while it is dragged; stores
  // the handle point in the selection (htmldraw_paint_handles.cpp).
  void PaintSelectionHandles(THtCanvas& Canvas, const TRectF& R, bool IsStart, bool WithMagnifier,
                             TSelectHandleStyle HandleStyle);
  // The loupe above R (canvas coordinates) with the handle's line enlarged.
  void PaintMagnifier(THtCanvas& Canvas, const TRectF& R, bool IsStart);
  // The text-shadow of the nearest element up the tree that declares one,
  // or null.
  TBaseElementStyle* GetTextShadowStyle();
  // Brings the font up to date; true when the font object was replaced.
  // The runs are measured again when the font or the measuring scale
  // changed.
  bool UpdateFont(bool ForPaint, float Scale);
  // Width of Count characters of Text from the 1-based Start (Count -1: to
  // the end), in the text's font; with Look what Look() gives, read once by
  // callers that measure in a loop.
  float MeasureText(WStringView Text, int32_t Start, int32_t Count);
  float MeasureText(WStringView Text, int32_t Start, int32_t Count, const TTextLook& Look);
  float GetLineHeight();
  // The largest count of characters from the 1-based Start (at most Count)
  // whose width fits in Width, found by bisection over prefix widths; 0
  // when not even one character fits.
  int32_t FitText(int32_t Start, int32_t Count, float Width);

  // ---- Text geometry and caret ------------------------------------------
  // A text has no box: its geometry is that of its line blocks, whose
  // rectangles are in the containing block's content coordinates.
  float GetRealLeft() override;
  float GetRealTop() override;
  float GetSurfaceLeft() override;
  float GetSurfaceTop() override;
  // The rectangle of the first block on the node's LineIndex-th line (from
  // its first), reaching to the right edge of the blocks after it on that
  // line; all zero when the node does not reach that line.
  void GetLineRect(int32_t LineIndex, TRectF& Rect) override;
  void GetContentRect(TRectF& Rect) override;
  bool IsVisible() override;
  // Whether the point (X - OX, Y - OY) lies in one of the blocks. Text has
  // no children: ChildrenOnly asks for nothing of it.
  bool IntersectsRect(bool ElementOnly, bool ChildrenOnly, float X, float Y, float OX, float OY) override;
  void GetCaretRect(int32_t Index, TRectF& R, bool PreferPrevious = false) override;
  THtLineBlock* GetFirstBlock() override;
  THtLineBlock* GetLastBlock() override;
  THtLineBlock* GetLastVisibleBlock() override;
  int32_t GetLastCaretIndex() override;
  // The caret index nearest to the document x X in Block, one of the
  // node's blocks (0 without one); never between the halves of a surrogate
  // pair.
  int32_t GetCharIndexAtX(float X, THtLineBlock* Block);

  // ---- Blocks of several words (lbWords) ----
  // A word of such a block: its characters, its width and its offset from
  // the block's left as a block of a word each would have them (the words
  // and spaces before it, each as wide as layout measured it).
  struct TBlockWord {
    int32_t Start = 0, Len = 0;
    float Left = 0, Width = 0;
  };
  // The words of Block, one of this text's, in order; any other block
  // reads as a single word, the whole of it (a folded space after it left
  // out).
  void GetBlockWords(const THtLineBlock& Block, std::vector<TBlockWord>& Words);
  // The width of Block's characters from its start up to (not including)
  // the 1-based Index; a block of several words measured word by word, so
  // that a place in it lies where it would in a block of a word each.
  float WidthBefore(const THtLineBlock& Block, int32_t Index);
  // Cuts Block, a block of several words, before the word that starts at
  // At (after a space inside it): Block keeps the words before, the space
  // folded after them; a new block with the rest follows it in the
  // element's blocks and in the chain, at the same place on the line, and
  // is returned. Block itself when At starts no word after its first.
  THtLineBlock* CutWordsAt(THtLineBlock* Block, int32_t At);

  // ---- Splitting blocks at line ends ----
  // Cuts Block (one of this text's) after its first N characters: a new
  // block with the rest follows it in the element's blocks and in the
  // chain, and is returned; N <= 0 (or not less than the block's length)
  // returns Block unchanged.
  THtLineBlock* SplitBlock(THtLineBlock* Block, int32_t N);
  // Splits Block so that its first part is the longest that fits in Width
  // and returns the second part; Block itself when it stays whole (one
  // character, narrower than 8 px, or not even one character fits).
  THtLineBlock* SplitBlockToFit(THtLineBlock* Block, float Width);
  // The common part of the cuts above: a new block with Block's characters
  // from At on, Head pixels right of Block's left and as wide as the rest
  // of it, linked after Block in the chain, and placed in the element's
  // blocks right after Block (or at their end when AtListEnd, the caller
  // sorting them later). Block itself is left as it was.
  THtLineBlock* AddTailBlock(THtLineBlock* Block, int32_t At, float Head, bool AtListEnd = false);

 protected:
  WString SelectedRange(bool Source);
  void BuildDisplayText();
  void MeasureRuns();
  // With Look what Look() gives, read once for the layout of the text.
  void MeasureWhitespace(bool CountTabs, const TTextLook& Look);
  void AppendBlocks(TFlow& Flow, bool CountTabs, const TTextLook& Look);
  void ExpandTemplate();
  // The scale text is measured at: the canvas's zoom and resolution.
  float MeasureScale();
  const THtCanvasClass* CanvasClass();
};
// A paste of paragraphs makes one for every run of text: it comes from the
// small-block pool (at most 512 bytes), not from the C library (640 bytes
// while it held a template text and a whole canvas text style, 472 while it
// carried the box fields that only elements use, 416 while its runs and
// display text took a pointer more each, 400 while elements kept their z
// ranges and longer line block lists, 384 while every node held a pointer
// to floats and one to an inline sheet, 368 while its class list took 24
// bytes, 352 while it kept a copy of its look and selected range).
static_assert(sizeof(void*) != 8 || sizeof(TTextElement) <= 320, "text element grew");

}  // namespace ht
