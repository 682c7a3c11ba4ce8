/*
 * Checks the 2D affine matrix and the state kept around drawing. The matrix tests build a matrix
 * or change one in place, then compare its entries, its mapped points and its Kind, which has to
 * stay in step with the numbers after each operation. The scene tests follow one list of dirty
 * rectangles through adding, sharing, offsetting and scrolling. The last tests use process-wide
 * hooks, so they expect to find them empty and clear them again before they end.
 */
#include <gtest/gtest.h>

#include "canvas/htcanvas_contract.h"
#include "canvas/htcanvas_types.h"

using namespace ht;

namespace {

// The default tolerance absorbs float rounding from sine and cosine. The checks are non-fatal, so
// one failure still reports the other sides.
void ExpectRect(const TRectF& r, float l, float t, float rr, float b, float eps = 1e-4f) {
  EXPECT_NEAR(r.Left, l, eps);
  EXPECT_NEAR(r.Top, t, eps);
  EXPECT_NEAR(r.Right, rr, eps);
  EXPECT_NEAR(r.Bottom, b, eps);
}

TPointF Map(const THtCanvasState& m, float x, float y) { return m.TransformPoint(TPointF{x, y}); }

}  // namespace

TEST(CanvasState, KindClassification) {
  struct Case { float m[6]; THtMatrixKind kind; };
  using enum THtMatrixKind;
  // Off-diagonal entries have a much tighter tolerance than the diagonal: 0.0000005 still counts
  // as zero, while 0.00001 already makes the matrix general. One negative diagonal entry is enough
  // for kNegativeScale.
  const Case cases[] = {
      {{1, 0, 0, 1, 0, 0}, kIdentity},          {{1, 0, 0, 1, 5, 0}, kTranslation},
      {{2, 0, 0, 2, 0, 0}, kScale},          {{-1, 0, 0, 1, 0, 0}, kNegativeScale},
      {{1, 0.0000005f, 0, 1, 0, 0}, kIdentity}, {{1, 0.00001f, 0, 1, 0, 0}, kGeneral},
      {{1.00005f, 0, 0, 1, 0.00005f, 0}, kIdentity},  // within the 1e-4 match
      {{2, 0, 0, -3, 1, 1}, kNegativeScale},
  };
  for (const Case& c : cases) {
    auto s = THtCanvasState::Make(c.m[0], c.m[1], c.m[2], c.m[3], c.m[4], c.m[5]);
    EXPECT_EQ(s.Kind, c.kind) << c.m[0] << " " << c.m[1] << " " << c.m[3] << " " << c.m[4];
  }
  THtCanvasState t;
  // The shift is too small to leave kIdentity, but it may remain in DX. That is why the sums below
  // are compared with a tolerance.
  t.Translate(0.00001f, 0);
  EXPECT_EQ(t.Kind, THtMatrixKind::kIdentity);
  t.Translate(3, 4);
  EXPECT_EQ(t.Kind, THtMatrixKind::kTranslation);
  t.Scale(2, 2);
  EXPECT_EQ(t.Kind, THtMatrixKind::kScale);
  // Scale is appended after the translation, so it multiplies the offset as well: (3, 4) becomes
  // (6, 8).
  EXPECT_NEAR(t.DX, 6, 1e-4);
  EXPECT_NEAR(t.DY, 8, 1e-4);
}

TEST(CanvasState, MultiplyAppliesOtherFirst) {
  // Every kind of Other against every kind of this: compare with the plain
  // product of the two maps on a few points.
  const THtCanvasState mats[] = {
      THtCanvasState::Make(1, 0, 0, 1, 0, 0),   THtCanvasState::Make(1, 0, 0, 1, 3, -2),
      THtCanvasState::Make(2, 0, 0, 0.5f, 1, 1), THtCanvasState::Make(-1, 0, 0, 2, 4, 0),
      THtCanvasState::Make(0.8f, 0.6f, -0.6f, 0.8f, 5, 7), THtCanvasState::Make(1, 0.5f, 0, 1, 0, 0),
  };
  for (const auto& self : mats) {
    for (const auto& other : mats) {
      THtCanvasState m = self;
      m.Multiply(other);
      // Multiply must leave the Kind that classifying the resulting numbers from scratch would
      // give, whichever pair of kinds went in.
      THtCanvasState fresh = THtCanvasState::Make(m.M11, m.M12, m.M21, m.M22, m.DX, m.DY);
      EXPECT_EQ(m.Kind, fresh.Kind);
      for (TPointF p : {TPointF{0, 0}, TPointF{1, 2}, TPointF{-3, 5}}) {
        TPointF want = self.TransformPoint(other.TransformPoint(p));
        TPointF got = m.TransformPoint(p);
        EXPECT_NEAR(got.X, want.X, 1e-4);
        EXPECT_NEAR(got.Y, want.Y, 1e-4);
      }
    }
  }
}

