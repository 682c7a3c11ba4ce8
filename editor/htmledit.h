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
#include <algorithm>
#include <string_view>
#include <vector>

#include "base/htutils_base.h"
#include "base/htutils_geometry.h"
#include "base/htutils_rowband.h"
#include "editor/htmledit_format.h"
#include "editor/htmledit_host.h"
#include "editor/htmledit_keys.h"
#include "editor/htmledit_template.h"
#include "editor/htmledit_undo.h"

namespace ht {

class THtCanvas;
struct THtCanvasScene;
class THtDocument;
class THtLineBlock;
class TElement;
class TTextElement;
class THtmlEditorCore;
class THtMathEditorCore;
class THtmlAnalyzer;
class THtNode;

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
  // Layouts of one changed block alone, instead of a full layout (the rest
  // of the document kept its lines and, unless the block's height changed,
  // its places).
  int32_t GetLocalLayoutCount() const { return LocalLayoutCount; }
  // Whole layouts alone (not those of a block or a run of blocks): a
  // control compares it around a key or a command to tell an edit whose
  // repaint the core asked for area by area from one that laid out the
  // whole document.
  int32_t GetWholeLayoutCount() const { return WholeLayoutCount; }
  // While a key, an undo or a redo runs: the node its snapshot for undo
  // covers is all the edit changes, so the layout after it may take that
  // block alone. Outside of them every layout is a whole one.
  class TLocalEdit {
   public:
    explicit TLocalEdit(THtmlEditorCore& E) : Editor(E) {
      if (Editor.LocalEditDepth++ == 0) {
        Editor.EditScope = Editor.EditRangeParent = nullptr;
        Editor.BeginEditRepaint();
      }
    }
    ~TLocalEdit() {
      if (--Editor.LocalEditDepth == 0) {
        Editor.EditScope = Editor.EditRangeParent = nullptr;
        Editor.CloseIndexChanges();
        Editor.EndEditRepaint();
      }
    }
    TLocalEdit(const TLocalEdit&) = delete;
    TLocalEdit& operator=(const TLocalEdit&) = delete;

   private:
    THtmlEditorCore& Editor;
  };
  // The edit changes Node and what it holds (no more than that).
  void NoteEditScope(TElement* Node);
  // The edit, noted so far as a change of Parent, changes only the
  // children of Parent from First to its child count less Tail (those
  // counted from the end stay as they are while children go in or out
  // between). Kept while the notes that follow lie among those children.
  void NoteEditRange(TElement* Parent, int32_t First, int32_t Tail);
  // While a key, an undo or a redo runs: the nodes a snapshot for undo
  // covers are described to the document's text index before they change,
  // so that it walks them alone afterwards (null: the whole document).
  void NoteIndexSubtree(TElement* Node);
  void NoteIndexRange(TElement* Parent, int32_t From, int32_t End);
  void CloseIndexChanges();
  // A rectangle in document coordinates as device pixels of the view
  // (scrolled and scaled by the zoom), rounded outwards.
  TRect DocumentToDeviceRect(const TRectF& R) const;

  // ---- Options and published state ----
  THtEditorOptions GetOptions() const { return Options; }
  void SetOptions(THtEditorOptions Value);
  bool HasOption(THtEditorOption O) const { return Options & EditorOption(O); }
  // The table insert marks the options enable, as the document keeps them.
  uint8_t TableMarkOptions() const;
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
  // Drops what is kept about the caret's place by element (the text style
  // read there, the editing style set there, the word completion offered
  // there): a new document or a rebuilt one starts without them.
  void ForgetCaretRecords();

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
  // As SaveUndoState, for an edit that changes only the sibling blocks
  // First to Last and may add or take away siblings among them: the
  // snapshot holds those blocks alone, not their parent.
  bool SaveUndoRange(TElement* First, TElement* Last, THtUndoKind Kind);
  // The snapshot before a character typed into Text: of its parent, or of
  // Text alone where the parent holds kTypingRangeChildren children or more.
  static constexpr int32_t kTypingRangeChildren = 64;
  bool SaveTypingUndoState(TTextElement* Text);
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
  // (Css: declarations a span around the new text gets; set by the
  // character format commands when there was nothing to format.)
  using TTextFormat = THtEditorTextStyleFormat;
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
  // The edit asks for its repaint. While a key, an undo or a redo runs
  // the request waits for its end, where the host is asked once to repaint
  // what the edit changed: the rows of the document its local layouts
  // changed and those of the selection as it was and as it is; the whole
  // view after a whole layout, with layout work left, or when the change
  // is not known. Outside of them the host is asked at once.
  void RepaintChanges();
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
  // Sets Property: Value in the inline style of the selected blocks (the
  // caret's block without a selection); text-align also replaces align
  // attributes and goes to the cells of a cell selection.
  void SetBlockStyle(std::string_view Property, const WString& Value);
  // The selected blocks (the caret's block) become headings of Level (1 to
  // 6; 0: the default paragraph tag).
  void SetHeading(int32_t Level);

