// Temporary: path data reading and writing arrive with the scanner and the string builder.
#include "canvas/htcanvas_path.h"
namespace ht {
void THtPath::ParseSVGPath(WStringView) { HtRaise<EAbstractError>("not yet"); }
WString THtCustomPath::GetSVGPathData() const { return WString(); }
}  // namespace ht
