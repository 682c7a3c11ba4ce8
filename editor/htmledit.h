// The editing core of the HTML editor (THtmlEditorCore): the caret and the
// Shift selection over a laid-out document, the keyboard navigation
// primitives, undo and redo, and the editor's options and state. It is
// plain C++ over the document and reaches its control only through
// IHtEditorHost, so it runs headless; the editor control adapts window
// events to it and owns it.
//
// Positions: a caret is an element and a 1-based caret index (in a text,
// index k stands before the k-th UTF-16 unit, the text length + 1 after
// the last; in any other caret stop 1 is before it and 2 after it), plus
// the at-line-end flag of a caret at the end of a wrapped line. Caret text
// offsets are document character positions from the document's
// text-offset index.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/htutils_base.h"
#include "base/htutils_geometry.h"
#include "editor/htmledit_host.h"
#include "editor/htmledit_keys.h"
#include "editor/htmledit_undo.h"

namespace ht {

class THtCanvas;
struct THtCanvasScene;
class THtDocument;
class THtLineBlock;
class TElement;
class TTextElement;
class THtmlEditorCore;

// The option set; the values are bit numbers.
#define HT_EDITOR_OPTION(X)                                                                             \
  X(eoCaretVisible) X(eoSelectionDisabled) X(eoAnimateCaret) X(eoEmbedDroppedImages)                    \
  X(eoEmbedPastedImages) X(eoEmbedPastedStyles) X(eoClearPastedFormatting) X(eoProportionalImageResize) \
  X(eoAddColMarks) X(eoAddRowMarks) X(eoUrlDetection) X(eoEnterSoftBreak) X(eoSelectionToolbar)         \
  X(eoHighlightCurrentBlock) X(eoPasteTextAsPara) X(eoPasteTextBlockAsPara) X(eoContextToolbar)         \
  X(eoDisableBlockJoinOnPaste)
HT_DEFINE_ENUM(THtEditorOption, uint8_t, HT_EDITOR_OPTION)
using THtEditorOptions = uint32_t;
constexpr THtEditorOptions EditorOption(THtEditorOption O) { return THtEditorOptions(1) << unsigned(O); }
// Caret visible, animated caret, column and row marks, selection tool bar,
// current-block highlight.
constexpr THtEditorOptions kDefaultEditorOptions = 13061;

// Told after every caret move (the tag navigator, the combo boxes).
class IHtEditorListener {
 public:
  virtual ~IHtEditorListener() = default;
  virtual void CaretMoved(THtmlEditorCore& Editor) = 0;
};

class THtmlEditorCore {
 public:
  // Timer id of the caret blink.
  static constexpr uint32_t kCaretTimer = 1;
  // Undo states kept per stack.
  static constexpr int32_t kUndoDepth = 30;

  explicit THtmlEditorCore(IHtEditorHost& Host);
  ~THtmlEditorCore();
  THtmlEditorCore(const THtmlEditorCore&) = delete;
  THtmlEditorCore& operator=(const THtmlEditorCore&) = delete;

  // ---- The document (owned by the control) ----
  // Carries the editor's settings into a new document (made editable,
  // selection, table marks, block highlight, the caret painter) and forgets
  // everything kept about the previous one. Null detaches.
  void CreateDocument(THtDocument* Document);
  // After the control rebuilt the document: the caret goes to the document
  // start when focused, else the caret point is computed again.
  void DocumentRebuilt();
  THtDocument* GetDocument() const { return Document; }
  // Lays the document out now after a change of its tree.
  void RelayoutDocument();
  // Full layouts run by the editor so far: a control compares it around a
  // key to tell an edit that stayed in one block from a larger one.
  int32_t GetLayoutCount() const { return LayoutCount; }
  // A rectangle in document coordinates as device pixels of the view
  // (scrolled and scaled by the zoom), rounded outwards.
  TRect DocumentToDeviceRect(const TRectF& R) const;

  // ---- Options and published state ----
  THtEditorOptions GetOptions() const { return Options; }
  void SetOptions(THtEditorOptions Value);
  bool HasOption(THtEditorOption O) const { return Options & EditorOption(O); }
  virtual bool GetReadOnly() const { return ReadOnly; }
  virtual void SetReadOnly(bool Value);
  virtual bool CanEdit() const { return !GetReadOnly(); }
  virtual void SetModified(bool Value);
  bool GetModified() const { return Modified; }
  std::string DefaultParaTag = "p";
  int32_t TabSpaces = 4;
  uint32_t BlockHighlightColor = 0x508080A0;
  bool Previewing = false;  // live previews: nothing is pushed or discarded
  std::function<void()> OnCaretMoved, OnChange, AfterChange;

  // ---- Listeners (not owned) ----
  int32_t AddListener(IHtEditorListener* Listener);
  void RemoveListener(IHtEditorListener* Listener);

