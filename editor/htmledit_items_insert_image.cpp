// The "Insert image" item: the dialog's fields from the caret (a picture at
// the caret is edited, else a new one is inserted) and what OK does with
// them: an embedded or linked picture, its alignment and size, or a
// background of the caret's block or one of its ancestors.
#include <algorithm>

#include "base/htutils_base64.h"
#include "css/htmlcss_measure.h"
#include "css/htmlcss_style.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_images.h"
#include "editor/htmledit.h"
#include "editor/htmledit_format.h"
#include "editor/htmledit_items_misc.h"
#include "markup/htmlpars_entities.h"

namespace ht {

namespace {

// Turns the state at the caret into dialog fields, and the answered fields into a change of the
// document. Click runs the sequence: Prepare fills the struct, the dialog hook edits that same
// struct, and Apply acts on it once the hook returns true. Apply then edits the picture at the
// caret, sets a background on a block, or hands a new picture to the editor's insert methods.
// Where it changes elements itself, SaveUndoState comes before the first change and FinishUndoStep
// after the last, so the checks that can refuse stand ahead of both.
bool StartsWithNoCase(std::string_view S, std::string_view Prefix) {
  if (S.size() < Prefix.size()) return false;
  for (size_t i = 0; i < Prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(S[i])) != std::tolower(static_cast<unsigned char>(Prefix[i])))
      return false;
  return true;
}

// Cuts every byte below 33 from both ends, so control characters go as well as spaces. The
// unsigned cast keeps UTF-8 bytes of 128 and above from counting as negative and being cut. A text
// of blanks only ends with a == b and gives an empty string.
std::string Trimmed(const std::string& S) {
  size_t a = 0, b = S.size();
  while (a < b && static_cast<unsigned char>(S[a]) < 33) ++a;
  while (b > a && static_cast<unsigned char>(S[b - 1]) < 33) --b;
  return S.substr(a, b - a);
}

// The picture type of a file name's extension ("png" when unknown).
std::string PictureSubtype(const std::string& FileName) {
  // The last dot counts: "a.b.JPG" gives "JPG", lowercased below and returned as "jpeg". No dot
  // gives an empty extension and so "png".
  const size_t dot = FileName.rfind('.');
  std::string ext = dot == std::string::npos ? std::string() : FileName.substr(dot + 1);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "jpg" || ext == "jpeg") return "jpeg";
  if (ext == "gif" || ext == "bmp" || ext == "webp" || ext == "svg") return ext == "svg" ? "svg+xml" : ext;
  return "png";
}

// A URL as it may stand inside url('...') in a style attribute.
std::string CssUrl(const std::string& URL) {
  std::string out;
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : URL) {
    // A quote, bracket or semicolon could end the url('...') or its declaration early, so each
    // becomes a percent escape: an apostrophe, byte 0x27, is written "%27" from its high and low
    // four bits. '%' is not in the set, so escapes already in the URL are not escaped twice.
    if (c < 32 || std::string_view("'\"()\\<>;").find(char(c)) != std::string_view::npos) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += char(c);
    }
  }
  return out;
}

int32_t MeasurePixels(TBaseElementStyle* S, bool Width) {
  TMeasure m;
  if (Width)
    S->GetWidthMeasure(m);
  else
    S->GetHeightMeasure(m);
  // An automatic or percentage size has no fixed pixel value and reads as 0, which Apply takes as
  // "leave this size alone".
  return m.IsAutoOrPercent() ? 0 : std::max(0, m.ToPixelsRounded());
}

}  // namespace

std::string AddImageSource(const std::string& FileName, const std::string& URL) {
  const std::string file = Trimmed(FileName);
  if (!file.empty()) {
    std::string src = file;
    std::replace(src.begin(), src.end(), '\\', '/');
    // Tested after the backslashes are turned, so an address typed with backslashes is recognised
    // too. It is returned unchanged, because escaping its '%' again would alter the escapes it
    // already has.
    if (StartsWithNoCase(src, "file://")) return src;
    // A file name is no address yet: its '%' is written as an escape, so
    // that "100%25.png" names itself when the address is read.
    std::string address = "file://";
    for (char c : src) address += c == '%' ? std::string("%25") : std::string(1, c);
    return address;
  }
  const std::string url = Trimmed(URL);
  if (url.empty()) return {};
  return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://") ? url : "http://" + url;
}

