// The label the paint pass shows beside an element while it is resized:
// the width (or, while only the height changes, the height) being set.
#include <cmath>
#include <string>

#include "canvas/htcanvas_contract.h"
#include "document/htmldraw_document.h"

namespace ht {

void THtDocument::PaintResizeLabel(TElement& Element) {
  if (OnShowResizeHint) {
    OnShowResizeHint(&Element);
    return;
  }
  THtCanvas* canvas = GetCanvas();
  if (!canvas || !FontCollection) return;
  const bool heightOnly = !Element.HasFlag(nfResizingWidth);
  TRectF box;
  Element.GetBorderBoxRect(box);
  const float dx = Element.GetSurfaceLeft(), dy = Element.GetSurfaceTop();
  box = {box.Left + dx, box.Top + dy, box.Right + dx, box.Bottom + dy};
  const float x = heightOnly ? box.Left + 5 : box.Left;
  const float y = std::max(0.0f, (heightOnly ? box.Bottom : box.Top) - 20);
  const TRectF label{x - 5, std::max(0.0f, y - 5), x + 70, y + 18};
  canvas->SetAntialias(true);
  canvas->FillRoundRect(canvas->GetSolidBrush(0xE0EEEEEE), label, 10, 10);

  // The size being set while one is pending, else the box's.
  const float pending = heightOnly ? ResizeHeight : ResizeWidth;
  const float size = pending > 0 ? pending : (heightOnly ? box.Bottom - box.Top : box.Right - box.Left);
  const std::string text = std::to_string(int64_t(RoundEven(double(size)))) + " px";
  const WString wide = Utf8ToWide(text);
  THtFont& font = FontCollection->GetFont(Utf8ToWide(DefaultFontFamily), 0, 13 * (Zoom > 0 ? Zoom : 1));
  THtTextStyle style;
  style.Init();
  style.Color = 0xFF4040F0;
  const float width = CanvasClass->TextWidth(wide, font, style, 1);
  const float left = label.Left + (label.Right - label.Left - width) / 2;
  canvas->DrawText(wide, {left, y, left + width, label.Bottom}, font, style);
}

}  // namespace ht