TEST(CanvasState, RotateAppendsRotation) {
  THtCanvasState m;
  m.Translate(5, 0);
  m.Rotate(90);
  // The rotation is applied after the shift, so the offset (5, 0) itself turns by 90 degrees to
  // (0, 5).
  EXPECT_NEAR(m.DX, 0, 1e-5);
  EXPECT_NEAR(m.DY, 5, 1e-5);
  EXPECT_EQ(m.Kind, THtMatrixKind::kGeneral);
  // Applied first instead (as the canvas combines its matrix), the
  // translation stays where it is.
  THtCanvasState c;
  c.Translate(5, 0);
  THtCanvasState r;
  r.InitRotation(90);
  // Here the origin passes through the rotation first and stays at (0, 0), and only then is it
  // shifted to (5, 0).
  c.Multiply(r);
  EXPECT_NEAR(c.DX, 5, 1e-5);
  EXPECT_NEAR(c.DY, 0, 1e-5);
}

TEST(CanvasState, InvertAndAdjugate) {
  auto m = THtCanvasState::Make(2, 1, -1, 3, 4, -5);
  THtCanvasState inv = m;
  EXPECT_TRUE(inv.Invert());
  for (TPointF p : {TPointF{0, 0}, TPointF{7, -2}}) {
    TPointF q = inv.TransformPoint(m.TransformPoint(p));
    EXPECT_NEAR(q.X, p.X, 1e-4);
    EXPECT_NEAR(q.Y, p.Y, 1e-4);
  }
  // The adjugate is the inverse times the determinant (7) and keeps Kind.
  THtCanvasState adj = m;
  adj.Adjugate();
  // The determinant is 2*3 - 1*(-1) = 7. M11 is 3/7 in the inverse and 3 in the adjugate; DY is 2
  // and 14, so the translation is scaled too.
  EXPECT_NEAR(adj.M11, inv.M11 * 7, 1e-4);
  EXPECT_NEAR(adj.DY, inv.DY * 7, 1e-4);
  EXPECT_EQ(adj.Kind, m.Kind);

  // Not invertible: identity and false.
  for (auto s : {THtCanvasState::Make(0.001f, 0, 0, 0.001f, 3, 3), THtCanvasState::Make(1, 2, 2, 4, 0, 0),
                 THtCanvasState::Make(NAN, 0, 0, 1, 0, 0)}) {
    // The determinants are 1e-6, 0 and NaN. The first shows that a small nonzero determinant is
    // refused as well, and its translation of 3 must also be gone afterwards.
    EXPECT_FALSE(s.Invert());
    EXPECT_EQ(s.Kind, THtMatrixKind::kIdentity);
    EXPECT_EQ(s.M11, 1);
    EXPECT_EQ(s.M12, 0);
    EXPECT_EQ(s.DX, 0);
  }
}

TEST(CanvasState, TransformRect) {
  THtCanvasState rot;
  rot.InitRotation(90);
  // The result is the bounding box of the mapped corners: (0, 10) lands on (-10, 0), which gives
  // the left edge.
  ExpectRect(rot.TransformRect(TRectF{0, 0, 10, 10}), -10, 0, 0, 10);
  rot.InitRotation(45);
  float h = 10 / std::sqrt(2.0f);
  // At 45 degrees the corner (10, 10) lands on (0, 14.14), twice h, and the two side corners lie h
  // to the left and right.
  ExpectRect(rot.TransformRect(TRectF{0, 0, 10, 10}), -h, 0, h, 2 * h);
  ExpectRect(THtCanvasState::Make(1, 0, 0, 1, 2, 3).TransformRect({0, 0, 10, 10}), 2, 3, 12, 13);
  ExpectRect(THtCanvasState::Make(2, 0, 0, 3, 1, 0).TransformRect({0, 0, 10, 10}), 1, 0, 21, 30);
  // Mirroring swaps the vertical edges, and the result is still ordered with Left below Right.
  ExpectRect(THtCanvasState::Make(-1, 0, 0, 1, 0, 0).TransformRect({0, 0, 10, 10}), -10, 0, 0, 10);
  // The scale is the sum of the absolute entries, not the vector's length: about 1.414 for this
  // pure 45 degree rotation.
  EXPECT_EQ(rot.GetScaleX(), std::fabs(rot.M11) + std::fabs(rot.M12));
}

