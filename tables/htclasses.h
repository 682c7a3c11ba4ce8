// The form elements: input fields, selects, text areas, labels, field sets,
// frame sets, frames and comments. Check boxes, radio buttons and buttons
// are drawn by the canvas and react to the mouse themselves; text fields,
// selects and text areas ask the document's control host
// (THtDocument::ControlHost) for a platform control of a kind on their
// first layout and keep it at their content box. Without a host (headless
// documents, paged output) no control exists and the fields paint a plain
// face with their text.
//
// HtRegisterFormClasses (called by the tables unit) registers the tags.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/htmldraw_document.h"

namespace ht {

// Common base of the form fields: a value, a disabled state and the text
// shown for the value.
class TBaseInputElement : public TElement {
  HT_DECLARE_NODE_CLASS(TBaseInputElement)
 public:
  ~TBaseInputElement() override;
  std::unique_ptr<THtPlatformControl> Control;  // the hosted control, if any
  float LayoutZoom = 1;  // the zoom of the last post-layout pass

  virtual WString GetValue() { return {}; }
  virtual void SetValue(const WString&) {}
  virtual bool GetDisabled() { return false; }
  virtual void SetDisabled(bool) {}
  virtual WString GetDisplayText() { return GetValue(); }

  bool IsReplaced() override { return true; }
  // The hosted control is placed after layout.
  bool PlacedByBoxes() override { return false; }
  // A field stands on its line as one character, as a picture does.
  int32_t GetTextLength() override { return 1; }
  int32_t GetLastCaretIndex() override { return 1; }
  // Children of a field are its data (options, text), never laid out.
  void LayoutChildren() override {}
  void Hide() override;
  void SetFocus() override;
  // An inline field is an atomic inline box (placed as one piece on its
  // line, as a picture is).
  void FixupStyle() override;
  // The vertical pass, then the baseline of the field's box on its line
  // (FieldBaseline), before the line places it.
  bool LayoutVertical() override;

 protected:
  // The baseline from the top of the margin box: by default the baseline
  // of one line of the element's font centred in the content box.
  virtual float FieldBaseline(float Height);
  // The document's host and its kind of control, or null (no host, paged
  // output, a dying element).
  std::unique_ptr<THtPlatformControl> RequestControl(THtControlKind Kind);
  // Binds the control's focus, blur and mouse-move events to the element.
  void BindControlEvents();
  // Font family, size in CSS pixels and text colour to the control.
  void SyncControlFont();
  // Moves the box to where its line block was aligned on the line (the
  // line's vertical alignment moves the block, not the box).
  void SyncBoxToLine();
  // Places the control at the content box and shows it when the element is
  // visible.
  void PlaceControl();
  // The face of a field without a control: a grey frame (unless the style
  // draws a border or "border" is "0") and Text in the element's font.
  void PaintPlainFace(const TPaintContext& P, const WString& Text, bool Frame);
  // "focus"/"blur": the focus states of the element and its ancestors.
  void SetFocusState(bool Focused);
  // Queues Name and drains the document's queue.
  void RaiseEvent(std::string_view Name);
  // The document, or null.
  THtDocument* Doc() const { return static_cast<THtDocument*>(Document); }
  bool InPagedOutput() const { return GetLayoutContext().Paged; }
};

// "input": text-like fields host an edit; check boxes, radio buttons and
// buttons are painted.
class TInputElement : public TBaseInputElement {
  HT_DECLARE_NODE_CLASS(TInputElement)
 public:
  // 0 text-like, 1 check box, 2 radio button, 3 button.
  uint8_t InputKind = 0;
  bool Disabled = false;

  // The kind the "type" attribute gives (ASCII case ignored).
  static uint8_t KindOfType(WStringView Type);

  WString GetValue() override;
  void SetValue(const WString& Text) override;
  bool GetDisabled() override;
  void SetDisabled(bool Value) override;
  bool IsChecked() const { return HasFlag(nfChecked); }
  // Checks or unchecks; checking a radio button unchecks the others of its
  // group (same "name" in the document); raises "change".
  void SetChecked(bool Checked);
  // The label of a button.
  WString ButtonLabel();

  void AttributeChanged(std::string_view Name, const WString& Value) override;
  bool CalculateStyle(TCSSStyleSheet* Sheet) override;
  bool RestyleEveryPass() const override { return true; }
  void InvalidateStyle(bool Deep) override;
  void LayoutElement() override;
  void AfterLayout() override;
  bool GetIntrinsicSize(float& Width, float& Height, bool& KeepRatio) override;
  void PaintContent(TFlow* F, const TPaintContext& P) override;
  void PaintBackground(const TPaintContext& P) override;
  void DoMouseButton(int32_t X, int32_t Y, bool Down, uint32_t Shift) override;