  // ---- Focus and the caret blink ----
  void FocusEntered();
  void FocusLost();
  // The host's timer Id ticked.
  void TimerFired(uint32_t Id);
  bool IsCaretShown() const { return CaretShown; }
  // Blink phase: the caret is painted only while on.
  bool IsCaretBlinkOn() const { return BlinkOn; }
  // Paints the caret (1 device pixel wide) at the end of the document's
  // paint pass; the canvas stands in document coordinates there.
  void PaintCaret(THtCanvas& Canvas);
  // The caret rectangle in device pixels of the control.
  TRect GetCaretDeviceRect() const;

  // ---- Caret and selection ----
  TElement* GetCaretElement() const { return CaretElement; }
  int32_t GetCaretIndex() const { return CaretIndex; }
  bool GetAtLineEnd() const { return AtLineEnd; }
  float GetCaretColumn() const { return CaretColumn; }
  TPointF GetCaretPoint() const { return CaretPoint; }
  float GetCaretHeight() const { return CaretHeight; }
  TElement* GetAnchorElement() const { return AnchorElement; }
  TElement* GetHighlightedBlock() const { return HighlightedBlock; }
  bool SetCaret(TElement* Element, int32_t Position, bool UpdateColumn, bool AtLineEnd);
  void RefreshCaret();
  void SetCaretElement(TElement* Element);
  void SetCaretToStart(TElement* Element);
  void SetCaretToEnd(TElement* Element);
  void LockCaretUpdates() { ++CaretLock; }
  void UnlockCaretUpdates() { if (CaretLock > 0) --CaretLock; }
  bool CaretUpdatesLocked() const { return CaretLock > 0; }
  bool CaretInText() const;
  TTextElement* CaretTextElement() const;
  virtual void DoCaretMoved();
  void RecalcCaretPos();
  int32_t GetCaretTextOffset() const;
  void SaveCaretOffset();
  void SetCaretTextOffset(int32_t Offset);
  int32_t ToDevicePixels(float V) const;
  int32_t ToDocumentPixels(float V) const;
  bool HasSelection() const;
  // The element (or the document) is going away: the caret, anchor and
  // highlighted block never point into it afterwards.
  void ElementDestroyed(TElement* Element);

  // ---- Navigation ----
  THtLineBlock* CaretLineBlock(bool AtLineEndAware) const;
  char16_t CharAtCaret() const;
  bool IsEmptyParagraph(TElement* Element) const;
  bool MoveCaretRight();
  bool MoveCaretLeft();
  void MoveCaretToNextWord();
  void MoveCaretToPreviousWord();
  void MoveCaretToLineStart();
  void MoveCaretToLineEnd();
  bool MoveCaretLineUp() { return MoveCaretLine(false); }
  bool MoveCaretLineDown() { return MoveCaretLine(true); }
  void MoveCaretToParagraphStart();
  void MoveCaretToParagraphEnd();
  void MoveCaretToDocumentStart();
  void MoveCaretToDocumentEnd();
  void MoveCaretToRowStart() { MoveCaretToRowEdge(false); }
  void MoveCaretToRowEnd() { MoveCaretToRowEdge(true); }
  void MoveCaretToNextCell();
  void MoveCaretToPreviousCell();
  void PageUp() { PageMove(false); }
  void PageDown() { PageMove(true); }
  void SetCaretAtBlockX(TElement* Element, THtLineBlock* Block, bool UpdateColumn, float X);
  void ResetCaretColumn();

  // ---- Undo and redo ----
  // Records a snapshot of Node (none: only marks the editor modified) of
  // Kind before an edit; ClearRedo empties the redo stack. Every edit goes
  // through it.
  // True when a state was pushed.
  bool SaveUndoState(TElement* Node, THtUndoKind Kind, bool ClearRedo = true);
  // After an edit: records where it left the caret, which a redo of the
  // step restores.
  void FinishUndoStep();
  void Undo();
  void Redo();
  bool CanUndo() const { return UndoStack.GetCount() > 0; }
  bool CanRedo() const { return RedoStack.GetCount() > 0 && !GetReadOnly(); }
  THtEditorStateStack& GetUndoStack() { return UndoStack; }
  // Node indexes of the edited document (snapshots locate their subtree
  // by them).
  THtNodeIndexer NodeIndexer;
  THtEditorStateStack& GetRedoStack() { return RedoStack; }
  bool CaretAtSelectionStart = false;  // restored with the caret offset

  // ---- Minimal text edits (typing proper comes with the typing commands) ----
  // Inserts Text at the caret of a text element as one typing step
  // (coalesced with the typing before it in the same element); false when
  // the element is not editable.
  bool InsertTextAtCaret(const WString& Text);
  // Deletes the UTF-16 unit (a surrogate pair whole) before the caret as
  // one deleting step; false when nothing was deleted.
  bool DeleteCharBeforeCaret();
  // Whether the element may be changed: a document, editable, and no
  // disabled ancestor.
  bool IsEditableElement(TElement* Element) const;

