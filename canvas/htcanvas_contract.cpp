/*
 * Implements the parts of a canvas that need no particular back-end: the transformation and its
 * saved states, the pen and brush kept for reuse, the page list, visibility tests and font name
 * lookup. Operations that need a real drawing surface raise an abstract error here until a
 * back-end overrides them. A canvas keeps a pointer to its class object and creates its pens,
 * brushes and pages through it, so that object must outlive the canvas. A drawing pass starts with
 * BeginDraw, which resets the matrices and the state stack; paged output starts with SetPageSize,
 * which sets the measurements that AddPage uses.
 */
#include "canvas/htcanvas_contract.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace ht {

namespace {

std::atomic<const THtCanvasClass*> g_defaultCanvasClass{nullptr};

// Guards every back-end's installed-font set.
std::mutex& FontNameLock() {
  // Created on first use, so the lock exists even when a static initialiser elsewhere asks for a
  // font.
  static std::mutex lock;
  return lock;
}

// Writes to (and reads from) a file for SaveToFile.
class TFileWriteStream : public TStream {
 public:
  explicit TFileWriteStream(const std::string& fileName) : file_(std::fopen(fileName.c_str(), "wb")) {
    // When the constructor raises, the destructor does not run, so fclose is not reached with a
    // null file.
    if (!file_) HtRaise<EInOutError>("Cannot create file \"{}\"", fileName);
  }
  ~TFileWriteStream() override { std::fclose(file_); }
  int64_t Read(void* buffer, int64_t count) override {
    return count > 0 ? int64_t(std::fread(buffer, 1, size_t(count), file_)) : 0;
  }
  int64_t Write(const void* buffer, int64_t count) override {
    // A full disk shows up as a result smaller than count, not as an exception; a zero or negative
    // count writes nothing and returns 0.
    return count > 0 ? int64_t(std::fwrite(buffer, 1, size_t(count), file_)) : 0;
  }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET : origin == TSeekOrigin::soCurrent ? SEEK_CUR : SEEK_END;
    std::fseek(file_, long(offset), whence);
    return int64_t(std::ftell(file_));
  }

 private:
  std::FILE* file_;
};

}  // namespace

// ---------------------------------------------------------------------------
// THtCanvasClass
// ---------------------------------------------------------------------------

const THtCanvasClass& THtCanvasClass::Base() {
  static const THtCanvasClass base("THtCanvas", nullptr);
  return base;
}

std::unique_ptr<THtCanvas> THtCanvasClass::Create() const { return std::make_unique<THtCanvas>(*this); }

std::unique_ptr<THtFontCollection> THtCanvasClass::CreateFontCollection() const {
  return std::make_unique<THtFontCollection>(*this, 0);
}

// FontExists depends on this override: a class that supplies no set of its own raises here on the
// first lookup.
THtInstalledFonts& THtCanvasClass::InstalledFonts() const { HtRaiseAbstract(); }

float THtCanvasClass::TextWidth(WStringView, THtFont&, const THtTextStyle&, float, int32_t, int32_t) const {
  HtRaiseAbstract();
}

// The set is filled on the first lookup and kept, with names in lower case so that the search
// ignores case. While it is empty, the next call lists the fonts again. The lock is held during
// GetFontNames and is not recursive, so an override of that method must not call FontExists.
bool THtCanvasClass::FontExists(WStringView name) const {
  std::lock_guard guard(FontNameLock());
  THtInstalledFonts& installed = InstalledFonts();
  if (installed.empty()) {
    std::vector<WString> names;
    GetFontNames(names);
    for (const WString& n : names) installed.insert(HtWideLower(n));
  }
  WString key = HtWideLower(name);
  if (installed.contains(key)) return true;
  static constexpr WStringView kSuffixes[] = {u" narrow", u" black", u" bold", u" extrabold",
                                              u" medium", u" light", u" extralight", u" regular"};
  // Runs through the list once without stopping at a match, so several endings can go, but only in
  // list order: "x bold narrow" ends as "x", while "x narrow bold" ends as "x narrow". The leading
  // space keeps " bold" from cutting into "extrabold".
  for (WStringView suffix : kSuffixes)
    if (key.ends_with(suffix)) key.resize(key.size() - suffix.size());
  return installed.contains(key);
}

void THtCanvasClass::MapGenericFontFamily(WString& name) const {
  static constexpr struct {
    std::u16string_view generic, family;
  } kMap[] = {{u"monospace", u"Courier New"}, {u"serif", u"Times New Roman"}, {u"sans-serif", u"Arial"},
              {u"system-ui", u"Segoe UI"},    {u"cursive", u"Lucida Calligraphy"},
              {u"fantasy", u"Harrington"},    {u"times", u"Times New Roman"}};
  // The whole name has to match, ignoring ASCII case; another name, or a comma-separated list, is
  // left as it is.
  for (const auto& m : kMap) {
    if (AsciiLowerEquals(name, m.generic)) {
      name = m.family;
      return;
    }
  }
}

