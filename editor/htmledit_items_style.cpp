// The text style gallery: the style book's styles drawn as samples with the
// edited document's own style sheet, previewed on the caret's block (block
// styles) or the selection (inline styles) while hovered, applied on a
// click; "Create style" adds the caret text's look to the book.
#include <algorithm>
#include <cstdio>
#include <string>

#include "base/htutils_colors.h"
#include "css/htmlcss_style.h"
#include "document/htmldraw_document.h"
#include "editor/htmledit.h"
#include "editor/htmledit_items1.h"
#include "markup/htmlpars_entities.h"

namespace ht {

namespace {

// Decides whether a choice is handled as a block style or an inline one. Null, a text node or an
// element without a computed style counts as inline.
bool StIsBlockDisplay(TElement* E) {
  TBaseElementStyle* s = E && !E->IsTextNode() ? E->GetStyle() : nullptr;
  if (!s) return false;
  using enum TDisplayStyle;
  const TDisplayStyle d = s->Display;
  return d == dsBlock || d == dsTable || d == dsTableRow || d == dsTableRowGroup || d == dsListItem || d == dsFlex;
}

// The gallery choice holding E (its id is "_style"), or null.
TElement* StChoiceOf(TElement* E) {
  // The search ends at body or html, so a hover between the choices gives null.
  for (; E; E = E->GetParentElement()) {
    if (E->IsTextNode()) continue;
    if (E->Tag == u"body" || E->Tag == u"html") return nullptr;
    if (WStringView(E->GetId()) == u"_style") return E;
  }
  return nullptr;
}

// The sample of a choice: its second child element.
TElement* StSampleOf(TElement* Choice) {
  // The first child element is the caption, so the one counted as 1 is the sample. This depends on
  // the order in which StyleChoiceHTML writes them.
  int32_t n = 0;
  for (TElement* e = Choice->GetChildElement(0); e; e = e->NextSiblingElement())
    if (!e->IsTextNode() && n++ == 1) return e;
  return nullptr;
}

// Style sheet text cannot close the style element it goes into.
WString StSafeCSS(WString Css) {
  // Only the "<" of each "</" is replaced, by a space, so "</style>" becomes " /style>" and the
  // length stays the same. A second pass over the result changes nothing.
  for (size_t i = 0; i + 1 < Css.size(); ++i)
    if (Css[i] == u'<' && Css[i + 1] == u'/') Css[i] = u' ';
  return Css;
}

// A family name as a quoted CSS string's content (no quotes, no markup).
WString StSafeFamily(const std::string& Family) {
  WString out;
  for (char16_t c : Utf8ToWide(Family))
    if (c != u'\'' && c != u'"' && c != u';' && c != u'<' && c != u'>' && c != u'\\' && c != u'{' && c != u'}')
      out += c;
  return out;
}

WString StFormat1(double V) {
  char buf[32];
  // One decimal at most, and none for a whole number: 12 gives "12", 10.5 gives "10.5".
  std::snprintf(buf, sizeof buf, "%.1f", V);
  std::string s = buf;
  if (s.size() > 2 && s.ends_with(".0")) s.resize(s.size() - 2);
  return Utf8ToWide(s);
}

}  // namespace

// ---- The style book ---------------------------------------------------------------------------

THtStyleBookItem& THtStyleBook::Add(const WString& Name, const WString& Tag, bool Block, const WString& Styles,
                                    const WString& Attrs) {
  auto item = std::make_unique<THtStyleBookItem>();
  item->Name = Name;
  item->Tag = Tag;
  item->Block = Block;
  item->Styles = Styles;
  item->Attrs = Attrs;
  Items.push_back(std::move(item));
  // Each item is held by its own pointer, so the reference stays good when further styles are
  // added. Reset destroys the items and ends it.
  return *Items.back();
}

// Replaces the whole book, added styles included, by the standard set. The names are stored
// untranslated; the gallery translates them when it draws them.
void THtStyleBook::Reset() {
  Items.clear();
  Add(u"Normal", u"p", true, {}, {});
  for (int i = 1; i <= 5; ++i) {
    const WString n(1, char16_t(u'0' + i));
    Add(u"Header " + n, u"h" + n, true, {}, {});
  }
  Add(u"Pre", u"pre", true, {}, {});
  Add(u"Quote", u"blockquote", true, {}, u"type=\"cite\"");
  Add(u"Citation", u"cite", true, {}, {});
  Add(u"Marked", u"mark", false, {}, {});
}

THtStyleBook& DefaultStyleBook() {
  // Built once, on the first call, and shared by every caller, so a style created in one editor is
  // in the book for all of them.
  static THtStyleBook book = [] {
    THtStyleBook b;
    b.Reset();
    return b;
  }();
  return book;
}

// ---- The gallery ------------------------------------------------------------------------------

WString EditedDocumentCSS(THtmlEditorCore& Editor) {
  // Joins the text of the style elements in document order, so that later rules still override
  // earlier ones. Without a document the result is empty.
  WString css;
  THtDocument* doc = Editor.GetDocument();
  if (!doc) return css;
  for (TElement* e = doc->NextElement(); e; e = e->NextElement())
    if (!e->IsTextNode() && e->Tag == u"style") css += e->GetText() + u"\r\n";
  return css;
}

WString StyleChoiceHTML(THtmlEditorCore& Editor, const THtStyleBookItem& Item, const WString& CSS,
                        const WString& Caption, bool Added) {
  THtDocument* edited = Editor.GetDocument();
  // A style without a tag is drawn as a span, and the gallery code later takes a span to mean that
  // no element has to be wrapped round the selection.
  const WString tag = Item.Tag.empty() ? WString(u"span") : Item.Tag;
  // The sample measured in a document of the edited document's style sheet.
  WString label;
  {
    THtDocument measure(edited ? edited->CanvasClass : nullptr);
    measure.Parse(u"<style>" + StSafeCSS(CSS) + u"</style><body></body>");
    // Set before UpdateStyles, so that sizes relative to the default come out as in the edited
    // document.
    if (edited) measure.DefaultFontSize = edited->DefaultFontSize;
    if (measure.Body) {
      std::unique_ptr<TElement> made = measure.CreateElement(tag);
      // The plain pointer stays usable after release(), since Body then owns the element.
      // Attributes and styles are put on before UpdateStyles, which has to take them into account.
      TElement* sample = made.get();
      measure.Body->Append(made.release());
      if (!Item.Attrs.empty()) sample->SetAttributesFromText(Item.Attrs);
      if (!Item.Styles.empty()) sample->SetStyleAttr(Item.Styles);
      measure.UpdateStyles();
      if (TBaseElementStyle* s = sample->GetStyle()) {
        std::string family;
        s->GetFontFamily(family);
        // FontSize is in pixels and the label in points: 16 * 72 / 96 gives 12, so the label may
        // read "Arial 12".
        label = HTMLEncode(StSafeFamily(family)) + u" " + StFormat1(double(s->FontSize) * 72.0 / 96.0);
      }
    }
  }
  const WString styles = HTMLEncodeAttr(Item.Styles);
  // The caption div has to come first and the sample second, as StSampleOf counts them. The attrs
  // and styles attributes carry the style back to the hover and click handlers, and the id
  // "_style" is how StChoiceOf finds the choice.
  WString html = u"<div class=\"eclistbox fade\" name=\"" + HTMLEncodeAttr(Item.Name) + u"\" id=\"_style\" attrs=\"" +
                 HTMLEncodeAttr(Item.Attrs) + u"\" styles=\"" + styles + u"\"><div class=\"_tsname\">" +
                 HTMLEncode(Caption) + u" <span style=\"font-size: 10px; position: absolute; right: " +
                 (Added ? u"0px" : u"4px") + u"; bottom: 1px; color: gray\">" + label + u"</span></div><" + tag +
                 u" style=\"margin-top: 2px; line-height: " + (Added ? u"40px" : u"35px") + u"; " + styles + u"\" " +
                 Item.Attrs + u">ABC abc</" + tag + u"></div>";
  return html;
}

WString THtEditContextStyleList::GetHTML() {
  THtmlEditorCore& editor = *Panel->Editor;
  const WString css = StSafeCSS(EditedDocumentCSS(editor));
  // The document's rules come first, so that the gallery's own body and box rules win over equally
  // specific ones from the document.
  WString html = u"<style>" + css +
                 u"body {margin: 0; padding: 0; } .eclistbox {width: 160px; height: 55px; overflow: hidden; "
                 u"position: relative} ._tsname {position: absolute; bottom: 0px; left: 2px; width: 100%; "
                 u"font-size: 10pt;}</style>";
  THtStyleBook& book = DefaultStyleBook();
  for (int32_t i = 0; i < book.GetCount(); ++i) {
    const THtStyleBookItem& item = book.GetItem(i);
    html += StyleChoiceHTML(editor, item, css, Translate(item.Name, {}), false);
  }
  // This row has its own id and is no "_style" choice, so hovering it previews nothing.
  html += u"<div id=\"createstyle\" class=\"eclistbox fade\" style=\"width: 336px; height:20px; text-align: center; "
          u"line-height: 20px\" title=\"" +
          HTMLEncodeAttr(Translate(ContextPanelText("hteditcontext.screatestylehint"), {})) + u"\">" +
          HTMLEncode(Translate(ContextPanelText("hteditcontext.screatestyle"), {})) + u"</div>";
  return html;
}

// ---- The button -------------------------------------------------------------------------------

WString THtEditContextTextStyle::GetHTML() {
  Id = u"textstyle";
  SubPanelWidth = 400;
  SubPanelItemClass = &THtEditContextStyleList::Class();
  return u"<div id=\"textstyle\" style=\"min-width:20px\" title=\"" +
         Translate(ContextPanelText("hteditcontext.stextstyle"), {}) +
         u"\" class=\"ecbutton down fade\"><svg width=\"14\" height=\"14\" viewBox=\"0 -2 24 22\">"
         u"<path fill=\"windowtext\" d=\"M17.7,1.3 L22.7,6.3 L8,21 L2,22 L3,16 Z M17.7,4.1 L5,16.8 L4.6,19.4 "
         u"L7.2,19 L19.9,6.3 Z\"/></svg></div>";
}

// Puts the document back to the state saved for this drop-down and clears both marks, as no
// preview is left in it.
void THtEditContextTextStyle::RestoreSnapshot() {
  if (SavedState) GetEditor().GetUndoStack().RestoreState(*SavedState, false);
  InlinePreviewed = BlockPreviewed = false;
}

void THtEditContextTextStyle::HideSubPanel() {
  InlinePreviewed = BlockPreviewed = false;
  THtEditContextLiveItem::HideSubPanel();
}

void THtEditContextTextStyle::SubPanelElementEnter(TElement* Element) {
  TElement* choice = StChoiceOf(Element);
  THtmlEditorCore& editor = GetEditor();
  THtDocument* doc = editor.GetDocument();
  TElement* caret = editor.GetCaretElement();
  if (!choice || !doc || !caret || !editor.CanEdit()) return;
  TElement* sample = StSampleOf(choice);
  if (!sample) return;
  // Every sample starts from the document as the drop-down found it.
  if (InlinePreviewed || BlockPreviewed) RestoreSnapshot();
  // Fetched again because the first pointer was taken before the snapshot was restored.
  caret = editor.GetCaretElement();
  if (!caret) return;
  const WString attrs(choice->GetAttribute(u"attrs"));
  const WString styles(choice->GetAttribute(u"styles"));
  if (StIsBlockDisplay(sample)) {
    // The block is retagged in place. The document, its body, table cells and tables are never
    // retagged, and a block that has the sample's tag already or cannot be edited is left alone
    // too.
    TElement* target = TElement::From(caret->GetBlockAncestor());
    if (!target || target == doc || target == doc->Body || target->Tag == u"td" || target->Tag == u"th" ||
        target->Tag == u"table" || target->Tag == sample->Tag || !editor.IsEditable(target))
      return;
    target->SetTag(sample->Tag);
    if (!attrs.empty()) {
      // A scratch element parses the attribute text, and its attributes are then copied one at a
      // time. For type="cite" this sets type on the target and leaves its other attributes as they
      // are.
      std::unique_ptr<TElement> probe = doc->CreateElement(u"p");
      probe->SetAttributesFromText(attrs);
      if (probe->Attributes)
        for (int i = 0; i < probe->Attributes->Count(); ++i)
          target->SetAttribute(probe->Attributes->GetName(i), probe->Attributes->GetValueByIndex(i));
    }
    target->InvalidateStyle(true);
    editor.DocumentChanged(true);
    BlockPreviewed = true;
    Changed = true;
    return;
  }
  // An inline style needs selected text; a caret alone gives no preview.
  if (doc->Selection.IsEmpty()) return;
  TDocSelection& sel = doc->Selection;
  // Wrapping and styling rearrange the nodes under the selection, so the range is saved before and
  // restored after the new layout. The caret lock spans the same steps and has to be released on
  // every path.
  sel.SaveRange();
  editor.LockCaretUpdates();
  // A span sample stands for a style without a tag, so only its style text is applied.
  if (sample->Tag != u"span") editor.WrapSelection(sample->Tag, {});
  if (!styles.empty()) editor.SetSelectionStyle(styles);
  editor.RelayoutDocument();
  sel.RestoreRange();
  editor.UnlockCaretUpdates();
  InlinePreviewed = true;
  Changed = true;
}

void THtEditContextTextStyle::SubPanelClick(TElement* Element, int32_t Button, uint32_t Shift) {
  (void)Button, (void)Shift;
  if (!Element) return;
  // Tested before the choices, since this row lies outside all of them and StChoiceOf would give
  // null.
  if (WStringView(Element->GetId()) == u"createstyle") {
    CreateStyle();
    return;
  }
  TElement* choice = StChoiceOf(Element);
  if (!choice || !GetEditor().GetCaretElement()) return;
  // The preview goes; the choice comes back as one ordinary undo step.
  const WString tag(StSampleOf(choice) ? WString(StSampleOf(choice)->Tag) : WString());
  // Tag, kind, attributes and styles are all copied out of the gallery before HideSubPanel, so
  // nothing below needs its elements.
  const bool block = StIsBlockDisplay(StSampleOf(choice));
  const WString attrs(choice->GetAttribute(u"attrs")), styles(choice->GetAttribute(u"styles"));
  HideSubPanel();
  THtmlEditorCore& editor = GetEditor();
  THtDocument* doc = editor.GetDocument();
  TElement* caret = editor.GetCaretElement();
  if (!doc || !caret || tag.empty() || !editor.CanEdit()) return;
  if (block) {
    // The same blocks are refused as in the preview, except that one with the chosen tag is
    // accepted and receives the style's attributes.
    TElement* target = TElement::From(caret->GetBlockAncestor());
    if (!target || target == doc || target == doc->Body || target->Tag == u"td" || target->Tag == u"th" ||
        target->Tag == u"table" || !editor.IsEditable(target))
      return;
    // The state has to be saved before the first change; FinishUndoStep at the end closes the
    // step.
    editor.SaveUndoState(target, THtUndoKind::ukGeneral);
    target->SetTag(tag);
    if (!attrs.empty()) {
      std::unique_ptr<TElement> probe = doc->CreateElement(u"p");
      probe->SetAttributesFromText(attrs);
      if (probe->Attributes)
        for (int i = 0; i < probe->Attributes->Count(); ++i)
          target->SetAttribute(probe->Attributes->GetName(i), probe->Attributes->GetValueByIndex(i));
    }
    target->InvalidateStyle(true);
  } else {
    TDocSelection& sel = doc->Selection;
    // Leaves before any undo state is saved, so an empty selection adds no step.
    if (sel.IsEmpty()) return;
    // The saved node is one level above the selection's common ancestor where possible, so that a
    // change to the ancestor itself is covered as well. Without a common ancestor the whole
    // document is saved.
    TElement* node = sel.GetCommonAncestor();
    if (node && node != doc && node != doc->Body && node->GetParentElement()) node = node->GetParentElement();
    editor.SaveUndoState(node ? node : doc, THtUndoKind::ukGeneral);
    sel.SaveRange();
    editor.LockCaretUpdates();
    if (tag != u"span") editor.WrapSelection(tag, {});
    if (!styles.empty()) editor.SetSelectionStyle(styles);
    editor.RelayoutDocument();
    sel.RestoreRange();
    editor.UnlockCaretUpdates();
  }
  editor.SetModified(true);
  editor.DocumentChanged(true);
  editor.FinishUndoStep();
  if (editor.AfterChange) editor.AfterChange();
}

// Describes the look of the text at the caret as CSS text for a new style. Colour and family are
// written only where they differ from the surrounding block, so that the style does not fix what
// the text merely inherits.
WString THtEditContextTextStyle::CaretStyleCSS() {
  THtmlEditorCore& editor = GetEditor();
  THtDocument* doc = editor.GetDocument();
  TElement* caret = editor.GetCaretElement();
  if (!doc || !caret) return {};
  TElement* e = caret->IsTextNode() ? caret->GetParentElement() : caret;
  TBaseElementStyle* s = e ? e->GetStyle() : nullptr;
  if (!s) return {};
  // Compared with the text around it: the block holding the caret.
  TElement* around = TElement::From(e->GetBlockAncestor());
  // When the element is its own block, its parent serves for the comparison; otherwise it would be
  // compared with itself.
  if (around == e) around = e->GetParentElement();
  TBaseElementStyle* p = around ? around->GetStyle() : nullptr;
  WString css;
  // Only the low 24 bits are compared, so a difference in the top byte alone does not count.
  if (!p || (s->GetColor() & 0xFFFFFF) != (p->GetColor() & 0xFFFFFF))
    css += u"color: " + Utf8ToWide("#" + HTMLColortoHex(s->GetColor())) + u";";
  // Background colour is not inherited in CSS, so it may sit on an element further out. The
  // nearest one below the surrounding block is taken, and the block's own is left out.
  for (TElement* a = e; a && a != around; a = a->GetParentElement())
    if (TBaseElementStyle* as = a->GetStyle(); as && as->HasBackgroundColor()) {
      css += u"background-color: " + Utf8ToWide("#" + HTMLColortoHex(as->GetBackgroundColor())) + u";";
      break;
    }
  std::string family, parentFamily;
  s->GetFontFamily(family);
  if (p) p->GetFontFamily(parentFamily);
  if (family != parentFamily && !StSafeFamily(family).empty()) css += u"font-family:'" + StSafeFamily(family) + u"';";
  // The size is compared in whole pixels with the document's default and not with the block: with
  // a default of 16, text of 16.4 adds nothing, while text of 32 adds "font-size: 32px;".
  const int32_t px = int32_t(RoundHalfAwayFromZero(s->FontSize));
  if (px > 0 && px != int32_t(RoundHalfAwayFromZero(doc->DefaultFontSize)))
    css += u"font-size: " + Utf8ToWide(std::to_string(px)) + u"px;";
  // The style bits are written as they stand, without a look at the block: a value of 3 gives bold
  // and italic.
  const uint8_t bits = s->GetFontStyles();
  if (bits & 1) css += u"font-weight: bold;";
  if (bits & 2) css += u"font-style: italic;";
  if (bits & 4) css += u"text-decoration: underline;";
  if (bits & 8) css += u"text-decoration: line-through;";
  return css;
}

void THtEditContextTextStyle::CreateStyle() {
  // An inline preview is taken back first, or CaretStyleCSS would record the hovered sample and
  // not the text's own look.
  if (InlinePreviewed) RestoreSnapshot();
  WString name;
  // Without an installed dialog, on cancel or with an empty name, nothing is added to the book.
  if (!ContextInputQuery() ||
      !ContextInputQuery()(Translate(ContextPanelText("hteditcontext.screatestyle"), {}),
                           Translate(ContextPanelText("hteditcontext.senterstylename"), {}), name) ||
      name.empty())
    return;
  // The new style has no tag and is not a block, so it is drawn on a span and a later click
  // applies only its style text to the selection.
  const THtStyleBookItem& item = DefaultStyleBook().Add(name, {}, false, CaretStyleCSS(), {});
  // The open gallery is extended in place. Without one the style is already in the book, and
  // GetHTML lists it the next time the gallery is built.
  THtDocument* gallery = SubPanel ? SubPanel->GetDocument() : nullptr;
  TElement* create = gallery ? gallery->GetElementById(gallery, u"createstyle") : nullptr;
  TElement* holder = create ? create->GetParentElement() : nullptr;
  if (!holder) return;
  const WString choice = StyleChoiceHTML(GetEditor(), item, EditedDocumentCSS(GetEditor()), Translate(item.Name, {}), true);
  if (THtNode* made = holder->AppendHTML(choice)) holder->InsertBefore(create, made);
  gallery->Refresh();
  if (IHtContextPanelView* v = SubPanel->GetView()) v->Repaint();
}

}  // namespace ht
