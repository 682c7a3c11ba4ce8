// Web fonts of the Direct2D back-end: the font-file stream, the registry and
// its batches of DirectWrite collections, lookups before the system fonts,
// damaged files.
#include <gtest/gtest.h>

#include "backends/htcanvasdx_text.h"
#include "backends/htdirect2d.h"
#include "backends/htdwfonts.h"
#include "tests/backends/dx_test_util.h"

namespace ht {
namespace {

// Follows web fonts from raw bytes to drawn text. A stream serves ranges of a shared byte vector;
// the registry keeps an entry for each added name and, on a lookup, gathers the entries still
// waiting into a new DirectWrite collection. The canvas's font collection asks that registry
// before the system fonts and falls back to them when the lookup fails. Tests on the DwFonts
// fixture are skipped without Direct2D, while the stream test runs regardless.
constexpr const char* kDwMonoFile = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr const char* kDwSerifFile = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

// An unreadable file is recorded as a failure, but the empty vector is still returned and the test
// runs on. The ASSERT macros cannot be used here, as they need a function returning void.
std::vector<uint8_t> DwFontBytes(const char* file) {
  std::vector<uint8_t> bytes = test::ReadFileBytes(file);
  if (bytes.empty()) ADD_FAILURE() << "cannot read " << file;
  return bytes;
}

TEST(DwFontStream, ReadsStayInsideTheData) {
  auto data = std::make_shared<const std::vector<uint8_t>>(40000, uint8_t(7));
  TComPtr<IDWriteFontFileStream> stream = HtCreateFontFileStream(data);
  UINT64 size = 0;
  ASSERT_EQ(stream->GetFileSize(&size), S_OK);
  EXPECT_EQ(size, 40000u);
  // A range must start before the end and stay within it: 39990 + 10 fits exactly, 39990 + 11 is
  // one byte over, and offset 40000 is refused even for zero bytes. The cases with UINT64(-1)
  // guard against overflow: added up, 1 and UINT64(-1) wrap round to 0, which a check of the plain
  // sum would accept.
  struct TCase {
    UINT64 Offset, Size;
    HRESULT Expected;
  } const cases[] = {{0, 40000, S_OK},      {39990, 10, S_OK},    {40000, 0, E_FAIL},
                     {40000, 1, E_FAIL},    {39990, 11, E_FAIL},  {1, UINT64(-1), E_FAIL},
                     {UINT64(-1), 2, E_FAIL}};
  for (const TCase& c : cases) {
    // Starts as a non-null value, so a failed read passes only if it resets the pointer to null.
    const void* start = reinterpret_cast<const void*>(1);
    void* context = reinterpret_cast<void*>(1);
    EXPECT_EQ(stream->ReadFileFragment(&start, c.Offset, c.Size, &context), c.Expected) << c.Offset << "+" << c.Size;
    EXPECT_EQ(start, c.Expected == S_OK ? data->data() + c.Offset : nullptr);
  }
  UINT64 time = 1;
  EXPECT_EQ(stream->GetLastWriteTime(&time), S_OK);
  EXPECT_EQ(time, 0u);
  // Missing data still gives a stream object; the error shows up only when the stream is used.
  EXPECT_EQ(HtCreateFontFileStream(nullptr)->GetFileSize(&size), E_FAIL);
}

class DwFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!THtCanvasDX::IsAvailable()) GTEST_SKIP() << "Direct2D is not available here";
  }
};

