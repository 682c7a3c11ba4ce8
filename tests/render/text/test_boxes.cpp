// Box geometry of whole pages laid out at a fixed viewport with text
// measured by the Qt canvas and the Liberation fonts. Pages that behave as
// browsers do are compared with the border boxes headless Chromium gave
// for them (boxes/chromium.json, made by scripts/chromium-boxes.py) within
// one pixel; the engine's deliberate differences have pages of their own
// with the engine's values (boxes/engine.json).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "base/htutils_strings.h"
#include "css/htmlcss_defaults.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_global.h"
#include "render/htmldraw_overflow.h"
#include "tests/render/text/border_box.h"

namespace ht {
namespace {

const std::filesystem::path kBoxes = std::filesystem::path(HT_TEST_SOURCE_DIR) / "boxes";

struct TRect4 {
  float X = 0, Y = 0, W = 0, H = 0;
};
using TPageBoxes = std::map<std::string, TRect4>;

std::string ReadFile(const std::filesystem::path& Path) {
  std::ifstream f(Path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The golden files hold one page per object and one box per line:
//   "page.html": {
//     "id": [x, y, width, height],
std::map<std::string, TPageBoxes> ReadGolden(const std::filesystem::path& Path) {
  std::map<std::string, TPageBoxes> pages;
  std::istringstream in(ReadFile(Path));
  std::string line, page;
  while (std::getline(in, line)) {
    const size_t q1 = line.find('"'), q2 = line.find('"', q1 + 1);
    if (q1 == std::string::npos || q2 == std::string::npos) continue;
    const std::string key = line.substr(q1 + 1, q2 - q1 - 1);
    const size_t open = line.find('[', q2);
    if (open == std::string::npos) {
      page = key;
      continue;
    }
    TRect4 r;
    if (std::sscanf(line.c_str() + open, "[%f, %f, %f, %f]", &r.X, &r.Y, &r.W, &r.H) == 4) pages[page][key] = r;
  }
  return pages;
}

class PageBoxes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit()}); }
  static void TearDownTestSuite() { HtFinalize(); }

  // Lays out a fixture at the viewport its first line names.
  void Load(const std::string& Name) {
    const std::string text = ReadFile(kBoxes / Name);
    int w = 0, h = 0;
    const size_t at = text.find("viewport ");
    ASSERT_NE(at, std::string::npos) << Name;
    ASSERT_EQ(std::sscanf(text.c_str() + at, "viewport %dx%d", &w, &h), 2) << Name;
    Doc = std::make_unique<THtDocument>(HtDefaultCanvasClass());
    Doc->Parse(Utf8ToWide(text));
    Doc->UpdateStyles();
    Doc->LayoutSize(w, h);
  }
  TElement* ById(const std::string& Id) {
    for (TElement* e = Doc->NextElement(); e; e = e->NextElement())
      if (WideToUtf8(e->GetId()) == Id) return e;
    return nullptr;
  }
  // The border box in document coordinates (an inline box's lines
  // together), as the bounds of the box under the element's transform.
  static TRect4 BorderBox(TElement* E) {
    TRectF r = test::DocumentBorderBox(E);
    if (E->GetStyle() && E->GetStyle()->HasTransform()) {
      E->CalcTransform(E->GetRealLeft(), E->GetRealTop());
      r = E->GetTransform().TransformRect(r);
    }
    return {r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top};
  }
  void Compare(const std::string& Page, const TPageBoxes& Boxes, float Tolerance) {
    Load(Page);
    for (const auto& [id, want] : Boxes) {
      if (id.front() == '_') continue;
      TElement* e = ById(id);
      ASSERT_NE(e, nullptr) << Page << " #" << id;
      const TRect4 got = BorderBox(e);
      EXPECT_NEAR(got.X, want.X, Tolerance) << Page << " #" << id << " left";
      EXPECT_NEAR(got.Y, want.Y, Tolerance) << Page << " #" << id << " top";
      EXPECT_NEAR(got.W, want.W, Tolerance) << Page << " #" << id << " width";
      EXPECT_NEAR(got.H, want.H, Tolerance) << Page << " #" << id << " height";
    }
  }

  std::unique_ptr<THtDocument> Doc;
};

TEST_F(PageBoxes, MatchChromiumWithinAPixel) {
  const auto pages = ReadGolden(kBoxes / "chromium.json");
  ASSERT_GE(pages.size(), 7u);
  for (const auto& [page, boxes] : pages) {
    SCOPED_TRACE(page);
    Compare(page, boxes, 1.0f);
  }
}

TEST_F(PageBoxes, DeliberateDifferencesKeepTheEngineValues) {
  const auto pages = ReadGolden(kBoxes / "engine.json");
  ASSERT_FALSE(pages.empty());
  for (const auto& [page, boxes] : pages) {
    SCOPED_TRACE(page);
    Compare(page, boxes, 0.05f);
  }
  // The scroll box of that page keeps the headless model: a 17 px bar over
  // the padding box's right edge, a range of the content height.
  Load("differences.html");
  TElement* sc = ById("sc");
  ASSERT_NE(sc, nullptr);
  ASSERT_NE(sc->GetOverflowData(), nullptr);
  const TOverflowData& o = *sc->GetOverflowData();
  EXPECT_TRUE(o.VertBar.Visible);
  EXPECT_FALSE(o.HorzBar.Visible);
  EXPECT_EQ(o.VertBar.Max, 400);
  EXPECT_EQ(o.VertBar.PageSize, 100);
  EXPECT_EQ(o.VertBar.Bounds.Right - o.VertBar.Bounds.Left, 17);
  EXPECT_EQ(o.VertBar.Bounds.Bottom - o.VertBar.Bounds.Top, 100);
}

}  // namespace
}  // namespace ht