  // ---- Insertion primitives, cell selections, word completion (htmledit_insert*.cpp) ----
  // Each insertion is one undo step; it is refused (null or false, nothing
  // changed) on a read-only editor, at a caret that is not editable or lies
  // in a template field, and where the content model refuses the new tag.
  // Without a caret the caret first goes to the document end.
  //
  // A horizontal rule at the caret. A paragraph-like block is split there
  // (an hr never stands inside a p or heading); the caret goes to the
  // start of what follows the rule.
  TElement* InsertHorizontalRule();
  // A footnote (a span styled "float:footnote" holding Text) at the caret,
  // or at the end of the selection.
  TElement* InsertFootnote(const std::string& Text);
  // An image of Source at the caret; Width and Height above 0 become its
  // attributes, a non-empty Align its align attribute.
  TElement* InsertImage(const std::string& Source, int32_t Width, int32_t Height, const std::string& Align);
  // An image whose source is Data as a data URL ("data:image/" + MimeType +
  // ";base64," + the bytes; "bitmap" when MimeType is empty or not a plain
  // type token), else Source. A non-empty Style becomes its style attribute.
  TElement* InsertImageData(std::span<const uint8_t> Data, const std::string& Source, const std::string& MimeType,
                            const std::string& Style);
  // Moves Element to the caret position (Target, Position): before a text
  // at or before its first caret index, else into it (the text is split)
  // or after it; before (1) or after (2) another element. Moved tells that
  // Element went after the position. A detached Element is adopted by the
  // tree on success (on failure the caller still owns it).
  bool MoveElementTo(TElement* Element, TElement* Target, int32_t Position, bool& Moved);
  // A table of Columns x Rows body cells and HeaderRows header rows, each
  // cell holding CellHTML, with the attribute text TableAttributes. It goes
  // after the caret's line as a block (a paragraph is split there); the
  // caret goes into its first cell.
  TElement* InsertTable(int32_t Columns, int32_t Rows, int32_t HeaderRows, const WString& CellHTML,
                        const WString& TableAttributes);
  // Cell selections: the inner HTML of every selected, editable cell of the
  // selected table that does not hold the caret becomes HTML.
  void SetSelectedCellsHTML(const WString& HTML, bool SaveUndo = true);
  // The caret's block (a list item's list, a cell's table) gets the inline
  // style direction ltr or rtl.
  void SetBlockDirection(bool RightToLeft);
  // The pending word completion: the part of the completion service's
  // answer not yet typed, offered at the caret until the caret moves.
  WString GetWordCompletion() const;
  // ---- Paragraph formatting and lists (htmledit_para*.cpp, htmledit_list*.cpp) ----
  // Indenting: a paragraph becomes a blockquote, another block is wrapped
  // in one, a list item goes into a sub-list of the item before it; over
  // every block of the selection, all or nothing. Ctrl+M.
  void IncreaseIndent();
  // One level out for the caret's (the selection's) items and quotes.
  // Ctrl+Shift+M.
  void DecreaseIndent();
  // One level out for one list item or blockquote.
  void OutdentBlock(TElement* Element);
  // The block indenting acts on: the nearest li or paragraph, else the
  // nearest display-block ancestor inside the body and outside cells.
  TElement* GetIndentBlock(TElement* Node) const;
  // text-align of the selected blocks (the caret's block; the cells of a
  // cell selection): "left", "right", "center" or "justify".
  void SetParagraphAlign(const WString& Value);
  // vertical-align of the caret's cell or the selected cells: "baseline",
  // "top", "bottom" or "middle".
  void SetCellVerticalAlign(const WString& Value);
  // line-height of the selected blocks (CSS text).
  void SetLineHeight(const WString& Value);
  // The selected blocks become Tag elements (headings, p, pre, ...); list
  // items, lists and table parts keep their tags.
  void SetBlockTag(WStringView Tag);
  // Inside a list: the list becomes a ListTag ("ul" or "ol") list with
  // the list-style-type StyleType (none when empty); elsewhere MakeList.
  void SetListStyle(WStringView ListTag, const WString& StyleType);
  // The selected blocks become items of ListTag lists (sub-lists of the
  // li Parent when given).
  void MakeList(WStringView ListTag, TElement* Parent);
  // Block becomes an li joining a ListTag list beside it, or of a new
  // one (appended to the li Parent when given); null when refused.
  TElement* MakeListItem(TElement* Block, WStringView ListTag, TElement* Parent);
  // The caret's (the selection's) items become paragraphs; the rest of
  // their list stays a list before and after them.
  void RemoveList();
  // The block a list command turns into an item: the nearest li, p, cell
  // or default paragraph, else the nearest block or cell ancestor.
  TElement* ListBlockOf(TElement* Node) const;
  // ---- Word ends, template fields and spelling (htmledit_word*.cpp, htmledit_template.cpp) ----
  // One auto-correction: typing Key (its last unit is LastChar) replaces
  // it with Replacement; an entry with a Tag applies only to the text of a
  // line start and then makes that (ul, ol, blockquote, hr) of its block.
  struct THtAutoreplaceItem {
    char16_t LastChar = 0;
    WString Key, Replacement, Tag, Attributes;
  };
  // Replaces the entry with an equal Key (case-sensitive), else appends.
  void AddAutoReplace(const WString& Key, const WString& Replacement, const WString& Tag = {},
                      const WString& Attributes = {});
  const std::vector<THtAutoreplaceItem>& GetAutoReplace() const { return AutoReplaceItems; }
  // Runs at a word end: Key was typed at Position of Text (the caret text's
  // text), or is Enter (13; Text then ends the word before Position). Word
  // correction, URL detection, capitalisation of a line's first word and
  // of sentences, and the auto-correction table; true when Text changed
  // (Position is then the index of the last unit before the caret).
  virtual bool ProcessWordEnd(char16_t Key, WString& Text, int32_t& Position, bool AtLineStart);
  // The 1-based index of the space after the last full stop before
  // Position; 1 when there is no full stop and Text starts with a space;
  // else -1.
  static int32_t FindSentenceStart(const WString& Text, int32_t Position);
  // Whether Word (of Element) is spelled correctly: OnSpellCheck, else the
  // spell-checker service; true for short words and without a checker.
  virtual bool SpellCheckWord(TElement* Element, const WString& Word);
  // A replacement for a misspelled Word: OnWordCorrection, else the spell
  // checker's automatic correction.
  virtual bool CorrectWord(TElement* Element, const WString& Word, WString& NewWord);
  // Marks misspelled words (copied into the document).
  void SetSpellChecking(bool Value);
  bool GetSpellChecking() const { return SpellChecking; }
  // Word correction and the capitalisation of a line's first word.
  bool WordCorrection = false;
  std::function<bool(TElement* Element, const WString& Word)> OnSpellCheck;
  std::function<bool(TElement* E, const WString& AWord, WString& NewWord)> OnWordCorrection;
  // A typed URL became this link.
  std::function<void(TElement* Link)> OnURLDetected;
  // Selects the next misspelled word after the caret (Alt+F7) and brings
  // it into view; false when there is none.
  bool SpellNext();
  // Called when SpellNext selected a word (the spelling panel opens there).
  std::function<void()> OnMisspellingSelected;
  // The words of an undone automatic correction are not corrected again.
  void KeepRestoredWord();
  // Template fields ("xtemplate" elements): their variables and how they
  // show (name, caption or sample value).
  THtTemplateStorage Templates;
  THtTemplateMode GetTemplateMode() const { return TemplateMode; }
  void SetTemplateMode(THtTemplateMode Mode);
  // The text a template field with source text Param shows.
  WString TemplateFieldText(const WString& Param) const;
  // Whether Name is a function of the template engine ("{{#name}}"
  // sections in front of a field show as calls).
  std::function<bool(const WString& Name)> IsTemplateFunction;
  // Typing at a field's start or end goes next to the field (to a text
  // of the same block, else a new one); false inside it.
  bool LeaveTemplateField();
  // ---- Mouse, context panels and input method (htmledit_mouse*.cpp, htmledit_panel*.cpp, htmledit_ime.cpp) ----
  // The mouse entry points. X and Y are device pixels of the control's
  // document area (the document's own mouse routing takes them; a point
  // becomes a document point by the scroll and zoom). Button: 1 left, 2
  // middle, 3 right. Shift: HtShift bits; ssDouble on the press of a double
  // click (kept through the moves and the release that follow it).
  void MouseDown(int32_t Button, uint32_t Shift, int32_t X, int32_t Y);
  void MouseMove(uint32_t Shift, int32_t X, int32_t Y);
  void MouseUp(int32_t Button, uint32_t Shift, int32_t X, int32_t Y);
  // The viewer's own handling of a press (Kind 0), move (1) and release (2):
  // hovering, element drags and resizes, the selection. Unset: the
  // document's routing is called directly (headless).
  std::function<void(int32_t Kind, int32_t Button, uint32_t Shift, int32_t X, int32_t Y)> ViewerMouse;
  // Puts the caret at the control point (X, Y), or selects the clicked
  // picture as an object.
  void SetCaretFromPoint(int32_t X, int32_t Y);
  // The same for a point in document coordinates (CSS pixels).
  void SetCaretAtDocumentPoint(float X, float Y);
  // An element dragged with the mouse was dropped at Point (document
  // coordinates): near the right edge (or well right of the middle, for a
  // left float) it floats right, near the left edge (or well left of the
  // middle, for a right float) it floats left; unless positioned, it moves
  // to the caret place under the point. Nothing when read-only.
  void ElementDropped(TElement* Element, TPointF Point);
  // A picture's resize with the mouse ended: the size now lives in its
  // inline style, so the attributes of the sides it changed go.
  void ElementResized(TElement* Element, bool WidthChanged, bool HeightChanged);
  // The svg or resizable replaced element a click selected as a whole.
  TElement* GetSelectedObject() const { return SelectedObject; }
  // CSS text picked up by the format painter: the next mouse selection
  // gets it once.
  WString FormatPainterStyle;
  // Milliseconds of a monotonic clock (the triple click; tests replace it)
  // and the platform's double-click time.
  std::function<int64_t()> MouseClock;
  int32_t DoubleClickTime = 500;
  // The control opens its floating panels: the selection tool bar (or the
  // image tool bar) and the spelling panel at the control point (X, Y), and
  // hides them. The core decides when.
  std::function<void(int32_t X, int32_t Y, float Scale, bool ImageVariant)> OnShowSelectionToolbar;
  std::function<void(int32_t X, int32_t Y, float Scale)> OnShowSpellingPanel;
  std::function<void()> OnHidePanels;
  // Whether the word at the caret is marked misspelled (the spelling panel
  // opens under it).
  bool CaretWordMisspelled() const;
  // The footnote whose call (its generated ::after box, or that box's
  // text) Element is; null for anything else.
  static TElement* FootnoteOfCall(TElement* Element);
  // A release over a footnote's call: the footnote's text is asked for
  // ("Edit footnote") and replaces its content as one undo step. True when
  // it changed.
  bool EditFootnoteAtSelection();
  // Merges the selected cells of a cell-mode selection into the first one;
  // false (nothing changed) when the merge would cut a spanning cell.
  bool MergeCells();
  // The docked tool bar's height in device pixels (0: none); the control
  // sets it. The viewport the caret moves in ends above it.
  int32_t DockedToolbarHeight = 0;
  // The width of the control's document area in device pixels (0: unknown).
  int32_t ClientWidth = 0;
  // Formatting commands of the panel buttons over the selection (or the
  // editing style at the caret when nothing is selected).
  void ToggleInlineFormat(bool TTextFormat::*Flag);
  void SetTextColor(const WString& Color, bool Background);
  // The paragraph alignment: 3 left, 4 right, 5 center, 6 justify (0 none).
  void SetAlign(int32_t Code);
  int32_t GetCaretAlign() const;
  // The current format at the caret (the editing style when it was set
  // there, else the caret text's own), its colour as 0xRRGGBB.
  TTextFormat CurrentFormat() const;
  uint32_t CurrentColor() const;
  // Input method: the committed text is inserted at the caret as one undo
  // step (a selection is replaced); the preedit text is only shown.
  void CommitInputText(const WString& Text);
  WString PreeditText;
  int32_t PreeditCursor = 0;
  // ---- Inline and character formatting (htmledit_format*.cpp) ----
  // The character format the tool bar shows and the setters change, and
  // the one read from the caret element. GetTextStyle reads both again
  // when the caret moved since they were last read.
  THtEditorTextStyle TextStyle{this};
  THtEditorTextStyle CaretElementStyle{this};
  THtEditorTextStyle& GetTextStyle();
  // The formatting engine. Tags and attribute texts are HTML ("b",
  // u"class=\"x\""); First and Last are caret indexes (inclusive) of the
  // characters of Text to wrap. These run no undo step of their own: the
  // commands and the text style's setters do.
  TElement* WrapElement(TElement* Element, WStringView Tag, WStringView Attributes);
  TElement* WrapTextRange(TTextElement* Text, WStringView Tag, int32_t Last, int32_t First, WStringView Value,
                          WStringView Property, WStringView Attributes);
  void WrapSelection(WStringView Tag, WStringView Attributes);
  void SetSelectionStyle(WStringView Css);
  void UnwrapSelection(WStringView Tag, WStringView Attributes);
  void RemoveAncestorFormat(TElement* Element, WStringView Tag, WStringView Attributes);
  void SplitOutOfFormat(TElement* Keep, TElement* Wrapper, std::vector<TElement*>* Pending);
  // Commands with an undo step each: the selection loses its character
  // formatting; its letters change case (0 sentence, 1 lower, 2 upper, 3
  // title case).
  void ClearFormatting();
  void ChangeCase(int32_t Mode);
  // Cell selections: the CSS merged into (the property removed from) the
  // inline style of every selected cell.
  void AddSelectedCellsStyle(WStringView Css);
  void RemoveSelectedCellsStyle(WStringView Property);
  // The caret back at the offset SaveCaretOffset kept (once).
  void RestoreSavedCaret();
  // The word around the caret in a text (empty elsewhere); SelectWordAtCaret
  // selects it and answers whether it did.
  WString GetWordAtCaret();
  bool SelectWordAtCaret();
  // Key table actions of the character formats and text transforms.
  bool FormatKeyAction(THtKeyAction Action);
  // ---- Fragment insertion, clipboard, drag and drop (htmledit_fragment*.cpp, htmledit_clipboard*.cpp) ----
  // Merges an HTML fragment into the document at the caret (a selection is
  // replaced) as one undo step; the first inserted element (the body for an
  // empty document), null when nothing or only text went in. Raises
  // EHtmlEditorException without a document.
  TElement* InsertHTML(const WString& HTML);
  // Copies the selection, else the picture, replaced element or block at
  // the caret, to the clipboard.
  void CopyToClipboard();
  // Pastes the clipboard: a picture, rich text, HTML or plain text, in
  // that order.
  void Paste();
  // Pastes the clipboard picture; false (and the error reported to the
  // host) when it cannot be pasted.
  bool PasteImage();
  // "HTML Format" text (or converted rich text) made safe and ready for
  // InsertHTML: the fragment cut out, scripts, event attributes, frames and
  // controls removed, pictures rebased or embedded, table pieces completed.
  void CleanClipboardHTML(WString& HTML);
  // The same cleaning, the fragment given as its parsed tree (the root's
  // children), to be inserted by InsertFragmentTree; HTML is emptied. With
  // AsText, or when OnPrepareClipboardText is set (the handler works on
  // text), the fragment is left in HTML and the result is null; null too
  // when nothing is left to insert.
  std::unique_ptr<THtNode> CleanClipboardFragment(WString& HTML, bool AsText);
  // InsertHTML of a fragment already parsed (the children of Root), which
  // is taken apart as it goes in.
  TElement* InsertFragmentTree(std::unique_ptr<THtNode> Root);
  // HTML-escaped plain text to HTML by the paste-text options.
  static void PlainTextToHTML(WString& Text, THtEditorOptions Options);
  // The fragment before it is inserted (emptied: nothing is pasted), the
  // bytes of a pasted or dropped picture, and a picture the handler inserts
  // itself (Handled).
  std::function<void(WString& ClipboardHTML)> OnPrepareClipboardText;
  std::function<void(std::string& ClipboardImage)> OnPrepareClipboardImage;
  std::function<void(std::string& ClipboardImage, bool& Handled)> OnPrepareClipboardImageEx;
  // Drops at P (device pixels of the control): "HTML Format" text, or
  // local files of which the pictures become images (embedded with
  // eoEmbedDroppedImages, else linked by their file URL; aligned left or
  // right near the edges of a control Width wide). True when something was
  // inserted.
  bool DropHTML(const WString& HTML, TPoint P);
  bool InsertDroppedFiles(const std::vector<std::string>& Files, TPoint P, int32_t Width);
  static bool IsImageFile(std::string_view Name);
  // The caret position under P; false when there is none.
  bool PlaceCaretAtPoint(TPoint P);
  // The caret rectangle a drop at P would give, in device pixels (empty
  // when none).
  TRect CaretRectAtPoint(TPoint P);
  // The drop marker while something is dragged over the control: moved
  // only when the target caret column changes; the host paints it as an
  // overlay. True when it moved.
  bool DragOver(TPoint P);
  void DragLeave() { DropMarker = {}; }
  const TRect& GetDropMarker() const { return DropMarker; }

