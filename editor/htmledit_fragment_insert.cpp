// InsertHTML: the one entry through which paste, drop and the insertion
// commands put markup into the document. The fragment is parsed and
// classified (THtmlAnalyzer), then goes in as text at the caret, as inline
// nodes in the caret's line, or as blocks that split the caret's block, so
// that pasted paragraphs join the paragraph at the caret the way a word
// processor joins them. One undo step covers the whole insertion.
#include <algorithm>
#include <optional>

#include "document/htmldraw_document.h"
#include "editor/htmledit.h"
#include "editor/htmledit_fragment.h"
#include "editor/htmledit_util.h"
#include "markup/htmlpars_entities.h"
#include "markup/htmlpars_node.h"
#include "markup/htmlpars_nodelist.h"
#include "render/htmldraw_lineblock.h"
#include "render/htmldraw_text.h"

namespace ht {

using enum THtEditorOption;

namespace {

bool FragTagIn(WStringView Tag, std::initializer_list<WStringView> Tags) {
  return std::find(Tags.begin(), Tags.end(), Tag) != Tags.end();
}

// Moves the children of Node into its parent in its place.
void UnwrapInsertSpan(TElement* Node) { Node->GetParentElement()->UnwrapChild(Node); }

}  // namespace

TElement* THtmlEditorCore::FragmentBlockOf(TElement* E) const {
  for (TElement* a = E; a; a = a->GetParentElement())
    if (!a->IsTextNode() && THtmlAnalyzer::IsBlockTag(a->Tag)) return a;
  return nullptr;
}

TElement* THtmlEditorCore::FragmentUndoNode(TElement* Block) const {
  TElement* body = Document->Body;
  if (!Block || Block == body || !body || !Block->IsDescendantOf(body)) return body;
  TElement* parent = Block->GetParentElement();
  return parent ? parent : Block;
}

TElement* THtmlEditorCore::InsertHTML(const WString& HTML) {
  if (HTML.empty()) return nullptr;
  return InsertFragment(&HTML, nullptr);
}

TElement* THtmlEditorCore::InsertFragmentTree(std::unique_ptr<THtNode> Root) {
  if (!Root || Root->GetCount() == 0) return nullptr;
  return InsertFragment(nullptr, std::move(Root));
}

TElement* THtmlEditorCore::InsertFragment(const WString* HTML, std::unique_ptr<THtNode> Root) {
  if (!Document) throw EHtmlEditorException("Document is not created");
  if (GetReadOnly()) return nullptr;
  // A selection is replaced: one snapshot of the body covers the deletion
  // and the insertion, so that one undo step takes back both.
  bool saved = false;
  if (HasSelection() && Document->Body) {
    if (!IsEditable(CaretElement ? CaretElement : Document->Body)) return nullptr;
    saved = SaveUndoState(Document->Body, THtUndoKind::ukGeneral);
    DeleteSelection(false, false, true);
  }
  if (!CaretElement) MoveCaretToDocumentStart();
  if (!CaretElement) {
    // An empty document takes the fragment as its whole content.
    TElement* body = Document->Body;
    if (!body) return nullptr;
    if (!saved) SaveUndoState(body, THtUndoKind::ukGeneral);
    WString html = HTML ? *HTML : AsHtmlNode(Root.get())->GetInnerHTML();
    Root.reset();
    if (TrackChanges) html = u"<div class=\"_added\" title=\"" + HTMLEncodeAttr(ChangeTitle()) + u"\">" + html + u"</div>";
    body->SetInnerHTML(html);
    SetModified(true);
    DocumentChanged(true);
    MoveCaretToDocumentEnd();
    ++InsertedFragments;
    FinishUndoStep();
    if (AfterChange) AfterChange();
    return body;
  }
  if (CaretElement->FindAncestor(u"xtemplate") || !IsEditable(CaretElement)) return nullptr;

  std::optional<THtmlAnalyzer> analyzer;
  if (HTML)
    analyzer.emplace(*HTML);
  else
    analyzer.emplace(std::move(Root));
  THtmlAnalyzer& a = *analyzer;
  THtmlNode* root = a.Node();
  // A list pasted into a list gives its items to the list at the caret, as
  // items pasted without their list go in.
  if (CaretElement->FindAncestorIn({u"ul", u"ol"})) a.UnwrapRootList();
  TElement* result = nullptr;
  // Nodes put in at the caret are laid out with the caret after them.
  bool laidOut = false;
  LockCaretUpdates();
  try {
    // The first block joins the caret's block when both have one tag and
    // the caret is not at the start of its line.
    THtNode* first = a.FirstNode();
    TElement* block = FragmentBlockOf(CaretElement);
    if (!HasOption(eoDisableBlockJoinOnPaste) && first != root && block && WStringView(block->Tag) == WStringView(first->Tag) &&
        !THtmlAnalyzer::ContainsBlock(first) && !CaretAtLineStart())
      a.Unwrap(first);

    if (a.IsTextOnly()) {
      if (!saved) SaveUndoState(CaretElement->GetParentElement(), THtUndoKind::ukGeneral);
      InsertFragmentText(a.PlainText(), u"");
    } else if (!a.HasBlocks()) {
      a.RemoveRedundantFormatting(CaretElement);
      if (!saved) SaveUndoState(CaretElement->GetParentElement(), THtUndoKind::ukGeneral);
      laidOut = !WStringView(root->Tag).empty() || root->GetCount() > 0;
      if (!WStringView(root->Tag).empty())
        result = InsertNodesAtCaret(root, root, &a);
      else if (root->GetCount() > 0)
        result = InsertNodesAtCaret(root->GetChild(0), root->GetLastChild(), &a);
    } else {
      if (!saved) SaveFragmentUndo(FragmentBlockOf(CaretElement));
      const WString lead = a.GetLeadingText(), trail = a.GetTrailingText();
      if (!lead.empty() || !trail.empty()) {
        InsertFragmentText(lead, trail);
        RelayoutDocument();
        a.DeleteLeadingText();
        a.DeleteTrailingText();
      }
      if (!CaretElement->FindAncestorIn({u"ul", u"ol"})) a.WrapListItems();
      laidOut = true;
      if (a.NeedsBlockSplit(CaretElement)) {
        result = InsertBlocksAtCaret(a);
      } else if (!WStringView(root->Tag).empty()) {
        result = InsertNodesAtCaret(root, root, &a);
      } else if (root->GetCount() > 0) {
        result = InsertNodesAtCaret(root->GetChild(0), root->GetLastChild(), &a);
      } else {
        laidOut = false;
      }
    }
  } catch (...) {
    UnlockCaretUpdates();
    throw;
  }
  UnlockCaretUpdates();
  ++InsertedFragments;
  SetModified(true);
  if (laidOut) {
    RepaintChanges();
    if (CaretElement) RefreshCaret();
  } else {
    DocumentChanged(true);
  }
  Document->Selection.Clear();
  FinishUndoStep();
  if (AfterChange) AfterChange();
  return result;
}

bool THtmlEditorCore::CaretAtLineStart() const {
  THtLineBlock* lb = CaretLineBlock(true);
  if (!lb) return CaretIndex <= 1;
  THtLineBlock* prev = lb->PreviousCaretBlock();
  const bool firstOfLine = !prev || !prev->OnSameLine(lb);
  return firstOfLine && CaretIndex <= lb->Start;
}

// ---- Text at the caret ------------------------------------------------------------------

void THtmlEditorCore::InsertFragmentText(const WString& Lead, const WString& Trail) {
  TElement* c = CaretElement;
  TTextElement* t = CaretTextElement();
  if (!c) return;
  if (!t || t->IsLineBreak()) {
    TTextElement* n = InsertTextNode(c, nullptr, Lead + Trail);
    if (!n) return;
    MarkAdded(n);
    CaretElement = n;
    CaretIndex = int32_t(Lead.size()) + 1;
  } else if (IsEmptyParagraph(t) && IsPlaceholderText(t) && !(Lead + Trail).empty()) {
    // The empty paragraph's placeholder gives way to the text, as to a
    // typed letter.
    if (!TrackChanges || IsInAddedChange(t)) {
      t->SetTextKeepSpaces(Lead + Trail);
      CaretIndex = int32_t(Lead.size()) + 1;
    } else {
      TTextElement* n = InsertTextNode(t, nullptr, Lead + Trail);
      if (!n) return;
      t->GetParentElement()->RemoveChild(t);
      MarkAdded(n);
      CaretElement = n;
      CaretIndex = int32_t(Lead.size()) + 1;
    }
  } else if (!TrackChanges || IsInAddedChange(t)) {
    WString text = EditingText(t);
    const size_t at = size_t(std::clamp(EditingIndex(t, CaretIndex), 1, int32_t(text.size()) + 1) - 1);
    text.insert(at, Lead + Trail);
    t->SetTextKeepSpaces(text);
    CaretIndex = int32_t(at) + 1 + int32_t(Lead.size());
  } else {
    TTextElement *left = nullptr, *right = nullptr;
    SplitTextAt(t, CaretIndex, left, right);
    TTextElement* n = left ? InsertTextNode(nullptr, left, Lead + Trail) : InsertTextNode(right, nullptr, Lead + Trail);
    if (!n) return;
    MarkAdded(n);
    CaretElement = n;
    CaretIndex = int32_t(Lead.size()) + 1;
  }
  SetModified(true);
}

// ---- Inline nodes at the caret ------------------------------------------------------------

bool THtmlEditorCore::PlaceCaretAtEndOf(TElement* E) {
  if (!E->IsCaretStop() || E->LineBlocks.empty()) return false;
  CaretElement = E;
  const int32_t lastIndex = E->GetLastCaretIndex();
  CaretIndex = E->IsTextNode() ? lastIndex + 1 : std::max(2, lastIndex + 1);
  AtLineEnd = false;
  return true;
}

void THtmlEditorCore::CaretToLastStopIn(TElement* Span) {
  TElement* last = TElement::From(Span->GetLastLeaf());
  for (TElement* e = last; e && e != Span; e = e->PreviousElement())
    if (PlaceCaretAtEndOf(e)) return;
}

TElement* THtmlEditorCore::InsertNodesAtCaret(THtNode* First, THtNode* Last, THtmlAnalyzer* Done,
                                               TElement** Following) {
  if (Following) *Following = nullptr;
  TElement* c = CaretElement;
  TTextElement* t = CaretTextElement();
  // The no-break space that holds an empty paragraph open gives way to
  // what is put in, as to a typed letter.
  TTextElement* placeholder =
      !Following && t && !TrackChanges && IsPlaceholderText(t) && IsEmptyParagraph(t) ? t : nullptr;
  TElement *before = nullptr, *after = nullptr;
  if (t && !t->IsLineBreak()) {
    TTextElement *left = nullptr, *right = nullptr;
    SplitTextAt(t, CaretIndex, left, right);
    before = left, after = right;
  } else if (CaretIndex >= 2 && !IsBreakNode(c)) {
    before = c;
  } else {
    after = c;
  }
  TElement* ref = before ? before : after;
  TElement* parent = ref ? ref->GetParentElement() : nullptr;
  if (!parent) return nullptr;
  const bool marked = TrackChanges && !IsInAddedChange(ref);
  const bool inList = FragTagIn(parent->Tag, {u"ul", u"ol"});
  std::unique_ptr<TElement> s = Document->CreateElement(marked && inList ? u"li" : u"span");
  TElement* span = s.get();
  if (before)
    parent->InsertAfter(before, s.release());
  else
    parent->InsertBefore(after, s.release());
  // The span restyles itself when its markup is read.
  const int64_t styledBefore = Document->StyledElements;
  {
    WString html;
    for (THtNode* n = First; n; n = n->NextSibling) {
      html += AsHtmlNode(n) ? AsHtmlNode(n)->GetOuterHTML() : WString(n->Content);
      if (n == Last) break;
    }
    if (Done) Done->Release();
    span->SetInnerHTML(html);
  }
  if (placeholder && HasVisibleText(span)) {
    ReleaseCaretFrom(placeholder);
    parent->RemoveChild(placeholder);
  }
  // The caller splits the block before the node that followed the caret:
  // the nodes go in without a layout of their own when they show text.
  if (Following && after && !marked && after->GetParentElement() == parent && HasVisibleText(span)) {
    RemoveDisallowedTags(span, parent);
    TElement* result = span->GetCount() > 0 ? TElement::From(span->GetChildNodes(0)) : nullptr;
    UnwrapInsertSpan(span);
    ReleaseCaretFrom(span);
    parent->RemoveChild(span);
    // When that restyle was its own alone, the next paint keeps the
    // caches of the rest of the document.
    Document->DiscountRestylesOfRemoved(styledBefore, 1);
    *Following = after;
    return result;
  }
  return FinishInsertSpan(span, marked, true, styledBefore, Document->StyledElements - styledBefore);
}

TElement* THtmlEditorCore::FinishInsertSpan(TElement* Span, bool Marked, bool CaretAfter, int64_t StyledBefore,
                                            int64_t Restyles) {
  if (Marked) {
    Span->SetClassAttr(u"_added");
    Span->SetAttributeValue(u"title", ChangeTitle());
    RelayoutDocument();
    if (CaretAfter) CaretToLastStopIn(Span);
    return Span->GetChildElement(0);
  }
  RemoveDisallowedTags(Span, Span->GetParentElement());
  // The inserted nodes, first and last in document order, stay as they
  // are when the span goes.
  TElement* first = Span->GetCount() > 0 ? TElement::From(Span->GetChildNodes(0)) : nullptr;
  TElement* last = Span->GetCount() > 0 ? TElement::From(Span->GetLastLeaf()) : nullptr;
  UnwrapInsertSpan(Span);
  ReleaseCaretFrom(Span);
  Span->GetParentElement()->RemoveChild(Span);
  // The span has gone and the nodes it brought are new: the layout that
  // follows lays them out and renews their paint caches (or lays out the
  // whole document). When that restyle was the only one, the next paint
  // keeps the caches of the rest of the document.
  if (StyledBefore >= 0) Document->DiscountRestylesOfRemoved(StyledBefore, Restyles);
  RelayoutDocument();
  if (!CaretAfter || !first || !last) return first;
  for (TElement* e = last; e; e = e->PreviousElement())
    if (PlaceCaretAtEndOf(e) || e == first) break;
  return first;
}

void THtmlEditorCore::SaveFragmentUndo(TElement* Block) {
  TElement* node = FragmentUndoNode(Block);
  // A paragraph or list item split by the insertion, as by Enter: its
  // pieces and the blocks put between them (items, in a list) take its
  // place among its siblings.
  const auto splitsInPlace = [](TElement* B) {
    static constexpr std::u16string_view kTags[] = {u"p", u"h1", u"h2", u"h3", u"h4", u"h5", u"h6", u"pre", u"div", u"li"};
    return std::find(std::begin(kTags), std::end(kTags), std::u16string_view(WStringView(B->Tag))) != std::end(kTags);
  };
  TElement* parent = Block ? Block->GetParentElement() : nullptr;
  if (parent && node == parent && splitsInPlace(Block))
    SaveUndoRange(Block, Block, THtUndoKind::ukGeneral);
  else
    SaveUndoState(node, THtUndoKind::ukGeneral);
}

void THtmlEditorCore::RemoveDisallowedTags(TElement* Node, TElement* Container) {
  for (int32_t i = 0; i < Node->GetCount();) {
    TElement* c = Node->GetChildElement(i);
    if (!c || c->IsTextNode()) {
      ++i;
      continue;
    }
    if (Container && !CanInsertTag(Container, c->Tag)) {
      // Its children take its place and are examined next.
      while (c->GetCount() > 0) Node->InsertBefore(c, c->GetChildNodes(0));
      ReleaseCaretFrom(c);
      Node->RemoveChild(c);
      continue;
    }
    RemoveDisallowedTags(c, c);
    ++i;
  }
}

// ---- Blocks at the caret ---------------------------------------------------------------------

TElement* THtmlEditorCore::InsertBlocksAtCaret(THtmlAnalyzer& A) {
  THtmlNode* root = A.Node();
  const WString rootTag(root->Tag);
  const bool single = A.IsSingleBlock();
  // A single block of another kind than the caret's keeps its kind (its
  // text would otherwise join the caret's block and lose it).
  TElement* target = FragmentBlockOf(CaretElement);
  const bool otherKind = !rootTag.empty() && target && WStringView(target->Tag) != WStringView(rootTag);
  const bool whole = single && (HasOption(eoDisableBlockJoinOnPaste) || otherKind ||
                                FragTagIn(rootTag, {u"table", u"tr", u"td", u"ul", u"ol"}));
  TElement* result = nullptr;
  // The node the leading inline run went in before, when it went in
  // without a layout: the block is split there, not at a laid-out caret.
  TElement* following = nullptr;
  if (!whole && root->GetCount() > 0 && !THtmlAnalyzer::IsOrContainsBlock(root->GetChild(0))) {
    // A leading inline run goes into the caret's line.
    THtNode* last = root->GetChild(0);
    while (last->NextSibling && !THtmlAnalyzer::IsOrContainsBlock(last->NextSibling)) last = last->NextSibling;
    result = InsertNodesAtCaret(root->GetChild(0), last, nullptr, &following);
    while (root->GetCount() > 0) {
      THtNode* n = root->GetChild(0);
      const bool end = n == last;
      root->GetNodes()->Delete(0);
      if (end) break;
    }
  }

  // The caret's block is split at the caret.
  TElement* c = CaretElement;
  TTextElement* t = CaretTextElement();
  TElement *before = nullptr, *after = nullptr;
  if (following) {
    after = following;
  } else if (t && !t->IsLineBreak()) {
    TTextElement *left = nullptr, *right = nullptr;
    SplitTextAt(t, CaretIndex, left, right);
    before = left, after = right;
  } else if (CaretIndex >= 2 || IsBreakNode(c)) {
    before = c;
  } else {
    after = c;
  }
  TElement* block = FragmentBlockOf(before ? before : after);
  if (!block) throw EHtmlEditorException("Cannot split block - p element not found");
  TElement* partBefore = nullptr;
  TElement* partAfter = nullptr;
  if (following) {
    // Text went in before it: the block splits there.
    TElement *nb = nullptr, *b = nullptr;
    SplitBlock(WString(block->Tag), after, false, nb, b);
    partBefore = b, partAfter = nb;
  } else if (!before) {
    TElement* prev = after->PreviousCaretElement();
    if (prev && prev->IsDescendantOf(block)) {
      TElement *nb = nullptr, *b = nullptr;
      SplitBlock(WString(block->Tag), after, false, nb, b);
      partBefore = b, partAfter = nb;
    } else {
      partAfter = block;
    }
  } else if (after) {
    TElement *nb = nullptr, *b = nullptr;
    SplitBlock(WString(FragmentBlockOf(after)->Tag), after, false, nb, b);
    partBefore = b, partAfter = nb;
  } else {
    TElement* next = before->NextCaretElement();
    if (next && next->IsDescendantOf(block)) {
      TElement *nb = nullptr, *b = nullptr;
      SplitBlock(WString(block->Tag), before, true, nb, b);
      partBefore = b, partAfter = nb;
    } else {
      partBefore = block;
    }
  }
  TElement* ref = partBefore ? partBefore : partAfter;
  TElement* parent = ref ? ref->GetParentElement() : nullptr;
  if (!parent) return result;

  const bool marked = TrackChanges && !IsInAddedChange(ref);
  if (FragTagIn(parent->Tag, {u"ul", u"ol"})) {
    // Blocks inserted into a list become its items.
    THtNode* top = whole && !FragTagIn(rootTag, {u"ul", u"ol"}) ? static_cast<THtNode*>(root) : nullptr;
    if (top) {
      if (THtmlAnalyzer::IsBlockTag(top->Tag) && !FragTagIn(top->Tag, {u"ul", u"ol", u"li"})) top->SetTag(u"li");
    } else {
      for (int32_t i = 0; i < root->GetCount(); ++i) {
        THtNode* n = root->GetChild(i);
        if (THtmlAnalyzer::IsBlockTag(n->Tag) && !FragTagIn(n->Tag, {u"ul", u"ol", u"li"})) n->SetTag(u"li");
      }
    }
  }
  const bool caretAfter = !single || whole;
  if (!whole && !marked && root->GetCount() == 0) {
    // The fragment went into the caret's line whole: the split is all that
    // is left to lay out.
    RelayoutDocument();
    if (partAfter)
      SetCaretToStart(partAfter);
    else if (partBefore)
      SetCaretToEnd(partBefore);
    return result;
  }
  std::unique_ptr<TElement> s = Document->CreateElement(u"span");
  TElement* span = s.get();
  if (partBefore)
    parent->InsertAfter(partBefore, s.release());
  else
    parent->InsertBefore(partAfter, s.release());
  int64_t styledBefore = 0;
  // A list pasted into a list brings its items, not a list of its own.
  const bool listInList = whole && FragTagIn(parent->Tag, {u"ul", u"ol"}) && FragTagIn(rootTag, {u"ul", u"ol"});
  {
    const WString html = whole && !listInList ? root->GetOuterHTML() : root->GetInnerHTML();
    A.Release();
    // The blocks read come to their display in the span: what that changes
    // is the layout of the blocks put in, which follows.
    const bool displayChanged = Document->DisplayChanged;
    styledBefore = Document->StyledElements;
    span->SetInnerHTML(html);
    Document->DisplayChanged = displayChanged;
  }
  TElement* first = FinishInsertSpan(span, marked, caretAfter, styledBefore, Document->StyledElements - styledBefore);
  if (!result) result = first;
  if (!caretAfter) {
    if (partAfter)
      SetCaretToStart(partAfter);
    else if (partBefore)
      SetCaretToEnd(partBefore);
  }
  return result;
}

}  // namespace ht
