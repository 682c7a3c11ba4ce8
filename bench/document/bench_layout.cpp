// Style and layout of the sample page (the largest page of the benchmark
// corpus) at 800 px with text measured by the Qt canvas, beside litehtml
// laying out the same page with text measured by the same Qt fonts, and
// the relayout after one style change. The page is parsed once; each
// iteration restyles and lays it out again (for litehtml: renders it again
// from a freshly parsed document, since it has no separate restyle).
#include <benchmark/benchmark.h>

#include <QFont>
#include <QFontMetricsF>
#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "bench/render/bench_corpus_layout.h"
#include "bench_corpus.h"
#include "css/htmlcss_defaults.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_global.h"
#include "platform/htcanvas_qt.h"

#ifdef HT_HAVE_LITEHTML
#include <litehtml.h>
#endif

namespace {

using namespace ht;

using htbench::EnsureEngine;

const WString& PageText() {
  static const WString page = Utf8ToWide(htbench::PageBytes());
  return page;
}

std::unique_ptr<THtDocument> ParsedPage() {
  auto doc = std::make_unique<THtDocument>(&HtCanvasLazarusClass(), true);
  doc->Parse(PageText());
  return doc;
}

int64_t CountElements(THtDocument& Doc) {
  int64_t n = 0;
  for (TElement* e = Doc.NextElement(); e; e = e->NextElement()) ++n;
  return n;
}

// Full restyle and layout of the parsed page at 800 px per iteration.
void BM_PageLayout_Engine800(benchmark::State& state) {
  EnsureEngine();
  auto doc = ParsedPage();
  const int64_t elements = CountElements(*doc);
  for (auto _ : state) {
    doc->UpdateStyles();
    doc->LayoutSize(800, 600);
    benchmark::DoNotOptimize(doc->ExtentHeight);
  }
  state.counters["pages/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["elements"] = double(elements);
  state.counters["height"] = double(doc->ExtentHeight);
}
BENCHMARK(BM_PageLayout_Engine800)->Unit(benchmark::kMillisecond);

// One inline style changes (a width flips) and the page is laid out again
// (restyling only what the change marked).
void BM_PageLayout_EngineRelayoutAfterStyleChange(benchmark::State& state) {
  EnsureEngine();
  auto doc = ParsedPage();
  doc->UpdateStyles();
  doc->LayoutSize(800, 600);
  auto* target = static_cast<TElement*>(doc->FindElement(u"section"));
  bool wide = false;
  for (auto _ : state) {
    wide = !wide;
    if (target) target->SetStyleAttr(wide ? u"width:400px" : u"width:300px");
    // The layout pass restyles what the change marked, then lays out.
    doc->LayoutSize(800, 600);
    benchmark::DoNotOptimize(doc->ExtentHeight);
  }
  // Shows that the change took effect: 400 or 300 plus the box's extras.
  if (target) state.counters["target width"] = double(target->GetBoxWidth());
}
BENCHMARK(BM_PageLayout_EngineRelayoutAfterStyleChange)->Unit(benchmark::kMillisecond);

#ifdef HT_HAVE_LITEHTML

// litehtml's host over Qt's font metrics: fonts and text widths only; the
// page is laid out, never painted, and no image or style sheet is fetched.
class TQtContainer : public litehtml::document_container {
 public:
  litehtml::uint_ptr create_font(const litehtml::tchar_t* FaceName, int Size, int Weight,
                                 litehtml::font_style Italic, unsigned int, litehtml::font_metrics* Fm) override {
    QString family = QString::fromUtf8(FaceName).section(',', 0, 0).trimmed();
    family.remove('"').remove('\'');
    auto font = std::make_unique<QFont>(family.isEmpty() ? QStringLiteral("Liberation Sans") : family);
    font->setPixelSize(Size > 0 ? Size : 16);
    font->setWeight(QFont::Weight(Weight));
    font->setItalic(Italic == litehtml::fontStyleItalic);
    QFontMetricsF m(*font);
    if (Fm) {
      Fm->ascent = int(m.ascent() + 0.5);
      Fm->descent = int(m.descent() + 0.5);
      Fm->height = int(m.height() + 0.5);
      Fm->x_height = int(m.xHeight() + 0.5);
      Fm->draw_spaces = false;
    }
    Metrics.push_back(std::make_unique<QFontMetricsF>(*font));
    Fonts.push_back(std::move(font));
    return litehtml::uint_ptr(Metrics.back().get());
  }
  void delete_font(litehtml::uint_ptr) override {}
  int text_width(const litehtml::tchar_t* Text, litehtml::uint_ptr Font) override {
    return int(reinterpret_cast<QFontMetricsF*>(Font)->horizontalAdvance(QString::fromUtf8(Text)) + 0.5);
  }
  void draw_text(litehtml::uint_ptr, const litehtml::tchar_t*, litehtml::uint_ptr, litehtml::web_color,
                 const litehtml::position&) override {}
  int pt_to_px(int Pt) const override { return Pt * 96 / 72; }
  int get_default_font_size() const override { return 16; }
  const litehtml::tchar_t* get_default_font_name() const override { return "Liberation Sans"; }
  void draw_list_marker(litehtml::uint_ptr, const litehtml::list_marker&) override {}
  void load_image(const litehtml::tchar_t*, const litehtml::tchar_t*, bool) override {}
  void get_image_size(const litehtml::tchar_t*, const litehtml::tchar_t*, litehtml::size& Size) override {
    Size.width = Size.height = 0;
  }
  void draw_background(litehtml::uint_ptr, const litehtml::background_paint&) override {}
  void draw_borders(litehtml::uint_ptr, const litehtml::borders&, const litehtml::position&, bool) override {}
  void set_caption(const litehtml::tchar_t*) override {}
  void set_base_url(const litehtml::tchar_t*) override {}
  void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
  void on_anchor_click(const litehtml::tchar_t*, const litehtml::element::ptr&) override {}
  void set_cursor(const litehtml::tchar_t*) override {}
  void transform_text(litehtml::tstring&, litehtml::text_transform) override {}
  void import_css(litehtml::tstring&, const litehtml::tstring&, litehtml::tstring&) override {}
  void set_clip(const litehtml::position&, const litehtml::border_radiuses&, bool, bool) override {}
  void del_clip() override {}
  void get_client_rect(litehtml::position& Client) const override { Client = litehtml::position(0, 0, 800, 600); }
  std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t*, const litehtml::string_map&,
                                                    const std::shared_ptr<litehtml::document>&) override {
    return nullptr;
  }
  void get_media_features(litehtml::media_features& Media) const override {
    Media.type = litehtml::media_type_screen;
    Media.width = Media.device_width = 800;
    Media.height = Media.device_height = 600;
    Media.color = 8;
    Media.monochrome = 0;
    Media.color_index = 256;
    Media.resolution = 96;
  }
  void get_language(litehtml::tstring& Language, litehtml::tstring& Culture) const override {
    Language = "en";
    Culture.clear();
  }

 private:
  std::vector<std::unique_ptr<QFont>> Fonts;
  std::vector<std::unique_ptr<QFontMetricsF>> Metrics;
};

// Both engines start from the same user-agent rules.
const std::string& MasterSheet() {
  static const std::string sheet = std::string(UserAgentCSSText()) + "\n" + std::string(TableDefaultsCSSText());
  return sheet;
}

// litehtml has no restyle of a parsed document: each iteration parses,
// styles and renders the page (parsing alone is timed below, so the
// difference is its style and layout).
void BM_PageLayout_Litehtml800(benchmark::State& state) {
  EnsureEngine();
  litehtml::context context;
  context.load_master_stylesheet(MasterSheet().c_str());
  TQtContainer container;
  int height = 0;
  for (auto _ : state) {
    auto doc = litehtml::document::createFromUTF8(htbench::PageBytes().c_str(), &container, &context);
    doc->render(800);
    height = doc->height();
  }
  state.counters["pages/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["height"] = double(height);
}
BENCHMARK(BM_PageLayout_Litehtml800)->Unit(benchmark::kMillisecond);

// litehtml laying out an already styled page again at 800 px (its render
// pass alone, after a first render at another width).
void BM_PageLayout_LitehtmlRender800(benchmark::State& state) {
  EnsureEngine();
  litehtml::context context;
  context.load_master_stylesheet(MasterSheet().c_str());
  TQtContainer container;
  auto doc = litehtml::document::createFromUTF8(htbench::PageBytes().c_str(), &container, &context);
  bool wide = false;
  for (auto _ : state) {
    wide = !wide;
    doc->render(wide ? 800 : 799);
  }
  state.counters["pages/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PageLayout_LitehtmlRender800)->Unit(benchmark::kMillisecond);

// The engine's counterpart of the line above: parse, style and layout.
void BM_PageLayout_EngineParseStyleLayout800(benchmark::State& state) {
  EnsureEngine();
  for (auto _ : state) {
    auto doc = ParsedPage();
    doc->UpdateStyles();
    doc->LayoutSize(800, 600);
    benchmark::DoNotOptimize(doc->ExtentHeight);
  }
  state.counters["pages/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PageLayout_EngineParseStyleLayout800)->Unit(benchmark::kMillisecond);

#endif

}  // namespace
