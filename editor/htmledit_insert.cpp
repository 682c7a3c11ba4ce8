// Insertion at the caret: horizontal rules, footnotes, images (from a URL
// or from bytes) and moving an element to a caret position. Each public
// operation is one undo step whose snapshot covers everything it changes;
// nothing is freed here, so the caret never points into a freed node.
#include <algorithm>

#include "base/htutils_base64.h"
#include "document/htmldraw_document.h"
#include "editor/htmledit.h"
#include "editor/htmledit_util.h"
#include "render/htmldraw_text.h"

namespace ht {

namespace {

// Blocks whose content is inline only: a block-level element never goes
// inside one (the parser would close the paragraph on reading it back).
bool InsIsParagraphLike(TElement* E, WStringView DefaultTag) {
  // A null element and a text node are never paragraph-like, so callers may pass the result of
  // CaretBlock() unchecked.
  if (!E || E->IsTextNode()) return false;
  const WStringView t = E->Tag;
  // The editor's default paragraph tag counts as well: with "div" as the default, a div around the
  // caret is split like a paragraph instead of receiving the element as a container. An empty
  // DefaultTag adds nothing to the list.
  return t == u"p" || t == u"h1" || t == u"h2" || t == u"h3" || t == u"h4" || t == u"h5" || t == u"h6" ||
         t == u"pre" || t == u"dt" || t == u"address" || (!DefaultTag.empty() && t == DefaultTag);
}

// E must not be null, as its tag is read at once. Exactly "h1" to "h6" match; "hr" has the right
// length but fails on its second character.
bool InsIsHeadingTag(TElement* E) {
  const WStringView t = E->Tag;
  return t.size() == 2 && t[0] == u'h' && t[1] >= u'1' && t[1] <= u'6';
}

// The child of Block that holds E (E itself when it is one).
TElement* InsTopBelow(TElement* E, TElement* Block) {
  while (E && E->GetParentElement() && E->GetParentElement() != Block) E = E->GetParentElement();
  // When E does not lie under Block, the climb ends at an ancestor without a parent element, or at
  // null. Callers therefore check that the result's parent really is Block.
  return E;
}

// True for an empty text too, since the loop then finds nothing to object to. A break node is not
// blank: it stands for a visible line, so the backward walks that use this stop at it.
bool InsBlankText(TElement* E) {
  if (!E->IsTextNode() || IsBreakNode(E)) return false;
  for (char16_t c : WStringView(E->Content))
    if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n' && c != kNbsp) return false;
  return true;
}

// A MIME subtype fit for a data URL: letters, digits and ".+-" only.
bool InsIsPlainTypeToken(const std::string& S) {
  // The token is put unescaped into "data:image/...;base64,", where a ';' or ',' would end the
  // type early. With "svg+xml" the test passes; "image/png" fails on its slash, so the bare
  // subtype is expected.
  if (S.empty() || S.size() > 64) return false;
  return std::all_of(S.begin(), S.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '+' ||
           c == '-';
  });
}

}  // namespace

// ---- Shared helpers -------------------------------------------------------------------------

bool THtmlEditorCore::CanInsertAtCaret() const {
  // The caret element needs a parent because insertions become its siblings or split it inside
  // that parent. Inside an xtemplate element the answer is no, even where the caret element itself
  // is editable.
  return Document && !GetReadOnly() && CaretElement && CaretElement->GetParentElement() &&
         IsEditable(CaretElement) && !CaretElement->FindAncestor(u"xtemplate");
}

// Whether nothing but blanks lies between the start of Block and the caret. The caret's own node
// is checked first, then the caret stops before it, going backwards.
bool THtmlEditorCore::IsAtBlockStart(TElement* Block) const {
  if (!CaretElement || !Block) return false;
  if (TTextElement* t = CaretTextElement(); t && !t->IsLineBreak()) {
    if (!IsPlaceholderText(t) && CaretIndex > std::max(1, t->GetFirstCaretIndex())) {
      // A caret index is one more than the number of characters before it. In " ab" index 2 has
      // only the blank before it and passes so far; index 3 also has the "a" before it and gives
      // false. The clamp keeps an index past the end within the content.
      const size_t upto = size_t(std::clamp(CaretIndex - 1, 0, int32_t(t->Content.size())));
      for (size_t i = 0; i < upto; ++i)
        if (t->Content[i] != u' ' && t->Content[i] != kNbsp && t->Content[i] != u'\t') return false;
    }
  } else if (!IsBreakNode(CaretElement) && CaretIndex >= 2) {
    // On an element that is not a text, index 2 or more means the caret is behind it, so the
    // element itself lies between the block's start and the caret.
    return false;
  }
  // Leaving Block, or running out of caret stops, proves the start. A blank text is passed over; a
  // break, an image or a text with visible characters ends the walk with false.
  for (TElement* p = CaretElement->PreviousCaretElement(); p; p = p->PreviousCaretElement()) {
    if (!InBlock(p, Block)) return true;
    if (InsBlankText(p)) continue;
    return false;
  }
  return true;
}

