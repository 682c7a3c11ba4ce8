// The property table, checked against the table as designed, row by row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/htutils_text.h"
#include "css/htmlcss_defaults.h"
#include "css/htmlcss_props.h"
#include "parser_test_util.h"

namespace ht {
namespace {

// The property table is one global, so it is registered once before the first test of this suite
// and freed after the last, not per test. The tests therefore share it: one that registers
// something of its own has to restore the table before it ends, and one that wants an altered
// record works on a copy.
class CSSPropsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RegisterCSSProperties(); }
  static void TearDownTestSuite() { FreeCSSProperties(); }
};

// One expected record, in plain types so that it doesn't lean on the engine's own enumerations.
// The "margin" row, for example, reads: id 33, a length, not inherited, percent base 3, needs
// layout, no enumeration, and four members starting with margin-top.
struct TRow {
  const char* Name;
  // Compared with the record's Id and independent of the row's position: "order" has 165 although
  // it stands between 89 and 90, and after 123 the ids go on with 133 and 141.
  int Id;
  // KindOf turns the letter into a TCSSPropKind. A letter it doesn't know counts as compound, so a
  // mistyped one shows up as a kind mismatch on any record that isn't compound.
  char Kind;  // L length, N number, C colour, S string, K keyword, P compound
  bool Inherited;
  // The ordinal of the record's TCSSPercentBase, compared as an int. Reordering that enumeration
  // breaks these rows even if the properties keep their meaning.
  int Base;
  bool Layout;
  // Also the key by which PrefixOf finds the expected prefix. A 'K' row may leave it empty, as
  // "contenteditable" and "overflow" do; the record's KeywordType must then be null or have an
  // empty name.
  const char* Keywords;  // enumeration name, "" for none
  // The order counts, since the test joins the record's members in their stored order and compares
  // the whole string. "border-radius" lists bottom-right before bottom-left, although their ids
  // are 59 and 58.
  const char* Members;   // space-separated
};

