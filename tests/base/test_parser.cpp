/*
 * Exercises a text scanner, TStringParser, and a few character classification helpers against
 * fixed expectations. Most tests are tables: a row gives the input and the results wanted, a
 * parser is built for that row, a reader runs, and both its value and GetRest() are compared, so
 * how much text was consumed is checked as strictly as what was returned. Positions count from 1
 * and line numbers from 0. Number readers have a lenient mode, which yields 0 when no number is
 * found, and a strict mode, which throws EConvertError. Inputs that probe the end of the text
 * mostly go through Exact, so an over-read shows up in a sanitizer build.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "base/htutils_parser.h"

using namespace ht;

namespace {

// A string whose heap buffer holds exactly the text and its terminator, so
// that AddressSanitizer reports any read beyond the terminator. Short texts
// are padded in front with blanks (which every number reader skips) to get
// past the small-string buffer.
WString Exact(WStringView text, bool pad = false) {
  // Appending can leave s with spare capacity, which would hide a read past the terminator.
  // Building a second string from the iterator range sizes its buffer from the final length, so
  // returning s directly would weaken the check.
  WString s;
  if (pad) s.assign(16, u' ');
  s.append(text);
  WString exact(s.begin(), s.end());
  return exact;
}

// Failure messages are streamed as narrow text, so the wide input is converted before it is used
// to label a table row.
std::string U8(WStringView s) { return WideToUtf8(s); }

std::bitset<256> CharSet(std::string_view chars) {
  std::bitset<256> set;
  // Plain char may be signed. Without the cast, a byte above 0x7F would turn into a huge index and
  // bitset::set would throw.
  for (char c : chars) set.set(static_cast<unsigned char>(c));
  return set;
}

// Expects the strict-number error with its exact message.
template <class F>
void ExpectIncorrectNumber(F&& read, const std::string& what) {
  // ADD_FAILURE runs only if read() returns normally. An exception of another type is not caught
  // here and reaches gtest, which fails the test as well.
  try {
    read();
    ADD_FAILURE() << "no error for " << what;
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Incorrect number") << what;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Cursor
// ---------------------------------------------------------------------------

TEST(StringParser, EmptyTextIsAtEndEverywhere) {
  // A default-constructed scanner has to behave like one over an empty text: nothing moves it,
  // peeking yields 0, and its position is 1, which is both the start and the end.
  TStringParser p;
  EXPECT_TRUE(p.Eof());
  EXPECT_EQ(p.CurrentChar(), 0);
  EXPECT_EQ(p.NextChar(), 0);
  EXPECT_EQ(p.Position(), 1);
  EXPECT_EQ(p.LineNumber(), 0);
  EXPECT_EQ(p.IndexOfChar(u'a'), 0);
  p.Advance(5).Advance(-5).SkipBlanks().SkipTo(u'x');
  EXPECT_EQ(p.Position(), 1);
  EXPECT_FALSE(p.MatchText("a"));
  EXPECT_EQ(p.GetRest(), u"");
  // The string is filled with junk before a read so that an empty result proves the reader cleared
  // its output, even with nothing to read.
  WString s = u"junk";
  p.ReadToken(s, true);
  EXPECT_EQ(s, u"");
  s = u"junk";
  EXPECT_FALSE(p.ReadArgument(s));
  EXPECT_EQ(s, u"");
  p.ReadWord(s);
  EXPECT_EQ(s, u"");
  p.ReadLine(s);
  EXPECT_EQ(s, u"");
  p.TrimEnd();
  EXPECT_TRUE(p.Eof());
}

TEST(StringParser, CursorMovesAndCounts) {
  TStringParser p(Exact(u"ab\ncd\nef  gh, ij"));
  EXPECT_EQ(p.CurrentChar(), u'a');
  EXPECT_EQ(p.PeekChar(), u'b');
  EXPECT_EQ(p.NextChar(), u'b');
  EXPECT_EQ(p.Position(), 2);
  EXPECT_EQ(p.IndexOfChar(u'b'), 1);   // the cursor itself counts as 1
  // The result is relative to the cursor, not to the text: the cursor is at position 2 and 'd' at
  // position 5, so the answer is 5 - 2 + 1 = 4. That leaves 0 free to mean "not found".
  EXPECT_EQ(p.IndexOfChar(u'd'), 4);
  EXPECT_EQ(p.IndexOfChar(u'z'), 0);
  EXPECT_EQ(p.Position(), 2);          // IndexOfChar does not move
  p.SkipTo(u'e');
  EXPECT_EQ(p.Position(), 7);
  // Two line feeds lie before position 7, and the first line is number 0.
  EXPECT_EQ(p.LineNumber(), 2);
  // Advance(2) goes from position 7 to 9, the first of two blanks, and SkipBlanks then stops at
  // 'g' in position 11. Both calls return the parser, so they can be chained.
  p.Advance(2).SkipBlanks();
  EXPECT_EQ(p.CurrentChar(), u'g');
  EXPECT_EQ(p.GetRest(), u"gh, ij");
  EXPECT_EQ(p.RestView(), u"gh, ij");
  // Moves that overshoot are clamped instead of failing: backwards to 1, forwards to one past the
  // last character, here 16 + 1 = 17. At that end position NextChar returns 0 and stays put.
  p.Advance(-100);
  EXPECT_EQ(p.Position(), 1);
  p.Advance(1000);
  EXPECT_TRUE(p.Eof());
  EXPECT_EQ(p.Position(), 17);
  EXPECT_EQ(p.PeekChar(0), 0);
  EXPECT_EQ(p.NextChar(), 0);
  EXPECT_EQ(p.Position(), 17);
  // A new text must also reset the cursor, which is still at 17 here, far beyond the three new
  // characters.
  p.SetText(u"xyz");
  EXPECT_EQ(p.Position(), 1);
  EXPECT_EQ(p.CurrentChar(), u'x');
}

TEST(StringParser, NulIsAnOrdinaryCharacter) {
  // The explicit length is needed because construction from the bare literal would stop at the
  // first NUL. Since peeking at the end also yields 0, a zero character does not prove that the
  // text is finished; Eof() does.
  const WString text(u"a\0b\0 c", 6);
  TStringParser p(text);
  EXPECT_EQ(p.IndexOfChar(u'c'), 6);
  p.SkipTo(u'b');
  EXPECT_EQ(p.Position(), 3);
  WString s;
  p.ReadUntil(u'c', s, false);
  EXPECT_EQ(s, WString(u"b\0 ", 3));
  p.SetText(text);
  p.ReadLine(s);
  EXPECT_EQ(s, text);
  EXPECT_TRUE(p.Eof());
}

TEST(StringParser, CopiesAndMovesKeepTheirPosition) {
  // Long enough to live on the heap, and short (in the string's own buffer):
  // a copied or moved scanner must point into its own text.
  for (WString text : {WString(u"0123456789abcdefghijklmnop"), WString(u"0123")}) {
    TStringParser a(text);
    a.Advance(3);
    TStringParser b(a);
    // Measured against b's own buffer: if the copy had kept a's pointer, this difference would not
    // be 3.
    EXPECT_EQ(b.CurrentPtr() - b.Text().data(), 3);
    EXPECT_EQ(b.CurrentChar(), u'3');
    TStringParser c(std::move(b));
    EXPECT_EQ(c.CurrentChar(), u'3');
    // A moved-from scanner reads as finished, so it cannot go on scanning text it no longer owns.
    EXPECT_TRUE(b.Eof());
    TStringParser d;
    d = c;
    d.NextChar();
    // For the short text, index 4 equals its length. Indexing a string there gives the terminator
    // 0, which is also what CurrentChar returns at the end, so one check serves both lengths.
    EXPECT_EQ(d.CurrentChar(), text[4]);
    EXPECT_EQ(c.CurrentChar(), u'3');
    TStringParser e;
    e = std::move(d);
    EXPECT_EQ(e.Position(), 5);
    EXPECT_EQ(e.GetRest(), text.substr(4));
  }
  // Unlike the value copies above, copying this handle shares one scanner: advancing through other
  // by 2 moves shared from 's' to 'a'.
  IHtStringParser shared = TStringParser::Create(u"shared");
  IHtStringParser other = shared;
  other->Advance(2);
  EXPECT_EQ(shared->CurrentChar(), u'a');
}

TEST(StringParser, MatchText) {
  TStringParser p(u"</SCRIPT>x");
  // Only the scanned text is folded to lower case, so a keyword containing capitals cannot match
  // even identical text. Matching never moves the cursor, which is why successive checks here all
  // start from position 1.
  EXPECT_TRUE(p.MatchText("</script>"));
  EXPECT_TRUE(p.MatchText(u"</scr"));
  EXPECT_FALSE(p.MatchText("</SCRIPT>"));      // the keyword is given in lower case
  EXPECT_FALSE(p.MatchText(""));
  EXPECT_FALSE(p.MatchText("</script>xy"));    // longer than the rest
  EXPECT_EQ(p.Position(), 1);
  TStringParser q(u"\u0130x");                  // non-ASCII letters are not folded
  EXPECT_FALSE(q.MatchText("ix"));
}

TEST(StringParser, TrimEnd) {
  // The advance field is the move made before trimming, and position is where the cursor must be
  // afterwards. For "ab   " the cursor starts at position 4, the text shrinks to two characters,
  // and the cursor is pulled back to 2 + 1 = 3.
  struct Case { const char16_t* text; int advance; const char16_t* after; int position; };
  const Case cases[] = {
      {u"abc \r\n", 1, u"abc", 2},
      {u"abc \r\n", 6, u"abc \r\n", 7},   // at the end: nothing happens
      {u" \r\n", 0, u" ", 1},              // the first character stays
      {u"ab   ", 3, u"ab", 3},            // cursor in the trimmed tail: clamped to the end
      {u"a\tb\t", 0, u"a\tb\t", 1},        // tabs are kept
  };
  for (const auto& c : cases) {
    TStringParser p(c.text);
    p.Advance(c.advance);
    p.TrimEnd();
    EXPECT_EQ(p.Text(), c.after) << U8(c.text);
    EXPECT_EQ(p.Position(), c.position) << U8(c.text);
    // Subtracting 1 turns the 1-based position into a string offset. An offset equal to the length
    // is valid for substr and gives an empty rest.
    EXPECT_EQ(p.GetRest(), WString(c.after).substr(size_t(c.position - 1))) << U8(c.text);
  }
}

// ---------------------------------------------------------------------------
// Delimited reads
// ---------------------------------------------------------------------------

TEST(StringParser, ReadLine) {
  // CR LF counts as one line end, while a lone CR or a lone LF counts as one each. The run after
  // "three" therefore closes that line and then gives two empty ones before "last".
  TStringParser p(Exact(u"one\r\ntwo\rthree\n\n\r\nlast"));
  std::vector<WString> lines;
  WString s;
  while (!p.Eof()) {
    p.ReadLine(s);
    lines.push_back(s);
  }
  EXPECT_EQ(lines, (std::vector<WString>{u"one", u"two", u"three", u"", u"", u"last"}));
}

TEST(StringParser, ReadToken) {
  // A token ends before the next delimiter or blank, which stays unread. Taking the first
  // character unconditionally is what lets a read that starts on a delimiter move on: from "(1,2)"
  // the tokens are "(1", ",2" and ")".
  TStringParser p(u"  rgba(1,2) \t x\ty");
  WString s;
  p.ReadToken(s, true);
  EXPECT_EQ(s, u"rgba");
  p.ReadToken(s, false);   // the first character is taken whatever it is
  EXPECT_EQ(s, u"(1");
  p.ReadToken(s, false);
  EXPECT_EQ(s, u",2");
  p.ReadToken(s, false);
  EXPECT_EQ(s, u")");
  p.ReadToken(s, false);
  EXPECT_EQ(s, u" ");
  p.ReadToken(s, true);
  EXPECT_EQ(s, u"x");
  p.ReadToken(s, true);
  EXPECT_EQ(s, u"y");
  EXPECT_TRUE(p.Eof());
}

TEST(StringParser, ReadArgument) {
  // A name in front of the parenthesis comes back as an argument of its own, blanks after a comma
  // are kept, and text after the closing parenthesis is not returned.
  struct Case { const char16_t* text; std::vector<WString> args; };
  const Case cases[] = {
      {u"(10, 20)", {u"10", u" 20"}},
      {u"rgba(#00ff00, 1)x", {u"rgba", u"#00ff00", u" 1"}},
      {u"(a,,b)", {u"a", u"", u"b"}},
      {u"()", {}},
      {u"(", {u""}},       // an open parenthesis at the end: one empty argument
      {u"  ", {}},
      {u"(10,", {u"10", u""}},
  };
  for (const auto& c : cases) {
    TStringParser p(Exact(c.text));
    std::vector<WString> got;
    WString s;
    // The guard caps the loop, so a reader that never reported the end would fail the comparison
    // instead of hanging. The final call, the one returning false, must also leave s empty.
    for (int guard = 0; guard < 10 && p.ReadArgument(s); ++guard) got.push_back(s);
    EXPECT_EQ(got, c.args) << U8(c.text);
    EXPECT_EQ(s, u"") << U8(c.text);
  }
}

TEST(StringParser, ReadUntil) {
  // The trim flag also decides what happens to the delimiter. With it the delimiter is consumed ("
  // x  , y" leaves " y"); without it the delimiter remains (",,a,b" leaves ",b"). Since leading
  // delimiters go into the result, an untrimmed caller has to step over the delimiter before
  // reading the next piece.
  struct Case { const char16_t* text; bool trim; const char16_t* s; const char16_t* rest; };
  const Case cases[] = {
      {u",,a,b", false, u",,a", u",b"},            // leading delimiters stay in S
      {u"  x  , y", true, u"x", u" y"},
      {u"  x  ", true, u"x", u""},                 // no delimiter: the rest, trimmed
      {u"abc", false, u"abc", u""},
      {u" ,,", true, u",,", u""},                  // only delimiters
      {u"   ", true, u"", u""},
  };
  for (const auto& c : cases) {
    TStringParser p(Exact(c.text));
    WString s = u"junk";
    p.ReadUntil(u',', s, c.trim);
    EXPECT_EQ(s, c.s) << U8(c.text);
    EXPECT_EQ(p.GetRest(), c.rest) << U8(c.text);
  }
}

TEST(StringParser, ReadUntilCharSet) {
  // The set covers codes 0 to 255 only, so a character must be range-checked before the lookup.
  // Truncating U+013B to its low byte 0x3B would wrongly stop at it.
  const auto set = CharSet(";:");
  // U+013B has ';' as its low byte but is outside the set's range.
  TStringParser p(u"  a\u013Bb:c;d");
  WString s;
  p.ReadUntilCharSet(set, s);
  EXPECT_EQ(s, u"a\u013Bb");
  EXPECT_EQ(p.CurrentChar(), u':');
  // The reader stops on the delimiter without consuming it, so the caller steps past it before the
  // next read.
  p.NextChar();
  p.ReadUntilCharSet(set, s);
  EXPECT_EQ(s, u"c");
  p.NextChar();
  p.ReadUntilCharSet(set, s);
  EXPECT_EQ(s, u"d");
  EXPECT_TRUE(p.Eof());
}

TEST(StringParser, ReadOperand) {
  // An operator character ends an operand only outside brackets and quotes: in "a[b=c]>1" the '='
  // is part of the operand and '>' ends it. Surrounding quotes and a leading '@' are stripped and
  // reported through the flags.
  struct Case { const char16_t* text; const char16_t* s; bool quoted; bool attribute; const char16_t* rest; };
  const Case cases[] = {
      {u"@href='x'", u"href", false, true, u"='x'"},
      {u"'a b=c'!=x", u"a b=c", true, false, u"!=x"},
      {u"\"q\"", u"q", true, false, u""},
      {u"a[b=c]>1", u"a[b=c]", false, false, u">1"},
      {u"f('x]')<2", u"f('x]')", false, false, u"<2"},
      {u"\tname =1", u"name", false, false, u" =1"},
      {u"'", u"", true, false, u""},               // a lone quote
      {u"'abc", u"ab", true, false, u""},          // unterminated: both ends go
      {u"", u"", false, false, u""},
  };
  for (const auto& c : cases) {
    TStringParser p(Exact(c.text));
    WString s = u"junk";
    // The flags start at the opposite of what most rows expect for quoted, proving that it is
    // written on each call. The attribute flag must start false, because the reader does not clear
    // it.
    bool quoted = true;
    bool attribute = false;
    p.ReadOperand(s, quoted, attribute);
    EXPECT_EQ(s, c.s) << U8(c.text);
    EXPECT_EQ(quoted, c.quoted) << U8(c.text);
    EXPECT_EQ(attribute, c.attribute) << U8(c.text);
    EXPECT_EQ(p.GetRest(), c.rest) << U8(c.text);
  }
  // IsAttribute is only ever set, never cleared.
  TStringParser p(u"plain");
  WString s;
  bool quoted = false;
  bool attribute = true;
  p.ReadOperand(s, quoted, attribute);
  EXPECT_TRUE(attribute);
}

TEST(StringParser, ReadWord) {
  // In each row the words joined together give back the whole text, so blanks and punctuation are
  // never dropped. A blank or punctuation mark normally opens the next word, and CJK characters
  // can stand as words of their own because such text has no blanks to break at.
  struct Case { const char16_t* text; std::vector<WString> words; };
  const Case cases[] = {
      {u"well-known words", {u"well", u"-known", u" words"}},
      {u"a b", {u"a", u" b"}},
      {u"and/or", {u"and", u"/or"}},
      {u"\u4E2D\u6587\u5B57", {u"\u4E2D", u"\u6587", u"\u5B57"}},
      {u"abc\u4E2D,", {u"abc\u4E2D,"}},
      {u"\u4E2D\u6587) ok", {u"\u4E2D\u6587)", u" ok"}},   // the punctuation pulls its CJK character along
      {u"end\u4E2D", {u"end", u"\u4E2D"}},           // CJK at the very end, nothing after it
      {u"--  x", {u"-", u"-  x"}},
      {u"   ", {u"   "}},
  };
  for (const auto& c : cases) {
    TStringParser p(Exact(c.text));
    std::vector<WString> got;
    WString s;
    for (int guard = 0; guard < 20 && !p.Eof(); ++guard) {
      p.ReadWord(s);
      got.push_back(s);
    }
    EXPECT_EQ(got, c.words) << U8(c.text);
  }
}

// ---------------------------------------------------------------------------
// Numbers
// ---------------------------------------------------------------------------

TEST(StringParserNumbers, ReadInteger) {
  // The reader stops before a digit that would exceed the 32-bit maximum 2147483647, so
  // "2147483648" gives 214748364 and leaves "8" unread. A lenient 0 can mean "no number", and the
  // rest shows how far the reader got.
  struct Case { const char16_t* text; int32_t value; const char16_t* rest; };
  const Case cases[] = {
      {u" , -42px", -42, u"px"},
      {u"2147483648", 214748364, u"8"},
      {u"+7", 7, u""},
      {u"-+7", 0, u"+7"},          // one sign only
      {u"x", 0, u"x"},
      {u",,1", 0, u",1"},          // one comma only
      {u"-", 0, u""},
      {u"  ", 0, u""},
  };
  for (const auto& c : cases) {
    TStringParser p(Exact(c.text, true));
    EXPECT_EQ(p.ReadInteger(), c.value) << U8(c.text);
    EXPECT_EQ(p.GetRest(), c.rest) << U8(c.text);
  }
  TStringParser strict(u"  -x");
  // Blanks and the sign are consumed before the strict check finds no digit, so the cursor is on
  // 'x' when the error is thrown.
  strict.SetStrict(true);
  ExpectIncorrectNumber([&] { strict.ReadInteger(); }, "-x");
  EXPECT_EQ(strict.CurrentChar(), u'x');   // the cursor stays where the check failed
}

TEST(StringParserNumbers, ReadDigitHexBinary) {
  // ReadDigit subtracts '0' from whatever character it finds: 'a' gives 97 - 48 = 49. ReadHex
  // keeps the low 64 bits, so the 17-digit row loses its top digit and ends as -15. ReadHex and
  // ReadBinary accept the "+-" pair that ReadDigit does not.
  struct Case { const char16_t* text; int64_t digit, hex, binary; const char16_t* digitRest; };
  const Case cases[] = {
      {u"7f", 7, 0x7F, 0, u"f"},
      {u"-1011z", -1, -0x1011, -11, u"011z"},
      {u"+-10", '-' - '0', -0x10, -2, u"10"},       // ReadDigit takes one sign; '-' is then its "digit"
      {u"a", 49, 0xA, 0, u""},                      // any character is a "digit"
      {u", 1", 1, 1, 0, u""},                       // ReadBinary does not skip the comma
      {u"FFFFFFFFFFFFFFFF1", 'F' - '0', int64_t(0xFFFFFFFFFFFFFFF1ull), 0, u"FFFFFFFFFFFFFFF1"},
      {u"-", 0, 0, 0, u""},
      {u"", 0, 0, 0, u""},
  };
  for (const auto& c : cases) {
    TStringParser p(Exact(c.text, true));
    EXPECT_EQ(p.ReadDigit(), c.digit) << U8(c.text);
    EXPECT_EQ(p.GetRest(), c.digitRest) << U8(c.text);
    // Setting the text again rewinds the cursor, so the three readers all start from the same
    // input.
    p.SetText(Exact(c.text, true));
    EXPECT_EQ(p.ReadHex(), c.hex) << U8(c.text);
    p.SetText(Exact(c.text, true));
    EXPECT_EQ(p.ReadBinary(), c.binary) << U8(c.text);
  }
  TStringParser strict(u"x");
  strict.SetStrict(true);
  ExpectIncorrectNumber([&] { strict.ReadDigit(); }, "x");
}

TEST(StringParserNumbers, ReadFloat) {
  // Seven decimals count towards the value; further ones are consumed but dropped, so
  // "3.14159265358x" leaves only "x". In the integer part, by contrast, digits past the bound stay
  // unread.
  struct Case { const char16_t* text; double value; const char16_t* rest; };
  const Case cases[] = {
      {u"3.14159265358x", 3.1415926, u"x"},
      {u", -2.5", -2.5, u""},
      {u"+-.5", -0.5, u""},
      {u"1e3", 1, u"e3"},                 // no exponent
      {u"99999999999", 999999999, u"99"},  // the digit past the bound ends the integer part
      {u"5.", 5, u""},
      {u".", 0, u""},
      {u"abc", 0, u"abc"},
  };
  for (const auto& c : cases) {
    TStringParser p(Exact(c.text, true));
    EXPECT_DOUBLE_EQ(p.ReadFloat(), c.value) << U8(c.text);
    EXPECT_EQ(p.GetRest(), c.rest) << U8(c.text);
  }
}

TEST(StringParserNumbers, ReadNumber) {
  // Here the integer part may outgrow 32 bits and an exponent is applied: "15e-1" is 15 / 10 =
  // 1.5. An 'e' is consumed only when a sign or digit follows, which keeps units such as "em"
  // intact for the caller.
  struct Case { const char16_t* text; double value; const char16_t* rest; };
  const Case cases[] = {
      {u"1.5e3", 1500, u""},
      {u"1e40", 1, u""},                 // exponent consumed and ignored
      {u"2147483648", 2147483648.0, u""},
      {u"12345678901234567890", 12345678901234567890.0, u""},
      {u"15e-1", 1.5, u""},
      {u"1.25E+2px", 125, u"px"},
      {u"1e", 1, u"e"},                  // an 'e' without exponent stays
      {u"1em", 1, u"em"},
      {u"1e+", 1, u""},                  // sign with no digits: exponent 0
      {u", -.5", -0.5, u""},
      {u"0.123456789", 0.1234567, u""},
      {u"5.", 5, u""},
      {u"-", 0, u""},
      {u".", 0, u""},
      {u"+", 0, u""},
      {u"x1", 0, u"x1"},
  };
  for (const auto& c : cases) {
    TStringParser p(Exact(c.text, true));
    EXPECT_DOUBLE_EQ(p.ReadNumber(), c.value) << U8(c.text);
    EXPECT_EQ(p.GetRest(), c.rest) << U8(c.text);
  }
  // A fraction after hundreds of integer digits must not overflow the value.
  TStringParser huge(u"1" + WString(308, u'0') + u".1234567");
  // The text is 1e308, close to the largest double of about 1.8e308. Scaling the value by ten for
  // each fraction digit and dividing afterwards would reach infinity.
  const double v = huge.ReadNumber();
  EXPECT_TRUE(std::isfinite(v));
  // Dividing by 1e308 makes the tolerance relative, which leaves room for rounding built up over
  // hundreds of digits.
  EXPECT_NEAR(v / 1e308, 1.0, 1e-12);
  EXPECT_TRUE(huge.Eof());
}

TEST(StringParserNumbers, ReadNumberStrict) {
  struct Good { const char16_t* text; double value; };
  // Strict mode does apply the exponent 40 that lenient mode ignores. "0e999" must give 0: a power
  // of ten that large is infinite as a double, and zero times infinity would be NaN.
  const Good good[] = {{u"1e40", 1e40}, {u"0.5", 0.5}, {u"-0", 0}, {u"10e-2", 0.1}, {u"0e999", 0}};
  for (const auto& c : good) {
    TStringParser p(Exact(c.text, true));
    p.SetStrict(true);
    EXPECT_DOUBLE_EQ(p.ReadNumber(), c.value) << U8(c.text);
  }
  // Strict numbers need a digit on both sides of the point, at least one exponent digit, and no
  // extra leading zero. Leading blanks remain acceptable, as the padded good rows show.
  for (const char16_t* bad : {u"01", u".5", u"5.", u"", u"-", u"+x", u"1e+", u"1.e2"}) {
    TStringParser p(Exact(bad, true));
    p.SetStrict(true);
    ExpectIncorrectNumber([&] { p.ReadNumber(); }, U8(bad));
  }
}

TEST(StringParserNumbers, ReadIntOrFloat) {
  // The result says which output to use: i when true, f when false. The digits must fit a positive
  // 64-bit integer before the sign counts, so "-9223372036854775808" comes back as a float
  // although int64_t could hold it. In "12..3" the double dot ends the integer and is left unread.
  struct Case { const char16_t* text; bool isInt; int64_t i; long double f; const char16_t* rest; };
  const Case cases[] = {
      {u"2147483648", true, 2147483648LL, 0, u""},
      {u"9223372036854775807", true, std::numeric_limits<int64_t>::max(), 0, u""},
      {u"9223372036854775808", false, 0, 9223372036854775808.0L, u""},
      {u"-9223372036854775808", false, 0, -9223372036854775808.0L, u""},
      {u"12..3", true, 12, 0, u"..3"},
      {u"+-7;", true, -7, 0, u";"},
      {u"1.5", false, 0, 1.5L, u""},
      {u"1.123456789", false, 0, 1.123456789L, u""},
      {u"0.000123456", false, 0, 0.000123456L, u""},
      {u"0.1234567890123456789", false, 0, 0.123456789012345678L, u""},  // 18 digits used
      {u"2e3", false, 0, 2000.0L, u""},
      {u"1e300", false, 0, 1.0L, u""},                // not applied from 300 on
      {u"1e299", false, 0, 1e299L, u""},
      {u"1.", false, 0, 1.0L, u""},
      {u"1e", true, 1, 0, u"e"},
      {u", 1", true, 0, 0, u", 1"},                   // no comma skipping here
      {u"", true, 0, 0, u""},
      {u"-", true, 0, 0, u""},
  };
  for (const auto& c : cases) {
    TStringParser p(Exact(c.text, true));
    int64_t i = -1;
    long double f = -1;
    EXPECT_EQ(p.ReadIntOrFloat(i, f), c.isInt) << U8(c.text);
    // Only the selected output is compared. Floats are checked as a ratio because the expected
    // values run from about 1e-4 to 1e299, where one absolute tolerance would not fit; no float
    // row expects 0, so the division is valid.
    if (c.isInt)
      EXPECT_EQ(i, c.i) << U8(c.text);
    else
      EXPECT_NEAR(double(f / c.f), 1.0, 1e-15) << U8(c.text);
    EXPECT_EQ(p.GetRest(), c.rest) << U8(c.text);
  }
  for (const char16_t* bad : {u"", u"01", u"1.", u"-", u"1.x"}) {
    TStringParser p(Exact(bad, true));
    p.SetStrict(true);
    int64_t i;
    long double f;
    ExpectIncorrectNumber([&] { p.ReadIntOrFloat(i, f); }, U8(bad));
  }
}

// Every reader on truncated text ending right after a prefix of a number or a
// delimiter: nothing may read past the terminator (checked by the sanitizer
// build through the exact-size buffers) and the cursor never passes the end.
TEST(StringParserNumbers, TruncatedInputsStayInBounds) {
  const char16_t* texts[] = {u"1e", u"1E-", u"-", u"+", u".", u"1.", u"+-", u",", u"0", u"1..", u"9e+",
                             u"'", u"@", u"[", u"\u4E2D", u"a\r", u"(", u"12345678901234567890123e"};
  using Reader = std::function<void(TStringParser&)>;
  WString s;
  int64_t i;
  long double f;
  bool b1, b2;
  // The values read are discarded; what matters is where the cursor ends and that no read leaves
  // the buffer. The lambdas that need outputs share the variables above by reference.
  const Reader readers[] = {
      [](TStringParser& p) { p.ReadInteger(); },
      [](TStringParser& p) { p.ReadDigit(); },
      [](TStringParser& p) { p.ReadHex(); },
      [](TStringParser& p) { p.ReadBinary(); },
      [](TStringParser& p) { p.ReadFloat(); },
      [](TStringParser& p) { p.ReadNumber(); },
      [&](TStringParser& p) { p.ReadIntOrFloat(i, f); },
      [&](TStringParser& p) { p.ReadToken(s, true); },
      [&](TStringParser& p) { p.ReadArgument(s); },
      [&](TStringParser& p) { p.ReadUntil(u',', s, true); },
      [&](TStringParser& p) { p.ReadUntil(u',', s, false); },
      [&](TStringParser& p) { p.ReadOperand(s, b1, b2); },
      [&](TStringParser& p) { p.ReadWord(s); },
      [&](TStringParser& p) { p.ReadLine(s); },
      [&](TStringParser& p) { p.ReadUntilCharSet(CharSet(")"), s); },
  };
  // Unpadded, the reader starts directly on the truncated piece; padded, the text lies in a heap
  // buffer where an over-read can be detected. The longest padded text has 16 + 24 = 40
  // characters, so 40 steps suffice even at one character per step.
  for (bool pad : {false, true}) {
    for (const char16_t* text : texts) {
      for (const auto& read : readers) {
        TStringParser p(Exact(text, pad));
        // Read until the reader stops making progress; each step stays in bounds.
        for (int step = 0; step < 40; ++step) {
          const int before = p.Position();
          read(p);
          // A fatal assertion, because reading on with a cursor beyond the end would touch memory
          // outside the text.
          ASSERT_LE(p.CurrentPtr(), p.EndPtr()) << U8(text);
          // A reader facing a character it does not accept may leave the cursor alone, so an
          // unchanged position ends the loop.
          if (p.Position() == before) break;
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Character classes
// ---------------------------------------------------------------------------

TEST(CharClasses, GetCharClass) {
  // The rows show 0 for letters, 1 for blanks, punctuation and CJK, 2 for ASCII digits and 3 for
  // Hebrew and Arabic. Many sit on range edges, such as 0xFB1C against 0xFB1D. The Arabic digit
  // U+0660 belongs to class 3, not 2.
  struct Case { char16_t c; int cls; };
  const Case cases[] = {
      {u'a', 0},      {u'Z', 0},      {u'5', 2},      {u'-', 1},      {u' ', 1},      {0x0000, 1},
      {u'@', 1},      {u'[', 1},      {u'`', 1},      {u'{', 1},      {u'~', 1},      {0x007F, 0},
      {0x05D0, 3},    {0x0627, 3},    {0x0660, 3},    {0x0750, 3},    {0x08A0, 3},    {0x0700, 0},
      {0xFB1D, 3},    {0xFDFF, 3},    {0xFE70, 3},    {0xFE8D, 3},    {0xFEFF, 3},    {0xFB1C, 1},
      {0x00E9, 0},    {0x2000, 0},    {0x2001, 1},    {0x4E2D, 1},    {0xFF00, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(GetCharClass(c.c), c.cls) << std::hex << unsigned(c.c);
  // Evaluated at compile time, so GetCharClass has to remain constexpr.
  static_assert(GetCharClass(u'x') == 0);
}

TEST(CharClasses, ArabicMarksAndCJK) {
  int marks = 0;
  // The counter is wider than char16_t on purpose: a 16-bit one would wrap from 0xFFFF to 0 and
  // the loop would never end. The total of 9 matches the run from 0x064B to 0x0653 inclusive.
  for (unsigned c = 0; c < 0x10000; ++c) marks += IsArabicMark(char16_t(c));
  EXPECT_EQ(marks, 9);
  EXPECT_TRUE(IsArabicMark(0x064B));
  EXPECT_TRUE(IsArabicMark(0x0653));
  EXPECT_FALSE(IsArabicMark(0x0654));
  // The samples sit on block edges: U+4E00 and U+9FFF bound the unified ideographs, U+F900 opens
  // the compatibility ideographs, and U+FB00 lies just past them.
  EXPECT_TRUE(HasCJKChars(u"ab\u4E00"));
  EXPECT_TRUE(HasCJKChars(u"\u9FFF"));
  EXPECT_TRUE(HasCJKChars(u"\uF900"));
  EXPECT_FALSE(HasCJKChars(u"\u3042"));   // kana is not counted here
  EXPECT_FALSE(HasCJKChars(u"\uFB00"));
  EXPECT_FALSE(HasCJKChars(u""));
}
