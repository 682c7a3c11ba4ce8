// The element paint pass on the recording canvas: stacking by z level,
// opacity and visibility, overflow clips, culling, the order of shadows and
// backgrounds, text blocks and merged text runs. Boxes and line blocks are
// placed by hand, as layout would.
#include "paint_test_util.h"

#include <fmt/ranges.h>

#include "render/htmldraw_text.h"

namespace ht {
namespace {

using painttest::PaintTest;
using Lines = std::vector<std::string>;

// The recording class with capability bits of its own.
class TCapsMetaClass : public test::TTestMetaClass {
 public:
  TCapsMetaClass(const THtCanvasClass& Playback, uint16_t ACaps) : TTestMetaClass(Playback), Caps(ACaps) {}
  uint16_t Capabilities() const override { return Caps; }
  uint16_t Caps;
};

class PassPaint : public PaintTest {
 protected:
  TElement* Find(const char16_t* Id) {
    for (THtNode* n = Doc->GetNextNode(); n; n = n->GetNextNode())
      if (auto* el = dynamic_cast<TElement*>(n); el && !el->IsTextNode() && el->GetId() == Id) return el;
    ADD_FAILURE() << WideToUtf8(Id);
    return nullptr;
  }
  // A block-level line block of Child in Parent's flow.
  static THtLineBlock* AddBlock(TElement& Parent, TElement& Child, uint32_t Flags = lbBlockLevel) {
    TFlow& flow = Parent.EnsureFlow();
    flow.Bounds = {-1000, -1000, 5000, 5000};
    Child.LineBlocks.push_back(std::make_unique<THtLineBlock>(&Child));
    THtLineBlock* b = Child.LineBlocks.back().get();
    b->Flags = Flags;
    b->Flow = &flow;
    if (flow.LastBlock) flow.LastBlock->SetNext(b);
    else flow.FirstBlock = b;
    flow.LastBlock = b;
    Child.SetFlag(nfVisible, true);
    return b;
  }
  // Every element child of E (recursively) as a block of its parent's
  // flow, with its parent as containing block and its layer fixed up.
  void ChainTree(TElement& E) {
    for (int32_t i = 0, n = E.GetCount(); i < n; ++i)
      if (TElement* c = E.GetChildElement(i); c && !c->IsTextNode()) {
        AddBlock(E, *c);
        c->ContainingBlock = &E;
        c->FixupStyle();
        ChainTree(*c);
      }
  }
  // Element Id at level Z of its layer, as the cascade gives a declared
  // z-index once containing blocks are known.
  void Level(const char16_t* Id, int32_t Z) {
    TElement* e = Find(Id);
    e->Style->ZIndex = Z;
    TElement* layer = e->GetParentElement();
    while (!layer->HasFlag(nfOwnLayer)) layer = layer->GetParentElement();
    layer->AddZLevel(Z);
  }
  // A text block of the text child T of E at (X, Y), W wide.
  static THtLineBlock* AddText(TElement& E, TTextElement& T, float X, float W, int32_t Start, int32_t Len,
                               uint32_t Flags = lbText) {
    THtLineBlock* b = AddBlock(E, T, Flags);
    b->X = X, b->Y = 0, b->Width = W, b->Height = 16;
    b->Start = Start, b->Len = Len;
    return b;
  }
  void PaintAll() { Doc->PaintElement(nullptr, Ctx()); }
  // Only the fills of rectangles and texts.
  Lines Fills() {
    Lines out;
    for (std::string& r : Records())
      if (r.starts_with("fillrect") || r.starts_with("text") || r.starts_with("clip") || r == "save" ||
          r == "restore" || r.starts_with("shadow"))
        out.push_back(r);
    return out;
  }
};

TEST_F(PassPaint, StackingOrderByZLevel) {
  Load(u"<div id=a style='position:relative;z-index:2;background:#f00'></div>"
       u"<div id=b style='background:#0f0'></div>"
       u"<div id=c style='position:relative;z-index:-1;background:#00f'></div>");
  Place(u"a", 0, 0, 10, 10), Place(u"b", 0, 10, 10, 10), Place(u"c", 0, 20, 10, 10);
  ChainTree(*Doc);
  Level(u"a", 6), Level(u"c", -3);
  PaintAll();
  // Negative levels first, then the in-flow boxes, then positive levels.
  EXPECT_EQ(Fills(), (Lines{"fillrect 0,20 10x10 FF0000FF", "fillrect 0,10 10x10 FF00FF00",
                            "fillrect 0,0 10x10 FFFF0000"}));
}

TEST_F(PassPaint, OpacityAndVisibilityHideSubtrees) {
  struct Case {
    const char16_t* Style;
    Lines Expected;
  } cases[] = {
      {u"", {"fillrect 0,0 50x50 FFFF0000", "fillrect 5,5 10x10 8000FF00"}},
      {u"opacity:0", {}},
      {u"visibility:hidden", {}},
      // Half opacity halves the child's alpha too.
      {u"opacity:0.5", {"fillrect 0,0 50x50 80FF0000", "fillrect 5,5 10x10 4000FF00"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Style));
    Load(u"<div id=o style='background:#f00;" + std::u16string(c.Style) +
         u"'><div id=i style='background:#0f0;opacity:0.5'></div></div>");
    Place(u"o", 0, 0, 50, 50), Place(u"i", 5, 5, 10, 10);
    ChainTree(*Doc);
    PaintAll();
    EXPECT_EQ(Fills(), c.Expected);
  }
}

// A platform control that remembers whether it is shown.
class TShownControl : public THtPlatformControl {
 public:
  bool IsVisible() const override { return Shown; }
  void SetVisible(bool Visible) override { Shown = Visible; }
  bool Shown = true;
};

// A box made invisible paints nothing, yet the paint pass tells it so
// (Hide), and the controls it holds hide with it, without a new layout.
TEST_F(PassPaint, HiddenBoxesHideTheirControls) {
  Load(u"<div id=o style='visibility:hidden'><control id=c></control></div><control id=v></control>");
  Place(u"o", 0, 0, 50, 50), Place(u"c", 5, 5, 10, 10), Place(u"v", 0, 50, 10, 10);
  ChainTree(*Doc);
  // The visibility the cascade gives.
  Find(u"o")->SetFlag(nfVisible, false);
  Find(u"c")->SetFlag(nfVisible, false);
  const auto attach = [&](const char16_t* Id) {
    auto* e = dynamic_cast<TControlElement*>(Find(Id));
    EXPECT_NE(e, nullptr);
    auto control = std::make_unique<TShownControl>();
    TShownControl* c = control.get();
    if (e) e->Control = std::move(control);
    return c;
  };
  TShownControl* inside = attach(u"c");
  TShownControl* outside = attach(u"v");
  PaintAll();
  EXPECT_FALSE(inside->Shown);
  EXPECT_TRUE(outside->Shown);
}

TEST_F(PassPaint, OverflowClips) {
  struct Case {
    const char16_t* Style;
    float H;
    Lines Expected;
  } cases[] = {
      {u"overflow:hidden", 40,
       {"fillrect 0,0 100x40 FFFF0000", "save", "clip 0,0 100x40", "fillrect 10,10 200x200 FF00FF00", "restore"}},
      // Only the vertical axis clips: horizontally the clip is unbounded.
      {u"overflow-y:hidden", 40,
       {"fillrect 0,0 100x40 FFFF0000", "save", "clip -1e+06,0 2e+06x40", "fillrect 10,10 200x200 FF00FF00",
        "restore"}},
      // A clipped box of height 0 shows neither box nor content.
      {u"overflow:hidden", 0, {}},
      {u"", 40, {"fillrect 0,0 100x40 FFFF0000", "fillrect 10,10 200x200 FF00FF00"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Style));
    Load(u"<div id=o style='background:#f00;" + std::u16string(c.Style) +
         u"'><div id=i style='background:#0f0'></div></div>");
    Place(u"o", 0, 0, 100, c.H), Place(u"i", 10, 10, 200, 200);
    ChainTree(*Doc);
    PaintAll();
    EXPECT_EQ(Fills(), c.Expected);
  }
}

TEST_F(PassPaint, StaticClipDoesNotClipHigherLevels) {
  Load(u"<div id=o style='overflow:hidden'><div id=p style='position:relative;z-index:1;background:#0f0'></div>"
       u"<div id=q style='background:#00f'></div></div>");
  Place(u"o", 0, 0, 100, 40), Place(u"p", 10, 10, 200, 200), Place(u"q", 0, 0, 300, 10);
  ChainTree(*Doc);
  Level(u"p", 3);
  PaintAll();
  EXPECT_EQ(Fills(), (Lines{"save", "clip 0,0 100x40", "fillrect 0,0 300x10 FF0000FF", "restore",
                            "fillrect 10,10 200x200 FF00FF00"}));
}

TEST_F(PassPaint, CullingSkipsBoxesOutsideTheView) {
  Load(u"<div id=a style='background:#f00'></div><div id=b style='background:#0f0;overflow:hidden'>"
       u"<div id=c style='background:#00f'></div></div>");
  Place(u"a", 0, 900, 10, 10), Place(u"b", 0, 1000, 10, 10), Place(u"c", 0, 0, 10, 10);
  ChainTree(*Doc);
  std::vector<std::string> painted;
  Doc->OnPaintElement = [&](TElement* E) { painted.push_back(WideToUtf8(E->Tag)); };
  PaintAll();
  EXPECT_EQ(Fills(), Lines{});
  // The child of the clipped box outside the view is never reached.
  EXPECT_EQ(fmt::format("{}", fmt::join(painted, " ")), "html body div div");
}

TEST_F(PassPaint, ShadowsAroundTheBackground) {
  struct Case {
    const char16_t* Shadow;
    bool ShadowFirst;
  } cases[] = {{u"4px 4px 0 #000", true}, {u"inset 4px 4px 0 #000", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Shadow));
    Load(u"<div id=a style='background:#f00;box-shadow:" + std::u16string(c.Shadow) + u"'></div>");
    Place(u"a", 10, 10, 50, 50);
    ChainTree(*Doc);
    PaintAll();
    Lines got = Fills();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[c.ShadowFirst ? 0 : 1].substr(0, 6), "shadow");
    EXPECT_EQ(got[c.ShadowFirst ? 1 : 0], "fillrect 10,10 50x50 FFFF0000");
  }
}