// The expected rows, written out independently of the property table, in id order.
const TRow kTable[] = {
    {"unknown", 0, 'N', 0, 0, 0, "", ""},
    {"display", 1, 'K', 0, 0, 1, "TDisplayStyle", ""},
    {"float", 2, 'K', 0, 0, 0, "TFloat", ""},
    {"page", 3, 'N', 0, 0, 0, "", ""},
    {"pointer-events", 4, 'K', 1, 0, 0, "TCSSPointerEvents", ""},
    {"size", 5, 'P', 0, 0, 0, "", ""},
    {"position", 6, 'K', 0, 0, 1, "TElementPosition", ""},
    {"column-rule", 7, 'P', 0, 0, 1, "", ""},
    {"column-gap", 8, 'L', 0, 0, 1, "", ""},
    {"column-width", 9, 'L', 0, 0, 1, "", ""},
    {"column-count", 10, 'N', 0, 0, 1, "", ""},
    {"transition", 11, 'P', 0, 0, 0, "", ""},
    {"transition-delay", 12, 'N', 0, 0, 0, "", ""},
    {"contenteditable", 13, 'K', 1, 0, 0, "", ""},
    {"appearance", 14, 'K', 0, 0, 1, "TCSSAppearance", ""},
    {"min-width", 15, 'L', 0, 3, 1, "", ""},
    {"max-width", 16, 'L', 0, 3, 1, "", ""},
    {"min-height", 17, 'L', 0, 4, 1, "", ""},
    {"max-height", 18, 'L', 0, 4, 1, "", ""},
    {"line-height", 19, 'L', 1, 2, 1, "", ""},
    {"font", 20, 'P', 0, 2, 1, "", "font-style font-weight font-size font-family"},
    {"font-family", 21, 'S', 1, 0, 1, "", ""},
    {"text-indent", 22, 'L', 1, 0, 1, "", ""},
    {"letter-spacing", 23, 'L', 0, 0, 1, "", ""},
    {"border-spacing", 24, 'L', 0, 0, 1, "", ""},
    {"left", 25, 'L', 0, 3, 1, "", ""},
    {"top", 26, 'L', 0, 4, 1, "", ""},
    {"right", 27, 'L', 0, 3, 1, "", ""},
    {"bottom", 28, 'L', 0, 4, 1, "", ""},
    {"margin-left", 29, 'L', 0, 3, 1, "", ""},
    {"margin-top", 30, 'L', 0, 3, 1, "", ""},
    {"margin-right", 31, 'L', 0, 3, 1, "", ""},
    {"margin-bottom", 32, 'L', 0, 3, 1, "", ""},
    {"margin", 33, 'L', 0, 3, 1, "", "margin-top margin-right margin-bottom margin-left"},
    {"padding-left", 34, 'L', 0, 3, 1, "", ""},
    {"padding-top", 35, 'L', 0, 3, 1, "", ""},
    {"padding-right", 36, 'L', 0, 3, 1, "", ""},
    {"padding-bottom", 37, 'L', 0, 3, 1, "", ""},
    {"padding", 38, 'L', 0, 3, 1, "", "padding-top padding-right padding-bottom padding-left"},
    {"width", 39, 'L', 0, 3, 1, "", ""},
    {"height", 40, 'L', 0, 4, 1, "", ""},
    {"table-layout", 41, 'K', 0, 0, 1, "TCSSTableLayout", ""},
    {"text-overflow", 42, 'K', 0, 0, 0, "TCSSTextOverflow", ""},
    {"draggable", 43, 'K', 0, 0, 0, "TCSSDraggable", ""},
    {"color", 44, 'C', 1, 0, 0, "", ""},
    {"text-decoration-color", 45, 'C', 0, 0, 0, "", ""},
    {"text-decoration-style", 46, 'K', 0, 0, 0, "TCSSTextDecorationStyle", ""},
    {"text-decoration-line", 47, 'K', 0, 0, 0, "TCSSTextDecorationLine", ""},
    {"text-decoration", 48, 'P', 0, 0, 0, "", "text-decoration-line text-decoration-color text-decoration-style"},
    {"page-break-before", 49, 'K', 0, 0, 0, "TCSSPageBreak", ""},
    {"page-break-after", 50, 'K', 0, 0, 0, "TCSSPageBreak", ""},
    {"page-break-inside", 51, 'K', 1, 0, 0, "TCSSPageBreak", ""},
    {"resize", 52, 'K', 0, 0, 0, "TElementResize", ""},
    {"box-reflect", 53, 'P', 0, 0, 0, "", ""},
    {"border", 54, 'P', 0, 0, 1, "", "border-color border-style border-width"},
    {"border-radius", 55, 'L', 0, 0, 0, "",
     "border-top-left-radius border-top-right-radius border-bottom-right-radius border-bottom-left-radius"},
    {"border-top-left-radius", 56, 'L', 0, 0, 0, "", ""},
    {"border-top-right-radius", 57, 'L', 0, 0, 0, "", ""},
    {"border-bottom-left-radius", 58, 'L', 0, 0, 0, "", ""},
    {"border-bottom-right-radius", 59, 'L', 0, 0, 0, "", ""},
    {"border-color", 60, 'C', 0, 0, 0, "", "border-top-color border-right-color border-bottom-color border-left-color"},
    {"border-top-color", 61, 'C', 0, 0, 0, "", ""},
    {"border-right-color", 62, 'C', 0, 0, 0, "", ""},
    {"border-bottom-color", 63, 'C', 0, 0, 0, "", ""},
    {"border-left-color", 64, 'C', 0, 0, 0, "", ""},
    {"border-width", 65, 'L', 0, 0, 1, "", "border-top-width border-right-width border-bottom-width border-left-width"},
    {"border-top-width", 66, 'L', 0, 0, 1, "", ""},
    {"border-right-width", 67, 'L', 0, 0, 1, "", ""},
    {"border-bottom-width", 68, 'L', 0, 0, 1, "", ""},
    {"border-left-width", 69, 'L', 0, 0, 1, "", ""},
    {"border-style", 70, 'K', 0, 0, 1, "TLineStyle", "border-top-style border-right-style border-bottom-style border-left-style"},
    {"border-top-style", 71, 'K', 0, 0, 1, "TLineStyle", ""},
    {"border-right-style", 72, 'K', 0, 0, 1, "TLineStyle", ""},
    {"border-bottom-style", 73, 'K', 0, 0, 1, "TLineStyle", ""},
    {"border-left-style", 74, 'K', 0, 0, 1, "TLineStyle", ""},
    {"border-top", 75, 'P', 0, 0, 0, "", ""},
    {"border-right", 76, 'P', 0, 0, 0, "", ""},
    {"border-bottom", 77, 'P', 0, 0, 0, "", ""},
    {"border-left", 78, 'P', 0, 0, 1, "", ""},
    {"box-shadow", 79, 'P', 0, 0, 0, "", ""},
    {"text-shadow", 80, 'P', 1, 0, 0, "", ""},
    {"flex-direction", 81, 'K', 0, 0, 1, "TCSSFlexDirection", ""},
    {"justify-content", 82, 'K', 0, 0, 1, "TCSSJustifyContent", ""},
    {"align-items", 83, 'K', 0, 0, 1, "TCSSAlignItems", ""},
    {"align-self", 84, 'K', 0, 0, 1, "TCSSAlignItems", ""},
    {"flex-basis", 85, 'L', 0, 0, 1, "", ""},
    {"flex-grow", 86, 'N', 0, 0, 1, "", ""},
    {"flex-shrink", 87, 'N', 0, 0, 1, "", ""},
    {"flex-wrap", 88, 'K', 0, 0, 1, "TCSSFlexWrap", ""},
    {"flex", 89, 'P', 0, 0, 1, "", "flex-grow flex-shrink flex-basis"},
    {"order", 165, 'N', 0, 0, 1, "", ""},
    {"text-transform", 90, 'K', 1, 0, 1, "TCSSTextTransform", ""},
    {"cursor", 91, 'K', 1, 0, 0, "TCSSCursor", ""},
    {"border-collapse", 92, 'K', 1, 0, 0, "TBorderCollapse", ""},
    {"text-align", 93, 'K', 1, 0, 1, "THAlign", ""},
    {"font-size", 94, 'L', 1, 2, 1, "", ""},
    {"font-style", 95, 'K', 1, 0, 1, "TCSSFontStyle", ""},
    {"font-weight", 96, 'K', 1, 0, 1, "TCSSFontWeight", ""},
    {"opacity", 97, 'N', 0, 0, 0, "", ""},
    {"list-style-type", 98, 'K', 1, 0, 1, "TListStyleType", ""},
    {"list-style", 99, 'P', 1, 0, 1, "", "list-style-type"},
    {"box-sizing", 100, 'K', 0, 0, 0, "TBoxSizing", ""},
    {"vertical-align", 101, 'K', 0, 0, 1, "TVAlign", ""},
    {"overflow-x", 102, 'K', 0, 0, 1, "TElementOverflow", ""},
    {"overflow-y", 103, 'K', 0, 0, 1, "TElementOverflow", ""},
    {"overflow", 104, 'K', 0, 0, 1, "", "overflow-x overflow-y"},
    {"background", 105, 'P', 0, 0, 0, "", ""},
    {"background-color", 106, 'C', 0, 0, 0, "", ""},
    {"background-image", 107, 'P', 0, 0, 0, "", ""},
    {"background-position-x", 108, 'L', 0, 0, 0, "", ""},
    {"background-position-y", 109, 'L', 0, 1, 0, "", ""},
    {"background-position", 110, 'L', 0, 0, 0, "", "background-position-x background-position-y"},
    {"background-repeat", 111, 'K', 0, 0, 0, "TBackgroundRepeat", ""},
    {"background-attachment", 112, 'K', 0, 0, 0, "TBackgroundAttachment", ""},
    {"background-origin", 113, 'K', 0, 0, 0, "TBackgroundOrigin", ""},
    {"background-size", 114, 'P', 0, 0, 0, "", ""},
    {"writing-mode", 115, 'K', 1, 0, 0, "TCSSWritingMode", ""},
    {"content", 116, 'S', 0, 0, 0, "", ""},
    {"transform", 117, 'P', 0, 0, 0, "", ""},
    {"transform-origin", 118, 'L', 0, 0, 0, "", ""},
    {"visibility", 119, 'K', 0, 0, 0, "TCSSVisibility", ""},
    {"z-index", 120, 'N', 0, 0, 0, "", ""},
    {"direction", 121, 'K', 1, 0, 1, "TCSSDirection", ""},
    {"word-wrap", 122, 'K', 1, 0, 1, "TCSSWordWrap", ""},
    {"word-break", 123, 'K', 1, 0, 1, "TCSSWordBreak", ""},
    {"break-after", 133, 'K', 0, 0, 0, "TCSSBreakAfter", ""},
    {"white-space", 141, 'K', 1, 0, 1, "TWhiteSpace", ""},
    {"zoom", 142, 'N', 0, 0, 1, "", ""},
    {"filter", 143, 'P', 0, 0, 0, "", ""},
    {"hyphens", 144, 'K', 1, 0, 0, "TCSSHyphens", ""},
    {"tab-stops", 145, 'P', 0, 0, 0, "", ""},
    {"tab-interval", 146, 'L', 0, 0, 0, "", ""},
    {"animation", 147, 'P', 0, 0, 0, "", ""},
    {"animation-name", 148, 'S', 0, 0, 0, "", ""},
    {"animation-duration", 149, 'N', 0, 0, 0, "", ""},
    {"animation-timing-function", 150, 'K', 0, 0, 0, "TCSSTiming", ""},
    {"clear", 151, 'S', 0, 0, 0, "", ""},
    {"counter-reset", 152, 'P', 0, 0, 0, "", ""},
    {"counter-increment", 153, 'S', 0, 0, 0, "", ""},
    {"transition-duration", 154, 'N', 0, 0, 0, "", ""},
    {"word-spacing", 155, 'L', 0, 2, 1, "", ""},
    {"list-style-position", 156, 'K', 1, 0, 1, "TCSSListStylePosition", ""},
    {"mask-image", 157, 'P', 0, 0, 0, "", ""},
    {"outline", 158, 'P', 0, 0, 0, "", "outline-style outline-color outline-width"},
    {"outline-color", 159, 'C', 0, 0, 0, "", ""},
    {"outline-style", 160, 'K', 0, 0, 0, "TLineStyle", ""},
    {"outline-width", 161, 'L', 0, 0, 0, "", ""},
    {"outline-offset", 162, 'L', 0, 0, 0, "", ""},
    {"font-feature-settings", 163, 'P', 1, 0, 0, "", ""},
    {"font-kerning", 164, 'K', 0, 0, 0, "TFontKerningMode", ""},
    {"overflow-wrap", 166, 'P', 1, 0, 1, "", "word-wrap"},
};

