// Playback of drawing records and the record list.
#include "canvas/htcanvas_metarec.h"

#include "base/htutils_colors.h"
#include "css/htmlcss_style.h"

namespace ht {

namespace {

// Classes are compared by the address of their class object, so a derived class counts as a
// different one.
bool SameClass(const THtClassInfo& a, const THtClassInfo& b) { return &a == &b; }

// Scales a recorded brush's or pen's colour for the time of one call, also
// when drawing raises.
template <class T>
class TScaledColor {
 public:
  TScaledColor(T& object, float opacity) : object_(object), color_(object.GetColor()) {
    // At opacity 1 the object is neither changed nor restored.
    changed_ = opacity != 1.0f;
    if (changed_) object_.SetColor(ApplyOpacity(color_, opacity));
  }
  ~TScaledColor() {
    // The recorded colour has to come back after each call, or plays would compound: two at 0.5
    // would leave the second at 0.25.
    if (changed_) object_.SetColor(color_);
  }
  TScaledColor(const TScaledColor&) = delete;
  TScaledColor& operator=(const TScaledColor&) = delete;

 private:
  T& object_;
  uint32_t color_;
  bool changed_;
};

// Scales a recorded fill brush for one call: a solid colour, or every stop
// of a linear gradient; radial gradients stay as they are.
class TScaledFill {
 public:
  TScaledFill(THtBrush& brush, float opacity) : brush_(brush) {
    if (opacity == 1.0f) return;
    if (brush.BrushKind == THtBrush::kSolid) {
      // The helper restores the solid colour in its own destructor, so restoreStops_ stays false
      // for this case.
      solid_ = std::make_unique<TScaledColor<THtBrush>>(brush, opacity);
    } else if (brush.BrushKind == THtBrush::kLinear) {
      stops_ = brush.StopColors;
      std::vector<uint32_t> scaled = stops_;
      for (uint32_t& c : scaled) c = ApplyOpacity(c, opacity);
      // The positions are copied because SetGradientStops would otherwise be handed the brush's
      // own vector while it changes that brush.
      const std::vector<float> positions = brush.StopPositions;
      brush.SetGradientStops(positions, scaled);
      restoreStops_ = true;
    }
  }
  ~TScaledFill() {
    // Only a linear gradient that was really scaled needs its stops put back.
    if (!restoreStops_) return;
    const std::vector<float> positions = brush_.StopPositions;
    brush_.SetGradientStops(positions, stops_);
  }
  TScaledFill(const TScaledFill&) = delete;
  TScaledFill& operator=(const TScaledFill&) = delete;

