/*
 * Runs the tokenizer over a text and collects either all its tokens or just those a parsed value
 * would hold, and prints token lists as text for comparison.
 */
#include "css_test_util.h"

#include <fmt/format.h>

#include "base/htutils_colors.h"

namespace ht::csstest {

TCSSTokens Tokenize(std::u16string_view Text) {
  TCSSTokenizer t{WString(Text)};
  TCSSTokens tokens;
  for (;;) {
    // The result is looked at only after the token is stored, so a last token that arrives
    // together with false is not lost.
    const bool more = t.NextToken();
    if (t.AtEnd) break;
    tokens.push_back(t.Token);
    if (!more) break;
  }
  return tokens;
}

TCSSTokens ValueTokens(std::u16string_view Text) {
  TCSSTokens tokens;
  for (TCSSToken& token : Tokenize(Text)) {
    if (token.TokenType == TCSSTokenType::ctSpace || token.TokenType == TCSSTokenType::ctComment) continue;
    if (token.TokenType == TCSSTokenType::ctHash) {
      // The token text comes without its "#", which the colour parser gets back here; a hash that
      // is no colour keeps its Code.
      const uint32_t color = StrToHTMLColor("#" + WideToUtf8(token.Text));
      if (color != HtColorInvalid) token.Code = color;
    }
    tokens.push_back(token);
  }
  return tokens;
}

std::string Describe(const TCSSTokens& Tokens) {
  std::string out;
  for (const TCSSToken& t : Tokens) {
    if (!out.empty()) out += ' ';
    // Dropping two characters removes the "ct" prefix, so ctNumber prints as "Number".
    out += std::string(HtEnumName(t.TokenType).substr(2)) + ":" + WideToUtf8(t.Text);
    switch (t.TokenType) {
      case TCSSTokenType::ctNumber:
      case TCSSTokenType::ctPercentage:
        out += fmt::format("={}", t.Number);
        break;
      case TCSSTokenType::ctDimension:
        out += fmt::format("={}/{}", t.Number, HtEnumName(t.Unit));
        break;
      default:
        break;
    }
  }
  return out;
}

}  // namespace ht::csstest
