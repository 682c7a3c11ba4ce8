// The insertion items of the context panels: the emoji drop-down, the
// columns drop-down (a live preview on the caret's block), footnotes, the
// format painter, links and special characters.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "css/htmlcss_decoration.h"
#include "css/htmlcss_style.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_global.h"
#include "editor/htmledit.h"
#include "editor/htmledit_charmap.h"
#include "editor/htmledit_format.h"
#include "editor/htmledit_items_misc.h"
#include "markup/htmlpars_entities.h"

namespace ht {

namespace {

// The text comes back translated and already encoded for an attribute, so callers put it straight
// between the quotes of a title. Encoding it again would show entities in the tip.
WString Tip(THtEditContextItem& Item, const char* Name) {
  return HTMLEncodeAttr(Item.Translate(ContextPanelText(Name), {}));
}

// A missing editor or caret counts as not replaced. Text nodes are ruled out before IsReplaced()
// is asked.
bool CaretIsReplaced(THtmlEditorCore* Editor) {
  TElement* c = Editor ? Editor->GetCaretElement() : nullptr;
  return c && !c->IsTextNode() && c->IsReplaced();
}

// Null when there is no caret or the caret has no block ancestor, so a caller must test the result
// before using it.
TElement* CaretBlockOf(THtmlEditorCore& Editor) {
  TElement* c = Editor.GetCaretElement();
  return c ? TElement::From(c->GetBlockAncestor()) : nullptr;
}

// The path of one column choice: Count columns of text lines in 32 px.
WString ColumnPath(int32_t Count) {
  // Row Count - 1 holds the x of each column and kW the width they share, so Count must lie in 1
  // to 4; another value would read outside the tables. For Count 2 the lines start at 0 and 18 and
  // are 14 wide: they cover 0-14 and 18-32 with a gap of 4.
  static constexpr int32_t kX[4][4] = {{0}, {0, 18}, {0, 12, 23}, {0, 8, 16, 24}};
  static constexpr int32_t kW[4] = {32, 14, 9, 6};
  WString d;
  // Seven rows, y = 3, 7, ... 27. For Count 2 the path begins "M0,3 h14 M18,3 h14 M0,7 h14".
  for (int32_t y = 3; y <= 27; y += 4)
    for (int32_t c = 0; c < Count; ++c) {
      if (!d.empty()) d += u' ';
      d += Utf8ToWide("M" + std::to_string(kX[Count - 1][c]) + "," + std::to_string(y) + " h" +
                      std::to_string(kW[Count - 1]));
    }
  return d;
}

}  // namespace

// One set of dialog hooks for the whole process, created on the first call. A hook may be unset,
// so the items here test it before calling and do nothing without it.
THtContextDialogs& ContextDialogs() {
  static THtContextDialogs dialogs;
  return dialogs;
}

// ---- Emoji --------------------------------------------------------------------------------

bool THtEditContextSmiles::Available(THtmlEditorCore* Editor, bool Compact) {
  (void)Compact;
  // Without an editor there is nothing to rule the item out, so it counts as available.
  if (!Editor) return true;
  THtDocument* doc = Editor->GetDocument();
  // A picture goes in at a plain caret: a selection, a cell selection or a caret on a replaced
  // element hides the item.
  if (Editor->HasSelection() || (doc && doc->Selection.CellMode)) return false;
  return !CaretIsReplaced(Editor);
}

// Besides returning the markup this sets Id and SubPanelWidth. Click() passes that width on, so it
// relies on this having run first.
WString THtEditContextSmiles::GetHTML() {
  Id = u"smiles";
  SubPanelWidth = 250;
  return u"<div id=\"smiles\" title=\"" + Tip(*this, "hteditcontext.sinsertemoji") +
         u"\" class=\"ecbutton down fade\" style=\"padding-right: 14px\"> <svg width=\"16\" height=\"16\" "
         u"viewBox=\"0 -20 512 492\"> <path fill=\"windowtext\" fill-rule=\"evenodd\" d=\"M256 0a236 236 0 1 0 0.1 0z"
         u"M256 40a196 196 0 1 1 -0.1 0zM176 150a30 36 0 1 0 0.1 0zM336 150a30 36 0 1 0 0.1 0z"
         u"M130 270h44a84 84 0 0 0 164 0h44a128 128 0 0 1 -252 0z\"/></svg></div>";
}

void THtEditContextSmiles::Click(TElement* Element, int32_t Button, uint32_t Shift) {
  (void)Button, (void)Shift;
  ShowSubPanelAtElement(Element ? Element : GetElement(), &THtEditContextSmileList::Class(), SubPanelWidth);
}

void THtEditContextSmiles::SubPanelClick(TElement* Element, int32_t Button, uint32_t Shift) {
  (void)Button, (void)Shift;
  // Clicks on the padding around a picture land on its box, not on an img, and are ignored.
  if (!Element || Element->Tag != u"img") return;
  THtmlEditorCore& editor = GetEditor();
  THtDocument* doc = editor.GetDocument();
  THtDocument* list = SubPanel ? SubPanel->GetDocument() : nullptr;
  if (!doc || !list) return;
  std::string bytes;
  // The picture's src is resolved by the drop-down's own document, and the edited document then
  // receives the bytes themselves, not that address.
  if (!GetHtGlobal().LoadSourceImage(list, WideToUtf8(WString(Element->GetAttribute(u"src"))), bytes) ||
      bytes.empty())
    return;
  // Cleared only once the bytes are there, so a picture that fails to load leaves the selection as
  // it was.
  doc->Selection.Clear();
  // One step: the picture with its size and the fixed size in one style.
  editor.InsertImageData(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), {}, {},
                         "width: 1em; resize: none");
  editor.Host.Invalidate();
  // The drop-down stays open for further pictures.
}

