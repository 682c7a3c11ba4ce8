/*
 * Times the text helpers: replacing, URL encoding and decoding, code page conversion, file
 * loading, and the parsing and formatting of numbers and dates. Each benchmark prepares its input
 * before the loop and hands every result to DoNotOptimize, so that the call cannot be removed.
 * Byte rates count two bytes per character for wide text and one per char for encoded text.
 */
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "base/htutils_dates.h"
#include "base/htutils_text.h"

using namespace ht;

namespace {

// The size is in bytes of UTF-16, hence the halving: 1 << 20 asks for at least 524,288 characters.
// Whole phrases are appended, so the text may run over by less than one phrase.
WString SampleText(size_t bytes) {
  WString t;
  while (t.size() < bytes / 2) t += u"Gr\u00FC\u00DFe aus K\u00F6ln, $$|$# page \u20AC 12.5; ";
  return t;
}

}  // namespace

static void BM_ReplaceStr(benchmark::State& state) {
  WString text = SampleText(1 << 20);
  // The pattern occurs once in every phrase of the sample, and its replacement is one character
  // shorter, so the text after each match has to move.
  for (auto _ : state) benchmark::DoNotOptimize(ReplaceStr(text, u"$$|$#", u"1234"));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * 2));
}
BENCHMARK(BM_ReplaceStr);

static void BM_HtEncodeUrl(benchmark::State& state) {
  WString text = SampleText(64 << 10);
  for (auto _ : state) benchmark::DoNotOptimize(HtEncodeUrl(text));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * 2));
}
BENCHMARK(BM_HtEncodeUrl);

static void BM_HtDecodeUrl(benchmark::State& state) {
  std::string encoded;
  // Narrowing each character to char loses nothing only while the encoded URL is pure ASCII.
  for (WChar c : HtEncodeUrl(SampleText(64 << 10))) encoded += char(c);
  for (auto _ : state) benchmark::DoNotOptimize(HtDecodeUrl(encoded));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(encoded.size()));
}
BENCHMARK(BM_HtDecodeUrl);

static void BM_Cp1251Decode(benchmark::State& state) {
  std::string bytes;
  while (bytes.size() < (1 << 20)) bytes += "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0! \xA8\xB8 text ";
  for (auto _ : state) benchmark::DoNotOptimize(CodePageToWide(bytes, 1251));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_Cp1251Decode);

static void BM_Cp1251Encode(benchmark::State& state) {
  std::string bytes;
  while (bytes.size() < (1 << 20)) bytes += "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0! \xA8\xB8 text ";
  // Decoding first guarantees a text made of characters that came from this code page. The rate
  // below counts the single-byte size, as in BM_Cp1251Decode, so the two directions can be
  // compared.
  WString text = CodePageToWide(bytes, 1251);
  for (auto _ : state) benchmark::DoNotOptimize(WideToCodePage(text, 1251));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_Cp1251Encode);

static void BM_ShiftJisDecodeIconv(benchmark::State& state) {
  std::string bytes;
  while (bytes.size() < (1 << 20)) bytes += "\x93\xFA\x96\x7B\x8C\xEA text ";
  // Each phrase mixes three two-byte characters with ASCII. The second byte of one of them, 0x7B,
  // is itself in the ASCII range, so bytes cannot be decoded one at a time.
  for (auto _ : state) benchmark::DoNotOptimize(CodePageToWide(bytes, 932));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_ShiftJisDecodeIconv);

static void BM_LoadTextFileUtf16(benchmark::State& state) {
  // The process id keeps benchmark processes running at the same time from overwriting or removing
  // each other's file.
  std::string path = (std::filesystem::temp_directory_path() / ("ht_bench_" + std::to_string(::getpid()))).string();
  WString text = SampleText(4 << 20);
  SaveTextFileUTF16(text, path);
  for (auto _ : state) benchmark::DoNotOptimize(LoadTextFile(path));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * 2));
  std::remove(path.c_str());
}
BENCHMARK(BM_LoadTextFileUtf16);

static void BM_iStrToFloat(benchmark::State& state) {
  const char* texts[] = {"12.5", "-0,25", "1e3", "3.14159", "100", "abc"};
  for (auto _ : state)
    for (const char* t : texts) benchmark::DoNotOptimize(iStrToFloat(t));
  // The 6 is the number of texts above and must change with the list; the same holds for the
  // counts in the two benchmarks below.
  state.SetItemsProcessed(int64_t(state.iterations()) * 6);
}
BENCHMARK(BM_iStrToFloat);

static void BM_FloatToStrDot(benchmark::State& state) {
  const double values[] = {12.5, -0.25, 1000, 3.14159, 0.05, 2.996};
  for (auto _ : state)
    for (double v : values) benchmark::DoNotOptimize(FloatToStrDot(2, v));
  state.SetItemsProcessed(int64_t(state.iterations()) * 6);
}
BENCHMARK(BM_FloatToStrDot);

static void BM_StrToDateFmt(benchmark::State& state) {
  // Four different layouts: a date alone, a dotted date with a time, a month name, and a time with
  // seconds.
  const char* texts[] = {"2023-12-24", "24.12.2023 17:05", "03-Mar-2020", "2023-12-24 17:05:09"};
  for (auto _ : state)
    for (const char* t : texts) benchmark::DoNotOptimize(StrToDateFmt(t, ""));
  state.SetItemsProcessed(int64_t(state.iterations()) * 4);
}
BENCHMARK(BM_StrToDateFmt);
