// The RTF corpus (files LibreOffice made from documents of our own, see
// scripts/gen_rtf_corpus.py): the visible text of our HTML equals, word for
// word, the plain text that LibreOffice extracted from the same file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/htutils_codepage.h"
#include "convert/htrtf.h"
#include "convert/htrtf_util.h"
#include "markup/htmlpars_entities.h"

namespace ht {
namespace {

// A file that cannot be opened reads as an empty string rather than raising an error, so the
// parameterised test checks for emptiness. Binary mode keeps the bytes as stored, which \bin data
// needs.
std::string ReadRtfFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Applied to both sides, so a no-break space on one and a plain space on the other still split
// words alike. U+FEFF counts too, which drops a byte order mark left at the start of the
// reference.
bool IsSpace(char32_t c) { return c <= 0x20 || c == 0xA0 || c == 0xFEFF || c == 0x3000; }

std::vector<std::u32string> Words(const std::u32string& text) {
  std::vector<std::u32string> out;
  std::u32string w;
  for (char32_t c : text) {
    if (IsSpace(c)) {
      if (!w.empty()) out.push_back(std::move(w));
      // A moved-from string has an unspecified value, so it is cleared before the next word
      // starts.
      w.clear();
    } else {
      w.push_back(c);
    }
  }
  if (!w.empty()) out.push_back(std::move(w));
  return out;
}

std::u32string ToUtf32(WStringView s) {
  std::u32string out;
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A high
    // surrogate that ends the text is kept as it is.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size()) c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
    out.push_back(c);
  }
  return out;
}

// The text a reader sees: the style element dropped, tags removed (block
// boundaries separate words, inline ones do not), references decoded.
std::u32string VisibleText(const WString& html) {
  WString text;
  size_t i = 0;
  const size_t styleEnd = html.find(u"</style>");
  if (styleEnd != WString::npos) i = styleEnd + 8;
  static const std::u16string_view kInline[] = {u"span", u"a", u"sub", u"sup", u"b", u"i", u"u", u"img"};
  while (i < html.size()) {
    if (html[i] != u'<') {
      text.push_back(html[i++]);
      continue;
    }
    const size_t end = html.find(u'>', i);
    if (end == WString::npos) break;
    size_t n = i + 1;
    // Opening and closing tags share one name test: </p> yields p and adds a space, </span> yields
    // span and adds nothing.
    if (n < end && html[n] == u'/') ++n;
    size_t e = n;
    while (e < end && html[e] > u' ' && html[e] != u'/') ++e;
    const WStringView name = WStringView(html).substr(n, e - n);
    bool inlineTag = false;
    for (std::u16string_view t : kInline) inlineTag = inlineTag || name == t;
    if (!inlineTag) text.push_back(u' ');
    i = end + 1;
  }
  // Decoding comes after the tags are gone; done earlier, a &lt; in the text would become < and be
  // taken for a tag.
  return ToUtf32(DecodeCharacterReferences(text, false));
}

// LibreOffice's text: list labels at the start of a line ("•", "1.") are
// drawn by the list style in our HTML, so they are not words of it.
std::u32string ReferenceText(const std::string& utf8) {
  std::u32string all = ToUtf32(DecodeUTF8(utf8)), out;
  std::u32string line;
  auto flush = [&] {
    std::vector<std::u32string> w = Words(line);
    size_t first = 0;
    if (!w.empty()) {
      const std::u32string& f = w[0];
      const bool bullet = f.size() == 1 && (f[0] == U'•' || f[0] == U'◦' || f[0] == U'▪' || f[0] == U'–');
      bool number = f.size() >= 2 && (f.back() == U'.' || f.back() == U')');
      // Every character before the last must be a digit: "12." and "3)" are labels, while "a." and
      // "1.5" stay words.
      for (size_t k = 0; number && k + 1 < f.size(); ++k) number = f[k] >= U'0' && f[k] <= U'9';
      if (bullet || number) first = 1;
    }
    for (size_t k = first; k < w.size(); ++k) out += w[k] + U' ';
    line.clear();
  };
  for (char32_t c : all) {
    if (c == U'\n') flush();
    else line.push_back(c);
  }
  // Text after the last newline would be lost without this call.
  flush();
  return out;
}

class RtfCorpus : public ::testing::TestWithParam<const char*> {};

TEST_P(RtfCorpus, VisibleTextMatchesLibreOffice) {
  const std::string base = std::string(HT_TEST_DATA_DIR "/rtf/") + GetParam();
  const std::string rtf = ReadRtfFile(base + ".rtf");
  ASSERT_FALSE(rtf.empty()) << base;
  const WString html = TRTFParser::Convert(rtf, {});
  const std::vector<std::u32string> ours = Words(VisibleText(html));
  const std::vector<std::u32string> theirs = Words(ReferenceText(ReadRtfFile(base + ".txt")));
  // Without this, two empty texts would match and the test would pass having compared nothing.
  ASSERT_FALSE(theirs.empty());
  // The common part is compared first, so a missing word is reported where the texts part instead
  // of as a bare difference in counts.
  const size_t n = std::min(ours.size(), theirs.size());
  for (size_t k = 0; k < n; ++k) {
    if (ours[k] != theirs[k]) {
      std::u16string a, b;
      for (char32_t c : ours[k]) a += c < 0x10000 ? char16_t(c) : u'?';
      for (char32_t c : theirs[k]) b += c < 0x10000 ? char16_t(c) : u'?';
      FAIL() << "word " << k << ": ours \"" << rtf::Narrow(a) << "\", LibreOffice \"" << rtf::Narrow(b) << "\"";
    }
  }
  EXPECT_EQ(ours.size(), theirs.size());
}

INSTANTIATE_TEST_SUITE_P(Files, RtfCorpus, ::testing::Values("report", "tables", "pictures", "scripts", "notes"));

TEST(RtfCorpusPictures, PicturesAreInlined) {
  const std::string rtf = ReadRtfFile(HT_TEST_DATA_DIR "/rtf/pictures.rtf");
  std::vector<std::string> kinds;
  // Bytes 1 to 3 of a PNG file spell PNG after the leading 0x89, so the callback is shown to
  // receive decoded bytes rather than hex or base64.
  const WString html = TRTFParser::Convert(rtf, [&](THtObject*, std::string& data, int32_t, int32_t, int32_t,
                                                    std::string& ext) { kinds.push_back(ext + ":" + data.substr(1, 3)); });
  EXPECT_EQ(kinds, (std::vector<std::string>{".png:PNG", ".png:PNG"}));
  EXPECT_NE(html.find(u"width=\"96\" height=\"48\""), WString::npos);
  EXPECT_NE(html.find(u"<a href=\"https://example.org/archive#2024\">"), WString::npos);
}

}  // namespace
}  // namespace ht
