// Tree edits, order keys, the clean-up of destroyed elements and caret stops
// on a real document.
#include <gtest/gtest.h>

#include "document_test_util.h"
#include "canvas/htcanvas_fonts.h"
#include "canvas/htcanvas_metacanvas.h"
#include "css/htmlcss_defaults.h"
#include "markup/htmlpars_nodelist.h"

namespace ht {
namespace {

using doctest::Find;
using doctest::LayOut;
using doctest::NewDocument;

TEST(DocumentRegistry, TagsGetTheirElementClasses) {
  auto doc = NewDocument();
  struct {
    const char16_t* Tag;
    const THtNodeClass* Class;
  } cases[] = {
      {u"img", &TImageElement::ClassInfo()},       {u"iframe", &TIFrameElement::ClassInfo()},
      {u"doc-section", &TPageBreakElement::ClassInfo()}, {u"control", &TControlElement::ClassInfo()},
      {u"details", &TDetailsElement::ClassInfo()}, {u"br", &TTextElement::ClassInfo()},
      {u"", &TTextElement::ClassInfo()},           {u"unknown-tag", &TElement::ClassInfo()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(doc->GetNodeClass(c.Tag, nullptr), c.Class) << WideToUtf8(c.Tag);
    if (*c.Tag) {
      EXPECT_EQ(&doc->CreateElement(c.Tag)->ClassType(), c.Class) << WideToUtf8(c.Tag);
    }
  }
  // The parser builds from the registry.
  doc->Parse(u"<p>a<br><img src=x><table><tr><td>1</td></tr></table></p>");
  EXPECT_NE(dynamic_cast<TImageElement*>(doc->FindElement(u"img")), nullptr);
  auto* br = dynamic_cast<TTextElement*>(doc->FindElement(u"br"));
  ASSERT_NE(br, nullptr);
  EXPECT_TRUE(br->HasFlag(nfLineBreak));
}

TEST(DocumentCore, CanvasClassIsRequired) {
  HtSetDefaultCanvasClass(nullptr);
  try {
    THtDocument doc(nullptr);
    FAIL();
  } catch (const EHtException& e) {
    EXPECT_STREQ(e.what(), "No canvas class provided to HTML document");
  }
  HtSetDefaultCanvasClass(&THtCanvasClass::Base());
  THtDocument doc(nullptr);
  EXPECT_EQ(doc.CanvasClass, &THtCanvasClass::Base());
  HtSetDefaultCanvasClass(nullptr);
}

TEST(DocumentRegistry, DefaultAndTextClassesCanBeReplaced) {
  auto doc = NewDocument();
  RegisterElementClass(u"*", &TPageBreakElement::ClassInfo());
  RegisterElementClass(u"", &TImageElement::ClassInfo());
  RegisterElementClass(u"My-Tag", &TDetailsElement::ClassInfo());
  EXPECT_EQ(doc->GetNodeClass(u"anything", nullptr), &TPageBreakElement::ClassInfo());
  EXPECT_EQ(doc->GetNodeClass(u"", nullptr), &TImageElement::ClassInfo());
  EXPECT_EQ(doc->GetNodeClass(u"my-tag", nullptr), &TDetailsElement::ClassInfo());
  RegisterElementClass(u"*", &TElement::ClassInfo());
  RegisterElementClass(u"", &TTextElement::ClassInfo());
  EXPECT_EQ(doc->GetNodeClass(u"anything", nullptr), &TElement::ClassInfo());
}

TEST(DocumentCore, ScaleScrollAndScreenPoint) {
  auto doc = NewDocument();
  doc->SetDPI(192);
  EXPECT_FLOAT_EQ(doc->GetPixelScale(), 0.5f);
  doc->SetScrollTop(30);
  EXPECT_FLOAT_EQ(doc->LayoutContext.ScrollY, -30);
  EXPECT_FLOAT_EQ(doc->GetScrollTop(), 30);
  doc->Parse(u"<p>x</p>");
  TElement* p = Find(*doc, u"p");
  p->BoxRect = {10, 50, 110, 70};
  doc->Canvas->Scene.Zoom = 2;
  EXPECT_EQ(p->GetScreenPoint().X, 20);
  EXPECT_EQ(p->GetScreenPoint().Y, 40);  // (50 - 30) x 2
}

TEST(DocumentCore, SwitchingCanvasClasses) {
  static const THtCanvasClass other("TOtherCanvas", &THtCanvasClass::Base());
  THtDocument doc(&THtCanvasClass::Base(), true);
  THtFontCollection* own = doc.FontCollection;
  ASSERT_NE(own, nullptr);
  // Recording for the class it plays back on keeps fonts.
  doc.SetCanvasClass(&HtMetaCanvasClass());
  EXPECT_EQ(&doc.Canvas->ClassType(), &HtMetaCanvasClass());
  EXPECT_EQ(doc.FontCollection, own);
  doc.SetCanvasClass(&other);
  EXPECT_EQ(&doc.Canvas->ClassType(), &other);
  EXPECT_EQ(doc.FontCollection, other.FontCollection());
  EXPECT_EQ(doc.OwnedFonts, nullptr);
  EXPECT_THROW(doc.SetCanvasClass(nullptr), EHtException);
}

std::vector<int64_t> Keys(THtDocument& doc) {
  std::vector<int64_t> keys;
  for (TElement* e = doc.NextElement(); e; e = e->NextElement()) keys.push_back(e->OrderKey);
  return keys;
}

TEST(OrderKeys, NumberingAndMidpoints) {
  auto doc = NewDocument();
  TElement* a = static_cast<TElement*>(doc->Append(doc->CreateElement(u"a").release()));
  TElement* b = static_cast<TElement*>(doc->Append(doc->CreateElement(u"b").release()));
  doc->Append(doc->CreateElement(u"c").release());
  doc->RenumberNodes();
  EXPECT_EQ(Keys(*doc), (std::vector<int64_t>{10000, 20000, 30000}));
  TElement* x = static_cast<TElement*>(doc->InsertBefore(b, doc->CreateElement(u"x").release()));
  EXPECT_EQ(x->OrderKey, 15000);
  TElement* y = static_cast<TElement*>(doc->InsertBefore(x, doc->CreateElement(u"y").release()));
  EXPECT_EQ(y->OrderKey, 12500);
  // After the last node of the document: its key + 10000.
  TElement* z = static_cast<TElement*>(doc->Append(doc->CreateElement(u"z").release()));
  EXPECT_EQ(z->OrderKey, 40000);
  // Keys converge after about a dozen insertions at one place; the range is
  // then renumbered and document order stays exact.
  TElement* ref = a;
  for (int i = 0; i < 40; ++i) ref = static_cast<TElement*>(doc->InsertAfter(ref, doc->CreateElement(u"n").release()));
  for (int i = 0; i < 40; ++i) doc->InsertBefore(b, doc->CreateElement(u"m").release());
  std::vector<int64_t> keys = Keys(*doc);
  for (size_t i = 1; i < keys.size(); ++i) EXPECT_LT(keys[i - 1], keys[i]) << i;
  // A moved subtree takes keys inside its new place, its children too.
  TElement* c = static_cast<TElement*>(doc->FindChild(u"c"));
  c->Append(doc->CreateElement(u"c1").release());
  doc->InsertAfter(a, c);
  keys = Keys(*doc);
  for (size_t i = 1; i < keys.size(); ++i) EXPECT_LT(keys[i - 1], keys[i]) << i;
}

TEST(TreeEdits, ErrorsLeaveTheTreeAlone) {
  auto doc = NewDocument();
  doc->Parse(u"<div><p>one</p><p>two</p></div><span>s</span>");
  auto* div = Find(*doc, u"div");
  auto* span = Find(*doc, u"span");
  auto* p1 = static_cast<TElement*>(div->GetChild(0));
  for (bool after : {true, false}) {
    try {
      if (after)
        div->InsertAfter(span, p1);
      else
        div->InsertBefore(span, p1);
      FAIL();
    } catch (const EHtException& e) {
      EXPECT_STREQ(e.what(), "Element not found");
    }
    EXPECT_EQ(p1->Parent, div);
    EXPECT_EQ(div->GetCount(), 2);
  }
  // Appending a child again moves it to the end, it is not listed twice.
  div->Append(p1);
  EXPECT_EQ(div->GetCount(), 2);
  EXPECT_EQ(div->GetChild(1), p1);
  EXPECT_THROW(p1->Append(div), EHtException);
  // A text node shares the new parent's style; an element keeps its own.
  auto* text = span->GetChild(0);
  div->InsertAfter(nullptr, text);
  EXPECT_EQ(static_cast<TElement*>(text)->GetStyle(), div->GetStyle());
  div->InsertAfter(nullptr, span);
  EXPECT_NE(span->GetStyle(), div->GetStyle());
  EXPECT_TRUE(doc->TreeChanged);
}

TEST(TreeEdits, DestroyedElementsAreForgotten) {
  auto doc = NewDocument();
  doc->Parse(u"<div><p><b>bold</b></p><i>x</i></div>");
  auto* div = Find(*doc, u"div");
  auto* p = Find(*doc, u"p");
  auto* b = Find(*doc, u"b");
  auto* i = Find(*doc, u"i");
  doc->HoverElement = b;
  doc->PressedElement = p;
  doc->Mouse.DragElement = b;
  doc->ActiveElement = b;
  doc->MarkedTable = p;
  doc->Selection.StartElement = b;
  doc->Selection.EndElement = i;
  doc->EventQueue.push_back({b, i, "click"});
  doc->EventQueue.push_back({i, p, "click"});
  std::vector<TElement*> told;
  doc->OnElementDestroyed = [&](TElement* e) { told.push_back(e); };
  doc->NeedRelayout = false;
  div->RemoveChild(p);
  EXPECT_EQ(doc->HoverElement, div);
  EXPECT_EQ(doc->PressedElement, div);
  EXPECT_EQ(doc->Mouse.DragElement, nullptr);
  EXPECT_EQ(doc->ActiveElement, nullptr);
  EXPECT_EQ(doc->MarkedTable, nullptr);
  EXPECT_EQ(doc->Selection.StartElement, nullptr);
  EXPECT_EQ(doc->Selection.EndElement, nullptr);
  EXPECT_EQ(doc->EventQueue[0].Element, nullptr);
  EXPECT_EQ(doc->EventQueue[0].Target, i);
  EXPECT_EQ(doc->EventQueue[1].Target, nullptr);
  EXPECT_TRUE(doc->NeedRelayout);
  EXPECT_EQ(told.size(), 3u);  // p, b and b's text
}

// Freeing a parent of many texts (a block of lines parted by breaks, laid
// out) frees its children without searching the parent's list for each:
// whether the parent goes, its children are replaced or cleared, or the
// whole document goes, the node lists compare a handful of entries, not
// one per child. A single removal still finds its node (from the end).
class FreeManyChildren : public doctest::StyledDocumentTest {};

TEST_F(FreeManyChildren, NoSearchOfTheParentPerChild) {
  constexpr int kLines = 20000;
  enum TWay { wRemoveParent, wReplaceChildren, wClearChildren, wFreeDocument };
  for (TWay way : {wRemoveParent, wReplaceChildren, wClearChildren, wFreeDocument}) {
    SCOPED_TRACE(int(way));
    auto doc = NewDocument();
    std::u16string body = u"<div id=block>";
    for (int i = 0; i < kLines; ++i) body += u"line of text<br>";
    doc->Parse(u"<html><body>" + body + u"</div><p>after</p></body></html>");
    doc->LayoutSize(800, 600);
    TElement* block = doctest::ById(*doc, u"block");
    ASSERT_EQ(block->GetCount(), 2 * kLines);
    TElement* after = Find(*doc, u"p");
    const int64_t before = THtNodeList::EntriesCompared();
    switch (way) {
      case wRemoveParent: block->GetParentElement()->RemoveChild(block); break;
      case wReplaceChildren: block->SetInnerHTML(u"one line"); break;
      case wClearChildren: block->Nodes->Clear(); break;
      case wFreeDocument: doc.reset(); break;
    }
    EXPECT_LT(THtNodeList::EntriesCompared() - before, 64);
    if (!doc) continue;
    EXPECT_EQ(after->Tag, u"p");
    if (way != wRemoveParent) EXPECT_LE(block->GetCount(), 1);
    doc->LayoutSize(800, 600);
  }
}

TEST_F(FreeManyChildren, SingleRemovalsFindTheirNode) {
  auto doc = NewDocument();
  doc->Parse(u"<div>a<br>b<br>c<br>d</div>");
  auto* div = Find(*doc, u"div");
  const int64_t before = THtNodeList::EntriesCompared();
  div->RemoveChild(div->GetChildNodes(6));  // the last: found at once
  EXPECT_EQ(THtNodeList::EntriesCompared() - before, 1);
  div->RemoveChild(div->GetChildNodes(1));  // a br in the middle
  ASSERT_EQ(div->GetCount(), 5);
  EXPECT_EQ(div->GetText(), u"ab\nc\n");
  for (int32_t i = 0; i + 1 < div->GetCount(); ++i) EXPECT_EQ(div->GetChildNodes(i)->NextSibling, div->GetChildNodes(i + 1));
  EXPECT_EQ(div->GetChildNodes(4)->NextSibling, nullptr);
}

TEST(Navigation, DocumentOrderWalks) {
  auto doc = NewDocument();
  doc->Parse(u"<div><p>a<b>b</b></p><span>c</span></div>");
  auto* div = Find(*doc, u"div");
  auto* p = Find(*doc, u"p");
  auto* span = Find(*doc, u"span");
  EXPECT_EQ(div->NextElement(), p);
  EXPECT_EQ(p->PreviousElement(), div);
  EXPECT_EQ(span->PreviousElement(), doc->FindElement(u"b")->GetChild(0));
  EXPECT_EQ(span->GetChild(0)->GetNextNode(), nullptr);
  EXPECT_EQ(doc->PreviousElement(), nullptr);
  EXPECT_EQ(span->GetDocumentIndex(), 5);  // body div p b span
}

TEST(Navigation, CaretStops) {
  auto doc = NewDocument();
  doc->Parse(
      u"<span id=s>start</span><div id=blk>b</div><span id=abs>a</span><img id=img>"
      u"<span id=empty></span><span id=ib></span><span id=it></span>t");
  auto byId = [&](const char16_t* id) { return static_cast<TElement*>(doc->FindByAttribute(u"", u"id", id)); };
  using enum TDisplayStyle;
  TElement* start = static_cast<TElement*>(byId(u"s")->GetChild(0));
  LayOut(start, dsInline);
  LayOut(byId(u"blk"), dsBlock);
  LayOut(static_cast<TElement*>(byId(u"blk")->GetChild(0)), dsInline);
  byId(u"blk")->SetAttribute(u"x", u"1");
  LayOut(byId(u"abs"), dsInline);
  byId(u"abs")->Style->Position = TElementPosition::epAbsolute;
  LayOut(static_cast<TElement*>(byId(u"abs")->GetChild(0)), dsInline);
  LayOut(byId(u"img"), dsInline);
  auto* empty = doc->CreateTextNode(u"").release();
  byId(u"empty")->Append(empty);
  LayOut(empty, dsInline);
  LayOut(byId(u"ib"), dsInlineBlock);
  LayOut(byId(u"it"), dsInlineTable);
  // The text in the block is a caret stop in its own right.
  EXPECT_EQ(start->NextCaretElement(), byId(u"blk")->GetChild(0));
  EXPECT_EQ(byId(u"blk")->GetChild(0)->GetNextNode(), byId(u"abs"));
  // Past the absolutely positioned span (and its text, which shares its
  // style), the inline image and the empty text: the empty inline-block.
  EXPECT_EQ(byId(u"abs")->NextCaretElement(), byId(u"ib"));
  EXPECT_EQ(byId(u"ib")->NextCaretElement(), byId(u"it"));
  // Backwards an inline-table is passed over.
  TElement* tail = static_cast<TElement*>(doc->Body->GetLastLeaf());
  ASSERT_TRUE(tail->IsTextNode());
  EXPECT_EQ(tail->PreviousCaretElement(), byId(u"ib"));
  EXPECT_TRUE(byId(u"img")->IsCaretStop());
  // Floated, the same image is no caret stop.
  HtInitialize(nullptr, {&HtCssUnit()});
  {
    TCSSStyleSheet floating;
    floating.AddCSS(u"*{float:left}", 0);
    ASSERT_FALSE(floating.Sections.empty());
    TCSSWeightList list;
    for (TCSSValue* decl : floating.Sections[0]->ExpandedDeclarations) list.AddObject(0, decl);
    byId(u"img")->Style->AssignValues(list, false);
    EXPECT_FALSE(byId(u"img")->IsCaretStop());
    byId(u"img")->Style->ClearValues();
    EXPECT_TRUE(byId(u"img")->IsCaretStop());
  }
  HtFinalize();
  byId(u"img")->Style->Display = dsBlock;
  EXPECT_FALSE(byId(u"img")->IsCaretStop());
  EXPECT_FALSE(byId(u"ib")->IsCaretStop());
}

// The caret walks over a laid-out document, with the styles the cascade
// gives.
class CaretWalks : public doctest::StyledDocumentTest {
 protected:
  void Load(const char16_t* Html) {
    Doc = NewDocument();
    Doc->Parse(Html);
    Doc->UpdateStyles();
    Doc->LayoutSize(800, 600);
  }
  // The text node of the element with Id.
  TElement* TextOf(const char16_t* Id) {
    TElement* e = doctest::ById(*Doc, Id);
    EXPECT_NE(e, nullptr) << WideToUtf8(Id);
    TElement* t = e ? e->GetChildElement(0) : nullptr;
    EXPECT_TRUE(t && t->IsTextNode()) << WideToUtf8(Id);
    return t;
  }
  THtLineBlock* BlockOf(const char16_t* Id) {
    TElement* t = TextOf(Id);
    THtLineBlock* b = t ? t->GetFirstBlock() : nullptr;
    EXPECT_NE(b, nullptr) << WideToUtf8(Id);
    return b;
  }
  std::unique_ptr<THtDocument> Doc;
};

// An empty inline table (laid out as an inline block, since no table
// element stands behind it) stops the walk forwards but not backwards.
TEST_F(CaretWalks, EmptyInlineTableStopsOnlyForwards) {
  Load(u"<div><span id=s>s</span><span id=it style='display:inline-table'></span><span id=t>t</span></div>");
  TElement* table = doctest::ById(*Doc, u"it");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(TextOf(u"s")->NextCaretElement(), table);
  EXPECT_EQ(table->NextCaretElement(), TextOf(u"t"));
  EXPECT_EQ(TextOf(u"t")->PreviousCaretElement(), TextOf(u"s"));
  // An empty inline block stops both ways.
  Load(u"<div><span id=s>s</span><span id=ib style='display:inline-block'></span><span id=t>t</span></div>");
  EXPECT_EQ(TextOf(u"t")->PreviousCaretElement(), doctest::ById(*Doc, u"ib"));
}

// The caret walk over line blocks leaves out the text of floats and of
// absolutely positioned boxes, but still moves inside the box it starts in.
TEST_F(CaretWalks, CaretBlocksPassOverOutOfFlowText) {
  Load(u"<p><span id=a>aa</span><span id=f style='float:left'>ff</span>"
       u"<span id=p style='position:absolute'>pp</span><span id=b>bb</span></p>");
  EXPECT_EQ(BlockOf(u"a")->NextCaretBlock(), BlockOf(u"b"));
  EXPECT_EQ(BlockOf(u"b")->PreviousCaretBlock(), BlockOf(u"a"));
  EXPECT_EQ(BlockOf(u"f")->NextCaretBlock(), BlockOf(u"b"));
  Load(u"<p><span id=a>aa</span><span id=f style='float:left;width:200px'>f1<br>f2</span>"
       u"<span id=b>bb</span></p>");
  TElement* f = doctest::ById(*Doc, u"f");
  THtLineBlock* inside = BlockOf(u"f")->NextCaretBlock();
  ASSERT_NE(inside, nullptr);
  EXPECT_TRUE(inside->Element->IsDescendantOf(f));
  EXPECT_EQ(BlockOf(u"a")->NextCaretBlock(), BlockOf(u"b"));
}

TEST(Details, ClosedLaysOutOnlyItsSummary) {
  auto doc = NewDocument();
  doc->Parse(u"<details><summary>s</summary><p>hidden</p></details>");
  auto* d = dynamic_cast<TDetailsElement*>(doc->FindElement(u"details"));
  ASSERT_NE(d, nullptr);
  d->LayoutChildren();
  EXPECT_EQ(Find(*doc, u"p")->Style->Display, TDisplayStyle::dsNone);
  EXPECT_NE(Find(*doc, u"summary")->Style->Display, TDisplayStyle::dsNone);
  doc->NeedRepaint = false;
  d->Toggle();
  EXPECT_TRUE(d->IsOpen());
  EXPECT_TRUE(doc->NeedRepaint);
  d->Toggle();
  EXPECT_FALSE(d->IsOpen());
}

TEST(Details, OpenAttributeAndReopening) {
  auto doc = NewDocument();
  doc->Parse(u"<details open><summary>s</summary><p id=p>shown</p></details>");
  auto* d = dynamic_cast<TDetailsElement*>(doc->FindElement(u"details"));
  ASSERT_NE(d, nullptr);
  TElement* p = Find(*doc, u"p");
  const TDisplayStyle shown = p->Style->Display;
  ASSERT_NE(shown, TDisplayStyle::dsNone);
  // Open as written: its children are laid out, none is hidden.
  EXPECT_TRUE(d->IsOpen());
  d->LayoutChildren();
  EXPECT_EQ(p->Style->Display, shown);
  // Closed by a toggle: the paragraph is hidden.
  d->Toggle();
  EXPECT_FALSE(d->IsOpen());
  d->LayoutChildren();
  EXPECT_EQ(p->Style->Display, TDisplayStyle::dsNone);
  // Open again: the element is styled again, so the paragraph gets its
  // display back before the next layout.
  d->SetStyleCalculated(true);
  d->Toggle();
  EXPECT_TRUE(d->IsOpen());
  EXPECT_FALSE(d->GetStyleCalculated());
  doc->UpdateStyles();
  EXPECT_EQ(p->Style->Display, shown);
}

// Text has no style object of its own: it reads its parent's, which must be
// the parent's current one after a restyle, a move and an insertion, and
// text laid out again after a restyle takes the new colour.
TEST(TextStyle, TextReadsItsParentsCurrentStyle) {
  auto doc = NewDocument();
  doc->Parse(u"<div id=a>one <b id=b>two</b></div><p id=p>three</p>");
  doc->LayoutSize(400, 300);
  auto byId = [&](const char16_t* Id) { return static_cast<TElement*>(doc->FindByAttribute(u"", u"id", Id)); };
  auto textOf = [](TElement* E) {
    for (int32_t i = 0; i < E->GetCount(); ++i)
      if (TElement* c = E->GetChildElement(i); c && c->IsTextNode()) return static_cast<TTextElement*>(c);
    return static_cast<TTextElement*>(nullptr);
  };
  for (const char16_t* id : {u"a", u"b", u"p"}) {
    TTextElement* t = textOf(byId(id));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Style, nullptr);
    EXPECT_EQ(t->GetStyle(), byId(id)->GetStyle());
  }
  // A restyle of the parent.
  byId(u"a")->SetStyleAttr(u"color: #0000ff");
  doc->LayoutSize(400, 300);
  TTextElement* one = textOf(byId(u"a"));
  EXPECT_EQ(one->GetStyle(), byId(u"a")->GetStyle());
  EXPECT_EQ(one->Look().Color, byId(u"a")->GetStyle()->GetColor());
  EXPECT_EQ(textOf(byId(u"b"))->GetStyle(), byId(u"b")->GetStyle());
  // New text under new parents.
  byId(u"p")->SetInnerHTML(u"four <i id=i>five</i>");
  doc->LayoutSize(300, 300);
  EXPECT_EQ(textOf(byId(u"p"))->GetStyle(), byId(u"p")->GetStyle());
  EXPECT_EQ(textOf(byId(u"i"))->GetStyle(), byId(u"i")->GetStyle());
  EXPECT_FALSE(textOf(byId(u"i"))->LineBlocks.empty());
}

}  // namespace
}  // namespace ht
