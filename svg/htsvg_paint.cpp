// Painting of SVG content: the root's viewport transform, groups with their
// transforms, opacity and clip paths, shapes and paths filled and stroked
// with the resolved paint state, uses, images and text.
#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "base/htutils_base.h"
#include "base/htinit.h"
#include "base/htutils_colors.h"
#include "canvas/htcanvas_brush.h"
#include "canvas/htcanvas_contract.h"
#include "canvas/htcanvas_fonts.h"
#include "canvas/htcanvas_path.h"
#include "css/htmlcss_style.h"
#include "document/htmldraw_document.h"
#include "svg/htsvg_paint.h"

namespace ht {

// ---- Geometry of the shapes -------------------------------------------------------

float SVGAttrLength(const TElement& E, WStringView Name, float Reference, float FontSize, float Default) {
  float v = Default;
  const THtPooledString& t = E.GetAttribute(Name);
  // A failed parse puts Default back, so whatever the parser may have left in v never reaches the
  // caller.
  if (!t.empty() && !SVGParseLength(t, Reference, FontSize, v)) v = Default;
  return v;
}

namespace {

// The root's viewport size, the reference of percentages.
void ViewportSize(const TSVGBaseElement& E, float& W, float& H) {
  // 300 by 150 holds when there is no root, or when it has neither a view box nor a positive
  // content size. The view box comes first because the content is laid out in its units: with a
  // view box 100 wide shown 400 wide, 50% is 50 user units and the viewport matrix does the
  // scaling.
  W = 300, H = 150;
  if (TSVGElement* root = E.GetSVGRoot()) {
    if (root->Viewport.HasViewBox) {
      W = RectFWidth(root->Viewport.ViewBox), H = RectFHeight(root->Viewport.ViewBox);
    } else if (root->ContentWidth > 0 && root->ContentHeight > 0) {
      W = root->ContentWidth, H = root->ContentHeight;
    }
  }
}

// The reference for percentages that belong to neither axis, such as a circle's r: 300 by 400
// gives sqrt(125000), about 353.6, and a square gives its own side. The squares are taken in
// double so that large sides don't overflow a float.
float Diagonal(float W, float H) { return float(std::sqrt((double(W) * W + double(H) * H) / 2)); }

}  // namespace

// Climbs from N until a node has a next sibling, so the last child of a last child ends where its
// nearest ancestor with a sibling does. UseReaches takes the result as the stop of its GetNextNode
// walk.
const THtNode* SVGSubtreeEnd(const THtNode& N) {
  for (const THtNode* p = &N; p; p = p->Parent)
    if (p->NextSibling) return p->NextSibling;
  return nullptr;
}

std::unique_ptr<THtPath> SVGNewPath(const THtCanvasClass& CanvasClass) { return CanvasClass.PathClass().Create(0); }

// Null means there is no data at all. Broken data still returns a path, perhaps an empty one, with
// the reason in PathError, so callers have to check for both null and empty. PathError is cleared
// first so that it tells only of the latest build.
std::unique_ptr<THtPath> TSVGPathElement::BuildPath(const THtCanvasClass& CanvasClass, const TSVGState& State) {
  PathError.clear();
  const THtPooledString& d = GetAttribute(u"d");
  if (d.empty()) return nullptr;
  auto path = SVGNewPath(CanvasClass);
  path->SetWinding(State.FillRule == 0);
  WStringView data = d;
  // The cut may fall inside a number or a command; the parser then simply meets the end of its
  // data there.
  if (data.size() > kSVGMaxPathData) data = data.substr(0, kSVGMaxPathData);
  try {
    path->ParseSVGPath(data);
  } catch (const std::exception& e) {
    // The path ends where the data breaks; what came before is drawn.
    PathError = e.what();
  }
  return path;
}

std::unique_ptr<THtPath> TSVGPolyLineElement::BuildPath(const THtCanvasClass& CanvasClass, const TSVGState& State) {
  PathError.clear();
  WStringView pointsText = GetAttribute(u"points");
  if (pointsText.size() > kSVGMaxPathData) pointsText = pointsText.substr(0, kSVGMaxPathData);
  std::vector<float> p = SVGParseNumberList(pointsText);
  // Two points are the least that make a line. A trailing odd number is dropped by the loop below:
  // "0,0 10,0 10" gives five numbers and one LineTo.
  if (p.size() < 4) return nullptr;
  auto path = SVGNewPath(CanvasClass);
  path->SetWinding(State.FillRule == 0);
  path->BeginPath();
  path->MoveTo(p[0], p[1]);
  for (size_t i = 2; i + 1 < p.size(); i += 2) path->LineTo(p[i], p[i + 1]);
  // Polyline and polygon share this class, and only the tag tells them apart. Closing adds the
  // last side and joins it to the first point, which shows when the outline is stroked.
  if (Tag.str() == u"polygon") path->CloseFigure();
  path->EndPath();
  return path;
}

std::unique_ptr<THtPath> TSVGRectElement::BuildPath(const THtCanvasClass& CanvasClass, const TSVGState& State) {
  float vw, vh;
  ViewportSize(*this, vw, vh);
  const float fs = State.FontSize;
  const float x = SVGAttrLength(*this, u"x", vw, fs, 0), y = SVGAttrLength(*this, u"y", vh, fs, 0);
  const float w = SVGAttrLength(*this, u"width", vw, fs, 0), h = SVGAttrLength(*this, u"height", vh, fs, 0);
  // Written as a negated test so that NaN is turned away too. The clamps below rely on it, since
  // their upper bounds must not be negative.
  if (!(w > 0) || !(h > 0)) return nullptr;
  // Radii are lengths ("5px" as 5); one given sets the other; both at most
  // half the side.
  float rx = SVGAttrLength(*this, u"rx", vw, fs, -1), ry = SVGAttrLength(*this, u"ry", vh, fs, -1);
  // -1 stands for a missing radius, and a negative one given is treated alike. The copying comes
  // before the clamping, so each radius is limited by its own side: rx 30 alone on a 40 by 100
  // rectangle ends as rx 20 and ry 30. With both missing, both clamp to 0 and the corners stay
  // square.
  if (rx < 0) rx = ry;
  if (ry < 0) ry = rx;
  rx = std::clamp(rx, 0.0f, w / 2);
  ry = std::clamp(ry, 0.0f, h / 2);
  auto path = SVGNewPath(CanvasClass);
  path->SetWinding(State.FillRule == 0);
  if (rx > 0 && ry > 0) path->AddRoundRect(x, y, w, h, rx, ry);
  else path->AddRect(x, y, w, h);
  return path;
}

std::unique_ptr<THtPath> TSVGEllipseElement::BuildPath(const THtCanvasClass& CanvasClass, const TSVGState& State) {
  float vw, vh;
  ViewportSize(*this, vw, vh);
  const float fs = State.FontSize;
  const float cx = SVGAttrLength(*this, u"cx", vw, fs, 0), cy = SVGAttrLength(*this, u"cy", vh, fs, 0);
  float rx, ry;
  // A circle has one radius for both axes, so its percentages refer to the diagonal instead of to
  // the width or height. An ellipse with one radius missing takes the other, and with both missing
  // they stay at -1 and nothing is built.
  if (dynamic_cast<TSVGCircleElement*>(this)) {
    rx = ry = SVGAttrLength(*this, u"r", Diagonal(vw, vh), fs, 0);
  } else {
    rx = SVGAttrLength(*this, u"rx", vw, fs, -1);
    ry = SVGAttrLength(*this, u"ry", vh, fs, -1);
    if (rx < 0) rx = ry;
    if (ry < 0) ry = rx;
  }
  if (!(rx > 0) || !(ry > 0)) return nullptr;
  auto path = SVGNewPath(CanvasClass);
  path->SetWinding(State.FillRule == 0);
  // AddEllipse takes the bounding box: cx 50 with rx 20 starts at 30 and is 40 wide.
  path->AddEllipse(cx - rx, cy - ry, 2 * rx, 2 * ry);
  return path;
}

std::unique_ptr<THtPath> TSVGLineElement::BuildPath(const THtCanvasClass& CanvasClass, const TSVGState& State) {
  float vw, vh;
  ViewportSize(*this, vw, vh);
  const float fs = State.FontSize;
  auto path = SVGNewPath(CanvasClass);
  path->BeginPath();
  path->MoveTo(SVGAttrLength(*this, u"x1", vw, fs, 0), SVGAttrLength(*this, u"y1", vh, fs, 0));
  path->LineTo(SVGAttrLength(*this, u"x2", vw, fs, 0), SVGAttrLength(*this, u"y2", vh, fs, 0));
  path->EndPath();
  return path;
}

// The outline of a use, as needed when it is a child of a clip path; PaintUse does the painting
// without it. A target that is itself a use gives null, so the direct use-to-use recursion can't
// start here.
std::unique_ptr<THtPath> TSVGUseElement::BuildPath(const THtCanvasClass& CanvasClass, const TSVGState& State) {
  TSVGBaseElement* target = ResolveTarget();
  if (!target || dynamic_cast<TSVGUseElement*>(target)) return nullptr;
  auto path = target->BuildPath(CanvasClass, State);
  if (!path) return nullptr;
  float vw, vh;
  ViewportSize(*this, vw, vh);
  const float x = SVGAttrLength(*this, u"x", vw, State.FontSize, 0), y = SVGAttrLength(*this, u"y", vh, State.FontSize, 0);
  if (x != 0 || y != 0) path->Transform(THtCanvasState::Make(1, 0, 0, 1, x, y));
  return path;
}

// ---- The painter --------------------------------------------------------------------

TSVGPainter::TSVGPainter(THtCanvas& ACanvas, const THtCanvasClass& ACanvasClass, THtFontCollection* AFonts)
    : Canvas(ACanvas), CanvasClass(ACanvasClass), Fonts(AFonts) {}

// The search starts at the top of the tree and not at From, so a reference may point anywhere in
// the document, also ahead. Of duplicate ids, the first in document order wins. Each call walks
// the tree anew.
TElement* TSVGPainter::FindById(TElement& From, WStringView Id) {
  if (Id.empty()) return nullptr;
  THtNode* top = &From;
  while (top->Parent) top = top->Parent;
  for (THtNode* n = top; n; n = n->GetNextNode())
    if (WStringView(n->GetId()) == Id) return TElement::From(n);
  return nullptr;
}

// The matrix is combined with the current one, so transforms nest. A result of true leaves one
// saved state that the caller must restore.
bool TSVGPainter::ApplyTransform(TElement& E) {
  THtCanvasState m;
  if (!SVGElementTransform(E, m)) return false;
  Canvas.SaveState();
  Canvas.SetMatrix(m, true);
  return true;
}

// Gathers the outlines of the clip path's children into one path and clips to it. A clip path that
// is found but has no usable child still clips, with an empty path, and returns true. The saved
// state is pushed only after the last early return, so false leaves nothing to restore.
bool TSVGPainter::ApplyClip(TElement& E, const TSVGState& S) {
  if (S.ClipRef.empty()) return false;
  auto* clip = dynamic_cast<TSVGClipPathElement*>(FindById(E, S.ClipRef));
  if (!clip) return false;  // a missing clip path clips nothing
  auto path = SVGNewPath(CanvasClass);
  TSVGState clipState;
  // The clip path inherits from the element that refers to it, not from its own place in the tree.
  SVGResolveState(*clip, S, clipState);
  for (int32_t i = 0; i < clip->GetCount(); ++i) {
    auto* child = dynamic_cast<TSVGBaseElement*>(clip->GetChild(i));
    if (!child || dynamic_cast<TSVGClipPathElement*>(child)) continue;
    TSVGState cs;
    SVGResolveState(*child, clipState, cs);
    if (!cs.Displayed) continue;
    auto part = child->BuildPath(CanvasClass, cs);
    if (!part) continue;
    THtCanvasState m;
    // The transform goes into the points of the part, because the parts end up in one path under
    // one canvas matrix.
    if (SVGElementTransform(*child, m)) part->Transform(m);
    path->AddPath(*part);
  }
  // One rule holds for the joined path, taken from the clip path element; the fill rules the parts
  // were built with no longer count.
  path->SetWinding(clipState.ClipRule == 0);
  path->EndPath();
  Canvas.SaveState();
  Canvas.ClipPath(*path);
  return true;
}

// The caller doesn't own the result. A gradient lives in GradientBrush until that is reset or
// replaced by the next call, while a solid brush comes from the canvas. Kind 1 is a colour of its
// own, 3 the current colour, 2 a reference; other kinds fill nothing.
THtBrush* TSVGPainter::GetFillBrush(TElement& E, const TSVGState& S, const TRectF& Box, float Opacity) {
  const float o = std::clamp(S.FillOpacity * Opacity, 0.0f, 1.0f);
  if (o <= 0) return nullptr;
  const TSVGPaint& f = S.Fill;
  uint32_t color = 0;
  switch (f.Kind) {
    case 1: color = f.Color; break;
    case 3: color = S.CurrentColor; break;
    case 2: {
      TElement* def = FindById(E, f.Ref);
      if (def) {
        GradientBrush = SVGBuildGradientBrush(*def, Box, o, CanvasClass);
        if (GradientBrush) return GradientBrush.get();
      }
      // Reached when the id isn't found or no brush could be built from the element it names.
      color = f.Fallback;
      break;
    }
    default: return nullptr;
  }
  if (color == 0 || color == kSVGNoPaint) return nullptr;
  color = ApplyOpacity(color, o);
  // Null for an invisible colour lets PaintShape skip the fill and PaintText skip a run that has
  // no stroke either.
  if ((color >> 24) == 0) return nullptr;
  return &Canvas.GetSolidBrush(color);
}

THtPen* TSVGPainter::GetStrokePen(const TSVGState& S, float Opacity, const TRectF& Box) {
  const TSVGPaint& p = S.Stroke;
  uint32_t color = 0;
  if (p.Kind == 1) color = p.Color;
  else if (p.Kind == 3) color = S.CurrentColor;
  else if (p.Kind == 2) color = p.Fallback;  // strokes never use gradients
  if (color == 0 || color == kSVGNoPaint || !(S.StrokeWidth > 0)) return nullptr;
  // A stroke opacity of 0 strokes nothing.
  const float o = std::clamp(S.StrokeOpacity * Opacity, 0.0f, 1.0f);
  color = ApplyOpacity(color, o);
  if ((color >> 24) == 0) return nullptr;
  THtPen& pen = Canvas.GetPen(color, S.StrokeWidth);
  // The pen is shared, so joins, caps and dashes are set on each call; otherwise a stroke would
  // take over those of the one before. The solid branch below clears the dashes for the same
  // reason.
  pen.SetColor(color);
  pen.SetWidth(S.StrokeWidth);
  pen.SetLineJoin(S.LineJoin == 1 ? THtPen::kJoinBevel : S.LineJoin == 2 ? THtPen::kJoinRound : THtPen::kJoinMiter);
  pen.SetLineCap(S.LineCap == 1 ? THtPen::kCapSquare : S.LineCap == 2 ? THtPen::kCapRound : THtPen::kCapFlat);
  // A dash pattern that would cut the outline into more segments than the
  // bound (tiny dashes on a long path) strokes solid instead.
  double pattern = 0;
  for (float d : S.DashArray) pattern += d;
  // The perimeter of the box stands in for the length of the outline. A box of 100 by 50 gives
  // 301, and dashes of 5 and 5 add up to 10, so about 30 repeats are compared with the bound.
  // Bounds that aren't finite stroke solid.
  const double outline = 2.0 * (double(RectFWidth(Box)) + RectFHeight(Box)) + 1;
  const bool dashed = !S.DashArray.empty() && pattern > 0 && std::isfinite(outline) && outline / pattern < kSVGMaxDashSegments;
  if (dashed) {
    // The pen keeps dashes (and its offset) in units of its width.
    pen.SetDashArray(S.DashArray);
    pen.SetDashStyle(THtPen::kDashCustom);
    // An offset of 6 at width 2 becomes 3. The check at the top has already ruled out a width of
    // 0.
    pen.SetDashOffset(S.DashOffset / S.StrokeWidth);
  } else {
    pen.SetDashStyle(THtPen::kDashSolid);
    pen.DashArray.clear();
    pen.SetDashOffset(0);
  }
  return &pen;
}

// Starts the state that all content inherits from. The font size comes from the root's CSS style,
// capped at 10000, with 16 for a size that isn't positive, so that em lengths follow the page.
void TSVGPainter::PaintRoot(TSVGElement& Root, float Opacity) {
  TSVGState s;
  if (TBaseElementStyle* style = Root.GetStyle()) {
    s.FontSize = style->FontSize > 0 ? std::min(style->FontSize, 10000.0f) : 16;
  }
  TSVGState rootState;
  SVGResolveState(Root, s, rootState);
  const bool clipped = ApplyClip(Root, rootState);
  // rootState.Opacity is left out on purpose of the product: PaintContent passes an effective
  // opacity that already includes the root's own, and multiplying again would apply it twice.
  PaintChildren(Root, rootState, Opacity, 0);
  if (clipped) Canvas.RestoreState();
}

void TSVGPainter::PaintChildren(TElement& Parent, const TSVGState& S, float Opacity, int32_t Depth) {
  // Children that aren't SVG elements, such as the white space between tags, are passed over.
  for (int32_t i = 0; i < Parent.GetCount(); ++i)
    if (auto* child = dynamic_cast<TSVGBaseElement*>(Parent.GetChild(i))) PaintNode(*child, S, Opacity, Depth + 1);
}

// Resolves the state of one element, sets up transform and clip, and hands over to the method for
// its kind. The early returns all come before the first SaveState, which keeps saves and restores
// paired.
void TSVGPainter::PaintNode(TSVGBaseElement& E, const TSVGState& Parent, float Opacity, int32_t Depth,
                            const TSVGState* Override) {
  // Painted counts over the painter's whole run, so once the bound is passed, each later element
  // is skipped as well. Elements turned away for their depth aren't counted.
  if (Depth > kSVGMaxDepth || ++Painted > kSVGMaxPaintedElements) return;
  // Definitions show only through references.
  if (dynamic_cast<TSVGDefsElement*>(&E) || dynamic_cast<TSVGClipPathElement*>(&E)) return;
  if (E.Tag.str() == u"stop") return;
  TSVGState s;
  SVGResolveState(E, Parent, s);
  if (Override) {
    // The fill and stroke of a use replace those of its target for this
    // paint only.
    if (Override->Fill.Kind != 255) s.Fill = Override->Fill;
    if (Override->Stroke.Kind != 255) s.Stroke = Override->Stroke;
  }
  // Displayed drops the whole subtree, whereas Visible is tested only where something is drawn:
  // groups, uses and nested roots still go on to their children, which may be visible again.
  if (!s.Displayed) return;
  // Opacity is multiplied down to the single shapes: a shape of 0.5 in a group of 0.5 is drawn at
  // 0.25.
  const float opacity = Opacity * s.Opacity;
  if (opacity <= 0) return;
  // The transform comes before the clip, so the clip path is read in the element's own transformed
  // coordinates.
  const bool transformed = ApplyTransform(E);
  const bool clipped = ApplyClip(E, s);
  if (auto* use = dynamic_cast<TSVGUseElement*>(&E)) {
    PaintUse(*use, s, opacity, Depth);
  } else if (auto* nested = dynamic_cast<TSVGElement*>(&E)) {
    PaintNested(*nested, s, opacity, Depth);
  } else if (dynamic_cast<TSVGTextElement*>(&E)) {
    if (s.Visible) PaintText(E, s, opacity);
  } else if (auto* image = dynamic_cast<TSVGImageElement*>(&E)) {
    if (s.Visible) PaintImage(*image, s, opacity);
  } else if (auto* foreign = dynamic_cast<TSVGForeignObject*>(&E)) {
    if (s.Visible) PaintForeignObject(*foreign, s, opacity);
  } else if (dynamic_cast<TSVGGElement*>(&E) || dynamic_cast<TSVGAElement*>(&E) || &E.ClassType() == &TSVGBaseElement::ClassInfo()) {
    // The class is compared exactly here because the shapes derive from TSVGBaseElement too, and a
    // cast would take them for groups. Plain base elements paint just their children.
    PaintChildren(E, s, opacity, Depth);
  } else if (s.Visible) {
    PaintShape(E, s, opacity);
  }
  if (clipped) Canvas.RestoreState();
  if (transformed) Canvas.RestoreState();
}

void TSVGPainter::PaintShape(TSVGBaseElement& E, const TSVGState& S, float Opacity) {
  std::unique_ptr<THtPath> path = E.BuildPath(CanvasClass, S);
  if (!path || path->IsEmpty()) return;
  const TRectF box = path->GetBoundsRect();
  // The box is widened by half the stroke plus one unit for soft edges: with a stroke of 4, a box
  // from 10 to 50 is tested as 7 to 53. Skipping early saves building brushes and pens.
  const float half = S.StrokeWidth / 2;
  if (!Canvas.IsRectVisible({box.Left - half - 1, box.Top - half - 1, box.Right + half + 1, box.Bottom + half + 1})) return;
  // Switched back on at the end of the method, so a return added in between would leave later
  // shapes without antialiasing.
  if (S.ShapeRendering == 1) Canvas.SetAntialias(false);
  const bool isLine = dynamic_cast<TSVGLineElement*>(&E) != nullptr;
  THtBrush* brush = isLine ? nullptr : GetFillBrush(E, S, box, Opacity);
  if (brush) {
    path->SetWinding(S.FillRule == 0);
    Canvas.FillPath(*brush, *path);
  }
  // brush may point into GradientBrush, so the reset has to wait until the fill is done. The
  // stroke follows the fill and covers its edge.
  GradientBrush.reset();
  if (THtPen* pen = GetStrokePen(S, Opacity, box)) Canvas.StrokePath(*pen, *path);
  if (S.ShapeRendering == 1) Canvas.SetAntialias(true);
}

void TSVGPainter::PaintUse(TSVGUseElement& Use, const TSVGState& S, float Opacity, int32_t Depth) {
  TSVGBaseElement* target = Use.ResolveTarget();
  if (!target) return;
  // The counter may be the document's, shared by its roots, which bounds nested uses that
  // multiply: ten uses of a group of ten uses already make over a hundred. The message is held
  // back once the flag is set.
  if (*UseInstances >= kSVGMaxUseInstances) {
    if (!*UseLimitReported) {
      *UseLimitReported = true;
      HtHost().DebugOutput("SVG: more than " + std::to_string(kSVGMaxUseInstances) +
                           " use instances in one paint; the rest is not painted");
    }
    return;
  }
  // Counted before the cycle checks, so uses that turn out to draw nothing also use up the bound,
  // and with it the cost of searching them.
  ++*UseInstances;
  // A use that reaches itself through any chain of uses draws nothing.
  if (std::find(ActiveUses.begin(), ActiveUses.end(), target) != ActiveUses.end()) return;
  std::vector<const THtNode*> seen;
  // ActiveUses knows only the targets now being painted. This search looks ahead through the
  // target, so a loop is found before any part of it is drawn.
  if (UseReaches(*target, Use, seen, 0)) return;
  float vw, vh;
  ViewportSize(Use, vw, vh);
  const float x = SVGAttrLength(Use, u"x", vw, S.FontSize, 0), y = SVGAttrLength(Use, u"y", vh, S.FontSize, 0);
  Canvas.SaveState();
  Canvas.Translate(x, y);
  TSVGState over;
  over.Fill.Kind = over.Stroke.Kind = 255;
  // S.Fill may be merely inherited, so it overrides only when the use itself declares a fill. A
  // blue target stays blue under a red group, but turns red when the use says red.
  if (DeclaresPaint(Use, u"fill", 126)) over.Fill = S.Fill;
  if (DeclaresPaint(Use, u"stroke", 129)) over.Stroke = S.Stroke;
  ActiveUses.push_back(target);
  const bool symbol = target->Tag.str() == u"symbol";
  if (symbol) {
    // A symbol's children are painted directly, so its own opacity, which PaintNode would
    // otherwise apply, is multiplied in here. The paint of the use reaches them by inheritance
    // from S, without over.
    TSVGState ts;
    SVGResolveState(*target, S, ts);
    PaintChildren(*target, ts, Opacity * ts.Opacity, Depth + 1);
  } else {
    PaintNode(*target, S, Opacity, Depth + 1, &over);
  }
  ActiveUses.pop_back();
  Canvas.RestoreState();
}

bool TSVGPainter::UseReaches(TElement& From, const TSVGUseElement& Use, std::vector<const THtNode*>& Seen,
                             int32_t Depth) {
  // Too deep a chain counts as a cycle, so the use is not painted.
  if (Depth > kSVGMaxDepth) return true;
  const THtNode* stop = SVGSubtreeEnd(From);
  for (THtNode* n = &From; n && n != stop; n = n->GetNextNode()) {
    auto* u = dynamic_cast<TSVGUseElement*>(n);
    if (!u) continue;
    if (u == &Use) return true;
    // Each use is followed once. This ends loops that don't include Use, and keeps targets reached
    // by many routes from being searched again for each route.
    if (std::find(Seen.begin(), Seen.end(), u) != Seen.end()) continue;
    Seen.push_back(u);
    TSVGBaseElement* t = u->ResolveTarget();
    if (t && UseReaches(*t, Use, Seen, Depth + 1)) return true;
  }
  return false;
}

// True for an attribute on the element itself or for a property marked present in its style.
bool TSVGPainter::DeclaresPaint(TElement& E, WStringView Attr, uint8_t Id) {
  if (!E.GetAttribute(Attr).empty()) return true;
  TBaseElementStyle* style = E.GetStyle();
  return style && style->Present.test(Id);
}

void TSVGPainter::PaintNested(TSVGElement& Nested, const TSVGState& S, float Opacity, int32_t Depth) {
  float vw, vh;
  ViewportSize(Nested, vw, vh);
  const float fs = S.FontSize;
  const float x = SVGAttrLength(Nested, u"x", vw, fs, 0), y = SVGAttrLength(Nested, u"y", vh, fs, 0);
  // A missing width or height takes the full reference size.
  const float w = SVGAttrLength(Nested, u"width", vw, fs, vw), h = SVGAttrLength(Nested, u"height", vh, fs, vh);
  if (!(w > 0) || !(h > 0)) return;
  Canvas.SaveState();
  Canvas.Translate(x, y);
  // The clip is set before the view box matrix because w and h are in the units of the surrounding
  // content. After the matrix, the same rectangle would be scaled along with the children.
  Canvas.IntersectClipRect({0, 0, w, h});
  Canvas.SetMatrix(SVGViewportMatrix(Nested.Viewport, w, h), true);
  PaintChildren(Nested, S, Opacity, Depth);
  Canvas.RestoreState();
}

void TSVGPainter::PaintImage(TSVGImageElement& E, const TSVGState& S, float Opacity) {
  if (!E.Document) return;
  const WString href = E.GetHref();
  if (href.empty()) return;
  THtImage* image = E.Document->GetImage(href, &E, false);
  // The size check also guards the divisions below.
  if (!image || !image->GetLoaded() || image->Width <= 0 || image->Height <= 0) return;
  float vw, vh;
  ViewportSize(E, vw, vh);
  const float fs = S.FontSize;
  const float x = SVGAttrLength(E, u"x", vw, fs, 0), y = SVGAttrLength(E, u"y", vh, fs, 0);
  float w = SVGAttrLength(E, u"width", vw, fs, -1), h = SVGAttrLength(E, u"height", vh, fs, -1);
  // A missing side keeps the picture's proportions.
  if (w < 0 && h < 0) w = float(image->Width), h = float(image->Height);
  else if (w < 0) w = h * float(image->Width) / float(image->Height);
  else if (h < 0) h = w * float(image->Height) / float(image->Width);
  // With only a width of 50, a picture of 200 by 100 gets a height of 25. A side given as 0 draws
  // nothing.
  if (!(w > 0) || !(h > 0)) return;
  // The picture is treated as a view box to be fitted into w by h, so the viewport code does the
  // aspect ratio. Kept whole, 200 by 100 in a box of 100 by 100 covers 100 by 50.
  TSVGViewport fit;
  fit.HasViewBox = true;
  fit.ViewBox = {0, 0, float(image->Width), float(image->Height)};
  SVGParseAspectRatio(E.GetAttribute(u"preserveaspectratio"), fit);
  const THtCanvasState m = SVGViewportMatrix(fit, w, h);
  TRectF r = m.TransformRect(fit.ViewBox);
  Canvas.SaveState();
  // A fit that fills the box can make the picture larger than the box, and the clip cuts off the
  // excess.
  Canvas.IntersectClipRect({x, y, x + w, y + h});
  Canvas.DrawImage(*image, {x + r.Left, y + r.Top, x + r.Right, y + r.Bottom}, Opacity);
  Canvas.RestoreState();
}

// ---- The root element -----------------------------------------------------------

void TSVGElement::PaintSVG(THtCanvas& Canvas, const THtCanvasClass& CanvasClass, THtFontCollection* Fonts,
                           float Opacity, const TPaintContext* Context) {
  TSVGPainter painter(Canvas, CanvasClass, Fonts);
  painter.Context = Context;
  // Without a paint context the painter keeps its own count, so such a drawing doesn't use up the
  // document's.
  if (auto* doc = Context ? dynamic_cast<THtDocument*>(Document) : nullptr) {
    // The roots of one paint share the document's count.
    if (doc->ReferencePaint != doc->PaintCount) {
      // A changed PaintCount marks a new paint, and the first root painted in it resets the count.
      // The reported flag isn't reset here.
      doc->ReferencePaint = doc->PaintCount;
      doc->ReferenceInstances = 0;
    }
    painter.UseInstances = &doc->ReferenceInstances;
    painter.UseLimitReported = &doc->ReferenceLimitReported;
  }
  painter.PaintRoot(*this, Opacity);
}

void TSVGElement::PaintContent(TFlow*, const TPaintContext& P) {
  if (!P.Canvas || !P.CanvasClass) return;
  TRectF content;
  GetContentRect(content);
  THtCanvas& canvas = *P.Canvas;
  // The guard restores the canvas on each way out, including the early return for zero opacity.
  THtCanvasStateGuard guard(canvas);
  // The origin moves to the content box first, then the clip is set in box units, and only then
  // does the matrix switch to user units.
  canvas.Translate(P.OffsetX + content.Left, P.OffsetY + content.Top);
  canvas.IntersectClipRect({0, 0, ContentWidth, ContentHeight});
  canvas.SetMatrix(GetUserToBox(), true);
  // The paint pass has just set the effective opacity: the root's own, its
  // ancestors' and the document's.
  const TBaseElementStyle* s = GetStyle();
  const float opacity = s ? s->EffectiveOpacity : P.Opacity;
  if (!(opacity > 0)) return;
  PaintSVG(canvas, *P.CanvasClass, P.Fonts, std::min(opacity, 1.0f), &P);
}

}  // namespace ht
