// Table fixture pages laid out with the Qt canvas and the Liberation fonts,
// every box with an id compared with the border box headless Chromium gave
// for it (boxes/chromium.json, made once by scripts/chromium-boxes.py
// tests/tables/boxes) within one pixel. Boxes where the engine lays out
// tables differently on purpose are listed with the engine's values and
// the reason (kEngineValues).
#include <gtest/gtest.h>

#include <cmath>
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
#include "tables/httables.h"
#include "tests/render/text/border_box.h"

namespace ht {
namespace {

const std::filesystem::path kBoxes = std::filesystem::path(HT_TABLE_BOXES_DIR);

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

// One page per object and one box per line: "id": [x, y, width, height].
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

// The engine's deliberate differences: page, id, the engine's box, and why.
struct TEngineValue {
  const char* Page;
  const char* Id;
  TRect4 Box;
  const char* Reason;
};
const TEngineValue kEngineValues[] = {
#include "tests/tables/boxes/engine_values.inc"
};

class TableBoxes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit(), &HtTablesUnit()}); }
  static void TearDownTestSuite() { HtFinalize(); }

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
  TRect4 BorderBox(const std::string& Id) {
    for (TElement* e = Doc->NextElement(); e; e = e->NextElement())
      if (!e->IsTextNode() && WideToUtf8(e->GetId()) == Id) {
        const TRectF b = test::DocumentBorderBox(e);
        return {b.Left, b.Top, b.Right - b.Left, b.Bottom - b.Top};
      }
    ADD_FAILURE() << "no #" << Id;
    return {};
  }
  static void ExpectNear(const TRect4& Got, const TRect4& Want, float Tolerance, const std::string& What) {
    const auto near = [&](float A, float B) { return std::fabs(A - B) <= Tolerance; };
    EXPECT_TRUE(near(Got.X, Want.X) && near(Got.Y, Want.Y) && near(Got.W, Want.W) && near(Got.H, Want.H))
        << What << ": got " << Got.X << ", " << Got.Y << ", " << Got.W << " x " << Got.H << "; want " << Want.X
        << ", " << Want.Y << ", " << Want.W << " x " << Want.H;
  }
  static const TEngineValue* EngineValue(const std::string& Page, const std::string& Id) {
    for (const TEngineValue& v : kEngineValues)
      if (Page == v.Page && Id == v.Id) return &v;
    return nullptr;
  }

  std::unique_ptr<THtDocument> Doc;
};

TEST_F(TableBoxes, CellsMatchChromiumWithinAPixel) {
  const auto pages = ReadGolden(kBoxes / "chromium.json");
  ASSERT_GE(pages.size(), 7u);
  for (const auto& [page, boxes] : pages) {
    Load(page);
    for (const auto& [id, want] : boxes) {
      if (id.front() == '_') continue;
      const std::string what = page + " #" + id;
      if (const TEngineValue* v = EngineValue(page, id))
        ExpectNear(BorderBox(id), v->Box, 0.05f, what + " (engine: " + v->Reason + ")");
      else
        ExpectNear(BorderBox(id), want, 1.0f, what);
    }
  }
}

}  // namespace
}  // namespace ht
