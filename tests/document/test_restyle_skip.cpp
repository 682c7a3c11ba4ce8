// The restyle pass enters only the subtrees that hold a marked element
// (nfDescendantRestyle) and passes over the others. After each kind of
// change the styles, fonts and boxes it leaves must equal those of a full
// restyle and layout of the same tree.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "css/htmlcss_style.h"
#include "document_test_util.h"
#include "render/htmldraw_text.h"

namespace ht {
namespace {

using doctest::ById;
using doctest::NewDocument;

using RestyleSkip = doctest::StyledDocumentTest;

constexpr const char16_t* kSkipSheet =
    u".big span{font-size:30px} li:first-child{color:#ff0000} .note{color:#0000ff} .wide{width:300px}";
constexpr const char16_t* kSkipPage =
    u"<html><body>"
    u"<div id=a><div id=a1><p id=a2>alpha <span id=a3>deep <b id=a4>deeper</b></span></p></div></div>"
    u"<div id=b><ul id=list><li id=l1>one</li><li id=l2>two</li></ul></div>"
    u"<div id=c><p id=c1>far away <i id=c2>text</i></p></div>"
    u"</body></html>";

// What a pass leaves per element in document order: the computed values
// that matter for layout and painting, the visibility, the box, and for
// text the font it measures with.
std::string StyleSnapshot(THtDocument& Doc) {
  std::string out;
  for (THtNode* n = Doc.GetNextNode(); n; n = n->GetNextNode()) {
    TElement* e = TElement::From(n);
    if (!e) continue;
    out += WideToUtf8(e->Tag) + "#" + WideToUtf8(e->GetId());
    if (TBaseElementStyle* s = e->GetStyle())
      out += " d" + std::to_string(int(s->Display)) + " c" + std::to_string(s->GetColor()) + " f" +
             std::to_string(s->FontSize);
    out += e->HasFlag(nfVisible) ? " v" : " -";
    out += " [" + std::to_string(e->BoxRect.Left) + "," + std::to_string(e->BoxRect.Top) + "," +
           std::to_string(e->BoxRect.Right) + "," + std::to_string(e->BoxRect.Bottom) + "]";
    if (auto* t = dynamic_cast<TTextElement*>(e); t && t->Font) out += " font" + std::to_string(t->Font->SizePx);
    out += "\n";
  }
  return out;
}

std::unique_ptr<THtDocument> LaidOutPage() {
  auto doc = NewDocument();
  doc->AddStyleText(kSkipSheet);
  doc->Parse(kSkipPage);
  doc->LayoutSize(600, 400);
  return doc;
}

// Restyles and lays out after the change, then compares with a full
// restyle and layout of the same tree.
void ExpectSameAsFullPass(THtDocument& Doc) {
  Doc.UpdateStyles();
  Doc.LayoutSize(600, 400);
  const std::string incremental = StyleSnapshot(Doc);
  Doc.SetStyleCalculated(false);
  Doc.UpdateStyles();
  Doc.LayoutSize(600, 400);
  EXPECT_EQ(incremental, StyleSnapshot(Doc));
}

TEST_F(RestyleSkip, ChangesInsideCleanSubtreesAreFound) {
  struct Case {
    const char* Name;
    std::function<void(THtDocument&)> Change;
  } cases[] = {
      {"style attribute deep inside", [](THtDocument& D) { ById(D, u"a4")->SetStyleAttr(u"color:#00ff00;font-size:40px"); }},
      {"class on an ancestor", [](THtDocument& D) { ById(D, u"a1")->AddClass(u"big"); }},
      {"class removed again",
       [](THtDocument& D) {
         ById(D, u"a1")->AddClass(u"big");
         D.UpdateStyles();
         ById(D, u"a1")->RemoveClass(u"big");
       }},
      {"inserted subtree", [](THtDocument& D) { ById(D, u"c1")->AppendHTML(u"<ul><li class=note>new <b>item</b></li></ul>"); }},
      {"new first child takes :first-child",
       [](THtDocument& D) {
         TElement* list = ById(D, u"list");
         std::unique_ptr<TElement> li = D.CreateElement(u"li");
         li->SetAttribute(u"id", u"l0");
         TElement* placed = li.get();
         list->Prepend(li.release());
         placed->AppendHTML(u"zero");
       }},
      {"width attribute of a block", [](THtDocument& D) { ById(D, u"b")->AddClass(u"wide"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = LaidOutPage();
    c.Change(*doc);
    ExpectSameAsFullPass(*doc);
  }
}

TEST_F(RestyleSkip, CleanSubtreesAreNotEntered) {
  auto doc = LaidOutPage();
  auto* far = dynamic_cast<TTextElement*>(ById(*doc, u"c2")->GetChildNodes(0));
  ASSERT_NE(far, nullptr);
  far->TextFlags &= ~TTextElement::tfStyleChanged;  // as after the font is renewed
  ById(*doc, u"a4")->SetStyleAttr(u"color:#00ff00");
  doc->StyledElements = 0;
  doc->UpdateStyles();
  EXPECT_EQ(doc->StyledElements, 1);
  EXPECT_EQ(ById(*doc, u"a4")->Style->GetColor(), 0xFF00FF00u);
  // The text in the other subtree was not visited (a visit renews its font).
  EXPECT_EQ(far->TextFlags & TTextElement::tfStyleChanged, 0);
  // Nothing stays marked after the pass.
  for (THtNode* n = doc.get(); n; n = n->GetNextNode())
    if (TElement* e = TElement::From(n)) {
      EXPECT_FALSE(e->HasFlag(nfDescendantRestyle)) << WideToUtf8(e->GetId());
    }
}

TEST_F(RestyleSkip, ZoomChangeRenewsEveryFont) {
  auto doc = LaidOutPage();
  auto* far = dynamic_cast<TTextElement*>(ById(*doc, u"c2")->GetChildNodes(0));
  ASSERT_NE(far, nullptr);
  far->TextFlags &= ~TTextElement::tfStyleChanged;  // as after the font is renewed
  doc->Zoom = 2;
  // A small change elsewhere: the pass after the zoom change still visits
  // every element, so that all text renews its font for the zoom (the
  // mark that makes its next measure take the zoomed font).
  ById(*doc, u"a4")->SetStyleAttr(u"color:#00ff00");
  doc->UpdateStyles();
  EXPECT_NE(far->TextFlags & TTextElement::tfStyleChanged, 0);
  // The next pass at the same zoom passes over it again.
  far->TextFlags &= ~TTextElement::tfStyleChanged;
  ById(*doc, u"a4")->SetStyleAttr(u"color:#0000ff");
  doc->UpdateStyles();
  EXPECT_EQ(far->TextFlags & TTextElement::tfStyleChanged, 0);
  ExpectSameAsFullPass(*doc);
}

}  // namespace
}  // namespace ht
