#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/htdictionary.h"
#include "base/htutils_pool.h"
#include "markup/htmlpars_node.h"
#include "markup/htmlpars_nodelist.h"
#include "markup/htmlpars_parser.h"
#include "markup/htmlpars_tagname.h"
#include "tests/markup/html_test_util.h"

using namespace ht;

namespace {

using ht::test::U8;
using ht::test::W;
using ht::test::Build;
using ht::test::Element;
using ht::test::Html;
using ht::test::Inner;
using ht::test::NewRoot;
using ht::test::Outer;

// Bytes widened one per unit, as text read without knowing its charset.
WString Widen(std::string_view bytes) {
  WString w;
  for (char c : bytes) w += WChar(uint8_t(c));
  return w;
}

std::string Event(const THtmlParser& p) {
  auto attrs = [&] {
    std::string s;
    if (p.Attributes)
      for (int i = 0; i < p.Attributes->Count(); ++i)
        s += ' ' + U8(p.Attributes->GetName(i)) + '=' + U8(p.Attributes->GetValueByIndex(i));
    return s;
  };
  switch (p.EventKind) {
    case THtmlTokenKind::tkName:
      if (p.EndTag) return "</" + U8(p.TagName) + ">";
      return "<" + U8(p.TagName) + attrs() + (p.SelfClosed ? "/>" : ">");
    case THtmlTokenKind::tkText: return "T(" + U8(p.Text) + ")";
    case THtmlTokenKind::tkScript: return "Script" + attrs() + "(" + U8(p.Text) + ")";
    case THtmlTokenKind::tkStyle: return "Style" + attrs() + "(" + U8(p.Text) + ")";
    case THtmlTokenKind::tkComment: return "C(" + U8(p.Text) + ")";
    case THtmlTokenKind::tkProcessing: return "PI(" + U8(p.Text) + ")";
    case THtmlTokenKind::tkCData: return "CData(" + U8(p.Text) + ")";
    case THtmlTokenKind::tkDeclaration: return "Decl(" + U8(p.Text) + ")";
    default: return "?";
  }
}

std::string Events(THtmlParser& p) {
  std::string out;
  for (int guard = 0; guard < 10000 && p.Next(); ++guard) out += (out.empty() ? "" : " ") + Event(p);
  return out;
}

std::string Events(std::string_view source, bool caseSensitive = false) {
  THtmlParser p(W(source));
  p.SetStrict(caseSensitive);
  return Events(p);
}

}  // namespace

TEST(HtmlParser, Events) {
  struct Case { const char* source; const char* events; };
  const Case cases[] = {
      {"<A HREF=x Title=\"y\">", "<a href=x title=y>"},
      {"<input disabled>", "<input disabled=disabled>"},
      {"<a href=/x/y>|<a b=c d=e>", "<a href=/x/y> T(|) <a b=c d=e>"},
      {"<a x=\"1\" x=\"2\">|<a x=\"1\" x>", "<a x=1> T(|) <a x=x>"},
      {"<a x = '1' y=\"\">", "<a x=1 y=>"},
      {"<br/>x</p>", "<br/> T(x) </p>"},
      {"</p x=1>", "</p>"},
      {"<style>p{}</style>x", "Style(p{}) T(x)"},
      {"<script type=text/javascript>a<b</SCRIPT>c", "Script type=text/javascript(a<b) T(c)"},
      {"<script>x()", "Script(x())"},  // unterminated raw text is still delivered
      {"<a href=/>", "<a href=/>"},
      {"<a href=x&amp;y&copy;z>", "<a href=x&y\u00A9z>"},  // unquoted values are decoded too
      {"<a href=\"?a=1&amplitude=2\">", "<a href=?a=1&amplitude=2>"},
      {"<a b=c/>", "<a b=c/>"},
      {"<a <b>", "<a> <b>"},
      {"<!DOCTYPE html><!--c--><?php x?><![CDATA[d]]>", "Decl(DOCTYPE html) C(c) PI(php x) CData(d)"},
      {"a &lt; b<p\n class=x\n>", "T(a < b) <p class=x>"},
      {"</>x", "T(x)"},
      {"</ ><b>x", "<b> T(x)"},  // a "</" without a name leaves no end-tag mark behind
      {"<style>a</style/x>b<p>", "Style(a) T(b) <p>"},
      {"<script>a</SCRIPT\f>b", "Script(a) T(b)"},
      // A "/" in an unquoted value does not empty the element.
      {"<script src=/a.js>if(a<b)x</script>c", "Script src=/a.js(if(a<b)x) T(c)"},
      {"<script src=x/>a<b</script>", "Script src=x/(a<b)"},
      // Many attributes, out of order, with repeated names.
      {"<a q p o n m l k j i h g f e d c b y=1 x=1 x=2 y a>",
       "<a a=a b=b c=c d=d e=e f=f g=g h=h i=i j=j k=k l=l m=m n=n o=o p=p q=q x=1 y=y>"},
      // A name with "{" is lower-cased in the list but kept as read as the
      // value of a bare attribute; names outside the shared set keep theirs.
      {"<P {{Foo}} DATA-Long-Name=1 Class=C>", "<p class=C data-long-name=1 {{foo}}={{Foo}}>"},
      {"<a x=1 X Y=2 y>", "<a x=x y=y>"},
      // Decoded values of several attributes, quoted and not, side by side.
      {"<a w=\"&amp;&amp;&amp;&amp;&amp;&amp;&amp;&amp;&amp;&amp;\" x='&lt;' y=&gt;z v=\"&copy;\">",
       "<a v=\u00A9 w=&&&&&&&&&& x=< y=>z>"},
      // Forms next to the common ones: a "/" or a quote ending an unquoted
      // value, a form feed after "=", a "/" that does not close the tag.
      {"<a b=c/ d>", "<a b=c/ d=d>"},
      {"<a b=c\"d\">", "<a b=cd>"},
      {"<a b=\fc>", "<a b=\fc>"},
      {"<a b / c>", "<a b=b c=c/>"},
      {"<p\f x>", "<p \f=\f x=x>"},
      {"</p\t\n>x", "</p> T(x)"},
      // A tag written into a value by a template: the value ends at the
      // inner quote, the rest of the inner tag gives names and ends the tag.
      {"<a title=\"<x y=\"z\" />\"><b>", "<a title=<x y= z=z/> T(\">) <b>"},
      {"<a x=\"1\"\"y\" 'z'>", "<a x=1 y=y z=z>"},
  };
  for (const auto& c : cases) EXPECT_EQ(Events(c.source), c.events) << c.source;
  // Case-sensitive names keep their case, and the list orders them exactly.
  EXPECT_EQ(Events("<A Title=\"y\" HREF=x>", true), "<A HREF=x Title=y>");
}

