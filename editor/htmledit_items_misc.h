// The context items that insert or attach things (emoji, columns,
// footnotes, the format painter, links, symbols, images) and the remaining
// ones (image placement, the spelling panel, the alignment drop-down, copy
// and print), with the dialogs they ask. The dialogs are hooks the editor
// control fills with its windows (ContextDialogs); tests answer them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/htinit.h"
#include "editor/htmledit_panelitems.h"

namespace ht {

// The editor's program resources (the emoji pictures) for HtInitialize.
const THtUnit& HtEditorResourcesUnit();

class THtCharMap;
class THtDocument;
class THtEditContextPanel;

// The fields of the insert-image dialog, filled before it opens and read
// when it closes with OK.
struct THtAddImageFields {
  WString Caption;
  // The panel whose translation the dialog's own texts go through (null:
  // they stay as built).
  THtEditContextPanel* Panel = nullptr;
  std::string FileName, URL;
  // Editing an embedded (data:) picture: the file and URL fields are off.
  bool FileEnabled = true, URLEnabled = true;
  bool Embed = false;
  // 0 inline, 1 left, 2 right, 3 background of ElementIndex's element.
  int32_t Align = 0;
  int32_t Width = 0, Height = 0;
  // Editing the picture at the caret (the element chooser is not offered).
  bool Editing = false;
  std::vector<WString> Elements;  // the caret's block and its ancestors below html
  int32_t ElementIndex = 0;
};

// The modal dialogs the items open. Unset: the item does nothing.
struct THtContextDialogs {
  // One text (the footnote).
  std::function<bool(const WString& Caption, const WString& Prompt, WString& Value)> InputQuery;
  // Several labelled texts; Values holds the initial texts and, on OK, the
  // entered ones. Width: the edit column in dialog units.
  std::function<bool(const WString& Caption, const std::vector<WString>& Prompts, std::vector<WString>& Values,
                     int32_t Width)>
      InputDialog;
  // The symbol dialog; true when a glyph was chosen (FontName and
  // SelectedChar of Map then hold it).
  std::function<bool(THtCharMap& Map)> CharMap;
  std::function<bool(THtAddImageFields& Fields)> AddImage;
  // The paged PDF export the print button runs where no print-preview
  // service is installed (asks for a file and writes the pages).
  std::function<void(THtDocument* Document)> ExportPDF;
};
THtContextDialogs& ContextDialogs();

// ---- Link, symbol and image helpers (also used by the tool bar's actions) ----
// The link a user typed, ready for an href: trimmed, otherwise as typed (a
// text without a scheme is relative to the document); false for a link
// that would run script ("javascript:", "vbscript:") or an empty text.
bool MakeLinkURL(const WString& Typed, WString& URL);
// The link element at the caret or around it (null: none).
TElement* LinkAtCaret(THtmlEditorCore& Editor);
// What a link dialog's OK made of its values (URL, title, target).
enum class THtLinkResult { lrNone, lrEdited, lrPicture, lrMade, lrRemoved };
// The link dialog's OK, one undo step: Link (when given) gets the three
// values; else the picture at the caret, the selection or the word at the
// caret is wrapped in a new link, and where there is no word the URL goes
// in as its own link text. An empty URL for Link removes the link and
// keeps its content (lrRemoved). An unusable URL is reported to the host
// and changes nothing (lrNone).
THtLinkResult ApplyLink(THtmlEditorCore& Editor, TElement* Link, const std::vector<WString>& Values);
// Runs the symbol dialog and inserts the chosen glyph in its family at the
// caret; false when nothing was chosen.
bool InsertSymbol(THtmlEditorCore& Editor);
// The source of the insert-image dialog's fields: the file as a "file://"
// URL (backslashes as "/"), else the URL with "http://" unless it has
// "http://" or "https://"; empty when both are empty.
std::string AddImageSource(const std::string& FileName, const std::string& URL);

// ---- Insertion items ----
class THtEditContextSmiles : public THtEditContextHTMLItem {
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  static bool Available(THtmlEditorCore* Editor, bool Compact);
  HT_CONTEXT_ITEM_CLASS(THtEditContextSmiles, &Available)
  WString GetHTML() override;
  void Click(TElement* Element, int32_t Button, uint32_t Shift) override;
  void SubPanelClick(TElement* Element, int32_t Button, uint32_t Shift) override;
};

// The emoji drop-down: 42 pictures "_resource/X62976:PNG" to X63017.
class THtEditContextSmileList : public THtEditContextHTMLItem {
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  HT_CONTEXT_ITEM_CLASS(THtEditContextSmileList, &THtEditContextHTMLItem::IsAvailable)
  WString GetHTML() override;
};

class THtEditContextColumns : public THtEditContextLiveItem {
 public:
  using THtEditContextLiveItem::THtEditContextLiveItem;
  static bool Available(THtmlEditorCore* Editor, bool Compact);
  HT_CONTEXT_ITEM_CLASS(THtEditContextColumns, &Available)
  WString GetHTML() override;
  void SubPanelElementEnter(TElement* Element) override;
  void SubPanelClick(TElement* Element, int32_t Button, uint32_t Shift) override;