const THtCanvasClass* HtDefaultCanvasClass() { return g_defaultCanvasClass.load(); }
void HtSetDefaultCanvasClass(const THtCanvasClass* cls) { g_defaultCanvasClass.store(cls); }

namespace {

void InitializeCanvasUnit(IHtHost& host) {
  // A host that does not implement the canvas interface is accepted, and the current converter,
  // qualifier and default class stay in place.
  if (auto* canvasHost = dynamic_cast<IHtCanvasHost*>(&host)) {
    THtDocumentConverter::SetImageConverter(canvasHost->ImageConverter());
    HtSetDocumentFormatQualifier(canvasHost->DocumentFormatQualifier());
    HtSetDefaultCanvasClass(canvasHost->DefaultCanvasClass());
  }
}

void FinalizeCanvasUnit() {
  HtFinalizeCanvasHooks();
  HtSetDefaultCanvasClass(nullptr);
}

}  // namespace

const THtUnit& HtCanvasUnit() {
  static constexpr THtUnit unit{"canvas", 3, &InitializeCanvasUnit, &FinalizeCanvasUnit};
  return unit;
}

void THtTextObject::SetColor(uint32_t) { HtRaiseAbstract(); }
void THtTextObject::SetFontStyle(uint8_t) { HtRaiseAbstract(); }
void THtTextObject::SetTextAlign(uint8_t) { HtRaiseAbstract(); }

// ---------------------------------------------------------------------------
// THtCanvas: state, drawing pass, pages
// ---------------------------------------------------------------------------

THtCanvas::THtCanvas(const THtCanvasClass& cls) : class_(&cls) {}

// Pages, the cached pen, the cached brush, the owned object, the colour matrix.
THtCanvas::~THtCanvas() {
  Pages.clear();
  cachedPen_.reset();
  cachedBrush_.reset();
  OwnedObject.reset();
  ColorMatrix.reset();
}

THtPage& THtCanvas::GetPage(int32_t index) {
  // The index counts from 0, whereas the number AddPage hands to a new page counts from 1, so
  // GetPage(0) returns page 1.
  if (index < 0 || index >= GetPageCount()) HtRaise<EListError>("List index out of bounds ({})", index);
  return *Pages[size_t(index)];
}

void THtCanvas::BeginDraw(THtCanvasScene& scene) {
  Scene = scene;  // shares the dirty list with the caller's scene
  // Drops states saved but not restored in an earlier pass; the slots themselves stay allocated
  // for reuse.
  StateTop = -1;
  Matrix.Reset();
  DeviceMatrix.Reset();
  SceneMatrix.Reset();
  SceneMatrix.Translate(float(Scene.Bounds.Left) + Scene.OffsetX, float(Scene.Bounds.Top) + Scene.OffsetY);
  if (!HtFloatMatches(Scene.Zoom, 1)) SceneMatrix.Scale(Scene.Zoom, Scene.Zoom);
  const int32_t dx = -RoundCoord(Scene.ScrollX), dy = -RoundCoord(Scene.ScrollY);
  if (dx == 0 && dy == 0) return;
  if (!Scene.DirtyRects) return;
  // The newly exposed side of every dirty rectangle becomes dirty too.
  const TRect& b = Scene.Bounds;
  // Each rectangle grows against the scroll value: a rounded ScrollX of -10 gives dx = 10 and
  // moves the right edge out by 10, up to the bounds, while +10 moves the left edge down by 10,
  // stopping at 0. The shared list is changed in place, so a second BeginDraw with the same scroll
  // values would grow it again.
  for (TRect& r : *Scene.DirtyRects) {
    if (dx > 0) r.Right = std::min(r.Right + dx, b.Right);
    else r.Left = std::max(r.Left + dx, 0);
    if (dy > 0) r.Bottom = std::min(r.Bottom + dy, b.Bottom);
    else r.Top = std::max(r.Top + dy, 0);
  }
}

void THtCanvas::SaveState() {
  // StateTop is the index of the last saved matrix, -1 when there is none. Restoring leaves the
  // slot in the vector, so save, save, restore, save overwrites the second slot instead of adding
  // a third.
  if (int32_t(StateStack.size()) <= StateTop + 1) StateStack.emplace_back();
  ++StateTop;
  StateStack[size_t(StateTop)] = Matrix;
}

void THtCanvas::RestoreState() {
  // A restore without a matching save changes nothing.
  if (StateTop < 0) return;
  Matrix = StateStack[size_t(StateTop)];
  --StateTop;
}

void THtCanvas::StrokePath(THtPen&, const THtPath&) { HtRaiseAbstract(); }
void THtCanvas::FillPath(THtBrush&, const THtPath&) { HtRaiseAbstract(); }
void THtCanvas::DrawText(WStringView, const TRectF&, THtFont&, const THtTextStyle&, int32_t, int32_t) {
  HtRaiseAbstract();
}

// The fallback for back-ends with plain text only: the float list, the brush and the pen are
// ignored.
void THtCanvas::DrawTextEx(WStringView text, const TRectF& rect, THtFont& font, const THtTextStyle& style,
                           std::span<const float>, THtBrush*, THtPen*, int32_t start, int32_t count) {
  DrawText(text, rect, font, style, start, count);
}