// More attributes than a tag read in one pass holds: the tokens read it,
// with the same result.
TEST(HtmlParser, ManyAttributesWithReferences) {
  std::string source = "<a", expected = "<a";
  for (int i = 10; i < 40; ++i) {
    source += " v" + std::to_string(i) + "=\"" + std::to_string(i) + "&amp;\"";
    expected += " v" + std::to_string(i) + "=" + std::to_string(i) + "&";
  }
  for (int n : {16, 17}) {
    SCOPED_TRACE(n);
    // n attributes: cut the source after the n-th.
    size_t cut = 0;
    for (int i = 0; i <= n; ++i) cut = source.find(' ', cut + 1);
    size_t cutExpected = 0;
    for (int i = 0; i <= n; ++i) cutExpected = expected.find(' ', cutExpected + 1);
    EXPECT_EQ(Events(source.substr(0, cut) + ">"), expected.substr(0, cutExpected) + ">");
  }
}

// A tag of up to kMaxAttributes attributes is read in one pass and its
// attributes go straight into the list; with more, the tokens read it and
// the attributes are queued and entered together. Both give the same list:
// names in the list's case and order, of valued repeats the first, a later
// bare one replacing what came before, references decoded, in either case
// mode.
TEST(HtmlParser, OnePassAndTokenReadersListAttributesAlike) {
  const char* const attributes[] = {
      "x=1 X Y=2 y",
      "b=1 a=2 c=3 a=4 B",
      "id=1 class=2 href=3 class data-x=&amp; Data-X=5 DATA-Y='&lt;'",
      "{B} {b}=1 {b} {C}=&copy;",
      "p o n m l k j i h g f e d c b a",
      "ab=1 aa=2 a=3 aab=4 aa AB=5 Aa",
      "title=\"a&lt;b\" alt=&gt;x t=3 T ALT",
      "a_b=1 a-b=2 a=3 aZ=4 a[=5 a`=6",
      // Stray quotes where a name may start or before a "=" are passed over.
      "title=\"<x y=\" z\" w=1",
      "a\"=1 b' '=2 \"c\" 'd'=3 \"'\" e",
      // Values long enough to be lent from the list's block, out of order
      // and repeated; blanks of every kind between attributes.
      "zz=value-one-long a=value-two-long zz=value-three zz a=&amp;value-four b",
      "a=first-long-value  b=second-long-value\tc=3 \n d='fourth &lt; value' e",
  };
  // Sixteen names after every name above ("~" sorts after "{" and the
  // letters), so that the tag has too many attributes for one pass.
  std::string filler;
  for (int i = 10; i < 26; ++i) filler += " ~" + std::to_string(i) + "=" + std::to_string(i);
  for (bool caseSensitive : {false, true}) {
    for (const char* a : attributes) {
      SCOPED_TRACE(std::string(a) + (caseSensitive ? " case kept" : ""));
      const std::string onePass = Events(std::string("<p ") + a + ">", caseSensitive);
      std::string tokens = Events(std::string("<p ") + a + filler + ">", caseSensitive);
      const std::string fillerEvent = filler;
      ASSERT_GE(tokens.size(), fillerEvent.size() + 1);
      EXPECT_EQ(tokens.substr(tokens.size() - 1 - fillerEvent.size(), fillerEvent.size()), fillerEvent);
      tokens.erase(tokens.size() - 1 - fillerEvent.size(), fillerEvent.size());
      EXPECT_EQ(onePass, tokens);
    }
  }
  EXPECT_EQ(Events("<p b=1 a=2 c=3 a=4 B>"), "<p a=2 b=b c=3>");
  EXPECT_EQ(Events("<p {B} {b}=1 {b}>"), "<p {b}={b}>");
  EXPECT_EQ(Events("<p B=1 b A>", true), "<p A=A B=1 b=b>");
}

// Texts and values with references, shorter and longer than the decoding
// buffers the tokenizer keeps from token to token, one after another: each
// decodes whole, also after a long one's buffer was given back.
TEST(HtmlParser, LongDecodedTextsOneAfterAnother) {
  auto run = [](size_t n, char c) { return std::string(n, c); };
  for (size_t n : {size_t(10), size_t(20000), size_t(40000), size_t(100000)}) {
    SCOPED_TRACE(n);
    const std::string text = run(n, 'a') + "&amp;" + run(n, 'b') + "&lt;";
    const std::string decoded = run(n, 'a') + "&" + run(n, 'b') + "<";
    const std::string value = "v&quot;" + run(n, 'c');
    const std::string decodedValue = "v\"" + run(n, 'c');
    std::string many;  // more attributes than a tag read in one pass holds
    for (int i = 0; i < 17; ++i) many += " a" + std::to_string(i) + "=1";
    const std::string source = "<p title=\"" + value + "\">" + text + "</p>" + text + "<p" + many + " title='" +
                               value + "'>x&gt;" + "<p title=" + value + ">" + text;
    std::string sorted;  // the list orders the names: a0, a1, a10, ..., a9, title
    std::vector<std::string> names;
    for (int i = 0; i < 17; ++i) names.push_back("a" + std::to_string(i));
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) sorted += " " + name + "=1";
    const std::string expected = "<p title=" + decodedValue + "> T(" + decoded + ") </p> T(" + decoded + ") <p" +
                                 sorted + " title=" + decodedValue + "> T(x>) <p title=" + decodedValue + "> T(" +
                                 decoded + ")";
    const std::string events = Events(source);
    EXPECT_TRUE(events == expected) << events.substr(0, 200);
  }
}

// A tag cut anywhere before its ">" delivers nothing; cut after it, the
// whole tag.
TEST(HtmlParser, TagsCutAtTheEndOfTheText) {
  const std::string tag = "<p class=\"a&amp;b\" id=x  hidden title='t' />";
  for (size_t n = 2; n < tag.size(); ++n) {  // "<" alone is text
    THtmlParser p(W(tag.substr(0, n)));
    EXPECT_FALSE(p.Next()) << n;
  }
  EXPECT_EQ(Events(tag), "<p class=a&b hidden=hidden id=x title=t/>");
  EXPECT_EQ(Events("</div  >"), "</div>");
}

TEST(HtmlParser, EndOfTextAndPushback) {
  THtmlParser p(u"<a href=\"x");
  EXPECT_FALSE(p.Next());  // a text ending inside a tag delivers nothing

  THtmlParser q(u"<p>t");
  ASSERT_TRUE(q.Next());
  EXPECT_EQ(Event(q), "<p>");
  q.Pushback = true;
  ASSERT_TRUE(q.Next());
  EXPECT_EQ(Event(q), "<p>");
  ASSERT_TRUE(q.Next());
  EXPECT_EQ(Event(q), "T(t)");
  EXPECT_FALSE(q.Next());
  EXPECT_FALSE(q.Next());
}

