// The recording canvas: drawing calls become records.
#include "canvas/htcanvas_metacanvas.h"

#include "base/htutils_text.h"
#include "css/htmlcss_style.h"

namespace ht {

// ---------------------------------------------------------------------------
// THtPageMeta
// ---------------------------------------------------------------------------

const THtPageClass THtPageMeta::ClassRef{"THtPageMeta", &THtPage::ClassRef,
                                         &HtFactory<THtPage, THtPageMeta, int32_t, float, float, int32_t>};

// The page makes its record list at construction, so AddPage can aim the canvas at it as soon as
// the page exists.
THtPageMeta::THtPageMeta(int32_t index, float widthMM, float heightMM, int32_t dpi)
    : THtPage(index, widthMM, heightMM, dpi), MetaList(std::make_unique<THtMetaList>(true)) {
  // Play passes this number to OnPlayRecord with each record, so a page built with index 1 reports
  // 0 there.
  MetaList->PageIndex = index - 1;
}

// The image gets a pointer to the page's list, not a copy, so records changed later, as by
// FinishDocument, also show in it. The page has to stay alive while the image may still play.
std::unique_ptr<THtImage> THtPageMeta::CreateImage(int32_t dpi) {
  if (dpi == 0) dpi = 96;
  auto image = std::make_unique<THtImage>();
  // Millimetres become pixels through 25.4 mm to the inch: a page of 210 x 297 mm at 96 dpi gives
  // 793.7 and 1122.5, rounded to 794 x 1123.
  image->Width = int32_t(RoundEven(double(WidthMM) * dpi / 25.4));
  image->Height = int32_t(RoundEven(double(HeightMM) * dpi / 25.4));
  image->SetSharedSource(MetaList.get());
  image->IsVector = true;
  image->Loaded = true;
  return image;
}

// ---------------------------------------------------------------------------
// THtMetaCanvasClass
// ---------------------------------------------------------------------------

std::unique_ptr<THtCanvas> THtMetaCanvasClass::Create() const { return std::make_unique<THtMetaCanvas>(*this); }

// The default class is looked up on every call, so the answer can change between recording and
// playback. The records allow for that by comparing classes when they play.
const THtCanvasClass& THtMetaCanvasClass::PlaybackCanvasClass() const {
  const THtCanvasClass* cls = HtDefaultCanvasClass();
  return cls ? *cls : THtCanvasClass::Base();
}

// The one shared instance is built on first use and serves as the default argument of the canvas
// constructor.
const THtMetaCanvasClass& HtMetaCanvasClass() {
  static const THtMetaCanvasClass cls;
  return cls;
}

// ---------------------------------------------------------------------------
// THtMetaCanvas: lists and pages
// ---------------------------------------------------------------------------

THtMetaCanvas::~THtMetaCanvas() {
  // MetaList only points, either into ownedList_ or into a page, so it is cleared before its
  // target can go. Sheets refer to records that the pages own, so they are emptied while the base
  // class still holds those pages.
  MetaList = nullptr;
  ownedList_.reset();
  Sheets.clear();
}

THtMetaList& THtMetaCanvas::List() {
  // Record reaches the list through here, so a drawing call made too early raises instead of
  // following a null pointer.
  if (!MetaList) HtRaise<EHtException>("Recording canvas has no drawing list: call BeginDraw or AddPage first");
  return *MetaList;
}

std::unique_ptr<THtMetaList> THtMetaCanvas::TakeMetaList() {
  std::unique_ptr<THtMetaList> taken;
  // The list is moved out only when it is the current one. After AddPage the current list belongs
  // to a page, so the caller gets null and ownedList_ stays where it is.
  if (MetaList && MetaList == ownedList_.get()) taken = std::move(ownedList_);
  // This happens in both cases: drawing raises until BeginDraw makes a fresh list or AddPage
  // supplies one.
  MetaList = nullptr;
  return taken;
}

void THtMetaCanvas::SetPageSize(int32_t dpi, float widthMM, float heightMM) {
  Sheets.clear();  // they share the records of the pages about to go
  // MetaList may point into a page that the base call frees, so it falls back to the canvas's own
  // list, or to null, until AddPage sets it again.
  MetaList = ownedList_.get();
  THtCanvas::SetPageSize(dpi, widthMM, heightMM);
}

void THtMetaCanvas::BeginDraw(THtCanvasScene& scene) {
  THtCanvas::BeginDraw(scene);
  // A recording is taken to start with antialiasing on, so a first SetAntialias(true) adds no
  // record.
  antialias_ = true;
  // A list that is already current, such as a page's, is kept and the new records are appended to
  // it.
  if (!MetaList) {
    ownedList_ = std::make_unique<THtMetaList>(true);
    MetaList = ownedList_.get();
  }
  // A scene at zoom 1 with its bounds at 0,0 makes neither call. The order of the two matters,
  // since scaling and translating do not commute.
  if (!HtFloatMatches(Scene.Zoom, 1)) Scale(Scene.Zoom, Scene.Zoom);
  if (Scene.Bounds.Left != 0 || Scene.Bounds.Top != 0)
    Translate(float(Scene.Bounds.Left), float(Scene.Bounds.Top));
}

void THtMetaCanvas::AddPage(uint8_t orientation) {
  THtCanvas::AddPage(orientation);
  // Each page has a list that can be played alone, so the setting starts afresh here and is not
  // carried over from the previous page.
  antialias_ = true;
  // The base call must come first because it adds the page read here. The unchecked cast relies on
  // PageClass naming THtPageMeta; a derived canvas class that names another page class has to
  // derive it from THtPageMeta.
  MetaList = static_cast<THtPageMeta&>(*Pages.back()).MetaList.get();
}

// ---------------------------------------------------------------------------
// Calls that become records
// ---------------------------------------------------------------------------

void THtMetaCanvas::SaveState() {
  // The base class also performs the call, so this canvas's own state follows the recording, while
  // the record repeats the step on the playback canvas.
  THtCanvas::SaveState();
  Record(std::make_unique<THtMetaStateRec>(true));
}

void THtMetaCanvas::RestoreState() {
  THtCanvas::RestoreState();
  Record(std::make_unique<THtMetaStateRec>(false));
}

void THtMetaCanvas::SetMatrix(const THtCanvasState& m, bool combine) {
  // The record holds m itself, not the combined result, because playback combines it with the
  // matrix the target canvas has by then, for example that of a cell on an imposed sheet.
  Record(std::make_unique<THtMetaMatrixRec>(m));
  THtCanvas::SetMatrix(m, combine);
}

void THtMetaCanvas::IntersectClipRect(const TRectF& rect) {
  // Path is left null, which is how Play tells a rectangle clip from a path clip.
  auto rec = std::make_unique<THtMetaClipRec>();
  rec->Rect = rect;
  Record(std::move(rec));
}

void THtMetaCanvas::SetAntialias(bool value) {
  // On a new page the calls true, false, false leave a single record, the one for the first false.
  if (value == antialias_) return;
  antialias_ = value;
  Record(std::make_unique<THtMetaAntialiasRec>(value));
}

void THtMetaCanvas::ClipPath(const THtPath& path) {
  auto rec = std::make_unique<THtMetaClipRec>();
  // The path is cloned so that the caller may change or free its own once the call returns.
  rec->Path = path.Clone();
  Record(std::move(rec));
}

void THtMetaCanvas::StrokePath(THtPen& pen, const THtPath& path) {
  auto rec = std::make_unique<THtMetaPathRec>();
  rec->Path = path.Clone();
  rec->Pen = pen.Clone();
  // Bounds are worked out once here, and Play uses them to skip a path that lies outside the
  // visible area.
  rec->Bounds = path.GetBoundsRect();
  Record(std::move(rec));
}

void THtMetaCanvas::FillPath(THtBrush& brush, const THtPath& path) {
  auto rec = std::make_unique<THtMetaPathRec>();
  rec->Path = path.Clone();
  rec->Brush = brush.Clone();
  // Fill decides which of the two path operations Play performs; a stroke record leaves it false
  // and has no brush.
  rec->Fill = true;
  rec->Bounds = path.GetBoundsRect();
  Record(std::move(rec));
}

void THtMetaCanvas::DrawLine(THtPen& pen, float x1, float y1, float x2, float y2) {
  auto rec = std::make_unique<THtMetaLineRec>();
  rec->X1 = x1, rec->Y1 = y1, rec->X2 = x2, rec->Y2 = y2;
  // The pen is created from the base pen class, not cloned in the back-end's class. That is enough
  // because the line's Play only reads its values and sets them on a pen taken from the target
  // canvas.
  rec->Pen = THtPen::ClassRef.Create(pen.GetColor(), pen.GetWidth());
  rec->Pen->Assign(pen);
  Record(std::move(rec));
}

void THtMetaCanvas::FillEllipse(THtBrush& brush, float x, float y, float w, float h) {
  auto rec = std::make_unique<THtMetaEllipseRec>();
  rec->X = x, rec->Y = y, rec->W = w, rec->H = h;
  // Fill and outline share one record type, and Play draws whichever of Brush and Pen is set.
  rec->Brush = brush.Clone();
  Record(std::move(rec));
}

void THtMetaCanvas::StrokeEllipse(THtPen& pen, float x, float y, float w, float h) {
  auto rec = std::make_unique<THtMetaEllipseRec>();
  rec->X = x, rec->Y = y, rec->W = w, rec->H = h;
  rec->Pen = pen.Clone();
  Record(std::move(rec));
}

namespace {

// This is true for every brush that is not solid, image brushes included, so those are cloned as
// well.
bool IsGradient(const THtBrush& brush) { return brush.BrushKind != THtBrush::kSolid; }
// A custom dash array counts as dashed even when the dash style says solid.
bool IsDashed(const THtPen& pen) { return pen.GetDashStyle() != THtPen::kDashSolid || !pen.DashArray.empty(); }

std::unique_ptr<THtMetaRectRec> RectRecord(float x, float y, float w, float h, float rx, float ry, bool rounded) {
  auto rec = std::make_unique<THtMetaRectRec>();
  rec->X = x, rec->Y = y, rec->W = w, rec->H = h, rec->RX = rx, rec->RY = ry;
  // Rounded is kept apart from the radii, so a rounded rectangle with radii of 0 still plays
  // through the rounded calls.
  rec->Rounded = rounded;
  return rec;
}

// A solid brush is reduced to its colour, and Play asks the target canvas for a solid brush of
// that colour. HasBrush with a null Brush therefore means a solid fill, not a missing one.
void KeepBrush(THtMetaRectRec& rec, THtBrush& brush) {
  rec.HasBrush = true;
  rec.BrushColor = brush.GetColor();
  if (IsGradient(brush)) rec.Brush = brush.Clone();
}

// Works as KeepBrush does: an undashed pen is kept as colour and width alone, and only a dashed
// one is cloned.
void KeepPen(THtMetaRectRec& rec, THtPen& pen) {
  rec.HasPen = true;
  rec.PenColor = pen.GetColor();
  rec.PenWidth = pen.GetWidth();
  if (IsDashed(pen)) rec.Pen = pen.Clone();
}

}  // namespace

void THtMetaCanvas::FillRect(THtBrush& brush, float x, float y, float w, float h) {
  auto rec = RectRecord(x, y, w, h, 0, 0, false);
  KeepBrush(*rec, brush);
  Record(std::move(rec));
}

void THtMetaCanvas::StrokeRect(THtPen& pen, float x, float y, float w, float h) {
  auto rec = RectRecord(x, y, w, h, 0, 0, false);
  KeepPen(*rec, pen);
  Record(std::move(rec));
}

void THtMetaCanvas::FillRoundRect(THtBrush& brush, const TRectF& r, float rx, float ry) {
  // The record stores a size instead of edges: a rectangle from 10,20 to 110,70 is kept as X 10, Y
  // 20, W 100, H 50, and Play adds them up again.
  auto rec = RectRecord(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top, rx, ry, true);
  KeepBrush(*rec, brush);
  Record(std::move(rec));
}

void THtMetaCanvas::StrokeRoundRect(THtPen& pen, const TRectF& r, float rx, float ry) {
  auto rec = RectRecord(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top, rx, ry, true);
  KeepPen(*rec, pen);
  Record(std::move(rec));
}

void THtMetaCanvas::RecordText(std::unique_ptr<THtMetaTextRec> rec, WStringView text, const TRectF& rect,
                               THtFont& font, const THtTextStyle& style, int32_t start, int32_t count) {
  // Only the requested part is stored, which is why Play later passes start 1 and the full length
  // of Text.
  rec->Text = WString(HtTextPart(text, start, count));
  // No-break spaces, carriage returns and line feeds become spaces one for one, so the length
  // stays the same and recorded advances still match their characters.
  for (WChar& c : rec->Text)
    if (c == 0xA0 || c == 0x0D || c == 0x0A) c = u' ';
  // The font is referenced, not copied, so it must still exist at playback. Its style is stored
  // separately because the font object can be switched to another style in the meantime.
  rec->Font = &font;
  rec->FontStyle = font.Style;
  rec->Rect = rect;
  rec->DecorationColor = style.DecorationColor;
  // The opacity is kept apart from Style because PrepareFont overwrites Style.Opacity at each
  // play.
  rec->BaseOpacity = style.Opacity;
  rec->Style = style;
  Record(std::move(rec));
}

void THtMetaCanvas::DrawText(WStringView text, const TRectF& rect, THtFont& font, const THtTextStyle& style,
                             int32_t start, int32_t count) {
  if (count < 0) count = int32_t(text.size());
  // The top byte of the colour is its alpha: 0x00FF0000 is dropped here, while 0x01FF0000 is still
  // recorded.
  if (count <= 0 || style.Opacity == 0 || style.Color < 0x01000000u) return;
  RecordText(std::make_unique<THtMetaTextRec>(), text, rect, font, style, start, count);
}

void THtMetaCanvas::DrawTextEx(WStringView text, const TRectF& rect, THtFont& font, const THtTextStyle& style,
                               std::span<const float> advances, THtBrush* brush, THtPen* pen, int32_t start,
                               int32_t count) {
  if (count < 0) count = int32_t(text.size());
  // Unlike DrawText this does not test the colour's alpha, since a brush or pen may paint the text
  // whatever style.Color is.
  if (count <= 0 || style.Opacity == 0) return;
  auto rec = std::make_unique<THtMetaTextExRec>();
  if (brush) {
    rec->HasBrush = true;
    rec->BrushColor = brush->GetColor();
    if (IsGradient(*brush)) rec->Brush = brush->Clone();
  }
  if (pen) {
    rec->HasPen = true;
    rec->PenColor = pen->GetColor();
    rec->PenWidth = pen->GetWidth();
    if (IsDashed(*pen)) rec->Pen = pen->Clone();
  }
  // The span refers to the caller's memory, so the values are copied to last until playback.
  rec->Advances.assign(advances.begin(), advances.end());
  RecordText(std::move(rec), text, rect, font, style, start, count);
}

void THtMetaCanvas::AddLink(const TRectF& rect, const std::string& url, uint8_t kind) {
  auto rec = std::make_unique<THtMetaLinkRec>();
  rec->Rect = rect;
  rec->URL = url;
  rec->Kind = kind;
  Record(std::move(rec));
}

void THtMetaCanvas::DrawShadow(const THtPath* path, const THtShadowParams& params) {
  auto rec = std::make_unique<THtMetaShadowRec>();
  // The shadow keeps its path as SVG text, so Play can rebuild it for any path class. With no
  // path, or one without a mirror, PathData stays empty and Play passes a null path.
  if (path && path->GetMirror()) rec->PathData = path->GetMirror()->GetSVGPathData();
  rec->Params = params;
  Record(std::move(rec));
}

void THtMetaCanvas::DrawImage(THtImage& image, const TRectF& rect, float opacity) {
  auto rec = std::make_unique<THtMetaImageRec>();
  rec->Image = &image;
  rec->SourceRect = {0, 0, float(image.Width), float(image.Height)};
  rec->DestRect = rect;
  // Kept separately from the playback opacity; Play multiplies the two, so 0.5 recorded and 0.8 at
  // playback draw at 0.4.
  rec->Opacity = opacity;
  Record(std::move(rec));
}

void THtMetaCanvas::FillImage(const TRectF& rect, THtImage& image, float offsetX, float offsetY,
                              const TElementBackground& background, float opacity, int32_t reserved) {
  auto rec = std::make_unique<THtMetaFillImageRec>();
  rec->Image = &image;
  rec->DestRect = rect;
  rec->Opacity = opacity;
  rec->OffsetX = offsetX;
  rec->OffsetY = offsetY;
  rec->Reserved = reserved;
  rec->SetBackground(background);
  Record(std::move(rec));
}

// ---------------------------------------------------------------------------
// Questions answered by the playback back-end
// ---------------------------------------------------------------------------

std::unique_ptr<THtCanvas> THtMetaCanvas::ProbeCanvas() {
  // The cast requires that this canvas was constructed with a THtMetaCanvasClass, although the
  // constructor accepts any canvas class. A new probe is made for each question, and it takes the
  // current matrix so that the hit test uses the same coordinates as the drawing.
  std::unique_ptr<THtCanvas> probe = static_cast<const THtMetaCanvasClass&>(ClassType()).PlaybackCanvasClass().Create();
  probe->Matrix = Matrix;
  return probe;
}

bool THtMetaCanvas::PointInPath(const THtPath& path, float x, float y) {
  // The temporary probe lives until the end of the statement, which covers the call.
  return ProbeCanvas()->PointInPath(path, x, y);
}

bool THtMetaCanvas::PointOnStroke(const THtPath& path, float x, float y, float strokeWidth) {
  return ProbeCanvas()->PointOnStroke(path, x, y, strokeWidth);
}

// ---------------------------------------------------------------------------
// Page count
// ---------------------------------------------------------------------------

void THtMetaCanvas::FinishDocument() {
  // Only now is the number of pages final, so texts recorded with the placeholder are patched in
  // place: "1 of $$|$#" in a document of 12 pages becomes "1 of 12".
  THtCanvas::FinishDocument();
  static constexpr WStringView kPlaceholder = u"$$|$#";
  const std::string count = std::to_string(GetPageCount());
  // Decimal digits are plain ASCII, so widening them character by character is a correct
  // conversion.
  const WString number(count.begin(), count.end());
  for (const std::unique_ptr<THtPage>& page : Pages) {
    auto* meta = dynamic_cast<THtPageMeta*>(page.get());
    if (!meta) continue;
    for (int32_t i = 0; i < meta->MetaList->GetCount(); ++i) {
      // The cast also matches THtMetaTextExRec, which derives from the plain text record. The
      // placeholder must lie whole within one record to be found.
      auto* text = dynamic_cast<THtMetaTextRec*>(&meta->MetaList->GetItem(i));
      if (text && text->Text.find(kPlaceholder) != WString::npos) text->Text = ReplaceStr(text->Text, kPlaceholder, number);
    }
  }
}

}  // namespace ht