  // ---- Equation editor (htmledit_equation*.cpp) ----
  // Opens the equation editor over a "math" element (an open one is closed
  // first): the control shows it across the client width in a band centred
  // on the element's line, as tall as the line with some white (at most
  // kMathEditorHeight), where it fits (OnOpenMathEditor gets the rectangle
  // in control pixels). False when the formula cannot be read.
  virtual bool EditMath(TElement* MathElement);
  // Hides the panels; an open equation editor writes its formula back into
  // the element as one undo step and is freed.
  void CloseMathEditor();
  THtMathEditorCore* GetMathEditor() const { return MathEditor.get(); }
  TElement* GetEditedMathElement() const { return EditedMath; }
  std::function<void(THtMathEditorCore& Editor, const TRect& R)> OnOpenMathEditor;
  std::function<void()> OnCloseMathEditor;

  IHtEditorHost& Host;

 private:
  // ---- Equation editor (htmledit_equation*.cpp) ----
  std::unique_ptr<THtMathEditorCore> MathEditor;
  TElement* EditedMath = nullptr;
  // Frees the equation editor without writing it back.
  void DropMathEditor();

 private:
  // ---- Insertion helpers (htmledit_insert*.cpp) ----
  // Places Element at (Target, Position) with no undo step of its own.
  bool PlaceElementAt(TElement* Element, TElement* Target, int32_t Position, bool& Moved);
  // Puts a new block-level Element at the caret: into a paragraph-like
  // block by splitting it, else at the caret's place in its container.
  bool PlaceBlockAtCaret(TElement* Element, WStringView Tag);
  // The node a block insertion at the caret changes (its undo snapshot).
  TElement* BlockInsertionRoot() const;
  bool IsAtBlockStart(TElement* Block) const;
  bool CanInsertAtCaret() const;
  // Deletes a cell selection; false when the ordinary range deletion must
  // run (its snapshot then already taken).
  bool DeleteSelectedCells(bool SaveUndo, bool Refresh, bool& RangeSnapshotTaken);
  void TypeIntoSelectedCells(char16_t Ch);
  // The first caret stop after Table's content, or null.
  static TElement* NextStopAfterTable(TElement* Table);
  // After a typed character: asks the word-completion service.
  void UpdateWordCompletion();
  bool TypingIntoCells = false;
  WString WordCompletion;
  const TElement* CompletionElement = nullptr;
  int32_t CompletionIndex = 0;
  // ---- Paragraph formatting and lists: private helpers ----
  // The blocks the selection touches in document order (BlockOf of its
  // caret stops, each block once); the caret's block without a selection.
  std::vector<TElement*> SelectedBlocks(const std::function<TElement*(TElement*)>& BlockOf);
  // E replaced by a Tag element with its attributes and children.
  TElement* RetagElement(TElement* E, WStringView Tag);
  // Saves the selection and takes one snapshot of the element holding
  // Changed; false when there is none.
  bool BeginBlockEdit(const std::vector<TElement*>& Changed);
  // Lays out, restores the selection and ends the undo step.
  void EndBlockEdit();
  // The element's children take its place.
  void DissolveElement(TElement* Element);
  // A list item becomes a paragraph (blocks inside it stay beside it);
  // the first element made.
  TElement* ItemToParagraphs(TElement* Item);
  // Second's items move to the end of First; Second goes.
  void JoinLists(TElement* First, TElement* Second);
  // ---- Word ends, template fields and spelling (private) ----
  static std::vector<THtAutoreplaceItem> StandardAutoReplace();
  void AttachWordHooks();
  void DetachWordHooks();
  bool DetectUrl(TTextElement* Text, WString& Content, int32_t& Position);
  bool ApplyAutoReplace(char16_t Key, WString& Text, int32_t& Position, bool AtLineStart);
  // Helpers of the tag entries: the caret's block becomes a list item of
  // a new Tag list (nested in an item), goes into a blockquote, or gets a
  // rule before it.
  void WordEndMakeList(WStringView Tag);
  void WordEndQuote(const WString& Attributes);
  void WordEndRule();
  bool AtLineStartOf(TTextElement* Text) const;
  // Word-end processing of a key typed into Text (Content and Index: its
  // new text and the caret index after the key); the caret's text after it.
  TTextElement* TypedWordEnd(TTextElement* Text, char16_t Ch, WString& Content, int32_t& Index);
  // Word-end processing at Enter; true when it finished the key (a rule
  // was made).
  bool WordEndAtEnter();
  // Word-end processing changed the tree (a link, list, quotation, rule).
  bool WordEndChangedTree = false;
  std::vector<THtAutoreplaceItem> AutoReplaceItems = StandardAutoReplace();
  THtTemplateMode TemplateMode = THtTemplateMode::htmName;
  bool SpellChecking = false;
  // A tag entry ran during the current key (Enter then makes no new block).
  bool WordEndMadeBlock = false;
  std::function<WString(TElement*, const std::string&)> PreviousGetParam;
  // ---- Mouse and panels (private helpers) ----
  void SelectObject(TElement* Element, bool SpanSelection);
  bool PlaceCaretInEmptyCell(TElement* Cell);
  bool CaretFollowsSelectionEnd(float DocX, float DocY);
  void SelectionEndOutOfGap(float DocX, float DocY);
  void AfterMouseSelection(int32_t X, int32_t Y);
  void FixSelectionEndAtBreak();
  void ApplyTableMarks();
  void ApplyFormatPainter();
  // Wraps the selected part of every selected text in a Tag element with
  // the inline Style (none when empty); one undo step.
  bool PanelWrapSelection(WStringView Tag, const WString& Style);
  void ViewerMouseStep(int32_t Kind, int32_t Button, uint32_t Shift, int32_t X, int32_t Y);
  TElement* SelectedObject = nullptr;
  uint32_t MouseShift = 0;
  // Set while the left button is down once the mouse moved with a resize
  // edge pressed: only then is the press a resize.
  bool ResizeDragged = false;
  int64_t LastDoubleClick = -1000000;
  // ---- Inline and character formatting, private (htmledit_format*.cpp) ----
  friend class THtEditorTextStyle;
  // The end every formatting operation shares.
  void FinishFormat(bool SelectionSaved);
  // Cuts Text so that the caret indexes First..Last (clamped) are the whole
  // of Text; the parts before and after become new texts beside it.
  void IsolateTextRange(TTextElement* Text, int32_t First, int32_t Last, TTextElement** Before,
                        TTextElement** After);
  // Where the text style was read (it is read again after a caret move).
  const TElement* TextStyleElement = nullptr;
  int32_t TextStyleIndex = -1;
  // ---- Fragment insertion helpers (htmledit_fragment_insert.cpp) ----
  // The nearest element at or above E with a block tag of fragments.
  TElement* FragmentBlockOf(TElement* E) const;
  // The snapshot node of an insertion into Block.
  TElement* FragmentUndoNode(TElement* Block) const;
  bool CaretAtLineStart() const;
  void InsertFragmentText(const WString& Lead, const WString& Trail);
  // The fragment as text (HTML) or as its parsed tree (Root).
  TElement* InsertFragment(const WString* HTML, std::unique_ptr<THtNode> Root);
  // The nodes First to Last of a fragment at the caret, laid out with the
  // caret after them. Done, when given, is the fragment they belong to,
  // released once their markup is taken (before the document's nodes are
  // made and laid out). With Following, when they show text and a node
  // followed the caret, they go in without a layout and that node is given
  // back (the caller splits the block before it and lays out once).
  TElement* InsertNodesAtCaret(THtNode* First, THtNode* Last, THtmlAnalyzer* Done = nullptr,
                               TElement** Following = nullptr);
  // Releases A once its markup is taken.
  TElement* InsertBlocksAtCaret(THtmlAnalyzer& A);
  // The caret after the last character of E when E is a laid-out caret stop.
  bool PlaceCaretAtEndOf(TElement* E);
  void CaretToLastStopIn(TElement* Span);
  // The temporary span of an insertion: kept as the inserted change
  // (Marked), else unwrapped; then the one layout of the insertion, and
  // the caret after the last caret stop of the inserted nodes when
  // CaretAfter.
  // The first inserted node after the cleaning (null when none is left).
  // StyledBefore: the document's StyledElements before the span read its
  // markup (and restyled itself and the nodes it brought), Restyles the
  // count of that restyle, when known.
  TElement* FinishInsertSpan(TElement* Span, bool Marked, bool CaretAfter, int64_t StyledBefore = -1,
                             int64_t Restyles = 0);
  // The snapshot of an insertion of blocks into Block: Block alone when
  // the insertion puts its pieces and the new blocks in its place.
  void SaveFragmentUndo(TElement* Block);
  // Elements the content model refuses in Container are unwrapped.
  void RemoveDisallowedTags(TElement* Node, TElement* Container);
  // Removes what may run script or read local files from pasted HTML;
  // pictures rebased on Base or embedded.
  void SanitizePastedHTML(WString& HTML, const WString& Base);
  // The same over a parsed fragment (Root and its descendants).
  void SanitizePastedTree(THtNode* Root, const WString& Base);
  // An img fragment of a picture's bytes.
  WString PictureFragment(std::string Bytes, std::string_view Subtype, WStringView Align) const;
  TRect DropMarker{};
  // Insertions that changed the document (a drop reports whether its own did).
  int32_t InsertedFragments = 0;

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
  // The caret leaves Node, which is about to go, for the end of the caret
  // stop before it in the same block (the text it followed, whose format
  // typing goes on with); else as MoveCaretOutOf.
  bool MoveCaretBackOutOf(TElement* Node);
  // The inline format and link elements under Root that hold nothing
  // (neither text, line break nor box), sorted, for DropEmptiedInlines;
  // under its children from First to its child count less Tail only.
  static std::vector<const TElement*> EmptyInlinesUnder(TElement* Root, int32_t First = 0, int32_t Tail = 0);
  // Removes the inline format and link elements under Root (its children
  // from First to its child count less Tail) left holding nothing by an
  // edit; those in Kept were empty before it and stay.
  void DropEmptiedInlines(TElement* Root, const std::vector<const TElement*>& Kept, int32_t First = 0,
                          int32_t Tail = 0);
  // Track changes: the text From..To of Text (caret indexes) that ends
  // right before a deleted change or starts right after one joins it.
  // False when no deleted change is there.
  bool JoinDeletedChange(TTextElement* Text, int32_t From, int32_t To);
  // Backspace without a selection (the undo step's caret kept by Backspace).
  void DeleteBackward();
  // Set while Backspace deletes: a tracked deletion leaves the caret
  // before what it marked.
  bool DeletingBackward = false;
  // The units that Backspace takes (set with DeletingBackward).
  int32_t BackwardUnits = 1;
  void ApplyCaretStyle(TTextElement* NewText);
  char16_t PendingHigh = 0;
  // Set while typing moves the caret over what it typed: a Shift held for a
  // capital or a punctuation mark is no Shift selection.
  bool TypingCaretMove = false;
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
  int32_t LocalLayoutCount = 0;
  int32_t WholeLayoutCount = 0;
  // What the running edit changed on screen (RepaintChanges): the rows
  // (document coordinates) its local layouts changed, those the selection
  // covered when it began, and whether anything else (a whole layout) asks
  // for the whole view.
  struct TEditRepaint {
    TRowBand Rows;
    bool Whole = false;
  };
  TEditRepaint EditRepaint;
  bool RepaintWanted = false;  // RepaintChanges was called within the edit
  // The rows the selection covered when the edit began (or at the last
  // repaint request); unknown for a selection whose rows cannot be told.
  float SelectionTop = 0, SelectionBottom = 0;
  bool SelectionRows = false, SelectionUnknown = false;
  // At the start of an edit: nothing changed yet; the selection's rows noted.
  void BeginEditRepaint();
  // At its end: the repaint asked for within it.
  void EndEditRepaint() noexcept;
  void FlushEditRepaint();
  // The selection's rows as they are now (SelectionRows, SelectionUnknown).
  void NoteSelectionRows();
  // The node the running edit changes (see TLocalEdit); the document when
  // it changes more than one place.
  TElement* EditScope = nullptr;
  // The run of EditScope's children the edit changes (NoteEditRange);
  // null when unknown.
  TElement* EditRangeParent = nullptr;
  int32_t EditRangeFirst = 0, EditRangeTail = 0;
  bool EditScopeFirstNote = false;  // the last note was the edit's first
  int32_t LocalEditDepth = 0;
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