// Reading in place leaves an event's text in the tokenizer: EventText must
// show the text Next gives, the text must survive a pushback (and reach Text
// when Next returns the event again), and a charset switch must not take it.
TEST(HtmlParser, TextInPlace) {
  const std::string source =
      "<!DOCTYPE html>a &amp; b<!--c--><p>d</p><?x y?><![CDATA[e]]><script>f()</script>g<style>h</style>";
  THtmlParser plain(W(source)), inPlace(W(source));
  while (plain.Next()) {
    ASSERT_TRUE(inPlace.NextInPlace());
    ASSERT_EQ(inPlace.EventKind, plain.EventKind);
    if (plain.EventKind != THtmlTokenKind::tkName) {
      EXPECT_EQ(U8(inPlace.EventText()), U8(plain.Text));
    }
    EXPECT_EQ(U8(plain.EventText()), U8(plain.Text));
    inPlace.Pushback = true;  // the same event once more, in place
    ASSERT_TRUE(inPlace.NextInPlace());
    if (plain.EventKind != THtmlTokenKind::tkName) {
      EXPECT_EQ(U8(inPlace.EventText()), U8(plain.Text));
    }
  }
  EXPECT_FALSE(inPlace.NextInPlace());

  THtmlParser p(u"<p>one</p>");
  ASSERT_TRUE(p.NextInPlace());
  ASSERT_TRUE(p.NextInPlace());
  EXPECT_EQ(p.EventText(), u"one");
  EXPECT_TRUE(p.Text.empty());
  p.Pushback = true;
  ASSERT_TRUE(p.Next());
  EXPECT_EQ(p.Text, u"one");
  EXPECT_EQ(p.EventText(), u"one");

  // Latin-1 read as such, then switched to UTF-8 while a text is current.
  THtmlParser q(Widen("t\xC3\xA9<p>\xC3\xA9"));
  ASSERT_TRUE(q.NextInPlace());
  q.SetEncoding(THtmlEncoding::heUTF8);
  EXPECT_EQ(q.EventText(), (WString{u't', 0xC3, 0xA9}));
  ASSERT_TRUE(q.NextInPlace());
  ASSERT_TRUE(q.NextInPlace());
  EXPECT_EQ(q.EventText(), WString{0xE9});
}

// A parser over a borrowed text reads the caller's characters in place:
// the same events as over its own copy, the caller's text untouched, and a
// charset switch decodes the rest into a text of the parser's own.
TEST(HtmlParser, BorrowedTextIsReadInPlace) {
  struct TCase {
    WString source;
    bool inPlace;  // still the caller's characters at the end
  };
  const TCase cases[] = {
      {W("<!DOCTYPE html><p class=x>a &amp; b<!--c--><script>f()</script>g"), true},
      {u"\uFEFF<p>x", true},                                      // a mark of real Unicode
      {Widen("\xEF\xBB\xBF<p>\xC3\xA9"), false},              // a UTF-8 mark read as three units
      {Widen("<meta charset=windows-1251><p>\xCF\xF0"), false},  // a declaration re-decodes the rest
      {u"<meta charset=utf-8><p>\u00E9 \u4E2D", true},            // real Unicode is not re-decoded
      {WString(), true},
  };
  for (const TCase& c : cases) {
    const WString kept = c.source;
    THtmlParser owned(WString(c.source));
    THtmlParser borrowed(THtBorrowedText{c.source});
    const std::string events = Events(owned);
    EXPECT_EQ(Events(borrowed), events) << events;
    EXPECT_EQ(borrowed.Encoding, owned.Encoding) << events;
    EXPECT_EQ(c.source, kept);
    const WStringView source = borrowed.Tokenizer().Source();
    const bool inPlace = source.data() >= c.source.data() && source.data() <= c.source.data() + c.source.size();
    EXPECT_EQ(inPlace, c.inPlace) << events;
  }
}

TEST(HtmlParser, SourcePosIsTheByteOffsetOfTheLastToken) {
  THtmlParser p(u"ab<p x=1>\u4E2Dd");
  const int32_t expected[] = {0, 16, 18};  // "ab", the ">" of <p>, the text
  for (int32_t pos : expected) {
    ASSERT_TRUE(p.Next());
    EXPECT_EQ(p.SourcePos, pos);
  }
}

TEST(HtmlParser, AttributesAreHandedOver) {
  THtmlParser p(u"<a x=1><b>");
  ASSERT_TRUE(p.Next());
  std::unique_ptr<THtAttributes> taken = std::move(p.Attributes);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->GetValue(u"X"), u"1");
  ASSERT_TRUE(p.Next());
  EXPECT_EQ(Event(p), "<b>");
  EXPECT_EQ(taken->Count(), 1);
}

// Names that come again are copies of the ones made before: every
// spelling still yields its own name, also names that share length and
// first and last characters, across a change of the case mode, and the
// parser keeps no block once it goes.
TEST(HtmlParser, RepeatedAttributeNames) {
  const int64_t live = THtPool::LiveBlocks();
  {
    THtmlParser p(W("<a Data-Nosnippet x=1><a data-nosnippet DATA-NOSNIPPET=2 data-nxsnippet=3>"
                    "<a href=4 HREF=5><b Data-Nosnippet=6 data-nosnippet=7>"));
    ASSERT_TRUE(p.Next());
    EXPECT_EQ(Event(p), "<a data-nosnippet=data-nosnippet x=1>");
    ASSERT_TRUE(p.Next());
    EXPECT_EQ(Event(p), "<a data-nosnippet=data-nosnippet data-nxsnippet=3>");
    ASSERT_TRUE(p.Next());
    EXPECT_EQ(Event(p), "<a href=4>");
    p.SetStrict(true);  // names keep their case from here on
    ASSERT_TRUE(p.Next());
    EXPECT_EQ(Event(p), "<b Data-Nosnippet=6 data-nosnippet=7>");
    p.SetStrict(false);
    EXPECT_EQ(Events(p), "");
  }
  EXPECT_EQ(Events("<p {Ab}><p {aB}>"), "<p {ab}={Ab}> <p {ab}={aB}>");
  EXPECT_EQ(THtPool::LiveBlocks(), live);
}

// Parsers one after another on a thread find the names the ones before
// them read (kept for the thread): each still yields the names in its own
// case mode, a bare name with "{" as read, and names alike in their
// length and first and last characters apart.
TEST(HtmlParser, AttributeNamesOfEarlierParsers) {
  struct Case {
    const char* source;
    bool caseSensitive;
    const char* events;
  };
  const Case cases[] = {
      {"<a Data-Kept-Later {Ab} href=1>", false, "<a data-kept-later=data-kept-later href=1 {ab}={Ab}>"},
      {"<a Data-Kept-Later=\"2\" {Ab}=\"3\">", true, "<a Data-Kept-Later=2 {Ab}=3>"},
      {"<a DATA-KEPT-LATER {aB} HREF=4>", false, "<a data-kept-later=data-kept-later href=4 {ab}={aB}>"},
      {"<a data-kept-letter data-kopt-later=5>", false,
       "<a data-kept-letter=data-kept-letter data-kopt-later=5>"},
      {"<a data-kept-later=\"6\" Data-Kept-Later=\"7\">", true, "<a Data-Kept-Later=7 data-kept-later=6>"},
      {"<a Data-Kept-Later=8 {Ab}=9>", false, "<a data-kept-later=8 {ab}=9>"},
  };
  for (int round = 0; round < 2; ++round)
    for (const Case& c : cases) {
      SCOPED_TRACE(c.source);
      EXPECT_EQ(Events(c.source, c.caseSensitive), c.events);
    }
}

