// Cross-check on the public CSS parsing test suite: the tokenizer and the
// token readers run over every input without failing, and where the suite
// expects well-formed identifiers, strings, numbers, url() and the like,
// the tokens agree with it. Where the engine's tokenizer differs by design
// (units read from two letters, numbers followed by letters, "50 %"), a few
// representative cases say so.
#include <gtest/gtest.h>

#include <filesystem>
#include <fmt/format.h>
#include <string>
#include <vector>

#include "css/htmlcss_cursor.h"
#include "css/htmlcss_measure.h"
#include "css/htmlcss_parser.h"
#include "css/htmlcss_props.h"
#include "css/htmlcss_tokenizer.h"
#include "css_test_util.h"
#include "json_value.h"

namespace ht {
namespace {

using csstest::TJson;

const std::string kDir = std::string(HT_TEST_DATA_DIR) + "/css-parsing-tests/";

// The inputs of one file: the even items, strings or {"css_bytes": ...}
// (bytes taken as Latin-1).
std::vector<WString> Inputs(const TJson& file) {
  std::vector<WString> inputs;
  for (size_t i = 0; i < file.Items.size(); i += 2) {
    const TJson& in = file.Items[i];
    if (in.IsString()) {
      inputs.push_back(in.String);
    } else if (const TJson* bytes = in.Member(u"css_bytes")) {
      inputs.push_back(bytes->String);  // \u00XX escapes: one unit per byte
    }
  }
  return inputs;
}

// Every token reader on every token of Text.
void ExerciseReaders(const WString& text) {
  TCSSTokens tokens = csstest::ValueTokens(text);
  for (size_t i = 0; i < tokens.size(); ++i) {
    TCSSTokenSequence cursor(tokens);
    cursor.Advance(int32_t(i));
    uint32_t color = 0;
    cursor.ReadColor(color);
    cursor = TCSSTokenSequence(tokens);
    cursor.Advance(int32_t(i));
    const float base = 100;
    TMeasure m;
    m.Init(nullptr);
    m.Base = &base;
    m.SetFromTokens(cursor);
    (void)m.ToPixels();
    (void)m.ToPixelsRounded();
    (void)m.GetAsText();
  }
  // The whole text as a calc() expression.
  TCSSTokens calc = csstest::ValueTokens(u"calc(");
  calc.insert(calc.end(), tokens.begin(), tokens.end());
  TMeasure m;
  m.Init(nullptr);
  TCSSTokenSequence cursor(calc);
  m.SetFromTokens(cursor);
  (void)m.ToPixels();
}

TEST(CSSParsingTestsTest, EveryInputTokenizes) {
  int files = 0, inputs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kDir)) {
    if (entry.path().extension() != ".json") continue;
    ++files;
    const TJson file = csstest::ReadJsonFile(entry.path().string());
    for (const WString& text : Inputs(file)) {
      ++inputs;
      const TCSSTokens tokens = csstest::Tokenize(text);
      // Tokens cover the text in order, without gaps, up to a U+0000.
      int32_t next = 1;
      while (next <= int32_t(text.size()) && text[size_t(next - 1)] <= 0x20 && text[size_t(next - 1)] != 0) ++next;
      for (const TCSSToken& t : tokens) {
        ASSERT_EQ(t.StartPos, next) << WideToUtf8(text);
        ASSERT_GE(t.EndPos, t.StartPos);
        next = t.EndPos + 1;
      }
      EXPECT_TRUE(next > int32_t(text.size()) || text[size_t(next - 1)] == 0) << WideToUtf8(text);
      ExerciseReaders(text);
    }
  }
  EXPECT_EQ(files, 12);
  EXPECT_GT(inputs, 600);
}

// Comparable items: "I:name", "S:text", "U:address", "N:1.5", "P:50",
// "D:2/px", "H:name", "F:name", "A:name". Anything else is left out.
struct TFlat {
  std::vector<std::string> Items;
  bool Error = false;     // the suite marks the input ill-formed
  bool Unsupported = false;  // forms this tokenizer reads differently by design
};