  // ---- Typing and text insertion (htmledit_typing.cpp) ----
  // Deletions become deleted-change spans and typed text goes into
  // inserted-change spans, titled with Author and the time of the change.
  bool TrackChanges = false;
  std::string Author;
  // A new block made by Enter keeps the caret's character formatting.
  bool PreserveStyleOnNewBlock = false;
  // A typed surrogate pair; true swallows it.
  std::function<bool(char16_t High, char16_t Low)> OnSurrogatePair;
  // The time text of change titles (default: the local date and time).
  std::function<std::string()> ChangeTimeText;
  // The character format typing continues with (the editing style): typed
  // text that does not match the caret's text goes into a new text element
  // that gets the differences.
  struct TTextFormat {
    bool Bold = false, Italic = false, Underline = false, Strike = false, Sub = false, Super = false;
    bool operator==(const TTextFormat&) const = default;
  };
  TTextFormat EditingStyle;
  // The format of E's text as its ancestors give it.
  static TTextFormat FormatOf(TElement* E);
  // Types one UTF-16 unit at the caret (a high surrogate waits for its
  // partner).
  void AddChar(char16_t Ch);
  // Inserts Text at the caret without an undo step of its own.
  void InsertText(const WString& Text);
  // Cuts Text before the caret index Position: Left keeps the part before
  // (null when Position is at the start), Right a new text element after
  // it with the rest (null when Position is past the end).
  void SplitTextAt(TTextElement* Text, int32_t Position, TTextElement*& Left, TTextElement*& Right);
  // A new text element before Before, else after After.
  TTextElement* InsertTextNode(TElement* Before, TElement* After, const WString& Text);
  // The content-model checker: whether Parent may contain a Tag child
  // (unset: everything is allowed).
  std::function<bool(TElement* Parent, WStringView Tag)> ContentModel;
  // The one place that decides whether Tag may go into Parent.
  bool CanInsertTag(TElement* Parent, WStringView Tag) const;
  // Toggles a flag of the editing style at the caret (bold, italic, ...).
  void ToggleEditingFormat(bool TTextFormat::*Flag);
  static bool IsNotTablePart(TElement* E);
  // Editable (contenteditable not "false", not read-only, not disabled)
  // and not in a deleted change.
  bool IsEditable(TElement* E) const;
  static bool IsInAddedChange(TElement* N);
  static bool IsInDeletedChange(TElement* N);
  // Wraps Node in an inserted-change span (track changes on and not in one).
  void MarkAdded(TElement* Node);
  // Lays out the block holding Element again and asks the host to repaint
  // just that block's rectangle; the whole document (and a full repaint)
  // when the block cannot be laid out alone or its height changed.
  void RelayoutCaretBlock(TElement* Element);
  // The block's painted area in document coordinates: its box and its
  // lines' extent, with a little room for glyph overhangs and the block
  // highlight.
  static TRectF BlockPaintRect(TElement* Block);
  // The common end of an edit: renumbered, restyled, laid out, the caret
  // placed again.
  void DocumentChanged(bool Repaint);
  // The title of a change span: the escaped author in bold and the time.
  WString ChangeTitle() const;

  // ---- Structural editing (htmledit_struct.cpp, htmledit_delete.cpp) ----
  void Backspace();
  void DeleteForward(TElement* Element, int32_t Position);
  void DeleteSelection(bool RemoveEmptied, bool SaveUndo, bool Refresh);
  void CutSelection();
  void RemoveElement(TElement* Element, bool SaveUndo, bool KeepCaretInBlock);
  void RemoveBlockElement(TElement* Element);
  void RemoveTextNode(TTextElement* Text);
  void MergeBlockInto(TElement* Block, TElement* Target, bool Refresh, TElement* After);
  void MarkDeleted(TElement* Node);
  void MarkTextRangeDeleted(TTextElement* Text, int32_t From, int32_t To);
  TTextElement* AppendEmptyParagraph();
  void ReleaseCaretFrom(TElement* Node);
  static bool IsEmptyFormatChain(TElement* Node);
  static bool IsEmptyFormatWrapper(TElement* Node);
  static bool IsEmptyInline(TElement* Element);
  static bool IsBlankContent(TElement* Element);
  static bool HasVisibleText(TElement* Element);
  // The block the caret stands in (its nearest block-level ancestor).
  TElement* CaretBlock() const;

