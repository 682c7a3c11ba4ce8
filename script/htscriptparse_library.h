// The built-in library of the global script: the helpers behind its
// native functions.
#pragma once

#include <span>
#include <string>

#include "script/htscriptparse_value.h"

namespace ht {

// Formats like the language's Format: %d %u %x %s %f %e %g %n %m %p with an
// optional index "n:", "-" (left-justify), width and ".precision" ("*"
// takes either from the arguments); "%%" is a percent sign. Numbers use
// "." and "," whatever the machine's locale. A directive that does not fit
// its argument raises EConvertError "Invalid argument index in format" or
// "Format '%s' invalid or incompatible with argument".
std::string ScriptFormat(std::string_view Fmt, std::span<const TScriptValue> Args);

// FloatToStrF: Format 0 general (fixed while the decimal exponent lies in
// -5 .. Precision-1, else "d.dddEn"), 1 exponent ("d.ddd" with Precision
// digits, "E", a sign and at least Digits exponent digits), 2 fixed and 3
// number (Digits decimals, half away from zero; number groups thousands
// with ","), 4 currency (number followed by "$"). Precision is taken in
// 1..17 (2..17 for the exponent form), Digits in 0..18 (0..4 for
// exponents). "." and "," whatever the machine's locale; infinities and NaN
// as "INF", "-INF" and "NAN".
std::string ScriptFloatToStrF(double V, int32_t Format, int32_t Precision, int32_t Digits);

// Rounds V to a multiple of 10^Digit: RoundTo halves to even,
// SimpleRoundTo halves away from zero.
double ScriptRoundTo(double V, int32_t Digit);
double ScriptSimpleRoundTo(double V, int32_t Digit);

class THtScriptGlobal;
// The rest of the Classes group: string list members beyond the basic
// ones, TIniFile, TBits, TCollection and TCollectionItem, TComponent and
// the shift constants.
void RegisterScriptClassesUnit(THtScriptGlobal& Global);

}  // namespace ht
