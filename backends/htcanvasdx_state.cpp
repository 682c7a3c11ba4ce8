// THtCanvasDX: saved states, transforms, clips and the antialias switch.
// Each SaveState opens a clip frame that counts what the state pushes onto
// the render target (axis-aligned clips, layers, transform changes), so that
// RestoreState pops exactly that.
#include "backends/htcanvasdx.h"

#include "backends/htdirect2d.h"

namespace ht {

void THtCanvasDX::SaveState() {
  THtCanvas::SaveState();
  clipFrames_.emplace_back();
}

void THtCanvasDX::RestoreState() {
  // Without a frame there is nothing of this pass to undo (a caller error);
  // the matrix stack is left as it is too, so both stay in step.
  if (clipFrames_.empty()) return;
  THtCanvas::RestoreState();
  THtDXClipFrame& frame = clipFrames_.back();
  if (renderTarget_) {
    for (; frame.AxisClips > 0; --frame.AxisClips) renderTarget_->PopAxisAlignedClip();
    for (; frame.Layers > 0; --frame.Layers) renderTarget_->PopLayer();
    if (frame.MatrixChanges > 0) ApplyTransform();
  }
  clipFrames_.pop_back();
}

void THtCanvasDX::IntersectClipRect(const TRectF& rect) {
  if (!renderTarget_) return;
  const TRectF r = (RectFWidth(rect) <= 0 || RectFHeight(rect) <= 0) ? TRectF{} : rect;
  const D2D1_RECT_F clip = D2DRectF(r.Left, r.Top, r.Right, r.Bottom);
  renderTarget_->PushAxisAlignedClip(&clip, D2D1_ANTIALIAS_MODE_ALIASED);
  if (!clipFrames_.empty()) ++clipFrames_.back().AxisClips;
}

void THtCanvasDX::SetClipRect(const TRectF& rect) {
  if (!renderTarget_) return;
  const D2D1_RECT_F clip = D2DRectF(rect.Left, rect.Top, rect.Right, rect.Bottom);
  renderTarget_->PushAxisAlignedClip(&clip, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
  if (!clipFrames_.empty()) ++clipFrames_.back().AxisClips;
}

void THtCanvasDX::ClipPath(const THtPath& path) {
  if (!renderTarget_) return;
  std::unique_ptr<THtPathDX> temp;
  const THtPathDX& native = NativePath(path, temp);
  const TRectF bounds = native.Bounds();
  const THtCustomPath& recorded = native.Recorded();
  if (recorded.IsRectangle() && !recorded.HasCurves()) {
    IntersectClipRect(bounds);
    return;
  }
  if (!RectsIntersect(RectFToRect(Matrix.TransformRect(bounds)), Scene.UpdateRect)) {
    IntersectClipRect(bounds);  // the clipped area is not visible in this pass anyway
    return;
  }
  D2D1_LAYER_PARAMETERS params;
  params.contentBounds = D2DRectF(bounds.Left, bounds.Top, bounds.Right, bounds.Bottom);
  params.geometricMask = native.Geometry();
  params.maskAntialiasMode = D2D1_ANTIALIAS_MODE_PER_PRIMITIVE;
  params.maskTransform = D2DIdentity();
  params.opacity = 1.0f;
  params.opacityBrush = nullptr;
  params.layerOptions = D2D1_LAYER_OPTIONS_INITIALIZE_FOR_CLEARTYPE;
  TComPtr<ID2D1Layer> layer;
  if (!HtIsWindows81OrLater()) HtOleCheck(renderTarget_->CreateLayer(nullptr, layer.Put()));
  renderTarget_->PushLayer(&params, layer.Get());
  ++LayersPushed;
  if (!clipFrames_.empty()) ++clipFrames_.back().Layers;
}

void THtCanvasDX::SetMatrix(const THtCanvasState& m, bool combine) {
  THtCanvas::SetMatrix(m, combine);
  if (!clipFrames_.empty()) ++clipFrames_.back().MatrixChanges;
  ApplyTransform();
}

void THtCanvasDX::SetAntialias(bool value) {
  if (value == antialias_) return;
  if (renderTarget_) {
    renderTarget_->SetAntialiasMode(value ? D2D1_ANTIALIAS_MODE_PER_PRIMITIVE : D2D1_ANTIALIAS_MODE_ALIASED);
    ++AntialiasCalls;
  }
  antialias_ = value;
}

}  // namespace ht
