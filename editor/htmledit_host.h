// What the editing core asks of the control that shows it. The core is
// plain C++ over the document; a window (the Qt editor control) or a test
// implements this interface and forwards its focus, timer and key state.
// The defaults describe a focused control that never scrolls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/htutils_base.h"
#include "base/htutils_geometry.h"

namespace ht {

class IHtEditorHost {
 public:
  virtual ~IHtEditorHost() = default;

  // ---- Painting ----
  // Repaints the whole control, or the device rectangle R of it.
  virtual void Invalidate() {}
  virtual void InvalidateRect(const TRect& R) { (void)R; Invalidate(); }
  // The caret moved, changed its height or was shown or hidden: R is its
  // rectangle in device pixels of the control (input methods follow it).
  virtual void CaretRectChanged(const TRect& R, bool Visible) { (void)R, (void)Visible; }

  // ---- Focus and keys ----
  virtual bool HasFocus() { return true; }
  // HtShift bits of the keys held now (the shift state of the last key).
  virtual uint32_t GetShiftState() { return 0; }
  // The control is being designed or loaded: no caret is made.
  virtual bool IsDesigning() { return false; }
  // A mouse selection runs (the button is down over the document).
  virtual bool InMouseSelection() { return false; }

  // ---- Scrolling (the control owns the scroll bars) ----
  // Scrolls so that the document rectangle R (CSS pixels) is in view.
  virtual void ScrollRectIntoView(const TRectF& R) { (void)R; }
  // Scrolls by a number of device pixels (positive: right, down).
  virtual void ScrollBy(int32_t DX, int32_t DY) { (void)DX, (void)DY; }
  // Scrolls to the left edge (X) or the origin (X and Y).
  virtual void ScrollToLeft() {}
  virtual void ScrollToOrigin() {}
  // Size of the document area of the control in device pixels.
  virtual int32_t GetClientHeight() { return 0; }

  // ---- Timers ----
  // The platform's caret blink interval in ms (0 or less: no blinking).
  virtual int32_t GetCaretBlinkTime() { return 530; }
  // Starts (restarts) the repeating timer Id; the host calls the core's
  // TimerFired(Id) on every tick until StopTimer.
  virtual void StartTimer(uint32_t Id, int32_t IntervalMs) { (void)Id, (void)IntervalMs; }
  virtual void StopTimer(uint32_t Id) { (void)Id; }

  // ---- Screen ----
  // Pixels per inch of the screen the control is on.
  virtual int32_t GetDPI() { return 96; }

  // ---- Clipboard and dialogs (used by the editing commands) ----
  virtual bool SetClipboardText(const WString& Text, const WString& HTML) { (void)Text, (void)HTML; return false; }
  virtual WString GetClipboardText() { return {}; }
  // A modal message; false when the user cancelled.
  virtual bool ShowMessage(const WString& Text) { (void)Text; return true; }

  // ---- Clipboard formats, pictures and dropped files (paste, copy, drop) ----
  // The clipboard's HTML as "HTML Format" text (header lines, then the
  // fragment between its StartFragment/EndFragment comments); empty without
  // HTML.
  virtual WString GetClipboardHTML() { return {}; }
  // A picture is on the clipboard (and no rich text, which is pasted first).
  virtual bool ClipboardHasImage() { return false; }
  // The clipboard picture's encoded bytes and their MIME subtype ("jpeg";
  // empty when unknown); false without a picture or when it cannot be read.
  virtual bool GetClipboardImage(std::string& Bytes, std::string& Subtype) { (void)Bytes, (void)Subtype; return false; }
  virtual bool ClipboardHasRTF() { return false; }
  virtual std::string GetClipboardRTF() { return {}; }
  // Replaces the clipboard by an HTML fragment, its plain text and the URL
  // of the document it came from.
  virtual bool SetClipboardHTML(const WString& HTML, const WString& Text, const std::string& SourceURL) {
    (void)SourceURL;
    return SetClipboardText(Text, HTML);
  }
  // Replaces the clipboard by an encoded picture (PNG, JPEG, GIF or BMP).
  virtual bool SetClipboardImage(const std::string& Bytes) { (void)Bytes; return false; }
  // The URL of the edited document (the source URL of copied HTML).
  virtual std::string GetSourceURL() { return {}; }
  // Whether Bytes decode as a raster picture.
  virtual bool DecodesAsPicture(std::string_view Bytes) { (void)Bytes; return false; }
  // The bytes of a picture the editor decided to embed: an http(s) URL, or
  // a file URL next to the pasted document's own source. Empty when it
  // cannot be had.
  virtual std::string LoadPictureBytes(const std::string& URL) { (void)URL; return {}; }
  // The bytes of a dropped local file; empty when it cannot be read.
  virtual std::string ReadLocalFile(const std::string& Path) { (void)Path; return {}; }
  // The person chose the local file Path as a picture (in the Insert image
  // dialog, or by dropping it): the view shows it even in a document that
  // reads no local files by itself.
  virtual void LocalFileChosen(const std::string& Path) { (void)Path; }
  // The platform's URL of a local file path.
  virtual std::string LocalFileURL(const std::string& Path) { return "file://" + Path; }
  // An error of a command the user started (a picture that cannot be
  // pasted): told, never swallowed.
  virtual void ReportError(const WString& Text) { ShowMessage(Text); }
};

}  // namespace ht