WString THtEditContextSmileList::GetHTML() {
  WString html =
      u"<style>body {margin: 0; padding: 0; } .eclistbox {width: 30px; height: 30px; position: relative; border: "
      u"none; padding: 5px; margin: 0}</style>";
  // Both ends are included, which makes 42 pictures; the first src is "_resource/X62976:PNG".
  for (int32_t n = 62976; n <= 63017; ++n)
    html += u"<div class=\"eclistbox fade\"><img src=\"_resource/X" + Utf8ToWide(std::to_string(n)) +
            u":PNG\" width=\"30\" /></div>";
  return html;
}

// ---- Columns ------------------------------------------------------------------------------

bool THtEditContextColumns::Available(THtmlEditorCore* Editor, bool Compact) {
  if (!THtEditContextHTMLItem::IsAvailable(Editor, Compact)) return false;
  THtDocument* doc = Editor ? Editor->GetDocument() : nullptr;
  // The base class decides first; on top of that a cell selection hides the item, since Apply()
  // works on the one block at the caret.
  return !(doc && doc->Selection.CellMode);
}

WString THtEditContextColumns::GetHTML() {
  Id = u"columns";
  SubPanelItemClass = &THtEditContextColumnList::Class();
  SubPanelWidth = 300;
  return u"<div id=\"columns\" style=\"min-width:18px\" class=\"ecbutton down fade\" title=\"" +
         Tip(*this, "hteditcontext.scolumns") +
         u"\"><svg shape-rendering=\"crispEdges\" width=\"14\" height=\"14\"><path stroke=\"windowtext\" "
         u"d=\"M0,3 h6 M8,3 h6 M0,6 h6 M8,6 h6 M0,9 h6 M8,9 h6 M0,12 h6 M8,12 h6 M0,15 h6 M8,15 h6 \"/></svg></div>";
}

