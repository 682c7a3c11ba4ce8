// Platform controls hosted in a document: the Qt-free face of a control
// (THtPlatformControl) and the host that makes them (THtControlHost). Form
// fields and "control" elements ask the document's ControlHost for a
// control of a kind on their first layout; a viewer implements the host
// with real widgets, a headless document has no host and its fields paint
// themselves. A document never names host code: the kinds are a fixed list,
// and hosts that offer custom controls register factories for named kinds
// (an allow-list that "control" elements pick from by their "type").
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/htutils_base.h"
#include "base/htutils_geometry.h"

namespace ht {

class TElement;

// The kinds of platform control a form field asks for: a one-line edit, a
// drop-down list that cannot be typed into, a list box whose items are
// rendered HTML, a multi-line text editor.
#define HT_CONTROL_KIND(X) X(ckEdit) X(ckComboBox) X(ckListBox) X(ckMemo) X(ckNamed)
HT_DEFINE_ENUM(THtControlKind, uint8_t, HT_CONTROL_KIND)

// One hosted control. Geometry crosses as the element's content box in
// document CSS pixels (DocRect): the host turns it into host pixels with the
// document's zoom and scroll, so the control follows zoom and scrolling
// without the element knowing either. Fonts cross in CSS pixels too. Every
// operation a kind does not support is a no-op with a neutral answer.
class THtPlatformControl {
 public:
  virtual ~THtPlatformControl() = default;

  // ---- Geometry and visibility ----
  // Where the element wants the control: its content box in document CSS
  // pixels. Place() moves the control there (when more than a pixel off).
  TRectF DocRect{};
  virtual void Place() {}
  // The control's bounds in host pixels.
  virtual TRect GetBounds() const { return {}; }
  // The size the control wants at its font and items, in host pixels.
  virtual int32_t GetNaturalWidth() const { return 0; }
  virtual int32_t GetNaturalHeight() const { return 0; }
  virtual bool IsVisible() const { return false; }
  virtual void SetVisible(bool) {}
  virtual bool IsEnabled() const { return true; }
  virtual void SetEnabled(bool) {}
  virtual void SetFocus() {}
  virtual bool HasFocus() const { return false; }

  // ---- Appearance ----
  // Family, size in CSS pixels (the host multiplies by its zoom) and text
  // colour (ARGB; 0 keeps the platform's).
  virtual void SetFont(const std::string& Family, float PixelSize, uint32_t Color) { (void)Family, (void)PixelSize, (void)Color; }
  // ARGB; 0 keeps the platform's background.
  virtual void SetBackgroundColor(uint32_t) {}
  // The control's own frame (off when the element draws a border).
  virtual void SetFrame(bool) {}

  // ---- Text (edits and memos) ----
  virtual WString GetText() const { return {}; }
  virtual void SetText(const WString&) {}
  virtual void SetPassword(bool) {}
  // The most characters the edit takes; 0 or less: no limit.
  virtual void SetMaxLength(int32_t) {}
  virtual void SetReadOnly(bool) {}
  virtual void SetPlaceholder(const WString&) {}
  virtual void SetVerticalScrollBar(bool) {}

  // ---- Items (drop-downs and list boxes) ----
  // The items as HTML fragments; a drop-down shows their text.
  virtual void SetItems(const std::vector<WString>&) {}
  virtual int32_t GetItemIndex() const { return -1; }
  virtual void SetItemIndex(int32_t) {}
  virtual void SetMultiSelect(bool) {}
  virtual bool IsItemSelected(int32_t) const { return false; }
  virtual void SetItemSelected(int32_t, bool) {}

  // ---- Events, raised by the host on the main thread ----
  std::function<void()> OnChange, OnEnter, OnExit;
  // A mouse move over the control, in host pixels of the document's view.
  std::function<void(int32_t X, int32_t Y, uint32_t Shift)> OnMouseMove;
};

// Makes the platform controls of one document. The document refers to it
// (THtDocument::ControlHost) but does not own it.
class THtControlHost {
 public:
  using TFactory = std::function<std::unique_ptr<THtPlatformControl>(TElement* Element)>;
  virtual ~THtControlHost() = default;

  // A new control of Kind for Element: hidden, child of the host's view;
  // null when the host has none of that kind.
  virtual std::unique_ptr<THtPlatformControl> CreateControl(THtControlKind Kind, TElement* Element) = 0;
  // A control of a registered named kind (ASCII case ignored), null when
  // no factory of that name was registered.
  std::unique_ptr<THtPlatformControl> CreateNamedControl(const std::string& Name, TElement* Element);
  // Offers the named kind Name ("" or a factory of null removes it).
  void RegisterFactory(const std::string& Name, TFactory Factory);
  bool HasFactory(const std::string& Name) const;

 private:
  std::map<std::string, TFactory> Factories;  // by lower-case name
};

}  // namespace ht
