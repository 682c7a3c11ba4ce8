// Structural editing primitives: the emptiness tests, removal of elements,
// blocks and texts with the caret moved out first, merging one block into
// another, and the change spans that mark deleted content.
#include <algorithm>

#include "document/htmldraw_document.h"
#include "editor/htmledit.h"
#include "editor/htmledit_util.h"
#include "render/htmldraw_text.h"

namespace ht {

// ---- Shared tests -----------------------------------------------------------------------

bool IsFormatTag(TElement* E) {
  // Text nodes are ruled out first in these tag tests, so everything below compares element names
  // only.
  if (!E || E->IsTextNode()) return false;
  const WStringView t = E->Tag;
  return t == u"b" || t == u"i" || t == u"u" || t == u"s" || t == u"span" || t == u"font";
}

bool IsFormatOrLink(TElement* E) { return IsFormatTag(E) || (E && !E->IsTextNode() && E->Tag == u"a"); }

bool IsTablePartTag(TElement* E) {
  if (!E || E->IsTextNode()) return false;
  const WStringView t = E->Tag;
  return t == u"td" || t == u"th" || t == u"tr" || t == u"tbody" || t == u"thead" || t == u"tfoot" || t == u"col" ||
         t == u"colgroup";
}

// Decided by computed style and not by tag, so a span styled as a block counts and a paragraph
// styled inline does not. An element without a style is no block here, while IsInlineBox takes the
// same element as inline.
bool IsBlockBox(TElement* E) {
  if (!E || E->IsTextNode()) return false;
  TBaseElementStyle* s = E->GetStyle();
  if (!s) return false;
  using enum TDisplayStyle;
  const TDisplayStyle d = s->Display;
  return d == dsBlock || d == dsTable || d == dsTableRow || d == dsTableRowGroup || d == dsListItem || d == dsFlex ||
         d == dsTableCell;
}

// The search starts at the parent, so a block is never its own answer: for a paragraph this gives
// the box around it. The document element ends the climb even if it is not a block box; null comes
// back only for null or a node outside the document element.
TElement* EditorBlockOf(TElement* E) {
  for (TElement* a = E ? E->GetParentElement() : nullptr; a; a = a->GetParentElement())
    if (IsBlockBox(a) || a == a->Document->DocumentElement()) return a;
  return nullptr;
}

// A line break is a text node carrying a flag, so code that handles text has to test for it before
// looking at Content.
bool IsBreakNode(TElement* E) { return E && E->IsTextNode() && E->HasFlag(nfLineBreak); }

// The single no-break space is what RemoveElement and AppendEmptyParagraph put into an otherwise
// empty cell or paragraph.
bool IsPlaceholderText(TElement* E) {
  return E && E->IsTextNode() && !IsBreakNode(E) && E->Content.size() == 1 && E->Content[0] == kNbsp;
}

namespace {

bool IsBlankChar(char16_t C) { return C == u'\t' || C == u'\n' || C == u'\r' || C == u' ' || C == kNbsp; }

}  // namespace

// E must not be null, unlike in the tests above.
bool IsInlineBox(TElement* E) {
  TBaseElementStyle* s = E->GetStyle();
  return !s || s->Display == TDisplayStyle::dsInline || s->Display == TDisplayStyle::dsInlineBlock;
}

// Follows a line of only children down through format tags. A b holding an i that holds one
// no-break space is empty, and so is a b holding a childless i; a second child anywhere on the
// way, or a line break at the end, makes it false. A node with no child at all also gives false,
// since the loop never starts.
bool THtmlEditorCore::IsEmptyFormatChain(TElement* Node) {
  if (!Node) return false;
  if (Node->IsTextNode()) return !IsBreakNode(Node) && (Node->Content.empty() || IsPlaceholderText(Node));
  TElement* e = Node;
  while (e->GetCount() == 1 && IsFormatTag(e)) {
    TElement* c = e->GetChildElement(0);
    if (!c) return false;
    if (c->IsTextNode()) return !IsBreakNode(c) && (c->Content.empty() || IsPlaceholderText(c));
    if (c->GetCount() == 0) return IsFormatTag(c);
    e = c;
  }
  return false;
}

// The same walk as IsEmptyFormatChain, but a placeholder no-break space counts as content here.
// MergeBlockInto relies on the difference: it strips placeholders from the block's front, yet
// keeps them further in.
bool THtmlEditorCore::IsEmptyFormatWrapper(TElement* Node) {
  if (!Node) return false;
  if (Node->IsTextNode()) return !IsBreakNode(Node) && Node->Content.empty();
  TElement* e = Node;
  while (e->GetCount() == 1 && IsFormatTag(e)) {
    TElement* c = e->GetChildElement(0);
    if (!c) return false;
    if (c->IsTextNode()) return !IsBreakNode(c) && c->Content.empty();
    if (c->GetCount() == 0) return IsFormatTag(c);
    e = c;
  }
  return false;
}

// Judges the children only, never the display or tag of Element itself. Text must have no
// characters at all, so a lone space already counts as content, as does a line break.
bool THtmlEditorCore::IsEmptyInline(TElement* Element) {
  if (!Element) return true;
  for (int32_t i = 0, n = Element->GetCount(); i < n; ++i) {
    TElement* c = Element->GetChildElement(i);
    if (!c) continue;
    if (IsBreakNode(c)) return false;
    if (c->IsTextNode()) {
      if (!c->Content.empty()) return false;
      continue;
    }
    if (!IsInlineBox(c) || c->IsReplaced() || !IsEmptyInline(c)) return false;
  }
  return true;
}

// Looser than IsEmptyInline: line breaks are skipped, and white space or no-break spaces directly
// in a block are blank. Inside inline children the strict test applies, so a list item holding a b
// with one space in it is not blank.
bool THtmlEditorCore::IsBlankContent(TElement* Element) {
  if (!Element) return true;
  for (int32_t i = 0, n = Element->GetCount(); i < n; ++i) {
    TElement* c = Element->GetChildElement(i);
    if (!c) continue;
    if (c->IsTextNode()) {
      if (IsBreakNode(c)) continue;
      if (!std::all_of(c->Content.begin(), c->Content.end(), IsBlankChar)) return false;
    } else if (IsBlockBox(c)) {
      if (!IsBlankContent(c)) return false;
    } else if (c->IsReplaced() || !IsEmptyInline(c)) {
      return false;
    }
  }
  return true;
}

// Looks at text alone, so it answers a different question from IsBlankContent, for which an inline
// image is content.
bool THtmlEditorCore::HasVisibleText(TElement* Element) {
  if (!Element) return false;
  const WString t = Element->GetPlainText();
  return std::any_of(t.begin(), t.end(), [](char16_t c) { return !IsBlankChar(c); });
}

TElement* THtmlEditorCore::CaretBlock() const { return EditorBlockOf(CaretElement); }

// ---- The caret around removals ----------------------------------------------------------

namespace {

// Caret indexes are one-based: 1 stands before the first character and size + 1 after the last, so
// "abc" runs from 1 to 4. A non-text element has just 1 and 2, before and after it.
int32_t StartIndexOf(TElement* E) { return E->IsTextNode() ? std::max(1, E->GetFirstCaretIndex()) : 1; }
int32_t EndIndexOf(TElement* E) {
  if (IsBreakNode(E)) return 1;
  return E->IsTextNode() ? int32_t(E->Content.size()) + 1 : 2;
}

// Starting from the last leaf skips the whole subtree at once. Nodes flagged as dying are passed
// over so that the caret never lands on one.
TElement* NextStopAfter(TElement* Node) {
  TElement* last = TElement::From(Node->GetLastLeaf());
  for (TElement* e = last ? last->NextCaretElement() : nullptr; e; e = e->NextCaretElement())
    if (!e->IsDescendantOf(Node) && !e->HasFlag(nfDying)) return e;
  return nullptr;
}

TElement* PreviousStopBefore(TElement* Node) {
  for (TElement* e = Node->PreviousCaretElement(); e; e = e->PreviousCaretElement())
    if (!e->IsDescendantOf(Node) && e != Node) return e;
  return nullptr;
}

WString AttributesText(TElement* E) { return E->Attributes ? E->Attributes->GetHTML() : WString(); }

bool InOrUnder(TElement* E, TElement* Block) { return E && Block && (E == Block || E->IsDescendantOf(Block)); }

}  // namespace

// Returns true only if the caret was in Node and had to move. It must run while Node is still in
// the tree, because both neighbours are found from its position.
bool THtmlEditorCore::MoveCaretOutOf(TElement* Node, bool KeepCaretInBlock) {
  if (!CaretElement || !Node || !(CaretElement == Node || CaretElement->IsDescendantOf(Node))) return false;
  TElement* next = NextStopAfter(Node);
  TElement* prev = PreviousStopBefore(Node);
  TElement* block = EditorBlockOf(Node);
  // Taking out the last word of a paragraph would send the caret to the start of the next
  // paragraph. With KeepCaretInBlock false, dropping next makes it fall back to the end of the
  // text before, if that lies in the same block.
  if (next && EditorBlockOf(next) != block && !KeepCaretInBlock && prev && InOrUnder(EditorBlockOf(prev), block))
    next = nullptr;
  if (next) {
    CaretElement = next;
    CaretIndex = StartIndexOf(next);
  } else if (prev) {
    CaretElement = prev;
    CaretIndex = EndIndexOf(prev);
  } else {
    CaretElement = nullptr;
    CaretIndex = 0;
  }
  AtLineEnd = false;
  return true;
}

void THtmlEditorCore::ReleaseCaretFrom(TElement* Node) {
  MoveCaretOutOf(Node, true);
  if (Document && !Document->Selection.IsEmpty() && Document->Selection.Intersects(Node)) Document->Selection.Clear();
}

// ---- Removal ------------------------------------------------------------------------------

void THtmlEditorCore::RemoveElement(TElement* Element, bool SaveUndo, bool KeepCaretInBlock) {
  if (!Element || !Document) return;
  TElement* e = Element;
  // Climbs through inline parents that hold nothing else, so removing the only image in a link
  // inside a b takes both wrappers along and leaves no empty shell. Body and block boxes stop the
  // climb.
  for (TElement* p = e->GetParentElement(); p && p != Document->Body && !IsBlockBox(p) && p->GetCount() == 1 &&
                                           IsInlineBox(p);
       p = e->GetParentElement())
    e = p;
  TElement* parent = e->GetParentElement();
  if (!parent) return;
  // The undo state is taken from the parent before the caret or the tree changes.
  if (SaveUndo) SaveUndoState(parent, THtUndoKind::ukGeneral);
  const bool moved = MoveCaretOutOf(e, KeepCaretInBlock);
  if (!Document->Selection.IsEmpty() && Document->Selection.Intersects(e)) Document->Selection.Clear();
  parent->RemoveChild(e);
  if (parent->Tag == u"li" && IsBlankContent(parent)) {
    // This call places the caret again and may take the whole list, so parent must not be used
    // after it.
    RemoveBlockElement(parent);
  } else if ((parent->Tag == u"td" || parent->Tag == u"th") && moved && IsBlankContent(parent)) {
    // A cell that has become blank stays in its row and gets a placeholder, which gives the caret
    // a place inside it. This is done only if the caret was in the removed part; otherwise the
    // cell is left empty.
    std::unique_ptr<TTextElement> t = Document->CreateTextNode(u"");
    TTextElement* text = t.get();
    parent->Prepend(t.release());
    text->SetTextKeepSpaces(WString(1, kNbsp));
    // Brings the caret back from the neighbour that MoveCaretOutOf had chosen, which may lie in
    // another cell.
    CaretElement = text;
    CaretIndex = 1;
  }
  DocumentChanged(true);
}

void THtmlEditorCore::RemoveBlockElement(TElement* Element) {
  if (!Element || !Document || !Element->GetParentElement()) return;
  TElement* target = Element;
  // The only item of a list takes its list along (nested one-item lists
  // go together).
  for (;;) {
    TElement* list = target->GetParentElement();
    if (!list || list == Document->Body) break;
    const bool li = target->Tag == u"li" && (list->Tag == u"ul" || list->Tag == u"ol");
    const bool dl = (target->Tag == u"dt" || target->Tag == u"dd") && list->Tag == u"dl";
    if (!li && !dl) break;
    // For a dl, dt and dd are counted together: one term with one description makes 2, so removing
    // either keeps the list. A ul with a single li gives 1 and the list becomes the target.
    int32_t items = 0;
    for (int32_t i = 0, n = list->GetCount(); i < n; ++i)
      if (TElement* c = list->GetChildElement(i); c && !c->IsTextNode())
        items += li ? c->Tag == u"li" : (c->Tag == u"dt" || c->Tag == u"dd");
    if (items != 1) break;
    target = list;
  }
  if (CaretElement && (CaretElement == target || CaretElement->IsDescendantOf(target))) {
    // Backwards first, the reverse of MoveCaretOutOf: after a whole block goes, the caret stands
    // at the end of what came before it.
    if (TElement* prev = PreviousStopBefore(target)) {
      CaretElement = prev;
      CaretIndex = EndIndexOf(prev);
    } else if (TElement* next = NextStopAfter(target)) {
      CaretElement = next;
      CaretIndex = StartIndexOf(next);
    } else {
      CaretElement = nullptr;
    }
  }
  if (!Document->Selection.IsEmpty() && Document->Selection.Intersects(target)) Document->Selection.Clear();
  target->GetParentElement()->RemoveChild(target);
  SetModified(true);
  // With no stop on either side, the caret is looked for again only after the removal and a fresh
  // layout.
  if (!CaretElement) {
    RelayoutDocument();
    MoveCaretToDocumentStart();
  }
}

// Unlike RemoveElement, this leaves emptied parents in place, saves no undo state and starts no
// layout.
void THtmlEditorCore::RemoveTextNode(TTextElement* Text) {
  if (!Text || !Text->GetParentElement()) return;
  if (CaretElement == Text) {
    TElement* block = EditorBlockOf(Text);
    TElement* next = NextStopAfter(Text);
    TElement* prev = PreviousStopBefore(Text);
    // Order of choice: the next stop in the same block, then the previous one in the same block or
    // when nothing follows, then the next one in another block. If there is none, the caret stays
    // null on return.
    if (next && EditorBlockOf(next) == block) {
      CaretElement = next, CaretIndex = StartIndexOf(next);
    } else if (prev && (EditorBlockOf(prev) == block || !next)) {
      CaretElement = prev, CaretIndex = EndIndexOf(prev);
    } else if (next) {
      CaretElement = next, CaretIndex = StartIndexOf(next);
    } else {
      CaretElement = nullptr;
    }
  }
  Text->GetParentElement()->RemoveChild(Text);
  SetModified(true);
}

// Returns the placeholder text so the caller can put the caret there; the caret is not moved here.
// Null means there is no body or the paragraph could not be created.
TTextElement* THtmlEditorCore::AppendEmptyParagraph() {
  if (!Document || !Document->Body) return nullptr;
  std::unique_ptr<TElement> p = Document->CreateElement(Utf8ToWide(DefaultParaTag));
  if (!p) return nullptr;
  // The plain pointer is kept because release() empties the unique_ptr when the node is handed to
  // the tree.
  TElement* para = p.get();
  Document->Body->Append(p.release());
  std::unique_ptr<TTextElement> t = Document->CreateTextNode(u"");
  TTextElement* text = t.get();
  para->Append(t.release());
  text->SetTextKeepSpaces(WString(1, kNbsp));
  RelayoutDocument();
  return text;
}

// ---- Merging ------------------------------------------------------------------------------------

void THtmlEditorCore::MergeBlockInto(TElement* Block, TElement* Target, bool Refresh, TElement* After) {
  // A Target inside Block is refused, since Block is removed at the end and would take the merged
  // content with it.
  if (!Block || !Target || !Block->GetParentElement() || Block == Target || Target->IsDescendantOf(Block)) return;
  const WStringView tag = Block->Tag;
  // Rows and tables are never merged into a block: their content would go.
  if (tag == u"table" || tag == u"tbody" || tag == u"thead" || tag == u"tfoot" || tag == u"tr") return;
  if (After && After->GetParentElement() != Target) After = nullptr;
  // If the join falls at the end of a format element, it is moved out behind that element. Merging
  // a paragraph "y" after the last text of a b then puts "y" beside the b instead of making it
  // bold.
  if (After && IsFormatTag(After->GetParentElement()) && After->GetParentElement()->GetLastChild() == After &&
      IsBlockBox(Block) && After->GetParentElement()->GetParentElement()) {
    After = After->GetParentElement();
    Target = After->GetParentElement();
  }
  // A placeholder at the front would otherwise show up as a stray space at the join. The loop
  // stops at a piece holding the caret.
  while (Block->GetCount() > 0 && IsEmptyFormatChain(Block->GetChildElement(0))) {
    TElement* c = Block->GetChildElement(0);
    if (CaretElement && (CaretElement == c || CaretElement->IsDescendantOf(c))) break;
    Block->RemoveChild(c);
  }
  TElement* outside = Block->GetParentElement();
  // Child 0 is taken each time, so every branch has to move it out of Block, or the loop would not
  // end.
  while (Block->GetCount() > 0) {
    THtNode* node = Block->GetChild(0);
    TElement* c = TElement::From(node);
    if (!c) {
      // A comment or another kind of node goes along unchanged.
      Target->InsertAfter(After, node);
      continue;
    }
    if (!CanInsertTag(Target, c->IsTextNode() ? WStringView(u"#text") : WStringView(c->Tag))) {
      // Refused by the content model: the child stays beside the merged
      // block instead of going with it.
      outside->InsertBefore(Block, c);
      continue;
    }
    // Only neighbours with the same tag and the same attribute text are joined, and never spans. A
    // b with "one" followed by a b with "two" becomes a single b holding both texts.
    TElement* joined = After && IsFormatTag(c) && After->Tag == c->Tag && c->Tag != u"span" &&
                               AttributesText(After) == AttributesText(c)
                           ? After
                           : nullptr;
    Target->InsertAfter(After, c);
    // Tested after the insertion, because the ancestors that matter are those at the new place.
    bool dup = false;
    if (IsFormatTag(c))
      for (TElement* a = c->GetParentElement(); a && !dup; a = a->GetParentElement()) dup = a->Tag == c->Tag;
    if (joined) {
      // The same format on both sides of the join becomes one element.
      TElement* last = TElement::From(c->GetLastChild());
      while (c->GetCount() > 0) joined->Append(c->GetChild(0));
      // Only a caret on the wrapper itself is lost; one in its children moves along with them.
      if (CaretElement == c) CaretElement = nullptr;
      Target->RemoveChild(c);
      After = joined;
      (void)last;
    } else if (dup) {
      // A nested duplicate (b inside b) dissolves into its parent.
      TElement* last = TElement::From(c->GetLastChild());
      TElement* p = c->GetParentElement();
      while (c->GetCount() > 0) p->InsertBefore(c, c->GetChild(0));
      // The next child must follow the last one moved out of c; if c was empty, it follows
      // whatever stood before c. This has to be read before c is removed.
      After = last ? last : TElement::From(c->GetPreviousSibling());
      if (CaretElement == c) CaretElement = nullptr;
      p->RemoveChild(c);
    } else if (IsEmptyFormatWrapper(c) && !(CaretElement && (CaretElement == c || CaretElement->IsDescendantOf(c)))) {
      // The sibling has to be fetched while c is still in Target.
      After = TElement::From(c->GetPreviousSibling());
      Target->RemoveChild(c);
    } else {
      After = c;
    }
  }
  // The children have left by now, so this concerns a caret on Block itself.
  MoveCaretOutOf(Block, true);
  outside->RemoveChild(Block);
  SetModified(true);
  // With Refresh false the layout is left to the caller.
  if (Refresh) RelayoutDocument();
}

// ---- Change spans ------------------------------------------------------------------------------

void THtmlEditorCore::MarkDeleted(TElement* Node) {
  // Content already inside a deleted change is not wrapped a second time.
  if (!TrackChanges || !Node || !Document || IsInDeletedChange(Node)) return;
  std::unique_ptr<TElement> s = Document->CreateElement(u"span");
  TElement* span = s.get();
  // A span cannot stand between a row and its cell, so the cell stays and its content is wrapped.
  // The span goes in last, then child 0 is moved into it until the span is the only child left.
  if (Node->Tag == u"td" || Node->Tag == u"th") {
    Node->Append(s.release());
    while (Node->GetCount() > 1) span->Append(Node->GetChild(0));
  } else {
    TElement* parent = Node->GetParentElement();
    if (!parent) return;
    // The span is inserted while Node still marks the place; only then does Node move into it.
    parent->InsertBefore(Node, s.release());
    span->Append(Node);
  }
  span->SetClassAttr(u"_deleted");
  span->SetAttributeValue(u"title", ChangeTitle());
  SetModified(true);
}

// Marks the characters from From up to, but not including, To; an empty or reversed range does
// nothing.
void THtmlEditorCore::MarkTextRangeDeleted(TTextElement* Text, int32_t From, int32_t To) {
  if (!Text || From >= To) return;
  // The cuts fall where the text shows From and To: a cut leaves the piece
  // before it as shown, where the second cut finds From.
  const int32_t first = EditingIndex(Text, std::max(1, Text->GetFirstCaretIndex()));
  const int32_t last = int32_t(EditingText(Text).size());
  const int32_t from = EditingIndex(Text, From), to = EditingIndex(Text, To);
  TTextElement *left = nullptr, *right = nullptr;
  // With six characters and no difference between shown and editing indexes, first is 1 and last
  // is 6. From 1 to 4 is the head case, From 4 to 7 the tail case as 6 < 7, and From 2 to 4 lies
  // in the middle. A range over the whole text takes the head case.
  if (from <= first) {
    SplitTextAt(Text, To, left, right);
    if (left) MarkDeleted(left);
    // The caret leaves the deleted head for the start of the kept text; a caret elsewhere is not
    // touched.
    if (right && (!left || CaretElement == left || CaretElement == Text)) CaretElement = right, CaretIndex = 1;
  } else if (last < to) {
    SplitTextAt(Text, From, left, right);
    if (right) MarkDeleted(right);
    // For a deleted tail, the caret goes to the end of the kept text before it.
    if (left && (CaretElement == left || CaretElement == right))
      CaretElement = left, CaretIndex = int32_t(left->Content.size()) + 1;
  } else {
    SplitTextAt(Text, To, left, right);
    TTextElement *head = nullptr, *middle = nullptr;
    if (left) SplitTextAt(left, from, head, middle);
    if (middle) MarkDeleted(middle);
    // Here the caret goes behind the deleted piece wherever it stood before.
    if (right) CaretElement = right, CaretIndex = 1;
  }
}

void THtmlEditorCore::CutSelection() {
  if (!Document || Document->Selection.IsEmpty()) return;
  // Copying comes first, as the deletion takes the selected content away. Where editing is not
  // allowed, the cut ends as a plain copy.
  CopyToClipboard();
  if (CanEdit()) DeleteSelection(true, true, true);
}

}  // namespace ht