WString THtEditContextAddImage::GetHTML() {
  Id = u"addimage";
  return u"<div id=\"addimage\" class=\"ecbutton fade\" title=\"" +
         HTMLEncodeAttr(Translate(u"Insert image", u"Insert image")) +
         u"\" width=\"18px\"><svg viewBox=\"60 80 190 200\" width=\"18\" height=\"18\">"
         u"<path fill=\"none\" stroke=\"gray\" stroke-width=\"10\" d=\"M70 95h170v170H70z\"/>"
         u"<path fill=\"appworkspace\" d=\"M75 260l55-80 35 45 25-30 45 65z\"/>"
         u"<circle cx=\"195\" cy=\"135\" r=\"20\" fill=\"#FFC107\"/></svg></div>";
}

THtAddImageFields THtEditContextAddImage::Prepare(THtmlEditorCore& Editor) {
  THtAddImageFields f;
  TElement* c = Editor.GetCaretElement();
  if (c && c->Tag == u"img") {
    f.Editing = true;
    // A data: source lives in the image element, not in its attribute.
    auto* image = dynamic_cast<TImageElement*>(c);
    std::string src = WideToUtf8(WString(c->GetAttribute(u"src")));
    // The embedded data wins, then the src attribute, and the image's own Src only when that
    // attribute is empty.
    if (image && !image->DataSource.empty())
      src = image->DataSource;
    else if (image && src.empty())
      src = WideToUtf8(image->Src);
    if (!StartsWithNoCase(src, "data:")) {
      f.URL = src;
    } else {
      // With both fields off, Apply reads file and URL as empty and keeps the embedded source.
      // Only alignment and size can then change.
      f.FileEnabled = f.URLEnabled = false;
      f.Embed = true;
    }
    if (TBaseElementStyle* s = c->GetStyle()) {
      if (s->GetFloat() == TFloat::fLeft) f.Align = 1;
      if (s->GetFloat() == TFloat::fRight) f.Align = 2;
      f.Width = MeasurePixels(s, true);
      f.Height = MeasurePixels(s, false);
    }
    return f;
  }
  THtDocument* doc = Editor.GetDocument();
  // Index 0 is the caret's block and each further entry is one parent up. Apply climbs by
  // ElementIndex in this same order, so the two loops must stay in step.
  for (TElement* e = Editor.CaretBlock(); e && e != doc && e->Tag != u"html"; e = e->GetParentElement())
    f.Elements.push_back(WString(e->Tag));
  return f;
}

