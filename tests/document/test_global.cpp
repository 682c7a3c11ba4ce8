// The process-wide registry: the global CSS, named image sources and the
// "_resource" source over the embedded resources.
#include <gtest/gtest.h>

#include "document/htmldraw_global.h"
#include "document_test_util.h"

namespace ht {
namespace {

TEST(HtGlobal, ResourceSource) {
  static constexpr char kLogo[] = "BM-logo";
  static constexpr char kPng[] = "\x89PNG";
  static constexpr char kData[] = "ten";
  HtRegisterResource("LOGO", kResourceBitmap, kLogo);
  HtRegisterResource("X62976", "PNG", kPng);
  HtRegisterResource("X", kResourceData, kData);
  HtInitialize(nullptr, {&HtDocumentUnit()});
  IHtGlobal& g = GetHtGlobal();
  // A URL's part after the slash is a resource name with an optional type after a colon, matched
  // in any case. Without a type, LOGO is found as a bitmap, but X, registered only as
  // kResourceData, needs ":10".
  struct {
    const char* URL;
    bool Found;
    const char* Bytes;
  } cases[] = {
      {"_resource/LOGO", true, kLogo},     {"_RESOURCE/logo", true, kLogo},   {"_resource/X62976:PNG", true, kPng},
      {"_resource/x62976:png", true, kPng}, {"_resource/X:10", true, kData},   {"_resource/X", false, ""},
      {"_resource/missing", false, ""},     {"_nosource/LOGO", false, ""},     {"_resource", false, ""},
  };
  auto doc = doctest::NewDocument();
  for (const auto& c : cases) {
    // Fresh for each case, so a miss must leave it empty and cannot show bytes from an earlier
    // hit.
    std::string bytes;
    EXPECT_EQ(g.LoadSourceImage(doc.get(), c.URL, bytes), c.Found) << c.URL;
    EXPECT_EQ(bytes, c.Bytes) << c.URL;
  }
  // Only the part before the slash counts here; the resource itself need not exist.
  EXPECT_TRUE(g.HasImageSource("_Resource/anything"));
  EXPECT_FALSE(g.HasImageSource("_forms/x"));
  // One registry is already live, so constructing another must throw.
  EXPECT_THROW(THtGlobal second, EHtException);
  HtFinalize();
}

TEST(HtGlobal, GlobalCSSLinesReachTheSheetOnce) {
  IHtGlobal& g = GetHtGlobal();
  g.AddGlobalCSS("p{color:red}");
  TCSSStyleSheet& first = g.GetStyleSheet();
  // Counted after the p rule is in, so the div rule alone accounts for the one added section.
  const size_t before = first.Sections.size();
  g.AddGlobalCSS("div{color:blue}");
  TCSSStyleSheet& second = g.GetStyleSheet();
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(second.Sections.size(), before + 1);
  // With no line added since, this call must not append the earlier ones again.
  g.GetStyleSheet();
  EXPECT_EQ(second.Sections.size(), before + 1);
}

}  // namespace
}  // namespace ht
