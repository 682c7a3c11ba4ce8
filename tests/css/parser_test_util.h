// Helpers of the parser tests: sheets parsed into sections and described
// as short texts.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "css/htmlcss_parser.h"
#include "css/htmlcss_props.h"

namespace ht::csstest {

// Suites that parse CSS need the property table.
class TPropertyTableTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RegisterCSSProperties(); }
  static void TearDownTestSuite() { FreeCSSProperties(); }
};

struct TParsedSheet {
  std::vector<std::unique_ptr<TCSSSection>> Sections;
  std::vector<std::string> KeyframesNames;  // per section
  std::unique_ptr<TCSSParser> Parser;       // keeps imports and media sets
};

TParsedSheet ParseSheet(std::u16string_view Text);

// "div.a:hover > p" style: compounds left to right with their combinators;
// pseudo-classes as ":" + ordinal name without "pc", negations as
// ":not(...)", attribute groups as "[...]" separated by "|".
std::string DescribeSelector(const TCSSSelector& Subject);

// "sel1, sel2" of a section.
std::string DescribeSelectors(const TCSSSection& Section);

// "name:text text!;name:text" of Declarations or ExpandedDeclarations; the
// value tokens' texts joined by spaces, "!" after an important one.
std::string DescribeDeclarations(const TCSSValueRefs& Declarations);
std::string DescribeDeclarations(const TCSSValueList& Declarations);

// What preparing a declaration decided: name, record, hook, flags, the
// tokens' codes and both measures.
std::string DescribePrepared(const TCSSValue& Declaration);

// The sheet's rules, "selectors{declarations}" joined by " ".
std::string DescribeSheet(const TParsedSheet& Sheet);

}  // namespace ht::csstest
