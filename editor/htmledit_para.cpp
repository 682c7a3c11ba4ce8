// Paragraph formatting: inline style properties of the blocks the caret or
// the selection touches (alignment, line height, vertical alignment of
// cells) and block tags (headings, paragraphs, pre, ...). Every command is
// one undo step over the nearest element holding all it changes.
#include <algorithm>

#include "document/htmldraw_document.h"
#include "editor/htmledit.h"
#include "editor/htmledit_para.h"
#include "editor/htmledit_util.h"
#include "render/htmldraw_text.h"

namespace ht {

// ---- Inline style declarations ----------------------------------------------------------

namespace {

// One declaration in two forms: Name serves for comparing, Text is written back, so declarations a
// command does not touch keep their spelling and their value.
struct TParaStyleDecl {
  WString Name;  // lower case, trimmed
  WString Text;  // the declaration as written, trimmed
};

// Only narrows the view and copies nothing, so the result lives no longer than the characters S
// points to. A string of blanks gives an empty view.
WStringView ParaTrimBlanks(WStringView S) {
  const auto blank = [](char16_t C) { return C == u' ' || C == u'\t' || C == u'\r' || C == u'\n' || C == u'\f'; };
  while (!S.empty() && blank(S.front())) S.remove_prefix(1);
  while (!S.empty() && blank(S.back())) S.remove_suffix(1);
  return S;
}

// Changes A to Z only, which is enough for comparing CSS property names and does not depend on the
// locale.
WString ParaLowerAscii(WStringView S) {
  WString r(S);
  for (char16_t& c : r)
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  return r;
}

// The declarations of a style attribute; a ";" inside quotes or
// parentheses does not end one.
std::vector<TParaStyleDecl> ParaParseStyle(WStringView Style) {
  std::vector<TParaStyleDecl> out;
  size_t start = 0;
  char16_t quote = 0;
  // Counts open parentheses, so the ";" in url(a;b) stays part of its value. A parenthesis left
  // open does not lose the last declaration, because the end of the string is accepted at any
  // depth.
  int32_t depth = 0;
  // Runs one step past the end and sees a ";" there, so a last declaration without its own
  // semicolon is stored by the same branch as the others.
  for (size_t i = 0; i <= Style.size(); ++i) {
    const char16_t c = i < Style.size() ? Style[i] : u';';
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == u'"' || c == u'\'') quote = c;
    else if (c == u'(') ++depth;
    else if (c == u')' && depth > 0) --depth;
    else if (c == u';' && (depth == 0 || i == Style.size())) {
      const WStringView d = ParaTrimBlanks(Style.substr(start, i - start));
      start = i + 1;
      if (d.empty()) continue;
      const size_t colon = d.find(u':');
      // "Color: Red" is stored with the name "color" and the text "Color: Red". Without a colon
      // the whole piece serves as the name.
      out.push_back({ParaLowerAscii(ParaTrimBlanks(d.substr(0, colon == WStringView::npos ? d.size() : colon))), WString(d)});
    }
  }
  return out;
}

// Joins the texts with "; " in list order. An empty list removes the attribute, so no empty style
// is left in the markup.
void ParaWriteStyle(TElement* E, const std::vector<TParaStyleDecl>& Decls) {
  WString s;
  for (const TParaStyleDecl& d : Decls) {
    if (!s.empty()) s += u"; ";
    s += d.Text;
  }
  if (s.empty()) {
    if (E->HasAttribute(u"style")) {
      // RemoveElementAttribute edits just the attribute list, so the empty text goes through the
      // style setter first.
      E->SetStyleAttr(s);
      RemoveElementAttribute(E, u"style");
    }
    return;
  }
  E->SetStyleAttr(s);
}

}  // namespace

