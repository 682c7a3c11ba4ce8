#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "markup/htmlpars_entities.h"
#include "markup/htmlpars_tokenizer.h"
#include "tests/markup/html_test_util.h"

using namespace ht;

namespace {

using ht::test::U8;
using ht::test::W;

// The token stream as "kind(text)" items; one-character tokens show as the
// character. A quoted value is asked for right after "=", as the parser does.
std::string Tokens(std::string_view source, bool strict = false) {
  THTMLTokenizer t(W(source), strict);
  std::string out;
  for (int guard = 0; guard < 10000; ++guard) {
    bool valueExpected = t.Token().Kind == THtmlTokenKind::tkEquals;
    bool more = t.Next(valueExpected);
    if (!more && t.Eof()) break;
    const THTMLToken& tok = t.Token();
    if (!out.empty()) out += ' ';
    switch (tok.Kind) {
      case THtmlTokenKind::tkTagOpen: out += '<'; break;
      case THtmlTokenKind::tkTagClose: out += '>'; break;
      case THtmlTokenKind::tkSlash: out += '/'; break;
      case THtmlTokenKind::tkEquals: out += '='; break;
      case THtmlTokenKind::tkBlank: out += '_'; break;
      default: {
        static const char* kNames[] = {"?", "N", "_", "T", "<", ">", "/", "=", "Script", "Style",
                                       "Comment", "PI", "CData", "Decl"};
        out += kNames[int(tok.Kind)];
        out += '(' + U8(tok.Text) + ')';
      }
    }
  }
  return out;
}

// Text after the tokenizer decoded it, from a one-token source.
std::string DecodedText(std::string_view source) {
  THTMLTokenizer t(W(source), false);
  std::string out;
  while (t.Next(true)) out += U8(t.Token().Text);
  return out;
}

}  // namespace

TEST(Tokenizer, TokenStreams) {
  struct Case { const char* source; const char* tokens; };
  const Case cases[] = {
      {"<a href=\"x y\" b=c>t</a>", "< N(a) _ N(href) = T(x y) _ N(b) = N(c) > T(t) < / N(a) >"},
      {"  \n<p>", "< N(p) >"},  // leading blanks never form a token
      {"<input disabled value=a&amp;b>", "< N(input) _ N(disabled) _ N(value) = N(a&amp;b) >"},
      {"<a x='1' x='2'>", "< N(a) _ N(x) = T(1) _ N(x) = T(2) >"},
      {"<a \"x\">", "< N(a) _ N(x) >"},  // stray quotes inside a tag are stepped over
      {"<br/>", "< N(br) / >"},
      {"<a href=/x/y>", "< N(a) _ N(href) = / N(x/y) >"},
      {"<DIV Class=q>", "< N(DIV) _ N(Class) = N(q) >"},
      {"<!-- x -->y", "Comment( x ) T(y)"},
      {"<!---->|<!-->|<!--->", "Comment() T(|) Comment() T(|) Comment()"},
      {"<!-- a -- b -->", "Comment( a -- b )"},
      {"<![CDATA[a<b]]>c", "CData(a<b) T(c)"},
      {"<![CDATA[x]]]>", "CData(x])"},
      {"<?xml version=\"1.0\"?>t", "PI(xml version=\"1.0\") T(t)"},
      {"<?php x >y", "PI(php x ) T(y)"},
      {"<!DOCTYPE html><p>", "Decl(DOCTYPE html) < N(p) >"},
      {"<!>x", "Comment() T(x)"},
      {"<script>if(a<b)x();</script>", "< N(script) Script(if(a<b)x();) < / N(script) >"},
      {"<script>\n<!-- x() //-->\n</script>", "< N(script) Script( x() //) < / N(script) >"},
      {"<SCRIPT>a</Script >b", "< N(SCRIPT) Script(a) < / N(Script) _ > T(b)"},
      {"<style>a{}<!-- b{} --></style>", "< N(style) Style(a{} b{} ) < / N(style) >"},
      {"<style><!--a<!--b-->c-->d--></style>", "< N(style) Style(abcd-->) < / N(style) >"},
      {"<script/>x", "< N(script) / > T(x)"},
      {"<script src=a/b>s</script>", "< N(script) _ N(src) = N(a/b) Script(s) < / N(script) >"},
      {"a < b", "T(a ) T(< b)"},
      {"<1", "T(<1)"},
      {"x<", "T(x) T(<)"},
      {"<a <b>", "< N(a) _ < N(b) >"},
  };
  for (const auto& c : cases) EXPECT_EQ(Tokens(c.source), c.tokens) << c.source;
}