 private:
  // Applies the choice of Element (columns or rule) to the caret's block.
  bool Apply(TElement* Element);
};

class THtEditContextColumnList : public THtEditContextHTMLItem {
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  HT_CONTEXT_ITEM_CLASS(THtEditContextColumnList, &THtEditContextHTMLItem::IsAvailable)
  WString GetHTML() override;
  void UpdateState() override;
  // The caret block's column count (1 when none) and rule width in pixels.
  static void ReadColumns(THtmlEditorCore& Editor, int32_t& Count, int32_t& Rule);
};

#define HT_CONTEXT_SIMPLE_ITEM(Cls, Avail)                            \
  class Cls : public THtEditContextHTMLItem {                         \
   public:                                                            \
    using THtEditContextHTMLItem::THtEditContextHTMLItem;             \
    HT_CONTEXT_ITEM_CLASS(Cls, Avail)                                 \
    WString GetHTML() override;                                       \
    void Click(TElement* Element, int32_t Button, uint32_t Shift) override; \
  };
HT_CONTEXT_SIMPLE_ITEM(THtEditContextFootnote, &THtEditContextHTMLItem::IsAvailable)
HT_CONTEXT_SIMPLE_ITEM(THtEditContexFormatPainter, &THtEditContextHTMLItem::IsAvailable)
HT_CONTEXT_SIMPLE_ITEM(THtEditContextSymbol, &THtEditContextHTMLItem::IsAvailable)

class THtEditContextLink : public THtEditContextHTMLItem {
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  static bool Available(THtmlEditorCore* Editor, bool Compact);
  HT_CONTEXT_ITEM_CLASS(THtEditContextLink, &Available)
  WString GetHTML() override;
  void Click(TElement* Element, int32_t Button, uint32_t Shift) override;
  // Told after a link was made or edited (the editor's after-action event).
  std::function<void(THtEditContextItem& Item)> OnAfterAction;
};

class THtEditContextAddImage : public THtEditContextHTMLItem {
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  static bool Always(THtmlEditorCore*, bool) { return true; }
  HT_CONTEXT_ITEM_CLASS(THtEditContextAddImage, &Always)
  WString GetHTML() override;
  void Click(TElement* Element, int32_t Button, uint32_t Shift) override;
  // The dialog's fields for the editor's caret, and what OK does with them
  // (the dialog runs between the two).
  static THtAddImageFields Prepare(THtmlEditorCore& Editor);
  static bool Apply(THtmlEditorCore& Editor, const THtAddImageFields& Fields);
};

// ---- Image placement ----
class THtEditContextImageItem : public THtEditContextHTMLItem {
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  static bool Available(THtmlEditorCore* Editor, bool Compact);
  WString GetHTML() override;
  void UpdateState() override;
  void Click(TElement* Element, int32_t Button, uint32_t Shift) override;

