// The symbol dialog's glyph table: 21 cells a row, no cells up to the
// space, the tooltip class by row, the coverage of a pinned font compared
// with fontconfig's own, and the glyph click and the inserted markup.
#include <fontconfig/fontconfig.h>

#include "editor/htmledit_charmap.h"
#include "tests/editor/editor_test_util.h"

// fontconfig loses a block while it parses its configuration files at
// its first use (inside the library, not in the engine's calls).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace ht::edittest {
namespace {

// The cells' code points and hint classes, row by row.
struct TTable {
  std::vector<std::vector<uint32_t>> Rows;
  std::vector<std::vector<std::string>> Hints;
};

TTable ReadTable(const WString& Html) {
  TTable t;
  const std::string s = WideToUtf8(Html);
  const std::string body = s.substr(s.find("<table>"));
  static const std::string kHead = "<td class=\"x\" width=\"35\"><div class=\"";
  size_t at = 0;
  while ((at = body.find("<tr>", at)) != std::string::npos) {
    const size_t end = body.find("</tr>", at);
    std::string row = body.substr(at + 4, end - at - 4);
    t.Rows.emplace_back();
    t.Hints.emplace_back();
    // Each cell: the head, the hint class, the reference twice, CR LF.
    while (!row.empty()) {
      EXPECT_TRUE(row.starts_with(kHead)) << row.substr(0, 80);
      if (!row.starts_with(kHead)) break;
      const size_t hintEnd = row.find('"', kHead.size());
      const std::string hint = row.substr(kHead.size(), hintEnd - kHead.size());
      const size_t ref = row.find("data-xhint=\"&#", hintEnd);
      const uint32_t code = uint32_t(std::stoul(row.substr(ref + 14)));
      const std::string e = "&#" + std::to_string(code) + ";";
      const std::string cell = kHead + hint + "\" data-xhint=\"" + e + "\">" + e + "</div></td>\r\n";
      EXPECT_EQ(row.substr(0, cell.size()), cell);
      const size_t cellEnd = cell.size();
      t.Rows.back().push_back(code);
      t.Hints.back().push_back(hint);
      row.erase(0, cellEnd);
    }
    at = end;
  }
  return t;
}

TEST(CharMap, TableRowsSkipControlsAndSwitchTheHintAfterFourRows) {
  THtCharMap map;
  // 30..139: the first cell is 33; 110 glyphs fill five rows of 21 and a sixth.
  const WString html = map.BuildCharTable("Some Font", {{30, 110}, {0x2211, 1}});
  EXPECT_EQ(map.FontName, "Some Font");
  EXPECT_TRUE(html.starts_with(u"<style>.x {font-family: 'Some Font'}</style> <table><tr>"));
  EXPECT_TRUE(html.ends_with(u"</tr></table>"));
  const TTable t = ReadTable(html);
  std::vector<uint32_t> all;
  for (const auto& r : t.Rows) all.insert(all.end(), r.begin(), r.end());
  ASSERT_EQ(all.size(), 108u);
  EXPECT_EQ(all.front(), 33u);
  EXPECT_EQ(all.back(), 0x2211u);
  // 21 cells a row (30, 31 and 32 take no place), the 22nd opens the next.
  ASSERT_EQ(t.Rows.size(), 6u);
  for (size_t r = 0; r + 1 < t.Rows.size(); ++r) EXPECT_EQ(t.Rows[r].size(), 21u) << r;
  EXPECT_EQ(t.Rows[5].size(), 3u);
  for (size_t r = 0; r < t.Rows.size(); ++r)
    for (const std::string& h : t.Hints[r]) EXPECT_EQ(h, r < 4 ? "xhint--bottom" : "xhint--top") << r;
  // No glyphs: one empty row.
  EXPECT_EQ(map.BuildCharTable("None", {}), u"<style>.x {font-family: 'None'}</style> <table><tr></tr></table>");
  // A long range is walked whole.
  EXPECT_EQ(ReadTable(map.BuildCharTable("Big", {{0x100, 40000}})).Rows.size(), (40000u + 20) / 21);
}

TEST(CharMap, PinnedFontMatchesFontconfigCoverage) {
  const std::string family = "Liberation Sans";
  if (THtCharMap::MatchedFamily(family) != family) GTEST_SKIP() << family << " is not installed";
  const std::vector<THtGlyphRange> ranges = THtCharMap::FontRanges(family);
  ASSERT_FALSE(ranges.empty());
  // fontconfig's own answer for the same font.
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcCharSet* set = nullptr;
  ASSERT_EQ(FcPatternGetCharSet(match, FC_CHARSET, 0, &set), FcResultMatch);
  uint32_t total = 0, above32 = 0;
  uint32_t last = 0;
  for (const THtGlyphRange& r : ranges) {
    EXPECT_GT(r.First, total ? last : 0u);  // ascending, separate runs
    for (uint32_t c = r.First; c < r.First + r.Count; ++c) {
      EXPECT_TRUE(FcCharSetHasChar(set, c)) << c;
      above32 += c > 32;
    }
    total += r.Count;
    last = r.First + r.Count;
  }
  EXPECT_EQ(total, FcCharSetCount(set));
  EXPECT_TRUE(FcCharSetHasChar(set, 0x20AC));
  FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  THtCharMap map;
  const TTable t = ReadTable(map.BuildCharTable(family));
  uint32_t cells = 0;
  for (size_t r = 0; r < t.Rows.size(); ++r) {
    cells += uint32_t(t.Rows[r].size());
    EXPECT_LE(t.Rows[r].size(), 21u);
  }
  EXPECT_EQ(cells, above32);
  EXPECT_EQ(t.Rows[0].front(), 33u);
}

class CharMapClick : public EditorTest {};

TEST_F(CharMapClick, GlyphClickPreviewsAndChoosesOnlyGlyphs) {
  THtCharMap map;
  const WString table = map.BuildCharTable("Liberation Serif", {{0x2210, 3}});
  auto doc = std::make_unique<THtDocument>(&TFixedCanvasClass::Get(), false);
  doc->Parse(u"<html><head><style>" + Utf8ToWide(THtCharMap::TableStyles()) + u"</style></head><body>" + table +
             u"</body></html>");
  doc->UpdateStyles();
  TElement* cell = nullptr;
  TElement* glyph = nullptr;
  for (TElement* e = doc->NextElement(); e; e = e->NextElement()) {
    if (e->Tag == u"td" && !cell) cell = e;
    if (e->Tag == u"div" && e->GetAttribute(u"data-xhint") == u"\u2211") glyph = e;
  }
  ASSERT_NE(cell, nullptr);
  ASSERT_NE(glyph, nullptr);
  EXPECT_FALSE(map.GlyphClick(cell));
  EXPECT_TRUE(map.SelectedChar.empty());
  EXPECT_TRUE(map.InsertionHTML().empty());
  EXPECT_TRUE(map.GlyphClick(glyph));
  EXPECT_EQ(map.SelectedChar, u"\u2211");
  EXPECT_EQ(map.PreviewHTML, u"<div class=\"main\" style=\"font-family: 'Liberation Serif'\">" + glyph->GetOuterHTML() +
                                 u"</div>");
  EXPECT_EQ(map.InsertionHTML(), u"<span style=\"font-family: 'Liberation Serif';\">&#8721;</span>");
  // Beyond the 16-bit range, and a family that would break out of its quotes.
  map.SelectedChar = u"\U0001F600";
  map.FontName = "Evil'</style>";
  EXPECT_EQ(map.InsertionHTML(), u"<span style=\"font-family: 'Evil/style';\">&#128512;</span>");
}

}  // namespace
}  // namespace ht::edittest