// Shared by hovering and clicking. The result tells whether Element is a choice of the list, not
// whether the document changed: with no block at the caret, or one that cannot be edited, it still
// returns true and Changed is set, but no style is written.
bool THtEditContextColumns::Apply(TElement* Element) {
  if (!Element) return false;
  THtmlEditorCore& editor = GetEditor();
  TElement* block = CaretBlockOf(editor);
  const bool columns = Element->HasAttribute(u"columns");
  if (!columns && !Element->HasAttribute(u"line")) return false;
  Changed = true;
  if (!block || !editor.IsEditableElement(block)) return true;
  std::string css;
  if (columns) {
    // Only a count of 1 to 4 (the list's choices) reaches the style.
    const int32_t n = std::clamp(std::atoi(WideToUtf8(WString(Element->GetAttribute(u"columns"))).c_str()), 1, 4);
    css = "column-count: " + std::to_string(n);
  } else {
    // Text that is not a number reads as 0 and so means no rule. line="2" gives "column-rule:
    // solid 2px gray", line="0" gives "column-rule: none".
    const int32_t w = std::clamp(std::atoi(WideToUtf8(WString(Element->GetAttribute(u"line"))).c_str()), 0, 3);
    css = w ? "column-rule: solid " + std::to_string(w) + "px gray" : std::string("column-rule: none");
  }
  MergeInlineStyle(block, Utf8ToWide(css));
  block->InvalidateStyle(true);
  // A preview is rolled back unless it is chosen: only a choice modifies.
  if (!editor.Previewing) editor.SetModified(true);
  // Needed for a preview as well, although that does not mark the document modified; otherwise the
  // hovered choice would not show.
  editor.DocumentChanged(true);
  return true;
}

// Elements that are no choice are left to Apply(), which returns before touching anything.
void THtEditContextColumns::SubPanelElementEnter(TElement* Element) { Apply(Element); }

void THtEditContextColumns::SubPanelClick(TElement* Element, int32_t Button, uint32_t Shift) {
  (void)Button, (void)Shift;
  if (!IsChoiceElement(Element)) return;
  THtmlEditorCore& editor = GetEditor();
  // The preview is rolled back and the choice made again as one undo step;
  // the drop-down stays open with a fresh snapshot.
  if (SavedState) {
    // Taken out of the member first, so SavedState is already empty while the restore runs; the
    // state itself is freed at the end of this block.
    std::unique_ptr<THtEditorState> state = std::move(SavedState);
    editor.GetUndoStack().RestoreState(*state, false);
  }
  // Must be off before Apply(), which sets the modified flag only outside a preview.
  editor.Previewing = false;
  // Looked up after the restore, because the rollback may have changed which element holds the
  // caret.
  TElement* block = CaretBlockOf(editor);
  // Saved between the rollback and Apply(), so that undo returns to the text without the hovered
  // preview.
  editor.SaveUndoState(block, THtUndoKind::ukGeneral, true);
  Apply(Element);
  editor.FinishUndoStep();
  if (editor.AfterChange) editor.AfterChange();
  // Hovering goes on from here. The new snapshot already contains the choice just made, so rolling
  // back a later preview returns to this choice and not to the state before the click.
  editor.Previewing = true;
  SaveState();
  Changed = false;
  // Moves the active mark in the open list to the choice that now applies.
  if (SubPanel) SubPanel->UpdateStates();
}

void THtEditContextColumnList::ReadColumns(THtmlEditorCore& Editor, int32_t& Count, int32_t& Rule) {
  // Set before the first return, so without a caret block or a style the caller gets one column
  // and no rule.
  Count = 1, Rule = 0;
  TElement* block = CaretBlockOf(Editor);
  TBaseElementStyle* s = block ? block->GetStyle() : nullptr;
  if (!s) return;
  // A block without a column count of its own may report less than 1; it is shown as one column.
  Count = std::max(1, s->GetColumnCount());
  TColumnRule r;
  s->GetColumnRule(r);
  // Style none counts as width 0 whatever width is set. A 5px rule gives 5, which matches none of
  // the choices 0 to 3, so no line is marked.
  if (r.Style != TLineStyle::lsNone) Rule = std::max(0, r.Width.ToPixelsRounded());
}

