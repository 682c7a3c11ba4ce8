// GIF decoding and encoding throughput, with giflib on the same data in the
// same run when it is installed (libgif-dev; optional).
//
// Decode: compressed MB/s of whole-file reads into frames of colour indexes
// (THtGifImage::LoadFromBytes against giflib's DGifSlurp). Encode: MB/s of
// pixel indexes written as a GIF (THtGifImage::SaveToStream against
// EGifPutLine), with the output size as the counter "out_bytes".
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "convert/htgif.h"

#ifdef HT_HAVE_GIFLIB
#include <gif_lib.h>
#endif

namespace {

using namespace ht;

// Reads a file on its first request and finds it by name after that, so disk time stays out of the
// loops. A name that cannot be opened is kept as empty bytes. The reference holds only until
// another name is loaded, as the growing cache may move its entries; callers finish with one file
// before asking for the next.
const std::vector<uint8_t>& File(const std::string& name) {
  static std::vector<std::pair<std::string, std::vector<uint8_t>>> cache;
  for (auto& [n, bytes] : cache)
    if (n == name) return bytes;
  std::ifstream in(std::string(HT_BENCH_DATA_DIR) + "/gif/" + name + ".gif", std::ios::binary);
  cache.emplace_back(name, std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  return cache.back().second;
}

// The benchmark argument is an index into this list: adding a name means widening each
// DenseRange(0, 1) too.
const char* const kFiles[] = {"photo", "flat"};

void BM_GifDecode(benchmark::State& state) {
  const auto& bytes = File(kFiles[state.range(0)]);
  THtGifImage image;
  for (auto _ : state) {
    image.LoadFromBytes(bytes.data(), bytes.size());
    benchmark::DoNotOptimize(image.Frame(0).Pixels.data());
  }
  state.SetLabel(kFiles[state.range(0)]);
  // Counts compressed input, while the encoders count pixel indexes, so decode and encode rates
  // are not comparable with each other.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_GifDecode)->DenseRange(0, 1);

// Frame 0 of a file as pixels and its colour table.
struct TPixels {
  int32_t W = 0, H = 0;
  std::vector<uint8_t> Px;
  TGIFPalette Pal;
};
TPixels Decoded(int which) {
  const auto& bytes = File(kFiles[which]);
  THtGifImage image;
  image.LoadFromBytes(bytes.data(), bytes.size());
  THtGIFFrame& f = image.Frame(0);
  // Pixels and colours are copied out because the frame belongs to the local image, which ends
  // with this call.
  return {f.Width(), f.Height(), f.Pixels, f.ActiveColorMap().Colors};
}

void BM_GifEncode(benchmark::State& state) {
  // The source is decoded once before the loop, and BM_GiflibEncode starts from the same pixels,
  // so both encoders get equal input.
  const TPixels p = Decoded(int(state.range(0)));
  THtGifImage image;
  THtGIFFrame& f = image.NewFrame();
  f.ColorTable.SetColors(p.Pal);
  f.SetBounds(0, 0, p.W, p.H);
  f.Pixels = p.Px;
  size_t out = 0;
  for (auto _ : state) {
    TMemoryStream s;
    image.SaveToStream(s);
    out = s.Bytes().size();
  }
  state.SetLabel(kFiles[state.range(0)]);
  state.counters["out_bytes"] = double(out);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.Px.size()));
}
BENCHMARK(BM_GifEncode)->DenseRange(0, 1);

#ifdef HT_HAVE_GIFLIB
// Read position over bytes it does not own. Each pass makes a new one, since reading moves Pos to
// the end.
struct TReadCursor {
  const uint8_t* Data;
  size_t Size, Pos;
};
int ReadMem(GifFileType* gif, GifByteType* buf, int n) {
  auto* c = static_cast<TReadCursor*>(gif->UserData);
  // Near the end fewer bytes are delivered than asked for: with Size 100, Pos 90 and n 20 the
  // result is 10, and the next call gives 0. The returned count tells giflib that the data ran
  // short.
  const size_t k = std::min(size_t(n), c->Size - c->Pos);
  std::memcpy(buf, c->Data + c->Pos, k);
  c->Pos += k;
  return int(k);
}
int WriteMem(GifFileType* gif, const GifByteType* buf, int n) {
  auto* v = static_cast<std::vector<uint8_t>*>(gif->UserData);
  v->insert(v->end(), buf, buf + n);
  return n;
}

void BM_GiflibDecode(benchmark::State& state) {
  const auto& bytes = File(kFiles[state.range(0)]);
  for (auto _ : state) {
    TReadCursor c{bytes.data(), bytes.size(), 0};
    int err = 0;
    GifFileType* gif = DGifOpen(&c, ReadMem, &err);
    // A failed open leaves gif null, so the slurp is not tried; a failed slurp still reaches the
    // close below, which frees the handle.
    if (!gif || DGifSlurp(gif) != GIF_OK) state.SkipWithError("giflib failed");
    if (gif) {
      benchmark::DoNotOptimize(gif->SavedImages);
      DGifCloseFile(gif, &err);
    }
  }
  state.SetLabel(kFiles[state.range(0)]);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_GiflibDecode)->DenseRange(0, 1);

void BM_GiflibEncode(benchmark::State& state) {
  const TPixels p = Decoded(int(state.range(0)));
  // giflib takes colour maps only in power-of-two sizes, so this finds the smallest that fits: 5
  // colours give 3 bits and 8 entries, 256 give 8 bits. The minimum is 2 entries, and entries
  // beyond the palette stay black.
  int bits = 1;
  while ((1 << bits) < int(p.Pal.size())) ++bits;
  std::vector<GifColorType> colors(size_t(1) << bits);
  for (size_t i = 0; i < p.Pal.size(); ++i) colors[i] = {p.Pal[i].R, p.Pal[i].G, p.Pal[i].B};
  size_t out = 0;
  for (auto _ : state) {
    std::vector<uint8_t> v;
    int err = 0;
    GifFileType* gif = EGifOpen(&v, WriteMem, &err);
    ColorMapObject* map = GifMakeMapObject(1 << bits, colors.data());
    // False selects the GIF87a header.
    EGifSetGifVersion(gif, false);
    // No global colour table is given; the map goes out with the image descriptor as a local one.
    EGifPutScreenDesc(gif, p.W, p.H, bits, 0, nullptr);
    EGifPutImageDesc(gif, 0, 0, p.W, p.H, false, map);
    // Hands over the whole image in one call, its length being the W x H pixels announced above.
    // The cast is needed because giflib declares the line as non-const.
    EGifPutLine(gif, const_cast<GifPixelType*>(p.Px.data()), int(p.Px.size()));
    EGifCloseFile(gif, &err);
    // The image descriptor took its own copy of the map, so this one must be freed separately.
    GifFreeMapObject(map);
    // Taken after the close, which writes the final bytes through WriteMem.
    out = v.size();
  }
  state.SetLabel(kFiles[state.range(0)]);
  state.counters["out_bytes"] = double(out);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.Px.size()));
}
BENCHMARK(BM_GiflibEncode)->DenseRange(0, 1);
#endif

}  // namespace