  // ---- Block split and line breaks (htmledit_split.cpp) ----
  TElement* SplitBlockAtCaret(bool SaveUndo);
  bool SplitBlock(WStringView Tag, TElement* Element, bool AfterElement, TElement*& NewBlock, TElement*& Block);
  TElement* AppendSiblingBlock();
  TElement* InsertLineBreak(TElement* Element, bool SaveUndo, bool Soft);
  TElement* SplitListItem();
  bool IsAtBlockEnd(TElement* Block) const;

  // ---- Keyboard (htmledit_keys.cpp) ----
  // Key-down through the editor's shortcut table (Key: a THtEditorKey code
  // or an upper-case letter or digit; Shift: HtShift bits, AltGr apart);
  // true when the key was consumed.
  bool KeyDown(int32_t Key, uint32_t Shift, bool AltGr);
  // A typed character (Backspace 8, Tab 9, Enter 13, or text).
  void CharKey(char16_t Ch, uint32_t Shift, bool AltGr);
  // The zoom in percent the zoom keys change (the host applies it).
  int32_t Zoom = 100;
  std::function<void(int32_t)> OnZoom;
  // Table actions carried out by other modules (text transforms, indents,
  // spelling).
  std::function<void(THtKeyAction)> OnKeyAction;
  void SetZoom(int32_t Percent);
  void CopySelection();
  // Pastes the clipboard's text at the caret as one undo step.
  void PasteText();
  // Adds Property: Value to the inline style of the caret's block.
  void SetBlockStyle(std::string_view Property, const WString& Value);
  // The caret's block becomes a heading of Level (1 to 6).
  void SetHeading(int32_t Level);

  // ---- Application queries (used by app/) ----
  // The character format typing at the caret continues with: the editing
  // style while a command set it at this caret position, else the format
  // of the caret's text.
  TTextFormat CaretFormat() const {
    if (StyleElement && StyleElement == CaretElement && StyleIndex == CaretIndex) return EditingStyle;
    return CaretElement ? FormatOf(CaretElement) : TTextFormat{};
  }

  IHtEditorHost& Host;

 private:
  void TypeIntoNewText(char16_t Ch, TElement* Before, TElement* After);
  void FinishTyping(TTextElement* Text, int32_t NewIndex);
  bool DeleteAtTextEnd(TTextElement* Text);
  void PullNextLineUp(TElement* Next);
  // RemoveEmptied: an emptied text goes when its block keeps other content.
  bool DeleteSelectedRange(bool RemoveEmptied);
  static bool InBlock(TElement* E, TElement* Block);
  // Whether Text's block holds other text or a replaced element.
  static bool HasOtherContent(TElement* Text);
  static bool IsBlankContentText(TElement* E);
  bool MoveCaretOutOf(TElement* Node, bool KeepCaretInBlock);
  void ApplyCaretStyle(TTextElement* NewText);
  char16_t PendingHigh = 0;
  // Where the editing style was last set by a command; elsewhere it is the
  // caret text's own format.
  const TElement* StyleElement = nullptr;
  int32_t StyleIndex = 0;

 private:
  friend class THtEditorStateStack;
  friend class THtEditorState;
  bool MoveCaretLine(bool Down);
  void MoveCaretToRowEdge(bool End);
  void PageMove(bool Down);
  void SetCaretScreenPos(float X, float Y);
  void PlaceSystemCaret();
  void CreateSystemCaret();
  void HideSystemCaret();
  void UpdateCaretHeight();
  void UpdateCurrentBlock(TElement* Element);
  bool ShiftDown() const;
  void ClearSelectionIfNeeded();
  // A text of one no-break space right after Table; the caret goes to its
  // start.
  void AddTextAfterTable(TElement* Table);
  // The caret index at the end of Element's last line block.
  float ScrollX() const;
  float ScrollY() const;

  THtDocument* Document = nullptr;
  THtEditorOptions Options = kDefaultEditorOptions;
  bool ReadOnly = false;
  bool Modified = false;
  // Caret.
  TElement* CaretElement = nullptr;
  int32_t CaretIndex = 0;
  bool AtLineEnd = false;
  float CaretColumn = 0;
  TPointF CaretPoint{};
  float CaretHeight = 16;
  bool CaretShown = false;
  bool BlinkOn = true;
  int32_t CaretLock = 0;
  int32_t LayoutCount = 0;
  TElement* AnchorElement = nullptr;
  int32_t AnchorIndex = 0;
  TElement* HighlightedBlock = nullptr;
  int32_t SavedCaretOffset = -1;
  std::vector<IHtEditorListener*> Listeners;
  THtEditorStateStack UndoStack{*this, true};
  THtEditorStateStack RedoStack{*this, false};
  // The document's hooks before the editor chained its own.
  std::function<void(THtDocument*, THtCanvasScene&)> PreviousAfterPaint;
  std::function<void(TElement*)> PreviousElementDestroyed;
};

}  // namespace ht