WString THtEditContextColumnList::GetHTML() {
  int32_t count = 1, rule = 0;
  // The marks are right as soon as the list is built; UpdateState() keeps them so after later
  // choices.
  ReadColumns(GetEditor(), count, rule);
  WString html;
  for (int32_t n = 1; n <= 4; ++n)
    html += WString(u"<div id=\"colitem\" class=\"") + (n == count ? u"eclistbox fade active" : u"eclistbox fade") +
            u"\" style=\"border: none\" columns=\"" + Utf8ToWide(std::to_string(n)) +
            u"\"><svg shape-rendering=\"crispEdges\" width=\"32\" height=\"32\"><path stroke=\"windowtext\" d=\"" +
            ColumnPath(n) + u"\"/></svg></div>";
  html += u"<br>";
  for (int32_t w = 0; w <= 3; ++w) {
    // Width 0 would draw nothing, so "no rule" is shown as a dashed line.
    const WString line = w == 0 ? WString(u"<path stroke=\"gray\" stroke-dasharray=\"3.3\" d=\"M16,0 v30\"/>")
                                : u"<path stroke=\"gray\" stroke-width=\"" + Utf8ToWide(std::to_string(w)) +
                                      u"\" d=\"M16,0 v30\"/>";
    html += WString(u"<div id=\"lineitem\" class=\"") + (w == rule ? u"eclistbox fade active" : u"eclistbox fade") +
            u"\" style=\"border: none\" line=\"" + Utf8ToWide(std::to_string(w)) +
            u"\"><svg shape-rendering=\"crispEdges\" width=\"32\" height=\"32\">" + line + u"</svg></div>";
  }
  return html;
}

void THtEditContextColumnList::UpdateState() {
  THtEditContextHTMLItem::UpdateState();
  THtDocument* doc = GetDocument();
  if (!doc || !doc->Body) return;
  int32_t count = 1, rule = 0;
  ReadColumns(GetEditor(), count, rule);
  // Several choices share one id, so a lookup by id would not reach them all. The walk uses the id
  // to tell columns from lines and the attribute for the value: with two columns the colitem with
  // columns="2" gets the mark.
  for (TElement* e = doc->Body->NextElement(); e; e = e->NextElement()) {
    if (e->IsTextNode()) continue;
    const WStringView id(e->GetId());
    bool on = false;
    if (id == u"colitem")
      on = e->GetAttribute(u"columns") == Utf8ToWide(std::to_string(count));
    else if (id == u"lineitem")
      on = e->GetAttribute(u"line") == Utf8ToWide(std::to_string(rule));
    else
      continue;
    // The class is touched only when the mark really changes, which leaves the styles of the other
    // choices alone.
    if (on && !e->HasClass(u"active")) e->AddClass(u"active");
    if (!on && e->HasClass(u"active")) e->RemoveClass(u"active");
  }
}

// ---- Footnote, format painter, symbol -------------------------------------------------------

WString THtEditContextFootnote::GetHTML() {
  Id = u"footnote";
  return u"<div id=\"footnote\" class=\"ecbutton fade\" style=\"min-width: 20px;\" title=\"" +
         Tip(*this, "hteditcontext.sfootnote") + u"\">AB<sup style=\"color:red\">1</sup></div>";
}

void THtEditContextFootnote::Click(TElement* Element, int32_t Button, uint32_t Shift) {
  (void)Element, (void)Button, (void)Shift;
  auto& ask = ContextDialogs().InputQuery;
  if (!ask) return;
  WString text;
  if (!ask(Translate(ContextPanelText("hteditcontext.sfootnote"), {}),
           Translate(ContextPanelText("hteditcontext.sfootnotetext"), {}), text))
    return;
  // The footnote's text goes in as a text node: nothing in it is markup.
  GetEditor().InsertFootnote(WideToUtf8(text));
}

WString THtEditContexFormatPainter::GetHTML() {
  Id = u"formatpainter";
  return u"<div id=\"formatpainter\" class=\"ecbutton fade\" style=\"min-width: 18px;\" title=\"" +
         Tip(*this, "hteditcontext.sformatpainter") +
         u"\"><svg height=\"20\" width=\"20\" viewBox=\"5 5 64 64\">"
         u"<path fill=\"#8d6e63\" d=\"M33 40h8v22a4 4 0 0 1 -8 0z\"/>"
         u"<path fill=\"#ffc107\" d=\"M16 12h40v16H16z\"/>"
         u"<path fill=\"#fff8e1\" d=\"M20 16h32v8H20z\"/>"
         u"<path fill=\"#8d6e63\" d=\"M56 18h6v16H37v6h-4V30h25z\"/></svg></div>";
}

