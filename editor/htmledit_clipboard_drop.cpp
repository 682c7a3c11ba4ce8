// Drag and drop, the platform-free part: where a drop at a point of the
// control lands (the caret there and the drop marker's rectangle), HTML
// dropped from another program (cleaned like pasted HTML), and dropped
// picture files, embedded as data: URLs or linked by the platform's file
// URL. The control turns its platform's drag events into these calls and
// paints the marker as an overlay.
#include <algorithm>

#include "document/htmldraw_document.h"
#include "editor/htmledit.h"
#include "markup/htmlpars_entities.h"
#include "render/htmldraw_text.h"

namespace ht {

using enum THtEditorOption;

bool THtmlEditorCore::IsImageFile(std::string_view Name) {
  std::string lower(Name);
  for (char& c : lower) c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
  for (std::string_view ext : {".jpg", ".jpeg", ".bmp", ".png", ".gif", ".wmf"})
    if (lower.size() > ext.size() && lower.ends_with(ext)) return true;
  return false;
}

namespace {

// The caret element and index under a document point.
bool DropCaretAt(THtDocument& Doc, float X, float Y, TElement*& Element, int32_t& Index) {
  int32_t offset = 0;
  Element = nullptr;
  Doc.CaretPosAtPoint(X, Y, offset, Element);
  if (!Element) return false;
  if (Element->IsTextNode()) {
    Index = std::max(offset, Element->GetFirstCaretIndex());
  } else {
    // Before or after the picture, by the side of its middle the point is on.
    TRectF r;
    Element->GetCaretRect(1, r);
    const float w = Element->BoxRect.Right - Element->BoxRect.Left;
    Index = X > r.Left + w / 2 ? 2 : 1;
  }
  return true;
}

}  // namespace

bool THtmlEditorCore::PlaceCaretAtPoint(TPoint P) {
  if (!Document) return false;
  const float z = Document->Zoom > 0 ? float(Document->Zoom) : 1.0f;
  TElement* e = nullptr;
  int32_t index = 0;
  if (!DropCaretAt(*Document, float(P.X) / z + ScrollX(), float(P.Y) / z + ScrollY(), e, index)) return false;
  Document->Selection.Clear();
  return SetCaret(e, index, true, false);
}

TRect THtmlEditorCore::CaretRectAtPoint(TPoint P) {
  if (!Document) return {};
  const float z = Document->Zoom > 0 ? float(Document->Zoom) : 1.0f;
  TElement* e = nullptr;
  int32_t index = 0;
  if (!DropCaretAt(*Document, float(P.X) / z + ScrollX(), float(P.Y) / z + ScrollY(), e, index)) return {};
  TRectF r;
  e->GetCaretRect(index, r);
  float h = 0;
  if (auto* t = dynamic_cast<TTextElement*>(e); t && !t->IsLineBreak()) h = t->GetLineHeight();
  if (h <= 0) h = std::max(e->BoxRect.Bottom - e->BoxRect.Top, 16.0f);
  TRect d = DocumentToDeviceRect({r.Left, r.Top, r.Left, r.Top + h});
  d.Right = d.Left + 2;
  return d;
}

bool THtmlEditorCore::DragOver(TPoint P) {
  const TRect r = CaretRectAtPoint(P);
  if (r.Left == DropMarker.Left && r.Top == DropMarker.Top && r.Bottom == DropMarker.Bottom) return false;
  DropMarker = r;
  return true;
}

bool THtmlEditorCore::DropHTML(const WString& HTML, TPoint P) {
  DropMarker = {};
  if (!Document || !CanEdit()) return false;
  WString html = HTML;
  CleanClipboardHTML(html);
  if (html.empty() || !PlaceCaretAtPoint(P)) return false;
  const int32_t before = InsertedFragments;
  InsertHTML(html);
  return InsertedFragments != before;
}

bool THtmlEditorCore::InsertDroppedFiles(const std::vector<std::string>& Files, TPoint P, int32_t Width) {
  DropMarker = {};
  if (!Document || !CanEdit() || !PlaceCaretAtPoint(P)) return false;
  const bool embed = HasOption(eoEmbedDroppedImages);
  const WStringView align = P.X < Width / 5 ? u"left" : double(P.X) > Width * 0.8 ? u"right" : u"";
  WString html;
  WString failed;
  for (const std::string& file : Files) {
    if (!IsImageFile(file)) continue;
    if (embed) {
      std::string bytes = Host.ReadLocalFile(file);
      if (bytes.empty() || !Host.DecodesAsPicture(bytes)) {
        failed += (failed.empty() ? u"" : u", ") + Utf8ToWide(file);
        continue;
      }
      if (OnPrepareClipboardImage) OnPrepareClipboardImage(bytes);
      if (OnPrepareClipboardImageEx) {
        bool handled = false;
        OnPrepareClipboardImageEx(bytes, handled);
        if (handled) break;
      }
      html += PictureFragment(std::move(bytes), "", u"");
    } else {
      Host.LocalFileChosen(file);
      html += u"<img src=\"" + HTMLEncodeAttr(Utf8ToWide(Host.LocalFileURL(file))) + u"\"";
      if (!align.empty()) html += u" align=\"" + WString(align) + u"\"";
      html += u">";
    }
  }
  if (!failed.empty()) Host.ReportError(u"Cannot insert the picture: " + failed);
  if (html.empty()) return false;
  const int32_t before = InsertedFragments;
  InsertHTML(html);
  return InsertedFragments != before;
}

}  // namespace ht