TEST(CanvasState, CustomMatrixCloneKeepsKind) {
  THtCustomMatrix m(1, 0, 0, 1, 5, 6);
  m.Scale(2, 2);
  auto c = m.Clone();
  EXPECT_EQ(c->State.Kind, THtMatrixKind::kScale);
  TPointF q;
  c->TransformPoint({1, 1}, q);
  // (1 + 5) * 2 = 12 and (1 + 6) * 2 = 14.
  EXPECT_EQ(q, (TPointF{12, 14}));
  m.Reset();
  // The clone owns its state, so resetting the source leaves its scaled offset of 10 alone.
  EXPECT_EQ(c->State.DX, 10);
  EXPECT_EQ(Map(m.State, 1, 1), (TPointF{1, 1}));
}

TEST(CanvasScene, DirtyRectangles) {
  THtCanvasScene s;
  s.Init({0, 0, 100, 50}, 42);
  EXPECT_EQ(s.UpdateRect, (TRect{0, 0, 100, 50}));
  EXPECT_EQ(s.Zoom, 1);
  s.AddDirtyRect({10, 10, 5, 20});      // empty
  s.AddDirtyRect({200, 0, 300, 10});    // outside
  s.AddDirtyRect({90, 40, 120, 60});    // reaches outside: stored unclipped
  s.AddDirtyRect({95, 45, 100, 50});    // inside the previous one
  ASSERT_EQ(s.GetDirtyRects().size(), 1u);
  EXPECT_EQ(s.GetDirtyRects()[0], (TRect{90, 40, 120, 60}));
  // UpdateRect grows to the union with the stored rectangle, even past the scene's bounds; the
  // rejected ones do not widen it.
  EXPECT_EQ(s.UpdateRect, (TRect{0, 0, 120, 60}));

  // Copies share the list; Init gives a fresh one.
  THtCanvasScene copy = s;
  copy.AddDirtyRect({0, 0, 5, 5});
  EXPECT_EQ(s.GetDirtyRects().size(), 2u);
  s.OffsetDirtyRects(2, 3, 50, 50);
  // The first pair of arguments extends left and up, the second right and down, clipped to the
  // bounds given to Init. So {0, 0, 5, 5} would reach {-2, -3, 55, 55} and is cut to {0, 0, 55,
  // 50}.
  EXPECT_EQ(copy.GetDirtyRects()[1], (TRect{0, 0, 55, 50}));
  EXPECT_EQ(copy.GetDirtyRects()[0], (TRect{88, 37, 100, 50}));
  s.Init({0, 0, 10, 10}, 0);
  EXPECT_TRUE(s.GetDirtyRects().empty());
  EXPECT_EQ(copy.GetDirtyRects().size(), 2u);
  // A moved-from scene can be filled again.
  THtCanvasScene moved = std::move(s);
  s.Init({0, 0, 10, 10}, 0);
  s.AddDirtyRect({1, 1, 2, 2});
  EXPECT_EQ(s.GetDirtyRects().size(), 1u);
}