// The keyword enumerations and the prefixes of their value names.
const std::pair<const char*, const char*> kPrefixes[] = {
    {"TDisplayStyle", "ds"}, {"TFloat", "f"}, {"TCSSPointerEvents", "pe"}, {"TElementPosition", "ep"},
    {"TCSSAppearance", "ca"}, {"TCSSTableLayout", "tl"}, {"TCSSTextOverflow", "to"}, {"TCSSDraggable", "dg"},
    {"TCSSTextDecorationStyle", "ts"}, {"TCSSTextDecorationLine", "tl"}, {"TCSSPageBreak", "pb"},
    {"TElementResize", "er"}, {"TLineStyle", "ls"}, {"TCSSFlexDirection", "fd"}, {"TCSSJustifyContent", "jc"},
    {"TCSSAlignItems", "ai"}, {"TCSSFlexWrap", "fw"}, {"TCSSTextTransform", "ctt"}, {"TCSSCursor", "ec"},
    {"TBorderCollapse", "bc"}, {"THAlign", "th"}, {"TCSSFontStyle", "cfs"}, {"TCSSFontWeight", "fw"},
    {"TListStyleType", "lst"}, {"TBoxSizing", "bs"}, {"TVAlign", "va"}, {"TElementOverflow", "eo"},
    {"TBackgroundRepeat", "br"}, {"TBackgroundAttachment", "ba"}, {"TBackgroundOrigin", "bo"},
    {"TCSSWritingMode", "wm"}, {"TCSSVisibility", "cv"}, {"TCSSDirection", "cd"}, {"TCSSWordWrap", "ww"},
    {"TCSSWordBreak", "wb"}, {"TCSSBreakAfter", "cba"}, {"TWhiteSpace", "ws"}, {"TCSSHyphens", "ch"},
    {"TCSSTiming", "tm"}, {"TCSSListStylePosition", "lsp"}, {"TFontKerningMode", "km"},
};

