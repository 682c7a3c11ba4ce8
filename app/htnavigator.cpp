// The tag navigator: the path text built on caret moves, link hover and
// link click.
#include "app/htnavigator.h"

#include <QFont>

#include <cstdlib>

#include "base/htutils_colors.h"
#include "document/htmldraw_document.h"
#include "editor/qt/htmleditor_qt.h"

namespace ht {

namespace {

// Works on the UTF-8 bytes one at a time. The three escaped characters are ASCII, which never
// occurs inside a multi-byte sequence, so other characters pass through whole.
std::string TagText(TElement* E) {
  std::string out;
  for (char c : WideToUtf8(WStringView(E->Tag))) {
    if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '&') out += "&amp;";
    else out += c;
  }
  return out;
}

}  // namespace

THtTagNavigator::THtTagNavigator(QWidget* Parent) : THtPanel(Parent) {
  QFont f("Courier New");
  f.setPixelSize(16);
  setFont(f);
  setFixedHeight(22);
  // The navigator never takes the focus from the editor it follows.
  setFocusPolicy(Qt::NoFocus);
  AllowFocus = false;
  AllowScaling = false;
  TouchScroll = false;
  SetVerticalScrollBar(THtScrollbar::hsbNone);
  SetHorizontalScrollBar(THtScrollbar::hsbNone);
  // The links' own style, and the control's font for the path text.
  SetStyles(
      u"a {text-decoration: none; color: #905000} a:hover {border: solid red 1px} body {margin-top: 3px}"
      u" body {margin-left: 4px; font-family: 'Courier New', 'Liberation Mono', monospace; font-size: 16px;"
      u" color: silver; white-space: nowrap}");
  // Links are the navigator's: "#" is not followed.
  OnUrlClick = [](TElement*) {};
  OnElementClick = [this](TElement* E) { LinkClicked(E); };
}

THtTagNavigator::~THtTagNavigator() { SetEditor(nullptr); }

// Setting the same editor again returns at once, so the navigator is not registered twice. The old
// editor is released before the new one is stored.
void THtTagNavigator::SetEditor(THtmlEditor* Value) {
  if (Value == Editor) return;
  if (Editor) {
    Editor->Core().RemoveListener(this);
    QObject::disconnect(EditorGone);
  }
  Editor = Value;
  // Both values refer to the previous editor's document and mean nothing in the next one.
  SelectedElement = nullptr;
  PathTopIndex = -1;
  if (Editor) {
    Editor->Core().AddListener(this);
    EditorGone = QObject::connect(Editor, &QObject::destroyed, this, [this] { EditorDestroyed(); });
    // Builds the path at once instead of waiting for the first caret move.
    CaretMoved(Editor->Core());
  }
}

// Runs from QObject's destroyed signal, when the THtmlEditor part is already gone, so it only
// drops the references and does not call RemoveListener on the core.
void THtTagNavigator::EditorDestroyed() {
  Editor = nullptr;
  SelectedElement = nullptr;
  PathTopIndex = -1;
}

void THtTagNavigator::CaretMoved(THtmlEditorCore& Core) {
  if (!Editor) return;
  TElement* caret = Core.GetCaretElement();
  // A clicked element keeps the path while the caret stays on it.
  if (caret && caret == SelectedElement) return;
  SelectedElement = nullptr;
  std::string text;
  PathTopIndex = -1;
  THtDocument* doc = Core.GetDocument();
  if (caret && doc) {
    // A caret stop is not shown itself; the path then begins at its parent.
    TElement* first = caret->IsCaretStop() ? caret->GetParentElement() : caret;
    if (first && first != doc) {
      PathTopIndex = Core.NodeIndexer.IndexOf(*doc, first);
      // Ids count upwards from the innermost element while the text grows to the left. With the
      // caret in b inside p inside div, b gets id 0, p 1 and div 2, shown as div->p->b. Body is
      // listed only when it is the innermost element itself.
      text = "<a href=\"#\" id=0><b>" + TagText(first) + "</b></a>";
      int n = 1;
      if (first->Tag != u"body")
        for (TElement* a = first->GetParentElement(); a && a != doc && a->Tag != u"body"; a = a->GetParentElement())
          text = "<a href=\"#\" id=" + std::to_string(n++) + ">" + TagText(a) + "</a>->" + text;
    }
  }
  // The same tags can belong to another element, which is why PathTopIndex is updated before this
  // exit: the links on show then lead to the new place.
  if (text == PathHTML) return;
  PathHTML = text;
  SetHTML(Utf8ToWide(text));
}