// Sets one property and leaves the other declarations alone. A non-empty Declaration is stored as
// given in place of "Property: Value"; its own property name is not compared with Property, so the
// caller has to pass a matching pair.
void ParaSetStyleProperty(TElement* E, WStringView Property, WStringView Value, WStringView Declaration) {
  if (!E) return;
  std::vector<TParaStyleDecl> decls = ParaParseStyle(E->GetStyleAttr());
  const WString name = ParaLowerAscii(Property);
  WString text = Declaration.empty() ? WString(Property) + u": " + WString(Value) : WString(Declaration);
  auto it = std::find_if(decls.begin(), decls.end(), [&](const TParaStyleDecl& D) { return D.Name == name; });
  if (it != decls.end()) {
    // Overwrites in place, so the order of the declarations, which decides between shorthand and
    // longhand properties, does not change.
    it->Text = std::move(text);
    // A later duplicate would override the new value.
    decls.erase(std::remove_if(it + 1, decls.end(), [&](const TParaStyleDecl& D) { return D.Name == name; }), decls.end());
  } else {
    decls.push_back({name, std::move(text)});
  }
  ParaWriteStyle(E, decls);
}

void ParaRemoveStyleProperty(TElement* E, WStringView Property) {
  if (!E || !E->HasAttribute(u"style")) return;
  std::vector<TParaStyleDecl> decls = ParaParseStyle(E->GetStyleAttr());
  const WString name = ParaLowerAscii(Property);
  const size_t before = decls.size();
  std::erase_if(decls, [&](const TParaStyleDecl& D) { return D.Name == name; });
  // Nothing is written when the property was absent, which keeps the original text. A style
  // without any declaration, such as ";", is dropped here as well.
  if (decls.size() != before || decls.empty()) ParaWriteStyle(E, decls);
}

// Returns the value as written, without the blanks around it, or an empty string if the property
// is not set inline; inherited and stylesheet values are not considered.
WString ParaStyleProperty(TElement* E, WStringView Property) {
  if (!E || !E->HasAttribute(u"style")) return {};
  const WString name = ParaLowerAscii(Property);
  for (const TParaStyleDecl& d : ParaParseStyle(E->GetStyleAttr()))
    if (d.Name == name) {
      // Only the first colon separates name and value, so "background: url(a:b)" gives "url(a:b)".
      const size_t colon = d.Text.find(u':');
      return colon == WString::npos ? WString() : WString(ParaTrimBlanks(WStringView(d.Text).substr(colon + 1)));
    }
  return {};
}

// Does nothing for a null element, an element without an attribute list or a name that is not
// there, so callers need no test of their own.
void RemoveElementAttribute(TElement* E, WStringView Name) {
  if (E && E->Attributes && E->Attributes->Has(Name)) E->Attributes->Remove(Name);
}

// Collects E and its descendants in document order, then clears their line blocks backwards, so
// those of a child go before those of its parent.
void ForgetSubtreeLayout(TElement* E) {
  if (!E) return;
  std::vector<TElement*> subtree;
  for (TElement* d = E; d && (d == E || d->IsDescendantOf(E)); d = d->NextElement()) subtree.push_back(d);
  for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) (*it)->LineBlocks.clear();
}

// The line blocks are cleared while Child is still in the tree; only then is it taken out of
// Parent.
void RemoveLaidOutChild(TElement* Parent, THtNode* Child) {
  if (!Parent || !Child) return;
  ForgetSubtreeLayout(TElement::From(Child));
  Parent->RemoveChild(Child);
}

// ---- Tag tests ----------------------------------------------------------------------------

bool IsListElement(TElement* E) { return E && !E->IsTextNode() && (E->Tag == u"ul" || E->Tag == u"ol"); }

bool IsCellElement(TElement* E) { return E && !E->IsTextNode() && (E->Tag == u"td" || E->Tag == u"th"); }

// Looks at direct children only. The box test comes first; the tag names catch elements that are
// blocks by nature but have no block box at the moment. Of the headings, h1 to h6 count.
bool HasBlockChild(TElement* E) {
  if (!E) return false;
  for (int32_t i = 0, n = E->GetCount(); i < n; ++i) {
    TElement* c = E->GetChildElement(i);
    if (!c || c->IsTextNode()) continue;
    if (IsBlockBox(c)) return true;
    const WStringView t = c->Tag;
    if (t == u"p" || t == u"div" || t == u"ul" || t == u"ol" || t == u"dl" || t == u"table" || t == u"blockquote" ||
        t == u"pre" || t == u"li" || t == u"hr" || (t.size() == 2 && t[0] == u'h' && t[1] >= u'1' && t[1] <= u'6'))
      return true;
  }
  return false;
}