// Looks up by enumeration rather than by prefix because prefixes are not unique: "tl" serves both
// TCSSTableLayout and TCSSTextDecorationLine, and "fw" both TCSSFlexWrap and TCSSFontWeight.
std::string PrefixOf(const std::string& enumeration) {
  for (const auto& [name, prefix] : kPrefixes)
    if (enumeration == name) return prefix;
  // Reached for rows without an enumeration, whose records must have an empty prefix. An
  // enumeration added to kTable but not to kPrefixes also ends here, and its row then fails if the
  // record has a prefix.
  return "";
}

TCSSPropKind KindOf(char c) {
  switch (c) {
    case 'L': return TCSSPropKind::pkLength;
    case 'N': return TCSSPropKind::pkNumber;
    case 'C': return TCSSPropKind::pkColor;
    case 'S': return TCSSPropKind::pkString;
    case 'K': return TCSSPropKind::pkKeyword;
    // 'P' has no case of its own and lands here.
    default: return TCSSPropKind::pkCompound;
  }
}

// Checks in both directions: each row must be found by name with equal fields, and the equal
// counts leave no room for a registered property that has no row. Adding a property means changing
// the row list and both counts together.
TEST_F(CSSPropsTest, EveryRowAsDesigned) {
  ASSERT_EQ(std::size(kTable), 151u);
  EXPECT_EQ(CSSProperties()->Count(), 151);
  for (const TRow& row : kTable) {
    // Adds the property's name to any failure in this round of the loop; otherwise a failed check
    // would show only two values and no hint of the row.
    SCOPED_TRACE(row.Name);
    const TCSSPropRec* rec = FindCSSProperty(Utf8ToWide(row.Name));
    // An ASSERT rather than an EXPECT, because the checks below dereference rec. The first missing
    // name therefore ends the whole test, and later rows are not reported.
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->Id, row.Id);
    EXPECT_EQ(rec->Kind, KindOf(row.Kind));
    EXPECT_EQ(rec->Inherited, row.Inherited);
    EXPECT_EQ(int(rec->PercentBase), row.Base);
    EXPECT_EQ(rec->NeedsLayout, row.Layout);
    // Only opacity (97) and zoom (142) start at 1; the other records, flex-shrink among them, must
    // hold 0.
    EXPECT_EQ(rec->Default, (row.Id == 97 || row.Id == 142) ? 1.0f : 0.0f);
    // KeywordType is null for properties without an enumeration, so it is tested before Name is
    // read; null becomes the empty string that such rows hold.
    EXPECT_EQ(rec->KeywordType ? std::string(rec->KeywordType->Name) : std::string(), row.Keywords);
    EXPECT_EQ(rec->KeywordPrefix, PrefixOf(row.Keywords));
    std::string members;
    // Puts a space before every member but the first: for "overflow" the string grows from
    // "overflow-x" to "overflow-x overflow-y", the form used in the rows.
    for (const TCSSPropRec* m : rec->Members) members += (members.empty() ? "" : " ") + WideToUtf8(m->Name);
    EXPECT_EQ(members, row.Members);
  }
  // Ids 124..132 and 134..140 stay free for the SVG properties.
  for (const TRow& row : kTable) EXPECT_FALSE((row.Id >= 124 && row.Id <= 140 && row.Id != 133));
  // The look-up itself doesn't fold case, so a caller holding a name as written must lower-case it
  // first.
  EXPECT_EQ(FindCSSProperty(u"Display"), nullptr);  // keys compare exactly
  EXPECT_EQ(FindCSSProperty(u"foo"), nullptr);
}