TElement* THtTagNavigator::LinkOf(TElement* Element) {
  for (TElement* e = Element; e; e = e->GetParentElement())
    if (e->Tag == u"a") return e;
  return nullptr;
}

TElement* THtTagNavigator::LinkTarget(TElement* Link) const {
  if (!Editor || !Link || PathTopIndex < 0) return nullptr;
  THtmlEditorCore& core = Editor->Core();
  THtDocument* doc = core.GetDocument();
  if (!doc) return nullptr;
  const std::string id = WideToUtf8(WStringView(Link->GetAttribute(u"id")));
  if (id.empty()) return nullptr;
  const long n = std::strtol(id.c_str(), nullptr, 10);
  // A number too large for strtol comes back as the largest long and is rejected here as well.
  if (n < 0 || n > 100000) return nullptr;
  TElement* e = core.NodeIndexer.NodeAt(*doc, PathTopIndex);
  // Id 2 climbs two parents from the innermost element. Running out of parents gives null, and
  // reaching the document itself counts as no target.
  for (long i = 0; e && e != doc && i < n; ++i) e = e->GetParentElement();
  return e == doc ? nullptr : e;
}

void THtTagNavigator::ClearFrames() {
  THtDocument* doc = Editor ? Editor->Core().GetDocument() : nullptr;
  if (!doc) return;
  for (TElement* e = doc->NextElement(); e; e = e->NextElement())
    if (e->HasFlag(nfEditFrame)) e->SetFlag(nfEditFrame, false);
}

void THtTagNavigator::RepaintEditor() {
  if (!Editor) return;
  if (THtDocument* doc = Editor->Core().GetDocument()) doc->Invalidate(TInvalidateKind::ikRepaint);
  Editor->viewport()->update();
}

void THtTagNavigator::DoURLEnter(TElement* Element) {
  THtPanel::DoURLEnter(Element);
  if (!Editor || !Editor->Core().GetDocument()) return;
  THtDocument& doc = *Editor->Core().GetDocument();
  // Saved only on the first enter, so a second enter without an exit between does not store the
  // navigator's own colour as the editor's.
  if (!Hovering) {
    SavedHighlightColor = doc.Mouse.HighlightColor;
    SavedHighlightBlock = doc.Mouse.HighlightCurrentBlock;
    Hovering = true;
  }
  TElement* target = LinkTarget(LinkOf(Element));
  if (!target) return;
  ClearFrames();
  doc.Mouse.HighlightColor = StrToHTMLColor(SelectionColor);
  doc.Mouse.HighlightCurrentBlock = true;
  target->SetFlag(nfEditFrame, true);
  RepaintEditor();
}

void THtTagNavigator::DoURLExit(TElement* Element) {
  THtPanel::DoURLExit(Element);
  if (!Editor || !Editor->Core().GetDocument()) return;
  THtDocument& doc = *Editor->Core().GetDocument();
  if (Hovering) {
    doc.Mouse.HighlightColor = SavedHighlightColor;
    doc.Mouse.HighlightCurrentBlock = SavedHighlightBlock;
    Hovering = false;
  }
  ClearFrames();
  // ClearFrames also removed the frame of the editor's highlighted block, so it is set again.
  if (TElement* block = Editor->Core().GetHighlightedBlock()) block->SetFlag(nfEditFrame, true);
  RepaintEditor();
}

void THtTagNavigator::LinkClicked(TElement* Element) {
  if (!Editor || !Editor->Core().GetDocument()) return;
  TElement* link = LinkOf(Element);
  TElement* target = LinkTarget(link);
  if (!target) return;
  THtmlEditorCore& core = Editor->Core();
  THtDocument& doc = *core.GetDocument();
  // Set before the caret moves, so a CaretMoved call for this move finds the caret on the chosen
  // element and keeps the path.
  SelectedElement = target;
  core.SetCaret(target, 1, true, false);
  doc.Mouse.HighlightColor = StrToHTMLColor(SelectionColor);
  doc.Mouse.HighlightCurrentBlock = true;
  // The colour stays after the mouse leaves the link.
  SavedHighlightColor = doc.Mouse.HighlightColor;
  // DoURLExit writes the saved pair back, so it now restores the clicked state.
  SavedHighlightBlock = true;
  ClearFrames();
  target->SetFlag(nfEditFrame, true);
  WString style(WStringView(link->GetAttribute(u"style")));
  // A link already marked is left alone, so repeated clicks do not lengthen its style.
  if (style.find(u"background: yellow;") == WString::npos) {
    link->SetStyleAttr(style + u"background: yellow;");
    if (Document) Document->Invalidate(TInvalidateKind::ikRestyle);
    viewport()->update();
  }
  RepaintEditor();
}

}  // namespace ht