// Puts Element beside Target, or into it when Target is a text and Position falls inside. Takes no
// undo snapshot and sends no change notice: both are the caller's work. On false nothing was
// inserted, so a caller that made Element still owns it. Moved reports that Element landed behind
// Position's part of the target.
bool THtmlEditorCore::PlaceElementAt(TElement* Element, TElement* Target, int32_t Position, bool& Moved) {
  Moved = false;
  TElement* parent = Target ? Target->GetParentElement() : nullptr;
  // An element cannot be placed next to itself or into its own subtree, which would cut the
  // subtree off from the document in a loop.
  if (!Element || !parent || Element == Target || Target->IsDescendantOf(Element)) return false;
  if (Element == Document->Body || Element == Document->DocumentElement()) return false;
  auto* text = dynamic_cast<TTextElement*>(Target);
  // A line break is a text node without characters to split, so it is handled below like any other
  // element.
  if (text && text->IsLineBreak()) text = nullptr;
  if (text) {
    const int32_t len = int32_t(text->Content.size());
    // For the text "abcd" with a first caret index of 1, position 1 puts Element before the text,
    // positions 2 to 4 split it, and position 5 puts Element after it.
    if (Position <= std::max(1, text->GetFirstCaretIndex())) {
      parent->InsertBefore(text, Element);
    } else if (Position <= len) {
      TTextElement *left = nullptr, *right = nullptr;
      SplitTextAt(text, Position, left, right);
      // The split may hand back no left part; the original text node is then the point of
      // reference.
      parent->InsertAfter(left ? left : text, Element);
      Moved = true;
    } else {
      parent->InsertAfter(text, Element);
      Moved = true;
    }
  } else if (IsBreakNode(Target) || Position < 2) {
    parent->InsertBefore(Target, Element);
  } else {
    parent->InsertAfter(Target, Element);
    Moved = true;
  }
  return true;
}

// The element whose snapshot covers a block insertion. For a paragraph it is the parent, because
// the paragraph may be split and its second half becomes a new sibling. Null means there is no
// block to insert at.
TElement* THtmlEditorCore::BlockInsertionRoot() const {
  TElement* block = CaretBlock();
  if (!block || block == Document->DocumentElement()) return nullptr;
  if (InsIsParagraphLike(block, Utf8ToWide(DefaultParaTag)) && block->GetParentElement()) return block->GetParentElement();
  return block;
}