// The page's own tag and attribute names that the parser reads are kept for
// the process: the same name in another document, after the first one and
// its parser went, is the same string, also once its element moved to
// another tree, and it reads and classifies as before. A name too long to
// keep gets one of its own per document (shared within it); the names the
// editor sets are not taken from the kept ones, even one the parser kept.
TEST(HtmlParser, PagesOwnNamesAreKeptForTheProcess) {
  const WString longName = u"x-" + WString(70, u'n');
  const std::string page = "<app:Label Data-Kept-Name=1 app:ATTR=2><span>t</span></app:Label>"
                           "<" + U8(longName) + " " + U8(longName) + "=3></" + U8(longName) + ">"
                           "<" + U8(longName) + "></" + U8(longName) + ">";
  auto first = Build(page);
  auto second = Build(page);
  THtNode* a = first->GetChild(0);
  THtNode* b = second->GetChild(0);
  ASSERT_EQ(a->Tag, u"app:label");
  ASSERT_EQ(b->Tag, u"app:label");
  EXPECT_EQ(a->Tag.data(), b->Tag.data());
  EXPECT_EQ(a->Tag.Info().Id, htmltags::tiOther);
  EXPECT_EQ(a->TagHash, RSHash(u"app:label"));
  EXPECT_EQ(Outer(b), "<app:label app:attr=\"2\" data-kept-name=\"1\"><span>t</span></app:label>");
  for (int i = 0; i < 2; ++i) {
    const THtAttrName& name = a->Attributes->GetName(i);
    EXPECT_TRUE(name.IsShared()) << U8(name);
    EXPECT_EQ(name.data(), b->Attributes->GetName(i).data());
  }
  // Too long to keep: one string per document, shared by its elements.
  THtNode* longA = first->GetChild(1);
  EXPECT_EQ(longA->Tag, longName);
  EXPECT_EQ(longA->Tag.data(), first->GetChild(2)->Tag.data());
  EXPECT_NE(longA->Tag.data(), second->GetChild(1)->Tag.data());
  EXPECT_FALSE(longA->Attributes->GetName(0).IsShared());
  EXPECT_EQ(longA->Attributes->GetName(0), longName);

  // The element moves to another tree, and its first tree and a parser
  // that kept a name in its case go.
  second->AppendChild(a);
  first.reset();
  {
    THtmlParser p(u"<app:Label Data-Kept-Name=\"1\">", true);
    p.CaseSensitive = true;
    ASSERT_TRUE(p.Next());
    EXPECT_EQ(p.TagName, u"app:Label");
    EXPECT_TRUE(p.Attributes->GetName(0).IsShared());
  }
  EXPECT_EQ(Outer(a), Outer(b));
  EXPECT_EQ(a->GetAttribute(u"DATA-KEPT-NAME"), u"1");
  EXPECT_FALSE(THtAttrName(u"Data-Kept-Name").IsShared());
  EXPECT_FALSE(THtAttrName(u"data-kept-name").IsShared());
  THtNode* set = second->AddChild(&THtmlNode::ClassInfo());
  set->SetTag(u"app:label");
  EXPECT_EQ(set->Tag, a->Tag);
  EXPECT_NE(set->Tag.data(), a->Tag.data());
}

// A parsed element's longer attribute values are lent from its list's own
// block: they read as written, survive the list's entries moving (gaps,
// growth, removal), copies own their values, a changed value takes a block
// of its own without disturbing its neighbours, values the block has no
// room for take blocks of their own, and nothing is left behind.
TEST(HtmlParser, LongAttributeValuesShareTheListsBlock) {
  const int64_t live = THtPool::LiveBlocks();
  {
    const WString longest(300, u'v');  // more than the block has room for
    auto root = Build("<div id=\"main-content\" class='message list' title=\"a b c d e f\" x=1 "
                      "data-Y=\"second-long\" class=\"ignored-second\">text</div>"
                      "<p a=\"first-value\" b=\"" + WideToUtf8(longest) + "\" c=\"third-value\" d=\"" +
                      WideToUtf8(longest) + "\"></p>");
    THtNode* div = root->FindElement(u"div");
    THtNode* p = root->FindElement(u"p");
    ASSERT_TRUE(div && div->Attributes && p && p->Attributes);
    THtAttributes& a = *div->Attributes;
    std::string names;
    for (int i = 0; i < a.Count(); ++i) names += (i ? " " : "") + U8(a.GetName(i));
    EXPECT_EQ(names, "class data-y id title x");
    const std::pair<WStringView, WStringView> expect[] = {
        {u"class", u"message list"}, {u"data-y", u"second-long"}, {u"id", u"main-content"},
        {u"title", u"a b c d e f"},  {u"x", u"1"}};
    for (auto [name, value] : expect) {
      EXPECT_EQ(a.GetValue(name), value) << U8(name);
      EXPECT_EQ(a.GetValue(name).IsBorrowed(), value.size() > THtPooledString::kInlineChars) << U8(name);
    }
    // Of the second list, what fits is lent; the rest owns its block.
    EXPECT_EQ(p->GetAttribute(u"a"), u"first-value");
    EXPECT_EQ(p->GetAttribute(u"b"), longest);
    EXPECT_EQ(p->GetAttribute(u"c"), u"third-value");
    EXPECT_EQ(p->GetAttribute(u"d"), longest);
    EXPECT_TRUE(p->GetAttribute(u"a").IsBorrowed());
    EXPECT_FALSE(p->GetAttribute(u"b").IsBorrowed());

    auto copy = Element(u"div");
    copy->CopyAttributes(div);
    std::unique_ptr<THtAttributes> clone = a.Clone();
    div->SetAttributeValue(u"id", u"changed-id");
    EXPECT_FALSE(a.GetValue(u"id").IsBorrowed());
    // Entries moved to make gaps and to grow out of the block, then to close
    // the gaps again.
    for (WStringView name : {u"aa", u"zz", u"cc", u"dd", u"ee", u"ff"}) div->SetAttributeValue(name, u"added value");
    div->Attributes->Remove(u"aa");
    div->Attributes->Remove(u"data-y");
    EXPECT_EQ(Outer(div),
              "<div cc=\"added value\" class=\"message list\" dd=\"added value\" ee=\"added value\" "
              "ff=\"added value\" id=\"changed-id\" title=\"a b c d e f\" x=\"1\" zz=\"added value\">text</div>");
    div->Attributes.reset();
    for (auto [name, value] : expect) {
      EXPECT_EQ(copy->GetAttribute(name), value) << U8(name);
      EXPECT_EQ(clone->GetValue(name), value) << U8(name);
    }
    EXPECT_FALSE(copy->GetAttribute(u"class").IsBorrowed());
  }
  EXPECT_EQ(THtPool::LiveBlocks(), live);
}