void THtCanvas::SetMatrix(const THtCanvasState& m, bool combine) {
  if (combine) Matrix.Multiply(m);
  else Matrix = m;
}

void THtCanvas::Translate(float dx, float dy) {
  if (HtFloatMatches(dx, 0) && HtFloatMatches(dy, 0)) return;
  SetMatrix(THtCanvasState::Make(1, 0, 0, 1, dx, dy), true);
}

void THtCanvas::Scale(float sx, float sy) {
  if (HtFloatMatches(sx, 1) && HtFloatMatches(sy, 1)) return;
  SetMatrix(THtCanvasState::Make(sx, 0, 0, sy, 0, 0), true);
}

void THtCanvas::Rotate(float degrees) {
  THtCanvasState r;
  r.InitRotation(degrees);
  SetMatrix(r, true);
}

// One pen serves all callers: the next call changes the pen returned by the previous one, so two
// differently set pens cannot be held at once. Join, cap, dash style and dash array go back to
// their zero values because an earlier user may have changed them.
THtPen& THtCanvas::GetPen(uint32_t color, float width) {
  if (!cachedPen_) {
    cachedPen_ = class_->PenClass().Create(color, width);
    return *cachedPen_;
  }
  THtPen& pen = *cachedPen_;
  pen.SetColor(color);
  pen.SetWidth(width);
  pen.SetLineJoin({});
  pen.SetLineCap({});
  pen.SetDashStyle({});
  pen.SetDashArray({});
  return pen;
}

// Shares a single brush in the same way, so a returned reference takes on the colour of the next
// request.
THtBrush& THtCanvas::GetSolidBrush(uint32_t color) {
  if (!cachedBrush_) cachedBrush_ = THtBrush::NewSolid(class_->BrushClass(), color);
  else cachedBrush_->SetColor(color);
  return *cachedBrush_;
}

void THtCanvas::SetColorMatrix(std::span<const float, 25> m) {
  if (!ColorMatrix) ColorMatrix = std::make_unique<std::array<float, 25>>();
  std::copy(m.begin(), m.end(), ColorMatrix->begin());
}

void THtCanvas::StoreMillimetres(float widthMM, float heightMM) {
  PageWidthMM = widthMM;
  PageHeightMM = heightMM;
  // An inch is 25.4 mm: at 96 DPI a width of 210 mm is 793.7, stored as 794 pixels. DPI must be
  // set before this runs.
  PageWidthPx = int32_t(RoundEven(double(DPI) * widthMM / 25.4));
  PageHeightPx = int32_t(RoundEven(double(DPI) * heightMM / 25.4));
}

void THtCanvas::SetPageSize(int32_t dpi, float widthMM, float heightMM) {
  DPI = dpi;
  StoreMillimetres(widthMM, heightMM);
  Paged = true;
  Pages.clear();
  // Orientation 2 matches neither test in AddPage, so the first page keeps width and height as
  // given.
  AddPage(2);
}

void THtCanvas::AddPage(uint8_t orientation) {
  // 0 asks for upright and 1 for sideways pages: a size of 210 x 297 with 1 becomes 297 x 210. The
  // swap is stored in the canvas, so later pages keep it until another call turns it back.
  if ((orientation == 0 && PageWidthMM > PageHeightMM) || (orientation == 1 && PageWidthMM < PageHeightMM))
    StoreMillimetres(PageHeightMM, PageWidthMM);
  std::unique_ptr<THtPage> page =
      class_->PageClass().Create(GetPageCount() + 1, PageWidthMM, PageHeightMM, DPI);
  Pages.push_back(std::move(page));
}

void THtCanvas::SaveToFile(const std::string& fileName) {
  // The file is created, or an existing one emptied, before SaveToStream runs; if that raises, the
  // file is closed but stays on disk.
  TFileWriteStream stream(fileName);
  SaveToStream(stream);
}

bool THtCanvas::IsRectVisible(const TRectF& rect) const {
  const TRectF m = Matrix.TransformRect(rect);
  // Widening by half a pixel on each side before rounding lets a partly covered pixel count as
  // touched: a left edge of 10.2 is rounded from 9.7, a right edge of 20.3 from 20.8.
  const TRect r{RoundCoord(m.Left - 0.5f), RoundCoord(m.Top - 0.5f), RoundCoord(m.Right + 0.5f),
                RoundCoord(m.Bottom + 0.5f)};
  return IntersectsUpdateRegion(r);
}

bool THtCanvas::IntersectsUpdateRegion(const TRect& r) const {
  if (!RectsIntersect(r, Scene.UpdateRect)) return false;
  const std::vector<TRect>& dirty = Scene.GetDirtyRects();
  // Without dirty rectangles the update rectangle alone decides; otherwise touching one of them is
  // enough.
  if (dirty.empty()) return true;
  for (const TRect& d : dirty)
    if (RectsIntersect(r, d)) return true;
  return false;
}

int32_t THtCanvas::ZoomRound(float value) const { return RoundCoord(value * Scene.Zoom); }

}  // namespace ht
