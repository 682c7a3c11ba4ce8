// Appending to the string builder against std::u16string with its final
// size reserved up front (the best case of a growing string). Each run
// builds a fresh text of about 64K characters.
#include <benchmark/benchmark.h>

#include <string>

#include "base/htutils_strings.h"

namespace {

using ht::TFastString;
using ht::WChar;
using ht::WStringView;

constexpr int kPieces = 8192;
// Must stay above the longest text built here, the 65,536 single characters, or Std would
// reallocate and no longer be the best case. The short pieces come to 38,228 characters and the
// mixed text to 55,292.
constexpr size_t kExpected = 72 * 1024;

// Markup-like pieces of 1 to 12 characters.
constexpr WStringView kShort[] = {u"<div", u" class=\"", u"item", u"\">", u"Hello,", u" ",
                                  u"world", u"</div>", u"\n", u"&amp;", u"text-align", u"12px"};
// The same pieces in the same order as kShort. kShortCount indexes both arrays, so a piece added
// to one must be added to the other.
constexpr const char* kAscii[] = {"<div", " class=\"", "item", "\">", "Hello,", " ",
                                  "world", "</div>", "\n", "&amp;", "text-align", "12px"};
constexpr int kShortCount = int(std::size(kShort));

// Builds one text per iteration. The builder is created and destroyed inside the timed loop, so
// its allocations and frees are part of the result. Every iteration makes the same text, which is
// why the length of the last one, times the iterations, gives the total.
template <class Builder, class Fill>
void Run(benchmark::State& state, Fill fill) {
  size_t chars = 0;
  for (auto _ : state) {
    Builder b;
    fill(b);
    chars = b.Length();
    benchmark::DoNotOptimize(b);
    // Makes the compiler assume the builder's memory is read here, so that the writes of the fill
    // cannot be dropped as dead.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(chars));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(chars * sizeof(WChar)));
}

// Gives TFastString the shape Run and the fills rely on: default construction, a member s and a
// Length() in characters. Std has the same shape, so both sides go through the same loop.
template <int32_t MinChunk>
struct FastWith {
  TFastString s{MinChunk};
  size_t Length() const { return size_t(s.GetLength()); }
};
using Fast = FastWith<int32_t(kExpected)>;
// Small chunks: many chunk starts over the same text.
using FastSmallChunks = FastWith<4096>;

// The reserve runs in the constructor and is therefore timed: one allocation per text, with no
// regrowth as long as the text stays within kExpected.
struct Std {
  std::u16string s;
  Std() { s.reserve(kExpected); }
  size_t Length() const { return s.size(); }
};

// --- short pieces ----------------------------------------------------------

template <class B>
void FillShortFast(B& b) {
  for (int i = 0; i < kPieces; ++i) b.s.Add(kShort[i % kShortCount]);
}
void FillShortStd(Std& b) {
  for (int i = 0; i < kPieces; ++i) {
    WStringView v = kShort[i % kShortCount];
    b.s.append(v.data(), v.size());
  }
}

void BM_Short_FastString(benchmark::State& st) { Run<Fast>(st, FillShortFast<Fast>); }
void BM_Short_FastString_4K(benchmark::State& st) { Run<FastSmallChunks>(st, FillShortFast<FastSmallChunks>); }
void BM_Short_U16String(benchmark::State& st) { Run<Std>(st, FillShortStd); }

// --- ASCII pieces (widened) ------------------------------------------------

void FillAsciiFast(Fast& b) {
  for (int i = 0; i < kPieces; ++i) b.s.Add(kAscii[i % kShortCount]);
}
void FillAsciiStd(Std& b) {
  for (int i = 0; i < kPieces; ++i) {
    // The view measures the piece each time, as only a pointer is stored in kAscii. Appending by
    // iterators then widens char by char, which is right for ASCII only: where char is signed, a
    // byte above 0x7F would be sign-extended.
    std::string_view v = kAscii[i % kShortCount];
    b.s.append(v.begin(), v.end());
  }
}

void BM_Ascii_FastString(benchmark::State& st) { Run<Fast>(st, FillAsciiFast); }
void BM_Ascii_U16String(benchmark::State& st) { Run<Std>(st, FillAsciiStd); }

// --- single characters -----------------------------------------------------

constexpr int kChars = 64 * 1024;

void FillCharsFast(Fast& b) {
  // The mask cycles through the 16 letters 'a' to 'p'.
  for (int i = 0; i < kChars; ++i) b.s.AddChar(WChar(u'a' + (i & 15)));
}
void FillCharsStd(Std& b) {
  for (int i = 0; i < kChars; ++i) b.s.push_back(WChar(u'a' + (i & 15)));
}

void BM_Chars_FastString(benchmark::State& st) { Run<Fast>(st, FillCharsFast); }
void BM_Chars_U16String(benchmark::State& st) { Run<Std>(st, FillCharsStd); }

// --- mixed: a serialiser's pattern of tag, attribute, text -----------------

constexpr int kElements = 2048;

// Appends calls of several kinds in one chain; the offsets 5 and 3 pick different pieces for the
// three places. For i = 0 the result is <<div id=" ">  "></>, 20 characters: only the pattern of
// calls matters, not valid markup.
void FillMixedFast(Fast& b) {
  TFastString& s = b.s;
  for (int i = 0; i < kElements; ++i) {
    s.AddChar(u'<').Add(kShort[i % kShortCount]).AddChar(u' ').Add(u"id=").AddChar(u'"')
        .Add(kShort[(i + 5) % kShortCount]).AddCharPair(u'"', u'>').AddSpaces(2)
        .Add(kShort[(i + 3) % kShortCount]).AddCharPair(u'<', u'/').AddChar(u'>');
  }
}
// Has to append exactly the text of FillMixedFast, step by step, or the two results would no
// longer compare equal work.
void FillMixedStd(Std& b) {
  std::u16string& s = b.s;
  auto add = [&s](WStringView v) { s.append(v.data(), v.size()); };
  for (int i = 0; i < kElements; ++i) {
    s.push_back(u'<');
    add(kShort[i % kShortCount]);
    s.push_back(u' ');
    add(u"id=");
    s.push_back(u'"');
    add(kShort[(i + 5) % kShortCount]);
    s.push_back(u'"');
    s.push_back(u'>');
    s.append(2, u' ');
    add(kShort[(i + 3) % kShortCount]);
    s.push_back(u'<');
    s.push_back(u'/');
    s.push_back(u'>');
  }
}

void BM_Mixed_FastString(benchmark::State& st) { Run<Fast>(st, FillMixedFast); }
void BM_Mixed_U16String(benchmark::State& st) { Run<Std>(st, FillMixedStd); }

// --- AddFloat --------------------------------------------------------------

void BM_AddFloat(benchmark::State& state) {
  size_t chars = 0;
  for (auto _ : state) {
    TFastString s{int32_t(kExpected)};
    // The values run from -300 to 1215.15 and turn positive at i = 811, so signs and digit counts
    // vary.
    for (int i = 0; i < 4096; ++i) s.AddFloat(2, i * 0.37 - 300.0).AddChar(u' ');
    chars = size_t(s.GetLength());
    benchmark::DoNotOptimize(s.GetLength());
  }
  // One item is a number together with the space after it.
  state.SetItemsProcessed(int64_t(state.iterations()) * 4096);
  state.counters["chars"] = double(chars);
}

}  // namespace

BENCHMARK(BM_Short_FastString);
BENCHMARK(BM_Short_FastString_4K);
BENCHMARK(BM_Short_U16String);
BENCHMARK(BM_Ascii_FastString);
BENCHMARK(BM_Ascii_U16String);
BENCHMARK(BM_Chars_FastString);
BENCHMARK(BM_Chars_U16String);
BENCHMARK(BM_Mixed_FastString);
BENCHMARK(BM_Mixed_U16String);
BENCHMARK(BM_AddFloat);
