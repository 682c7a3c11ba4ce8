// The font family drop-down: the short list (fonts the document already
// uses plus six standard names) or every installed font, each drawn in its
// own face; hovering a name previews it on the selection.
#include <algorithm>
#include <vector>

#include "base/htutils_text.h"
#include "canvas/htcanvas_contract.h"
#include "canvas/htcanvas_fonts.h"
#include "document/htmldraw_document.h"
#include "editor/htmledit.h"
#include "editor/htmledit_items1.h"
#include "markup/htmlpars_entities.h"

namespace ht {

namespace {

// The value of the "name" attribute of the element or of its nearest
// ancestor that has one.
WString PfChoiceName(TElement* Element) {
  for (TElement* e = Element; e; e = e->GetParentElement()) {
    if (e->IsTextNode()) continue;
    if (e->Tag == u"body" || e->Tag == u"html") break;
    // The nearest name attribute decides even when it is empty. Callers treat the empty result as
    // no choice.
    if (e->HasAttribute(u"name")) return WString(e->GetAttribute(u"name"));
  }
  return {};
}

// Folds only the letters A to Z by adding 32. Other letters, accented ones included, have to match
// exactly.
bool PfSameIgnoringCase(WStringView A, WStringView B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i) {
    char16_t a = A[i], b = B[i];
    if (a >= u'A' && a <= u'Z') a = char16_t(a + 32);
    if (b >= u'A' && b <= u'Z') b = char16_t(b + 32);
    if (a != b) return false;
  }
  return true;
}

// Order for the font list, with the same A to Z folding. When one name begins the other the
// shorter comes first, so "Arial" stands before "Arial Black". Names that differ only in case
// count as equal, and the stable sort leaves them in the order they had.
bool PfLessIgnoringCase(const WString& A, const WString& B) {
  const size_t n = std::min(A.size(), B.size());
  for (size_t i = 0; i < n; ++i) {
    char16_t a = A[i], b = B[i];
    if (a >= u'A' && a <= u'Z') a = char16_t(a + 32);
    if (b >= u'A' && b <= u'Z') b = char16_t(b + 32);
    if (a != b) return a < b;
  }
  return A.size() < B.size();
}

// Clips a long family name at 140 pixels on one line, so that it cannot stretch the button.
constexpr const char16_t* kPfFontNameCSS =
    u"<style>.fontname {max-width: 140px; display: inline-block; overflow: hidden; white-space: nowrap;}</style>";

}  // namespace

// The inner div is the place for the family name. UpdateState finds it as the first child of the
// button, so nothing may be put before it.
WString THtEditContextFont::GetHTML() {
  Id = u"font";
  SubPanelItemClass = &THtEditContextFontList::Class();
  return WString(kPfFontNameCSS) +
         u"<div id=\"font\" class=\"ecbutton down fade\" style=\"border: solid btnface 1px; min-width: 110px; "
         u"text-align: left; \"><div class=\"fontname\">&nbsp;</div></div>";
}

WString THtEditContextFontFlex::GetHTML() {
  Id = u"font";
  SubPanelItemClass = &THtEditContextFontList::Class();
  THtmlEditorCore& editor = GetEditor();
  // Narrow docked bars let the button shrink.
  const bool narrow = Panel->Compact && editor.ClientWidth > 0 && editor.ClientWidth < Scaled(1000);
  return WString(kPfFontNameCSS) + u"<div id=\"font\" class=\"ecbutton down fade\" style=\"" +
         (narrow ? u"width:auto;min-width: 50px;" : u"min-width:110px;") +
         u"border:solid btnface 1px; padding-right:14px; text-align: left; \"><div class=\"fontname\">&nbsp;</div>"
         u"</div>";
}

void THtEditContextFont::UpdateState() {
  THtDocument* doc = GetDocument();
  if (!doc) return;
  TElement* button = GetElement();
  if (TElement* name = button->GetChildElement(0); name && !name->IsTextNode()) {
    // An empty family name is shown as a non-breaking space, as in the first markup. A real name
    // is encoded, because it goes in as HTML.
    const WString font = GetEditor().GetTextStyle().FontName;
    name->SetInnerHTML(font.empty() ? WString(u"&nbsp;") : HTMLEncode(font));
  }
  doc->NeedRepaint = true;
}

