// The character format at the caret (THtEditorTextStyle): the record the
// tool bar, the shortcuts, the combo boxes and the context panels read and
// change. Its setters format the selection, else the word at the caret,
// else only record the wish for the next typed text (Pending). The tree
// work is done by the editor's inline formatting engine
// (htmledit_format*.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/htutils_base.h"
#include "css/htmlcss_measure.h"
#include "css/htmlcss_types.h"

namespace ht {

class TDocSelection;
class TElement;
class THtmlEditorCore;

// The format typing continues with (the editor's editing style): format
// tags to wrap new text in, and declarations for a span around it.
struct THtEditorTextStyleFormat {
  bool Bold = false, Italic = false, Underline = false, Strike = false, Sub = false, Super = false;
  WString Css;
  bool operator==(const THtEditorTextStyleFormat&) const = default;
};

class THtEditorTextStyle {
 public:
  explicit THtEditorTextStyle(THtmlEditorCore* AOwner = nullptr) { SetOwner(AOwner); }

  // ---- Fields ----
  WString FontName;  // empty when the selection holds more than one font
  TMeasure FontSize;
  bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
  bool Subscript = false, Superscript = false;
  uint32_t Color = 0, BackgroundColor = 0;
  uint32_t BorderColor = 0;  // of the caret's block border
  THtmlEditorCore* Editor = nullptr;  // not owned
  bool SelectionWasEmpty = false;
  // A format was asked for while there was nothing to apply it to: the next
  // typed text gets it.
  bool Pending = false;
  TCSSTextTransform TextTransform = TCSSTextTransform::cttNone;
  THAlign Align = THAlign::thLeft;
  WString Indent;  // the block's margin-left as CSS text; empty when 0
  bool InOrderedList = false, InUnorderedList = false;
  TVAlign CellVerticalAlign = TVAlign::vaTop;
  THtmlEditorCore* Owner = nullptr;  // not owned

  // ---- Reading ----
  void SetOwner(THtmlEditorCore* AOwner) { Editor = Owner = AOwner; }
  // The fields from Element's computed style (and the selection).
  void ReadStyle(TElement* Element);
  // Whether Element's computed character format equals the record's.
  bool MatchesElement(TElement* Element) const;
  float GetFontSizePixels() const;
  // The caret element's font size in Unit; raises EHtmlEditorException
  // "Editor selection is empty" without a caret element.
  float GetFontSize(TMeasureUnit Unit) const;
  // Every text of the selection has the first one's font size.
  bool HasUniformFontSize() const;

  // ---- Setters: each formats the selection (or the word at the caret) ----
  void SetBold(bool Value);
  void SetItalic(bool Value);
  void SetUnderline(bool Value);
  void SetStrikeOut(bool Value);
  void SetSubscript(bool Value);
  void SetSuperscript(bool Value);
  void SetTextTransform(TCSSTextTransform Value);
  void SetFontName(const WString& Name);
  void SetFontSize(TMeasureUnit Unit, float Value);
  void SetColor(uint32_t Value);
  void SetBackgroundColor(uint32_t Value);
  void SetAlign(THAlign Value);
  void SetVerticalAlign(TVAlign Value);

  // ---- The frame of every setter ----
  // True when there is something to format (the selection, or the word at
  // the caret when UseWord); an undo snapshot is taken then.
  bool BeginFormat(bool UseWord);
  void EndFormat();
  void NotifyChanged();

 private:
  using TFormatFlag = bool THtEditorTextStyleFormat::*;
  void SetFlag(bool THtEditorTextStyle::*Field, TFormatFlag Flag, bool Value, WStringView Tag, WStringView On,
               WStringView Property);
  void SetSubSup(bool Value, bool Sub);
  // Nothing to format: the wish is kept for the next typed text (a flag of
  // the editing style, or declarations for a span around it).
  void RecordPending(TFormatFlag Flag, bool Value, const WString& Css);
  // The caret element's font size in px when read.
  float FontSizePx = 16;
};

// Whether the selection is a selection of cells, both ends a cell. A
// selection running from outside a table into it may be in cell mode with
// one end outside any cell (select all in a document ending with a table):
// the formats take it as text, the cells' texts among it.
bool IsCellSelection(const TDocSelection& Sel);

// The tag of the same format as Tag: em and cite count as i, strong as b,
// strike and del as s, ins as u.
WStringView SameFormatTag(WStringView Tag);
// The inline style a format tag stands for ("font-weight: bold" for b,
// "font-style: italic" for i, "text-decoration: underline" for u; empty
// for others).
WStringView StyleEquivalent(WStringView Tag);

// Inline style text: declarations "name: value" separated by "; ".
// Property names compare ignoring ASCII case.
struct TStyleDecl {
  WString Name, Value;
};
std::vector<TStyleDecl> ParseStyleText(WStringView Text);
WString StyleDeclsText(const std::vector<TStyleDecl>& Decls);
// Merges the declarations of Css into Element's style attribute (a
// property present is replaced in place).
void MergeInlineStyle(TElement* Element, WStringView Css);
// Removes Property from Element's style attribute (the attribute goes when
// nothing is left); true when it was there.
bool RemoveInlineStyleProperty(TElement* Element, WStringView Property);
// The value of Property in Element's style attribute; empty when absent.
WString InlineStyleValue(TElement* Element, WStringView Property);
// The element's attributes as HTML attribute text (empty without any).
WString AttributeText(TElement* Element);

}  // namespace ht