TEST(CanvasScene, ScrollBy) {
  struct Case { int dx, dy, stride; int src, dst; TRect strip; };
  // Offsets are in bytes at 4 per pixel: 10 columns are 40 bytes, 5 rows of stride 400 are 2000.
  // The strip is the area the scroll uncovers. With a negative stride the two vertical offsets
  // swap and neither goes below zero.
  const Case cases[] = {
      {10, 0, 400, 0, 40, {0, 0, 10, 50}},
      {-10, 0, 400, 40, 0, {90, 0, 100, 50}},
      {0, 5, 400, 0, 2000, {0, 0, 100, 5}},
      {0, -5, 400, 2000, 0, {0, 45, 100, 50}},
      {0, 5, -400, 2000, 0, {0, 0, 100, 5}},     // bottom-up rows
      {0, -5, -400, 0, 2000, {0, 45, 100, 50}},
  };
  for (const Case& c : cases) {
    THtCanvasScene s;
    s.Init({0, 0, 100, 50}, 0);
    int32_t src = 0, dst = 0;
    s.ScrollBy(c.dx, c.dy, 100, 50, c.stride, &src, &dst);
    EXPECT_EQ(src, c.src) << c.dx << "," << c.dy << "," << c.stride;
    EXPECT_EQ(dst, c.dst) << c.dx << "," << c.dy << "," << c.stride;
    ASSERT_EQ(s.GetDirtyRects().size(), 1u);
    EXPECT_EQ(s.GetDirtyRects()[0], c.strip);
  }
  // Existing dirty rectangles grow with the scroll; null offsets are allowed.
  THtCanvasScene s;
  s.Init({0, 0, 100, 50}, 0);
  s.AddDirtyRect({40, 20, 50, 30});
  s.ScrollBy(10, -5, 100, 50, 400, nullptr, nullptr);
  // The rectangle moves to {50, 15, 60, 25}, and the entry becomes the union of its old and new
  // places. The other two entries are the uncovered strips, one for each axis.
  EXPECT_EQ(s.GetDirtyRects()[0], (TRect{40, 15, 60, 30}));
  EXPECT_EQ(s.GetDirtyRects().size(), 3u);
}

TEST(TextStyle, InitAndDefault) {
  THtTextStyle t;
  t.Color = 0xFF00FF00;
  t.Text = u"x";
  t.Reserved = 9;
  t.Init();
  EXPECT_EQ(t.Color, 0u);
  EXPECT_EQ(t.Opacity, 1.0f);
  EXPECT_TRUE(t.Text.empty());
  EXPECT_EQ(t.Reserved, 0);
  // The module's default style is an initialised one: its text is opaque.
  EXPECT_EQ(HtDefaultTextStyle().Opacity, 1.0f);
}

TEST(CanvasHooks, StartEmptyAndAreReplaceable) {
  // Holds only if no earlier test in the same process left a hook assigned.
  EXPECT_EQ(THtDocumentConverter::GetImageConverter(), nullptr);
  EXPECT_EQ(HtGetDocumentFormatQualifier(), nullptr);
  auto conv = std::make_shared<IHtImageConverter>();
  THtDocumentConverter::SetImageConverter(conv);
  HtSetDocumentFormatQualifier(std::make_shared<IHtDocumentFormatQualifier>());
  EXPECT_EQ(THtDocumentConverter::GetImageConverter(), conv);
  HtFinalizeCanvasHooks();
  EXPECT_EQ(THtDocumentConverter::GetImageConverter(), nullptr);
  EXPECT_EQ(HtGetDocumentFormatQualifier(), nullptr);
}

TEST(CanvasHooks, ComeFromTheHostAndGoAtShutDown) {
  struct THost : IHtHost, IHtCanvasHost {
    std::shared_ptr<IHtImageConverter> converter = std::make_shared<IHtImageConverter>();
    std::shared_ptr<IHtImageConverter> ImageConverter() override { return converter; }
    const THtCanvasClass* DefaultCanvasClass() override { return &THtCanvasClass::Base(); }
  } host;
  // The canvas unit takes its hooks from the host because the host also implements IHtCanvasHost.
  // This host supplies no format qualifier, so that hook stays null.
  HtInitialize(&host, {&HtCanvasUnit()});
  EXPECT_EQ(THtDocumentConverter::GetImageConverter(), host.converter);
  EXPECT_EQ(HtGetDocumentFormatQualifier(), nullptr);
  EXPECT_EQ(HtDefaultCanvasClass(), &THtCanvasClass::Base());
  HtFinalize();
  EXPECT_EQ(THtDocumentConverter::GetImageConverter(), nullptr);
  EXPECT_EQ(HtDefaultCanvasClass(), nullptr);

  // A host without the canvas's interface leaves hooks assigned directly.
  auto conv = std::make_shared<IHtImageConverter>();
  THtDocumentConverter::SetImageConverter(conv);
  HtInitialize(nullptr, {&HtCanvasUnit()});
  EXPECT_EQ(THtDocumentConverter::GetImageConverter(), conv);
  // Finalizing clears the converter even though it was assigned directly and not by a host.
  HtFinalize();
  EXPECT_EQ(THtDocumentConverter::GetImageConverter(), nullptr);
}
