// More items of the context panels:
// - drop-downs that preview the hovered choice in the document (list
//   style, font size, font family, line spacing, letter case) and the two
//   indentation buttons;
// - the border editor, the table button (insert a table by hovering a
//   grid, or edit the selected table), merge cells and the vertical
//   alignment of cells;
// - the text style gallery over the process-wide style book.
// Every change of the document goes through the editor's one undo push: a
// preview records nothing and is rolled back; a click applies once.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "css/htmlcss_types.h"
#include "editor/htmledit_panelitems.h"

namespace ht {

// Whether the editor's selection is a cell selection.
bool ContextCellSelection(THtmlEditorCore* Editor);
// Gives the keyboard focus back to the editor after a drop-down choice
// (the control sets it; unset: nothing happens).
std::function<void(THtmlEditorCore& Editor)>& ContextFocusEditor();
// Asks for a line of text (Caption, Prompt, Value in and out); false when
// cancelled. The input dialog of ContextDialogs() (the control installs it;
// unset: always cancelled).
std::function<bool(const WString& Caption, const WString& Prompt, WString& Value)>& ContextInputQuery();

// ---- Live-preview items (htmledit_items_preview*.cpp) ----

// Not offered in a cell selection.
bool ContextAvailableOutsideCells(THtmlEditorCore* Editor, bool Compact);

class THtEditContextListStyle : public THtEditContextLiveItem {
 public:
  using THtEditContextLiveItem::THtEditContextLiveItem;
  HT_CONTEXT_ITEM_CLASS(THtEditContextListStyle, &ContextAvailableOutsideCells)
  WString GetHTML() override;
  void SaveState() override;
  void SubPanelElementEnter(TElement* Element) override;
  void SubPanelClick(TElement* Element, int32_t Button, uint32_t Shift) override;
};

class THtEditContextList : public THtEditContextHTMLItem {
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  HT_CONTEXT_ITEM_CLASS(THtEditContextList, &THtEditContextHTMLItem::IsAvailable)
  WString GetHTML() override;
};

class THtEditContextFontSize : public THtEditContextLiveItem {
 public:
  using THtEditContextLiveItem::THtEditContextLiveItem;
  HT_CONTEXT_ITEM_CLASS(THtEditContextFontSize, &THtEditContextHTMLItem::IsAvailable)
  WString GetHTML() override;
  void UpdateState() override;
  void SubPanelElementEnter(TElement* Element) override;
  void SubPanelClick(TElement* Element, int32_t Button, uint32_t Shift) override;
  void HideSubPanel() override;
  // With the sizes open the box takes a typed size: digits and a point
  // show in it, Backspace takes one back, Enter applies the size.
  bool TypeKey(char16_t Ch) override;
  // The size typed so far (empty: the box shows the caret's size).
  WString Typed;
};

class THtEditContextFontSizeList : public THtEditContextHTMLItem {
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  HT_CONTEXT_ITEM_CLASS(THtEditContextFontSizeList, &THtEditContextHTMLItem::IsAvailable)
  WString GetHTML() override;
};

class THtEditContextFont : public THtEditContextLiveItem {
 public:
  using THtEditContextLiveItem::THtEditContextLiveItem;
  HT_CONTEXT_ITEM_CLASS(THtEditContextFont, &THtEditContextHTMLItem::IsAvailable)
  WString GetHTML() override;
  void UpdateState() override;
  void SubPanelElementEnter(TElement* Element) override;
  void SubPanelClick(TElement* Element, int32_t Button, uint32_t Shift) override;
  // The screen height the expanded list may use (the control sets it to
  // the screen's; 0: not limited).
  int32_t ScreenHeight = 0;
};

// The font button of a narrow docked bar.
class THtEditContextFontFlex : public THtEditContextFont {
 public:
  using THtEditContextFont::THtEditContextFont;
  HT_CONTEXT_ITEM_CLASS(THtEditContextFontFlex, &THtEditContextHTMLItem::IsAvailable)
  WString GetHTML() override;
};

class THtEditContextFontList : public THtEditContextHTMLItem {
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  HT_CONTEXT_ITEM_CLASS(THtEditContextFontList, &THtEditContextHTMLItem::IsAvailable)
  WString GetHTML() override;
  // All installed fonts instead of the short list.
  bool Expanded = false;
};

class THtEditContextLineHeight : public THtEditContextLiveItem {
 public:
  using THtEditContextLiveItem::THtEditContextLiveItem;
  HT_CONTEXT_ITEM_CLASS(THtEditContextLineHeight, &THtEditContextHTMLItem::IsAvailable)
  WString GetHTML() override;
  void UpdateState() override;
  void SubPanelElementEnter(TElement* Element) override;
};

class THtEditContextLineHeightList : public THtEditContextHTMLItem {
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  HT_CONTEXT_ITEM_CLASS(THtEditContextLineHeightList, &THtEditContextHTMLItem::IsAvailable)
  WString GetHTML() override;
};

class THtEditContextTextCase : public THtEditContextLiveItem {
 public:
  using THtEditContextLiveItem::THtEditContextLiveItem;
  HT_CONTEXT_ITEM_CLASS(THtEditContextTextCase, &THtEditContextHTMLItem::IsAvailable)
  WString GetHTML() override;
  void SubPanelElementEnter(TElement* Element) override;
};

class THtEditContextTextCaseList : public THtEditContextHTMLItem {
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  HT_CONTEXT_ITEM_CLASS(THtEditContextTextCaseList, &THtEditContextHTMLItem::IsAvailable)
  WString GetHTML() override;
};

class THtEditContextIncreaseIndent : public THtEditContextHTMLItem {
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  HT_CONTEXT_ITEM_CLASS(THtEditContextIncreaseIndent, &ContextAvailableOutsideCells)
  WString GetHTML() override;
  void Click(TElement* Element, int32_t Button, uint32_t Shift) override;
};

class THtEditContextDecreaseIndent : public THtEditContextHTMLItem {
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  HT_CONTEXT_ITEM_CLASS(THtEditContextDecreaseIndent, &ContextAvailableOutsideCells)
  WString GetHTML() override;
  void Click(TElement* Element, int32_t Button, uint32_t Shift) override;
};

// The unitless CSS line height of a line-spacing choice ("1,15" -> "1.38").
WString ContextLineHeightValue(const WString& Choice);
// The line spacing a block shows ("1.5", "1.0").
WString ContextLineSpacingText(TElement* Block);

// ---- Table and border items (htmledit_items_table*.cpp) ----

class THtEditContextBorder : public THtEditContextHTMLItem {
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  static bool Always(THtmlEditorCore*, bool) { return true; }
  HT_CONTEXT_ITEM_CLASS(THtEditContextBorder, &Always)
  WString GetHTML() override;
  void UpdateState() override;
  void Click(TElement* Element, int32_t Button, uint32_t Shift) override;

