/*
 * Checks how RTF text is cut into tokens, mostly by comparing whole token lists. Tokens sets the
 * code page, runs a TRTFTokenizer until NextToken returns false and copies the current token out
 * of the tokenizer's fields into a TTok after each step. The tests of fallback skipping and of
 * positions drive the tokenizer by hand, because they depend on calls made between tokens or on
 * the state left behind.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/htrtf_tokenizer.h"

namespace ht {
namespace {

using enum TRTFTokenKind;

struct TTok {
  TRTFTokenKind Kind;
  std::u16string Text;
  int32_t Param;
  bool operator==(const TTok&) const = default;
};

std::ostream& operator<<(std::ostream& os, const TTok& t) {
  std::string s;
  for (char16_t c : t.Text) s += c < 0x80 ? char(c) : '?';
  return os << int(t.Kind) << ":" << s << ":" << t.Param;
}

// The parameter counts for control words alone; other kinds get 0, so whatever the field holds
// then cannot fail a comparison.
std::vector<TTok> Tokens(std::string_view rtf, int32_t codePage = 0) {
  TRTFTokenizer t(rtf);
  t.CodePage = codePage;
  std::vector<TTok> out;
  while (t.NextToken()) out.push_back({t.Kind, t.Text, t.Kind == rkControlWord ? t.Param : 0});
  return out;
}

TEST(RtfTokenizer, CutsGroupsWordsAndText) {
  const std::vector<TTok> want = {{rkGroupStart, u"{", 0}, {rkControlWord, u"rtf", 1}, {rkText, u"a", 0},
                                  {rkControlWord, u"par", -1}, {rkText, u"b", 0}, {rkGroupEnd, u"}", 0}};
  EXPECT_EQ(Tokens("{\\rtf1 a\\par b}"), want);
}

TEST(RtfTokenizer, ParametersAndDelimiters) {
  EXPECT_EQ(Tokens("\\fs24x"), (std::vector<TTok>{{rkControlWord, u"fs", 24}, {rkText, u"x", 0}}));
  EXPECT_EQ(Tokens("\\fs24 x"), (std::vector<TTok>{{rkControlWord, u"fs", 24}, {rkText, u"x", 0}}));
  // -1 also stands for a missing parameter, so \b-1 and plain \b give the same token.
  EXPECT_EQ(Tokens("\\b-1"), (std::vector<TTok>{{rkControlWord, u"b", -1}}));
  EXPECT_EQ(Tokens("\\b;"), (std::vector<TTok>{{rkControlWord, u"b", -1}, {rkSemicolon, u";", 0}}));
  // A number stops growing past 214748364: no overflow on absurd parameters.
  EXPECT_EQ(Tokens("\\fs99999999999999"), (std::vector<TTok>{{rkControlWord, u"fs", 999999999}}));
  // 214748364 is not past the limit, so one more digit is taken and the largest int32_t comes
  // through whole.
  EXPECT_EQ(Tokens("\\fs2147483647"), (std::vector<TTok>{{rkControlWord, u"fs", 2147483647}}));
}

TEST(RtfTokenizer, HexEscapesDecodeInTheCodePage) {
  EXPECT_EQ(Tokens("caf\\'e9 au lait", 1252), (std::vector<TTok>{{rkHexText, u"caf\u00e9 au lait", 0}}));
  // A double-byte character given as two escapes stays whole.
  EXPECT_EQ(Tokens("\\'82\\'a0", 932), (std::vector<TTok>{{rkHexText, u"\u3042", 0}}));
  EXPECT_EQ(Tokens("\\'c0\\'e1", 1251), (std::vector<TTok>{{rkHexText, u"\u0410\u0431", 0}}));
  // Unknown pages and the default read as Windows-1252.
  EXPECT_EQ(Tokens("\\'80", 0), (std::vector<TTok>{{rkHexText, u"\u20ac", 0}}));
  EXPECT_EQ(Tokens("\\'80", 433), (std::vector<TTok>{{rkHexText, u"\u20ac", 0}}));
}

TEST(RtfTokenizer, EscapesInsideAndAtTheStartOfRuns) {
  EXPECT_EQ(Tokens("a\\~b"), (std::vector<TTok>{{rkText, u"a\u00a0b", 0}}));
  // At the start of a run \~ is a token of its own; within one it joins the text as U+00A0.
  EXPECT_EQ(Tokens("\\~b"), (std::vector<TTok>{{rkControlSymbol, u"~", 0}, {rkText, u"b", 0}}));
  EXPECT_EQ(Tokens("\\{x\\}\\\\"), (std::vector<TTok>{{rkText, u"{x}\\", 0}}));
  EXPECT_EQ(Tokens("one\r\ntwo\nthree"), (std::vector<TTok>{{rkText, u"onetwothree", 0}}));
  EXPECT_EQ(Tokens("\\"), (std::vector<TTok>{{rkControlSymbol, u"", 0}}));
}

TEST(RtfTokenizer, HtmlRtfIsSuppressed) {
  // Even the closing brace is swallowed, and the one htmlrtf token is the word that ends the span,
  // with parameter 0.
  const std::vector<TTok> want = {{rkGroupStart, u"{", 0}, {rkControlWord, u"htmlrtf", 0}, {rkText, u"z", 0}};
  EXPECT_EQ(Tokens("{\\htmlrtf x\\par}y\\htmlrtf0 z"), want);
}

TEST(RtfTokenizer, UnicodeFallbackIsSkipped) {
  for (const char* rtf : {"\\u8364\\'80abc", "\\u8364?abc"}) {
    TRTFTokenizer t(rtf);
    ASSERT_TRUE(t.NextToken());
    t.SkipUnicodeFallback();
    ASSERT_TRUE(t.NextToken());
    EXPECT_EQ(t.Text, u"abc") << rtf;
  }
  TRTFTokenizer t("\\u8364?abc");
  t.UCSkip = 0;
  ASSERT_TRUE(t.NextToken());
  t.SkipUnicodeFallback();
  ASSERT_TRUE(t.NextToken());
  EXPECT_EQ(t.Text, u"?abc");
}

TEST(RtfTokenizer, DepthAndPositions) {
  TRTFTokenizer t("  {{\\b x}");
  int n = 0;
  while (t.NextToken()) ++n;
  // Two opening braces, \b, x and one closing brace; the leading blanks give no token, and one
  // group stays open.
  EXPECT_EQ(n, 5);
  EXPECT_EQ(t.Depth, 1);
  EXPECT_TRUE(t.Eof);
  TRTFTokenizer u("{\\fs20 ab}");
  u.NextToken();
  u.NextToken();
  // Positions count from 1: the backslash is the second character, and 7 is the space that
  // delimits the word.
  EXPECT_EQ(u.TokenStart, 2);
  EXPECT_EQ(u.TokenEnd, 7);
}

}  // namespace
}  // namespace ht