// A text node without characters counts as blank, as all_of is true for an empty range. Line break
// nodes do not, and neither does a no-break space, which is visible content.
bool IsBlankTextNode(TElement* E) {
  if (!E || !E->IsTextNode() || E->HasFlag(nfLineBreak)) return false;
  return std::all_of(E->Content.begin(), E->Content.end(),
                     [](char16_t C) { return C == u' ' || C == u'\t' || C == u'\r' || C == u'\n'; });
}

// Passes over whitespace between tags, so a neighbour on the next source line is still found. A
// sibling that is not an element ends the search with null.
TElement* PreviousSiblingSkippingBlanks(TElement* E) {
  for (THtNode* n = E ? E->GetPreviousSibling() : nullptr; n; n = n->GetPreviousSibling()) {
    TElement* e = TElement::From(n);
    if (e && !IsBlankTextNode(e)) return e;
    if (!e) return nullptr;
  }
  return nullptr;
}

// The forward counterpart of PreviousSiblingSkippingBlanks, with the same rules.
TElement* NextSiblingSkippingBlanks(TElement* E) {
  for (THtNode* n = E ? E->GetNextSibling() : nullptr; n; n = n->GetNextSibling()) {
    TElement* e = TElement::From(n);
    if (e && !IsBlankTextNode(e)) return e;
    if (!e) return nullptr;
  }
  return nullptr;
}

// Starts with the first non-null node and climbs only as far as each further node requires. A
// single node is its own result; two items of one list give the list; a list and one of its items
// give the list too.
TElement* CommonAncestorOf(const std::vector<TElement*>& Nodes) {
  TElement* common = nullptr;
  for (TElement* n : Nodes) {
    if (!n) continue;
    if (!common) {
      common = n;
      continue;
    }
    while (common && n != common && !n->IsDescendantOf(common)) common = common->GetParentElement();
  }
  return common;
}

// ---- Blocks of the selection ------------------------------------------------------------------

std::vector<TElement*> THtmlEditorCore::SelectedBlocks(const std::function<TElement*(TElement*)>& BlockOf) {
  std::vector<TElement*> blocks;
  if (!Document) return blocks;
  const TDocSelection& sel = Document->Selection;
  // Without a selection the result is the caret's block alone, or empty if there is none.
  if (sel.IsEmpty()) {
    if (TElement* b = CaretElement ? BlockOf(CaretElement) : nullptr) blocks.push_back(b);
    return blocks;
  }
  TElement* first = sel.GetFirstElement();
  TElement* last = sel.GetLastElement();
  // The walk goes over caret positions, so it has to begin on one; a first element that is none is
  // left for the next that is.
  TElement* node = first->IsCaretStop() ? first : first->NextCaretElement();
  while (node) {
    // Past the later end, or a later end that selects nothing of its text.
    if (node->OrderKey > last->OrderKey && !node->IsDescendantOf(last)) break;
    if (node != first && !sel.IsSelected(node)) break;
    // A later end before the first character of its text selects none of it.
    if (node == last && node != first && node->IsTextNode() && sel.GetLastOffset() <= node->GetFirstCaretIndex()) break;
    TElement* b = BlockOf(node);
    if (!b) {
      node = node->NextCaretElement();
      continue;
    }
    // Different nodes can lead to the same block; the test keeps each block once and in the order
    // it was met, which callers rely on when they replace blocks.
    if (std::find(blocks.begin(), blocks.end(), b) == blocks.end()) blocks.push_back(b);
    if (b == last) break;
    // Jumps behind the last leaf of the block, so its other nodes are not visited one by one.
    TElement* leaf = TElement::From(b->GetLastLeaf());
    TElement* next = leaf ? leaf->NextCaretElement() : nullptr;
    while (next && next->IsDescendantOf(b)) next = next->NextCaretElement();
    node = next;
  }
  return blocks;
}

// ---- Retagging ----------------------------------------------------------------------------------

