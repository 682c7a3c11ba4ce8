// Pictures in documents: a page of 200 pictures (PNG and JPEG files, 64 to
// 160 px, each URL distinct) loaded, laid out and painted at 800 px, with
// the pictures read synchronously or by the background loader (the time
// until the last one is applied and the page painted again); and the frame
// time of a page with an animated GIF (one tick stepped, the page painted).
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>

#include <filesystem>
#include <fstream>
#include <thread>

#include "bench/render/bench_corpus_layout.h"

namespace {

using namespace ht;

std::string Encoded(int W, int H, const char* Format, uint32_t Seed) {
  QImage picture(W, H, QImage::Format_RGB32);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) picture.setPixel(x, y, 0xFF000000u | ((x * 7 + Seed * 40503u) ^ (y * 13)) * 2654435761u >> 8);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, Format);
  return bytes.toStdString();
}

// A folder with 200 pictures and the page that shows them.
const std::filesystem::path& Folder() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / "ht_bench_images";
    std::filesystem::create_directories(d);
    std::string html = "<html><body style='margin:8px'>";
    for (int i = 0; i < 200; ++i) {
      const bool jpeg = i % 2 == 1;
      const std::string name = "p" + std::to_string(i) + (jpeg ? ".jpg" : ".png");
      const int w = 64 + (i * 37) % 97, h = 64 + (i * 53) % 97;
      std::ofstream(d / name, std::ios::binary) << Encoded(w, h, jpeg ? "JPEG" : "PNG", uint32_t(i));
      html += "<img src='" + name + "' style='margin:2px'>";
    }
    std::ofstream(d / "page.html") << html << "</body></html>";
    return d;
  }();
  return dir;
}

std::string PageHtml() {
  std::ifstream in(Folder() / "page.html");
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::unique_ptr<THtDocument> NewPage(const std::string& Html, bool Background) {
  auto doc = std::make_unique<THtDocument>(&HtCanvasLazarusClass(), true);
  doc->BasePath = Utf8ToWide(Folder().string());
  doc->BackgroundImageLoading = Background;
  doc->Parse(Utf8ToWide(Html));
  return doc;
}

void Paint(THtDocument& Doc, QImage& Target) {
  const TRect rect{0, 0, Target.width(), Target.height()};
  Doc.Paint(reinterpret_cast<uintptr_t>(static_cast<QPaintDevice*>(&Target)), rect, 0, 0, 0, rect);
}

// Parse, load every picture (decoding included), lay out and paint.
void BM_Images200_Synchronous(benchmark::State& state) {
  htbench::EnsureEngine();
  const std::string html = PageHtml();
  QImage target(800, 600, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    auto doc = NewPage(html, false);
    doc->UpdateStyles();
    Paint(*doc, target);
    benchmark::DoNotOptimize(doc->ExtentHeight);
  }
  state.counters["pictures/s"] = benchmark::Counter(200.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Images200_Synchronous)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with the loader thread: the first paint shows placeholders; the
// results are applied on this (the main) thread as they arrive, and the
// page is painted once more when the last one is in.
void BM_Images200_Background(benchmark::State& state) {
  htbench::EnsureEngine();
  const std::string html = PageHtml();
  QImage target(800, 600, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    auto doc = NewPage(html, true);
    doc->UpdateStyles();
    Paint(*doc, target);
    while (!doc->AllImagesLoaded()) {
      doc->ApplyLoadedImages();
      std::this_thread::yield();
    }
    Paint(*doc, target);
    benchmark::DoNotOptimize(doc->ExtentHeight);
  }
  state.counters["pictures/s"] = benchmark::Counter(200.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Images200_Background)->Unit(benchmark::kMillisecond)->UseRealTime();

// One animation tick of a page with an animated GIF (200 x 150, 10
// frames) among text: the frame advances and the page is painted again.
void BM_AnimatedGifFrame(benchmark::State& state) {
  htbench::EnsureEngine();
  std::ifstream in(std::string(HT_BENCH_DATA_DIR) + "/gif/anim_200x150.gif", std::ios::binary);
  const std::string gif(std::istreambuf_iterator<char>(in), {});
  if (gif.empty()) {
    state.SkipWithError("bench/data/gif/anim_200x150.gif is missing (scripts/gen_gif_benchdata.sh)");
    return;
  }
  std::ofstream(Folder() / "anim.gif", std::ios::binary) << gif;
  std::string html = "<html><body style='margin:8px;font:14px sans-serif'><p>";
  for (int i = 0; i < 40; ++i) html += "Text around the animated picture. ";
  html += "</p><img src='anim.gif'><p>";
  for (int i = 0; i < 40; ++i) html += "More text below it. ";
  html += "</p></body></html>";
  auto doc = NewPage(html, false);
  doc->UpdateStyles();
  QImage target(800, 600, QImage::Format_ARGB32_Premultiplied);
  Paint(*doc, target);
  for (auto _ : state) {
    doc->AnimationTick(100);
    Paint(*doc, target);
  }
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  doc.reset();
  HtFreeAnimationThread();
}
BENCHMARK(BM_AnimatedGifFrame)->Unit(benchmark::kMillisecond);

}  // namespace