// A tag name is read eight characters at a time while eight remain, and
// one at a time after that: each name below ends in the same place when
// the text goes on after the tag and when the tag ends the text, wherever
// the character that ends it falls.
TEST(Tokenizer, TagNamesEndAlikeReadInBlocksOrOneByOne) {
  struct Case { const char* tag; const char* name; };
  const Case cases[] = {
      {"<abc1234:x.y-z_w#%@q rest>", "abc1234:x.y-z_w#%@q"},  // digits and signs continue it
      {"<a/b/c/d/e/f/g/h>", "a/b/c/d/e/f/g/h"},                // a "/" not before ">" too
      {"<abcdefghij/>", "abcdefghij"},                          // one before ">" ends it
      {"<abcdefg/>", "abcdefg"},
      {"<abcdefgh/", "abcdefgh/"},                              // a "/" at the end continues it
      {"<ab\xC3\xA9\xE4\xB8\xAD[x]{y}~^`|\\ z>", "ab\xC3\xA9\xE4\xB8\xAD[x]{y}~^`|\\"},  // everything from "A" up
      {"<abcdefgh\x01x>", "abcdefgh"},                         // a control character ends it
      {"<abcdefghijklmno=x>", "abcdefghijklmno"},
      {"<abcdefghijklmnop\"x>", "abcdefghijklmnop"},
      {"<abcdefghijklmnopq'x>", "abcdefghijklmnopq"},
      {"<a\tb>", "a"},
      {"<abcdefghijklmnopqrstuvw<x>", "abcdefghijklmnopqrstuvw"},
      {"<abcdefghijklmnopqrstuvwx>", "abcdefghijklmnopqrstuvwx"},
      {"<abcdefghijklmnopqrstuvwxy", "abcdefghijklmnopqrstuvwxy"},
  };
  for (const auto& c : cases) {
    for (const char* after : {"", " and some more text after the tag"}) {
      SCOPED_TRACE(std::string(c.tag) + after);
      THTMLTokenizer t(W(std::string(c.tag) + after), false);
      ASSERT_TRUE(t.Next(true));
      ASSERT_EQ(t.Token().Kind, THtmlTokenKind::tkTagOpen);
      t.Next(false);
      EXPECT_EQ(t.Token().Kind, THtmlTokenKind::tkName);
      EXPECT_EQ(U8(t.Token().Text), c.name);
    }
  }
}

TEST(Tokenizer, TextMayHoldNul) {
  WString src = u"a";
  src += u'\0';
  src += u"b<p>";
  THTMLTokenizer t(src, false);
  ASSERT_TRUE(t.Next(true));
  EXPECT_EQ(t.Token().Kind, THtmlTokenKind::tkText);
  EXPECT_EQ(t.Token().Text, WStringView(src).substr(0, 3));
  EXPECT_EQ(t.Token().StartPos, 0);
  EXPECT_EQ(t.Token().EndPos, 6);  // offsets count bytes, two per unit
  ASSERT_TRUE(t.Next(true));
  EXPECT_EQ(t.Token().Kind, THtmlTokenKind::tkTagOpen);
  EXPECT_EQ(t.Token().StartPos, 6);
  EXPECT_EQ(t.Token().EndPos, 8);
}