TElement* THtmlEditorCore::RetagElement(TElement* E, WStringView Tag) {
  // When there is nothing to do, or no new element can be made, E itself comes back, so the caller
  // can go on with the result either way.
  if (!E || !Document || E->Tag == Tag) return E;
  TElement* parent = E->GetParentElement();
  if (!parent) return E;
  std::unique_ptr<TElement> n = Document->CreateElement(Tag);
  if (!n) return E;
  TElement* made = n.get();
  // The new element takes its place while E is still there to mark the position; release hands it
  // over to the tree.
  parent->InsertBefore(E, n.release());
  if (E->Attributes && E->Attributes->Count() > 0) made->CopyAttributes(E);
  while (E->GetCount() > 0) made->Append(E->GetChild(0));
  // The caret moves on to the replacement. The anchor and the highlighted block are reset, so that
  // neither keeps pointing at the element taken out below.
  if (CaretElement == E) CaretElement = made;
  if (AnchorElement == E) AnchorElement = nullptr;
  if (HighlightedBlock == E) HighlightedBlock = nullptr;
  RemoveLaidOutChild(parent, E);
  SetModified(true);
  return made;
}

// ---- Commands -----------------------------------------------------------------------------

namespace {

// The blocks whose inline style a paragraph command sets: never the body
// or the root.
bool IsStylableBlock(TElement* B) {
  return B && B->GetParentElement() && B != B->Document->GetBodyElement() && B != B->Document->DocumentElement();
}

}  // namespace

// Opens an edit that EndBlockEdit has to close. On false nothing was saved and the caller must
// stop. Changed must name all elements the command alters, as the undo state covers just their
// common ancestor.
bool THtmlEditorCore::BeginBlockEdit(const std::vector<TElement*>& Changed) {
  TElement* scope = CommonAncestorOf(Changed);
  if (!scope) return false;
  // The range and the undo state are taken before the first change; later they would describe the
  // edited tree.
  Document->Selection.SaveRange();
  SaveUndoState(scope, THtUndoKind::ukGeneral);
  // The edit moves elements around inside the scope; the layout is made
  // again at its end.
  ForgetSubtreeLayout(scope == Document->Body->GetParentElement() ? Document->Body : scope);
  return true;
}

void THtmlEditorCore::EndBlockEdit() {
  // Read before DocumentChanged, so the decision to restore rests on what BeginBlockEdit saved. A
  // negative SavedStart means there was no range.
  const bool hadSelection = Document->Selection.SavedStart >= 0;
  DocumentChanged(!CaretUpdatesLocked());
  if (hadSelection) {
    Document->Selection.RestoreRange();
    Document->Invalidate(TInvalidateKind::ikRepaint);
  }
  RepaintChanges();
  // The undo step is closed before AfterChange runs, so a handler finds the command complete.
  FinishUndoStep();
  if (AfterChange) AfterChange();
}

// Gathers all targets first and opens the edit only if there are any, so a command without effect
// leaves no undo step.
void THtmlEditorCore::SetBlockStyle(std::string_view Property, const WString& Value) {
  if (!Document || !CaretElement || !CanEdit()) return;
  const WString prop = Utf8ToWide(std::string(Property));
  const bool align = prop == u"text-align";
  std::vector<TElement*> targets;
  if (align && HasSelection() && Document->Selection.CellMode) {
    // A cell selection: every selected cell.
    TElement* table = Document->Selection.GetTable();
    for (TElement* e = table; e && (e == table || e->IsDescendantOf(table)); e = e->NextElement())
      if (IsCellElement(e) && Document->Selection.IsSelected(e) && IsEditable(e)) targets.push_back(e);
  } else {
    for (TElement* b : SelectedBlocks([](TElement* N) { return EditorBlockOf(N); }))
      if (IsStylableBlock(b) && IsEditable(b)) targets.push_back(b);
  }
  if (targets.empty() || !BeginBlockEdit(targets)) return;
  for (TElement* b : targets) {
    ParaSetStyleProperty(b, prop, Value);
    // Other properties, such as line-height, are finished here; only alignment has to deal with
    // old attributes and inner blocks.
    if (!align) continue;
    // Alignment: the block's own align attribute and those of the blocks
    // inside it give way to the style.
    RemoveElementAttribute(b, u"align");
    // With just a caret, the blocks inside the target keep their own alignment.
    if (!HasSelection()) continue;
    for (TElement* d = b->NextElement(); d && d->IsDescendantOf(b); d = d->NextElement())
      if (!d->IsTextNode() && IsBlockBox(d) && IsEditable(d)) {
        // The others inherit the value.
        const bool own = d->HasAttribute(u"align") || !ParaStyleProperty(d, prop).empty();
        // Whether the block had its own alignment is worked out before this removal. Centering a
        // div that holds p align="right" gives the p text-align: center, while a p without
        // alignment gets no style.
        RemoveElementAttribute(d, u"align");
        if (own) ParaSetStyleProperty(d, prop, Value);
      }
  }
  EndBlockEdit();
}