 private:
  THtBrush& brush_;
  std::unique_ptr<TScaledColor<THtBrush>> solid_;
  std::vector<uint32_t> stops_;
  bool restoreStops_ = false;
};

// The path to draw on Canvas for a recorded path whose class is not the
// canvas's: its recorded copy when the canvas draws recorded paths, else a
// new path of the canvas's class built from the copy's path data (kept in
// Holder). Null when the path keeps no copy.
const THtPath* RebuildPath(const THtPath& path, THtCanvas& canvas, std::unique_ptr<THtPath>& holder) {
  const THtCustomPath* mirror = path.GetMirror();
  if (!mirror) return nullptr;
  const THtPathClass& cls = canvas.ClassType().PathClass();
  // In this case the result belongs to the recorded path and holder stays empty; otherwise it
  // lives in holder, which the caller must keep until drawing is done.
  if (SameClass(cls, THtCustomPath::ClassRef)) return mirror;
  holder = cls.Create(path.Flag);
  holder->ParseSVGPath(mirror->GetSVGPathData());
  // SVG path data carries no fill rule, so the winding has to be copied separately.
  holder->SetWinding(path.GetWinding());
  return holder.get();
}

}  // namespace

// Converts a recorded brush to the class of the canvas it is played on. A gradient or image brush
// is created in holder and lives as long as the caller keeps that, while a solid one is borrowed
// from the canvas and leaves holder untouched.
THtBrush& HtBrushCreateForCanvas(const THtBrush& brush, THtCanvas& canvas, float opacity,
                                 std::unique_ptr<THtBrush>& holder) {
  const THtBrushClass& cls = canvas.ClassType().BrushClass();
  const auto& p = brush.RadialParams;
  switch (brush.BrushKind) {
    case THtBrush::kLinear:
      holder = THtBrush::NewLinear(cls, brush.GradientRect1, brush.Angle, brush.GradientRect2);
      break;
    case THtBrush::kRadial:
      holder = THtBrush::NewRadial(cls, brush.Matrix, p[0], p[1], p[2], p[3], p[4], p[5], p[6]);
      break;
    case THtBrush::kImage:
      holder = THtBrush::NewImage(cls, brush.PatternImage, brush.PatternRect);
      holder->Matrix = brush.Matrix;
      // An image brush has no gradient stops, so it returns before they are set.
      return *holder;
    default:
      return canvas.GetSolidBrush(ApplyOpacity(brush.GetColor(), opacity));
  }
  holder->SetGradientStops(brush.StopPositions, brush.StopColors);
  return *holder;
}

THtPen& HtPenCreateForCanvas(const THtPen& pen, THtCanvas& canvas) {
  // The pen belongs to the canvas, not to the caller. What is set on it may remain for later
  // users, which is why some callers put the dash style back to solid after drawing.
  THtPen& result = canvas.GetPen(pen.GetColor(), pen.GetWidth());
  result.SetDashStyle(pen.GetDashStyle());
  result.SetLineJoin(pen.GetLineJoin());
  result.SetLineCap(pen.GetLineCap());
  result.SetDashOffset(pen.GetDashOffset());
  result.DashArray = pen.DashArray;
  return result;
}

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

void THtMetaCanvasRec::Play(THtCanvas&, float) { HtRaiseAbstract(); }

// Gets the font ready for one play and returns null when nothing should be drawn: no font, text
// outside the visible area, or a canvas class without a font collection.
THtFont* THtMetaTextRec::PrepareFont(THtCanvas& canvas, float opacity) {
  if (!Font || !canvas.IsRectVisible(Rect)) return nullptr;
  // The font object may be shared and have changed since recording, so the recorded style is set
  // again. This must precede the GetFont lookup below, which reads Font->Style.
  Font->SetStyle(FontStyle);
  // A text recorded at 0.8 and played at 0.5 is drawn at 0.4 however often it is played.
  Style.Opacity = opacity * BaseOpacity;  // from the recorded value: plays never compound
  Font->SetScale(1.0f);
  const THtCanvasClass& cls = canvas.ClassType();
  // The recorded font itself is returned when the classes match, and THtMetaTextExRec::Play relies
  // on that identity to recognise its own back-end.
  if (SameClass(Font->ClassType(), cls.FontClass())) return Font;
  THtFontCollection* fonts = cls.FontCollection();
  if (!fonts) return nullptr;
  THtFont& font = fonts->GetFont(Font->FamilyName, Font->Style, Font->SizePx);
  font.SetStyle(Font->Style);
  font.SetScale(Font->Scale);
  return &font;
}

void THtMetaTextRec::Play(THtCanvas& canvas, float opacity) {
  if (THtFont* font = PrepareFont(canvas, opacity))
    canvas.DrawText(Text, Rect, *font, Style, 1, int32_t(Text.size()));
}

void THtMetaTextExRec::Play(THtCanvas& canvas, float opacity) {
  THtFont* font = PrepareFont(canvas, opacity);
  if (!font) return;
  // The same pointer means that the recorded brush and pen also fit this canvas; a different one
  // means that they have to be converted.
  const bool sameBackEnd = font == Font;
  // Declared at this level so that a converted brush is still alive when DrawTextEx runs.
  std::unique_ptr<THtBrush> converted;
  THtBrush* brush = nullptr;
  if (Brush) brush = sameBackEnd ? Brush.get() : &HtBrushCreateForCanvas(*Brush, canvas, opacity, converted);
  else if (HasBrush) brush = &canvas.GetSolidBrush(BrushColor);
  THtPen* pen = nullptr;
  if (Pen) pen = sameBackEnd ? Pen.get() : &HtPenCreateForCanvas(*Pen, canvas);
  else if (HasPen) pen = &canvas.GetPen(PenColor, PenWidth);
  canvas.DrawTextEx(Text, Rect, *font, Style, Advances, brush, pen, 1, int32_t(Text.size()));
  // A converted pen is on loan from the canvas, so its dash style is reset for the next user.
  if (!sameBackEnd && pen) pen->SetDashStyle(THtPen::kDashSolid);
}

void THtMetaPathRec::Play(THtCanvas& canvas, float opacity) {
  if (!Path || !canvas.IsRectVisible(Bounds)) return;
  const THtCanvasClass& cls = canvas.ClassType();
  // The recorded objects can be used directly only if the path fits and so does the brush, when
  // there is one. A stroke record has no brush, so only its path is compared.
  if (SameClass(Path->ClassType(), cls.PathClass()) && (!Brush || SameClass(Brush->ClassType(), cls.BrushClass()))) {
    if (!Fill) {
      if (!Pen) return;
      // The guard lasts until the end of this block, so the colour is scaled exactly while the
      // path is drawn.
      TScaledColor<THtPen> scaled(*Pen, opacity);
      canvas.StrokePath(*Pen, *Path);
    } else if (Brush) {
      TScaledFill scaled(*Brush, opacity);
      canvas.FillPath(*Brush, *Path);
    }
    return;
  }
  // This holder must outlive the drawing calls below, because path may point into it.
  std::unique_ptr<THtPath> rebuilt;
  const THtPath* path = RebuildPath(*Path, canvas, rebuilt);
  if (!path) return;
  if (Fill && Brush) {
    std::unique_ptr<THtBrush> converted;
    canvas.FillPath(HtBrushCreateForCanvas(*Brush, canvas, opacity, converted), *path);
  } else if (!Fill && Pen) {
    canvas.StrokePath(HtPenCreateForCanvas(*Pen, canvas), *path);
  }
}

void THtMetaLineRec::Play(THtCanvas& canvas, float opacity) {
  if (!Pen) return;
  // The line is drawn with a pen of the target canvas in every case, since the recorded one is of
  // the base class and serves only as a store of values.
  THtPen& pen = canvas.GetPen(ApplyOpacity(Pen->GetColor(), opacity), Pen->GetWidth());
  pen.SetDashStyle(Pen->GetDashStyle());
  pen.DashArray = Pen->DashArray;
  pen.SetDashOffset(Pen->GetDashOffset());
  pen.SetLineJoin(Pen->GetLineJoin());
  pen.SetLineCap(Pen->GetLineCap());
  canvas.DrawLine(pen, X1, Y1, X2, Y2);
}

void THtMetaImageRec::Play(THtCanvas& canvas, float opacity) {
  // After ReleaseCache the image pointer is null and Data alone can supply the picture.
  if (!Image && Data.empty()) return;
  if (!canvas.IsRectVisible(DestRect)) return;
  const THtImageClass& cls = canvas.ClassType().ImageClass();
  if (Image && SameClass(Image->ClassType(), cls)) {
    // When the classes match, the live image is drawn as it is, without encoding and decoding it.
    canvas.DrawImage(*Image, DestRect, opacity * Opacity);
    return;
  }
  // Bytes read from a stream first: an image rebuilt from them may have no
  // source stream of its own.
  const std::vector<uint8_t> bytes = !Data.empty() || !Image ? Data : Image->SaveToBytes();
  if (bytes.empty()) return;
  std::unique_ptr<THtImage> image = THtImage::CreateFromBytes(cls, bytes);
  // The rebuilt image takes over the size of the recorded one, whatever size its bytes decode to.
  if (Image) {
    image->Width = Image->Width;
    image->Height = Image->Height;
  }
  if (image->GetLoaded()) canvas.DrawImage(*image, DestRect, opacity * Opacity);
}

THtMetaFillImageRec::THtMetaFillImageRec() = default;
THtMetaFillImageRec::~THtMetaFillImageRec() = default;

// Copies the background and fixes its lengths in pixels, so the record does not depend on how they
// would convert at playback time.
void THtMetaFillImageRec::SetBackground(const TElementBackground& source) {
  Background = std::make_unique<TElementBackground>();
  TElementBackground& bg = *Background;
  bg.Assign(source);
  const std::pair<TMeasure*, const TMeasure*> measures[] = {{&bg.PositionX, &source.PositionX},
                                                           {&bg.PositionY, &source.PositionY},
                                                           {&bg.SizeWidth, &source.SizeWidth},
                                                           {&bg.SizeHeight, &source.SizeHeight}};
  for (auto [copy, original] : measures) {
    copy->Style = original->Style;  // converts as the caller's measure would now
    // Auto has no pixel value and must remain auto for the playback canvas to resolve.
    if (copy->IsAuto()) continue;
    // The conversion comes before Calc is cleared, as a calculated length still needs its
    // expression at this point.
    copy->SetPixels(copy->ToPixels());
    copy->Calc = nullptr;
  }
}

void THtMetaFillImageRec::Play(THtCanvas& canvas, float opacity) {
  if (!Background) return;
  const THtImageClass& cls = canvas.ClassType().ImageClass();
  if (Image && SameClass(Image->ClassType(), cls)) {
    canvas.FillImage(DestRect, *Image, OffsetX, OffsetY, *Background, opacity * Opacity, Reserved);
    return;
  }
  // Another back-end's image is rebuilt from its encoded bytes; after
  // ReleaseCache the record keeps only those bytes.
  const std::vector<uint8_t> bytes = !Image ? Data : Image->GetSourceStream() ? Image->SaveToBytes()
                                                                                : std::vector<uint8_t>();
  // There are no bytes when the image has no source stream or the record kept no data; the fill is
  // then left out.
  if (bytes.empty()) return;
  std::unique_ptr<THtImage> image = THtImage::CreateFromBytes(cls, bytes);
  if (Image) {
    image->Width = Image->Width;
    image->Height = Image->Height;
  }
  canvas.FillImage(DestRect, *image, OffsetX, OffsetY, *Background, opacity * Opacity, Reserved);
}

void THtMetaImageRec::ReleaseCache() {
  // The bytes are saved before the pointer is dropped. A second call finds Image null and leaves
  // Data as it is, so a record reached through both a page and a sheet can be released twice.
  if (Image && Image->GetSourceStream()) Data = Image->SaveToBytes();
  Image = nullptr;  // an owned image stays owned and is freed with the record
}

// Combining, not replacing, is what lets a page's records play inside a scaled and shifted cell.
void THtMetaMatrixRec::Play(THtCanvas& canvas, float) { canvas.SetMatrix(Matrix, true); }

void THtMetaStateRec::Play(THtCanvas& canvas, float) {
  if (Save) canvas.SaveState();
  else canvas.RestoreState();
}

void THtMetaClipRec::Play(THtCanvas& canvas, float) {
  // A null path marks a record made by IntersectClipRect.
  if (!Path) {
    canvas.IntersectClipRect(Rect);
    return;
  }
  if (SameClass(Path->ClassType(), canvas.ClassType().PathClass())) {
    canvas.ClipPath(*Path);
    return;
  }
  std::unique_ptr<THtPath> rebuilt;
  if (const THtPath* path = RebuildPath(*Path, canvas, rebuilt)) canvas.ClipPath(*path);
}

void THtMetaEllipseRec::Play(THtCanvas& canvas, float opacity) {
  const THtCanvasClass& cls = canvas.ClassType();
  // Brush and pen are handled independently, and the fill comes first so that an outline lies on
  // top of it.
  if (Brush) {
    if (SameClass(Brush->ClassType(), cls.BrushClass())) {
      TScaledColor<THtBrush> scaled(*Brush, opacity);
      canvas.FillEllipse(*Brush, X, Y, W, H);
    } else {
      std::unique_ptr<THtBrush> converted;
      canvas.FillEllipse(HtBrushCreateForCanvas(*Brush, canvas, opacity, converted), X, Y, W, H);
    }
  }
  if (Pen) {
    if (SameClass(Pen->ClassType(), cls.PenClass())) {
      TScaledColor<THtPen> scaled(*Pen, opacity);
      canvas.StrokeEllipse(*Pen, X, Y, W, H);
    } else {
      canvas.StrokeEllipse(HtPenCreateForCanvas(*Pen, canvas), X, Y, W, H);
    }
  }
}

void THtMetaRectRec::Play(THtCanvas& canvas, float opacity) {
  // The edges are rebuilt from position and size, both for the visibility test and for the rounded
  // calls, which take a rectangle.
  const TRectF r{X, Y, X + W, Y + H};
  if (!canvas.IsRectVisible(r)) return;
  const THtCanvasClass& cls = canvas.ClassType();
  if (HasBrush) {
    auto fill = [&](THtBrush& brush) {
      if (Rounded) canvas.FillRoundRect(brush, r, RX, RY);
      else canvas.FillRect(brush, X, Y, W, H);
    };
    // HasBrush without a Brush is the solid case from KeepBrush, so the canvas supplies the brush
    // and opacity goes straight into the colour, with nothing to restore.
    if (!Brush) {
      fill(canvas.GetSolidBrush(ApplyOpacity(BrushColor, opacity)));
    } else if (SameClass(Brush->ClassType(), cls.BrushClass())) {
      TScaledColor<THtBrush> scaled(*Brush, opacity);
      fill(*Brush);
    } else {
      std::unique_ptr<THtBrush> converted;
      fill(HtBrushCreateForCanvas(*Brush, canvas, opacity, converted));
    }
  }
  if (HasPen) {
    // The choice between rounded and plain is made in one place, for whichever of the three pens
    // below is used.
    auto stroke = [&](THtPen& pen) {
      if (Rounded) canvas.StrokeRoundRect(pen, r, RX, RY);
      else canvas.StrokeRect(pen, X, Y, W, H);
    };
    if (!Pen) {
      stroke(canvas.GetPen(ApplyOpacity(PenColor, opacity), PenWidth));
    } else if (SameClass(Pen->ClassType(), cls.PenClass())) {
      TScaledColor<THtPen> scaled(*Pen, opacity);
      stroke(*Pen);
    } else {
      THtPen& pen = HtPenCreateForCanvas(*Pen, canvas);
      stroke(pen);
      // The pen is the canvas's own, and without this a dash could show up in a later shape drawn
      // with the same pen.
      pen.SetDashStyle(THtPen::kDashSolid);
    }
  }
}

void THtMetaLinkRec::Play(THtCanvas& canvas, float) { canvas.AddLink(Rect, URL, Kind); }

void THtMetaAntialiasRec::Play(THtCanvas& canvas, float) { canvas.SetAntialias(On); }

void THtMetaShadowRec::Play(THtCanvas& canvas, float) {
  if (PathData.empty()) {
    canvas.DrawShadow(nullptr, Params);
    return;
  }
  std::unique_ptr<THtPath> path = canvas.ClassType().PathClass().Create(0);
  path->ParseSVGPath(PathData);
  // The path is finished after parsing and before the canvas uses it for the shadow.
  path->EndPath();
  canvas.DrawShadow(path.get(), Params);
}

// ---------------------------------------------------------------------------
// THtMetaList
// ---------------------------------------------------------------------------

THtMetaCanvasRec& THtMetaList::Add(std::unique_ptr<THtMetaCanvasRec> rec) {
  // The reference is taken before the pointer is moved away. It stays valid when the vectors grow,
  // because the record itself does not move.
  THtMetaCanvasRec& r = *rec;
  // items_ holds the playing order of own and shared records alike, while owned_ only keeps the
  // list's own records alive.
  items_.push_back(&r);
  owned_.push_back(std::move(rec));
  return r;
}

THtMetaCanvasRec& THtMetaList::AddShared(THtMetaCanvasRec& rec) {
  // Nothing is added to owned_, so whoever owns the record must keep it alive for as long as this
  // list may play.
  items_.push_back(&rec);
  return rec;
}

THtMetaCanvasRec& THtMetaList::GetItem(int32_t index) const {
  if (index < 0 || index >= GetCount()) HtRaise<EListError>("List index out of bounds ({})", index);
  return *items_[size_t(index)];
}

void THtMetaList::Play(THtCanvas& canvas, float opacity) {
  for (THtMetaCanvasRec* rec : items_) {
    // The hook runs before the record is played, so it sees the canvas as the earlier records left
    // it.
    if (OnPlayRecord) OnPlayRecord(*rec, canvas, PageIndex, opacity);
    rec->Play(canvas, opacity);
  }
}

void THtMetaList::ReleaseCache() {
  // This goes through items_, so shared records are released too, and that also affects the list
  // that owns them.
  for (THtMetaCanvasRec* rec : items_) rec->ReleaseCache();
}

}  // namespace ht
