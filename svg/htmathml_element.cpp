// The HTML element "math": its formula document, read from the element's own
// HTML, laid out at the element's font size and painted centred in its
// content box. A formula that cannot be read or laid out shows an error box
// for that element alone.
#include "svg/htmathml_element.h"

#include <algorithm>
#include <exception>

#include "base/htutils_base.h"
#include "canvas/htcanvas_brush.h"
#include "canvas/htcanvas_contract.h"
#include "css/htmlcss_style.h"

namespace ht {

HT_DEFINE_NODE_CLASS(THtMathElement, TElement)

namespace {
constexpr uint32_t kErrorColor = 0xFFD02020;
}

THtMathElement::THtMathElement() = default;
THtMathElement::~THtMathElement() = default;

bool THtMathElement::InsideFormula() const {
  for (THtNode* p = Parent; p; p = p->Parent)
    if (dynamic_cast<THtMathElement*>(p)) return true;
  return false;
}

void THtMathElement::RebuildFormula() {
  MathDocument.reset();
  Error.clear();
  // A math element inside a formula is part of the outer formula's tree.
  if (InsideFormula()) return;
  try {
    MathDocument = TMathDocument::CreateXML(MathMLFromHTMLNode(*this));
  } catch (const std::exception& e) {
    MathDocument.reset();
    Error = e.what();
    if (Error.empty()) Error = "MathML could not be read";
  }
}

void THtMathElement::ChildrenLoaded() {
  TElement::ChildrenLoaded();
  RebuildFormula();
}

void THtMathElement::SetInnerHTML(const WString& HTML) {
  TElement::SetInnerHTML(HTML);
  RebuildFormula();
}

float THtMathElement::ErrorBoxSize() const {
  const TBaseElementStyle* s = GetStyle();
  return s ? std::clamp(float(RoundHalfAwayFromZero(s->FontSize)), 1.0f, 2048.0f) : 16.0f;
}

bool THtMathElement::GetIntrinsicSize(float& AWidth, float& AHeight, bool& KeepRatio) {
  KeepRatio = false;
  if (MathDocument) {
    AWidth = float(RoundEven(std::min(MathDocument->TotalWidth(), 1e7f)));
    AHeight = float(RoundEven(std::min(MathDocument->Height, 1e7f)));
  } else if (!Error.empty()) {
    AWidth = AHeight = ErrorBoxSize();
  } else {
    AWidth = AHeight = 0;
  }
  return true;
}

void THtMathElement::LayoutElement() {
  if (!MathDocument && Error.empty() && GetCount() > 0) RebuildFormula();
  if (MathDocument && Document) {
    if (const TBaseElementStyle* s = GetStyle()) MathDocument->FontSize = RoundHalfAwayFromZero(std::clamp(s->FontSize, 0.0f, 2048.0f));
    try {
      MathDocument->LayoutDocument(Document->GetCanvasClass(), Document->GetFontCollection());
    } catch (const std::exception& e) {
      MathDocument.reset();
      Error = e.what();
      if (Error.empty()) Error = "MathML could not be laid out";
    }
  }
  TElement::LayoutElement();
}

bool THtMathElement::LayoutVertical() {
  const bool done = TElement::LayoutVertical();
  // In a line the formula stands on its own baseline, not on its bottom.
  if (MathDocument && MathDocument->Baseline > 0 && !LineBlocks.empty() && GetStyle() &&
      GetStyle()->Display == TDisplayStyle::dsInlineBlock) {
    THtLineBlock* b = LineBlocks.GetItem(0);
    const float formula = MathDocument->BoxRect.Bottom - MathDocument->BoxRect.Top;
    const float top = BorderTop + PaddingTop + RoundEven((ContentHeight - formula) * 0.5f);
    b->Baseline = std::clamp(top + MathDocument->Baseline, 0.0f, b->Height);
  }
  return done;
}

void THtMathElement::PaintContent(TFlow*, const TPaintContext& P) {
  THtCanvas* canvas = P.Canvas;
  if (!canvas || (!MathDocument && Error.empty())) return;
  TRectF content;
  GetContentRect(content);
  const float w = content.Right - content.Left, h = content.Bottom - content.Top;
  THtCanvasStateGuard guard(*canvas);
  canvas->Translate(float(RoundEven(std::clamp(P.OffsetX + content.Left, -1e9f, 1e9f))),
                    float(RoundEven(std::clamp(P.OffsetY + content.Top, -1e9f, 1e9f))));
  if (MathDocument) {
    if (TBaseElementStyle* s = GetStyle()) MathDocument->Color = s->GetColor();
    MathDocument->PaintCentered(*canvas, {0, 0, w, h});
    return;
  }
  // The error box: a red frame with a cross.
  std::unique_ptr<THtPen> pen = canvas->ClassType().PenClass().Create(kErrorColor, 1);
  const float s = std::min(w, h);
  canvas->StrokeRect(*pen, 0.5f, 0.5f, std::max(s - 1, 0.0f), std::max(s - 1, 0.0f));
  canvas->DrawLine(*pen, 0.5f, 0.5f, s - 0.5f, s - 0.5f);
  canvas->DrawLine(*pen, s - 0.5f, 0.5f, 0.5f, s - 0.5f);
}

}  // namespace ht