void THtEditContexFormatPainter::Click(TElement* Element, int32_t Button, uint32_t Shift) {
  (void)Element, (void)Button, (void)Shift;
  THtmlEditorCore& editor = GetEditor();
  // The caret's character format, as CSS the next mouse selection gets.
  const THtmlEditorCore::TTextFormat f = editor.CurrentFormat();
  std::string css;
  // Normal weight and style are written out too; otherwise painting from plain text could not take
  // bold or italic off the target. Font family and size are not picked up.
  css += f.Bold ? "font-weight: bold; " : "font-weight: normal; ";
  css += f.Italic ? "font-style: italic; " : "font-style: normal; ";
  // Both lines go into one declaration, "text-decoration: underline line-through; ", since a
  // second one would override the first. With neither set nothing is written.
  if (f.Underline || f.Strike)
    css += std::string("text-decoration: ") + (f.Underline ? "underline" : "") + (f.Underline && f.Strike ? " " : "") +
           (f.Strike ? "line-through" : "") + "; ";
  char color[32];
  std::snprintf(color, sizeof color, "color: #%06X;", unsigned(editor.CurrentColor()));
  css += color;
  // This just stores the style: the document is not changed, so there is no undo step here.
  editor.FormatPainterStyle = Utf8ToWide(css);
}

WString THtEditContextSymbol::GetHTML() {
  Id = u"symbol";
  return u"<div class=\"ecbutton fade\" id=\"symbol\" style=\"text-align: center; position: relative;\"><div "
         u"style=\"font-size: 18px; position: absolute; top: 1.5px; color: steelblue;\">&#8486;</div></div>";
}

void THtEditContextSymbol::Click(TElement* Element, int32_t Button, uint32_t Shift) {
  (void)Element, (void)Button, (void)Shift;
  InsertSymbol(GetEditor());
}

// ---- Link ---------------------------------------------------------------------------------

namespace {

bool IsBlankLinkURL(const WString& Typed) {
  // Blank means spaces and control characters; an empty text is blank as well. ApplyLink() takes
  // such an address for an existing link as the wish to remove it.
  return std::all_of(Typed.begin(), Typed.end(), [](char16_t C) { return C <= u' '; });
}

}  // namespace

bool MakeLinkURL(const WString& Typed, WString& URL) {
  // Blanks and control characters at both ends go: " page2.html " becomes "page2.html". URL is
  // written only on success, so after false the caller's string is unchanged.
  size_t a = 0, b = Typed.size();
  while (a < b && Typed[a] <= u' ') ++a;
  while (b > a && Typed[b - 1] <= u' ') --b;
  WString url = Typed.substr(a, b - a);
  if (url.empty()) return false;
  // The scheme as a browser reads it: control characters and blanks inside
  // it are dropped, letters compared without case.
  std::string scheme;
  // Set only when a colon follows at least one scheme character. In "a/b:c" the slash ends the
  // scan before the colon, so the text counts as having no scheme.
  bool hasScheme = false;
  for (char16_t c : url) {
    if (c == u':') {
      hasScheme = !scheme.empty();
      break;
    }
    if (c <= u' ') continue;
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    const bool other = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
    // Digits, plus, minus and point are accepted only after a first letter: "1a:b" stops at once
    // and has no scheme.
    if (!(letter || (other && !scheme.empty()))) break;
    scheme += char(letter ? (c | 0x20) : c);
  }
  // The scheme is compared in the collected lower-case form, so "Java Script:x" is refused like
  // "javascript:x", while "mailto:" and "http:" pass.
  if (hasScheme && (scheme == "javascript" || scheme == "vbscript" || scheme == "livescript")) return false;
  // Anything else stays as typed: a text without a scheme is a link
  // relative to the document ("page2.html", "#top", "../a/b.htm").
  URL = std::move(url);
  return true;
}

TElement* LinkAtCaret(THtmlEditorCore& Editor) {
  TElement* caret = Editor.GetCaretElement();
  if (!caret) return nullptr;
  // The caret may stand on the link element itself, which a search among its ancestors would not
  // find.
  if (caret->Tag == u"a") return caret;
  return TElement::From(caret->FindAncestor(u"a"));
}