TEST_F(DwFonts, RegistryEntriesAndBatches) {
  const std::vector<uint8_t> mono = DwFontBytes(kDwMonoFile), serif = DwFontBytes(kDwSerifFile);
  TDXCustomFonts fonts;
  TComPtr<IDWriteFontCollection> found;
  WString face;
  EXPECT_FALSE(fonts.FindCollection(u"Web Mono", found, face));
  EXPECT_TRUE(fonts.Collections.empty()) << "a lookup with nothing added makes no collection";

  EXPECT_TRUE(fonts.AddFontData(u"Web Mono", mono));
  EXPECT_FALSE(fonts.AddFontData(u"Web Mono", mono)) << "same bytes, same name";
  EXPECT_TRUE(fonts.AddFontData(u"Other Mono", mono));
  ASSERT_EQ(fonts.Fonts.size(), 2u);
  EXPECT_EQ(fonts.Fonts[0]->Data, fonts.Fonts[1]->Data) << "one copy of the bytes";

  // Lookups ignore case. The two results belong together: the collection knows the font by the
  // family name in its file, not by the name it was registered under.
  ASSERT_TRUE(fonts.FindCollection(u"WEB MONO", found, face));
  EXPECT_EQ(face, u"DejaVu Sans Mono") << "the family inside the file";
  ASSERT_EQ(fonts.Collections.size(), 1u);
  // Holds its own reference, because later lookups overwrite found.
  TComPtr<IDWriteFontCollection> first = found;
  EXPECT_TRUE(fonts.FindCollection(u"other mono", found, face));
  // Both names were waiting when the first lookup built the collection, so they share it.
  EXPECT_EQ(found.Get(), first.Get());

  // A second batch: a new collection; the first family stays in the first.
  EXPECT_TRUE(fonts.AddFontData(u"Web Serif", serif));
  ASSERT_TRUE(fonts.FindCollection(u"Web Serif", found, face));
  EXPECT_EQ(fonts.Collections.size(), 2u);
  EXPECT_NE(found.Get(), first.Get());
  EXPECT_EQ(face, u"DejaVu Serif");
  ASSERT_TRUE(fonts.FindCollection(u"Web Mono", found, face));
  EXPECT_EQ(found.Get(), first.Get());
  // Two registered names but one family, as both entries hold the same file. The serif font added
  // later did not change this collection.
  EXPECT_EQ(first->GetFontFamilyCount(), 1u);
}

TEST_F(DwFonts, DamagedFilesAreRefused) {
  TDXCustomFonts fonts;
  // The cut font below is taken with 3000 bytes, so this longer block is refused for its content,
  // not its length.
  EXPECT_FALSE(fonts.AddFontData(u"Junk", std::vector<uint8_t>(5000, 0x5A)));
  EXPECT_FALSE(fonts.AddFontData(u"Short", {0, 1, 0, 0}));
  // A font header with its tables cut off: taken, but DirectWrite finds no
  // face in it, so lookups fail and the system fonts answer.
  std::vector<uint8_t> cut = DwFontBytes(kDwSerifFile);
  cut.resize(3000);
  EXPECT_TRUE(fonts.AddFontData(u"Cut Serif", cut));
  TComPtr<IDWriteFontCollection> found;
  WString face;
  EXPECT_FALSE(fonts.FindCollection(u"Cut Serif", found, face));

  std::unique_ptr<THtFontCollection> collection = HtCanvasDXClass().CreateFontCollection();
  TMemoryStream stream;
  stream.WriteBuffer(cut.data(), int64_t(cut.size()));
  // Writing leaves the position at the end, so it is rewound for reading.
  stream.SetPosition(0);
  // Registered under the name of an installed family, so that the fallback has a font to find.
  collection->AddFontStream(u"Liberation Sans", stream);
  auto& font = static_cast<THtFontDX&>(collection->GetFont(u"Liberation Sans", 0, 16));
  EXPECT_FALSE(font.FromWebFont);
  ASSERT_TRUE(font.TextFormat);
  EXPECT_GT(HtCanvasDXClass().TextWidth(u"text", font, HtDefaultTextStyle(), 1), 10);
}