// Lent values stay with the list that lends them wherever its element goes:
// the tree outlives the text it was parsed from, elements moved into another
// tree outlive the tree they came from, reopened formatting elements (whose
// lists are copies) outlive the originals, and a list replaced through its
// attribute text leaves nothing reading the old one. Under the address
// sanitizer a value read from a freed block fails here.
TEST(HtmlParser, LentValuesOutliveWhereTheyCameFrom) {
  const int64_t live = THtPool::LiveBlocks();
  {
    auto source = std::make_unique<WString>(
        W("<div id=\"moved-element\" title=\"a title to keep\">\n    <b>one<i class=\"formatting-class\" "
          "data-long=\"formatting data\">two</b>three</i>\n    <span lang=\"en-GB-oxendict\">x</span></div>"
          "<p id=\"stays-behind\" class=\"replaced by its text\">y</p>"));
    auto from = NewRoot();
    Html(from.get())->ParseHTML(*source);
    source.reset();  // the parser's input goes before the tree
    const std::string expect = Inner(from.get());
    EXPECT_NE(expect.find("data-long=\"formatting data\""), std::string::npos) << expect;

    THtNode* div = from->FindElement(u"div");
    THtNode* p = from->FindByAttribute(u"p", u"id", u"stays-behind");
    ASSERT_TRUE(div && p);
    ASSERT_TRUE(div->GetAttribute(u"title").IsBorrowed());
    // Moved whole into another tree, and its children moved on into a third.
    auto to = NewRoot();
    to->AppendChild(div);
    auto third = NewRoot();
    auto holder = Element(u"section");
    THtNode* section = holder.get();
    third->AppendChild(std::move(holder));
    div->MoveChildrenTo(section, -1);
    // The paragraph's list is replaced by one parsed from a text that is
    // gone when the call returns.
    Html(p)->SetAttributesText(W("class=\"from an attribute text\" data-x=\"another value\""));
    to->AppendChild(p);
    from.reset();
    EXPECT_EQ(Outer(p), "<p class=\"from an attribute text\" data-x=\"another value\">y</p>");

    EXPECT_EQ(Outer(div), "<div id=\"moved-element\" title=\"a title to keep\"></div>");
    // The reopened i italics its list, so it owns its values.
    std::vector<THtNode*> italics;
    for (THtNode* n = section->GetChild(0); n; n = n->GetNextNode())
      if (n->Tag == u"i") italics.push_back(n);
    ASSERT_EQ(italics.size(), 2u) << Outer(section);
    EXPECT_TRUE(italics[0]->GetAttribute(u"class").IsBorrowed());
    EXPECT_FALSE(italics[1]->GetAttribute(u"class").IsBorrowed());
    for (THtNode* i : italics) {
      EXPECT_EQ(i->GetAttribute(u"class"), u"formatting-class");
      EXPECT_EQ(i->GetAttribute(u"data-long"), u"formatting data");
    }
    // The first i goes; its copy reads on.
    italics[0]->Parent->GetNodes()->Extract(italics[0]).reset();
    EXPECT_EQ(italics[1]->GetAttribute(u"data-long"), u"formatting data");
    EXPECT_NE(Outer(section).find("<span lang=\"en-GB-oxendict\">x</span>"), std::string::npos) << Outer(section);
    div->SetAttributeValue(u"title", u"a changed title");
    EXPECT_EQ(div->GetAttribute(u"title"), u"a changed title");
    EXPECT_EQ(div->GetAttribute(u"id"), u"moved-element");
  }
  EXPECT_EQ(THtPool::LiveBlocks(), live);
}

// Line breaks with an indentation of spaces or of tabs are lent to the text
// nodes from texts kept once: nodes read them as written, and a node whose
// text changes, however it is changed, takes a copy and leaves the others
// (and later parses) reading the same text.
TEST(HtmlParser, IndentationTextsAreShared) {
  const int64_t live = THtPool::LiveBlocks();
  {
    const std::string spaces = "\n" + std::string(12, ' ');
    const std::string tabs = "\n" + std::string(6, '\t');
    const std::string deep = "\n" + std::string(60, ' ');
    auto root = Build("<div>" + spaces + "<p>a</p>" + spaces + "<p>b</p>" + tabs + "<i>c</i>" + deep +
                      "<b>d</b>\n \t     <u>e</u>" + tabs + "</div>");
    THtNode* div = root->FindElement(u"div");
    ASSERT_TRUE(div);
    std::vector<THtNode*> texts;
    for (THtNode* c = div->GetChild(0); c; c = c->NextSibling)
      if (c->Tag.empty()) texts.push_back(c);
    ASSERT_EQ(texts.size(), 6u);
    const std::pair<std::string, bool> expect[] = {{spaces, true}, {spaces, true}, {tabs, true},
                                                   {deep, false},  {"\n \t     ", false}, {tabs, true}};
    for (size_t i = 0; i < texts.size(); ++i) {
      EXPECT_EQ(U8(texts[i]->Content), expect[i].first) << i;
      EXPECT_EQ(texts[i]->Content.IsBorrowed(), expect[i].second) << i;
    }
    EXPECT_EQ(std::as_const(texts[0]->Content).data(), std::as_const(texts[1]->Content).data());
    texts[0]->Content += u"x";
    texts[1]->SetContent(u"\n  ");
    texts[2]->Content[1] = u' ';
    EXPECT_EQ(U8(texts[0]->Content), spaces + "x");
    EXPECT_EQ(U8(texts[1]->Content), "\n  ");
    EXPECT_EQ(U8(texts[2]->Content), "\n " + std::string(5, '\t'));
    EXPECT_EQ(U8(texts[5]->Content), tabs);
    auto again = Build("<div>" + spaces + "<p>a</p>" + tabs + "</div>");
    EXPECT_EQ(Inner(again.get()), "<div>" + spaces + "<p>a</p>" + tabs + "</div>");
  }
  EXPECT_EQ(THtPool::LiveBlocks(), live);
}

// A tag name is resolved (lower-cased, hashed, matched to the shared names)
// by one of two readers: one for short ASCII names with eight characters
// readable from their start, one for every other name. Each name is read
// where the text goes on (the short reader may take it) and at the end of
// the text (only the other one may), as start and end tag, in both case
// modes: every reading gives the same name, hash and shared name.
TEST(HtmlParser, TagNamesResolveAlikeWhereverTheyAreRead) {
  const WString names[] = {
      u"div", u"DIV", u"Div", u"a", u"B", u"blockquote", u"BlockQuote", u"template", u"TEMPLATE",
      u"optgroup", u"noscript", u"my-elem", u"MY-ELEM", u"x1", u"h6", u"abcdefgh", u"abcdefghi",
      // Units above ASCII whose low byte spells a known name ("v" is
      // U+0076, "a" U+0061): not that name.
      u"di\u0176", u"\u0161", u"d\u00EFv", u"\u00C4bc", u"\u0130mg", u"span\u00E9"};
  for (bool caseSensitive : {false, true}) {
    for (const WString& name : names) {
      SCOPED_TRACE(WideToUtf8(name) + (caseSensitive ? " case kept" : ""));
      WString lower = name;
      for (WChar& c : lower) c = AsciiLower(c);
      const WString expected = caseSensitive ? name : lower;
      const uint32_t hash = RSHash(WStringView(lower));
      const WString* shared = THtTagName::FindShared(expected, hash);
      for (const WString& source : {u"<" + name + u">", u"<" + name + u">" + WString(12, u' '),
                                    u"</" + name + u">", u"</" + name + u">" + WString(12, u' ')}) {
        THtmlParser p(source);
        p.SetStrict(caseSensitive);
        ASSERT_TRUE(p.Next());
        EXPECT_EQ(p.TagName, expected);
        EXPECT_EQ(p.TagHash, hash);
        EXPECT_EQ(p.TagShared, shared);
      }
    }
  }
  // Known names come out shared; another name, or a case kept, does not.
  EXPECT_NE(THtTagName::FindShared(u"div", RSHash(u"div")), nullptr);
  EXPECT_EQ(THtTagName::FindShared(u"DIV", RSHash(u"div")), nullptr);
  EXPECT_EQ(THtTagName::FindShared(u"di\u0176", RSHash(u"di\u0176")), nullptr);
}