std::string Num(double v) { return fmt::format("{:.6g}", v); }

constexpr const char* kUnits[] = {"px", "%", "in", "mm", "pt", "cm", "em", "ex",
                                  "pc", "ms", "s", "rem", "vw", "vh", "deg", ""};

void Flatten(const TJson& v, TFlat& out) {
  if (!v.IsArray() || v.Items.empty() || !v.Items[0].IsString()) return;  // " ", punctuation
  const std::string kind = WideToUtf8(v.Items[0].String);
  auto text = [&](size_t i) { return WideToUtf8(v.Items[i].String); };
  if (kind == "ident") {
    out.Items.push_back("I:" + text(1));
  } else if (kind == "string") {
    out.Items.push_back("S:" + text(1));
  } else if (kind == "url") {
    out.Items.push_back("U:" + text(1));
  } else if (kind == "hash") {
    out.Items.push_back("H:" + text(1));
  } else if (kind == "at-keyword") {
    out.Items.push_back("A:" + text(1));
  } else if (kind == "number" || kind == "percentage" || kind == "dimension") {
    const std::string repr = text(1);
    // Signs "+", exponents and numbers beyond float are read otherwise here.
    if (repr.find_first_of("+eE") != std::string::npos) out.Unsupported = true;
    if (kind == "number") {
      out.Items.push_back("N:" + Num(v.Items[2].Number));
    } else if (kind == "percentage") {
      out.Items.push_back("P:" + Num(v.Items[2].Number));
    } else {
      const std::string unit = text(4);
      bool known = false;
      for (const char* u : kUnits) known |= unit == u && *u;
      if (!known) out.Unsupported = true;
      out.Items.push_back("D:" + Num(v.Items[2].Number) + "/" + unit);
    }
  } else if (kind == "function") {
    out.Items.push_back("F:" + text(1));
    for (size_t i = 2; i < v.Items.size(); ++i) Flatten(v.Items[i], out);
  } else if (kind == "()" || kind == "[]" || kind == "{}") {
    for (size_t i = 1; i < v.Items.size(); ++i) Flatten(v.Items[i], out);
  } else if (kind == "error") {
    out.Error = true;
  } else {
    out.Unsupported = true;  // unicode-range and the like
  }
}

std::vector<std::string> Ours(const WString& text) {
  std::vector<std::string> items;
  for (const TCSSToken& t : csstest::Tokenize(text)) {
    const std::string s = WideToUtf8(t.Text);
    switch (t.TokenType) {
      case TCSSTokenType::ctIdent: items.push_back("I:" + s); break;
      case TCSSTokenType::ctString: items.push_back("S:" + s); break;
      case TCSSTokenType::ctURI: items.push_back("U:" + s); break;
      case TCSSTokenType::ctHash: items.push_back("H:" + s); break;
      case TCSSTokenType::ctAtKeyword: items.push_back("A:" + s.substr(1)); break;
      case TCSSTokenType::ctFunction: items.push_back("F:" + s); break;
      case TCSSTokenType::ctNumber: items.push_back("N:" + Num(t.Number)); break;
      case TCSSTokenType::ctPercentage: items.push_back("P:" + Num(t.Number)); break;
      case TCSSTokenType::ctDimension:
        items.push_back("D:" + Num(t.Number) + "/" + kUnits[size_t(t.Unit)]);
        break;
      default: break;
    }
  }
  return items;
}

// Inputs of the suite that this tokenizer reads differently on purpose,
// by the start of the input.
struct TByDesign {
  const char* Start;
  const char* Why;
};
constexpr TByDesign kByDesign[] = {
    {"red/* CDC */-->", "no CDO/CDC tokens: \"-->\" is the identifier \"--\" and \">\""},
    {"~=|=^=$=*=||<!--", "no CDO/CDC tokens"},
    {"\\30red", "escapes swallow only a space after them, and U+0000 or values beyond U+10FFFF are kept"},
    {"#red0", "U+0080..U+00FF are not identifier characters; \"#\" alone is a hash token"},
    {"URL(foo)", "U+0080..U+00FF are not identifier characters; url( with a quoted address is a url token"},
    {"url('a' b)", "url( with a quoted address is a url token up to the next \")\""},
    {"p[example=", "only CR continues a line after a backslash"},
    {"12\\%", "units are letters; a percent sign after a number is a percentage only unescaped"},
};

