// The script tokenizer: one table of token sequences (kind, text, position,
// line), the block stack and sections, and the syntax errors with their
// exact messages.
#include <gtest/gtest.h>

#include "script/htscriptparse_tokenizer.h"

using namespace ht;
using enum TScriptTokenType;
using enum TReservedType;

namespace {

// Every token as "Kind text@pos/line", numbers with their value, joined by
// " | ". Kinds without the "tt" prefix.
std::string Tokens(const std::u16string& src, bool significantOnly = false) {
  TScriptTokenizer t(src);
  std::string out;
  // Both calls return false once the source is used up. The token just read stays in t.Token only
  // until the next call, so it is formatted inside the loop.
  while (significantOnly ? t.NextSignificant() : t.NextToken()) {
    if (!out.empty()) out += " | ";
    out += std::string(HtEnumName(t.Token.Kind).substr(2));
    // Numbers print their parsed value instead of their spelling, so a row also checks the
    // conversion: $1F must come out as 31 and %101 as 5. A token with empty text prints its kind
    // alone, as '' does in "Str@1/0".
    if (t.Token.Kind == ttInt) out += " " + std::to_string(t.Token.IntValue);
    else if (t.Token.Kind == ttNum) out += fmt::format(" {}", double(t.Token.FloatValue));
    else if (!t.Token.Text.empty()) out += " " + WideToUtf8(t.Token.Text);
    // Pos counts from one over the whole source, Line from zero. In "a\r\nb" the b is the fourth
    // character on the second line, hence 4/1.
    out += fmt::format("@{}/{}", t.Token.Pos, t.Token.Line);
  }
  return out;
}

// Runs without a unit or an OnError handler, so the first syntax error escapes as an exception and
// its message has no unit suffix. The fallback text turns a missing error into an ordinary
// mismatch in the caller.
std::string ErrorOf(const std::u16string& src) {
  TScriptTokenizer t(src);
  try {
    while (t.NextToken()) {
    }
  } catch (const EHtScriptException& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace

// Several rows come in pairs that show how context decides. A minus after "(" belongs to the
// number (Int -5), after a name it is an Operation. A name is Func only when the bracket follows
// directly, so "f (x)" starts with Var. An unclosed comment is returned as a token up to the end
// of the source, without an error.
TEST(ScriptTokenizer, TokenTable) {
  const struct {
    std::u16string src;
    std::string tokens;
  } cases[] = {
      {u"A := B", "Var a@1/0 | Space  @2/0 | Assign@3/0 | Space  @5/0 | Var b@6/0"},
      {u"x+=1", "Var x@1/0 | Assign +@2/0 | Int 1@4/0"},
      {u"x-=1;x*=2;x/=3", "Var x@1/0 | Assign -@2/0 | Int 1@4/0 | Delimiter@5/0 | Var x@6/0 | Assign *@7/0 | Int 2@9/0 | "
                          "Delimiter@10/0 | Var x@11/0 | Assign /@12/0 | Int 3@14/0"},
      {u"(-5", "Bracket (@1/0 | Int -5@2/0"},
      {u"a-5", "Var a@1/0 | Operation -@2/0 | Int 5@3/0"},
      {u"f(1,-.5)", "Func f@1/0 | Bracket (@2/0 | Int 1@3/0 | Paramdiv@4/0 | Num -0.5@5/0 | CloseBr )@8/0"},
      {u"'it''s'", "Str it's@1/0"},
      {u"''", "Str@1/0"},
      {u"#65#$42", "Str AB@1/0"},
      {u"'a'#66", "Str a@1/0 | Str B@4/0"},
      {u"(*)", "Comment (*)@1/0"},
      {u"(* a *)x", "Comment (* a *)@1/0 | Var x@8/0"},
      {u"(* a\n*)x", "Comment (* a\n*)@1/0 | Var x@8/1"},
      {u"{ open", "Comment { open@1/0"},
      {u"{ a\n b }x", "Comment { a\n b }@1/0 | Var x@9/1"},
      {u"// c\r\nx", "Comment // c@1/0 | Space \r\n@5/0 | Var x@7/1"},
      {u"$1F %101", "Int 31@1/0 | Space  @4/0 | Int 5@5/0"},
      {u"$(x)", "Func jquery@1/0 | Bracket (@2/0 | Var x@3/0 | CloseBr )@4/0"},
      {u"f(x)", "Func f@1/0 | Bracket (@2/0 | Var x@3/0 | CloseBr )@4/0"},
      {u"f (x)", "Var f@1/0 | Space  @2/0 | Bracket (@3/0 | Var x@4/0 | CloseBr )@5/0"},
      {u"a.end", "Var a@1/0 | Method@2/0 | Var end@3/0"},
      {u"a.Begin(", "Var a@1/0 | Method@2/0 | Func begin@3/0 | Bracket (@8/0"},
      {u"&begin &&", "Var begin@1/0 | Space  @7/0 | Operation &@8/0 | Operation &@9/0"},
      {u"\uFEFFx", "Var x@2/0"},
      {u"1..5", "Int 1@1/0 | Range@2/0 | Int 5@4/0"},
      {u"1.5e2 .25", "Num 150@1/0 | Space  @6/0 | Num 0.25@7/0"},
      {u"a\r\nb\rc\nd", "Var a@1/0 | Space \r\n@2/0 | Var b@4/1 | Space \r@5/1 | Var c@6/2 | Space \n@7/2 | Var d@8/3"},
      {u"'x\ny' z", "Str x\ny@1/0 | Space  @6/1 | Var z@7/1"},
      {u"a<=b<>c>=d==e=>f>>g", "Var a@1/0 | Bool <=@2/0 | Var b@4/0 | Bool <>@5/0 | Var c@7/0 | Bool >=@8/0 | Var d@10/0 | "
                               "Bool ==@11/0 | Var e@13/0 | Bool =>@14/0 | Var f@16/0 | Bool >>@17/0 | Var g@19/0"},
      {u"x[1]^@y: z", "Var x@1/0 | Square [@2/0 | Int 1@3/0 | CloseSquare ]@4/0 | Ref ^@5/0 | Address@6/0 | Var y@7/0 | "
                      "TypePref@8/0 | Space  @9/0 | Var z@10/0"},
      {u"True and not Integer div", "BoolValue true@1/0 | Space  @5/0 | BoolOp and@6/0 | Space  @9/0 | BoolOp not@10/0 | "
                                    "Space  @13/0 | VarType integer@14/0 | Space  @21/0 | Operation div@22/0"},
      {u"uses a.b.c;", "Reserved uses@1/0 | Space  @5/0 | Var a.b.c@6/0 | Delimiter@11/0"},
      {u"procedure TFoo.Bar(", "Reserved procedure@1/0 | Space  @10/0 | Func tfoo.bar@11/0 | Bracket (@19/0"},
      {u"type T = class(TList<X>)",
       "Reserved type@1/0 | Space  @5/0 | Var t@6/0 | Space  @7/0 | Bool =@8/0 | Space  @9/0 | Reserved class@10/0 | "
       "Bracket (@15/0 | Var tlist@16/0 | GenericLeft@21/0 | Bool <@21/0 | Var x@22/0 | GenericRight@23/0 | Bool >@23/0 | "
       "CloseBr )@24/0"},
      {u"\u00e9t\u00e9 \u00c9", "Var \xC3\xA9t\xC3\xA9@1/0 | Space  @4/0 | Var \xC3\x89@5/0"},
  };
  // The source goes into the failure message because all rows fail on this same line.
  for (const auto& c : cases) EXPECT_EQ(Tokens(c.src), c.tokens) << WideToUtf8(c.src);
}

TEST(ScriptTokenizer, RawTextAndPositions) {
  TScriptTokenizer t(u"Alpha [ Beta");
  ASSERT_TRUE(t.NextSignificant());
  EXPECT_EQ(t.Token.RawText, u"Alpha");
  EXPECT_EQ(t.Token.Text, u"alpha");
  // EndPos is inclusive and counts from one like Pos: Alpha covers 1 to 5.
  EXPECT_EQ(t.Token.EndPos, 5);
  ASSERT_TRUE(t.NextSignificant());
  EXPECT_EQ(t.Token.RawText, u"[");
  EXPECT_EQ(t.PrevToken.Text, u"alpha");  // white space never becomes the previous token
  ASSERT_TRUE(t.NextSignificant());
  EXPECT_EQ(t.Token.RawText, u"Beta");
  EXPECT_FALSE(t.NextSignificant());
  EXPECT_TRUE(t.Eof);
}

// The stack and the section change as a side effect of reading tokens, so each case must read its
// source to the end, or to the word of interest, before checking them.
TEST(ScriptTokenizer, BlockStackAndSections) {
  const auto run = [](TScriptTokenizer& t) {
    while (t.NextToken()) {
    }
  };
  {
    TScriptTokenizer t(u"begin (a[1] ; b) case");
    run(t);
    // The brackets leave nothing behind once closed, and the ";" between them does not disturb the
    // open begin. Only the two words still waiting for an end remain, outermost first.
    EXPECT_EQ(t.Blocks, (std::vector<uint8_t>{uint8_t(rtBegin), uint8_t(rtCase)}));
  }
  {
    TScriptTokenizer t(u"begin begin end");
    run(t);
    EXPECT_EQ(t.BlockTop, uint8_t(rtBegin));
    // An index outside the stack gives the HtNoBlock mark instead of an element.
    EXPECT_EQ(t.BlockAt(-1), HtNoBlock);
  }
  {
    TScriptTokenizer t(u"unit u; interface procedure A(x: integer); implementation");
    // Four significant tokens are read one by one (unit, u, ";" and interface), because section 1
    // can only be seen before the rest of the source moves it on to 2.
    t.NextSignificant();
    t.NextSignificant();
    t.NextSignificant();
    t.NextSignificant();  // interface
    EXPECT_EQ(t.Section, 1);
    run(t);
    EXPECT_EQ(t.Section, 2);
    EXPECT_TRUE(t.Blocks.empty());  // the header's mark ended at ";"
  }
  {
    // "uses" ends at ";"; "class of" pops the class mark; "var" inside
    // brackets is a parameter modifier; "procedure" ends the type section
    // and its header ends at ";".
    TScriptTokenizer t(u"uses a, b; type C = class of X; procedure P(var a: integer);");
    run(t);
    EXPECT_TRUE(t.Blocks.empty());
  }
  {
    TScriptTokenizer t(u"type T = class procedure M; end;");
    run(t);
    // The method header closes at its ";" and "end" closes the class. The type section has no end
    // of its own, so its mark stays. Inside a class, "procedure" does not close that section.
    EXPECT_EQ(t.Blocks, std::vector<uint8_t>{uint8_t(rtType)});
  }
  {
    TScriptTokenizer t(u")]) end");  // pops on an empty stack
    run(t);
    EXPECT_EQ(t.BlockTop, HtNoBlock);
  }
}

TEST(ScriptTokenizer, SyntaxErrors) {
  EXPECT_EQ(ErrorOf(u"a\n\"x"), "Unexpected symbol \" at line 2");
  EXPECT_EQ(ErrorOf(u"a ? b"), "Unexpected symbol ? at line 1");
  // The first code past the limit, once in decimal and once in hex; the message shows decimal for
  // both.
  EXPECT_EQ(ErrorOf(u"x := #65536"), "Char index (65536) out of range (#0..#65535) at line 1");
  EXPECT_EQ(ErrorOf(u"x := #$10000"), "Char index (65536) out of range (#0..#65535) at line 1");
  // Reported at the line where the literal began.
  EXPECT_EQ(ErrorOf(u"\n\nx := 'abc\n\ndef"), "Unterminated string at line 3");

  // The exception carries where it happened; a unit other than the main one
  // is named.
  THtScriptUnit unit;
  unit.SetName(u"Helpers");
  unit.Source = u"first\nx ! y";
  TScriptTokenizer t(unit.Source);
  // The tokenizer holds only a pointer, so the unit is declared first and outlives it.
  t.ScriptUnit = &unit;
  try {
    while (t.NextToken()) {
    }
    FAIL();
  } catch (const EHtScriptException& e) {
    EXPECT_STREQ(e.what(), "Unexpected symbol ! at line 2 unit Helpers");
    EXPECT_EQ(e.Line, 1);
    EXPECT_EQ(e.Position, 9);
    EXPECT_EQ(e.UnitName, u"Helpers");
    EXPECT_EQ(e.SourceLine, u"x ! y");
  }
}

TEST(ScriptTokenizer, AbsorbedErrorsBecomeWarnings) {
  THtScriptUnit unit;
  unit.SetName(u"Program");
  TScriptTokenizer t(u"a ! #70000 'open");
  t.ScriptUnit = &unit;
  // Returning true marks the error as handled and lets the tokenizer read on. With no handler, the
  // same sources throw, as ErrorOf shows.
  t.OnError = [](TScriptTokenizer& tk, const std::string& msg) {
    tk.ScriptUnit->AddWarning(msg, tk.Token.Line, 0, tk.Token.EndPos, tk.Token.Pos);
    return true;
  };
  // The absorbed "!" adds no text of its own: after "a" the next entry already belongs to #70000.
  std::vector<std::string> texts;
  while (t.NextSignificant()) texts.push_back(WideToUtf8(t.Token.Text));
  ASSERT_EQ(unit.Warnings.size(), 3u);
  EXPECT_EQ(unit.Warnings[0]->Message, "Unexpected symbol ! at line 1");
  EXPECT_EQ(unit.Warnings[1]->Message, "Char index (70000) out of range (#0..#65535) at line 1");
  EXPECT_EQ(unit.Warnings[2]->Message, "Unterminated string at line 1");
  EXPECT_EQ(texts[1], "\xEF\xBF\xBD");  // the absorbed code stands as U+FFFD
  EXPECT_EQ(texts.back(), "open");       // an unterminated literal keeps what was read
}

TEST(ScriptTokenizer, KeywordTableAndSourceLines) {
  ASSERT_EQ(ScriptKeywords().size(), 84u);
  EXPECT_EQ(FindScriptKeyword(u"operator")->Reserved, rtFunc);
  EXPECT_EQ(FindScriptKeyword(u"array")->Kind, ttVarType);
  EXPECT_EQ(FindScriptKeyword(u"inline")->Kind, ttReserved);
  EXPECT_EQ(FindScriptKeyword(u"Begin"), nullptr);  // lookups are lower case
  EXPECT_EQ(FindScriptKeyword(u"x"), nullptr);
  // Comparing addresses shows that the lookup returns the table's own entry. It also rules out
  // duplicate words, since one of the two would find the other.
  for (const TKeywordEntry& e : ScriptKeywords()) EXPECT_EQ(FindScriptKeyword(Utf8ToWide(e.Text)), &e);

  THtScriptUnit u;
  u.Source = u"zero\r\none\rtwo\nthree";
  WString s;
  // A "\r\n" pair is one break, and a lone "\r" or "\n" is one as well, which gives four lines.
  // The last two indexes lie past the end and must empty s, which still holds "three" from the
  // step before.
  const char16_t* lines[] = {u"zero", u"one", u"two", u"three", u"", u""};
  for (int i = 0; i < 6; ++i) {
    u.GetSourceLine(i, s);
    EXPECT_EQ(s, lines[i]) << i;
  }
  u.GetSourceLine(-1, s);
  EXPECT_EQ(s, u"");
}
