// The token cursor, the colour reader and the compound key.
#include <gtest/gtest.h>

#include "base/htutils_colors.h"
#include "base/htutils_crc32.h"
#include "css/htmlcss_cursor.h"
#include "css/htmlcss_values.h"
#include "css_test_util.h"

namespace ht {
namespace {

using csstest::Tokenize;
using csstest::ValueTokens;

// Checks how the token cursor reads colours and steps through a token list, and how the tokens of
// a value form one key. Each row of the colour table holds the variable before the call, the
// returned result and the variable afterwards, because result and colour do not always go
// together. Reading a colour also writes to the token, so a second read may take another path than
// the first.
struct TColorCase {
  const char16_t* Text;
  uint32_t Before;
  bool Result;
  uint32_t Color;
};

TEST(CSSCursorTest, ReadColor) {
  // True does not mean that a colour was stored: "nonsense" and var() return true and keep the old
  // value, while "123456" returns false and still stores one. An alpha of 0.5 gives 0.5 * 255 =
  // 127.5, rounded to 0x80.
  const TColorCase cases[] = {
      {u"rgb(255, 0, 0)", 0, true, 0xFFFF0000},
      {u"rgba(255, 0, 0, 0.5)", 0, true, 0x80FF0000},
      {u"rgb(100%, 0%, 0%)", 0, true, 0xFFFF0000},
      {u"rgb(0, 128, 255", 0, true, 0xFF0080FF},
      {u"rgba(0, 0, 255, 50%)", 0, true, 0x800000FF},
      {u"red", 0, true, 0xFFFF0000},
      {u"nonsense", 0x12345678, true, 0x12345678},
      {u"inherit", 0x12345678, false, 0x12345678},
      {u"#f00", 0, true, 0xFFFF0000},
      {u"123456", 0, false, 0xFF123456},
      {u"var(--c)", 0x12345678, true, 0x12345678},
      {u"hsl(0, 0%, 0%)", 0x12345678, false, 0x12345678},
      {u"10px", 0x12345678, false, 0x12345678},
  };
  for (const TColorCase& c : cases) {
    TCSSTokens tokens = ValueTokens(c.Text);
    TCSSTokenSequence cursor(tokens);
    uint32_t color = c.Before;
    EXPECT_EQ(cursor.ReadColor(color), c.Result) << WideToUtf8(c.Text);
    EXPECT_EQ(color, c.Color) << WideToUtf8(c.Text);
  }
  // A hash the parser has not converted is no colour yet.
  TCSSTokens raw = Tokenize(u"#f00");
  uint32_t color = 0;
  EXPECT_FALSE(TCSSTokenSequence(raw).ReadColor(color));
  // A function the parser folded into one token carries its colour.
  TCSSTokens folded = Tokenize(u"rgb");
  // There are no argument tokens here, so the colour can come only from Code.
  folded[0].TokenType = TCSSTokenType::ctFunction;
  folded[0].Code = 0xFF00FF00;
  EXPECT_TRUE(TCSSTokenSequence(folded).ReadColor(color));
  EXPECT_EQ(color, 0xFF00FF00);
}

// A global, because the resolver is a plain function; changing it between two reads shows whether
// the cursor asks again.
uint32_t g_highlight = 0xFF0000AA;
uint32_t TestSysColor(int32_t) { return g_highlight; }

TEST(CSSCursorTest, NamesAreCachedSystemColoursLookedUpEveryTime) {
  TCSSTokens tokens = ValueTokens(u"blue highlight");
  TCSSTokenSequence cursor(tokens);
  uint32_t color = 0;
  ASSERT_TRUE(cursor.ReadColor(color));
  EXPECT_EQ(color, 0xFF0000FF);
  EXPECT_EQ(tokens[0].Code, 0xFF0000FF);
  EXPECT_EQ(tokens[0].SystemColor, 0);

  SetSysColorResolver(&TestSysColor);
  cursor.Advance(1);
  ASSERT_TRUE(cursor.ReadColor(color));
  EXPECT_EQ(tokens[1].SystemColor, 1);
  EXPECT_EQ(color, 0xFF0000AA);
  g_highlight = 0xFF00AA00;
  ASSERT_TRUE(cursor.ReadColor(color));
  EXPECT_EQ(color, 0xFF00AA00);
  // The resolver is shared by the whole process, so it is taken out again before other tests run.
  SetSysColorResolver(nullptr);

  // A name that is no colour stays no colour when read again.
  TCSSTokens bad = ValueTokens(u"nonsense");
  TCSSTokenSequence again(bad);
  color = 7;
  EXPECT_TRUE(again.ReadColor(color));
  // The second read meets the token as the first one left it, and must still not touch the colour.
  EXPECT_TRUE(again.ReadColor(color));
  EXPECT_EQ(color, 7u);
}

TEST(CSSCursorTest, AdvanceAndIndex) {
  TCSSTokens tokens = ValueTokens(u"a b c");
  TCSSTokenSequence cursor(tokens);
  EXPECT_FALSE(cursor.AtEnd);
  EXPECT_EQ(cursor.Current, &tokens[0]);
  // The result tells whether the cursor still stands on a token: from 0 a step of 2 reaches "c",
  // one more leaves the list.
  EXPECT_TRUE(cursor.Advance(2));
  EXPECT_EQ(cursor.GetIndex(), 2);
  EXPECT_FALSE(cursor.Advance(1));
  EXPECT_TRUE(cursor.AtEnd);
  EXPECT_EQ(cursor.Current, nullptr);
  EXPECT_EQ(cursor.GetIndex(), 2);  // the last index
  EXPECT_FALSE(cursor.Advance(-5));
  EXPECT_EQ(cursor.Current, nullptr);

  TCSSTokens none;
  TCSSTokenSequence empty(none);
  EXPECT_TRUE(empty.AtEnd);
  EXPECT_EQ(empty.GetIndex(), -1);
  uint32_t color = 0;
  EXPECT_FALSE(empty.ReadColor(color));
}

TEST(CSSCursorTest, CompoundKey) {
  TCSSValue v;
  EXPECT_EQ(v.GetCompoundKey(), 0u);
  v.Tokens = ValueTokens(u"1px solid red");
  // XOR makes the key independent of the order of the tokens, and a value without tokens gets 0.
  EXPECT_EQ(v.GetCompoundKey(), CalcStrCrc32("1px") ^ CalcStrCrc32("solid") ^ CalcStrCrc32("red"));
  TCSSValue w;
  w.Tokens = ValueTokens(u"1px solid blue");
  EXPECT_NE(v.GetCompoundKey(), w.GetCompoundKey());
}

}  // namespace
}  // namespace ht
