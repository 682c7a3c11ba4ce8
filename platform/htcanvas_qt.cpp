// THtCanvasLazarus: the drawing operations on a QPainter.
#include "platform/htcanvas_qt.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QTransform>

#include <algorithm>
#include <cmath>

#include "canvas/htcanvas_boxblur.h"
#include "platform/htcanvas_qt_paint.h"

namespace ht {

namespace {

bool IsNoColorPen(const QPen& pen) { return pen.color().alpha() == 0; }

// The text as Qt draws it on one line: no-break spaces and line feeds shown
// as spaces.
QString DrawnText(WStringView Part) {
  QString s = ToQString(Part);
  for (QChar& c : s)
    if (c == QChar(0xA0) || c == QChar(0x0A)) c = QChar(0x20);
  return s;
}

// The Qt font of Font: its own when the Qt back-end made it, else one of its
// family at its size.
QFont QtFontOf(THtFont& Font) {
  if (auto* qtFont = dynamic_cast<THtFontLazarus*>(&Font)) return qtFont->Font;
  QFont f;
  f.setFamily(ToQString(Font.FamilyName));
  SetQtFontPixels(f, Font.SizePx);
  return f;
}

}  // namespace

THtCanvasLazarus::~THtCanvasLazarus() {
  if (painter_.isActive()) painter_.end();
}

QPoint THtCanvasLazarus::ToDevice(float x, float y) const {
  return {RoundCoord(Matrix.M11 * x + Matrix.M21 * y + Matrix.DX), RoundCoord(Matrix.M12 * x + Matrix.M22 * y + Matrix.DY)};
}

QRectF THtCanvasLazarus::DeviceBox(float x, float y, float w, float h) const {
  return QRectF(QPointF(ToDevice(x, y)), QPointF(ToDevice(x + w, y + h))).normalized();
}

namespace {
// The pixels from A up to B (exclusive), whichever way round they are given.
QRect PixelRect(QPoint a, QPoint b) {
  return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
               QSize(std::abs(b.x() - a.x()), std::abs(b.y() - a.y())));
}

// The text's colour with the style's opacity taken into its alpha (text of
// an element with opacity: 0.5 is half covering).
uint32_t TextColour(const THtTextStyle& Style) {
  const double opacity = std::clamp(double(Style.Opacity), 0.0, 1.0);
  if (opacity >= 1.0) return Style.Color;
  const uint32_t alpha = uint32_t(RoundHalfAwayFromZero(double(Style.Color >> 24) * opacity));
  return (Style.Color & 0x00FFFFFFu) | (alpha << 24);
}
}  // namespace

void THtCanvasLazarus::BeginDraw(THtCanvasScene& scene) {
  THtCanvas::BeginDraw(scene);
  auto* device = reinterpret_cast<QPaintDevice*>(scene.Target);
  if (!device) HtRaise<EInvalidCast>("Invalid class typecast");
  if (painter_.isActive()) painter_.end();
  if (!painter_.begin(device)) HtRaise<EHtException>("Cannot paint on the scene's target");
  painter_.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
  Translate(Scene.Zoom * Scene.OffsetX + float(Scene.Bounds.Left), Scene.Zoom * Scene.OffsetY + float(Scene.Bounds.Top));
  if (!HtFloatMatches(Scene.Zoom, 1)) Scale(Scene.Zoom, Scene.Zoom);
}

void THtCanvasLazarus::EndDraw() {
  if (painter_.isActive()) painter_.end();
}

void THtCanvasLazarus::SaveState() {
  if (painter_.isActive()) painter_.save();
  THtCanvas::SaveState();
}

void THtCanvasLazarus::RestoreState() {
  if (StateTop >= 0 && painter_.isActive()) painter_.restore();
  THtCanvas::RestoreState();
}

