// The test scene of the Qt canvas: shapes, paths with curves and arcs,
// gradients, text in Liberation Sans and Serif, a PNG with opacity, small and
// large box shadows and nested clips, painted into a 520 x 440 image. The
// golden-image test and the canvas benchmark both paint it.
#pragma once

#include <QBuffer>
#include <QImage>

#include <vector>

#include "platform/htcanvas_qt.h"

namespace ht::test {

constexpr int kSceneWidth = 520, kSceneHeight = 440;

// A 40 x 40 PNG: a red-to-blue gradient with a white diagonal.
inline std::vector<uint8_t> ScenePng() {
  QImage img(40, 40, QImage::Format_ARGB32);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      img.setPixel(x, y, std::abs(x - y) < 3 ? 0xFFFFFFFF : qRgb(255 - x * 6, 40, 60 + y * 4));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "PNG");
  return {bytes.begin(), bytes.end()};
}

class TTestScene {
 public:
  TTestScene() {
    const THtCanvasClass& cls = HtCanvasLazarusClass();
    Fonts = cls.CreateFontCollection();
    image_ = THtImage::CreateFromBytes(cls.ImageClass(), ScenePng());
  }

  // Paints the scene onto Target (a premultiplied 32-bit image of the scene's size).
  void Paint(THtCanvas& canvas, QImage& target) {
    const THtCanvasClass& cls = canvas.ClassType();
    THtCanvasScene scene;
    scene.Init({0, 0, target.width(), target.height()}, reinterpret_cast<uintptr_t>(static_cast<QPaintDevice*>(&target)));
    canvas.BeginDraw(scene);
    canvas.Clear(0xFFFFFFFF);

    // Row 1: rectangle, round rectangle, ellipse, a path of curves and arcs, linear gradient.
    std::unique_ptr<THtBrush> brush = THtBrush::NewSolid(cls.BrushClass(), 0xFF3A7BD5);
    std::unique_ptr<THtPen> pen = cls.PenClass().Create(0xFF102040, 2);
    canvas.FillRect(*brush, 10, 10, 80, 60);
    canvas.StrokeRect(*pen, 10, 10, 80, 60);
    brush->SetColor(0xFF5CB85C);
    canvas.FillRoundRect(*brush, {110, 10, 190, 70}, 14, 14);
    canvas.StrokeRoundRect(*pen, {110, 10, 190, 70}, 14, 14);
    brush->SetColor(0xC0F0AD4E);  // translucent: blended over what is below
    canvas.FillEllipse(*brush, 175, 10, 110, 60);
    canvas.StrokeEllipse(*pen, 175, 10, 110, 60);

    std::unique_ptr<THtPath> path = cls.PathClass().Create(0);
    path->MoveTo(310, 70);
    path->LineTo(310, 40);
    const TPointF curve[] = {{320, 5}, {350, 5}, {360, 40}};
    path->AddBeziers(curve);
    path->AddArc(350, 30, 40, 40, 180, -180, 1);
    path->CloseFigure();
    brush->SetColor(0xFFD9534F);
    canvas.FillPath(*brush, *path);
    pen->SetColor(0xFF000000);
    pen->SetWidth(1);
    canvas.StrokePath(*pen, *path);

    std::unique_ptr<THtBrush> linear = THtBrush::NewLinear(cls.BrushClass(), {410, 10, 510, 70}, 90, {410, 10, 510, 70});
    const float positions[] = {0, 0.5f, 1};
    const uint32_t colors[] = {0xFFFF0000, 0xFFFFFF00, 0xFF0000FF};
    linear->SetGradientStops(positions, colors);
    canvas.FillRect(*linear, 410, 10, 100, 60);

    // Row 2: radial gradient, text, a PNG at half opacity over stripes, a dashed arc.
    std::unique_ptr<THtBrush> radial =
        THtBrush::NewRadial(cls.BrushClass(), THtCanvasState(), 0, 0, 60, 140, 45, 125, 50);
    const uint32_t radialColors[] = {0xFFFFFFFF, 0xFF2E8B57};
    const float radialPositions[] = {0, 1};
    radial->SetGradientStops(radialPositions, radialColors);
    canvas.FillEllipse(*radial, 10, 100, 100, 80);

    THtTextStyle style;
    style.Init();
    style.Color = 0xFF000000;
    THtFont& sans = Fonts->GetFont(u"Liberation Sans", 0, 18);
    THtFont& serif = Fonts->GetFont(u"Liberation Serif", THtFont::fsItalic, 22);
    THtFont& bold = Fonts->GetFont(u"Liberation Sans", THtFont::fsBold, 14);
    canvas.DrawText(u"Quillmark sans 18px", {125, 100, 330, 124}, sans, style);
    style.Color = 0xFF8B0000;
    canvas.DrawText(u"Serif italic, 22px", {125, 128, 330, 156}, serif, style);
    style.Color = 0x80000080;
    canvas.DrawText(u"Bold, half transparent", {125, 162, 330, 182}, bold, style);

    brush->SetColor(0xFF000000);
    for (int i = 0; i < 5; ++i) canvas.FillRect(*brush, 340, 100 + float(i) * 16, 90, 8);
    canvas.DrawImage(*image_, {350, 100, 420, 170}, 0.5f);
    pen->SetColor(0xFF6A0DAD);
    pen->SetWidth(3);
    pen->SetDashStyle(THtPen::kDashDash);
    canvas.DrawArc(*pen, 440, 100, 70, 70, 0, 270);

    // Row 3: a small and a large box shadow, nested clips.
    THtShadowParams small;
    small.Rect = {20, 220, 120, 280};
    small.Radius = 8;
    small.Kind = 1;
    small.OffsetX = 6;
    small.OffsetY = 6;
    small.Blur = 6;
    small.Color = 0xFF000000;
    small.Alpha = 160;
    canvas.DrawShadow(nullptr, small);
    brush->SetColor(0xFFFFFFFF);
    canvas.FillRoundRect(*brush, small.Rect, 8, 8);
    pen->SetDashStyle(THtPen::kDashSolid);
    pen->SetWidth(1);
    pen->SetColor(0xFF888888);
    canvas.StrokeRoundRect(*pen, small.Rect, 8, 8);

    THtShadowParams large = small;
    large.Rect = {170, 220, 390, 420};
    large.Radius = 16;
    large.OffsetX = 8;
    large.OffsetY = 10;
    large.Blur = 10;
    large.Color = 0xFF203080;
    large.BackgroundColor = 0xFFF4F4FF;
    large.OpaqueBackground = true;
    canvas.DrawShadow(nullptr, large);
    brush->SetColor(0xFFF4F4FF);
    canvas.FillRoundRect(*brush, large.Rect, 16, 16);

    canvas.SaveState();
    canvas.IntersectClipRect({410, 220, 500, 330});
    brush->SetColor(0xFFEEEEEE);
    canvas.FillRect(*brush, 400, 200, 200, 200);
    canvas.SaveState();
    canvas.IntersectClipRect({440, 250, 560, 420});  // leaves (440, 250) - (500, 330)
    brush->SetColor(0xFFCC0000);
    canvas.FillEllipse(*brush, 400, 200, 200, 200);
    canvas.RestoreState();
    brush->SetColor(0x800000FF);
    canvas.FillEllipse(*brush, 380, 300, 80, 80);
    canvas.RestoreState();
    canvas.EndDraw();
  }

  std::unique_ptr<THtFontCollection> Fonts;

 private:
  std::unique_ptr<THtImage> image_;
};

}  // namespace ht::test
