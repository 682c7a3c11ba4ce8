// The HTML element "math" (THtMathElement): a formula written inside an HTML
// document. A replaced element: the HTML layout gives it a box of the
// formula's size and its own formula document paints the content. The HTML
// children the parser builds for the MathML tags stay in the tree (they are
// written out with the element) but are neither laid out nor painted as
// HTML.
#pragma once

#include <memory>

#include "render/htmldraw.h"
#include "svg/htmathml.h"

namespace ht {

class THtMathElement : public TElement {
  HT_DECLARE_NODE_CLASS(THtMathElement)

 public:
  THtMathElement();
  ~THtMathElement() override;

  // The formula read from the element's own HTML; null until the children
  // are read, and while the formula cannot be read (Error says why).
  std::unique_ptr<TMathDocument> MathDocument;
  // Why the formula could not be read or laid out; empty when it could. Such
  // an element shows an error box of its font size instead of the formula.
  std::string Error;

  // Builds MathDocument from the element's children again.
  void RebuildFormula();

  void ChildrenLoaded() override;
  void SetInnerHTML(const WString& HTML) override;
  bool IsReplaced() override { return true; }
  // The formula's total width and height, rounded (ties to even).
  bool GetIntrinsicSize(float& AWidth, float& AHeight, bool& KeepRatio) override;
  void PaintContent(TFlow* F, const TPaintContext& P) override;
  // Lays the formula out at the element's font size, then the element.
  void LayoutElement() override;
  // The MathML children are no HTML content.
  void LayoutChildren() override {}
  bool LayoutVertical() override;

 private:
  bool InsideFormula() const;
  float ErrorBoxSize() const;
};

}  // namespace ht