// Places Element by the caret's block: beside or between the halves of a paragraph, or among the
// children of a container. The caller saves the undo state first and gives up ownership only on
// true. A false answer can come after a text was already split, so the caller must still close or
// undo its step.
bool THtmlEditorCore::PlaceBlockAtCaret(TElement* Element, WStringView Tag) {
  TElement* block = CaretBlock();
  if (!block || block == Document->DocumentElement()) return false;
  const WString defTag = Utf8ToWide(DefaultParaTag);
  if (InsIsParagraphLike(block, defTag) && block->GetParentElement() && block != Document->Body) {
    TElement* outer = block->GetParentElement();
    if (!CanInsertTag(outer, Tag)) return false;
    if (IsBlankContent(block)) {
      // On an empty line the element goes before it; the caret stays.
      outer->InsertBefore(block, Element);
      return true;
    }
    // The end is tested before the start. A heading takes this way wherever the caret stands in
    // it, so it never reaches the splitting below.
    if (IsAtBlockEnd(block) || InsIsHeadingTag(block)) {
      // A heading is never split: what is inserted follows it.
      outer->InsertAfter(block, Element);
      return true;
    }
    if (IsAtBlockStart(block)) {
      outer->InsertBefore(block, Element);
      return true;
    }
    // SplitBlock needs a node to divide at and the side of it. After a text split that is the
    // right part, divided before it; without a right part it is the text itself, divided behind
    // it.
    TElement* split = nullptr;
    bool after = false;
    if (TTextElement* t = CaretTextElement(); t && !t->IsLineBreak()) {
      TTextElement *left = nullptr, *right = nullptr;
      SplitTextAt(t, CaretIndex, left, right);
      split = right ? right : t;
      after = !right;
    } else {
      split = CaretElement;
      after = CaretIndex >= 2;
    }
    TElement *newBlock = nullptr, *found = nullptr;
    if (!SplitBlock(block->Tag, split, after, newBlock, found) || !newBlock) return false;
    // Either half may be left without content by the split, so both are passed on for filling
    // before Element goes between them.
    FillEmptyBlock(*this, *Document, block);
    FillEmptyBlock(*this, *Document, newBlock);
    newBlock->GetParentElement()->InsertBefore(newBlock, Element);
    return true;
  }
  // A container of flow content: the element goes at the caret's place
  // among the container's children (a text directly inside is split).
  if (!CanInsertTag(block, Tag)) return false;
  // Element can only become a child of block, so its place is found relative to the direct child
  // that holds the caret, however deep the caret is.
  TElement* top = InsTopBelow(CaretElement, block);
  if (!top || top->GetParentElement() != block) return false;
  auto* t = dynamic_cast<TTextElement*>(CaretElement);
  // Only a text directly in the container is split. With the caret in a text inside an inline
  // element, that inline element stays whole and Element goes before or after it.
  if (t && t == top && !t->IsLineBreak() && CaretIndex > std::max(1, t->GetFirstCaretIndex()) &&
      CaretIndex <= int32_t(t->Content.size())) {
    TTextElement *left = nullptr, *right = nullptr;
    SplitTextAt(t, CaretIndex, left, right);
    block->InsertAfter(left ? left : t, Element);
    return true;
  }
  // Decides the side of top. In a cell holding <b>abc</b>, index 1 counts as the start and puts
  // Element before the b; index 3 puts it after. The walk back then clears the flag if something
  // not blank precedes the caret within top.
  bool atTopStart = true;
  if (t && !t->IsLineBreak()) atTopStart = CaretIndex <= std::max(1, t->GetFirstCaretIndex());
  else if (!IsBreakNode(CaretElement)) atTopStart = CaretIndex < 2;
  for (TElement* p = CaretElement->PreviousCaretElement(); atTopStart && p && InBlock(p, top);
       p = p->PreviousCaretElement())
    atTopStart = InsBlankText(p);
  if (atTopStart)
    block->InsertBefore(top, Element);
  else
    block->InsertAfter(top, Element);
  return true;
}

// ---- Horizontal rule ---------------------------------------------------------------------------