// Accepts exactly these four lower-case values; anything else is ignored without an undo step.
void THtmlEditorCore::SetParagraphAlign(const WString& Value) {
  if (Value != u"left" && Value != u"right" && Value != u"center" && Value != u"justify") return;
  SetBlockStyle("text-align", Value);
}

void THtmlEditorCore::SetLineHeight(const WString& Value) {
  if (Value.empty()) return;
  SetBlockStyle("line-height", Value);
}

// Works on the selected cells in cell mode, otherwise on the one cell around the caret; outside a
// table the list stays empty and nothing happens.
void THtmlEditorCore::SetCellVerticalAlign(const WString& Value) {
  if (!Document || !CaretElement || !CanEdit()) return;
  if (Value != u"baseline" && Value != u"top" && Value != u"bottom" && Value != u"middle") return;
  std::vector<TElement*> cells;
  const TDocSelection& sel = Document->Selection;
  if (!sel.IsEmpty() && sel.CellMode) {
    TElement* table = sel.GetTable();
    for (TElement* e = table; e && (e == table || e->IsDescendantOf(table)); e = e->NextElement())
      if (IsCellElement(e) && sel.IsSelected(e) && IsEditable(e)) cells.push_back(e);
  } else if (TElement* cell = EditorCellOf(CaretElement); cell && IsEditable(cell)) {
    cells.push_back(cell);
  }
  if (cells.empty() || !BeginBlockEdit(cells)) return;
  for (TElement* c : cells) {
    ParaSetStyleProperty(c, u"vertical-align", Value);
    // The old attribute goes, so the style is the only place that holds the alignment.
    RemoveElementAttribute(c, u"valign");
  }
  EndBlockEdit();
}

void THtmlEditorCore::SetBlockTag(WStringView Tag) {
  if (!Document || !CaretElement || !CanEdit() || Tag.empty()) return;
  const bool textBlock = Tag == u"p" || Tag == u"pre" || (Tag.size() == 2 && Tag[0] == u'h') ||
                         Tag == Utf8ToWide(DefaultParaTag);
  // Retagging replaces the block itself, so the undo state has to cover its parent; the parents
  // are therefore collected alongside the blocks.
  std::vector<TElement*> blocks, parents;
  for (TElement* b : SelectedBlocks([](TElement* N) { return EditorBlockOf(N); })) {
    // Blocks that already have the tag are left out; if all do, no undo step is made.
    if (!IsStylableBlock(b) || b->Tag == Tag || !IsEditable(b)) continue;
    // Lists, their items and table parts keep their structure; a block
    // holding blocks does not become a paragraph-like element.
    const WStringView t = b->Tag;
    if (IsTablePartTag(b) || t == u"table" || t == u"li" || IsListElement(b) || t == u"dl" || t == u"dt" ||
        t == u"dd" || (textBlock && HasBlockChild(b)) || !CanInsertTag(b->GetParentElement(), Tag))
      continue;
    blocks.push_back(b);
    parents.push_back(b->GetParentElement());
  }
  if (blocks.empty() || !BeginBlockEdit(parents)) return;
  for (TElement* b : blocks) RetagElement(b, Tag);
  EndBlockEdit();
}

void THtmlEditorCore::SetHeading(int32_t Level) {
  if (Level < 0 || Level > 6) return;
  // Level 0 turns a heading back into the default paragraph. Otherwise the digit is made from the
  // character code: level 3 gives '0' + 3 = '3' and the tag "h3".
  if (Level == 0)
    SetBlockTag(Utf8ToWide(DefaultParaTag));
  else
    SetBlockTag(u"h" + WString(1, char16_t(u'0' + Level)));
}

}  // namespace ht