TEST(Tokenizer, StrictRejectsInvalidTagStart) {
  EXPECT_EQ(Tokens("<p>x</p>", true), "< N(p) > T(x) < / N(p) >");
  // No raw text in XML: the script body is ordinary tokens.
  EXPECT_EQ(Tokens("<script>a</script>", true), "< N(script) > T(a) < / N(script) >");
  try {
    Tokens("a\nb\n<1", true);
    FAIL() << "no exception";
  } catch (const EHtmlParserException& e) {
    EXPECT_STREQ(e.what(), "Invalid tag name 1. Line 2 position 5");
  }
}

TEST(CharacterReferences, Decoding) {
  struct Case { const char* source; const char* text; };
  const Case cases[] = {
      {"a &lt;b&gt; &amp; c", "a <b> & c"},
      {"&copy;|&Copy;|&copy", "\u00A9|&Copy;|&copy"},  // names are case-sensitive; ";" required
      {"&nbsp|&nbsp;x", "\u00A0|\u00A0x"},
      {"&amp x|&ampersand|&quot!", "& x|&ersand|\"!"},  // only the name is consumed
      {"&#65;&#x41;&#97", "AAa"},
      {"&#X41;|&#;|&#x;|&#", "&#X41;|&#;|&#x;|&#"},  // malformed: literal
      {"&#0;|&#xD800;|&#x110000;|&#99999999999;", "\uFFFD|\uFFFD|\uFFFD|\uFFFD"},
      {"&#x1F600;", "\U0001F600"},
      {"&#65abc;", "Aabc;"},
      {"&CounterClockwiseContourIntegral;", "\u2233"},
      {"&fjlig;&acE;", "fj\u223E\u0333"},  // two code points each
      {"&nosuch;|&|a&|&;", "&nosuch;|&|a&|&;"},
      {"&Aacute;&aacute;", "\u00C1\u00E1"},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodedText(c.source), c.text) << c.source;
}

TEST(CharacterReferences, AttributeValueRules) {
  // In a value, a bare name before a letter, digit or "=" stays literal.
  struct Case { const char* value; const char* decoded; };
  const Case cases[] = {
      {"?a=1&amplitude=2&amp;b", "?a=1&amplitude=2&b"},
      {"&amp", "&"},
      {"x&amp=y", "x&amp=y"},
      {"&lt;&#x26;", "<&"},
  };
  for (const auto& c : cases) {
    THTMLTokenizer t(W(std::string("<a v=\"") + c.value + "\">"), false);
    while (t.Next(t.Token().Kind == THtmlTokenKind::tkEquals) && t.Token().Kind != THtmlTokenKind::tkText) {
    }
    EXPECT_EQ(U8(t.Token().Text), c.decoded) << c.value;
    EXPECT_EQ(U8(DecodeCharacterReferences(W(c.value), true)), c.decoded) << c.value;
  }
}

TEST(CharacterReferences, TableAndReverseLookup) {
  auto table = HtmlEntityTable();
  ASSERT_EQ(table.size(), 2125u);
  // Ordered by lower-cased name, the upper-case form first.
  auto key = [](const THtmlEntity& e) {
    WString lower(e.Name);
    for (WChar& c : lower) c = AsciiLower(c);
    return std::make_pair(lower, WString(e.Name));
  };
  EXPECT_TRUE(std::is_sorted(table.begin(), table.end(),
                             [&](const THtmlEntity& a, const THtmlEntity& b) { return key(a) < key(b); }));
  EXPECT_EQ(THtEntityDictionary::Lookup(u"hearts", 6), 0x2665u);
  EXPECT_EQ(THtEntityDictionary::Lookup(u"Hearts", 6), 0u);
  EXPECT_EQ(THtEntityDictionary::Lookup(u"heart", 5), 0u);
  // Every name finds its own record.
  for (const THtmlEntity& e : table) ASSERT_EQ(THtEntityDictionary::Find(e.Name.data(), e.Name.size()), &e);

  struct Case { WChar unit; const char16_t* name; };
  const Case cases[] = {{0x2211, u"Sum"}, {0x20AC, u"euro"}, {0x2665, u"hearts"},
                        {0x2013, nullptr}, {0x00E9, nullptr}, {0x4E2D, nullptr}};
  for (const auto& c : cases) {
    const THtmlEntity* e = THtEntityReverseDictionary::Lookup(c.unit);
    if (!c.name)
      EXPECT_EQ(e, nullptr) << int(c.unit);
    else
      EXPECT_TRUE(e && e->Name == c.name) << int(c.unit);
  }
  // Names of two code points are never written: U+223E has "ac".
  const THtmlEntity* ac = THtEntityReverseDictionary::Lookup(0x223E);
  ASSERT_NE(ac, nullptr);
  EXPECT_EQ(ac->CodePoint2, 0u);
}

