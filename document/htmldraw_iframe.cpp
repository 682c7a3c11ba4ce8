// The inline frame ("iframe"): a nested document built from the text of
// its source URL and painted as the frame's replaced content, or a labelled
// placeholder when there is nothing to show. The nested document is built
// once per source, not once per size query.
#include <algorithm>

#include "base/htutils_url.h"
#include "canvas/htcanvas_fonts.h"
#include "canvas/htcanvas_metacanvas.h"
#include "css/htmlcss_style.h"
#include "document/htmldraw_document.h"

namespace ht {

HT_DEFINE_NODE_CLASS(TIFrameElement, TImageElement)

namespace {

bool IsWebURL(std::string_view S) { return S.starts_with("http:") || S.starts_with("https:"); }

}  // namespace

std::string FrameBasePath(const std::string& ParentBase, const std::string& Src) {
  // A web page's base is its own address: the frame's address is resolved
  // against it, and the frame's names against the frame's address.
  if (IsWebURL(Src)) return Src;
  if (IsWebURL(ParentBase)) return CombineURL(ParentBase, Src);
  // A local document's base is its folder: the frame's folder.
  std::string base = ParentBase;
  if (!base.empty() && base.back() != '/' && base.back() != '\\') base += '/';
  std::string path = CombineURL(base, Src);
  if (const size_t slash = path.find_last_of("/\\"); slash != std::string::npos) path.resize(slash + 1);
  return path;
}

TIFrameElement::TIFrameElement() = default;
TIFrameElement::~TIFrameElement() = default;

void TIFrameElement::LoadSource() {
  auto* doc = static_cast<THtDocument*>(Document);
  // Frames nest at most kMaxFrameDepth deep: a page that frames itself
  // ends there.
  constexpr int32_t kMaxFrameDepth = 8;
  if (Src.empty() || !doc || doc->Editing || Src == LoadedSrc || doc->FrameDepth >= kMaxFrameDepth) return;
  const WString text = doc->GetURLContent(WideToUtf8(Src), this);
  LoadedSrc = Src;
  if (text.empty()) return;
  const THtCanvasClass* cls = doc->CanvasClass;
  if (auto* meta = dynamic_cast<const THtMetaCanvasClass*>(cls)) cls = &meta->PlaybackCanvasClass();
  NestedDocument.reset();
  auto nested = std::make_unique<THtDocument>(cls, false);
  nested->FrameDepth = doc->FrameDepth + 1;
  // A frame of a document that runs no script runs none either.
  if (doc->ScriptsDisabled) nested->DisableScripts();
  nested->OnGetImage = doc->OnGetImage;
  nested->OnGetURL = doc->OnGetURL;
  nested->OnRepaintRequest = doc->OnRepaintRequest;
  nested->BasePath = Utf8ToWide(FrameBasePath(WideToUtf8(doc->BasePath), WideToUtf8(Src)));
  nested->Zoom = doc->Zoom;
  // Frames are transparent: the parent shows where the page paints nothing.
  nested->Transparent = true;
  nested->Parse(text);
  nested->UpdateStyles();
  NestedDocument = std::move(nested);
}

bool TIFrameElement::GetIntrinsicSize(float& Width, float& Height, bool& KeepRatio) {
  KeepRatio = false;
  Width = Height = 0;
  TBaseElementStyle* s = GetStyle();
  if (!s || s->Display == TDisplayStyle::dsNone || !Document) return false;
  if (!static_cast<THtDocument*>(Document)->LazyImageLoading) LoadSource();
  // A frame without a declared size is 300 x 150, as browsers make it.
  Width = 300;
  Height = 150;
  return true;
}

void TIFrameElement::UpdateIntrinsicSize() {
  TBaseElementStyle* s = GetStyle();
  if (!s) return;
  TMeasure w, h;
  s->GetWidthMeasure(w);
  s->GetHeightMeasure(h);
  // Auto measures keep the size layout gave the frame.
  if (!w.IsAuto()) ContentWidth = w.ToPixels();
  if (!h.IsAuto()) ContentHeight = h.ToPixels();
}

void TIFrameElement::PaintImage(const TRectF& Rect, const TPaintContext& P) {
  THtCanvas* canvas = P.Canvas;
  auto* doc = static_cast<THtDocument*>(Document);
  TBaseElementStyle* s = GetStyle();
  if (!canvas || !doc || !s || !doc->ShowImages) return;
  UpdateIntrinsicSize();
  const TRectF r{Rect.Left + P.OffsetX, Rect.Top + P.OffsetY, Rect.Left + P.OffsetX + ContentWidth,
                 Rect.Top + P.OffsetY + ContentHeight};
  if (!canvas->IsRectVisible(r)) return;
  if (!NestedDocument && doc->LazyImageLoading) LoadSource();
  if (!NestedDocument || doc->Editing) {
    if (ContentWidth <= 0 || ContentHeight <= 0 || P.Layout->Paged) return;
    canvas->StrokeRectF(canvas->GetPen(0xFF909090, 1), r);
    const WString label = u"IFRAME " + Utf8ToWide(std::to_string(RoundEven(ContentWidth))) + u"x" +
                          Utf8ToWide(std::to_string(RoundEven(ContentHeight)));
    THtFontCollection* fonts = doc->GetFontCollection();
    if (!fonts) return;
    THtFont& font = fonts->GetFont(u"Arial", 0, 13);
    THtTextStyle style;
    style.Init();
    style.Color = 0xFF4040F0;
    const float width = canvas->ClassType().TextWidth(label, font, style, 1);
    const float x = r.Left + std::max(0.0f, (ContentWidth - width) * 0.5f);
    const float y = r.Top + std::max(0.0f, ContentHeight * 0.5f - 10);
    canvas->DrawText(label, {x, y, x + width + 1, y + 20}, font, style);
    return;
  }
  // The nested document paints onto the parent's canvas inside the frame,
  // laid out at the frame's size.
  const int32_t w = int32_t(RoundEven(ContentWidth)), h = int32_t(RoundEven(ContentHeight));
  if (w <= 0 || h <= 0) return;
  THtDocument& nested = *NestedDocument;
  nested.Zoom = doc->Zoom;
  if (nested.NeedRelayout || nested.ViewportWidth != w || nested.ViewportHeight != h) nested.DoLayout({0, 0, w, h});
  {
    THtCanvasStateGuard saved(*canvas);
    if (s->HasBorder()) {
      TRectF border;
      GetBorderBoxRect(border);
      border = {border.Left + P.OffsetX, border.Top + P.OffsetY, border.Right + P.OffsetX, border.Bottom + P.OffsetY};
      if (std::unique_ptr<THtPath> path = CreateBoxPath(canvas, border, 1)) canvas->ClipPath(*path);
    }
    THtCanvasScene scene;
    scene.Init({0, 0, w, h}, doc->PaintTarget);
    scene.OffsetX = r.Left;
    scene.OffsetY = r.Top;
    nested.PaintToCanvas(scene, *canvas);
  }
  if (!doc->HideSelection && doc->Selection.IsSelected(this))
    canvas->FillRectF(canvas->GetSolidBrush(StrToHTMLColor("highlight") & 0x30FFFFFF), r);
  if (doc->ActiveElement == this) PaintResizePreview(P);
}

}  // namespace ht