// Values holds address, title and target in this order. Link is the link to edit or remove, null
// to make a new one. Each path that changes a link or wraps something saves its undo state before
// the first change.
THtLinkResult ApplyLink(THtmlEditorCore& Editor, TElement* Link, const std::vector<WString>& Values) {
  THtDocument* doc = Editor.GetDocument();
  if (!doc || !Editor.CanEdit() || Values.size() < 3) return THtLinkResult::lrNone;
  // Only an existing link is removed this way. Without one a blank address fails in MakeLinkURL()
  // below and is reported.
  if (Link && IsBlankLinkURL(Values[0])) {
    // An emptied address takes the link away; its text stays.
    TElement* parent = Link->GetParentElement();
    if (!parent || !Editor.IsEditableElement(Link)) return THtLinkResult::lrNone;
    // The parent is saved, not the link, because the link's content moves into the parent.
    Editor.SaveUndoState(parent, THtUndoKind::ukGeneral, true);
    parent->UnwrapChild(Link);
    // The caret must let go of the link before RemoveChild(), or it would be left on an element no
    // longer in the document.
    Editor.ReleaseCaretFrom(Link);
    parent->RemoveChild(Link);
    Editor.SetModified(true);
    Editor.DocumentChanged(true);
    Editor.FinishUndoStep();
    if (Editor.AfterChange) Editor.AfterChange();
    return THtLinkResult::lrRemoved;
  }
  WString url;
  if (!MakeLinkURL(Values[0], url)) {
    Editor.Host.ReportError(u"The link \"" + Values[0] + u"\" cannot be used.");
    return THtLinkResult::lrNone;
  }
  const WString& title = Values[1];
  const WString& target = Values[2];
  if (Link) {
    if (!Editor.IsEditableElement(Link)) return THtLinkResult::lrNone;
    Editor.SaveUndoState(Link, THtUndoKind::ukGeneral, true);
    Link->SetAttribute(u"href", url);
    // An empty title is written as an empty attribute.
    Link->SetAttribute(u"title", title);
    // No target is written as none: an empty one would name a frame.
    if (!target.empty())
      Link->SetAttribute(u"target", target);
    else if (Link->Attributes)
      Link->Attributes->Remove(u"target");
    Editor.SetModified(true);
    Editor.DocumentChanged(true);
    Editor.FinishUndoStep();
    if (Editor.AfterChange) Editor.AfterChange();
    return THtLinkResult::lrEdited;
  }
  TElement* caret = Editor.GetCaretElement();
  // The values become part of markup here, so they are encoded; the edit path above sets
  // attributes directly and passes them plain.
  WString attrs = u"href=\"" + HTMLEncodeAttr(url) + u"\"";
  if (!title.empty()) attrs += u" title=\"" + HTMLEncodeAttr(title) + u"\"";
  if (!target.empty()) attrs += u" target=\"" + HTMLEncodeAttr(target) + u"\"";
  Editor.LockCaretUpdates();
  // Read before SelectWordAtCaret() can make a selection; the end of the function uses it to tell
  // that selection from the user's.
  const bool wasEmpty = !Editor.HasSelection();
  // The destructor runs on every way out below, including the early returns, so the lock is always
  // released; the caret is refreshed after that.
  struct TUnlock {
    THtmlEditorCore& E;
    ~TUnlock() {
      E.UnlockCaretUpdates();
      E.RefreshCaret();
    }
  } unlock{Editor};
  // A picture under the caret is wrapped as a whole; there is no word to select. Its parent is
  // saved because the new link takes the picture's place there.
  if (wasEmpty && caret && caret->Tag == u"img" && caret->GetParentElement()) {
    if (!Editor.IsEditableElement(caret)) return THtLinkResult::lrNone;
    Editor.SaveUndoState(caret->GetParentElement(), THtUndoKind::ukGeneral, true);
    Editor.WrapElement(caret, u"a", attrs);
    Editor.SetModified(true);
    Editor.DocumentChanged(true);
    Editor.FinishUndoStep();
    if (Editor.AfterChange) Editor.AfterChange();
    return THtLinkResult::lrPicture;
  }
  // With just a caret the word around it becomes the link.
  if (wasEmpty) Editor.SelectWordAtCaret();
  if (!Editor.HasSelection()) {
    // No word at the caret: the address serves as the text too, as in <a
    // href="page2.html">page2.html</a>.
    Editor.InsertHTML(u"<a " + attrs + u">" + HTMLEncode(url) + u"</a>");
  } else {
    TElement* common = doc->Selection.GetCommonAncestor();
    // Wrapping splits texts: their parent holds them all.
    if (common && common != doc && common != doc->Body && common->GetParentElement())
      common = common->GetParentElement();
    // Without a common ancestor the whole document is saved.
    Editor.SaveUndoState(common ? common : doc, THtUndoKind::ukGeneral, true);
    Editor.WrapSelection(u"a", attrs);  // lays out and puts the selection back
    Editor.FinishUndoStep();
    if (Editor.AfterChange) Editor.AfterChange();
  }
  // Drops the word selection made above; a selection the user made stays.
  if (wasEmpty) doc->Selection.Clear();
  return THtLinkResult::lrMade;
}

