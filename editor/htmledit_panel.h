// Context panels of the editor: small HTML documents whose buttons,
// drop-downs and choice lists come from item objects. A panel writes one
// HTML text from its items' fragments, shows it (floating beside a screen
// point, docked in a control, or as the drop-down of one item) and routes
// the shown document's clicks, mouse-enters and mouse-exits back to the
// items by element id. Items act on the editing core.
//
// The panel itself is plain C++; the window that shows it is a view
// (IHtContextPanelView) made by the panel's ViewFactory: the editor control
// makes floating tool windows that never take the focus, or a docked strip.
// Without a factory a headless view holds the document alone (tests).
//
// Live items (colour drop-downs) apply the hovered choice at once and roll
// it back from a snapshot unless the choice is clicked; a clicked choice is
// rolled back and applied once more as an ordinary edit, so that it goes
// through the editor's one undo push.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/htutils_base.h"
#include "base/htutils_geometry.h"
#include "editor/htmledit_undo.h"

namespace ht {

class TElement;
class THtDocument;
class THtXMLNode;
class THtmlEditorCore;
class THtEditContextItem;
class THtEditContextPanel;
struct THtContextItemClass;

// What shows a panel's document on the screen.
class IHtContextPanelView {
 public:
  virtual ~IHtContextPanelView() = default;
  // Shows Html floating with its top left at the screen point (X, Y), laid
  // out Width CSS pixels wide (0: its natural width) at Ppi pixels per inch.
  virtual void ShowAt(int32_t X, int32_t Y, const WString& Html, int32_t Width, int32_t Ppi) = 0;
  // Shows (or replaces) Html docked in the host.
  virtual void Embed(const WString& Html) = 0;
  virtual void Hide() = 0;
  virtual bool IsVisible() const = 0;
  virtual THtDocument* GetDocument() const = 0;
  // A point of the panel document (scaled pixels) on the screen.
  virtual TPoint ToScreen(TPoint P) const = 0;
  // The window's rectangle on the screen (empty when hidden).
  virtual TRect ScreenRect() const = 0;
  // The opacity the mouse-distance fade asks for (0 to 255).
  virtual void SetOpacity(int32_t Alpha) { (void)Alpha; }
  // Makes the floating window Height screen pixels high (a long list).
  virtual void SetHeight(int32_t Height) { (void)Height; }
  virtual void Repaint() = 0;
};

using THtContextViewFactory =
    std::function<std::unique_ptr<IHtContextPanelView>(THtEditContextPanel& Panel, bool Docked)>;

// An item class: how to make one and whether it is offered.
struct THtContextItemClass {
  const char* Name;
  std::unique_ptr<THtEditContextItem> (*Create)(THtEditContextPanel& Panel);
  bool (*IsAvailable)(THtmlEditorCore* Editor, bool Compact);
};

class THtEditContextPanel {
 public:
  THtEditContextPanel(THtmlEditorCore* Editor, THtEditContextItem* ParentItem);
  virtual ~THtEditContextPanel();
  THtEditContextPanel(const THtEditContextPanel&) = delete;
  THtEditContextPanel& operator=(const THtEditContextPanel&) = delete;

  WString Caption;
  float Zoom = 1;
  float Scale = 1;  // screen pixels per inch / 96
  bool DropShadow = true;
  int32_t SubPanelOpacity = 255;
  THtmlEditorCore* Editor = nullptr;  // not owned
  THtEditContextItem* ParentItem = nullptr;
  int32_t Width = 600;  // CSS pixels, 0: natural width
  int32_t NearestDistance = 0, FadeStart = 0;
  THtXMLNode* LanguageNode = nullptr;  // not owned
  bool AutoHide = false;
  bool Compact = false;
  // Replaces the default mapping of panel-document points to the screen.
  std::function<TPoint(THtEditContextPanel& Panel, TPoint P)> OnDocToScreen;
  // Makes the view on the first show; sub-panels take their parent's.
  THtContextViewFactory ViewFactory;
  // The control the floating window belongs to (opaque to the core).
  void* Owner = nullptr;

  // Appends a new item of Class and returns the panel. Nothing is added
  // when Class is the last item's class, when it is a separator or a line
  // break and the panel is empty, or when it is a separator after a line
  // break.
  THtEditContextPanel& AddItem(const THtContextItemClass& Class);
  THtEditContextPanel& AddItemObject(std::unique_ptr<THtEditContextItem> Item);
  int32_t GetCount() const { return int32_t(Items.size()); }
  THtEditContextItem* GetItem(int32_t Index) const { return Items[size_t(Index)].get(); }

  // The panel's HTML: the style sheet, the caption and the fragments of
  // the available items (two items of one class never follow each other).
  WString BuildHTML(const WString& ExtraCSS);
  void ShowAt(int32_t X, int32_t Y, void* AOwner);
  void EmbedIn();
  void Hide();
  void HideSubPanels();
  bool IsVisible() const;
  bool HasOpenSubPanel() const;
  // A key for the item whose drop-down is open (THtEditContextItem::TypeKey).
  bool TypeKey(char16_t Ch);
  // The items' states from the editor (the editor calls it on caret moves).
  void UpdateStates();
  // The mouse-distance fade: X, Y screen pixels, Scale the screen's.
  void TrackMouse(int32_t X, int32_t Y, float AScale);
  IHtContextPanelView* GetView() const { return View.get(); }
  THtDocument* GetDocument() const { return View ? View->GetDocument() : nullptr; }
  TPoint DocumentToScreen(TPointF P);
  virtual WString Translate(const WString& Text);

