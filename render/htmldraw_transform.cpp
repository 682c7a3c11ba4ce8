// Transforms of an element: the 2-D matrix built from the style's transform
// list about the transform origin, accumulated with the transformed
// ancestors, pushed on the canvas for painting, and inverted to map hit
// points back into the element.
#include <cmath>
#include <numbers>

#include "canvas/htcanvas_contract.h"
#include "css/htmlcss_decoration.h"
#include "css/htmlcss_style.h"
#include "render/htmldraw.h"

namespace ht {

namespace {

using enum TTransformType;

// A length argument in px; percentages refer to Base.
float Length(TMeasure& M, float Base) {
  if (M.Unit == TMeasureUnit::muPercent) return M.Value * Base / 100.0f;
  return M.ToPixels();
}

// The transformed ancestor nearest to E, or null.
TElement* TransformedAncestor(const TElement& E) {
  for (TElement* p = E.GetParentElement(); p; p = p->GetParentElement())
    if (p->GetTransformMatrix()) return p;
  return nullptr;
}

// One coordinate of the transform origin over a border-box span: its
// keywords (start, end, center) or a length from the start.
float OriginCoordinate(TMeasure& M, float Start, float Size, TMeasureFlag StartWord, TMeasureFlag EndWord) {
  if (M.Flags.Contains(StartWord)) return Start;
  if (M.Flags.Contains(EndWord)) return Start + Size;
  if (M.Flags.Contains(TMeasureFlag::mfCenter)) return Start + Size * 0.5f;
  return Start + Length(M, Size);
}

}  // namespace

void TElement::GetTransformOrigin(float& X, float& Y, TTransform& Value, float OffsetY, float OffsetX) {
  TRectF border;
  GetBorderBoxRect(border);
  const float w = border.Right - border.Left, h = border.Bottom - border.Top;
  X = OriginCoordinate(Value.OriginX, border.Left, w, TMeasureFlag::mfLeft, TMeasureFlag::mfRight);
  Y = OriginCoordinate(Value.OriginY, border.Top, h, TMeasureFlag::mfTop, TMeasureFlag::mfBottom);
  X += OffsetX;
  Y += OffsetY;
}

bool TElement::CalcTransform(float OffsetX, float OffsetY) {
  THtCanvasState Transform;
  Transform.Reset();
  bool visible = true;
  if (!Style || !Style->HasTransform()) {
    SetTransform(Transform);
    SetTransformMatrix(nullptr);
    return true;
  }
  TTransform value;
  Style->GetTransform(value, true);
  float ox = 0, oy = 0;
  GetTransformOrigin(ox, oy, value, OffsetY, OffsetX);
  const bool moved = ox != 0 || oy != 0;
  if (moved) Transform.Translate(-ox, -oy);
  TRectF border;
  GetBorderBoxRect(border);
  const float baseX = border.Right - border.Left, baseY = border.Bottom - border.Top;
  // The list applies right to left: each function maps what the later
  // ones produced.
  for (auto it = value.Items.rbegin(); it != value.Items.rend(); ++it) {
    std::vector<TMeasure>& a = it->Args;
    if (a.empty()) continue;
    switch (it->Kind) {
      case ttTranslate:
      case ttTranslate3d:
        Transform.Translate(Length(a[0], baseX), a.size() > 1 ? Length(a[1], baseY) : 0);
        break;
      case ttTranslateX: Transform.Translate(Length(a[0], baseX), 0); break;
      case ttTranslateY: Transform.Translate(0, Length(a[0], baseY)); break;
      case ttRotate: {
        const float angle = a[0].Value;
        if (angle == 0) break;
        const bool centred = a.size() > 1;
        const float cx = centred ? a[1].Value : 0, cy = a.size() > 2 ? a[2].Value : 0;
        if (centred) Transform.Translate(-cx, -cy);
        Transform.Rotate(angle);
        if (centred) Transform.Translate(cx, cy);
        break;
      }
      case ttRotateX: {
        const float angle = a[0].Value;
        if (angle != 0) Transform.Scale(1, float(std::cos(double(angle) * std::numbers::pi / 180.0)));
        break;
      }
      case ttScale: {
        const float sx = a[0].Value, sy = a.size() > 1 ? a[1].Value : sx;
        if (sx == 1 && sy == 1) break;
        Transform.Scale(sx, sy);
        if (sx == 0 || sy == 0) visible = false;
        break;
      }
      case ttScaleX:
        if (a[0].Value != 1) Transform.Scale(a[0].Value, 1);
        break;
      case ttScaleY:
        if (a[0].Value != 1) Transform.Scale(1, a[0].Value);
        break;
      case ttMatrix: {
        if (a.size() < 6) break;
        // The matrix maps what the later functions produced, like every
        // other function of the list.
        THtCanvasState m = THtCanvasState::Make(a[0].Value, a[1].Value, a[2].Value, a[3].Value, a[4].Value,
                                                a[5].Value);
        m.Multiply(Transform);
        Transform = m;
        break;
      }
      default: break;  // skew, translateZ and none leave the matrix alone
    }
  }
  if (moved) Transform.Translate(ox, oy);
  SetTransform(Transform);
  return visible;
}

void TElement::InitMatrix() {
  if (TElement* a = TransformedAncestor(*this))
    SetTransformMatrix(a->GetTransformMatrix()->Clone());
  else
    SetTransformMatrix(std::make_unique<THtCustomMatrix>());
}

bool TElement::BeginTransform(THtCanvas* Canvas, float OffsetX, float OffsetY) {
  const bool visible = CalcTransform(OffsetX, OffsetY);
  const THtCanvasState& transform = GetTransform();
  if (transform.Kind == THtMatrixKind::kIdentity) {
    SetTransformMatrix(nullptr);
    return visible;
  }
  InitMatrix();
  GetTransformMatrix()->State.Multiply(transform);
  if (visible && Canvas) {
    Canvas->SaveState();
    Canvas->SetMatrix(transform, true);
  }
  return visible;
}

void TElement::EndTransform(THtCanvas* Canvas) {
  if (GetTransform().Kind == THtMatrixKind::kIdentity) return;
  if (Canvas) Canvas->RestoreState();
}

void TElement::UntransformPoint(TPointF& P) {
  if (GetTransform().Kind == THtMatrixKind::kIdentity) return;
  THtCanvasState inverse = GetTransform();
  if (inverse.Invert()) P = inverse.TransformPoint(P);
}

void TElement::InvertTransformPoint(TPointF& P) { TElement::UntransformPoint(P); }

void TElement::TransformByAncestors(const TPointF& In, TPointF& Out) {
  if (TElement* a = TransformedAncestor(*this))
    a->GetTransformMatrix()->TransformPoint(In, Out);
  else
    Out = In;
}

void TElement::ClearCache() {
  SetTransformMatrix(nullptr);
  // The subtree in document order: the nodes after this one up to the
  // first that is no descendant.
  for (THtNode* n = GetNextNode(); n && n->IsDescendantOf(this); n = n->GetNextNode())
    if (auto* e = dynamic_cast<TElement*>(n)) e->SetTransformMatrix(nullptr);
}

}  // namespace ht
