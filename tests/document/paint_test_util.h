// A parsed and styled document on a recording canvas, for the tests of the
// box decoration painters: elements get their boxes by hand (there is no
// layout yet), are painted, and the drawing records read back as text.
#pragma once

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "canvas/htcanvas_metacanvas.h"
#include "css/htmlcss_defaults.h"
#include "document/htmldraw_global.h"
#include "document_test_util.h"
#include "tests/document/box_placement.h"
#include "tests/canvas/meta_test_util.h"

namespace ht::painttest {

inline std::string Num(float v) { return fmt::format("{:g}", v); }
inline std::string Rect(float x, float y, float w, float h) {
  return fmt::format("{},{} {}x{}", Num(x), Num(y), Num(w), Num(h));
}
inline std::string DashOf(const THtPen* pen) {
  return pen && pen->GetDashStyle() != THtDashStyle::kDashSolid ? fmt::format(" dash{}", int(pen->GetDashStyle())) : "";
}

// One line per record: its kind, geometry and colours.
inline std::string DescribeRecord(THtMetaCanvasRec& rec) {
  if (auto* r = dynamic_cast<THtMetaRectRec*>(&rec)) {
    std::string s = fmt::format("{}{} {}", r->HasPen ? "stroke" : "fill", r->Rounded ? "round" : "rect",
                                Rect(r->X, r->Y, r->W, r->H));
    if (r->Rounded) s += fmt::format(" r{},{}", Num(r->RX), Num(r->RY));
    if (r->HasPen) s += fmt::format(" {} w{}{}", test::Hex(r->PenColor), Num(r->PenWidth), DashOf(r->Pen.get()));
    if (r->HasBrush) s += " " + (r->Brush ? std::string("gradient") : test::Hex(r->BrushColor));
    return s;
  }
  if (auto* p = dynamic_cast<THtMetaPathRec*>(&rec)) {
    const std::string path = test::Describe(*p->Path->GetMirror());
    if (!p->Fill) return fmt::format("strokepath {} w{}{} {}", test::Hex(p->Pen->GetColor()), Num(p->Pen->GetWidth()),
                                     DashOf(p->Pen.get()), path);
    const THtBrush& b = *p->Brush;
    if (b.BrushKind == THtBrush::kSolid) return fmt::format("fillpath {} {}", test::Hex(b.GetColor()), path);
    std::string stops;
    for (size_t i = 0; i < b.StopPositions.size(); ++i)
      stops += fmt::format(" {}@{}", test::Hex(b.StopColors[i]), Num(b.StopPositions[i]));
    if (b.BrushKind == THtBrush::kRadial)
      return fmt::format("radial c{},{} r{:.1f}{} {}", Num(b.RadialParams[2]), Num(b.RadialParams[3]),
                         b.RadialParams[6], stops, path);
    return fmt::format("linear a{}{} {}", Num(b.Angle), stops, path);
  }
  if (auto* l = dynamic_cast<THtMetaLineRec*>(&rec))
    return fmt::format("line {},{} {},{} {} w{}{}", Num(l->X1), Num(l->Y1), Num(l->X2), Num(l->Y2),
                       test::Hex(l->Pen->GetColor()), Num(l->Pen->GetWidth()), DashOf(l->Pen.get()));
  if (auto* e = dynamic_cast<THtMetaEllipseRec*>(&rec))
    return fmt::format("{}ellipse {} {}", e->Pen ? "stroke" : "fill", Rect(e->X, e->Y, e->W, e->H),
                       test::Hex(e->Pen ? e->Pen->GetColor() : e->Brush->GetColor()));
  if (auto* s = dynamic_cast<THtMetaShadowRec*>(&rec)) {
    const THtShadowParams& p = s->Params;
    return fmt::format("shadow {} r{} k{} off{},{} blur{} {} bg{} a{}{}{}{}",
                       Rect(p.Rect.Left, p.Rect.Top, RectFWidth(p.Rect), RectFHeight(p.Rect)), Num(p.Radius),
                       int(p.Kind), Num(p.OffsetX), Num(p.OffsetY), Num(p.Blur), test::Hex(p.Color),
                       test::Hex(p.BackgroundColor), int(p.Alpha), p.Inset ? " inset" : "",
                       p.OpaqueBackground ? " opaque" : "", s->PathData.empty() ? "" : " path");
  }
  if (auto* f = dynamic_cast<THtMetaFillImageRec*>(&rec))
    return fmt::format("fillimage {} {}x{} o{}", Rect(f->DestRect.Left, f->DestRect.Top, RectFWidth(f->DestRect),
                                                     RectFHeight(f->DestRect)),
                       f->Image ? f->Image->Width : 0, f->Image ? f->Image->Height : 0, Num(f->Opacity));
  if (auto* c = dynamic_cast<THtMetaClipRec*>(&rec))
    return c->Path ? "clip " + test::Describe(*c->Path->GetMirror())
                   : "clip " + Rect(c->Rect.Left, c->Rect.Top, RectFWidth(c->Rect), RectFHeight(c->Rect));
  if (auto* st = dynamic_cast<THtMetaStateRec*>(&rec)) return st->Save ? "save" : "restore";
  if (auto* aa = dynamic_cast<THtMetaAntialiasRec*>(&rec)) return aa->On ? "aa on" : "aa off";
  if (auto* t = dynamic_cast<THtMetaTextRec*>(&rec))
    return fmt::format("text \"{}\" at {},{} {}", WideToUtf8(t->Text), Num(t->Rect.Left), Num(t->Rect.Top),
                       test::Hex(t->Style.Color));
  return typeid(rec).name();
}

class PaintTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit()}); }
  static void TearDownTestSuite() { HtFinalize(); }

  // A document of Body on the recording canvas, recording into a fresh list
  // over an 800 x 600 view.
  // Doc: a document of the recording class made by the caller.
  void Load(const std::u16string& Body, const std::u16string& Sheet = u"", std::unique_ptr<THtDocument> ADoc = nullptr) {
    Doc = ADoc ? std::move(ADoc) : std::make_unique<THtDocument>(&MetaClass(), true);
    Seen = 0;
    if (!Sheet.empty()) Doc->AddStyleText(Sheet);
    Doc->Parse(u"<html><body>" + Body + u"</body></html>");
    test::BeginRecording(*Doc->Canvas, {0, 0, 800, 600});
  }
  // The element with Id, given the border box (X, Y, W, H) with its own
  // border widths and paddings, as layout would.
  TElement* Place(const char16_t* Id, float X, float Y, float W, float H) {
    TElement* e = nullptr;
    for (THtNode* n = Doc->GetNextNode(); n && !e; n = n->GetNextNode())
      if (auto* el = dynamic_cast<TElement*>(n); el && !el->IsTextNode() && el->GetId() == Id) e = el;
    EXPECT_NE(e, nullptr) << WideToUtf8(Id);
    if (!e) return nullptr;
    PlaceBox(*e, X, Y, W, H);
    return e;
  }
  // The records made since the last call, one line each; changes of the
  // anti-aliasing setting only when asked for.
  std::vector<std::string> Records(bool WithAntialias = false) {
    auto& canvas = static_cast<THtMetaCanvas&>(*Doc->Canvas);
    std::vector<std::string> out;
    for (int32_t i = Seen; i < canvas.MetaList->GetCount(); ++i) {
      THtMetaCanvasRec& rec = canvas.MetaList->GetItem(i);
      if (WithAntialias || !dynamic_cast<THtMetaAntialiasRec*>(&rec)) out.push_back(DescribeRecord(rec));
    }
    Seen = canvas.MetaList->GetCount();
    return out;
  }
  static const test::TTestMetaClass& MetaClass() {
    static const test::TTestMetaClass cls(test::PlainLogClass());
    return cls;
  }

  // The context the document's paint pass paints with.
  TPaintContext Ctx() { return Doc->StartPaintContext(); }

  std::unique_ptr<THtDocument> Doc;
  int32_t Seen = 0;
};

}  // namespace ht::painttest