  // The routing of the shown document's events.
  void ElementClick(TElement* Element, int32_t Button, uint32_t Shift);
  void ElementEnter(TElement* Element);
  void ElementExit(TElement* Element);
  // The HTML last shown (the docked bar is replaced only when it changes).
  const WString& GetShownHTML() const { return ShownHTML; }
  int32_t GetBuildCount() const { return BuildCount; }

 private:
  void EnsureView(bool Docked);
  std::vector<std::unique_ptr<THtEditContextItem>> Items;
  std::unique_ptr<IHtContextPanelView> View;
  WString ShownHTML;
  int32_t BuildCount = 0;
};

class THtEditContextItem {
 public:
  explicit THtEditContextItem(THtEditContextPanel& APanel) : Panel(&APanel) {}
  virtual ~THtEditContextItem();
  virtual const THtContextItemClass& GetClass() const = 0;

  THtEditContextPanel* Panel;
  std::unique_ptr<THtEditContextPanel> SubPanel;
  int32_t SubPanelWidth = 300;
  WString Id;

  virtual WString Translate(const WString& Key, const WString& Default);
  virtual WString GetHTML() { return {}; }
  virtual void UpdateState();
  virtual void Click(TElement* Element, int32_t Button, uint32_t Shift);
  virtual void ElementEnter(TElement* Element) { (void)Element; }
  virtual void ElementExit(TElement* Element) { (void)Element; }
  virtual void ClickElsewhere(TElement* Element, int32_t Button, uint32_t Shift);
  virtual void ShowSubPanel(TPoint Pos, const THtContextItemClass* ItemClass, int32_t Width);
  virtual void HideSubPanel();
  virtual void SubPanelClick(TElement* Element, int32_t Button, uint32_t Shift);
  virtual void SubPanelElementEnter(TElement* Element) { (void)Element; }
  virtual void SubPanelElementExit(TElement* Element) { (void)Element; }
  // A key typed while the item's drop-down is open (digits and other
  // characters, 8 Backspace, 13 Enter, 1 Ctrl+A); true when the item took
  // it, so that it does not reach the document.
  virtual bool TypeKey(char16_t Ch) {
    (void)Ch;
    return false;
  }

  THtmlEditorCore& GetEditor() const { return *Panel->Editor; }
  THtDocument* GetDocument() const { return Panel->GetDocument(); }
  // The item's element in the shown panel document; raises
  // EHtmlEditorException "Element not found for context item %s".
  TElement* GetElement() const;
  void SetActive(bool Flag);
  int32_t Scaled(float Value) const;
  bool IsSubPanelVisible() const { return SubPanel && SubPanel->IsVisible(); }
  void ShowSubPanelAtElement(TElement* Element, const THtContextItemClass* ItemClass, int32_t Width);
  WString GetColorPaletteHTML();

 protected:
  void MakeSubPanel(const THtContextItemClass* ItemClass, int32_t Width);
};

// The base of almost every item: absent while a picture is the caret
// object with nothing selected.
class THtEditContextHTMLItem : public THtEditContextItem {
 public:
  using THtEditContextItem::THtEditContextItem;
  static bool IsAvailable(THtmlEditorCore* Editor, bool Compact);
};

// An item whose drop-down previews the hovered choice.
class THtEditContextLiveItem : public THtEditContextHTMLItem {
 public:
  using THtEditContextHTMLItem::THtEditContextHTMLItem;
  ~THtEditContextLiveItem() override;
  std::unique_ptr<THtEditorState> SavedState;
  const THtContextItemClass* SubPanelItemClass = nullptr;
  bool Changed = false;

  void Click(TElement* Element, int32_t Button, uint32_t Shift) override;
  void ShowSubPanel(TPoint Pos, const THtContextItemClass* ItemClass, int32_t Width) override;
  void HideSubPanel() override;
  // A choice: the preview is rolled back and the choice applied once more
  // as an ordinary (undoable) edit.
  void SubPanelClick(TElement* Element, int32_t Button, uint32_t Shift) override;
  virtual void SaveState();
  virtual bool IsChoiceElement(TElement* Element);

 private:
  void StartPreview();
};

// The panel vocabulary's style sheet (without the body's colour head).
const char16_t* ContextPanelBaseCSS();

// ---- Texts and the colour palette (htmledit_paneltexts.cpp) ----
// A translatable text of the panels: its resource name and default text.
struct THtContextText {
  const char* Name;
  const char16_t* Default;
};
// The module's translatable texts, in table order.
std::span<const THtContextText> ContextPanelTexts();
// The default text of the resource Name ("hteditcontext.sbackground"), or
// empty.
WString ContextPanelText(std::string_view Name);
// Text through the table Node: the "value" of the child whose "name" is
// Text with A-Z lower-cased (empty without a value), else Default.
WString LookupTranslation(THtXMLNode* Node, const WString& Text, const WString& Default);
// The palette's swatch colours, row by row (7 rows of 10, 0xRRGGBB).
std::span<const uint32_t> ColorPaletteSwatches();
// The palette: its style sheet and HTML with the captions translated by
// Translate.
WString ColorPaletteHTML(const std::function<WString(const WString&)>& Translate);

}  // namespace ht
