// The document's layout pass: the viewport in CSS pixels, media and
// restyle, the horizontal, vertical and positioned passes over the tree
// from the root, and the document's scrollable extent afterwards.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "css/htmlcss_style.h"
#include "document/htmldraw_document.h"

namespace ht {

namespace {

// The declared width (height) of the document in px, or a negative value.
float SpecifiedPx(TBaseElementStyle* S, bool Width) {
  if (!S || !S->Present.test(Width ? cssprop::Width : cssprop::Height)) return -1;
  TMeasure m;
  if (Width)
    S->GetWidthMeasure(m);
  else
    S->GetHeightMeasure(m);
  if (m.IsAuto() || m.Unit == TMeasureUnit::muPercent) return -1;
  return m.ToPixels();
}

}  // namespace

void THtDocument::Layout() { DoLayout(PaintRect); CacheValid = false; }

void THtDocument::LayoutSize(int32_t Width, int32_t Height) { DoLayout(TRect{0, 0, Width, Height}); }

void THtDocument::SetViewport(const TRect& Rect) {
  PaintRect = Rect;
  const float scale = DPI > 0 ? 96.0f / float(DPI) : 1.0f;
  TRectF& view = LayoutContext.ViewportRect;
  view = {float(Rect.Left), float(Rect.Top), float(Rect.Left) + float(Rect.Right - Rect.Left) * scale,
          float(Rect.Top) + float(Rect.Bottom - Rect.Top) * scale};
  ViewportWidth = RoundCoord(view.Right - view.Left);
}

TCSSMediaEnv THtDocument::GetMediaEnv() const {
  TCSSMediaEnv env;
  env.Media = MediaType;
  env.Width = ViewportWidth;
  env.Height = ViewportHeight;
  env.DeviceWidth = DeviceWidth;
  env.DPI = DPI;
  return env;
}

void THtDocument::DoLayout(const TRect& Rect) {
  if (LayoutRunning) return;
  THtFlagScope running(LayoutRunning);
  THtFlagScope restyling(Restyling);
  const TVariableBudget::TPass variables(VariableBudget);
  const float oldW = ContentExtentWidth, oldH = ContentExtentHeight;

  SetViewport(Rect);
  ViewportHeight = RoundCoord(LayoutContext.ViewportRect.Bottom - LayoutContext.ViewportRect.Top);
  ContentHeight = float(ViewportHeight);

  // A media query whose answer changed at this viewport restyles the
  // document: the restyle pass would find the sets evaluated already.
  bool keep = !TreeChanged && !DisplayChanged && !LayoutContext.Paged && LayoutChanges == LayoutChangesSeen &&
              LayoutZoomSeen == Zoom && LayoutDPISeen == DPI;
  if ((StyleSheet && StyleSheet->EvaluateMedia(GetMediaEnv())) || ForceRestyle) {
    ForceRestyle = false;
    SetStyleCalculated(false);
    UpdateStyles();
    keep = false;
  } else if (NeedRestyle) {
    CalculateStyle(StyleSheet.get());
    keep = false;
  }
  // Only the viewport changed since the last pass: boxes whose inside does
  // not depend on it keep their layout; any other change starts an epoch.
  keep = keep && LayoutChanges == LayoutChangesSeen;
  if (!keep) ++LayoutContext.LayoutEpoch;
  ++LayoutContext.LayoutPass;
  NeedRelayout = DisplayChanged = false;
  NeedRepaint = true;

  if (RootFlow)
    RootFlow->Reset();
  else
    RootFlow = std::make_unique<TFlow>(this);
  ContentExtentWidth = ContentExtentHeight = 0;
  if (!LayoutContext.Paged) {
    LayoutContext.PageContentWidth = float(ViewportWidth);
    LayoutContext.PageContentHeight = float(ViewportHeight);
  }
  // The animation thread reads styles: it never sees a half-built tree.
  std::lock_guard lock(StyleLock);
  const float specW = SpecifiedPx(Style.get(), true);
  const float width = specW >= 0 ? specW : float(ViewportWidth);
  ContentWidth = width - GetHorzMarginBorder() - GetHorzPadding();
  const float zoom = Zoom > 0 ? Zoom : 1;
  SizeRootBox(width, zoom);
  ContainingBlock = this;
  {
    LayoutContext.KeepLayouts = keep;
    THtFlagScope keeping(LayoutContext.KeepLayouts, THtFlagScope::TKeep{});
    THtFlagScope counting(LayoutContext.CountViewportReads);
    LayoutElement();
    LayoutRootVertical();
  }
  AfterLayout();
  LayoutChangesSeen = LayoutChanges;
  LayoutZoomSeen = Zoom;
  LayoutDPISeen = DPI;
  RootPass.Valid = true;
  FinishRootBox(oldW, oldH);
  // The adapter hears that the document is ready; a body with an onload
  // handler makes one to hear it.
  if (!DocumentReadySent && (ScriptAdapter || (Body && Body->HasAttribute(u"onload"))))
    if (THtScriptAdapter* adapter = GetScriptAdapter()) {
      DocumentReadySent = true;
      adapter->DocumentReady(this);
    }
}

void THtDocument::FinishRootBox(float OldW, float OldH) {
  const float zoom = Zoom > 0 ? Zoom : 1;
  const float specW = SpecifiedPx(Style.get(), true);
  ExtentWidth = RoundCoord(GetBoxWidth());
  ExtentHeight = RoundCoord(GetBoxHeight());
  if (Flow) {
    const TRectF& b = Flow->Bounds;
    ExtentWidth = std::max(ExtentWidth, CeilCoord(b.Right - b.Left + GetHorzPadding() + GetHorzMarginBorder()));
    float h = std::ceil(b.Bottom - b.Top + GetVertPadding() + GetVertMarginBorder());
    if (AdaptiveZoom) h *= zoom;
    ExtentHeight = std::max(ExtentHeight, CeilCoord(h));
  }
  ExtentWidth = std::max(ExtentWidth, RoundCoord(ContentExtentWidth));
  const float specH = SpecifiedPx(Style.get(), false);
  if (ContentExtentHeight > GetBoxHeight() && specH < 0) {
    BoxRect.Bottom = std::max(ContentExtentHeight, BoxRect.Bottom);
    ExtentHeight = std::max(ExtentHeight, RoundCoord(GetBoxHeight()));
  }
  if (specH >= 0) BoxRect.Bottom = BoxRect.Top + specH;
  if (specW >= 0) BoxRect.Right = BoxRect.Left + specW;
  BoxRect = {0, 0, BoxRect.Right, std::max(float(ViewportHeight) / zoom, BoxRect.Bottom)};
  UpdateContentSize();

  ContentExtentHeight += GetVertPadding() + GetVertMarginBorder();
  CacheValid = false;
  if ((std::fabs(ContentExtentWidth - OldW) > 1 || std::fabs(ContentExtentHeight - OldH) > 1) && !Busy &&
      OnSizeChanged)
    OnSizeChanged(this);
}

void THtDocument::SizeRootBox(float Width, float Zoom) {
  if (AdaptiveZoom)
    BoxRect = {0, 0, std::ceil(Width / Zoom) * float(DPI) / 96.0f, std::ceil(float(ViewportHeight) / Zoom)};
  else
    BoxRect = {0, 0, Width, float(ViewportHeight)};
  UpdateContentSize();
}

void THtDocument::LayoutRootVertical() {
  ResetLayout();
  if (!LineBlocks.empty()) {
    LineBlocks.GetItem(0)->X = 0;
    LineBlocks.GetItem(0)->Y = 0;
  }
  LayoutVertical();
  LayoutPositioned();
  RootPass.Valid = false;
  TElement* root = DocumentElement();
  RootPass.RootExtentWidth = root ? root->ContentExtentWidth : 0;
  RootPass.RootExtentHeight = root ? root->ContentExtentHeight : 0;
  // The scrollable extent reaches every displayed box where the passes
  // left it. Taken once the passes are over: flex items are laid out more
  // than once on the way, and their earlier places must not count.
  ExtendScrollExtents();
  RootPass.BoxRect = BoxRect;
  RootPass.ContentExtentWidth = ContentExtentWidth;
  RootPass.ContentExtentHeight = ContentExtentHeight;
}

void THtDocument::RelayoutRoot() {
  if (LayoutRunning) return;
  THtFlagScope running(LayoutRunning);
  std::lock_guard lock(StyleLock);
  // The vertical passes run anew everywhere: records of earlier passes go.
  ++LayoutContext.LayoutEpoch;
  ++LayoutContext.LayoutPass;
  ViewportWidth = RoundCoord(LayoutContext.ViewportRect.Right - LayoutContext.ViewportRect.Left);
  const float specW = SpecifiedPx(Style.get(), true);
  const float width = specW >= 0 ? specW : float(ViewportWidth);
  const float zoom = Zoom > 0 ? Zoom : 1;
  SizeRootBox(width, zoom);
  LayoutRootVertical();
  if (Flow) {
    BoxRect.Right = std::max(BoxRect.Right, BoxRect.Left + Flow->Bounds.Right - Flow->Bounds.Left);
    BoxRect.Bottom = std::max(BoxRect.Bottom, BoxRect.Top + Flow->Bounds.Bottom - Flow->Bounds.Top);
  }
  BoxRect.Right = std::max(BoxRect.Right, BoxRect.Left + ContentWidth + GetHorzPadding() + GetHorzMarginBorder());
  const float specH = SpecifiedPx(Style.get(), false);
  if (specH >= 0) BoxRect.Bottom = BoxRect.Top + specH;
  if (specW >= 0) BoxRect.Right = BoxRect.Left + specW;
  BoxRect.Bottom = std::max(BoxRect.Bottom, float(ViewportHeight));
  UpdateContentSize();
  CacheValid = false;
}

}  // namespace ht