// Names are confirmed a few characters at a time: every name with one
// character changed, dropped or added finds no record, unless the result
// is itself another property's name.
TEST_F(CSSPropsTest, LookupConfirmsEveryCharacter) {
  // Counts the probes really made, so that the test can't pass by looping over nothing.
  size_t checked = 0;
  for (const TRow& row : kTable) {
    const WString name = Utf8ToWide(row.Name);
    // The misspellings of this one name. A name of n characters gives 5n changed, n shortened and
    // n lengthened ones, plus one with an "s" at the end: 22 for "top".
    std::vector<WString> near;
    for (size_t i = 0; i < name.size(); ++i) {
      // The fixed characters cover a letter at either end of the alphabet, the dash and one beyond
      // ASCII. The exclusive or with 1 gives the closest neighbour, 'd' becoming 'e' and 'x'
      // becoming 'y', which a careless comparison would be most likely to let through.
      for (const WChar c : {u'a', u'-', u'z', u'\u00e9', WChar(name[i] ^ 1)}) {
        WString changed = name;
        changed[i] = c;
        near.push_back(changed);
      }
      // Drops character i, then puts an "x" in front of it: "top" gives "op", "tp", "to" and
      // "xtop", "txop", "toxp". The changed length matters as much as the changed text when names
      // are compared in pieces.
      near.push_back(name.substr(0, i) + name.substr(i + 1));
      near.push_back(name.substr(0, i) + u"x" + name.substr(i));
    }
    // The insertions above stop before the last character, so a longer name with the right
    // beginning is added here, such as "tops".
    near.push_back(name + u"s");
    for (const WString& probe : near) {
      // A replacement can reproduce the name, as 'a' does at index 1 of "margin". Such a probe is
      // no misspelling; the name itself is checked after this loop.
      if (probe == name) continue;
      SCOPED_TRACE(WideToUtf8(probe));
      const TCSSPropRec* rec = FindCSSProperty(probe);
      // A hit is legitimate only if the record bears exactly the probed name. This does happen:
      // changing the last character of "overflow-x" by one bit gives "overflow-y".
      if (rec) {
        EXPECT_EQ(rec->Name, probe);
      }
      // The parser's look-up of the table's names agrees.
      EXPECT_EQ(FindTableCSSProperty(probe), rec);
      ++checked;
    }
    // Compares the pointers, so both look-ups must lead to the same record and not merely to equal
    // ones.
    EXPECT_EQ(FindTableCSSProperty(name), FindCSSProperty(name));
  }
  EXPECT_GT(checked, 10000u);
}

