// Declaration text on hostile input: through the inline style list, as
// presentational attributes, and as the cascaded style of an element whose
// every decoration reader (borders, outlines, radii, backgrounds and
// gradients, shadows, transforms) and box metric is then read.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "css/htmlcss_decoration.h"
#include "css/htmlcss_defaults.h"
#include "css/htmlcss_node.h"
#include "css/htmlcss_sheet.h"
#include "css/htmlcss_styleset.h"
#include "tests/fuzz/fuzz_text.h"

using namespace ht;

namespace {

// The root bases are handed out by reference, so the 800 by 600 viewport sits in members that live
// as long as the node; a temporary would dangle.
class TFuzzNode : public TStyledHTMLNode {
 public:
  const TBaseElementStyleClass& GetStyleClass() override { return TBaseElementStyle::ClassInfo(); }
  const float& GetRootWidthBase() override { return Width; }
  const float& GetRootHeightBase() override { return Height; }
  float Width = 800, Height = 600;
};

// Results are dropped: the run only has to get through each reader. The measures and the shadow
// are reused between calls, so a later reader starts from what an earlier one left there.
void ReadDecorations(TBaseElementStyle& S) {
  TMeasure h, v;
  constexpr uint8_t kSides[4][3] = {{cssprop::BorderTop, cssprop::BorderTopColor, cssprop::BorderTopStyle},
                                    {cssprop::BorderRight, cssprop::BorderRightColor, cssprop::BorderRightStyle},
                                    {cssprop::BorderBottom, cssprop::BorderBottomColor, cssprop::BorderBottomStyle},
                                    {cssprop::BorderLeft, cssprop::BorderLeftColor, cssprop::BorderLeftStyle}};
  for (const auto& side : kSides) S.GetBorderSideColor(side[0], side[1], side[2]);
  S.GetBorderTopWidthMeasure(h);
  S.GetBorderLeftWidthMeasure(h);
  S.HasBorder();
  S.HasUniformBorder();
  S.GetOutlineColor();
  S.GetOutlineWidth();
  TColumnRule rule;
  S.GetColumnRule(rule);
  S.GetCornerRadius(h, v);
  S.GetMaxBorderRadius();
  S.IsBorderRadiusEqual(1, 2);
  TShadow shadow;
  S.GetBoxShadow(shadow);
  S.GetTextShadow(shadow);
  S.IsBoxShadowNone();
  TTransform t;
  S.GetTransform(t, true);
  // The false pass comes first, reading the transform as the style filled it before the getters
  // are asked to create parts. A null part is skipped.
  for (bool create : {false, true}) {
    for (TMeasure* m : {t.GetTranslateX(create), t.GetTranslateY(create), t.GetScaleX(create),
                        t.GetScaleY(create), t.GetRotate(create), t.GetRotateX(create)})
      if (m) m->ToPixels();
  }
  // The stops are read from an assigned copy, so the copying of a background is exercised too.
  TElementBackground copy;
  copy.Assign(S.GetBackground());
  for (TGradientStop& stop : copy.Gradient.Stops) stop.Position.ToPixels();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > HT_FUZZ_MAX_INPUT) return 0;
  if (!CSSProperties()) InitializeHtmlCss();
  uint8_t mode = 0;
  const WString text = fuzz::ReadFuzzText(data, size, mode);

  TCSSStyleSet set;
  set.SetAsText(text);
  set.GetStyleAttribute();
  for (const TCSSStyleSetRec& r : set.Items) set.GetPixelValue(r.Name);

  TFuzzNode node;
  // Tag and attribute hang on separate mode bits, so unusual pairs occur: mode 4 gives font with
  // size, mode 6 gives body with size.
  node.SetTag((mode & 2) ? u"body" : u"font");
  node.AttributeChanged((mode & 4) ? "size" : "marginwidth", text.substr(0, 64));
  node.AddStyle(text);

  TCSSStyleSheet sheet;
  // A closing brace in the text can end this rule early and leave further rules behind it; only
  // the first section is used below.
  sheet.AddCSS(u"*{" + text + u"}", -1);
  // Needed even when the sheet yields no section, since the style is dereferenced below either
  // way.
  node.CreateStyle();
  if (!sheet.Sections.empty()) {
    TCSSSection& section = *sheet.Sections[0];
    TCSSWeightList list;
    // As the cascade hands them over, or with shorthands as written.
    if (mode & 8) {
      // The list gets raw pointers to declarations the section owns, so the sheet has to outlive
      // its use.
      for (auto& decl : section.Declarations) list.AddObject(0, decl.get());
    } else {
      for (TCSSValue* decl : section.ExpandedDeclarations) list.AddObject(0, decl);
    }
    node.Style->AssignValues(list, false);
  }
  // No layout runs here, so the box and content sizes are set by hand before the readers that may
  // depend on them.
  node.BoxRect = {0, 0, 300, 200};
  node.ContentWidth = 250;
  node.ContentHeight = 150;
  ReadDecorations(*node.Style);
  node.UpdateBoxMetrics();
  node.UpdateSizeDependencies(true);
  node.UpdateContentSize();
  node.GetUsedColumnCount();
  node.GetMinWidth();
  node.GetMaxWidth();
  node.IsShrinkToFit();
  node.IsHeightAuto();
  node.CanCollapseMargin(0);
  node.IsMarginSpecified(3);
  return 0;
}