// Longer names are resolved once and copied when they come again in the
// same parse: every spelling and case mode still yields its own name, hash
// and shared name, also names that share length and first and last
// characters, and names around the longest that are kept.
TEST(HtmlParser, TagNamesReadAgainResolveAsTheFirstTime) {
  const WString names[] = {u"roundcube:label", u"ROUNDCUBE:LABEL", u"Roundcube:Label", u"roundcube:lbbel",
                           u"roundcube:label", u"blockquote", u"BlockQuote", u"blockquote", u"figcaption",
                           WString(31, u'q') + u"Z", WString(31, u'q') + u"z", WString(32, u'q') + u"Z",
                           WString(32, u'q') + u"z",
                           u"x\u00C4\u00C4\u00C4\u00C4\u00C4\u00C4\u00C4\u00C4y",
                           u"x\u00E4\u00E4\u00E4\u00E4\u00E4\u00E4\u00E4\u00E4y"};
  // Each name four times, read in turn in both case modes: found again in
  // the mode it was resolved in, resolved anew in the other.
  const bool modes[] = {false, true, true, false};
  WString source;
  for (const WString& name : names)
    for (size_t i = 0; i < std::size(modes); ++i) source += u"<" + name + u" a=1></" + name + u"> ";
  THtmlParser p(source);
  for (const WString& name : names) {
    WString lower = name;
    for (WChar& c : lower) c = AsciiLower(c);
    const uint32_t hash = RSHash(WStringView(lower));
    for (bool caseSensitive : modes) {
      SCOPED_TRACE(WideToUtf8(name) + (caseSensitive ? " case kept" : ""));
      p.SetStrict(caseSensitive);
      const WString expected = caseSensitive ? name : lower;
      for (bool endTag : {false, true}) {
        ASSERT_TRUE(p.Next());
        EXPECT_EQ(p.EndTag, endTag);
        EXPECT_EQ(p.TagName, expected);
        EXPECT_EQ(p.TagHash, hash);
        EXPECT_EQ(p.TagShared, THtTagName::FindShared(expected, hash));
      }
      ASSERT_TRUE(p.Next());  // the blank between the tags
    }
  }
}

TEST(HtmlParser, StrictErrors) {
  THtmlParser p(u"<a x=1>", true);
  try {
    p.Next();
    FAIL() << "no exception";
  } catch (const EHtmlParserException& e) {
    EXPECT_STREQ(e.what(), "Attribute x value expected but 1 found. Line 0 position 7");
  }
  // The message names the attribute in the case the list keeps, except
  // that a name with "{" is named as read.
  const auto message = [](const char16_t* source, bool caseSensitive) {
    THtmlParser r(source, true);
    r.SetStrict(caseSensitive);
    try {
      r.Next();
    } catch (const EHtmlParserException& e) {
      return std::string(e.what());
    }
    return std::string("no exception");
  };
  EXPECT_EQ(message(u"<a Data-X=1>", false), "Attribute data-x value expected but 1 found. Line 0 position 12");
  EXPECT_EQ(message(u"<a Data-X=1>", true), "Attribute Data-X value expected but 1 found. Line 0 position 12");
  EXPECT_EQ(message(u"<a Data-{X}=1>", false), "Attribute Data-{X} value expected but 1 found. Line 0 position 14");
  THtmlParser q(u"<a x=\"1\"/>", true);
  ASSERT_TRUE(q.Next());
  EXPECT_EQ(Event(q), "<a x=1/>");
}

TEST(Charset, CharsetToCodePage) {
  struct Case { const char* name; uint32_t cp; };
  const Case cases[] = {
      {"windows-1251", 1251}, {"WINDOWS-1251", 1251}, {"cp1250", 1250}, {"utf-8", 65001},
      {"UTF8", 65001}, {" \"koi8-r\" ", 20866}, {"text/html; charset=koi8-r", 20866},
      {"text/html;charset=UTF-8", 65001}, {"iso-8859-1", 1252}, {"iso-8859-15", 28605},
      {"iso-8859-2", 28592}, {"iso-8859-9", 1254}, {"iso-8859-8", 1255}, {"gb2312", 936},
      {"big5", 950}, {"shift_jis", 932}, {"euc-kr", 949}, {"windows-", 0}, {"windows-12x1", 0},
      {"x-unknown", 0}, {"text/html", 0}, {"", 0},
      // The forms a page's declaration takes around UTF-8, and near misses.
      {"text/html; charset=utf-8", 65001}, {"TEXT/HTML; CHARSET=\"UTF-8\"", 65001},
      {"text/html; charset=utf-8; x=1", 65001}, {"charset='utf-8' ", 65001},
      {"charset= 'utf-8'", 0},  // the value ends at the blank after "="
      {"\tutf-8\n", 65001},
      {"text/html; charset=utf-8x", 0}, {"text/html; charset=utf-", 0}, {"utf-8 charset=koi8-r", 20866},
      {"text/html; charset=", 0}, {"charset=utf-8 charset=koi8-r", 65001},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CharsetToCodePage(std::string_view(c.name)), c.cp) << c.name;
    // The wide form gives the same for the same characters.
    EXPECT_EQ(CharsetToCodePage(WStringView(W(c.name))), c.cp) << c.name;
  }
  // Wide names with a character above ASCII name no charset.
  EXPECT_EQ(CharsetToCodePage(WStringView(u"text/html; charset=utf-8; x=\u00E9")), 0u);
  EXPECT_EQ(CharsetToCodePage(WStringView(u"utf-8\u00A0")), 0u);
}

