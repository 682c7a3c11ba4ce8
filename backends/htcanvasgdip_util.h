// Small helpers of the GDI+ canvas files: owners of GDI+ objects and the
// GDI+ path of any canvas path.
#pragma once

#include "backends/htcanvasgdip.h"

#include <memory>

namespace ht::gp {

using namespace Gdiplus::DllExports;

// Ties each kind of GDI+ handle to the flat-API function that frees it, so the handle goes when
// its unique_ptr does. The builders below turn a canvas path, a transform and a colour into such
// owners, which the caller then keeps.
template <class T, Gdiplus::GpStatus (*Delete)(T*)>
struct TDeleter {
  void operator()(T* p) const {
    if (p) Delete(p);
  }
};
using TPath = std::unique_ptr<Gdiplus::GpPath, TDeleter<Gdiplus::GpPath, &GdipDeletePath>>;
using TBrush = std::unique_ptr<Gdiplus::GpBrush, TDeleter<Gdiplus::GpBrush, &GdipDeleteBrush>>;
using TPen = std::unique_ptr<Gdiplus::GpPen, TDeleter<Gdiplus::GpPen, &GdipDeletePen>>;
using TMatrix = std::unique_ptr<Gdiplus::GpMatrix, TDeleter<Gdiplus::GpMatrix, &GdipDeleteMatrix>>;
using TRegion = std::unique_ptr<Gdiplus::GpRegion, TDeleter<Gdiplus::GpRegion, &GdipDeleteRegion>>;
using TImage = std::unique_ptr<Gdiplus::GpImage, TDeleter<Gdiplus::GpImage, &GdipDisposeImage>>;
using TAttributes =
    std::unique_ptr<Gdiplus::GpImageAttributes, TDeleter<Gdiplus::GpImageAttributes, &GdipDisposeImageAttributes>>;
using TGraphics = std::unique_ptr<Gdiplus::GpGraphics, TDeleter<Gdiplus::GpGraphics, &GdipDeleteGraphics>>;

// The GDI+ path of Path's recorded figures (any path class).
inline TPath MakePath(const THtPath& path) {
  if (auto* p = dynamic_cast<const THtPathGDI*>(&path)) return TPath(p->CreateGdiplusPath());
  // Any other path class is replayed into a temporary THtPathGDI, with flag and winding carried
  // over separately. The temporary goes on return; the GDI+ path belongs to the caller.
  THtPathGDI copy(path.Flag);
  copy.SetWinding(path.GetWinding());
  copy.AddPath(path);
  return TPath(copy.CreateGdiplusPath());
}

inline TMatrix MakeMatrix(const THtCanvasState& m) {
  Gdiplus::GpMatrix* out = nullptr;
  // out starts null, so a call that writes no handle gives an empty owner.
  GdipCreateMatrix2(m.M11, m.M12, m.M21, m.M22, m.DX, m.DY, &out);
  return TMatrix(out);
}

// The colour is ARGB: 0x80FF0000 is red at alpha 128 of 255. A solid fill is a GpBrush, so
// GdipDeleteBrush frees it.
inline TBrush SolidBrush(uint32_t color) {
  Gdiplus::GpSolidFill* b = nullptr;
  GdipCreateSolidFill(color, &b);
  return TBrush(b);
}

}  // namespace ht::gp