// Many sibling layers of distinct levels: each box is entered about once,
// not once per level.
TEST_F(PassPaint, ManyLevelsPaintEachElementOnce) {
  constexpr int32_t kCount = 300;
  std::u16string body;
  for (int32_t i = 0; i < kCount; ++i)
    body += u"<div style='position:absolute;z-index:" + Utf8ToWide(std::to_string(kCount - i)) +
            u"' id=d" + Utf8ToWide(std::to_string(i)) + u"><p>x</p></div>";
  Load(body);
  ChainTree(*Doc);
  for (int32_t i = 0; i < kCount; ++i) Level(Utf8ToWide("d" + std::to_string(i)).c_str(), 3 * (kCount - i));
  int64_t calls = 0;
  Doc->OnPaintElement = [&](TElement*) { ++calls; };
  PaintAll();
  EXPECT_LE(calls, 3 * kCount + 10);
}

class TextPaint : public PassPaint {
 protected:
  // A paragraph of a plain and a bold word, each a text block, on a canvas
  // of the given capabilities; Style is the paragraph's style, then after a
  // bar the bold element's.
  void LoadWords(const std::u16string& Style, uint16_t Caps) {
    Class = std::make_unique<TCapsMetaClass>(test::PlainLogClass(), Caps);
    const size_t bar = Style.find(u'|');
    const std::u16string own = Style.substr(0, bar), bold = bar == Style.npos ? u"" : Style.substr(bar + 1);
    Load(u"<p id=p style='" + own + u"'>Hello <b style='" + bold + u"'>world</b></p>", u"",
         std::make_unique<THtDocument>(Class.get(), true));
    TElement* p = Place(u"p", 10, 20, 200, 16);
    ChainTree(*Doc);
    auto* hello = dynamic_cast<TTextElement*>(p->GetChildElement(0));
    TElement* b = p->GetChildElement(1);
    auto* world = dynamic_cast<TTextElement*>(b->GetChildElement(0));
    ASSERT_TRUE(hello && world);
    b->LineBlocks.clear();
    p->Flow->FirstBlock = p->Flow->LastBlock = nullptr;
    hello->DisplayText = u"Hello ";
    world->DisplayText = u"world";
    AddText(*p, *hello, 0, 35, 1, 5);
    AddText(*p, *hello, 35, 7, 6, 1, lbText | lbWhiteSpace);
    AddBlock(*p, *b, lbInlineStart);
    AddText(*p, *world, 42, 35, 1, 5);
  }
  std::unique_ptr<TCapsMetaClass> Class;
};

