// Documents of the RTF corpus converted to HTML and rendered by the engine
// (parse, style, layout, paint on the Qt canvas with the Liberation fonts),
// compared with golden pictures. (The engine does not paint the pictures of
// img elements yet, so the picture document is not among them; its data:
// URLs are decoded here all the same for when it does.)
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "base/htutils_base64.h"
#include "convert/htrtf.h"
#include "css/htmlcss_defaults.h"
#include "document/htmldraw_global.h"
#include "tests/platform/image_compare.h"
#include "tests/platform/page_render.h"

namespace ht {
namespace {

constexpr int kWidth = 640, kHeight = 560;

// A document that shows the pictures of data: URLs.
class TDataImageDocument : public THtDocument {
 public:
  using THtDocument::THtDocument;
  THtImage* GetImage(const WString& URL, TElement*, bool) override {
    auto found = Images.find(URL);
    if (found != Images.end()) return found->second.get();
    const size_t comma = URL.find(u',');
    if (!URL.starts_with(u"data:") || comma == WString::npos) return nullptr;
    std::string text;
    for (size_t i = comma + 1; i < URL.size(); ++i) text.push_back(char(URL[i]));
    const std::string bytes = Base64Decode(text);
    auto image = THtImage::CreateFromBytes(
        HtCanvasLazarusClass().ImageClass(),
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    return (Images[URL] = std::move(image)).get();
  }
  std::map<WString, std::unique_ptr<THtImage>> Images;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class RtfGolden : public ::testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() { HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit()}); }
  static void TearDownTestSuite() {
    HtFinalize();
    HtSetDefaultCanvasClass(&HtCanvasLazarusClass());
  }
};

TEST_P(RtfGolden, RendersAsTheGoldenPicture) {
  const std::string rtf = ReadFile(std::string(HT_TEST_DATA_DIR "/rtf/") + GetParam() + ".rtf");
  ASSERT_FALSE(rtf.empty());
  const WString html = TRTFParser::Convert(rtf, {});
  auto doc = std::make_unique<TDataImageDocument>(&HtCanvasLazarusClass(), true);
  doc->BackgroundColor = 0xFFFFFFFF;
  doc->Parse(u"<html><body style=\"margin:8px\">" + html + u"</body></html>");
  doc->UpdateStyles();
  const QImage actual = test::PaintPage(*doc, kWidth, kHeight);
  test::ExpectGolden(actual, std::string("rtf_") + GetParam() + ".png");
}

// startat: a LibreOffice list whose level starts at 5 (\levelstartat5) is
// numbered 5., 6., 7.
INSTANTIATE_TEST_SUITE_P(Files, RtfGolden, ::testing::Values("report", "scripts", "notes", "startat"),
                         [](const ::testing::TestParamInfo<const char*>& Info) { return std::string(Info.param); });

}  // namespace
}  // namespace ht