TEST_F(CSSPropsTest, DeclaredNameAndKeywordInAnyCase) {
  // The parser looks the name up lower-cased; the keyword matches in any case.
  WString name = u"Display";
  // Needed because names compare exactly: "Display" finds nothing until it has become "display".
  // The keyword below is passed with its capitals, as MatchKeyword deals with case on its own.
  for (WChar& c : name) c = AsciiLower(c);
  const TCSSPropRec* display = FindCSSProperty(name);
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(display->Id, cssprop::Display);
  int ordinal = -1;
  ASSERT_TRUE(display->MatchKeyword(u"Inline-Block", ordinal));
  EXPECT_EQ(TDisplayStyle(ordinal), TDisplayStyle::dsInlineBlock);
}

// A keyword matches a value name if prefix plus keyword, without dashes and regardless of case,
// spells that name: "ds" and "Inline-Block" give dsInlineBlock. Hence "overline" and "over-line"
// both reach tlOverLine, while "disc" fails because the enumeration spells it lstDisk.
TEST_F(CSSPropsTest, KeywordsMatchPrefixAndNameWithoutDashes) {
  struct TCase {
    const char16_t* Property;
    const char16_t* Keyword;
    int Ordinal;  // -1: no match
  } cases[] = {
      {u"display", u"Inline-Block", int(TDisplayStyle::dsInlineBlock)},
      {u"display", u"inline-table", int(TDisplayStyle::dsInlineTable)},
      {u"animation-timing-function", u"ease-in-out", int(TCSSTiming::tmEaseInOut)},
      {u"font-weight", u"400", int(TCSSFontWeight::fw400)},
      {u"font-weight", u"450", -1},
      {u"word-wrap", u"break-word", int(TCSSWordWrap::wwBreakWord)},
      {u"break-after", u"avoid-page", int(TCSSBreakAfter::cbaAvoidPage)},
      {u"list-style-type", u"disk", int(TListStyleType::lstDisk)},
      {u"list-style-type", u"disc", -1},
      {u"text-align", u"x-center", int(THAlign::thXCenter)},
      {u"text-decoration-line", u"overline", int(TCSSTextDecorationLine::tlOverLine)},
      {u"text-decoration-line", u"over-line", int(TCSSTextDecorationLine::tlOverLine)},
      {u"flex-wrap", u"nowrap", int(TCSSFlexWrap::fwNowrap)},
      {u"cursor", u"grab", -1},
      {u"contenteditable", u"true", -1},  // a keyword property without an enumeration
      {u"overflow", u"hidden", -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Keyword));
    const TCSSPropRec* rec = FindCSSProperty(c.Property);
    ASSERT_NE(rec, nullptr);
    // Set afresh for each case, so that an ordinal from the previous keyword can't pass for a
    // result of this one.
    int ordinal = -1;
    const bool found = rec->MatchKeyword(c.Keyword, ordinal);
    EXPECT_EQ(found, c.Ordinal >= 0);
    // The ordinal is compared only after a match; the test makes no demand on what a failed match
    // leaves in it.
    if (found) {
      EXPECT_EQ(ordinal, c.Ordinal);
    }
  }
}

