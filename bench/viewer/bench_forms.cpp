// Form fields: layout and paint of a page with 1,000 form controls (text
// fields, check boxes, radio buttons, buttons, drop-downs, lists and text
// areas in rows), headless (no widgets: the fields paint their faces) and
// in a shown 1,280 x 800 panel, where 600 of them are Qt widgets placed
// after the layout.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <memory>
#include <string>

#include "document/htmldraw_document.h"
#include "viewer/htmlpanel.h"

namespace ht {
namespace {

// 100 rows of ten controls.
std::string FormPage() {
  std::string html = "<html><head><style>body{font:13px 'Liberation Sans'} p{margin:2px 0}</style></head><body><form>";
  for (int i = 0; i < 100; ++i) {
    const std::string n = std::to_string(i);
    html += "<p><input value='field " + n + "'> <input type=password value=x> <input type=checkbox id=c" + n +
            "><label for=c" + n + ">check</label> <input type=radio name=r" + n + " checked> <input type=radio name=r" +
            n + "> <input type=submit> <select><option>one<option selected>two</select> "
            "<select size=3><option>a<option><b>b</b><option>c</select> <textarea rows=2 cols=12>text " + n +
            "</textarea> <input type=button value=Go></p>";
  }
  return html + "</form></body></html>";
}

void BM_Forms_LayoutPaint_Headless(benchmark::State& state) {
  const WString page = Utf8ToWide(FormPage());
  QImage target(1280, 800, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    THtDocument doc(HtDefaultCanvasClass(), false);
    doc.Parse(page);
    doc.UpdateStyles();
    doc.LayoutSize(1280, 800);
    doc.Paint(reinterpret_cast<uintptr_t>(static_cast<QPaintDevice*>(&target)), {0, 0, 1280, 800}, 0, 0, 0,
              {0, 0, 1280, 800});
  }
  state.counters["controls/s"] = benchmark::Counter(1000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Forms_LayoutPaint_Headless)->Unit(benchmark::kMillisecond);

void BM_Forms_LayoutPaint_Widgets(benchmark::State& state) {
  const WString page = Utf8ToWide(FormPage());
  THtPanel panel;
  panel.SetVerticalScrollBar(THtScrollbar::hsbAuto);
  panel.resize(1280, 800);
  panel.show();
  QApplication::processEvents();
  for (auto _ : state) {
    panel.LoadFromString(page);
    panel.viewport()->repaint();
    QApplication::processEvents();
  }
  state.counters["controls/s"] = benchmark::Counter(1000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Forms_LayoutPaint_Widgets)->Unit(benchmark::kMillisecond)->UseRealTime();

// Layout and paint again of the loaded page (widgets exist already).
void BM_Forms_Relayout_Widgets(benchmark::State& state) {
  THtPanel panel;
  panel.resize(1280, 800);
  panel.show();
  panel.LoadFromString(Utf8ToWide(FormPage()));
  QApplication::processEvents();
  for (auto _ : state) {
    panel.Document->NeedRelayout = true;
    panel.InvalidatePanel();
    panel.viewport()->repaint();
  }
}
BENCHMARK(BM_Forms_Relayout_Widgets)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace ht