bool THtEditContextLink::Available(THtmlEditorCore* Editor, bool Compact) {
  (void)Compact;
  if (!Editor) return true;
  // A caret standing in plain text is not enough: it takes a selection or a replaced element such
  // as a picture.
  return Editor->HasSelection() || CaretIsReplaced(Editor);
}

WString THtEditContextLink::GetHTML() {
  Id = u"link";
  return u"<div id=\"link\" class=\"ecbutton fade\" title=\"" + Tip(*this, "hteditcontext.saddeditlink") +
         u"\"><svg viewBox=\"0 -70 469 400\" width=\"13\" height=\"13\"><g fill=\"windowtext\">"
         u"<path d=\"M200 90l40-40a90 90 0 0 1 128 128l-70 70a90 90 0 0 1 -128 0l32-32a45 45 0 0 0 64 0l70-70"
         u"a45 45 0 0 0 -64-64l-40 40z\"/>"
         u"<path d=\"M269 170l-40 40a90 90 0 0 1 -128-128l70-70a90 90 0 0 1 128 0l-32 32a45 45 0 0 0 -64 0l-70 70"
         u"a45 45 0 0 0 64 64l40-40z\"/></g></svg></div>";
}

void THtEditContextLink::Click(TElement* Element, int32_t Button, uint32_t Shift) {
  (void)Element, (void)Button, (void)Shift;
  THtmlEditorCore& editor = GetEditor();
  auto& ask = ContextDialogs().InputDialog;
  if (!editor.GetDocument() || !ask || !editor.CanEdit()) return;
  const WString caption = Translate(ContextPanelText("hteditcontext.seditlink"), {});
  const std::vector<WString> prompts{Translate(ContextPanelText("hteditcontext.surl"), {}),
                                     Translate(ContextPanelText("hteditcontext.stitle"), {}),
                                     Translate(ContextPanelText("hteditcontext.starget"), {})};
  TElement* link = LinkAtCaret(editor);
  // Three entries in the order of the prompts, empty for a new link; ApplyLink() refuses fewer.
  std::vector<WString> values(3);
  if (link)
    values = {WString(link->GetAttribute(u"href")), WString(link->GetAttribute(u"title")),
              WString(link->GetAttribute(u"target"))};
  if (!ask(caption, prompts, values, 250)) return;
  const THtLinkResult done = ApplyLink(editor, link, values);
  // A linked picture is not reported.
  if ((done == THtLinkResult::lrEdited || done == THtLinkResult::lrMade || done == THtLinkResult::lrRemoved) &&
      OnAfterAction)
    OnAfterAction(*this);
}

// True only when something was inserted. No hook, no editable document, a cancelled dialog and an
// empty choice all give false and leave the document as it is.
bool InsertSymbol(THtmlEditorCore& Editor) {
  auto& run = ContextDialogs().CharMap;
  if (!run || !Editor.GetDocument() || !Editor.CanEdit()) return false;
  THtCharMap map;
  if (!run(map)) return false;
  const WString html = map.InsertionHTML();
  if (html.empty()) return false;
  Editor.InsertHTML(html);
  return true;
}

}  // namespace ht