bool THtEditContextAddImage::Apply(THtmlEditorCore& Editor, const THtAddImageFields& F) {
  THtDocument* doc = Editor.GetDocument();
  if (!doc || !Editor.CanEdit()) return false;
  // A disabled field counts as empty, whatever text it still holds.
  const std::string file = F.FileEnabled ? Trimmed(F.FileName) : std::string();
  const std::string url = F.URLEnabled ? Trimmed(F.URL) : std::string();
  const std::string align = F.Align == 1 ? "left" : F.Align == 2 ? "right" : "";
  TElement* c = Editor.GetCaretElement();
  if (F.Editing) {
    // The fields carry no element pointer, so the caret is read again after the dialog and must
    // still be on an editable picture. The parent is required because the undo state is saved for
    // it.
    if (!c || c->Tag != u"img" || !c->GetParentElement() || !Editor.IsEditableElement(c)) return false;
    Editor.SaveUndoState(c->GetParentElement(), THtUndoKind::ukGeneral, true);
    if (align.empty()) {
      if (c->Attributes) c->Attributes->Remove(u"align");
    } else {
      c->SetAttribute(u"align", Utf8ToWide(align));
    }
    if (!file.empty()) Editor.Host.LocalFileChosen(file);
    // An empty source leaves the present src in place. A file name wins over a URL when both are
    // filled.
    if (const std::string src = AddImageSource(file, url); !src.empty()) c->SetAttribute(u"src", Utf8ToWide(src));
    // Zero adds nothing, so a width the picture already has stays.
    if (F.Width > 0) MergeInlineStyle(c, Utf8ToWide("width: " + std::to_string(F.Width) + "px"));
    if (F.Height > 0) MergeInlineStyle(c, Utf8ToWide("height: " + std::to_string(F.Height) + "px"));
    c->InvalidateStyle(true);
    Editor.SetModified(true);
    Editor.DocumentChanged(true);
    Editor.FinishUndoStep();
    if (Editor.AfterChange) Editor.AfterChange();
    return true;
  }
  if (file.empty() && url.empty()) return false;
  auto readFile = [&](std::string& Bytes) {
    Bytes = Editor.Host.ReadLocalFile(file);
    // A file of no bytes is reported just like one that cannot be read, since both arrive here as
    // an empty string.
    if (Bytes.empty()) Editor.Host.ReportError(u"The file \"" + Utf8ToWide(file) + u"\" cannot be read.");
    return !Bytes.empty();
  };
  const bool background = F.Align == 3;
  if (!file.empty() && F.Embed && !background) {
    std::string bytes;
    if (!readFile(bytes)) return false;
    return Editor.InsertImageData(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), {},
                                  PictureSubtype(file), {}) != nullptr;
  }
  const std::string source = AddImageSource(file, url);
  if (!file.empty()) Editor.Host.LocalFileChosen(file);
  if (background) {
    TElement* target = Editor.CaretBlock();
    // With the caret in a p inside a div inside body, index 2 climbs from p to div to body. The
    // climb halts below html or the document, so an index that is too large ends at the outermost
    // listed element.
    for (int32_t i = 0; i < F.ElementIndex && target && target->GetParentElement() &&
                        target->GetParentElement() != doc && target->GetParentElement()->Tag != u"html";
         ++i)
      target = target->GetParentElement();
    if (!target || !Editor.IsEditableElement(target)) return false;
    std::string bytes;
    // Read before SaveUndoState, so that a failed read leaves neither a change nor an open undo
    // step.
    if (!file.empty() && F.Embed && !readFile(bytes)) return false;
    Editor.SaveUndoState(target, THtUndoKind::ukGeneral, true);
    // Bytes are present only for an embedded file, which goes into the background attribute as a
    // data: URL. A linked file or a URL becomes a background-image in the inline style instead.
    if (!bytes.empty())
      target->SetAttribute(u"background", Utf8ToWide("data:image/bitmap;base64," +
                                                      BytesToBase64(std::span(
                                                          reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))));
    else
      MergeInlineStyle(target, Utf8ToWide("background-image: url('" + CssUrl(source) + "')"));
    target->InvalidateStyle(true);
    Editor.SetModified(true);
    Editor.DocumentChanged(true);
    Editor.FinishUndoStep();
    if (Editor.AfterChange) Editor.AfterChange();
    return true;
  }
  return Editor.InsertImage(source, F.Width, F.Height, align) != nullptr;
}

void THtEditContextAddImage::Click(TElement* Element, int32_t Button, uint32_t Shift) {
  (void)Element, (void)Button, (void)Shift;
  THtmlEditorCore& editor = GetEditor();
  auto& ask = ContextDialogs().AddImage;
  if (!ask || !editor.GetCaretElement()) return;
  THtAddImageFields fields = Prepare(editor);
  fields.Caption = Translate(u"Insert image", u"Insert image");
  fields.Panel = Panel;
  // The hook writes the answers into the same struct; when it returns false they are dropped and
  // the document stays as it was.
  if (ask(fields)) Apply(editor, fields);
}

}  // namespace ht
