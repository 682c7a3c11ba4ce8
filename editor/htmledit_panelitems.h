// The formatting items of the context panels: bold, italic, underline,
// strike-through, superscript and subscript toggles, clear formatting, the
// four alignment buttons, the separator and the line break, and the text
// and background colour drop-downs with their palette.
#pragma once

#include <functional>
#include <memory>

#include "editor/htmledit_panel.h"

namespace ht {

// The class record and GetClass of an item class; Avail is its
// availability test.
#define HT_CONTEXT_ITEM_CLASS(Cls, Avail)                                                                    \
  static const THtContextItemClass& Class() {                                                                \
    static const THtContextItemClass c{                                                                      \
        #Cls, [](THtEditContextPanel& P) -> std::unique_ptr<THtEditContextItem> { return std::make_unique<Cls>(P); }, \
        Avail};                                                                                              \
    return c;                                                                                                \
  }                                                                                                          \
  const THtContextItemClass& GetClass() const override { return Class(); }

// A button that switches one character format of the current style.
class THtEditContextToggle : public THtEditContextHTMLItem {
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  void UpdateState() override;
  void Click(TElement* Element, int32_t Button, uint32_t Shift) override;

 protected:
  virtual bool IsOn() const = 0;
  virtual void Toggle() = 0;
};

#define HT_CONTEXT_TOGGLE(Cls)                                    \
  class Cls : public THtEditContextToggle {                       \
   public:                                                        \
    using THtEditContextToggle::THtEditContextToggle;             \
    HT_CONTEXT_ITEM_CLASS(Cls, &THtEditContextHTMLItem::IsAvailable) \
    WString GetHTML() override;                                   \
                                                                  \
   protected:                                                     \
    bool IsOn() const override;                                   \
    void Toggle() override;                                       \
  };
HT_CONTEXT_TOGGLE(THtEditContexBold)
HT_CONTEXT_TOGGLE(THtEditContextItalic)
HT_CONTEXT_TOGGLE(THtEditContextUnderline)
HT_CONTEXT_TOGGLE(THtEditContexStrike)
HT_CONTEXT_TOGGLE(THtEditContexSup)
HT_CONTEXT_TOGGLE(THtEditContexSub)
#undef HT_CONTEXT_TOGGLE

class THtEditContextClearFormat : public THtEditContextHTMLItem {
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  static bool Available(THtmlEditorCore* Editor, bool Compact);
  HT_CONTEXT_ITEM_CLASS(THtEditContextClearFormat, &Available)
  WString GetHTML() override;
  void Click(TElement* Element, int32_t Button, uint32_t Shift) override;
};

// An alignment button (3 left, 4 right, 5 center, 6 justify).
class THtEditContextAlignButton : public THtEditContextHTMLItem {
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  void UpdateState() override;
  void Click(TElement* Element, int32_t Button, uint32_t Shift) override;
  WString GetHTML() override;
  // Compact (docked) bars show the four only when the editor is wider than
  // 1000 pixels at 96 dpi; left and right not with a replaced caret element.
  static bool AvailableFor(THtmlEditorCore* Editor, bool Compact, bool SideAlign);

 protected:
  virtual int32_t Code() const = 0;
};

#define HT_CONTEXT_ALIGN(Cls, ACode, Side)                                                        \
  class Cls : public THtEditContextAlignButton {                                                  \
   public:                                                                                        \
    using THtEditContextAlignButton::THtEditContextAlignButton;                                   \
    static bool Available(THtmlEditorCore* E, bool Compact) { return AvailableFor(E, Compact, Side); } \
    HT_CONTEXT_ITEM_CLASS(Cls, &Available)                                                        \
                                                                                                  \
   protected:                                                                                     \
    int32_t Code() const override { return ACode; }                                               \
  };
HT_CONTEXT_ALIGN(THtEditContexAlignLeft, 3, true)
HT_CONTEXT_ALIGN(THtEditContexAlignCenter, 5, false)
HT_CONTEXT_ALIGN(THtEditContexAlignRight, 4, true)
HT_CONTEXT_ALIGN(THtEditContexAlignFull, 6, false)
#undef HT_CONTEXT_ALIGN

class THtEditContextSpace : public THtEditContextHTMLItem {
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  static bool Always(THtmlEditorCore*, bool) { return true; }
  HT_CONTEXT_ITEM_CLASS(THtEditContextSpace, &Always)
  WString GetHTML() override;
};

class THtEditContextLineBreak : public THtEditContextSpace {
 public:
  using THtEditContextSpace::THtEditContextSpace;
  HT_CONTEXT_ITEM_CLASS(THtEditContextLineBreak, &Always)
  WString GetHTML() override;
};

// The palette inside a colour drop-down (no id: clicks reach the parent).
class THtEditContextColor : public THtEditContextHTMLItem {
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  HT_CONTEXT_ITEM_CLASS(THtEditContextColor, &THtEditContextHTMLItem::IsAvailable)
  WString GetHTML() override;
};

class THtEditContextTextColor : public THtEditContextLiveItem {
 public:
  using THtEditContextLiveItem::THtEditContextLiveItem;
  HT_CONTEXT_ITEM_CLASS(THtEditContextTextColor, &THtEditContextHTMLItem::IsAvailable)
  WString GetHTML() override;
  void UpdateState() override;
  void SubPanelElementEnter(TElement* Element) override;
  void SubPanelClick(TElement* Element, int32_t Button, uint32_t Shift) override;
  bool IsChoiceElement(TElement* Element) override;

 protected:
  virtual bool IsBackground() const { return false; }
  void Apply(uint32_t Color);
};

class THtEditContextBGColor : public THtEditContextTextColor {
 public:
  using THtEditContextTextColor::THtEditContextTextColor;
  HT_CONTEXT_ITEM_CLASS(THtEditContextBGColor, &THtEditContextHTMLItem::IsAvailable)
  WString GetHTML() override;

 protected:
  bool IsBackground() const override { return true; }
};

// The colour dialog the "Other colors..." row opens (the control sets it;
// unset: nothing opens).
std::function<bool(uint32_t& Color)>& ContextColorDialog();

}  // namespace ht
