// Translation of parsed script functions into JavaScript source text.
//
// The output is valid JavaScript whatever the script holds: string
// constants (and string defaults of locals) are written between single
// quotes with backslashes, quotes, control characters, line separators
// and "</" escaped, and numbers are written with "." whatever the locale.
// Items that have no JavaScript form raise EHtScriptException.
#pragma once

#include <string>
#include <string_view>

#include "script/htscriptparse_expr.h"

namespace ht {

// The JavaScript text of a script function: "function Name(a, b){", its
// locals with their initial values, "var result;" for a function, the
// body and "return result;". BodyOnly leaves out the header and the
// closing brace.
std::string FunctionToJS(const TScriptFunc& Func, bool BodyOnly = false);
// The JavaScript text of a compiled expression with the fewest
// parentheses the operator priorities need. Extra, when not empty, is
// appended as the last argument of a call that is the expression's last
// item (a setter's value).
std::string ExpressionToJS(const TScriptExpression& Expr, const std::string& Indent, const std::string& Extra = {});
// S as the body of a single-quoted JavaScript string literal.
std::string JSEscape(std::string_view S);

}  // namespace ht
