// The CSS tokenizer: token streams for its edge cases.
#include <gtest/gtest.h>

#include "css/htmlcss_tokenizer.h"
#include "css_test_util.h"

namespace ht {
namespace {

using csstest::Describe;
using csstest::Tokenize;

TEST(CSSTokenizerTest, TokenStreams) {
  struct TCase {
    const char16_t* Input;
    const char* Expected;
  } cases[] = {
      {u"#ff0", "Hash:ff0"},
      {u"# x", "Hash: Space:  Ident:x"},
      {u"-.5em", "Dimension:-.5em=-0.5/muEM"},
      {u"-moz-x --x", "Ident:-moz-x Space:  Ident:--x"},
      {u"1ems", "Ident:1e Ident:ms"},
      {u"1e3", "Number:1e3=1000"},
      {u"5vmin 3sec 10pxx", "Dimension:5vmin=5/muVH Space:  Dimension:3sec=3/muS Space:  Dimension:10pxx=10/muPX"},
      // The third letter of "rem" must be lower case.
      {u"1rem 2REM 4deg 1in 2cm 3mm 4pt 5pc 6ex 7ms 8vw", "Dimension:1rem=1/muREM Space:  Ident:2 Ident:REM "
       "Space:  Dimension:4deg=4/muDeg Space:  Dimension:1in=1/muIN Space:  Dimension:2cm=2/muCM Space:  "
       "Dimension:3mm=3/muMM Space:  Dimension:4pt=4/muPt Space:  Dimension:5pc=5/muPC Space:  "
       "Dimension:6ex=6/muEX Space:  Dimension:7ms=7/muMS Space:  Dimension:8vw=8/muVW"},
      {u"12abc", "Ident:12abc"},
      {u"5q", "Ident:5 Ident:q"},
      {u"50 %", "Percentage:50 %=50"},
      {u"50%;", "Percentage:50%=50 Semicolon:;"},
      {u"url( 'a b.png' )", "URI:a b.png"},
      {u"url(x.png) URL(x)", "URI:x.png Space:  URI:x"},
      {u"url(  x.png  )y", "URI:x.png Ident:y"},
      {u"url(\"a)b\")", "URI:a)b"},
      {u"url()", "URI:"},
      {u"rgb(", "Function:rgb OpenPar:("},
      {u"\\41 B", "Ident:AB"},
      {u"a\\\r\nb", "Ident:ab"},
      {u"'a\\\r\nb'", "String:ab"},
      {u"\"it\\'s\"", "String:it's"},
      {u"\"a\\\"b\" 'c\"d'", "String:a\"b Space:  String:c\"d"},
      {u"/* c */x", "Comment: c  Ident:x"},
      {u"/*abc", "Comment:ab"},
      {u"'abc", "String:abc"},
      {u"'ab\rc'", "String:ab Ident:c String:"},
      {u"url(abc", "URI:abc"},
      {u"@media screen{a:b}",
       "AtKeyword:@media Space:  Ident:screen BlockStart:{ Ident:a Colon:: Ident:b BlockEnd:}"},
      {u"a>b+c~d*e", "Ident:a Delimiter:> Ident:b Delimiter:+ Ident:c Delimiter:~ Ident:d Delimiter:* Ident:e"},
      {u".5 .x", "Number:.5=0.5 Space:  Delimiter:. Ident:x"},
      {u"a/b", "Ident:a Slash:/ Ident:b"},
      {u"[x=y]", "OpenBr:[ Ident:x Delimiter:= Ident:y CloseBr:]"},
      {u"\u00e9\u4e2d", "Delimiter:\u00e9 Ident:\u4e2d"},
      {u"a\v\f", "Ident:a Delimiter:\v Delimiter:\f"},
      // Numbers past the largest float saturate.
      {u"1e99px", "Dimension:1e99px=3.4028235e+38/muPX"},
      {u"-1e39", "Number:-1e39=-3.4028235e+38"},
      {u"0e99", "Number:0e99=0"},
      {u"123456789012345678901234567890123456789px", "Dimension:123456789012345678901234567890123456789px=1.2345679e+38/muPX"},
      {u"  \t x", "Ident:x"},
      // Hashes, strings and function names are read inline unless an
      // escape, a "(" after a hash, or "url" sends them to the general
      // reader: both give the same tokens.
      {u"#a\\62 c #x(", "Hash:abc Space:  Hash:x OpenPar:("},
      {u"#-a_1 #", "Hash:-a_1 Space:  Hash:"},
      {u"'' \"a'b\" 'a\"b", "String: Space:  String:a'b Space:  String:a\"b"},
      {u"'a\\'b' 'a\rb'", "String:a'b Space:  String:a Ident:b String:"},
      {u"var(--x) -webkit-calc(1px) a\\(b(", "Function:var OpenPar:( Ident:--x ClosePar:) Space:  "
       "Function:-webkit-calc OpenPar:( Dimension:1px=1/muPX ClosePar:) Space:  Function:a(b OpenPar:("},
      // Identifiers of lower-case letters and dashes are scanned with a
      // shorter test first, the other identifier characters from where
      // the first of them stands: before, at and after eight characters.
      {u"abcdefghijklmnopq-rstuvwx:y", "Ident:abcdefghijklmnopq-rstuvwx Colon:: Ident:y"},
      {u"abcdefghijKLMNOP_1 abcdefgH abcdefgh9 aB", "Ident:abcdefghijKLMNOP_1 Space:  Ident:abcdefgH Space:  "
       "Ident:abcdefgh9 Space:  Ident:aB"},
      {u"abcdefgh\u00e9xyz abcdefgh\u4e2dxyzabcdefgh", "Ident:abcdefgh Delimiter:\u00e9 Ident:xyz Space:  "
       "Ident:abcdefgh\u4e2dxyzabcdefgh"},
      {u"abcdefghij\\41 klmnopqrs(", "Function:abcdefghijAklmnopqrs OpenPar:("},
      {u"abcdefghijklmnop;abcdefgh{abcdefghijklmno}", "Ident:abcdefghijklmnop Semicolon:; Ident:abcdefgh "
       "BlockStart:{ Ident:abcdefghijklmno BlockEnd:}"},
      {u"uRl(x) urls(x) ur(x) -url(x)", "URI:x Space:  Function:urls OpenPar:( Ident:x ClosePar:) Space:  "
       "Function:ur OpenPar:( Ident:x ClosePar:) Space:  Function:-url OpenPar:( Ident:x ClosePar:)"},
  };
  for (const TCase& c : cases) EXPECT_EQ(Describe(Tokenize(c.Input)), c.Expected) << WideToUtf8(c.Input);
}

TEST(CSSTokenizerTest, EscapesBeyondTheBasicPlane) {
  const TCSSTokens tokens = Tokenize(u"\\1F600 x");
  ASSERT_EQ(tokens.size(), 1u);
  EXPECT_EQ(tokens[0].Text, u"\U0001F600x");
  EXPECT_EQ(Tokenize(u"\\D800")[0].Text, WString(1, WChar(0xD800)));
  EXPECT_EQ(Tokenize(u"\\110041")[0].Text, u"A");  // beyond U+10FFFF: the low 16 bits
}

TEST(CSSTokenizerTest, PositionsAndEnd) {
  TCSSTokenizer t(u"  ab  ");
  ASSERT_TRUE(t.NextToken());
  EXPECT_EQ(t.Token.TokenType, TCSSTokenType::ctIdent);
  EXPECT_EQ(t.Token.StartPos, 3);
  EXPECT_EQ(t.Token.EndPos, 4);
  // White space that reaches the end: the token is filled, the answer false.
  EXPECT_FALSE(t.NextToken());
  EXPECT_FALSE(t.AtEnd);
  EXPECT_EQ(t.Token.TokenType, TCSSTokenType::ctSpace);
  EXPECT_EQ(t.Token.EndPos, 6);
  EXPECT_FALSE(t.NextToken());
  EXPECT_TRUE(t.AtEnd);
  EXPECT_EQ(t.Token.TokenType, TCSSTokenType::ctSpace);  // unchanged

  // Positions of tokens whose text leaves out characters of their own.
  struct TPosCase {
    const char16_t* Input;
    TCSSTokenType Type;
    const char16_t* Text;
    int32_t Start, End;
  } posCases[] = {
      {u" #abc ", TCSSTokenType::ctHash, u"abc", 2, 5},
      {u" 'ab' ", TCSSTokenType::ctString, u"ab", 2, 5},
      {u" \"\" ", TCSSTokenType::ctString, u"", 2, 3},
      {u" 'a\\'b' ", TCSSTokenType::ctString, u"a'b", 2, 7},
      {u" calc(", TCSSTokenType::ctFunction, u"calc", 2, 5},
      {u" url(x) ", TCSSTokenType::ctURI, u"x", 2, 7},
  };
  for (const TPosCase& c : posCases) {
    TCSSTokenizer p(c.Input);
    ASSERT_TRUE(p.NextToken()) << WideToUtf8(c.Input);
    EXPECT_EQ(p.Token.TokenType, c.Type) << WideToUtf8(c.Input);
    EXPECT_EQ(p.Token.Text, c.Text) << WideToUtf8(c.Input);
    EXPECT_EQ(p.Token.StartPos, c.Start) << WideToUtf8(c.Input);
    EXPECT_EQ(p.Token.EndPos, c.End) << WideToUtf8(c.Input);
  }

  // A U+0000 ends CSS text.
  EXPECT_EQ(Describe(Tokenize(WString(u"a\0b", 3))), "Ident:a");
  EXPECT_EQ(Describe(Tokenize(WString(u"'a\0b'", 5))), "String:a");
  EXPECT_EQ(Describe(Tokenize(WString(u"5\0%", 3))), "Number:5=5");
}

}  // namespace
}  // namespace ht