// The parser over the suite's style sheets, rule lists and declaration
// lists: every input parses rule by rule (or as a bare declaration block),
// each section writes its declarations as text, and that text parses again.
TEST(CSSParsingTestsTest, EveryInputParses) {
  RegisterCSSProperties();
  int inputs = 0;
  auto reparse = [](const WString& Declarations) {
    TCSSParser again(u"x{" + Declarations + u"}");
    while (again.ParseRule()) (void)again.Section->GetAsText();
  };
  for (const char* name : {"stylesheet.json", "rule_list.json", "one_rule.json"}) {
    for (const WString& text : Inputs(csstest::ReadJsonFile(kDir + name))) {
      ++inputs;
      TCSSParser parser(text);
      while (parser.ParseRule()) reparse(parser.Section->GetAsText());
    }
  }
  for (const char* name : {"declaration_list.json", "one_declaration.json"}) {
    for (const WString& text : Inputs(csstest::ReadJsonFile(kDir + name))) {
      ++inputs;
      TCSSParser parser(text);
      parser.Section = std::make_unique<TCSSSection>();
      parser.ParseDeclarationBlock();
      parser.Section->ExpandShorthands();
      reparse(parser.Section->GetAsText());
    }
  }
  EXPECT_GT(inputs, 70);
  FreeCSSProperties();
}

TEST(CSSParsingTestsTest, WellFormedTokensAgree) {
  int agreed = 0;
  for (const char* name : {"component_value_list.json", "one_component_value.json"}) {
    const bool list = std::string(name) == "component_value_list.json";
    const TJson file = csstest::ReadJsonFile(kDir + name);
    for (size_t i = 0; i + 1 < file.Items.size(); i += 2) {
      TFlat expected;
      if (list) {
        for (const TJson& v : file.Items[i + 1].Items) Flatten(v, expected);
      } else {
        Flatten(file.Items[i + 1], expected);
      }
      if (expected.Error || expected.Unsupported) continue;
      const std::string input = WideToUtf8(file.Items[i].String);
      bool byDesign = false;
      for (const TByDesign& d : kByDesign) byDesign |= input.rfind(d.Start, 0) == 0;
      if (byDesign) continue;
      EXPECT_EQ(Ours(file.Items[i].String), expected.Items) << input;
      ++agreed;
    }
  }
  EXPECT_GE(agreed, 11);
}

// Representative differences from the suite, which reads these the way
// current browsers do.
TEST(CSSParsingTestsTest, DifferencesByDesign) {
  struct TCase {
    const char16_t* Input;
    const char* Suite;  // what the suite's tokenizer gives
    const char* Ours;
  } cases[] = {
      {u"12abc", "dimension 12 with unit abc", "Ident:12abc"},
      {u"5q", "dimension 5 with unit q", "Ident:5 Ident:q"},
      {u"10pxx", "dimension 10 with unit pxx", "Dimension:10pxx=10/muPX"},
      {u"5vmin", "dimension 5 with unit vmin", "Dimension:5vmin=5/muVH"},
      {u"1ems", "dimension 1 with unit ems", "Ident:1e Ident:ms"},
      {u"50 %", "number 50, white space, delimiter %", "Percentage:50 %=50"},
      {u"+5", "number +5", "Delimiter:+ Number:5=5"},
      {u"-->", "CDC", "Ident:-- Delimiter:>"},
      {u"url('a' b)", "function url with a string and an identifier", "URI:a"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(csstest::Describe(csstest::Tokenize(c.Input)), c.Ours) << WideToUtf8(c.Input) << " (suite: " << c.Suite << ")";
}

}  // namespace
}  // namespace ht
