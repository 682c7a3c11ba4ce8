// THtPanel: AutoHeight, where the control takes the height of its document
// instead of scrolling it.
#include <QWidget>

#include <algorithm>

#include "viewer/htmlpanel.h"

namespace ht {

void THtPanel::SetAutoHeight(bool Value) {
  if (Value == AutoHeight) return;
  AutoHeight = Value;
  if (!AutoHeight) {
    // The height is the host's again.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
  }
  AdjustDocumentSize(true);
}

void THtPanel::AdjustAutoHeight() {
  if (!Document) return;
  // Laid out at the width alone; the height is the document's in device
  // pixels of the resolution, whatever the zoom.
  Document->DoLayout(TRect{0, 0, std::max(1, viewport()->width()), 0});
  const int32_t frame = height() - viewport()->height();
  const int32_t h = int32_t(RoundEven(double(GetDeviceScale()) * Document->ExtentHeight));
  if (height() != h + frame) setFixedHeight(std::max(0, h + frame));
  LastClientSize = viewport()->size();
}

}  // namespace ht