void THtEditContextFont::SubPanelElementEnter(TElement* Element) {
  const WString name = PfChoiceName(Element);
  if (name.empty()) return;
  Changed = true;
  GetEditor().GetTextStyle().SetFontName(name);
}

// Serves two kinds of click. A font name closes the panel and is applied; the "..." entry, which
// has no name, swaps the short list for the long one and leaves the panel open.
void THtEditContextFont::SubPanelClick(TElement* Element, int32_t Button, uint32_t Shift) {
  (void)Button, (void)Shift;
  if (!Element) return;
  // Copied out of the panel's element before HideSubPanel is called.
  const WString name = PfChoiceName(Element);
  if (!name.empty()) {
    HideSubPanel();
    if (ContextFocusEditor()) ContextFocusEditor()(GetEditor());
    GetEditor().GetTextStyle().SetFontName(name);
    UpdateState();
    return;
  }
  if (WStringView(Element->GetId()) != u"expand" || !SubPanel || SubPanel->GetCount() == 0) return;
  auto* list = dynamic_cast<THtEditContextFontList*>(SubPanel->GetItem(0));
  if (!list) return;
  // Set before ShowAt, since GetHTML chooses between the short and the long list by this flag.
  list->Expanded = true;
  // The long list in the same place; it gets at least 600 pixels where
  // the screen has them.
  IHtContextPanelView* view = SubPanel->GetView();
  // The present place is read before the panel is shown again, so that the long list opens at the
  // same corner. Without a view the rectangle is empty and the height is left alone.
  const TRect r = view ? view->ScreenRect() : TRect{};
  SubPanel->ShowAt(r.Left, r.Top, Panel->Owner);
  if (view) {
    const int32_t height = r.Bottom - r.Top;
    // For a panel 300 high at 700 on a screen of 1080, this gives 600 and the next line cuts it to
    // 380, the room left below the top edge. A ScreenHeight of 0 switches that limit off.
    int32_t want = std::max(height, 600);
    if (ScreenHeight > 0) want = std::min(want, ScreenHeight - r.Top);
    view->SetHeight(want);
  }
}

WString THtEditContextFontList::GetHTML() {
  std::vector<WString> names;
  THtmlEditorCore* editor = Panel->Editor;
  THtDocument* doc = editor ? editor->GetDocument() : nullptr;
  if (Expanded) {
    if (doc && doc->CanvasClass) doc->CanvasClass->GetFontNames(names);
  } else {
    if (doc && doc->GetFontCollection()) doc->GetFontCollection()->GetCachedFontNames(names);
    // The cut comes before the standard names are added, so these are always offered and the short
    // list has at most 14 names.
    if (names.size() > 8) names.resize(8);
    for (const char16_t* n : {u"Arial", u"Courier New", u"Times New Roman", u"Tahoma", u"Verdana", u"Calibri"})
      if (std::find(names.begin(), names.end(), WString(n)) == names.end()) names.emplace_back(n);
  }
  std::stable_sort(names.begin(), names.end(), PfLessIgnoringCase);
  WString html;
  for (const WString& n : names) {
    // Leaves out empty names and the icon font "fontawesome", whatever its case.
    if (n.empty() || PfSameIgnoringCase(n, u"fontawesome")) continue;
    // One encoded copy serves both the name attribute, which PfChoiceName reads back, and the
    // font-family; the visible text is encoded separately.
    const WString attr = HTMLEncodeAttr(n);
    html += u"<div class=\"ecitem fade\" name=\"" + attr +
            u"\" style=\"max-width:200px; padding: 4px 5px; font-size: 11pt;font-family: '" + attr + u"'\">" +
            HTMLEncode(n) + u"</div>";
  }
  // The id "expand" is what SubPanelClick looks for. The long list has nothing further to open and
  // gets no such entry.
  if (!Expanded)
    html += u"<div class=\"ecitem fade\" id=\"expand\" style=\"max-width:200px; padding: 4px 3px; text-align: "
            u"center\">...</div>";
  return html;
}

}  // namespace ht