// MatchKeyword reads prepared names; it must find what a scan of the
// enumeration finds, for every keyword property and for every value name
// written as CSS (dashes, mixed case), with its dashes left out or moved,
// cut short, lengthened or with a letter beyond ASCII, and after
// KeywordPrefix was changed by hand.
TEST_F(CSSPropsTest, KeywordMatchingAgreesWithTheEnumerationScan) {
  size_t checked = 0;
  // Walks the slots of the hash table instead of kTable, so that whatever is registered gets
  // checked, including properties added later. Capacity() counts slots, not records, and empty
  // slots have a null Value, which the next test skips.
  for (int32_t slot = 0; slot < CSSProperties()->Capacity(); ++slot) {
    const TCSSPropRec* rec = CSSProperties()->Table()[slot].Value;
    if (!rec || !rec->KeywordType) continue;
    // Probes tried on every enumeration: empty, nothing but a dash, a single letter, a CSS-wide
    // word and one that starts beyond ASCII. They need not fail; the two ways of matching just
    // have to agree.
    std::vector<WString> probes = {u"", u"-", u"x", u"inherit", u"\u00e9t\u00e9"};
    for (std::string_view name : rec->KeywordType->ValueNames) {
      WString css;
      // Starts behind the prefix, which CSS text doesn't contain, and writes the rest of the value
      // name the CSS way.
      for (size_t i = rec->KeywordPrefix.size(); i < name.size(); ++i) {
        // A capital begins a new word and gets a dash in front, except right after the prefix,
        // where the keyword begins: dsInlineBlock gives "inline-block", not "-inline-block".
        if (i > rec->KeywordPrefix.size() && name[i] >= 'A' && name[i] <= 'Z') css += u'-';
        // Letters at odd positions keep their case and the others are lowered, which mixes the
        // case without random input. In wwBreakWord the B at 2 is lowered and the W at 7 is kept,
        // giving "break-Word".
        css += WChar(i % 2 ? name[i] : AsciiLower(name[i]));
      }
      probes.push_back(css);
      probes.push_back(css + u"-");
      probes.push_back(css + u"s");
      // A value name no longer than its prefix leaves css empty, and size() - 1 would then wrap
      // round to a huge number.
      if (!css.empty()) probes.push_back(css.substr(0, css.size() - 1));
      probes.push_back(css + u"\u00e9");
      // The "-" left out, or put elsewhere: the names' usual spellings with
      // "-" are looked up first, any other takes the general way.
      WString joined;
      for (const WChar c : css)
        if (c != u'-') joined += c;
      probes.push_back(joined);
      probes.push_back(u"-" + css);
      // Moves the dash behind the second letter, so "inlineblock" becomes "in-lineblock". The
      // length test makes sure that something follows the dash.
      if (joined.size() > 2) probes.push_back(joined.substr(0, 2) + u"-" + joined.substr(2));
    }
    for (const WString& probe : probes) {
      SCOPED_TRACE(WideToUtf8(rec->Name) + ": " + WideToUtf8(probe));
      int fast = -1, scan = -1;
      const bool found = rec->MatchKeyword(probe, fast);
      // The reference: a scan of the value names with the same prefix and probe. Hits and misses
      // must both agree, so a probe that wrongly matches is caught as well as one that is wrongly
      // refused.
      EXPECT_EQ(found, TryStrToEnumPrefixed(rec->KeywordPrefix, probe, rec->KeywordType->ValueNames, scan));
      if (found) {
        // Where two value names would fit the same keyword, the prepared names must also pick the
        // one the scan picks.
        EXPECT_EQ(fast, scan);
      }
      ++checked;
    }
  }
  EXPECT_GT(checked, 500u);
  // A copy, so that the shared record keeps its prefix for the other tests. It brings along
  // whatever was prepared for "ds", and MatchKeyword must not answer from that once the prefix
  // differs.
  TCSSPropRec changed = *FindCSSProperty(u"display");
  changed.KeywordPrefix.clear();  // no value name matches without its prefix
  int ordinal = -1;
  EXPECT_FALSE(changed.MatchKeyword(u"inline-block", ordinal));
  // With an empty prefix the keyword has to spell the whole value name: "ds-inline-block" without
  // its dashes is dsInlineBlock.
  EXPECT_TRUE(changed.MatchKeyword(u"ds-inline-block", ordinal));
  EXPECT_EQ(TDisplayStyle(ordinal), TDisplayStyle::dsInlineBlock);
}

