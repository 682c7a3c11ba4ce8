// The recording canvas on a large page (36,000 records: rectangles,
// outlines, text, filled and stroked paths, lines): recording it, writing it
// as a drawing stream, reading the stream back, and playing it back on a
// recording canvas and on the Qt canvas. Reported as records per second.
#include <benchmark/benchmark.h>

#include "base/htutils_binary.h"
#include "bench/canvas/qt_application.h"
#include "canvas/htcanvas_metacanvas.h"
#include "canvas/htcanvas_metastream.h"
#include "platform/htcanvas_qt.h"

using namespace ht;

namespace {

// The cell grid and the page that holds it: 40 x 100 cells with 9 canvas calls each make 4,000 x 9
// = 36,000 records. At a pitch of 50 x 30, the last cell starts at (1950, 2970) and its lowest
// line lies at y 2997, so a larger grid needs a larger page.
constexpr int kColumns = 40, kRows = 100;
constexpr int kPageWidth = 2000, kPageHeight = 3000;

struct TPage {
  TPage() {
    // Qt needs its application object before fonts can be used, so this comes before the font
    // collection is made.
    bench::EnsureApplication();
    HtInitializePlatformCanvas();
    const THtCanvasClass& cls = HtCanvasLazarusClass();
    Fonts = cls.CreateFontCollection();
    Font = &Fonts->GetFont(u"Liberation Sans", 0, 11);
    Pen = cls.PenClass().Create(0xFF203040, 1);
    Brush = THtBrush::NewSolid(cls.BrushClass(), 0xFF88AACC);
    Path = cls.PathClass().Create(0);
    Path->MoveTo(0, 0);
    Path->LineTo(20, 4);
    // With the shift by (20, 4) in Paint, these points reach at most (44, 24) within a cell, which
    // keeps the shape inside the 46 x 26 box.
    const TPointF curve[] = {{24, 10}, {18, 20}, {4, 18}};
    Path->AddBeziers(curve);
    Path->CloseFigure();
    Style.Init();
    Style.Color = 0xFF000000;
  }

  void Paint(THtCanvas& c) {
    for (int row = 0; row < kRows; ++row)
      for (int col = 0; col < kColumns; ++col) {
        const float x = float(col) * 50, y = float(row) * 30;
        c.FillRect(*Brush, x, y, 46, 26);
        c.StrokeRect(*Pen, x, y, 46, 26);
        c.DrawText(u"cell text", {x + 2, y + 2, x + 44, y + 14}, *Font, Style);
        // The path is defined once around the origin and moved into place by the translation.
        // Without the restore, the shifts would add up from cell to cell and also move the line
        // below.
        c.SaveState();
        c.Translate(x + 20, y + 4);
        c.FillPath(*Brush, *Path);
        c.StrokePath(*Pen, *Path);
        c.RestoreState();
        // Boxes are 26 high at a row pitch of 30, so y + 27 falls in the gap between two rows.
        c.DrawLine(*Pen, x, y + 27, x + 46, y + 27);
      }
  }

  std::unique_ptr<THtMetaList> Record() {
    THtMetaCanvas recorder;
    THtCanvasScene scene;
    // The second argument is 0 here, where BM_PlayOnQtCanvas passes the address of its paint
    // device: recording has no image to draw into.
    scene.Init({0, 0, kPageWidth, kPageHeight}, 0);
    recorder.BeginDraw(scene);
    Paint(recorder);
    return recorder.TakeMetaList();
  }

  std::unique_ptr<THtFontCollection> Fonts;
  // Points into the collection held by Fonts, so it must not be used after that is gone.
  THtFont* Font = nullptr;
  std::unique_ptr<THtPen> Pen;
  std::unique_ptr<THtBrush> Brush;
  std::unique_ptr<THtPath> Path;
  THtTextStyle Style;
};

TPage& Page() {
  static TPage page;
  return page;
}

void Report(benchmark::State& state, int64_t records) {
  // The library divides a rate counter by the measured time, so the value handed over is the total
  // of all iterations: 10 passes over 36,000 records in 0.5 s give 720,000 records/s.
  state.counters["records/s"] =
      benchmark::Counter(double(records) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_RecordPage(benchmark::State& state) {
  int64_t records = 0;
  for (auto _ : state) {
    std::unique_ptr<THtMetaList> list = Page().Record();
    records = list->GetCount();
    benchmark::DoNotOptimize(list.get());
  }
  Report(state, records);
}
BENCHMARK(BM_RecordPage)->Unit(benchmark::kMillisecond);

void BM_WriteStream(benchmark::State& state) {
  // Recorded before the loop, so that only the writing is timed. The stream starts empty in each
  // pass, which makes its growth part of the cost.
  std::unique_ptr<THtMetaList> list = Page().Record();
  for (auto _ : state) {
    TMemoryStream out;
    HtSaveMetaList(*list, out);
    benchmark::DoNotOptimize(out.Bytes().data());
    state.counters["bytes"] = double(out.GetSize());
  }
  Report(state, list->GetCount());
}
BENCHMARK(BM_WriteStream)->Unit(benchmark::kMillisecond);

void BM_ReadStream(benchmark::State& state) {
  std::unique_ptr<THtMetaList> list = Page().Record();
  TMemoryStream bytes;
  HtSaveMetaList(*list, bytes);
  for (auto _ : state) {
    // A new reader for each pass starts again at the first byte, and a new list keeps records from
    // piling up over the passes.
    TPointerStream in(bytes.Memory(), bytes.GetSize());
    THtMetaList back;
    HtLoadMetaList(back, in, HtCanvasLazarusClass(), *Page().Fonts);
    benchmark::DoNotOptimize(back.GetCount());
  }
  Report(state, list->GetCount());
}
BENCHMARK(BM_ReadStream)->Unit(benchmark::kMillisecond);

void BM_PlayOnRecordingCanvas(benchmark::State& state) {
  std::unique_ptr<THtMetaList> list = Page().Record();
  for (auto _ : state) {
    THtMetaCanvas recorder;
    THtCanvasScene scene;
    scene.Init({0, 0, kPageWidth, kPageHeight}, 0);
    recorder.BeginDraw(scene);
    list->Play(recorder, 1);
    // Looks at the list without taking it; the recorder and its records go away at the end of each
    // pass, inside the timing.
    benchmark::DoNotOptimize(recorder.MetaList->GetCount());
  }
  Report(state, list->GetCount());
}
BENCHMARK(BM_PlayOnRecordingCanvas)->Unit(benchmark::kMillisecond);

void BM_PlayOnQtCanvas(benchmark::State& state) {
  std::unique_ptr<THtMetaList> list = Page().Record();
  QImage target(kPageWidth, kPageHeight, QImage::Format_ARGB32_Premultiplied);
  std::unique_ptr<THtCanvas> canvas = HtCanvasLazarusClass().Create();
  for (auto _ : state) {
    THtCanvasScene scene;
    // The cast to QPaintDevice comes first because the number must hold the address of that base
    // class; reinterpreting a QImage pointer directly would skip the adjustment a base class may
    // need.
    scene.Init({0, 0, kPageWidth, kPageHeight}, reinterpret_cast<uintptr_t>(static_cast<QPaintDevice*>(&target)));
    canvas->BeginDraw(scene);
    list->Play(*canvas, 1);
    canvas->EndDraw();
    // constBits gives the pixels without detaching, while bits could copy a shared image.
    benchmark::DoNotOptimize(target.constBits());
  }
  Report(state, list->GetCount());
}
BENCHMARK(BM_PlayOnQtCanvas)->Unit(benchmark::kMillisecond);

}  // namespace