 protected:
  float FieldBaseline(float Height) override;

 private:
  void CreateEdit();
  void EditChanged();
  bool SettingValue = false;
  bool AttributesRead = false;  // the parser's attributes were read once
};

// "select": a drop-down without "size", a list box with it; the options
// are its "option" children.
class TSelectElement : public TBaseInputElement {
  HT_DECLARE_NODE_CLASS(TSelectElement)
 public:
  bool IsDropDown = true;
  std::vector<WString> OptionValues;  // per option: its "value"
  std::vector<WString> OptionTexts;   // per option: its inner HTML
  std::vector<TElement*> Options;     // the option elements (not owned)
  int32_t SelectedIndex = -1;         // the last option marked "selected"
  int32_t NaturalWidth = 0;           // the widest option text, px
  bool Multiple = false;

  void ChildrenLoaded() override;
  void SetInnerHTML(const WString& HTML) override;
  WString GetValue() override;
  void SetValue(const WString& Text) override;
  WString GetDisplayText() override;
  bool GetDisabled() override;
  void SetDisabled(bool Value) override;

  bool CalculateStyle(TCSSStyleSheet* Sheet) override;
  bool RestyleEveryPass() const override { return true; }
  void LayoutElement() override;
  void AfterLayout() override;
  bool GetIntrinsicSize(float& Width, float& Height, bool& KeepRatio) override;
  void PaintContent(TFlow* F, const TPaintContext& P) override;
  // The number of visible rows of a list ("size"; 0 for a drop-down or a
  // "size" that is no positive integer).
  int32_t ListRows();
  // Measures the options (NaturalWidth).
  void MeasureOptions();

 private:
  void FillControl();
  void ControlChanged();
  // Index of the option selected for a control without selection.
  bool Filling = false;
};

// "textarea": hosts a multi-line editor whose text is written back into
// the element's text, so that saved and exported HTML carries it.
class TTextAreaElement : public TBaseInputElement {
  HT_DECLARE_NODE_CLASS(TTextAreaElement)
 public:
  int32_t Cols = 0, Rows = 0;  // 0 when absent or not an integer

  WString GetValue() override;
  void SetValue(const WString& Text) override;
  bool GetDisabled() override;
  void SetDisabled(bool Value) override;
  bool Disabled = false;

  void AttributeChanged(std::string_view Name, const WString& Value) override;
  void LayoutElement() override;
  void AfterLayout() override;
  bool GetIntrinsicSize(float& Width, float& Height, bool& KeepRatio) override;
  void PaintContent(TFlow* F, const TPaintContext& P) override;

 private:
  void MemoChanged();
  bool WritingBack = false;
};

// "label": forwards presses and releases to its input ("for", else the
// first "input" inside) and lends it its hover state.
class THtLabelElement : public TElement {
  HT_DECLARE_NODE_CLASS(THtLabelElement)
 public:
  TElement* GetTarget();
  void DoMouseButton(int32_t X, int32_t Y, bool Down, uint32_t Shift) override;
  void HitTest(float X, float Y, uint32_t Shift, bool NoCursor, const TPaintContext& Layer) override;
  // The labelled control follows the label's hover in the same move.
  void DoMouseEnter() override;
  void DoMouseLeave() override;
  void InvalidateStyle(bool Deep) override;

 private:
  void PassHoverOn();
};

// "fieldset": its first "legend" child sits in a gap of the top border.
class TFieldSetElement : public TElement {
  HT_DECLARE_NODE_CLASS(TFieldSetElement)
 public:
  TElement* FindLegend();
  void PaintBorders(const TPaintContext& P) override;
};

// "frame": keeps its source as its content text; lays out as a block.
class TFrameElement : public TElement {
  HT_DECLARE_NODE_CLASS(TFrameElement)
 public:
  void AttributeChanged(std::string_view Name, const WString& Value) override;
};

// "frameset": its "rows" or "cols" lengths.
class TFrameSetElement : public TFrameElement {
  HT_DECLARE_NODE_CLASS(TFrameSetElement)
 public:
  std::vector<WString> RowColLengths;  // the length texts, in order
  bool IsRows = false;
  void AttributeChanged(std::string_view Name, const WString& Value) override;
};

// "!": a comment kept in the tree and in saved HTML, never laid out.
class THtCommentElement : public TElement {
  HT_DECLARE_NODE_CLASS(THtCommentElement)
 public:
  bool CalculateStyle(TCSSStyleSheet* Sheet) override;
};

// A whole decimal integer (blanks around allowed); false for anything else.
bool HtParseFormInt(WStringView Text, int32_t& Value);

// Registers "frameset", "frame", "label", "!", "fieldset", "input",
// "select" and "textarea".
void HtRegisterFormClasses();

}  // namespace ht