TElement* THtmlEditorCore::InsertHorizontalRule() {
  if (!Document || GetReadOnly()) return nullptr;
  if (!CaretElement) MoveCaretToDocumentEnd();
  // Still no caret after the move means the document has no caret stop at all, so the usual checks
  // around the caret cannot be used.
  if (!CaretElement) {
    // An empty document: the rule goes at the end of the body.
    TElement* body = Document->Body;
    if (!body || !CanInsertTag(body, u"hr")) return nullptr;
    SaveUndoState(body, THtUndoKind::ukGeneral);
    std::unique_ptr<TElement> h = Document->CreateElement(u"hr");
    TElement* hr = h.get();
    body->Append(h.release());
    DocumentChanged(true);
    FinishUndoStep();
    if (AfterChange) AfterChange();
    return hr;
  }
  if (!CanInsertAtCaret()) return nullptr;
  TElement* root = BlockInsertionRoot();
  if (!root) return nullptr;
  std::unique_ptr<TElement> h = Document->CreateElement(u"hr");
  TElement* hr = h.get();
  // The content model is asked before anything changes.
  TElement* block = CaretBlock();
  // The same receiver that PlaceBlockAtCaret will ask about: for a p inside a td it is the td, and
  // for a caret directly in the td it is the td too. A refusal here leaves no undo step behind.
  TElement* receiver = InsIsParagraphLike(block, Utf8ToWide(DefaultParaTag)) ? block->GetParentElement() : block;
  if (!CanInsertTag(receiver, u"hr")) return nullptr;
  SaveUndoState(root, THtUndoKind::ukGeneral);
  // On failure the unique_ptr still owns the rule and frees it on return. The step is closed all
  // the same, since a text may have been split on the way.
  if (!PlaceBlockAtCaret(hr, u"hr")) {
    DocumentChanged(true);
    FinishUndoStep();
    return nullptr;
  }
  h.release();
  RelayoutDocument();
  // A caret that stood before the rule goes to what follows it.
  if (CaretElement && CaretElement->OrderKey < hr->OrderKey)
    if (TElement* next = hr->NextCaretElement(); next && InBlock(next, root)) SetCaretToStart(next);
  // This applies only to a rule that is a direct child of the body; one at the end of a cell or
  // another container gets no extra paragraph.
  if (!hr->NextCaretElement() && Document->Body && hr->GetParentElement() == Document->Body) {
    // A rule at the document's end gets a paragraph after it to type in.
    std::unique_ptr<TElement> p = Document->CreateElement(Utf8ToWide(DefaultParaTag));
    TElement* para = p.get();
    Document->Body->InsertAfter(hr, p.release());
    std::unique_ptr<TTextElement> t = Document->CreateTextNode(u"");
    TTextElement* text = t.get();
    para->Append(t.release());
    text->SetTextKeepSpaces(WString(1, kNbsp));
    RelayoutDocument();
    SetCaretToStart(text);
  }
  SetModified(true);
  DocumentChanged(true);
  FinishUndoStep();
  // The optional callback comes last, so its handler meets a finished undo step and a caret
  // already in its new place.
  if (AfterChange) AfterChange();
  return hr;
}

// ---- Moving an element ------------------------------------------------------------------------

bool THtmlEditorCore::MoveElementTo(TElement* Element, TElement* Target, int32_t Position, bool& Moved) {
  // Element may be in the document already or newly made without a parent. A new one skips the
  // checks on its old place, and the tree takes it over on success.
  Moved = false;
  if (!Document || GetReadOnly() || !Element || !Target || !Target->GetParentElement()) return false;
  if (Element == Target || Target->IsDescendantOf(Element) || !IsEditable(Target) || !IsNotTablePart(Element))
    return false;
  if (Element->GetParentElement() && !IsEditable(Element)) return false;
  if (Target->FindAncestor(u"xtemplate") || !Document->Body || !Target->IsDescendantOf(Document->Body)) return false;
  if (Element->GetParentElement() && !Element->IsDescendantOf(Document->Body)) return false;
  if (!CanInsertTag(Target->GetParentElement(), Element->Tag)) return false;
  // A move changes two places, so the snapshot is taken at the common ancestor of both; a new
  // element changes only the target's parent.
  TElement* root = Element->GetParentElement() ? Target->GetCommonAncestor(Element) : Target->GetParentElement();
  if (!root || root->IsTextNode()) root = Target->GetParentElement();
  SaveUndoState(root, THtUndoKind::ukGeneral);
  if (!PlaceElementAt(Element, Target, Position, Moved)) return false;
  SetModified(true);
  DocumentChanged(true);
  FinishUndoStep();
  if (AfterChange) AfterChange();
  return true;
}

// ---- Footnotes ----------------------------------------------------------------------------------

TElement* THtmlEditorCore::InsertFootnote(const std::string& Text) {
  if (!Document || GetReadOnly()) return nullptr;
  if (!CaretElement) MoveCaretToDocumentEnd();
  TDocSelection& sel = Document->Selection;
  TElement* target = CaretElement;
  int32_t position = CaretIndex;
  TElement* root = nullptr;
  if (!sel.IsEmpty()) {
    // The footnote goes to the selection's end.
    target = sel.GetLastElement();
    // A text offset is used as it is. For other elements the offset counts from 0 and the position
    // from 1: offset 0 becomes 1, before the element, and offset 1 becomes 2, behind it.
    position = target && target->IsTextNode() ? sel.GetLastOffset() : sel.GetLastOffset() + 1;
    root = sel.GetCommonAncestor();
  }
  if (!target || !target->GetParentElement() || !IsEditable(target) || target->FindAncestor(u"xtemplate"))
    return nullptr;
  if (!CanInsertTag(target->GetParentElement(), u"span")) return nullptr;
  // The snapshot root must contain the target. A missing root, the document itself, a text or an
  // element not around the target is replaced by the target's parent, which is where the span
  // goes.
  if (!root || root == Document || root->IsTextNode() || !InBlock(target, root)) root = target->GetParentElement();
  SaveUndoState(root, THtUndoKind::ukGeneral);
  std::unique_ptr<TElement> s = Document->CreateElement(u"span");
  TElement* span = s.get();
  bool moved = false;
  if (!PlaceElementAt(span, target, position, moved)) return nullptr;
  s.release();
  span->SetAttributeValue(u"style", u"float:footnote");
  // A text child: the footnote's content is the escaped Text.
  if (!Text.empty()) span->Append(Document->CreateTextNode(Utf8ToWide(Text)).release());
  sel.Clear();
  SetModified(true);
  DocumentChanged(true);
  FinishUndoStep();
  if (AfterChange) AfterChange();
  return span;
}

