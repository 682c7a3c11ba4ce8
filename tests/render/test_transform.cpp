// Transforms of an element: the matrix from the transform list about its
// origin, visibility, the accumulated matrix of nested transforms, and hit
// points mapped back through the inverse.
#include <cmath>

#include "layout_test_util.h"

namespace ht {
namespace {

using layouttest::TSizedElement;

class TransformTest : public layouttest::LayoutTest {
 protected:
  // A 100 x 50 border box at (10, 20) inside 5 px margins.
  TSizedElement* Box(TElement* Parent, const WString& Decl) {
    TSizedElement* e = Add(Parent, u"display:block;margin:5px;" + Decl);
    e->MarginTop = e->MarginBottom = 5;
    e->BoxRect = {5, 15, 115, 75};
    return e;
  }
  static TPointF Map(const THtCanvasState& M, TPointF P) { return M.TransformPoint(P); }
};

void ExpectNear(TPointF Got, TPointF Want) {
  EXPECT_NEAR(Got.X, Want.X, 1e-3) << "x";
  EXPECT_NEAR(Got.Y, Want.Y, 1e-3) << "y";
}

TEST_F(TransformTest, MatrixFromTheTransformList) {
  struct TCase {
    const char16_t* Decl;
    TPointF From, To;  // a point of the border box and where it lands
    bool Visible;
  } cases[] = {
      // Rotations and scales turn about the centre of the border box (60, 45).
      {u"transform:rotate(90deg)", {110, 45}, {60, 95}, true},
      {u"transform:rotate(90deg)", {60, 20}, {85, 45}, true},
      {u"transform:scale(2)", {110, 70}, {160, 95}, true},
      {u"transform:scale(2, 0.5)", {10, 20}, {-40, 32.5f}, true},
      {u"transform:translate(10px, 20px)", {10, 20}, {20, 40}, true},
      {u"transform:translate(50%, 10%)", {10, 20}, {60, 25}, true},  // of the border box
      {u"transform:translateY(-5px) translateX(3px)", {0, 0}, {3, -5}, true},
      // The rotation applies first, then the translation.
      {u"transform:translate(10px, 20px) rotate(90deg)", {110, 45}, {70, 115}, true},
      {u"transform:rotate(90deg); transform-origin:left top", {20, 20}, {10, 30}, true},
      {u"transform:scale(2); transform-origin:0 10px", {20, 30}, {30, 30}, true},
      {u"transform:matrix(2, 0, 0, 2, 5, 0)", {110, 70}, {165, 95}, true},
      {u"transform:rotateX(60deg)", {60, 25}, {60, 35}, true},
      {u"transform:skew(30deg) translateZ(5px)", {10, 20}, {10, 20}, true},
      {u"transform:scale(0, 1)", {60, 45}, {60, 45}, false},
      {u"transform:scaleX(0)", {60, 45}, {60, 45}, true},
  };
  TSizedElement* root = MakeRoot(400, 300);
  for (const TCase& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Decl));
    TSizedElement* e = Box(root, c.Decl);
    EXPECT_EQ(e->CalcTransform(0, 0), c.Visible);
    ExpectNear(Map(e->GetTransform(), c.From), c.To);
  }
  // Offsets move the origin with the box: the centre stays put.
  TSizedElement* moved = Box(root, u"transform:rotate(90deg)");
  moved->CalcTransform(100, 200);
  ExpectNear(Map(moved->GetTransform(), {160, 245}), {160, 245});
  // Without a transform: the identity, and no accumulated matrix.
  TSizedElement* plain = Box(root, u"color:red");
  plain->SetTransformMatrix(std::make_unique<THtCustomMatrix>());
  EXPECT_TRUE(plain->CalcTransform(0, 0));
  EXPECT_EQ(plain->GetTransform().Kind, THtMatrixKind::kIdentity);
  EXPECT_EQ(plain->GetTransformMatrix(), nullptr);
}

TEST_F(TransformTest, HitPointsAndNestedTransforms) {
  TSizedElement* root = MakeRoot(400, 300);
  TSizedElement* outer = Box(root, u"transform:scale(2)");
  TSizedElement* inner = Box(outer, u"transform:translate(10px, 0)");
  TSizedElement* leaf = Box(inner, u"color:red");
  EXPECT_TRUE(outer->BeginTransform(Doc.Canvas, 0, 0));
  EXPECT_TRUE(inner->BeginTransform(Doc.Canvas, 0, 0));
  ASSERT_NE(inner->GetTransformMatrix(), nullptr);
  // The leaf's points pass the inner translation, then the outer scale.
  TPointF out;
  leaf->TransformByAncestors({60, 45}, out);
  ExpectNear(out, {80, 45});
  outer->TransformByAncestors({1, 2}, out);
  ExpectNear(out, {1, 2});
  EXPECT_TRUE(leaf->BeginTransform(Doc.Canvas, 0, 0));
  EXPECT_EQ(leaf->GetTransformMatrix(), nullptr);
  inner->EndTransform(Doc.Canvas);
  outer->EndTransform(Doc.Canvas);
  // Clearing the cache of the outer box frees the matrices of its subtree.
  outer->ClearCache();
  EXPECT_EQ(inner->GetTransformMatrix(), nullptr);
  EXPECT_EQ(outer->GetTransformMatrix(), nullptr);
  EXPECT_TRUE(outer->BeginTransform(Doc.Canvas, 0, 0));
  EXPECT_TRUE(inner->BeginTransform(Doc.Canvas, 0, 0));
  inner->EndTransform(Doc.Canvas);
  outer->EndTransform(Doc.Canvas);

  // A painted point of the scaled box maps back into its own box.
  TPointF p{160, 95};
  outer->UntransformPoint(p);
  ExpectNear(p, {110, 70});
  TPointF q{160, 95};
  outer->InvertTransformPoint(q);
  ExpectNear(q, {110, 70});
  // Without a transform, or with a singular one, the point stays.
  TPointF same{7, 8};
  leaf->UntransformPoint(same);
  ExpectNear(same, {7, 8});
  TSizedElement* flat = Box(root, u"transform:scale(0)");
  EXPECT_FALSE(flat->BeginTransform(Doc.Canvas, 0, 0));
  flat->UntransformPoint(same);
  ExpectNear(same, {7, 8});
}

}  // namespace
}  // namespace ht
