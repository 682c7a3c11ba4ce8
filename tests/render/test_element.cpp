// The element core against a minimal document: construction, the small
// walks, change notices and the resize references.
#include <gtest/gtest.h>

#include "render/htmldraw.h"
#include "tests/render/stub_document.h"
#include "render/htmldraw_elemstyle.h"
#include "render/htmldraw_text.h"
#include "markup/htmlpars_nodelist.h"

namespace ht {
namespace {

// Tests the element core on a document that does just enough to be observed. It numbers nodes from
// 1 and records the elements whose destruction is reported to it. Tests build a tree through Add,
// change or remove nodes, then compare the walks, styles and recorded notices.
class TTestDocument : public TStubDocument {
 public:
  int32_t Counter = 1;
  std::vector<TElement*> Destroyed;
  int32_t NextNodeNumber() override { return Counter++; }
  void ElementDestroyed(TElement* E) override { Destroyed.push_back(E); }

  template <class T = TElement>
  T* Add(TElement* Parent, const char16_t* Tag, const char16_t* Text = u"") {
    auto* e = static_cast<T*>(Parent->AddChild(&T::ClassInfo()));
    e->SetTag(Tag);
    e->Content = Text;
    return e;
  }
};

TEST(ElementCore, FreshElement) {
  TElement e;
  EXPECT_EQ(e.GetTransform().Kind, THtMatrixKind::kIdentity);
  EXPECT_EQ(e.GetTransform().M11, 1);
  EXPECT_TRUE(e.LineBlocks.empty());
  ASSERT_NE(e.GetStyle(), nullptr);
  EXPECT_EQ(&e.GetStyle()->ClassType(), &TElementStyle::ClassInfo());
  EXPECT_EQ(e.Document, nullptr);
  // Without a parent to ask, the last argument comes back as the result.
  EXPECT_EQ(e.NotifyParent(nullptr, 1, 42), 42);
}

TEST(ElementCore, NonBlankSiblings) {
  TTestDocument doc;
  TElement* p = doc.Add(&doc.Root, u"p");
  TElement* first = doc.Add(p, u"b");
  doc.Add<TTextElement>(p, u"", u"  \n ");
  TTextElement* br = doc.Add<TTextElement>(p, u"br", u"\n");
  // The walks from first and after must pass over both the blank text and this flagged break to
  // reach each other.
  br->Flags |= NodeFlagMask(nfLineBreak);
  TElement* after = doc.Add(p, u"i");
  TTextElement* text = doc.Add<TTextElement>(p, u"", u" x ");
  EXPECT_EQ(first->NextNonBlankSibling(), after);
  EXPECT_EQ(after->NextNonBlankSibling(), text);
  EXPECT_EQ(after->PreviousNonBlankSibling(), first);
  EXPECT_EQ(text->NextNonBlankSibling(), nullptr);
  EXPECT_EQ(first->GetCommonAncestor(text), p);
  // Text nodes made by a parent share its style object.
  EXPECT_EQ(text->GetStyle(), p->GetStyle());
  EXPECT_NE(after->GetStyle(), p->GetStyle());
}

TEST(ElementCore, ResizeAndDestroyNotices) {
  TTestDocument doc;
  TElement* a = doc.Add(&doc.Root, u"div");
  TElement* b = doc.Add(&doc.Root, u"div");
  doc.ActiveElement = a;
  a->SetResizeWidth(120);
  EXPECT_EQ(a->GetResizeWidth(), 120);
  EXPECT_EQ(b->GetResizeWidth(), 0);
  doc.Root.RemoveChild(b);
  ASSERT_EQ(doc.Destroyed.size(), 1u);
  // The element is already freed here, so only its address may be compared.
  EXPECT_EQ(doc.Destroyed[0], b);
  doc.Destroyed.clear();
  // Once the document is marked as being destroyed, removing an element sends no notice.
  doc.Destroying = true;
  doc.Root.RemoveChild(a);
  EXPECT_TRUE(doc.Destroyed.empty());
}

TEST(ElementCore, ZLevelsStaySortedAndUnique) {
  TElement e;
  // The repeated 5 and 0 are dropped and -2 moves to the front, which gives -2, 0, 3, 5.
  for (int32_t z : {0, 5, -2, 5, 0, 3}) e.AddZLevel(z);
  EXPECT_EQ(e.ZLevels(), (std::vector<int32_t>{-2, 0, 3, 5}));
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

TEST(ElementCore, DeepTreesAreFreedWithoutDeepRecursion) {
  TTestDocument doc;
  TElement* e = &doc.Root;
  for (int i = 0; i < 200000; ++i) e = doc.Add(e, u"div");
  // Removing the outermost div frees the whole chain below it. One nested destructor call per
  // level would need 200000 stack frames.
  doc.Root.RemoveChild(doc.Root.GetChild(0));
  EXPECT_EQ(doc.Destroyed.size(), 200000u);
}

}  // namespace
}  // namespace ht