 protected:
  // 0 left, 1 right, 2 inline, 3 clear.
  virtual int32_t Kind() const = 0;
};

#define HT_CONTEXT_IMAGE_ITEM(Cls, K)                           \
  class Cls : public THtEditContextImageItem {                  \
   public:                                                      \
    using THtEditContextImageItem::THtEditContextImageItem;     \
    HT_CONTEXT_ITEM_CLASS(Cls, &THtEditContextImageItem::Available) \
                                                                \
   protected:                                                   \
    int32_t Kind() const override { return K; }                 \
  };
HT_CONTEXT_IMAGE_ITEM(THtEditContextImageAlignLeft, 0)
HT_CONTEXT_IMAGE_ITEM(THtEditContextImageAlignRight, 1)
HT_CONTEXT_IMAGE_ITEM(THtEditContextImageAlignInline, 2)
HT_CONTEXT_IMAGE_ITEM(THtEditContextImageAlignClear, 3)
#undef HT_CONTEXT_IMAGE_ITEM

// ---- Spelling panel ----
class THtEditContextSpellItem : public THtEditContextHTMLItem {
 public:
  THtEditContextSpellItem(THtEditContextPanel& APanel, const WString& AWord = {});
  HT_CONTEXT_ITEM_CLASS(THtEditContextSpellItem, &THtEditContextHTMLItem::IsAvailable)
  WString Word;
  WString GetHTML() override;
  void Click(TElement* Element, int32_t Button, uint32_t Shift) override;
};

class THtEditContextSpellAddItem : public THtEditContextSpellItem {
 public:
  using THtEditContextSpellItem::THtEditContextSpellItem;
  HT_CONTEXT_ITEM_CLASS(THtEditContextSpellAddItem, &THtEditContextHTMLItem::IsAvailable)
  WString GetHTML() override;
  void Click(TElement* Element, int32_t Button, uint32_t Shift) override;
};

HT_CONTEXT_SIMPLE_ITEM(THtEditContextSpellNext, &THtEditContextHTMLItem::IsAvailable)

// Fills Panel with the suggestions for the word at the caret (a line
// break after each) and the item that adds the word to the dictionary.
void FillSpellingPanel(THtmlEditorCore& Editor, THtEditContextPanel& Panel);

// ---- Alignment drop-down, copy, print ----
class THtEditContextAlign : public THtEditContextLiveItem {
 public:
  using THtEditContextLiveItem::THtEditContextLiveItem;
  static bool Available(THtmlEditorCore* Editor, bool Compact);
  HT_CONTEXT_ITEM_CLASS(THtEditContextAlign, &Available)
  int32_t ShownAlign = 0;
  WString GetHTML() override;
  void UpdateState() override;
  void SubPanelClick(TElement* Element, int32_t Button, uint32_t Shift) override;
};

class THtEditContextAlignList : public THtEditContextHTMLItem {
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  HT_CONTEXT_ITEM_CLASS(THtEditContextAlignList, &THtEditContextHTMLItem::IsAvailable)
  WString GetHTML() override;
};

class THtEditContextCopy : public THtEditContextItem {
 public:
  using THtEditContextItem::THtEditContextItem;
  static bool Always(THtmlEditorCore*, bool) { return true; }
  HT_CONTEXT_ITEM_CLASS(THtEditContextCopy, &Always)
  WString GetHTML() override;
  void Click(TElement* Element, int32_t Button, uint32_t Shift) override;
};

class THtEditContextPrint : public THtEditContextHTMLItem {
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  // With a print-preview service installed, else where the paged PDF
  // export is offered.
  static bool Available(THtmlEditorCore* Editor, bool Compact);
  HT_CONTEXT_ITEM_CLASS(THtEditContextPrint, &Available)
  WString GetHTML() override;
  void Click(TElement* Element, int32_t Button, uint32_t Shift) override;
};

#undef HT_CONTEXT_SIMPLE_ITEM

// The svg icon of an alignment code (3 left, 4 right, 5 center, 6
// justify); empty for other codes.
WString AlignmentIcon(int32_t Code);

}  // namespace ht