void THtCanvasLazarus::IntersectClipRect(const TRectF& rect) {
  painter_.setClipRect(PixelRect(ToDevice(rect.Left, rect.Top), ToDevice(rect.Right, rect.Bottom)),
                       painter_.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

void THtCanvasLazarus::ClipPath(const THtPath& path) {
  if (!path.GetMirror() || !painter_.isActive()) return;
  painter_.setClipPath(HtQtDevicePath(*path.GetMirror(), Matrix),
                       painter_.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

void THtCanvasLazarus::SetAntialias(bool value) { painter_.setRenderHint(QPainter::Antialiasing, value); }

void THtCanvasLazarus::SetAlphaBlend(bool value) {
  painter_.setCompositionMode(value ? QPainter::CompositionMode_SourceOver : QPainter::CompositionMode_Source);
}

void THtCanvasLazarus::SelectPen(const THtPen& pen) {
  painter_.setPen(HtQtPen(pen));
  painter_.setBrush(Qt::NoBrush);
}

void THtCanvasLazarus::SelectPathPen(const THtPen& pen) {
  SelectPen(pen);
  const double scale = std::sqrt(std::fabs(double(Matrix.M11) * Matrix.M22 - double(Matrix.M12) * Matrix.M21));
  if (!std::isfinite(scale) || scale == 1 || scale == 0) return;
  QPen q = painter_.pen();
  q.setWidthF(std::max(1.0, double(RoundEven(std::clamp(double(pen.GetWidth()) * scale, 0.0, 1e6)))));
  painter_.setPen(q);
}

void THtCanvasLazarus::SelectBrush(const THtBrush& brush) {
  painter_.setPen(Qt::NoPen);
  painter_.setBrush(HtQtBrush(brush, Matrix));
}

void THtCanvasLazarus::StrokePath(THtPen& pen, const THtPath& path) {
  if (!path.GetMirror()) return;
  SelectPathPen(pen);
  if (IsNoColorPen(painter_.pen())) return;
  painter_.drawPath(HtQtDevicePath(*path.GetMirror(), Matrix));
}

void THtCanvasLazarus::FillPath(THtBrush& brush, const THtPath& path) {
  if (!path.GetMirror()) return;
  SelectBrush(brush);
  painter_.drawPath(HtQtDevicePath(*path.GetMirror(), Matrix));
}

bool THtCanvasLazarus::PointInPath(const THtPath& path, float x, float y) {
  if (!path.GetMirror()) return false;
  const TPointF p = Matrix.TransformPoint({x, y});
  return HtQtDevicePath(*path.GetMirror(), Matrix).contains(QPointF(p.X, p.Y));
}

bool THtCanvasLazarus::PointOnStroke(const THtPath& path, float x, float y, float strokeWidth) {
  if (!path.GetMirror() || !(strokeWidth > 0)) return false;
  QPainterPathStroker stroker;
  stroker.setWidth(strokeWidth);
  return stroker.createStroke(HtQtDevicePath(*path.GetMirror(), THtCanvasState())).contains(QPointF(x, y));
}

void THtCanvasLazarus::DrawLine(THtPen& pen, float x1, float y1, float x2, float y2) {
  SelectPen(pen);
  painter_.drawLine(ToDevice(x1, y1), ToDevice(x2, y2));
}

void THtCanvasLazarus::DrawArc(THtPen& pen, float x, float y, float w, float h, float startAngle, float sweepAngle) {
  SelectPen(pen);
  const QRectF box = DeviceBox(x, y, w, h);
  QPainterPath arc;
  const float start = float(RoundEven(startAngle)), sweep = float(RoundEven(sweepAngle));
  HtQtAppendArc(arc, THtCanvasState(), float(box.left()), float(box.top()), float(box.width()), float(box.height()),
                start, sweep, false);
  painter_.drawPath(arc);
}

void THtCanvasLazarus::FillEllipse(THtBrush& brush, float x, float y, float w, float h) {
  SelectBrush(brush);
  painter_.drawEllipse(DeviceBox(x, y, w, h));
}

void THtCanvasLazarus::StrokeEllipse(THtPen& pen, float x, float y, float w, float h) {
  SelectPen(pen);
  painter_.drawEllipse(DeviceBox(x, y, w, h));
}

void THtCanvasLazarus::FillRect(THtBrush& brush, float x, float y, float w, float h) {
  SelectBrush(brush);
  painter_.drawRect(DeviceBox(x, y, w, h));
}

void THtCanvasLazarus::StrokeRect(THtPen& pen, float x, float y, float w, float h) {
  SelectPen(pen);
  const double width = painter_.pen().widthF();
  if (width > 1 && std::fmod(width, 2.0) == 1.0 && !painter_.testRenderHint(QPainter::Antialiasing)) {
    // The centre line of an odd pen wider than a pixel lies on half pixels;
    // rounding it would move the stroke half a pixel in on the top and left
    // (a 3 px border of a box at 8 painted from 9). The stroke's outer
    // edges are rounded instead and the pen centred between them.
    const float half = float(width / 2);
    const float x1 = Matrix.M11 * x + Matrix.M21 * y + Matrix.DX, y1 = Matrix.M12 * x + Matrix.M22 * y + Matrix.DY;
    const float x2 = Matrix.M11 * (x + w) + Matrix.M21 * (y + h) + Matrix.DX;
    const float y2 = Matrix.M12 * (x + w) + Matrix.M22 * (y + h) + Matrix.DY;
    const float left = std::min(x1, x2), right = std::max(x1, x2), top = std::min(y1, y2), bottom = std::max(y1, y2);
    painter_.drawRect(QRectF(QPointF(RoundCoord(left - half) + half, RoundCoord(top - half) + half),
                             QPointF(RoundCoord(right + half) - half, RoundCoord(bottom + half) - half)));
    return;
  }
  painter_.drawRect(DeviceBox(x, y, w, h));
}

void THtCanvasLazarus::StrokeRoundRect(THtPen& pen, const TRectF& rect, float rx, float ry) {
  SelectPen(pen);
  painter_.drawRoundedRect(DeviceBox(rect.Left, rect.Top, RectFWidth(rect), RectFHeight(rect)), double(RoundCoord(rx)),
                           double(RoundCoord(ry)));
}

void THtCanvasLazarus::DrawTextEx(WStringView text, const TRectF& rect, THtFont& font, const THtTextStyle& style,
                                  std::span<const float> advances, THtBrush* brush, THtPen* pen, int32_t start,
                                  int32_t count) {
  const bool plainFill = brush && brush->BrushKind == THtBrush::kSolid;
  if (!pen && (!brush || plainFill)) {
    DrawText(text, rect, font, style, start, count);
    return;
  }
  (void)advances;
  const WStringView part = HtTextPart(text, start, count);
  if (part.empty()) return;
  QString s = DrawnText(part);
  QFont f = QtFontOf(font);
  // The outlines are made in user space at the top left of Rect and mapped
  // to the device like any path.
  // Qt's face is the nearest whole size: the outlines are scaled to the
  // font's own.
  const double k = SetQtFontPixels(f, font.SizePx);
  QPainterPath outline;
  const double ascent = dynamic_cast<THtFontLazarus*>(&font) ? double(font.Ascent) : QFontMetricsF(f).ascent() * k;
  outline.addText(QPointF(0, 0), f, s);
  outline = QTransform(k, 0, 0, k, rect.Left, rect.Top + ascent).map(outline);
  const QPainterPath device =
      QTransform(Matrix.M11, Matrix.M12, Matrix.M21, Matrix.M22, Matrix.DX, Matrix.DY).map(outline);
  if (brush) {
    SelectBrush(*brush);
    painter_.drawPath(device);
  } else if ((TextColour(style) >> 24) != 0) {
    painter_.setPen(Qt::NoPen);
    painter_.setBrush(QColor::fromRgba(TextColour(style)));
    painter_.drawPath(device);
  }
  if (pen) {
    SelectPathPen(*pen);
    if (!IsNoColorPen(painter_.pen())) painter_.drawPath(device);
  }
}

namespace {
// Characters of a long drawn string measured at once to find what is shown.
constexpr qsizetype kDrawnPiece = 1024;
}  // namespace

void THtCanvasLazarus::DrawText(WStringView text, const TRectF& rect, THtFont& font, const THtTextStyle& style,
                                int32_t start, int32_t count) {
  WStringView part = HtTextPart(text, start, count);
  const uint32_t colour = TextColour(style);
  if (part.empty() || (colour >> 24) == 0) return;
  QFont f = QtFontOf(font);
  // Drawn at the font's size under the canvas scale, fractions kept: Qt's
  // face is the nearest whole size, scaled to it.
  const double k = SetQtFontPixels(f, double(font.SizePx) * Matrix.M11);
  const QFontMetricsF metrics(f);
  // Qt puts the baseline its own ascent below the top; the layout put it the
  // font's rounded ascent below.
  const auto* qtFont = dynamic_cast<const THtFontLazarus*>(&font);
  const float shift = qtFont ? qtFont->Ascent - float(metrics.ascent() * k / std::max(Matrix.M11, 1e-3f)) : 0;
  const QRect r = PixelRect(ToDevice(rect.Left, rect.Top + shift), ToDevice(rect.Right, rect.Bottom + shift));
  double x = r.left();
  // Qt lays a string out whole before it draws it (some hundred bytes a
  // character): of a very long left-to-right run only the pieces that reach
  // the visible area are drawn, each skipped piece measured on its own, and
  // only they are made into Qt's text (a word of megabytes is painted at
  // every blink of the caret).
  if (qsizetype(part.size()) > kDrawnPiece && style.TextOverflow != 1 && !style.RightToLeft &&
      painter_.transform().isIdentity() && painter_.device()) {
    QRectF visible(0, 0, painter_.device()->width(), painter_.device()->height());
    if (painter_.hasClipping()) visible &= painter_.clipBoundingRect();
    const double slack = 2.0 * metrics.height() * k + 2;  // overhanging glyphs
    const size_t size = part.size();
    auto pieceEnd = [&part, size](size_t at) {
      size_t end = std::min(at + size_t(kDrawnPiece), size);
      if (end < size && part[end - 1] >= 0xD800 && part[end - 1] <= 0xDBFF) --end;
      return end;
    };
    auto pieceWidth = [&](size_t from, size_t end) {
      return metrics.horizontalAdvance(DrawnText(part.substr(from, end - from))) * k;
    };
    size_t from = 0;
    for (size_t end; from < size; from = end) {
      end = pieceEnd(from);
      const double w = pieceWidth(from, end);
      if (x + w >= visible.left() - slack) break;
      x += w;
    }
    size_t to = from;
    for (double right = x; to < size && right <= visible.right() + slack;) {
      const size_t end = pieceEnd(to);
      right += pieceWidth(to, end);
      to = end;
    }
    if (from >= to) return;
    part = part.substr(from, to - from);
  }
  QString s = DrawnText(part);
  if (style.TextOverflow == 1) s = metrics.elidedText(s, Qt::ElideRight, std::max(r.width(), 0) / k);
  painter_.setFont(f);
  painter_.setPen(QColor::fromRgba(colour));
  // The baseline is the font's own ascent below the top. Laid out in a box,
  // Qt would take the tallest ascent of the faces it falls back to for
  // missing glyphs (a run with Japanese text went down by a whole line, out
  // of the line box it belongs to).
  const Qt::LayoutDirection direction = painter_.layoutDirection();
  painter_.setLayoutDirection(style.RightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
  if (k == 1) {
    painter_.drawText(QPointF(x, double(r.top()) + metrics.ascent()), s);
  } else {
    painter_.save();
    painter_.translate(x, r.top());
    painter_.scale(k, k);
    painter_.drawText(QPointF(0, metrics.ascent()), s);
    painter_.restore();
  }
  painter_.setLayoutDirection(direction);
}

void THtCanvasLazarus::BlurRect(const TRectF& rect, const THtPath*, float radius) {
  QPaintDevice* device = painter_.device();
  if (!device || device->devType() != QInternal::Image || !std::isfinite(radius)) return;
  QImage& image = *static_cast<QImage*>(device);
  const QImage::Format f = image.format();
  if (f != QImage::Format_ARGB32_Premultiplied && f != QImage::Format_ARGB32 && f != QImage::Format_RGB32) return;
  const QRect r = PixelRect(ToDevice(rect.Left, rect.Top), ToDevice(rect.Right, rect.Bottom));
  const int32_t deviceRadius = RoundCoord(std::min(radius * Matrix.GetScaleX(), float(kMaxBoxBlurRadius)));
  // The raster engine paints straight into the image's memory: blur it there
  // without detaching the image from the painter.
  BoxBlur(const_cast<uint8_t*>(image.constBits()), image.width(), image.height(), int32_t(image.bytesPerLine()),
          {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}, deviceRadius);
}

void THtCanvasLazarus::DrawPicture(const QImage& picture, const TRectF& dest, const QRectF& source, float opacity) {
  if (picture.isNull() || !(RectFWidth(dest) > 0) || !(RectFHeight(dest) > 0) || source.isEmpty()) return;
  painter_.save();
  painter_.setOpacity(std::clamp(double(opacity), 0.0, 1.0));
  if (Matrix.Kind < THtCanvasState::kNegativeScale) {
    const QRect d = PixelRect(ToDevice(dest.Left, dest.Top), ToDevice(dest.Right, dest.Bottom));
    if (d.width() > 0 && d.height() > 0) painter_.drawImage(QRectF(d), picture, source);
  } else {
    painter_.setTransform(QTransform(Matrix.M11, Matrix.M12, Matrix.M21, Matrix.M22, Matrix.DX, Matrix.DY));
    painter_.drawImage(QRectF(dest.Left, dest.Top, RectFWidth(dest), RectFHeight(dest)), picture, source);
  }
  painter_.restore();
}

void THtCanvasLazarus::DrawImage(THtImage& image, const TRectF& rect, float opacity) {
  auto* qtImage = dynamic_cast<THtImageLazarus*>(&image);
  if (!qtImage || image.IsVector) {
    THtCanvas::DrawImage(image, rect, opacity);
    return;
  }
  DrawPicture(qtImage->Picture, rect, QRectF(qtImage->Picture.rect()), opacity);
}

void THtCanvasLazarus::DrawBitmap(THtBitmap& bitmap, const TRectF& dest, const TRect& source, float opacity) {
  auto* qtBitmap = dynamic_cast<THtBitmapLazarus*>(&bitmap);
  if (!qtBitmap) return;
  DrawPicture(qtBitmap->Bitmap, dest, QRectF(source.Left, source.Top, RectWidth(source), RectHeight(source)), opacity);
}

void THtCanvasLazarus::StretchDrawImage(THtImageLazarus& image, QPainter& target, const TRect& rect) {
  if (image.Picture.isNull()) return;
  target.drawImage(QRect(rect.Left, rect.Top, RectWidth(rect), RectHeight(rect)), image.Picture);
}

}  // namespace ht