TEST_F(DwFonts, WebFontsComeBeforeSystemFonts) {
  std::unique_ptr<THtFontCollection> web = HtCanvasDXClass().CreateFontCollection();
  // The control: it gets no web font, so the same name and size must give the system face here.
  std::unique_ptr<THtFontCollection> system = HtCanvasDXClass().CreateFontCollection();
  const std::vector<uint8_t> mono = DwFontBytes(kDwMonoFile);
  TMemoryStream stream;
  stream.WriteBuffer(mono.data(), int64_t(mono.size()));
  stream.SetPosition(0);
  web->AddFontStream(u"Liberation Sans", stream);  // a monospaced face under a system family's name
  EXPECT_EQ(web->GetFontData(u"liberation sans"), mono);

  auto& mine = static_cast<THtFontDX&>(web->GetFont(u"Liberation Sans", 0, 16));
  auto& theirs = static_cast<THtFontDX&>(system->GetFont(u"Liberation Sans", 0, 16));
  EXPECT_TRUE(mine.FromWebFont);
  EXPECT_FALSE(theirs.FromWebFont);
  EXPECT_TRUE(mine.Monospace);
  EXPECT_FALSE(theirs.Monospace);
  const THtCanvasClass& cls = HtCanvasDXClass();
  // In a monospaced face four "i" are as wide as four "W", which shows that measuring uses the web
  // face.
  EXPECT_FLOAT_EQ(cls.TextWidth(u"iiii", mine, HtDefaultTextStyle(), 1), cls.TextWidth(u"WWWW", mine, HtDefaultTextStyle(), 1));

  // Drawn with the web face: a run of "i" as wide as measured.
  THtCanvasDX canvas;
  THtBitmapGP b(200, 40, true);
  THtTextStyle style;
  style.Init();
  style.Color = 0xFF000000;
  test::PaintInto(canvas, b, [&](THtCanvasDX& c) {
    c.Clear(0xFFFFFFFF);
    c.DrawText(u"iiiiiiii", {10, 5, 190, 35}, mine, style);
  });
  // Starts inside out: if nothing dark is drawn, right - left stays -201 and the check below
  // fails.
  int left = 200, right = -1;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 200; ++x)
      if ((test::PixelAt(b, x, y) & 0xFF) < 0x80) left = std::min(left, x), right = std::max(right, x);
  // The ink of eight letters spans about seven advances, hence seven letters in the comparison.
  EXPECT_GT(right - left, int(cls.TextWidth(u"iiiiiii", theirs, HtDefaultTextStyle(), 1)) + 20);

  // Another collection copies the web fonts it lacks.
  system->CopyCustomFonts(*web);
  EXPECT_EQ(system->GetFontData(u"Liberation Sans"), mono);
}

TEST_F(DwFonts, DestroyingACollectionUnregistersItsLoaders) {
  // Declared outside the block so that the loaders outlive the registry and can be registered
  // again.
  TComPtr<IDWriteFontFileLoader> files;
  TComPtr<IDWriteFontCollectionLoader> collections;
  {
    TDXCustomFonts fonts;
    fonts.AddFontData(u"Web Mono", DwFontBytes(kDwMonoFile));
    TComPtr<IDWriteFontCollection> found;
    WString face;
    ASSERT_TRUE(fonts.FindCollection(u"Web Mono", found, face));
    files = fonts.Collections[0]->FileLoader;
    collections = fonts.Collections[0]->CollectionLoader;
    // Shows that the loader was registered while the registry lived; without this, the S_OK below
    // would prove nothing.
    EXPECT_EQ(GetDWriteFactory()->RegisterFontFileLoader(files.Get()), DWRITE_E_ALREADYREGISTERED);
  }
  // Registering them again succeeds only when they were unregistered.
  EXPECT_EQ(GetDWriteFactory()->RegisterFontFileLoader(files.Get()), S_OK);
  EXPECT_EQ(GetDWriteFactory()->RegisterFontCollectionLoader(collections.Get()), S_OK);
  // The factory is shared by the whole process, so the test takes back its own registrations.
  GetDWriteFactory()->UnregisterFontCollectionLoader(collections.Get());
  GetDWriteFactory()->UnregisterFontFileLoader(files.Get());
}

}  // namespace
}  // namespace ht
