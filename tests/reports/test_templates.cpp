/*
 * Checks the report template engine by rendering small template strings against small XML trees
 * and comparing the text that comes out. Most tests go through the fixture's Render helper,
 * usually looping over tables of template, data and expected output. Tests that need hooks,
 * limits, the script switch or the state left after an exception build a THtTemplate themselves
 * and set the "." variable before rendering. The include tests write files to the temp directory
 * and set the report base folder, which outlives a single template, so they clear it again when
 * done.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "base/htutils_base.h"
#include "tests/heap_peak.h"
#include "reports/htreports_files.h"
#include "reports/htreports_unit.h"
#include "reports/httemplates.h"

namespace ht {
namespace {

class Templates : public ::testing::Test {
 protected:
  // Runs before each test, and TearDown undoes it, so every case starts with the reports unit
  // freshly initialized.
  void SetUp() override { HtInitialize(nullptr, {&HtReportsUnit()}); }
  void TearDown() override { HtFinalize(); }

  // Renders Text with the XML Data as the context node (and as variable
  // "data"), plus the optional variable "other".
  std::string Render(std::string_view text, std::string_view data = "<root/>", std::string_view other = {}) {
    auto root = THtXMLNode::CreateXML(Utf8ToWide(data));
    // Declared before the template so that it is destroyed after it: the template is given only
    // the raw pointer, and the tree must still exist while rendering.
    std::unique_ptr<THtXMLNode> second;
    THtTemplate t(Utf8ToWide(text));
    t.SetVariable(u".", root.get());
    t.SetVariable(u"data", root.get());
    // With no text for it, "other" is never set, so the template sees an unknown name and not an
    // empty node.
    if (!other.empty()) {
      second = THtXMLNode::CreateXML(Utf8ToWide(other));
      t.SetVariable(u"other", second.get());
    }
    return WideToUtf8(t.Render());
  }
};

// One table row. The pointers refer to string literals, so rows cost nothing to copy, and text
// doubles as the failure message.
struct Case {
  const char* text;
  const char* data;
  const char* expected;
};

// Shared data with deliberate gaps: only the first item has a price and a date, the second name
// needs escaping, and the two flags differ in letter case, so one tree covers missing values,
// escaping and boolean sections.
constexpr const char* kItems = R"(<root flag="true" off="False" name="Root"><items><item name="a" price="1234.5" date="2024-01-31"/><item name="b&lt;"/><item name="c"/></items></root>)";

// The syntax: double and triple tags, comments, raw values, names kept as
// written, unclosed tags and sections, raw blocks.
TEST_F(Templates, Syntax) {
  // Pairs of rows fix the borders of the syntax. A single brace does not end a tag, so {{x}y}}
  // looks up the name "x}y". Blanks are trimmed after # but belong to the name in a plain tag, so
  // {{ v }} finds nothing. A closing tag matches in any letter case, and an unclosed section runs
  // to the end of the text.
  const Case cases[] = {
      {"a}}b", "<root/>", "a}}b"},
      {"plain text", "<root/>", "plain text"},
      {"{{x}y}}", R"(<root x}y="1"/>)", "1"},
      {"{{{x}}", R"(<root/>)", ""},
      {"[{{!a comment}}]", "<root/>", "[]"},
      {"[{{}}]", "<root/>", "[]"},
      {"{{v}}|{{{v}}}|{{&v}}|{{& v}}", R"(<root v="&lt;b&gt;"/>)", "&lt;b&gt;|<b>|<b>|<b>"},
      {"[{{ v }}]", R"(<root v="x"/>)", "[]"},
      {"{{&lt;b&gt;}}", "<root/>", ""},
      {"{{#a}}{{#b}}x{{/b}}{{/a}}", "<root><a><b/></a></root>", "x"},
      {"{{#a}}x{{/A}}tail", "<root><a/></root>", "xtail"},
      {"{{# items }}<{{name}}>{{/items}}", kItems, "<a><b&lt;><c>"},
      {"{{/nothing}}", "<root/>", ""},
      {"{{unclosed", R"(<root unclosed="u"/>)", "u"},
      {"{{#items}}{{name}}", kItems, "ab&lt;c"},
      {"<template-row>{{x}}</template-row>{{x}}", R"(<root x="1"/>)", "<template-row>{{x}}</template-row>1"},
      {"{{x}}<template-Row>{{x}}</template-Row>{{x}}", R"(<root x="1"/>)",
       "1<template-Row>{{x}}</template-Row>{{x}}"},
      {"{{x}}<script>{{x}}</script>", R"(<root x="1"/>)", "1<script>{{x}}</script>"},
      {"a<SCRIPT>{{x}}</SCRIPT>", R"(<root x="1"/>)", "a<SCRIPT>1</SCRIPT>"},
      {"{{x}}<SCRIPT>{{x}}</SCRIPT>", R"(<root x="1"/>)", "1<SCRIPT>{{x}}</SCRIPT>"},
      {"<template-a>{{x}}", R"(<root x="1"/>)", "<template-a>{{x}}"},
      // Query elements are copied as written, attributes included.
      {"{{x}}<sql a=\"}}>\">{{x}}</SQL>{{x}}", R"(<root x="1"/>)", "1<sql a=\"}}>\">{{x}}</SQL>1"},
      {"a<SQL filter='{{x}}'/>{{x}}", R"(<root x="1"/>)", "a<SQL filter='{{x}}'/>1"},
      {"<sql\n>{{x}}", R"(<root x="1"/>)", "<sql\n>{{x}}"},
      {"<sqlite>{{x}}</sqlite>", R"(<root x="1"/>)", "<sqlite>1</sqlite>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Render(c.text, c.data), c.expected) << c.text;
}

TEST_F(Templates, ScriptTagsSwitch) {
  auto root = THtXMLNode::CreateXML(u"<root x=\"1\"/>");
  // The second constructor argument turns expansion on inside script elements; without it the same
  // block is copied unchanged, as the Syntax table expects.
  THtTemplate on(u"<script>{{x}}</script>", true);
  on.SetVariable(u".", root.get());
  EXPECT_EQ(WideToUtf8(on.Render()), "<script>1</script>");
}

// Sections over data: the context stack, -index/-first/-last, ?tag, "..",
// flags, XPath sections and DATAPACKET rows.
TEST_F(Templates, Sections) {
  // The ".." row in numbers: the root has v=0, a has v=1, b has v=2. Inside a the context is
  // already b, so ..v gives 0. Inside the nested b, v and ..v both give 2 and ....v reaches the
  // root's 0. The last two rows differ in the section's target: over pk the single child
  // DATAPACKET is visited once and has no ROW, while over DATAPACKET itself the rows are visited.
  const Case cases[] = {
      {"{{#items}}[{{-index}}:{{name}}]{{/items}}", kItems, "[1:a][2:b&lt;][3:c]"},
      {"{{#items}}{{name}}{{^-last}},{{/-last}}{{/items}}", kItems, "a,b&lt;,c"},
      {"{{#items}}{{#-first}}({{/-first}}{{name}}{{#-last}}){{/-last}}{{/items}}", kItems, "(ab&lt;c)"},
      {"{{#items}}{{#?item}}I{{/?item}}{{#?items}}X{{/?items}}{{/items}}", kItems, "III"},
      {"{{#items}}{{..name}}{{/items}}", kItems, "RootRootRoot"},
      // A section over a node with children iterates the children, so inside
      // "a" the context is b and one level up is the root.
      {"{{#a}}{{..v}}:{{#b}}{{....v}}/{{..v}}/{{v}}{{/b}}{{/a}}", R"(<root v="0"><a v="1"><b v="2"/></a></root>)",
       "0:0/2/2"},
      {"{{#flag}}yes{{/flag}}{{^flag}}no{{/flag}}", kItems, "yes"},
      {"{{#off}}yes{{/off}}{{^off}}no{{/off}}", kItems, "no"},
      {"{{#missing}}yes{{/missing}}{{^missing}}no{{/missing}}", kItems, "no"},
      {"{{#name}}yes{{/name}}{{^name}}no{{/name}}", kItems, "no"},
      {"{{^items}}none{{/items}}", kItems, ""},
      {"{{#leaf}}[{{v}}]{{/leaf}}", R"(<root><leaf v="x"/></root>)", "[x]"},
      {"{{#items/item[@name='c']}}{{name}}{{/items/item[@name='c']}}", kItems, "c"},
      {"{{#/items/none}}[{{name}}]{{/items/none}}", kItems, "[Root]"},
      {"{{#other/b}}{{v}}{{/other/b}}", kItems, ""},
      {"{{#items.item}}{{name}}{{/items.item}}", kItems, "a"},
      {"{{#pk}}{{ROW}}:{{N}};{{/pk}}",
       R"(<root><pk><DATAPACKET><METADATA/><ROWDATA><R ROW="0" N="x"/><R ROW="1"/></ROWDATA></DATAPACKET></pk></root>)",
       ":;"},
      {"{{#DATAPACKET}}{{ROW}}:{{N}};{{/DATAPACKET}}",
       R"(<root><DATAPACKET><METADATA/><ROWDATA><R ROW="0" N="x"/><R ROW="1"/></ROWDATA></DATAPACKET></root>)",
       "0:x;1:;"},
  };
  for (const Case& c : cases) EXPECT_EQ(Render(c.text, c.data), c.expected) << c.text;
}

// Values: child elements before attributes, variables, "." and "@", "%",
// formats.
TEST_F(Templates, Values) {
  // {{@field}} looks up twice: field holds "b", and the value of b is printed. {{%total}} prints
  // the tag itself without the percent sign. A format applies only where the value fits it: "3,25"
  // is read with a decimal comma and becomes 3.3 under 0.0, but under yyyy it is no date and stays
  // as it is.
  const Case cases[] = {
      {"{{n}}", R"(<root n="attr"><n>child</n></root>)", "child"},
      {"{{.}}", "<root>text</root>", "text"},
      {"{{.}}", "<root><a/></root>", "&lt;root&gt;&lt;a/&gt;&lt;/root&gt;"},
      {"{{{data}}}", R"(<root a="1"/>)", R"(<root a="1"/>)"},
      {"{{data.a}}", R"(<root a="1"><x/></root>)", "1"},
      {"{{items.item.name}}", kItems, "a"},
      {"{{items.}}", kItems, ""},
      {"{{@field}}", R"(<root field="b" b="B"/>)", "B"},
      {"{{@field}}", R"(<root field="%b" b="B"/>)", ""},
      {"{{%total}}", "<root/>", "{{total}}"},
      {"{{#items}}{{-index}}{{/items}}", kItems, "123"},
      {"{{#items}}{{price(#,##0.00)}}|{{date(dd.mm.yyyy)}}|{{name(#)}}{{/items}}", kItems,
       "1,234.50|31.01.2024|a||b&lt;||c"},
      {"{{v(0.0)}}|{{v(yyyy)}}", R"(<root v="3,25"/>)", "3.3|3,25"},
  };
  for (const Case& c : cases) EXPECT_EQ(Render(c.text, c.data), c.expected) << c.text;
}

// Data is escaped and never becomes a tag of a later pass.
TEST_F(Templates, DataIsEscapedAndNeverExpandedAgain) {
  // The value of v looks like a tag, and x holds a word that would show up in the output if that
  // tag were ever expanded.
  const char* data = R"(<root v="{{x}}&lt;script&gt;&quot;" x="secret"/>)";
  EXPECT_EQ(Render("{{v}}", data), "&#123;{x}}&lt;script&gt;&quot;");
  // Even the raw form, which leaves the markup characters alone, writes the first brace as an
  // entity, so no {{ from data reaches the output.
  EXPECT_EQ(Render("{{{v}}}", data), "&#123;{x}}<script>\"");
  // The function works on its already rendered body, which is why the entity names are upper-cased
  // along with the text.
  EXPECT_EQ(Render("{{#upper}}{{v}}{{/upper}}", data), "&#123;{X}}&LT;SCRIPT&GT;&QUOT;");
}

TEST_F(Templates, Functions) {
  // A function section renders its body first and then transforms the text. padleft reads a width,
  // one blank and the text: "5 ab" becomes three blanks and ab, while "1 abc" is already longer
  // and is not cut. eq compares the parts around "=" and yields what follows ":" when they match,
  // otherwise nothing. Unreadable input gives 0 in formatmoney but comes back unchanged from
  // formatdate.
  const Case cases[] = {
      {"{{#upper}}abc{{/upper}}|{{#UPPER}}abc{{/UPPER}}|{{#lower}}ÄBC{{/lower}}", "<root/>", "ABC|ABC|äbc"},
      {"[{{#trim}}  x \n{{/trim}}]", "<root/>", "[x]"},
      {"[{{#padleft}}5 ab{{/padleft}}][{{#padleft}}1 abc{{/padleft}}][{{#padleft}}3 {{/padleft}}]", "<root/>",
       "[   ab][abc][   ]"},
      {"{{#eq}}{{status}}=done:finished{{/eq}}", R"(<root status="done"/>)", "finished"},
      {"[{{#eq}}{{status}}=done:finished{{/eq}}]", R"(<root status="open"/>)", "[]"},
      {"{{#formatdate}}2024-01-31|dd.mm.yyyy{{/formatdate}}|{{#formatdate}}2024-01-31 yyyy/mm{{/formatdate}}",
       "<root/>", "31.01.2024|2024-01"},
      {"{{#formatdate}}someday|dd{{/formatdate}}", "<root/>", "someday|dd"},
      {"{{#charstorects}}ab{{/charstorects}}", "<root/>",
       R"(<div class="charrect">a</div><div class="charrect">b</div>)"},
      {"{{#formatmoney}}1234567.891{{/formatmoney}}|{{#formatmoney}}12,5{{/formatmoney}}|{{#formatmoney}}x{{/formatmoney}}",
       "<root/>", "1 234 567.89|12.5|0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Render(c.text, c.data), c.expected) << c.text;
  // This result is not a fixed text, so only its length is compared: yyyy gives four characters.
  EXPECT_EQ(Render("{{#date}}yyyy{{/date}}").size(), 4u);
}

TEST_F(Templates, Errors) {
  EXPECT_THROW(Render("{{#padleft}}x ab{{/padleft}}"), EConvertError);
  // There is no blank after the width, so the body cannot be split into width and text.
  EXPECT_THROW(Render("{{#padleft}}5{{/padleft}}"), EConvertError);
  // This width does not fit a 32-bit integer and fails as a conversion. The next one, 2000000000,
  // does fit, and is refused by the template instead, hence the other exception type.
  EXPECT_THROW(Render("{{#padleft}}99999999999 a{{/padleft}}"), EConvertError);
  EXPECT_THROW(Render("{{#padleft}}2000000000 a{{/padleft}}"), EHtTemplate);
  // One section deep, ..x still has a level to climb to, but ....x climbs past the bottom of the
  // context stack.
  EXPECT_THROW(Render("{{#a}}{{..x}}{{..x}}{{....x}}{{/a}}", "<root><a/></root>"), EListError);
  std::string deep;
  for (int i = 0; i < kMaxTemplateNesting + 1; ++i) deep += "{{#a}}";
  // The constructor throws, not Render, so the nesting is checked while the template is parsed.
  EXPECT_THROW(THtTemplate(Utf8ToWide(deep)), EHtTemplate);
  // The context is restored when a section's body raises.
  auto root = THtXMLNode::CreateXML(Utf8ToWide(kItems));
  // The body of padleft becomes "a", which has no width, so the exception leaves from inside the
  // first item while the context points at that item.
  THtTemplate t(u"{{#items}}{{#padleft}}{{name}}{{/padleft}}{{/items}}");
  t.SetVariable(u".", root.get());
  EXPECT_THROW(t.Render(), EConvertError);
  // A template that failed must be back at its root context, or a later Render would start from
  // the wrong node.
  EXPECT_EQ(t.Context.Node, root.get());
}

TEST_F(Templates, LimitsStopRunawayTemplates) {
  std::string text;
  // Each level visits the ten children of data, so twelve unclosed levels would reach the
  // innermost body 10^12 times.
  for (int i = 0; i < 12; ++i) text += "{{#data}}";
  text += "xxxxxxxx";
  auto root = THtXMLNode::CreateXML(u"<root><i/><i/><i/><i/><i/><i/><i/><i/><i/><i/></root>");
  THtTemplate t(Utf8ToWide(text));
  t.SetVariable(u".", root.get());
  t.SetVariable(u"data", root.get());
  // At eight characters per innermost body, this limit is reached after 2500 bodies.
  t.MaxOutputLength = 20000;
  EXPECT_THROW(t.Render(), EHtTemplate);
  // Cutting off the eight x leaves a template that writes nothing. The output limit can never stop
  // it, so only the step count does.
  THtTemplate quiet(Utf8ToWide(std::string(text, 0, text.size() - 8)));
  quiet.SetVariable(u".", root.get());
  quiet.SetVariable(u"data", root.get());
  quiet.MaxSteps = 20000;
  EXPECT_THROW(quiet.Render(), EHtTemplate);
}

// The output may grow with the template, not with what it includes: one
// include repeated writes a file of 256 KB again and again and is refused
// once the output passes the limit, long before the fixed ceiling, and its
// heap stays within three copies of that limit.
TEST_F(Templates, OutputLimitFollowsTheTemplateNotItsIncludes) {
  THtTemplate small(u"{{x}}"), large(WString(5000000, u'x') + u"{{x}}");
  EXPECT_EQ(small.OutputLimit(), THtTemplate::kMinOutputLimit);
  // The 5 is the length of {{x}}: the limit is derived from the whole template text, tags
  // included.
  EXPECT_EQ(large.OutputLimit(), (5000000 + 5) * THtTemplate::kOutputPerTemplateChar);
  large.MaxOutputLength = 1000;
  // An explicit maximum replaces the derived limit, even when it is far lower.
  EXPECT_EQ(large.OutputLimit(), 1000);

  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "ht_include_limit_test";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the template reads it.
  std::ofstream(dir / "big.html") << std::string(256 * 1024, 'x');
  SetHtReportBaseFolder(dir);
  std::string text;
  // Together the includes would write 64 times 262144, or 16777216 characters, from a template of
  // about two thousand.
  for (int i = 0; i < 64; ++i) text += "{{#include}}big.html{{/include}}";
  // Heap figures exist only in some builds, so the peak is checked only where counting works; the
  // limit itself is tested everywhere.
  const bool counted = test::THeapPeak::kCounted && test::THeapPeak::Available();
  if (counted) test::THeapPeak::Start();
  std::string error;
  // Caught by hand and not with EXPECT_THROW, so that the message can be compared after counting
  // has stopped and the folder is cleaned up.
  try {
    Render(text);
  } catch (const EHtTemplate& e) {
    error = e.what();
  }
  if (counted) test::THeapPeak::Stop();
  SetHtReportBaseFolder({});
  std::filesystem::remove_all(dir);
  EXPECT_EQ(error, "Template output exceeds the limit of " + std::to_string(THtTemplate::kMinOutputLimit) + " characters");
  if (counted) {
    // The factor 2 is the size in bytes of a UTF-16 character, the factor 3 the number of copies
    // allowed.
    EXPECT_LT(test::THeapPeak::Peak(), 3 * 2 * THtTemplate::kMinOutputLimit);
  }
}

TEST_F(Templates, HooksAndDataRequests) {
  auto root = THtXMLNode::CreateXML(u"<root/>");
  auto packet = THtXMLNode::CreateXML(u"<DATAPACKET><METADATA/><ROWDATA><R A=\"1\"/><R A=\"2\"/></ROWDATA></DATAPACKET>");
  THtTemplate t(u"{{#DATA(1)}}{{A}}{{/DATA(1)}}|{{hooked}}");
  t.SetVariable(u".", root.get());
  std::string requested;
  // Called for a section whose data is not known yet, with the name as written, including the
  // argument. The handler supplies the data under the bare name DATA, and the section then runs
  // over its two rows, giving "12".
  t.OnDataRequest = [&](THtTemplate& sender, const std::string& request) {
    requested = request;
    sender.SetVariable(u"DATA", packet.get());
  };
  t.OnGetValue = [](THtTemplate&, const std::string& name, WString& value) {
    // Returning false leaves the name to the normal lookup. A value supplied with true is still
    // escaped, as the expected output shows.
    if (name != "hooked") return false;
    value = u"<from hook>";
    return true;
  };
  EXPECT_EQ(WideToUtf8(t.Render()), "12|&lt;from hook&gt;");
  EXPECT_EQ(requested, "DATA(1)");
}

TEST_F(Templates, IncludeReadsOnlyBelowTheBaseFolder) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "ht_include_test";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "base" / "sub");
  std::ofstream(dir / "base" / "sub" / "part.html") << "<b>{{x}}</b>";
  std::ofstream(dir / "secret.txt") << "secret";
  // Off until the host sets a folder.
  SetHtReportBaseFolder({});
  EXPECT_THROW(Render("{{#include}}sub/part.html{{/include}}"), EHtReportException);
  SetHtReportBaseFolder(dir / "base");
  // The included text is inserted as it is: {{x}} stays a tag although x has a value here.
  EXPECT_EQ(Render("{{#include}}sub/part.html{{/include}}", R"(<root x="1"/>)"), "<b>{{x}}</b>");
  // Parent steps at the start and behind a valid folder, an absolute path, backslashes, a drive
  // letter and an empty name must all be refused.
  for (const char* bad : {"../secret.txt", "sub/../../secret.txt", "/etc/passwd", "sub\\..\\..\\secret.txt",
                          "C:/secret.txt", ""}) {
    EXPECT_THROW(Render(std::string("{{#include}}") + bad + "{{/include}}"), EHtReportException) << bad;
  }
  // A link inside the base folder that leads out of it is refused too.
  std::filesystem::create_symlink(dir / "secret.txt", dir / "base" / "link.txt");
  EXPECT_THROW(Render("{{#include}}link.txt{{/include}}"), EHtReportException);
  // A name that stays inside the folder but has no file fails as an I/O error, which callers can
  // tell from a refused path.
  EXPECT_THROW(Render("{{#include}}missing.html{{/include}}"), EInOutError);
  // Clears the folder so that includes are off again for the tests that follow.
  SetHtReportBaseFolder({});
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ht
