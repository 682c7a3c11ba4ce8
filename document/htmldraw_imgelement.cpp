// The image element ("img"): its source attribute, loading through the
// document's GetImage, its intrinsic and content sizes, painting (clipped
// to rounded corners, the placeholder, the selection tint, the resize
// preview), resizes committed as a new size or a crop, and data: sources
// kept out of the attribute list while the document lives.
#include <algorithm>

#include "base/htutils_base64.h"
#include "base/htutils_url.h"
#include "canvas/htcanvas_pixels.h"
#include "css/htmlcss_style.h"
#include "document/htmldraw_document.h"

namespace ht {

// Src drives this element: AttributeChanged normalizes it and drops the old picture, LoadSource
// turns it into Image, and UpdateIntrinsicSize turns Image and the style into ContentWidth and
// ContentHeight, which painting reads. Loading happens during layout in GetIntrinsicSize, or with
// lazy loading usually at the first visible PaintImage. Image is a plain pointer into the
// document's cache, so it is reset, not freed. After loading, a data: URL lives in DataSource
// while "src" is empty; IgnoreSrcChange must surround the element's own writes to "src".
HT_DEFINE_NODE_CLASS(TImageElement, TElement)

namespace {

// Drops leading code units up to and including the space (32), so that "\n data:..." still passes
// the "data:" prefix tests. Trailing blanks stay.
WString TrimLeadingControls(WStringView Text) {
  size_t i = 0;
  while (i < Text.size() && Text[i] < 33) ++i;
  return WString(Text.substr(i));
}

bool Specified(const TMeasure& M) { return !M.IsAuto(); }

}  // namespace

void TImageElement::SetSrc(const WString& Text) {
  Src = Text;
  SetAttribute(u"src", Text);
}

void TImageElement::AttributeChanged(std::string_view Name, const WString& Value) {
  // Returning here keeps Src, Image and DataSource intact while the element empties or restores
  // its own attribute.
  if (IgnoreSrcChange && Name == "src") return;
  const WString previous = Src;
  if (Name == "src" || Name == "xlink:href") {
    Src = TrimLeadingControls(Value);
    // A data: URL stays exactly as written, because its text is both the payload and the cache
    // key. Other addresses are stored decoded, the form GetImage expects.
    if (!Src.starts_with(u"data:")) Src = HtDecodeUrlAddress(WideToUtf8(Src));
    // LoadSource falls back to Content when Src is empty. Sources of 1000 or more characters are
    // not copied there.
    if (Name == "src" && Src.size() < 1000) SetContent(Src);
  } else if (Name == "hspace") {
    const std::string v = WideToUtf8(Value);
    AddPresentationalStyle("margin-left: " + v + "px;");
    AddPresentationalStyle("margin-right: " + v + "px;");
  } else if (Name == "vspace") {
    const std::string v = WideToUtf8(Value);
    AddPresentationalStyle("margin-top: " + v + "px;");
    AddPresentationalStyle("margin-bottom: " + v + "px;");
  }
  // An unrelated attribute or an unchanged source keeps the picture. DataPrefix and DataSource
  // must go together with Image, since LoadSource prefers DataSource over Src while the prefix is
  // set.
  if (Src != previous && (Image || !DataPrefix.empty())) {
    Image = nullptr;
    if (Document) Document->Invalidate(TInvalidateKind::ikLayout);
    DataPrefix.clear();
    DataSource.clear();
  }
  TElement::AttributeChanged(Name, Value);
}

void TImageElement::LoadSource() {
  if (Src.empty() && !Content.empty()) Src = TrimLeadingControls(WStringView(Content));
  if (Src.empty() || !Document) return;
  THtCanvas* canvas = Document->GetCanvas();
  // Without a canvas nothing is deferred. With a deferring one, GetImage may return an empty image
  // object, so a non-null Image does not mean loaded pixels.
  const bool defer = canvas && (canvas->ClassType().Capabilities() & HtCanvasCaps::kDeferredImages) != 0;
  WString url = DataPrefix.empty() ? Src : Utf8ToWide(DataSource);
  Image = Document->GetImage(url, this, defer);
  // The cache remembers a null answer for a non-empty address, so a later attempt through Content
  // ends in a lookup, not another fetch.
  if (!Image) {
    Src.clear();
    return;
  }
  if (DataPrefix.empty() && TrimLeadingControls(Src).starts_with(u"data:")) {
    // The picture's bytes leave the attribute list; the element keeps the
    // exact text to write back.
    DataSource = WideToUtf8(Src);
    // "data:image/png,abc" gives the prefix "data:image/png,". A non-empty prefix also marks the
    // source as moved, so this block is not repeated on the next load.
    DataPrefix = DataSource.substr(0, DataSource.find(',') + 1);
    // Unguarded, the empty value would count as a new source and drop the picture just loaded.
    IgnoreSrcChange = true;
    SetAttribute(u"src", u"");
    IgnoreSrcChange = false;
  }
}

bool TImageElement::CalculateStyle(TCSSStyleSheet* Sheet) {
  const bool changed = TElement::CalculateStyle(Sheet);
  // An inline picture needs a box with its own width and height. The return value still reports
  // only what the base class changed.
  if (Style && Style->Display == TDisplayStyle::dsInline) Style->Display = TDisplayStyle::dsInlineBlock;
  return changed;
}

bool TImageElement::HasImage() { return IsLoaded(); }

// Reports unzoomed picture pixels with KeepRatio when loaded, and a 16 by 16 box when there is no
// usable picture and no width. False means that the style or a load still under way will decide
// the size.
bool TImageElement::GetIntrinsicSize(float& Width, float& Height, bool& KeepRatio) {
  KeepRatio = false;
  Width = Height = 0;
  TBaseElementStyle* s = GetStyle();
  if (!s || s->Display == TDisplayStyle::dsNone || !Document) return false;
  auto* doc = static_cast<THtDocument*>(Document);
  if (!Image && !doc->LazyImageLoading) LoadSource();
  // Paged layout cannot wait for painting to learn the size, so a lazy picture is loaded now
  // unless its width or height is fixed by the style.
  if (!Image && doc->LayoutContext.Paged && doc->LazyImageLoading) {
    TMeasure w, h;
    s->GetWidthMeasure(w);
    s->GetHeightMeasure(h);
    if (w.IsAutoOrPercent() && h.IsAutoOrPercent()) LoadSource();
  }
  if (IsLoaded()) {
    Width = float(Image->Width);
    Height = float(Image->Height);
    KeepRatio = true;
    return true;
  }
  TMeasure w;
  s->GetWidthMeasure(w);
  // An image that is neither loaded nor failed is still pending, and gets no placeholder size.
  if (Specified(w) || (Image && !IsFailed())) return false;
  Width = Height = 16;
  ContentWidth = ContentHeight = 16;
  return true;
}

// The steps run in order: natural size, width, height, then the maximum height and the maximum
// width, each later one working on the earlier result. A 400 by 200 picture at zoom 1 has ratio 2;
// a maximum height of 100 makes it 200 by 100, and a maximum width of 150 then makes it 150 by 75.
void TImageElement::UpdateIntrinsicSize() {
  TBaseElementStyle* s = GetStyle();
  if (!s || !Document) return;
  TMeasure w, h, maxW, maxH;
  s->GetWidthMeasure(w);
  s->GetHeightMeasure(h);
  s->GetMaxWidthMeasure(maxW);
  s->GetMaxHeightMeasure(maxH);
  const bool loaded = IsLoaded();
  // Limits apply only when both dimensions are known. This also keeps the default ratio of 1 from
  // shaping a box whose picture has not loaded.
  const bool sized = loaded || (Specified(w) && Specified(h));
  float ratio = 1;
  if (loaded) {
    const float zoom = s->Zoom * Document->GetZoom();
    ContentWidth = float(Image->Width) * zoom;
    ContentHeight = float(Image->Height) * zoom;
    if (ContentHeight > 0.01f) ratio = ContentWidth / ContentHeight;
  }
  if (Specified(w)) {
    ContentWidth = w.ToPixels();
    if (!Specified(h) && loaded) ContentHeight = ContentWidth / ratio;
  }
  if (Specified(h)) {
    ContentHeight = float(h.ToPixelsRounded());
    if (!Specified(w) && loaded) ContentWidth = ContentHeight * ratio;
  }
  if (Specified(maxH) && sized) {
    ContentHeight = std::min(ContentHeight, float(maxH.ToPixelsRounded()));
    if (!Specified(w)) ContentWidth = ContentHeight * ratio;
  }
  if (Specified(maxW) && sized) {
    ContentWidth = std::min(ContentWidth, float(maxW.ToPixelsRounded()));
    if (ratio != 0 && !Specified(h)) ContentHeight = ContentWidth / ratio;
  }
  // Leaves room for a placeholder when nothing else gave a width; the height is overwritten too.
  if (ContentWidth == 0 && (!Image || IsFailed())) ContentWidth = ContentHeight = 16;
}

// ---- Painting -------------------------------------------------------------------

void TImageElement::PaintContent(TFlow*, const TPaintContext& P) {
  TBaseElementStyle* s = GetStyle();
  // Painting runs once per layer, and the picture belongs to the one matching its z-index.
  if (!s || s->ZIndex != P.Layer) return;
  TRectF content;
  GetContentRect(content);
  PaintImage(content, P);
}

// While BorderPass is false, PaintBorders does nothing, so borders requested by the base class are
// held back and drawn after the picture, on top of its edges.
void TImageElement::PaintBlock(TFlow* F, const TPaintContext& P) {
  if (GetLayoutContext().Paged) {
    UpdateIntrinsicSize();
    BoxRect.Right = BoxRect.Left + ContentWidth;
    BoxRect.Bottom = BoxRect.Top + ContentHeight;
  }
  BorderPass = false;
  TElement::PaintBlock(F, P);
  BorderPass = true;
  if (HasFlag(nfHasBorders) && GetStyle() && GetStyle()->ZIndex == P.Layer) PaintBorders(P);
}

// Same border order as PaintBlock, but the final pass depends on visibility, not on the layer.
void TImageElement::PaintInline(TFlow* F, const TPaintContext& P) {
  BorderPass = false;
  TElement::PaintInline(F, P);
  BorderPass = true;
  if (HasFlag(nfHasBorders) && IntersectsPaintRect(P)) PaintBorders(P);
}

void TImageElement::PaintBorders(const TPaintContext& P) {
  if (BorderPass) TElement::PaintBorders(P);
}

void TImageElement::PaintPlaceholder(const TRectF& R, THtCanvas& Canvas) {
  THtPen& pen = Canvas.GetPen(0xFFDDDDDD, 1);
  // One side over 20 is enough for dashes; the default 16 by 16 box gets a solid outline.
  const bool large = R.Right - R.Left > 20 || R.Bottom - R.Top > 20;
  if (large) pen.SetDashStyle(THtDashStyle::kDashDash);
  const THtCanvasState* m = Canvas.GetState();
  // The sum of both scale factors picks the look: at scale 4 it is 8 and the box is outlined, at
  // scale 5 it is 10 and the box is filled.
  if (!m || m->M11 + m->M22 < 10)
    Canvas.StrokeRectF(pen, R);
  else
    Canvas.FillRectF(Canvas.GetSolidBrush(0x50505050), R);
  // The pen belongs to the canvas, so the dash style is put back for its next user.
  pen.SetDashStyle(THtDashStyle::kDashSolid);
}

void TImageElement::PaintImage(const TRectF& Rect, const TPaintContext& P) {
  THtCanvas* canvas = P.Canvas;
  TBaseElementStyle* s = GetStyle();
  if (!canvas || !s || !Document) return;
  auto* doc = static_cast<THtDocument*>(Document);
  if (!doc->ShowImages) return;
  // A picture that arrived after layout: lay out again with its size.
  auto arrived = [&] {
    // Absolute and fixed elements do not push others around, so they need only a repaint.
    if (s->Position != TElementPosition::epAbsolute && s->Position != TElementPosition::epFixed) Document->Invalidate(TInvalidateKind::ikLayout);
    Document->Invalidate(TInvalidateKind::ikRepaint);
    UpdateIntrinsicSize();
  };
  // A loaded picture with no laid-out height arrived after the last layout.
  if (ContentExtentHeight == 0 && IsLoaded()) arrived();
  const TRectF r{Rect.Left + P.OffsetX, Rect.Top + P.OffsetY, Rect.Left + P.OffsetX + ContentWidth,
                 Rect.Top + P.OffsetY + ContentHeight};
  // Must stay ahead of the lazy load below, or pictures out of view would be fetched too.
  if (!canvas->IsRectVisible(r)) return;
  if (!Image && doc->LazyImageLoading) {
    LoadSource();
    if (IsLoaded()) arrived();
  }
  const bool deferredCanvas = (canvas->ClassType().Capabilities() & HtCanvasCaps::kDeferredImages) != 0;
  if (!Image || (!IsLoaded() && !deferredCanvas)) {
    // A picture still loading in the background, or pending in paged output, leaves its place
    // blank. The placeholder is for a missing or failed one.
    if (ContentWidth > 0 && ContentHeight > 0 && s->GetOpacity() > 0 &&
        ((!doc->BackgroundImageLoading && !P.Layout->Paged) || !Image || IsFailed()))
      PaintPlaceholder(r, *canvas);
  } else {
    if (Image->IsAnimated() && !P.Layout->Paged) {
      doc->SetFlag(nfAnimated, true);
      if (!doc->AnimationRegistered) doc->RegisterAnimation();
    }
    bool clipped = false;
    // The picture is clipped to the box shape so that it does not cover rounded corners. Every
    // exit after SaveState has to restore, even when no path was made.
    if (s->HasBorder() || !s->IsBorderRadiusEqual(0, 0)) {
      canvas->SaveState();
      clipped = true;
      TRectF border;
      GetBorderBoxRect(border);
      border = {border.Left + P.OffsetX, border.Top + P.OffsetY, border.Right + P.OffsetX, border.Bottom + P.OffsetY};
      if (std::unique_ptr<THtPath> path = CreateBoxPath(canvas, border, 1)) canvas->ClipPath(*path);
    }
    const float opacity = HasFlag(nfDragging) ? 0.2f : s->EffectiveOpacity;
    try {
      if (ContentWidth > 0 && ContentHeight > 0) canvas->DrawImage(*Image, r, opacity);
    } catch (...) {
      // Otherwise the clip would stay on the canvas for whatever is painted next.
      if (clipped) canvas->RestoreState();
      throw;
    }
    if (clipped) canvas->RestoreState();
    const TDocSelection& sel = doc->Selection;
    if (!doc->HideSelection && sel.IsSelected(this)) {
      if (doc->SelectionOverlay)
        doc->AddHighlightRect(r);
      else
        canvas->FillRectF(canvas->GetSolidBrush(StrToHTMLColor("highlight") & 0x30FFFFFF), r);
    }
  }
  if (Document->ActiveElement == this) PaintResizePreview(P);
}

void TImageElement::PaintResizePreview(const TPaintContext& P) {
  THtCanvas* canvas = P.Canvas;
  if (!canvas || !IsLoaded() || !Document) return;
  TRectF content;
  GetContentRect(content);
  RectFOffset(content, P.OffsetX, P.OffsetY);
  // A resize value of 0 means that this dimension was not dragged.
  const float w = GetResizeWidth() > 0 ? float(GetResizeWidth()) : ContentWidth;
  const float h = GetResizeHeight() > 0 ? float(GetResizeHeight()) : ContentHeight;
  const TRectF next{content.Left, content.Top, content.Left + w, content.Top + h};
  if (static_cast<THtDocument*>(Document)->CropOnResize) {
    std::unique_ptr<THtPath> path = canvas->ClassType().PathClass().Create(0);
    // With the even-odd rule the overlap of both rectangles stays uncovered. Shrinking 200 by 100
    // to 150 by 100 veils only the 50 wide strip that would be cut off.
    path->Winding = false;
    path->AddRectF(content);
    path->AddRectF(next);
    canvas->FillPath(canvas->GetSolidBrush(0xBBFFFFFF), *path);
  } else {
    canvas->DrawImage(*Image, next, 0.5f);
  }
}

// ---- Resizing -------------------------------------------------------------------

void TImageElement::CommitResize() {
  auto* doc = Document ? static_cast<THtDocument*>(Document) : nullptr;
  TBaseElementStyle* s = GetStyle();
  if (doc && s && doc->CropOnResize && IsLoaded()) {
    // The content box and the part of it the resize keeps.
    TRectF old;
    GetContentRect(old);
    const float ow = old.Right - old.Left, oh = old.Bottom - old.Top;
    // A crop can only shrink, so dragging outward is limited to the current box.
    const float nw = std::min(GetResizeWidth() > 0 ? float(GetResizeWidth()) : ow, ow);
    const float nh = std::min(GetResizeHeight() > 0 ? float(GetResizeHeight()) : oh, oh);
    std::shared_ptr<IHtImageConverter> converter = THtDocumentConverter::GetImageConverter();
    const THtImageType kind = Image->ImageType;
    const bool known = kind == THtImageType::itBMP || kind == THtImageType::itJPEG || kind == THtImageType::itPNG ||
                       kind == THtImageType::itGIF;
    // Changes of at most one pixel, or a picture that cannot be converted, leave the source as it
    // is; the resize still ends below.
    if ((std::abs(nw - ow) > 1 || std::abs(nh - oh) > 1) && ow > 0 && oh > 0 && converter && known) {
      THtBitmapData data;
      std::vector<uint8_t> png;
      if (converter->DecodeImage(Image->SaveToBytes(), data)) {
        // Box units become picture pixels: keeping 300 of a 400 wide box that shows an 800 pixel
        // wide picture crops at 600.
        const TRect crop{0, 0, int32_t(RoundEven(nw * float(Image->Width) / ow)),
                         int32_t(RoundEven(nh * float(Image->Height) / oh))};
        data.Crop(crop);
        png = converter->EncodePNG(data);
      }
      if (!png.empty()) {
        // The result is PNG whatever the source type was. Prefix, DataSource and Src change
        // together, so that loading and saving both use the cropped picture.
        DataPrefix = "data:image/png;base64,";
        DataSource = DataPrefix + Base64EncodeBytes(png);
        Src = Utf8ToWide(DataSource);
        Image = Document->GetImage(Src, this, false);
        IgnoreSrcChange = true;
        SetAttribute(u"src", u"");
        IgnoreSrcChange = false;
        Document->Invalidate(TInvalidateKind::ikLayout);
      }
    }
  } else if (s) {
    TMeasure wm, hm;
    s->GetWidthMeasure(wm);
    s->GetHeightMeasure(hm);
    int32_t w = GetResizeWidth();
    // A dimension that was not dragged is fixed at its current size if it was auto, and left alone
    // (0) if the style sets it. Dragging the width to 120 on an auto height of 50 writes both 120
    // and 50.
    if (w < 1) w = !Specified(wm) && ContentWidth != 0 ? int32_t(RoundEven(ContentWidth)) : 0;
    int32_t h = GetResizeHeight();
    if (h < 1) h = !Specified(hm) && ContentHeight != 0 ? int32_t(RoundEven(ContentHeight)) : 0;
    // The attributes first: their presentational values must not rewrite
    // the inline style after it.
    if (w > 0) SetAttribute(u"width", Utf8ToWide(std::to_string(w)));
    if (h > 0) SetAttribute(u"height", Utf8ToWide(std::to_string(h)));
    if (w > 0) AddInlineStyle("width:" + std::to_string(w) + "px;", true, 0);
    if (h > 0) AddInlineStyle("height:" + std::to_string(h) + "px;", true, 0);
    NotifyParent(this, 1, 0);
  }
  // Runs on both paths: leftover values would be taken for a new drag by the next preview or
  // commit.
  SetResizeWidth(0);
  SetResizeHeight(0);
  if (doc && doc->ActiveElement == this) doc->ActiveElement = nullptr;
}

// ---- Export ---------------------------------------------------------------------

void TImageElement::WriteHTML(TFastString& Out) {
  if (DataSource.empty()) return TElement::WriteHTML(Out);
  IgnoreSrcChange = true;
  SetAttributeValue(u"src", Utf8ToWide(DataSource));
  TElement::WriteHTML(Out);
  SetAttributeValue(u"src", u"");
  IgnoreSrcChange = false;
}

// Same exchange of the attribute as in WriteHTML, so both forms of output carry the complete
// picture.
void TImageElement::WriteFormattedHTML(TFastString& Out, int32_t Level, bool& Block, int32_t IndentSize) {
  if (DataSource.empty()) return TElement::WriteFormattedHTML(Out, Level, Block, IndentSize);
  IgnoreSrcChange = true;
  SetAttributeValue(u"src", Utf8ToWide(DataSource));
  TElement::WriteFormattedHTML(Out, Level, Block, IndentSize);
  SetAttributeValue(u"src", u"");
  IgnoreSrcChange = false;
}

}  // namespace ht