TEST_F(TextPaint, BlocksOrMergedRunsByCapability) {
  struct Case {
    uint16_t Caps;
    const char16_t* Style;
    Lines Expected;
  } cases[] = {
      // Block by block: the space is drawn with its word's element.
      {0, u"", {"text \"Hello\" at 10,20 FF000000", "text \"world\" at 52,20 FF000000"}},
      // Whole strings: a word and its space are one string; only text blocks
      // join, so the bold element's edge ends the run.
      {HtCanvasCaps::kLineText, u"", {"text \"Hello \" at 10,20 FF000000", "text \"world\" at 52,20 FF000000"}},
      // Prepared text objects (which the recording canvas draws as strings):
      // one run over both elements when they look alike, but the bold word's
      // style ends it.
      {HtCanvasCaps::kTextObjects, u"", {"text \"Hello \" at 10,20 FF000000", "text \"world\" at 52,20 FF000000"}},
      {HtCanvasCaps::kTextObjects, u"|font-weight:normal", {"text \"Hello world\" at 10,20 FF000000"}},
      // A hidden inline keeps its place but its text is not drawn, in a
      // merged run neither.
      {0, u"|visibility:hidden", {"text \"Hello\" at 10,20 FF000000"}},
      {HtCanvasCaps::kLineText, u"|visibility:hidden", {"text \"Hello \" at 10,20 FF000000"}},
      {HtCanvasCaps::kTextObjects, u"|font-weight:normal;visibility:hidden", {"text \"Hello \" at 10,20 FF000000"}},
      // Justified text is drawn word by word.
      {HtCanvasCaps::kTextObjects, u"text-align:justify",
       {"text \"Hello \" at 10,20 FF000000", "text \"world\" at 52,20 FF000000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("caps {} {}", c.Caps, WideToUtf8(c.Style)));
    LoadWords(c.Style, c.Caps);
    if (HasFailure()) return;
    PaintAll();
    EXPECT_EQ(Fills(), c.Expected);
  }
}

TEST_F(TextPaint, LongLineGathersOnlyItsShownWords) {
  // A line of 2,000 words (12,000 characters) on a canvas that draws whole
  // strings, over an 800 px view: the strings drawn hold the words the view
  // shows, whether the line starts at the view or far left of it.
  constexpr int32_t kWords = 2000;
  std::u16string text;
  for (int32_t i = 0; i < kWords; ++i) text += u"Hello ";
  for (float start : {0.0f, -40000.0f}) {
    SCOPED_TRACE(start);
    Class = std::make_unique<TCapsMetaClass>(test::PlainLogClass(), HtCanvasCaps::kLineText);
    Load(u"<p id=p>" + text + u"</p>", u"", std::make_unique<THtDocument>(Class.get(), true));
    TElement* p = Place(u"p", 10, 20, 200, 16);
    ChainTree(*Doc);
    auto* words = dynamic_cast<TTextElement*>(p->GetChildElement(0));
    ASSERT_TRUE(words);
    p->EnsureFlow().FirstBlock = p->EnsureFlow().LastBlock = nullptr;
    words->DisplayText = text;
    for (int32_t i = 0; i < kWords; ++i) {
      AddText(*p, *words, start + 42 * float(i), 35, 6 * i + 1, 5);
      AddText(*p, *words, start + 42 * float(i) + 35, 7, 6 * i + 6, 1, lbText | lbWhiteSpace);
    }
    PaintAll();
    Lines texts;
    size_t chars = 0;
    for (std::string& r : Fills())
      if (r.starts_with("text ")) chars += r.size(), texts.push_back(r);
    ASSERT_FALSE(texts.empty());
    EXPECT_TRUE(texts[0].starts_with("text \"Hello Hello Hello")) << texts[0].substr(0, 40);
    EXPECT_LT(chars, 1000u);
  }
}

}  // namespace
}  // namespace ht
