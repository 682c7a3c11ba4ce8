// Point queries of laid-out, painted fixture pages: the caret position,
// the line block and the elements under a point, also in right-to-left
// text and on empty blocks; and elements by id.
#include <gtest/gtest.h>

#include "base/htutils_strings.h"
#include "canvas/htcanvas_types.h"
#include "tests/render/text/selection_fixture.h"

namespace ht {
namespace {

using HostQueryTest = SelectionPageTest;

// The document point just right of the caret before character Index.
TPointF CaretPoint(TTextElement& T, int32_t Index, float Dx = 1) {
  TRectF r;
  T.GetCaretRect(Index, r);
  return {r.Left + Dx, r.Top + 5};
}

TEST_F(HostQueryTest, CaretPositionsOfText) {
  Load("<p>Hello world</p><p dir=rtl>\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D abc</p>");
  TTextElement* hello = Text(u"Hello");
  ASSERT_NE(hello, nullptr);
  for (int32_t k = 1; k <= 11; ++k) {
    const TPointF p = CaretPoint(*hello, k);
    int32_t offset = -1;
    TElement* e = nullptr;
    Doc->CaretPosAtPoint(p.X, p.Y, offset, e);
    EXPECT_EQ(e, hello) << k;
    EXPECT_EQ(offset, k) << k;
  }
  // Right of the text on its line: the end of the line.
  int32_t offset = 0;
  TElement* e = nullptr;
  Doc->CaretPosAtPoint(300, CaretPoint(*hello, 1).Y, offset, e);
  EXPECT_EQ(e, hello);
  EXPECT_EQ(offset, 12);
  // Right-to-left text: its first character is at the right end.
  TTextElement* rtl = Text(u"abc");
  ASSERT_NE(rtl, nullptr);
  const TRectF first = rtl->LineBlocks.front()->GetRect();
  Doc->CaretPosAtPoint(first.Right - 1, first.Top + 5, offset, e);
  EXPECT_EQ(e, rtl);
  EXPECT_EQ(offset, 1);
}

TEST_F(HostQueryTest, CaretPositionsOnImagesAndEmptyBlocks) {
  Load("<p id=p>x<img id=img src=checker.png width=16 height=16>y</p><p id=empty></p><div id=d>after</div>");
  TElement* img = Id(u"img");
  const TRectF r = img->LineBlocks.front()->GetRect();
  int32_t offset = -1;
  TElement* e = nullptr;
  Doc->CaretPosAtPoint(r.Left + 8, r.Top + 8, offset, e);
  EXPECT_EQ(e, img);
  EXPECT_EQ(offset, 0);
  // Below all content: the nearest block of the page, never a crash.
  Doc->CaretPosAtPoint(10, 190, offset, e);
  EXPECT_NE(e, nullptr);
  // The line block under a point, filtered by tag.
  EXPECT_EQ(Doc->LineBlockAtPoint(u"img", u"", r.Left + 8, r.Top + 8), img->LineBlocks.front().get());
  EXPECT_EQ(Doc->LineBlockAtPoint(u"div", u"", r.Left + 8, r.Top + 8), nullptr);
  // Below all content lies the body, which reaches the viewport's bottom in
  // quirks mode.
  const THtLineBlock* below = Doc->LineBlockAtPoint(u"", u"", 390, 190);
  ASSERT_NE(below, nullptr);
  ASSERT_NE(below->Element, nullptr);
  EXPECT_EQ(below->Element->Tag, u"body");
  EXPECT_EQ(Doc->LineBlockAtPoint(u"p", u"", 390, 190), nullptr);
}

TEST_F(HostQueryTest, ElementsAtPointTopmostFirst) {
  Load("<div id=outer style='height:60px;padding:10px'><div id=inner style='height:20px'>in</div></div>"
       "<div id=abs style='position:absolute;z-index:2;left:0;top:0;width:50px;height:50px'></div>");
  const TRectF inner = Text(u"in")->LineBlocks.front()->GetRect();
  std::vector<TElement*> hits = Doc->GetElementsAtPoint(int32_t(inner.Left + 2), int32_t(inner.Top + 2));
  ASSERT_GE(hits.size(), 3u);
  EXPECT_EQ(hits[0], Id(u"abs"));
  EXPECT_EQ(hits[1], Id(u"inner"));
  EXPECT_EQ(hits[2], Id(u"outer"));
  hits = Doc->GetElementsAtPoint(300, 50);
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(hits[0], Id(u"outer"));
}

TEST_F(HostQueryTest, ElementsById) {
  Load("<p id=a>1</p><p id=b>2</p><p id=a>3</p>");
  TElement* a = Id(u"a");
  ASSERT_NE(a, nullptr);
  // The start element itself is not tested.
  EXPECT_NE(Doc->GetElementById(a, u"a"), a);
  EXPECT_EQ(Doc->GetElementById(a, u"a"), TElement::From(Text(u"3")->Parent));
  std::vector<TElement*> all;
  Doc->GetElementsById(nullptr, u"a", all);
  EXPECT_EQ(all.size(), 2u);
}

// A family an @font-face rule declares: its text takes the font registered
// under the generated name (a document-format hook names it, else the
// family goes by its name), whatever the letter case it is asked in.
TEST_F(HostQueryTest, FontFaceFamiliesResolveToTheirRegisteredNames) {
  for (const bool hook : {false, true}) {
    SCOPED_TRACE(hook ? "with the hook" : "without the hook");
    if (hook) HtSetDocumentFormatQualifier(std::make_shared<IHtDocumentFormatQualifier>());
    Load("<p id=a>face</p><p>plain</p>",
         "@font-face{font-family:'Web Face';src:url(data:font/ttf;base64,AAEAAA==)} #a{font-family:'web FACE'}");
    HtSetDocumentFormatQualifier(nullptr);
    const WString name = Doc->ResolveFontFamily(u"WEB face");
    EXPECT_EQ(name.starts_with(u'F') && name.size() == 31, hook) << WideToUtf8(name);
    if (!hook) {
      EXPECT_EQ(name, u"web face");
    }
    ASSERT_NE(Text(u"face")->Font, nullptr);
    EXPECT_EQ(Text(u"face")->Font->Name, name);
    EXPECT_EQ(Text(u"plain")->Font->Name, u"Liberation Sans");
    EXPECT_EQ(Doc->ResolveFontFamily(u"Liberation Sans"), u"Liberation Sans");
  }
}

}  // namespace
}  // namespace ht
