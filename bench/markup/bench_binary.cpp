/*
 * Measures the throughput of Base64 coding, CRC-32, a one-row blur and zlib inflation. The Base64
 * and CRC benchmarks share one pseudo-random buffer of 1 MiB, while the inflation ones build their
 * own compressed runs of zeros. Inputs are prepared before the timed loops, so only the call under
 * test and small per-pass setup are measured. Rates count input bytes for Base64 and CRC, but
 * bytes on the inflated side for inflation.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include <zlib.h>

#include "base/htutils_base64.h"
#include "base/htutils_binary.h"
#include "base/htutils_blur.h"
#include "base/htutils_crc32.h"
#include "base/htutils_zip.h"

namespace {

// A picture-sized buffer of incompressible bytes.
const ht::THtBytes& Picture() {
  // Built on the first call and then shared; the fixed seed gives the same bytes in every run, so
  // results stay comparable.
  static const ht::THtBytes bytes = [] {
    std::mt19937 rng(42);
    ht::THtBytes b(1 << 20);
    for (auto& x : b) x = uint8_t(rng());
    return b;
  }();
  return bytes;
}

void BM_Base64Encode(benchmark::State& state) {
  const auto& data = Picture();
  for (auto _ : state) benchmark::DoNotOptimize(ht::Base64EncodeBytes(data));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_Base64Encode);

void BM_Base64Decode(benchmark::State& state) {
  const std::string text = ht::Base64EncodeBytes(Picture());
  for (auto _ : state) benchmark::DoNotOptimize(ht::Base64DecodeBytes(text));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_Base64Decode);

// Text as it arrives in mail and data files: 76-character lines.
void BM_Base64DecodeLines(benchmark::State& state) {
  const std::string text = ht::Base64EncodeBytes(Picture());
  std::string lines;
  // substr shortens the last slice when fewer than 76 characters remain. The line ends are part of
  // the size reported below.
  for (size_t i = 0; i < text.size(); i += 76) lines += text.substr(i, 76) + "\r\n";
  for (auto _ : state) benchmark::DoNotOptimize(ht::Base64DecodeBytes(lines));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(lines.size()));
}
BENCHMARK(BM_Base64DecodeLines);

void BM_Base64EncodeStream(benchmark::State& state) {
  auto& data = const_cast<ht::THtBytes&>(Picture());
  // Four characters for each started group of three bytes: 1,048,576 bytes make 349,526 groups, so
  // 1,398,104 characters.
  std::string out((data.size() + 2) / 3 * 4, '\0');
  for (auto _ : state) {
    // Fresh streams in each pass start again at the beginning of both buffers, so the output is
    // overwritten and never grows.
    ht::TPointerStream src(data.data(), int64_t(data.size()));
    ht::TPointerStream dst(out.data(), int64_t(out.size()));
    ht::Base64EncodeStream(src, dst);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_Base64EncodeStream);

void BM_Crc32(benchmark::State& state) {
  const auto& data = Picture();
  // The length must not exceed the 1 MiB of the shared buffer; the largest argument registered
  // uses exactly all of it.
  size_t n = size_t(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(ht::CalcCrc32(data.data(), n));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
}
BENCHMARK(BM_Crc32)->Arg(32)->Arg(4096)->Arg(1 << 20);

// The same buffer and lengths as BM_Crc32, so that the two can be compared size by size.
void BM_ZlibCrc32(benchmark::State& state) {
  const auto& data = Picture();
  size_t n = size_t(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(crc32(0, data.data(), uInt(n)));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
}
BENCHMARK(BM_ZlibCrc32)->Arg(32)->Arg(4096)->Arg(1 << 20);

// Short names, as CSS and document code hash them.
void BM_CalcStrCrc32Names(benchmark::State& state) {
  const char* names[] = {"div", "background-color", "font-family", "span", "data-user-id", "margin"};
  for (auto _ : state)
    for (const char* s : names) benchmark::DoNotOptimize(ht::CalcStrCrc32(s));
  // The 6 is the number of names above and must change with the list, or the rate is wrong.
  state.SetItemsProcessed(int64_t(state.iterations()) * 6);
}
BENCHMARK(BM_CalcStrCrc32Names);

// One 1920-pixel row blurred with a small and a large deviation.
void BM_GaussBlurLine(benchmark::State& state) {
  ht::TGaussKernel k;
  ht::InitGaussKernel(k, float(state.range(0)), 255, 1);
  std::vector<uint32_t> line(1920), temp(1920);
  std::mt19937 rng(1);
  for (auto& p : line) p = rng();
  for (auto _ : state) {
    // 1919 is the last index of the row, not its length. The row is not refilled between passes,
    // so whatever one pass leaves in it is the input of the next.
    ht::GaussBlurLine(line.data(), 1919, k, temp.data(), 0, 1919, -1, -1);
    benchmark::DoNotOptimize(line.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 1920);
}
BENCHMARK(BM_GaussBlurLine)->Arg(2)->Arg(12);

}  // namespace

namespace {
void BM_Base64DecodeStream(benchmark::State& state) {
  std::string text = ht::Base64EncodeBytes(Picture());
  ht::THtBytes out(Picture().size());
  for (auto _ : state) {
    ht::TPointerStream src(text.data(), int64_t(text.size()));
    ht::TPointerStream dst(out.data(), int64_t(out.size()));
    ht::Base64DecodeStream(src, dst);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_Base64DecodeStream);
// A zlib stream of Size zero bytes, made in slices so that the input never
// exists in memory as a whole.
ht::THtBytes ZerosStream(size_t size) {
  // Zeroed fields leave the allocator hooks null, which makes zlib use its own defaults.
  z_stream zs{};
  deflateInit(&zs, 9);
  const ht::THtBytes zeros(1 << 20);
  ht::THtBytes out;
  uint8_t buffer[1 << 16];
  size_t left = size;
  int flush = Z_NO_FLUSH;
  do {
    // A new slice is handed over only once the last is consumed. For 2.5 MiB the slices are 1, 1
    // and 0.5 MiB, and the third switches to Z_FINISH. A size of zero finishes at once and still
    // gives a valid empty stream.
    if (zs.avail_in == 0 && flush == Z_NO_FLUSH) {
      size_t n = std::min(left, zeros.size());
      zs.next_in = const_cast<Bytef*>(zeros.data());
      zs.avail_in = uInt(n);
      left -= n;
      if (left == 0) flush = Z_FINISH;
    }
    // A completely filled buffer may mean that more output is pending, so the loop ends only when
    // a finishing call leaves room in it.
    zs.next_out = buffer;
    zs.avail_out = sizeof buffer;
    deflate(&zs, flush);
    out.insert(out.end(), buffer, zs.next_out);
  } while (!(flush == Z_FINISH && zs.avail_out != 0));
  deflateEnd(&zs);
  return out;
}

// A decompression bomb: a few hundred kilobytes that inflate past the output
// limit. Run alone (--benchmark_filter=BM_InflateBomb) under /usr/bin/time -v
// to see the peak memory of a refused stream.
void BM_InflateBomb(benchmark::State& state) {
  // The content is 64 MiB longer than the default output limit.
  const ht::THtBytes packed = ZerosStream(ht::TDefZipImplementation::DefaultMaxOutput + (size_t(64) << 20));
  ht::TDefZipImplementation zip;
  for (auto _ : state) {
    try {
      benchmark::DoNotOptimize(zip.Decompress(packed));
    } catch (const ht::EHtZipException&) {
    }
  }
  // Counts the output limit for each pass, not the packed size or the full inflated size.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(zip.MaxOutput()));
}
BENCHMARK(BM_InflateBomb)->Unit(benchmark::kMillisecond);

// A large document that inflates within the limit.
void BM_InflateLarge(benchmark::State& state) {
  // The argument is in MiB, so 200 stands for 209,715,200 zero bytes. Nothing here catches
  // EHtZipException, so sizes have to stay within the output limit.
  const ht::THtBytes packed = ZerosStream(size_t(state.range(0)) << 20);
  ht::TDefZipImplementation zip;
  for (auto _ : state) benchmark::DoNotOptimize(zip.Decompress(packed));
  state.SetBytesProcessed(int64_t(state.iterations()) * (state.range(0) << 20));
}
BENCHMARK(BM_InflateLarge)->Arg(1)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