  uint32_t Sides = 0;  // bit 0 top, 1 right, 2 bottom, 3 left
  TLineStyle LineStyle = TLineStyle::lsSolid;
  int32_t BorderWidth = 1;
  int32_t Padding = -1;  // -1: not uniform or not set
  int32_t Radius = -1;   // -1: not set
  uint32_t Color = 0xFF000000;
  uint32_t ChosenColor = 0;
  TElement* Target = nullptr;  // not owned

  // The declarations the current settings write.
  WString BorderCSS() const;
  // The settings into the target (one undo step).
  void Apply();
  // The box of the button: one rule per set side.
  WString BoxBorderText() const;
};

class THtEditContextBorderPanel : public THtEditContextHTMLItem {
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  HT_CONTEXT_ITEM_CLASS(THtEditContextBorderPanel, &THtEditContextBorder::Always)
  WString GetHTML() override;
  void UpdateState() override;
  void ClickElsewhere(TElement* Element, int32_t Button, uint32_t Shift) override;
  THtEditContextBorder* Border = nullptr;  // the parent item

 private:
  void RefreshChecked();
};

class THtEditContextAddTable : public THtEditContextLiveItem {
 public:
  using THtEditContextLiveItem::THtEditContextLiveItem;
  HT_CONTEXT_ITEM_CLASS(THtEditContextAddTable, &THtEditContextHTMLItem::IsAvailable)
  WString GetHTML() override;
  void UpdateState() override;
  void Click(TElement* Element, int32_t Button, uint32_t Shift) override;
  void SaveState() override;
  void HideSubPanel() override;
  void SubPanelElementEnter(TElement* Element) override;
  void SubPanelClick(TElement* Element, int32_t Button, uint32_t Shift) override;
  bool IsChoiceElement(TElement* Element) override;

  bool Inserted = false;
  int32_t BorderWidth = 0;
  int32_t CellPadding = 0;
  int32_t CellSpacing = 0;
  int32_t TableWidth = 0;  // percent; 0 automatic; -1 another length
  uint32_t BorderColor = 0;
  TElement* Table = nullptr;  // not owned