TEST(Charset, IsValidUTF8) {
  struct Case { const char* bytes; bool valid; };
  const Case cases[] = {
      {"plain ascii", false},         {"gr\xC3\xBC\xC3\x9F", true},  {"\xE4\xB8\xAD", true},
      {"\xF0\x9F\x98\x80", true},     {"\xC0\x80", false},           {"\xC3x", false},
      {"\xC3\xA9 then \xFF", true},  // judged by what comes before the first bad byte
      {"\xED\xA0\x80", false},        {"\xF4\x90\x80\x80", false},   {"\xE4\xB8", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsValidUTF8(std::string_view(c.bytes)), c.valid) << c.bytes;
    EXPECT_EQ(IsValidUTF8(WStringView(Widen(c.bytes))), c.valid) << c.bytes;
  }
}

TEST(Charset, MetaCharsetRedecodesTheRest) {
  // "Привет" in Windows-1251, behind each form of declaration.
  const std::string word = "\xCF\xF0\xE8\xE2\xE5\xF2";
  const std::string heads[] = {
      "<meta charset=windows-1251>",
      "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">",
      "<meta http-equiv=\"Content-Type\" content=\"text/html\"><meta charset=\"windows-1251\">",
  };
  for (const std::string& head : heads) {
    std::string page = "<html><head>" + head + "</head><body><p title=\"" + word + "\">" + word + "</p>";
    const std::string expected = "<p title=\u041F\u0440\u0438\u0432\u0435\u0442> T(\u041F\u0440\u0438\u0432\u0435\u0442)";
    for (int fromBytes = 0; fromBytes < 2; ++fromBytes) {
      auto p = fromBytes ? THtmlParser::FromBytes(page) : std::make_unique<THtmlParser>(Widen(page));
      std::string events = Events(*p);
      EXPECT_NE(events.find(expected), std::string::npos) << head << "\n" << events;
      EXPECT_EQ(p->Encoding, THtmlEncoding::heANSI);
      EXPECT_EQ(p->CodePage, 1251u);
    }
  }
}

TEST(Charset, OnlyTheFirstDeclarationCounts) {
  // 0xF0 is U+0440 in Windows-1251 and U+041F in KOI8-R.
  auto p = THtmlParser::FromBytes("<meta charset=koi8-r><meta charset=windows-1251>\xF0");
  EXPECT_EQ(Events(*p), "<meta charset=koi8-r> <meta charset=windows-1251> T(\u041F)");
  EXPECT_EQ(p->CodePage, 20866u);
}

TEST(Charset, Latin9IsNotLatin1) {
  auto p15 = THtmlParser::FromBytes("<meta charset=iso-8859-15>\xA4");
  EXPECT_EQ(Events(*p15), "<meta charset=iso-8859-15> T(\u20AC)");
  auto p1 = THtmlParser::FromBytes("<meta charset=iso-8859-1>\xA4\x80");
  EXPECT_EQ(Events(*p1), "<meta charset=iso-8859-1> T(\u00A4\u20AC)");
}

TEST(Charset, LongRestRedecodedAtEveryAlignment) {
  // The rest after a declaration is read back as bytes and decoded again
  // in runs of ASCII; the bytes outside ASCII may stand anywhere in a run.
  // The text is widened byte by byte, with "\u20AC" standing for 0x80 as
  // Windows-1252 text has it; in Windows-1251 0xCF is U+041F and 0x80 is
  // U+0402. A unit no byte stands for (U+4E2D) leaves the text alone.
  const std::string head = "<meta charset=windows-1251><p>";
  const std::string filler(70, 'a');
  for (size_t at = 0; at < 40; ++at) {
    for (const char16_t odd : {u'\u00CF', u'\u20AC', u'\u4E2D'}) {
      WString body = W(filler);
      body[at] = odd;
      body[at + 17] = u'\u00CF';
      WString decoded = body;
      if (odd != u'\u4E2D')
        for (char16_t& c : decoded) c = c == u'\u00CF' ? u'\u041F' : c == u'\u20AC' ? u'\u0402' : c;
      THtmlParser p(W(head) + body);
      EXPECT_EQ(Events(p), head.substr(0, head.size() - 3) + " <p> T(" + U8(decoded) + ")") << at;
      EXPECT_EQ(p.CodePage, 1251u);
    }
  }
  // A rest longer than the blocks it is read back in, the bytes outside
  // ASCII around the blocks' ends and last.
  {
    WString body(5000, u'b');
    for (size_t at : {size_t(2047), size_t(2048), size_t(4095), size_t(4096), size_t(4097), body.size() - 1})
      body[at] = at % 2 ? u'\u00CF' : u'\u20AC';
    WString decoded = body;
    for (char16_t& c : decoded) c = c == u'\u00CF' ? u'\u041F' : c == u'\u20AC' ? u'\u0402' : c;
    THtmlParser p(W(head) + body);
    EXPECT_EQ(Events(p), head.substr(0, head.size() - 3) + " <p> T(" + U8(decoded) + ")");
    // A unit no byte stands for at the very end still leaves the text alone.
    body.back() = u'\u4E2D';
    THtmlParser q(W(head) + body);
    EXPECT_EQ(Events(q), head.substr(0, head.size() - 3) + " <p> T(" + U8(body) + ")");
  }
  // The same from bytes, a high byte at every place of a run of sixteen.
  for (size_t at = 0; at < 40; ++at) {
    std::string body = filler;
    body[at] = '\xCF';
    auto p = THtmlParser::FromBytes(head + body);
    WString decoded = W(filler);
    decoded[at] = u'\u041F';
    EXPECT_EQ(Events(*p), head.substr(0, head.size() - 3) + " <p> T(" + U8(decoded) + ")") << at;
  }
}

TEST(Charset, Utf8WithoutDeclaration) {
  const std::string text = "Gr\xC3\xBC\xC3\x9F" "e \xE4\xB8\xAD \xF0\x9F\x98\x80";
  auto p = THtmlParser::FromBytes("<p>" + text + "</p>");
  EXPECT_EQ(Events(*p), "<p> T(" + text + ") </p>");
  EXPECT_EQ(p->Encoding, THtmlEncoding::heUTF8);
  // Bytes that are not UTF-8 read as Windows-1252 until declared otherwise.
  auto q = THtmlParser::FromBytes("<p>caf\xE9 \x80");
  EXPECT_EQ(Events(*q), "<p> T(caf\u00E9 \u20AC)");
  EXPECT_EQ(q->Encoding, THtmlEncoding::heDefault);
}

TEST(Charset, ByteOrderMarks) {
  THtmlParser t(Widen("\xEF\xBB\xBF<p>\xC3\xA9"));
  EXPECT_EQ(Events(t), "<p> T(\u00E9)");
  EXPECT_EQ(t.Encoding, THtmlEncoding::heUTF8);

  auto u8 = THtmlParser::FromBytes("\xEF\xBB\xBF<p>\xC3\xA9");
  EXPECT_EQ(Events(*u8), "<p> T(\u00E9)");
  EXPECT_EQ(u8->Encoding, THtmlEncoding::heUTF8);

  auto le = THtmlParser::FromBytes(std::string("\xFF\xFE<\0p\0>\0\x1F\x04", 10));
  EXPECT_EQ(Events(*le), "<p> T(\u041F)");
  auto be = THtmlParser::FromBytes(std::string("\xFE\xFF\0<\0p\0>\x04\x1F", 10));
  EXPECT_EQ(Events(*be), "<p> T(\u041F)");
  EXPECT_EQ(be->Encoding, THtmlEncoding::heUTF16);
}