// ---- Images ---------------------------------------------------------------------------------------

TElement* THtmlEditorCore::InsertImage(const std::string& Source, int32_t Width, int32_t Height,
                                       const std::string& Align) {
  if (!Document || GetReadOnly()) return nullptr;
  if (!CaretElement) MoveCaretToDocumentEnd();
  if (!CanInsertAtCaret() || !CanInsertTag(CaretElement->GetParentElement(), u"img")) return nullptr;
  // The parent is wide enough: the image goes in beside the caret element, and a split text leaves
  // both parts under the same parent.
  SaveUndoState(CaretElement->GetParentElement(), THtUndoKind::ukGeneral);
  std::unique_ptr<TElement> i = Document->CreateElement(u"img");
  TElement* img = i.get();
  bool after = false;
  const bool nonTextBefore = !CaretElement->IsTextNode() && CaretIndex < 2;
  if (!PlaceElementAt(img, CaretElement, CaretIndex, after)) return nullptr;
  i.release();
  // Set once in the tree: the element loads its source on the change.
  img->SetAttribute(u"src", Utf8ToWide(Source));
  if (!Align.empty()) img->SetAttribute(u"align", Utf8ToWide(Align));
  // A width or height of zero or less writes no attribute.
  if (Width > 0) img->SetAttribute(u"width", Utf8ToWide(std::to_string(Width)));
  if (Height > 0) img->SetAttribute(u"height", Utf8ToWide(std::to_string(Height)));
  SetModified(true);
  DocumentChanged(true);
  if (nonTextBefore) {
    // Before another caret stop the caret goes before the image.
    SetCaret(img, 1, true, false);
  } else if (after && Align.empty()) {
    // The image landed behind the caret's old place, so the caret steps over it. With an alignment
    // given, the caret is left where it was.
    MoveCaretRight();
  }
  FinishUndoStep();
  if (AfterChange) AfterChange();
  return img;
}

// Data wins over Source: any bytes are embedded as a data URL, and Source is used only when Data
// is empty. Unlike InsertImage, the caret moves on whenever the image landed behind it, whatever
// the style.
TElement* THtmlEditorCore::InsertImageData(std::span<const uint8_t> Data, const std::string& Source,
                                           const std::string& MimeType, const std::string& Style) {
  if (!Document || GetReadOnly()) return nullptr;
  if (!CaretElement) MoveCaretToDocumentEnd();
  if (!CanInsertAtCaret() || !CanInsertTag(CaretElement->GetParentElement(), u"img")) return nullptr;
  std::string src = Source;
  // A subtype that is empty or not a plain token is replaced by "bitmap", so the URL keeps its
  // form: "png" gives "data:image/png;base64,".
  if (!Data.empty())
    src = "data:image/" + (InsIsPlainTypeToken(MimeType) ? MimeType : std::string("bitmap")) + ";base64," +
          BytesToBase64(Data);
  SaveUndoState(CaretElement->GetParentElement(), THtUndoKind::ukGeneral);
  std::unique_ptr<TElement> i = Document->CreateElement(u"img");
  TElement* img = i.get();
  bool after = false;
  if (!PlaceElementAt(img, CaretElement, CaretIndex, after)) return nullptr;
  i.release();
  img->SetAttribute(u"src", Utf8ToWide(src));
  if (!Style.empty()) img->SetAttribute(u"style", Utf8ToWide(Style));
  SetModified(true);
  DocumentChanged(true);
  if (after) MoveCaretRight();
  FinishUndoStep();
  if (AfterChange) AfterChange();
  return img;
}

}  // namespace ht
