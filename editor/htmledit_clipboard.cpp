// Copy and paste: what Copy puts on the clipboard (the selection, or the
// picture, replaced element or block at the caret) and how Paste turns the
// clipboard's picture, rich text, HTML or plain text into one fragment for
// InsertHTML. The clipboard itself is the host's.
#include <algorithm>

#include "convert/htrtf.h"
#include "css/htmlcss_types.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_images.h"
#include "editor/htmledit.h"
#include "markup/htmlpars_entities.h"
#include "render/htmldraw_flow_util.h"
#include "render/htmldraw_text.h"

namespace ht {

namespace {

bool IsCopiedDisplay(TElement* E) {
  TBaseElementStyle* s = E->GetStyle();
  if (!s) return false;
  using enum TDisplayStyle;
  const TDisplayStyle d = s->Display;
  return d == dsBlock || d == dsTable || d == dsTableRow || d == dsTableRowGroup || d == dsListItem || d == dsFlex;
}

// An empty run counts as blank too, which lets two line breaks in direct succession form a
// paragraph break. A no-break space is above u' ' and does not count.
bool IsBlankPastedRun(WStringView S) {
  return std::all_of(S.begin(), S.end(), [](char16_t C) { return C <= u' '; });
}

// The search resumes behind the inserted text, so a replacement that contains From is not replaced
// again. From must not be empty.
void ReplaceAllPasted(WString& S, WStringView From, WStringView To) {
  for (size_t p = S.find(From); p != WString::npos; p = S.find(From, p + To.size())) S.replace(p, From.size(), To);
}

}  // namespace

// ---- Copy ----------------------------------------------------------------------------------------

void THtmlEditorCore::CopyToClipboard() {
  if (!Document) return;
  if (!Document->Selection.IsEmpty()) {
    Host.SetClipboardHTML(Document->GetSelectedHTML(), Document->GetSelectedText(), Host.GetSourceURL());
    return;
  }
  TElement* c = CaretElement;
  if (!c) return;
  if (auto* img = dynamic_cast<TImageElement*>(c)) {
    if (img->Image) {
      const std::vector<uint8_t> bytes = img->Image->SaveToBytes();
      if (!bytes.empty()) Host.SetClipboardImage(std::string(bytes.begin(), bytes.end()));
    }
    // The picture case ends here even when there were no bytes to hand over; the clipboard then
    // keeps its content and the element is not copied as HTML.
    return;
  }
  if (c->IsReplaced() || (!c->IsTextNode() && IsCopiedDisplay(c)))
    Host.SetClipboardHTML(c->GetOuterHTML(), c->GetPlainText(), Host.GetSourceURL());
}

// ---- Paste -----------------------------------------------------------------------------------------

void THtmlEditorCore::Paste() {
  if (!Document || !CanEdit()) return;
  // As Ctrl+V does: the layout may take the changed blocks alone.
  const TLocalEdit local(*this);
  // Moving the caret may still leave none, hence the second test.
  if (!CaretElement) MoveCaretToDocumentEnd();
  if (!CaretElement) return;
  // A picture takes precedence over the other formats, and a failed picture paste does not fall
  // back to them.
  if (Host.ClipboardHasImage()) {
    PasteImage();
    return;
  }
  WString html;
  // Clipboard HTML is parsed once: cleaned and inserted as that tree.
  std::unique_ptr<THtNode> tree;
  if (Host.ClipboardHasRTF()) {
    RtfToHtml(Host.GetClipboardRTF(), {}, html);
    tree = CleanClipboardFragment(html, false);
  } else if (WString envelope = Host.GetClipboardHTML(); !envelope.empty()) {
    html = std::move(envelope);
    tree = CleanClipboardFragment(html, false);
  } else {
    // Line ends of any platform become CR LF pairs.
    const WString text = Host.GetClipboardText();
    for (size_t i = 0; i < text.size(); ++i) {
      // CR LF, a lone CR and a lone LF each count as one break; the extra step skips the LF of a
      // pair so that it is not counted twice.
      if (text[i] == u'\r' || text[i] == u'\n') {
        html += u"\r\n";
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      } else {
        html += text[i];
      }
    }
    // Encoding comes before PlainTextToHTML, otherwise the tags added there would be escaped as
    // well.
    html = HTMLEncode(html);
    const TWhiteSpace ws = WhiteSpaceOf(CaretElement);
    const bool pre = ws == TWhiteSpace::wsPre || ws == TWhiteSpace::wsPreWrap;
    // Preformatted text at the caret shows line ends and spaces itself, so they stay as they are.
    if (!pre) PlainTextToHTML(html, Options);
    if (OnPrepareClipboardText) OnPrepareClipboardText(html);
  }
  // CleanClipboardFragment returns no tree when OnPrepareClipboardText is set; html then holds the
  // markup the handler left. It also returns none when nothing remains, and html is then empty.
  if (tree)
    InsertFragmentTree(std::move(tree));
  else if (!html.empty())
    InsertHTML(html);
}

bool THtmlEditorCore::PasteImage() {
  if (!Host.ClipboardHasImage()) return false;
  std::string bytes, subtype;
  try {
    if (!Host.GetClipboardImage(bytes, subtype) || bytes.empty())
      throw EHtmlEditorException("The clipboard picture cannot be read");
    if (!Host.DecodesAsPicture(bytes)) throw EHtmlEditorException("The clipboard picture cannot be decoded");
    // A handler that sets handled takes over the paste: nothing is inserted here, yet the result
    // is true.
    if (OnPrepareClipboardImageEx) {
      bool handled = false;
      OnPrepareClipboardImageEx(bytes, handled);
      if (handled) return true;
    }
    if (OnPrepareClipboardImage) OnPrepareClipboardImage(bytes);
    // OnPrepareClipboardImage may cancel by emptying the bytes, which is not reported as an error.
    if (bytes.empty()) return false;
    return InsertHTML(PictureFragment(std::move(bytes), subtype, u"")) != nullptr;
  } catch (const std::exception& e) {
    Host.ReportError(u"Cannot paste the picture: " + Utf8ToWide(e.what()));
    return false;
  }
}

// ---- Plain text --------------------------------------------------------------------------------------

void THtmlEditorCore::PlainTextToHTML(WString& Text, THtEditorOptions Options) {
  const bool asPara = Options & EditorOption(THtEditorOption::eoPasteTextAsPara);
  const bool blockAsPara = Options & EditorOption(THtEditorOption::eoPasteTextBlockAsPara);
  // Just one final line end is dropped, so a copied whole line does not bring an empty line with
  // it.
  if (Text.ends_with(u"\r\n")) Text.resize(Text.size() - 2);
  if (!asPara && !blockAsPara) {
    ReplaceAllPasted(Text, u"\r\n", u"<br/>");
  } else {
    if (blockAsPara) {
      // A run of line breaks with only blanks between them starts a
      // paragraph.
      for (size_t p = Text.find(u"\r\n"); p != WString::npos;) {
        // p is the first break of the run and last its final one. In "a\r\n \r\nb" p is 1 and last
        // becomes 4, so five characters are replaced and "a</p><p>b" results.
        size_t last = p;
        for (size_t q = Text.find(u"\r\n", last + 2); q != WString::npos && IsBlankPastedRun(WStringView(Text).substr(last + 2, q - last - 2));
             q = Text.find(u"\r\n", last + 2))
          last = q;
        if (last == p) {
          p = Text.find(u"\r\n", p + 2);
          continue;
        }
        Text.replace(p, last + 2 - p, u"</p><p>");
        // 7 is the length of the inserted "</p><p>".
        p = Text.find(u"\r\n", p + 7);
      }
    }
    // Single breaks are left over here: with only blockAsPara, "a\r\nb\r\n\r\nc" becomes
    // "a<br/>b</p><p>c".
    ReplaceAllPasted(Text, u"\r\n", asPara ? u"</p><p>" : u"<br/>");
    // The separators close and open paragraphs in the middle only, so the outer pair is added
    // last. Text without a separator stays inline.
    if (Text.find(u"<p>") != WString::npos) Text = u"<p>" + Text + u"</p>";
  }
  // HTML collapses runs of spaces, so each pair becomes a no-break space and a space; the plain
  // one still allows a line wrap.
  ReplaceAllPasted(Text, u"  ", u"\u00A0 ");
}

}  // namespace ht