  // The settings into Table.
  void ApplyProperties();
  // The checked states of the open drop-down.
  void RefreshChecked();

 private:
  bool Inserting = false;  // a table is being made (its step is taken)
};

class THtEditContextAddTableList : public THtEditContextHTMLItem {
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  HT_CONTEXT_ITEM_CLASS(THtEditContextAddTableList, &THtEditContextHTMLItem::IsAvailable)
  WString GetHTML() override;
  void ElementEnter(TElement* Element) override;
};

// Only in a cell selection.
bool ContextAvailableInCells(THtmlEditorCore* Editor, bool Compact);

class THtEditContextMergeCells : public THtEditContextHTMLItem {
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  HT_CONTEXT_ITEM_CLASS(THtEditContextMergeCells, &ContextAvailableInCells)
  WString GetHTML() override;
  void Click(TElement* Element, int32_t Button, uint32_t Shift) override;
};

// A vertical alignment button of cells (1 top, 3 middle, 2 bottom).
class THtEditContextCellAlign : public THtEditContextHTMLItem {
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  WString GetHTML() override;
  void UpdateState() override;
  void Click(TElement* Element, int32_t Button, uint32_t Shift) override;

 protected:
  virtual int32_t Code() const = 0;
};

#define HT_CONTEXT_CELL_ALIGN(Cls, ACode)                          \
  class Cls : public THtEditContextCellAlign {                     \
   public:                                                         \
    using THtEditContextCellAlign::THtEditContextCellAlign;        \
    HT_CONTEXT_ITEM_CLASS(Cls, &ContextAvailableInCells)           \
                                                                   \
   protected:                                                      \
    int32_t Code() const override { return ACode; }                \
  };
HT_CONTEXT_CELL_ALIGN(THtEditContexAlignTop, 1)
HT_CONTEXT_CELL_ALIGN(THtEditContexAlignMiddle, 3)
HT_CONTEXT_CELL_ALIGN(THtEditContexAlignBottom, 2)
#undef HT_CONTEXT_CELL_ALIGN

// ---- Text styles and the style book (htmledit_items_style*.cpp) ----

struct THtStyleBookItem {
  WString Name;    // display name (translated when shown)
  WString Tag;     // empty: a user style, drawn and applied as span
  WString Attrs;   // attribute text written into the element
  WString Styles;  // declarations of a user style
  bool Block = false;
};

class THtStyleBook {
 public:
  THtStyleBookItem& Add(const WString& Name, const WString& Tag, bool Block, const WString& Styles,
                        const WString& Attrs);
  int32_t GetCount() const { return int32_t(Items.size()); }
  THtStyleBookItem& GetItem(int32_t Index) { return *Items[size_t(Index)]; }
  // Back to the built-in styles (the user's go).
  void Reset();

 private:
  std::vector<std::unique_ptr<THtStyleBookItem>> Items;
};

// The process-wide style book, filled with the built-in styles on first
// use; every editor's gallery shows it. Used from the UI thread only.
THtStyleBook& DefaultStyleBook();

class THtEditContextTextStyle : public THtEditContextLiveItem {
 public:
  using THtEditContextLiveItem::THtEditContextLiveItem;
  HT_CONTEXT_ITEM_CLASS(THtEditContextTextStyle, &ContextAvailableOutsideCells)
  WString GetHTML() override;
  void HideSubPanel() override;
  void SubPanelElementEnter(TElement* Element) override;
  void SubPanelClick(TElement* Element, int32_t Button, uint32_t Shift) override;

  bool InlinePreviewed = false;
  bool BlockPreviewed = false;

  // The declarations a style made from the caret's text gets.
  WString CaretStyleCSS();

 private:
  void RestoreSnapshot();
  void CreateStyle();
};

class THtEditContextStyleList : public THtEditContextHTMLItem {
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  HT_CONTEXT_ITEM_CLASS(THtEditContextStyleList, &THtEditContextHTMLItem::IsAvailable)
  WString GetHTML() override;
};

// One gallery choice of Item, measured against the edited document's CSS;
// Added: the look of a choice made by "Create style".
WString StyleChoiceHTML(THtmlEditorCore& Editor, const THtStyleBookItem& Item, const WString& CSS,
                        const WString& Caption, bool Added);
// The text of the edited document's style elements, each followed by CRLF.
WString EditedDocumentCSS(THtmlEditorCore& Editor);

}  // namespace ht
