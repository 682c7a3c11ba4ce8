// Helpers shared by the CSS tests.
#pragma once

#include <string>

#include "css/htmlcss_tokenizer.h"

namespace ht::csstest {

// All tokens of Text, the white space at its end included.
TCSSTokens Tokenize(std::u16string_view Text);

// The value tokens as the parser keeps them: without white space and
// comments, hash tokens with their colour in Code.
TCSSTokens ValueTokens(std::u16string_view Text);

// "Ident:abc Dimension:10px=10/muPX ..." for checking token streams.
std::string Describe(const TCSSTokens& Tokens);

}  // namespace ht::csstest