TEST(Escaping, HTMLEncode) {
  struct Case { WString in; WString out; };
  const Case cases[] = {
      {u"x", u"x"},
      {u"a<b & c>d", u"a&lt;b &amp; c&gt;d"},
      {u"\u2211", u"&Sum;"},
      {u"\u20AC5", u"&euro;5"},
      {u"\u2013 \u00E9 \u4E2D \"'\t\r\n", u"\u2013 \u00E9 \u4E2D \"'\t\r\n"},
      {WString(u"\u0007\u00A0"), u"&#7;&nbsp;"},
      {u"\U0001F600", u"&#x01F600;"},
      {WString{0xD83D, u'x'}, u"&#x00FFFD;x"},
      {WString{0xDE00}, u"&#x00FFFD;"},
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(HTMLEncode(c.in), c.out) << U8(c.in);
}

TEST(Escaping, AttributeValues) {
  EXPECT_EQ(HTMLEncodeAttr(u"plain"), u"plain");
  EXPECT_EQ(EncodedExtraLength(u"plain"), 0);
  const WString v = u"a\nb\t\"&<>\u00A0\r'";
  EXPECT_EQ(HTMLEncodeAttr(v), u"a&#xA;b&#9;&quot;&amp;&lt;&gt;&nbsp;\r'");
  EXPECT_EQ(XMLEncodeAttr(v), u"a&#xA;b&#9;&quot;&amp;&lt;&gt;&#160;\r'");
  EXPECT_EQ(int(HTMLEncodeAttr(v).size()), int(v.size()) + EncodedExtraLength(v));
  EXPECT_EQ(HTMLEncodeAttr(v, EncodedExtraLength(v)), HTMLEncodeAttr(v));
}

TEST(Tokenizer, BadInputTerminatesWithinBounds) {
  // Every prefix of these inputs is tokenized to the end, in both modes
  // (strict may raise), without looping and without reading out of bounds.
  const char* inputs[] = {
      "<a href=\"x&amp;y\" b='&#x1F600' c=d&e f>t&copy;x</a>",
      "<!-- c -- > --!><![CDATA[ x ]] ]]><?pi ? ?>",
      "<script>a</scr</script ><style><!-- s --></style>",
      "<a =b ==c \"\" '' / =/ />&#12345678901234567890;&#x",
      "<p <q <<>> </ > <!> <! <? <![CDA",
      "&CounterClockwiseContourIntegralX; &ampamp &#x10FFFF; &#1114112;",
  };
  for (const char* input : inputs) {
    WString w = W(input);
    for (size_t n = 0; n <= w.size(); ++n) {
      for (bool strict : {false, true}) {
        try {
          THTMLTokenizer t(w.substr(0, n), strict);
          int steps = 0;
          while (steps++ < 1000 && (t.Next(steps % 2 == 0) || !t.Eof())) {
          }
          EXPECT_LT(steps, 1000) << input << " prefix " << n;
        } catch (const EHtmlParserException&) {
          EXPECT_TRUE(strict);
        }
      }
    }
  }
}