TEST(Charset, MetaUtf8) {
  // Switches only when the rest holds UTF-8; Encoding becomes heUTF8 anyway.
  THtmlParser a(Widen("<meta charset=\"UTF-8\"><p>\xC3\xA9"));
  EXPECT_EQ(Events(a), "<meta charset=UTF-8> <p> T(\u00E9)");
  EXPECT_EQ(a.Encoding, THtmlEncoding::heUTF8);
  THtmlParser b(Widen("<meta charset=\"UTF-8\"><p>\xE9"));
  EXPECT_EQ(Events(b), "<meta charset=UTF-8> <p> T(\u00E9)");
  EXPECT_EQ(b.Encoding, THtmlEncoding::heUTF8);
  // Real Unicode text is not bytes and is left alone.
  THtmlParser c(u"<meta charset=\"UTF-8\"><p>\u00C3\u00A9 \u4E2D");
  EXPECT_EQ(Events(c), "<meta charset=UTF-8> <p> T(\u00C3\u00A9 \u4E2D)");
  // A source declared as UTF-16 is never re-decoded.
  THtmlParser d(Widen("<meta charset=utf-8>\xC3\xA9"));
  d.Encoding = THtmlEncoding::heUTF16;
  EXPECT_EQ(Events(d), "<meta charset=utf-8> T(\u00C3\u00A9)");
  // NoCharset ignores declarations.
  THtmlParser e(Widen("<meta charset=windows-1251>\xCF"));
  e.NoCharset = true;
  EXPECT_EQ(Events(e), "<meta charset=windows-1251> T(\u00CF)");
}

TEST(Charset, RecodeText) {
  EXPECT_EQ(RecodeText(Widen("\xD0\x9F\xD1\x80"), THtmlEncoding::heUTF8, 0), u"\u041F\u0440");
  // Units that cannot come from bytes, and bytes that are not UTF-8, stay.
  EXPECT_EQ(RecodeText(u"\u2211\u00D0\u009F \u00E9", THtmlEncoding::heUTF8, 0), u"\u2211\u041F \u00E9");
  EXPECT_EQ(RecodeText(Widen("\xCF\xF0"), THtmlEncoding::heANSI, 1251), u"\u041F\u0440");
  EXPECT_EQ(RecodeText(u"\u20AC", THtmlEncoding::heANSI, 1251), u"\u0402");  // byte 0x80
  EXPECT_EQ(RecodeText(u"\u00CF", THtmlEncoding::heUTF16, 0), u"\u00CF");
  EXPECT_EQ(RecodeText(u"", THtmlEncoding::heUTF8, 0), u"");
}

TEST(HtmlParser, BadInputNeverCrashes) {
  // Every prefix, with NUL bytes mixed in, in both modes; strict mode may
  // raise its parse errors and nothing else.
  std::string doc =
      "<!DOCTYPE html><html><head><meta charset=windows-1251><title>a&amp</title>"
      "<style>p{}<!-- x --></style><script>if(a<b)</script></head><body "
      "a=1 b='2' c=\"3 d=/e f=<g><p>x&#1234;y&#x;z&copy</p><!-- open <![CDATA[ q";
  doc.insert(doc.size() / 2, std::string("\0\0", 2));
  for (size_t n = 0; n <= doc.size(); ++n) {
    for (bool strict : {false, true}) {
      for (bool bytes : {false, true}) {
        std::string prefix = doc.substr(0, n);
        try {
          auto p = bytes ? THtmlParser::FromBytes(prefix, strict)
                         : std::make_unique<THtmlParser>(Widen(prefix), strict);
          int events = 0;
          while (p->Next() && events < 1000) ++events;
          EXPECT_LT(events, 1000);
        } catch (const EHtmlParserException&) {
          EXPECT_TRUE(strict) << n;
        }
      }
    }
  }
}

TEST(Charset, SwitchRedecodesNodesAlreadyBuilt) {
  // A title read before the declaration: its text and attribute were taken
  // as Windows-1252 bytes; the character from a reference (U+2211) is no
  // byte and stays.
  auto root = THtNode::CreateTag(&THtNode::ClassInfo(), u"html");
  THtNode* title = root->AddChild(&THtNode::ClassInfo());
  title->SetTag(u"title");
  title->SetAttribute(u"lang", Widen("\xF0\xF3"));
  THtNode* text = title->AddChild(&THtNode::ClassInfo());
  text->Content = Widen("\xCF\xF0\xE8") + u"\u2211";

  THtmlParser p(Widen("<meta charset=windows-1251>\xE2\xE5\xF2"));
  SetParserRoot(p, root.get(), nullptr);
  EXPECT_EQ(Events(p), "<meta charset=windows-1251> T(\u0432\u0435\u0442)");
  EXPECT_EQ(text->Content, u"\u041F\u0440\u0438\u2211");
  EXPECT_EQ(title->GetAttribute(u"lang"), u"\u0440\u0443");
  EXPECT_EQ(root->Content, u"");
}

TEST(Charset, MetaUtf8DecidedAtTheFirstCharacterAboveAscii) {
  // Whether the rest after a UTF-8 declaration is re-decoded depends on its
  // characters read back as bytes; the first one above U+007F often settles
  // it. Rest as widened bytes (or text), and the text event expected.
  struct TCase {
    std::u16string rest;
    std::u16string text;
  };
  const TCase cases[] = {
      {Widen("ab \xE0\xA4\x85 c"), u"ab \u0905 c"},          // a well-formed sequence is decoded
      {Widen("\xF0\x9F\x98\x80"), u"\U0001F600"},            // four bytes
      {Widen("\xE9 \xC3\xA9"), Widen("\xE9 \xC3\xA9")},      // a lead byte without its continuation
      {u"\u2014 " + Widen("\xC3\xA9"), u"\u2014 " + Widen("\xC3\xA9")},  // a continuation byte first
      {Widen("\xED\xA0\x80"), Widen("\xED\xA0\x80")},        // a surrogate's sequence
      {Widen("\xC0\xAF"), Widen("\xC0\xAF")},                // an overlong lead
      {Widen("x\xC3"), Widen("x\xC3")},                       // cut by the end
      {u"\u4E2D" + Widen("\xC3\xA9"), u"\u4E2D" + Widen("\xC3\xA9")},  // no byte stands for it
      {Widen("\xC3\xA9\xE9"), u"\u00E9\uFFFD"},  // valid first: the whole rest decides
      {u"plain ascii", u"plain ascii"},
  };
  for (const TCase& c : cases) {
    THtmlParser p(u"<meta charset=utf-8>" + c.rest);
    EXPECT_EQ(Events(p), "<meta charset=utf-8> T(" + WideToUtf8(c.text) + ")") << WideToUtf8(c.rest);
    EXPECT_EQ(p.Encoding, THtmlEncoding::heUTF8);
  }
}