TEST_F(CSSPropsTest, RegistrationReplacesAndIgnoresUnknownMembers) {
  // "fill" is not in the engine's own table, and 126 lies in the id range that EveryRowAsDesigned
  // keeps free.
  TCSSPropRec* svg = RegisterCSSProperty(u"fill", 126, TCSSPropKind::pkColor, true, TCSSPercentBase::pbOwnWidth, 0, false);
  // A member name without a record is passed over, so Members never gains a null entry here.
  // Members have to be registered before the property that lists them.
  svg->AddMember(u"no-such-property");
  EXPECT_TRUE(svg->Members.empty());
  EXPECT_EQ(FindCSSProperty(u"fill"), svg);
  // Registering a name again puts the new definition in place of the old one. The test goes on
  // with the pointer returned here and doesn't read svg any more.
  TCSSPropRec* again = RegisterCSSProperty(u"fill", 126, TCSSPropKind::pkString, true, TCSSPercentBase::pbOwnWidth, 0, false);
  EXPECT_EQ(FindCSSProperty(u"fill")->Kind, TCSSPropKind::pkString);
  EXPECT_EQ(FindCSSProperty(u"fill"), again);
  // Declarations of a name registered beside the table's find its record
  // whatever the case they are written in.
  auto sheet = csstest::ParseSheet(u"p{fill:red}q{FILL:red}r{fil:red}");
  // Stops the test if a rule was lost, since the next checks index all three sections.
  ASSERT_EQ(sheet.Sections.size(), 3u);
  EXPECT_EQ(sheet.Sections[0]->Declarations.at(0)->Prop, again);
  EXPECT_EQ(sheet.Sections[1]->Declarations.at(0)->Prop, again);
  // A declaration with an unknown name, here one letter short of "fill", is kept and points to the
  // shared record for unknown properties instead of being dropped or holding null.
  EXPECT_EQ(sheet.Sections[2]->Declarations.at(0)->Prop, UnknownCSSProperty());
  // The table outlives this test. A "fill" left behind would raise the count to 152 and fail
  // EveryRowAsDesigned whenever that runs later, as it may with shuffled or repeated tests.
  RegisterCSSProperties();  // back to the engine's own table
  EXPECT_EQ(FindCSSProperty(u"fill"), nullptr);
}

// A plain TEST outside the fixture, because it drives registration and freeing itself, through the
// unit's start-up and shut-down.
TEST(CSSUnit, RegistersAtStartUpAndFreesAtShutDown) {
  // Begins without a table, so that the checks after HtInitialize can only be met by the unit's
  // own start-up. The fixture may have freed the table already, so freeing twice has to be
  // harmless.
  FreeCSSProperties();
  HtInitialize(nullptr, {&HtCssUnit()});
  // Start-up must provide two things, the property table and the default style sheet; shut-down
  // must take both away again.
  ASSERT_NE(CSSProperties(), nullptr);
  EXPECT_NE(FindCSSProperty(u"display"), nullptr);
  EXPECT_NE(TableDefaultsSheet(), nullptr);
  HtFinalize();
  EXPECT_EQ(CSSProperties(), nullptr);
  EXPECT_EQ(TableDefaultsSheet(), nullptr);
  // No look-up hands out a freed record.
  EXPECT_EQ(FindTableCSSProperty(u"display"), nullptr);
  // A second, much longer name, as names are compared a few characters at a time and short and
  // long ones may take different steps.
  EXPECT_EQ(FindTableCSSProperty(u"border-bottom-left-radius"), nullptr);
  // The record for unknown names goes with the table, so code that counts on it not being null
  // holds only while the properties are registered.
  EXPECT_EQ(UnknownCSSProperty(), nullptr);
  RegisterCSSProperties();  // as the other suites expect it
}

}  // namespace
}  // namespace ht
