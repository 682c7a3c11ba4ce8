// Evaluation of @media query lists from the tokens the parser recorded:
// media types with "not" and "only", conditions joined by "and", "or" and
// "not", features in the "(name: value)" and range forms. The device is a
// desktop screen: light colour scheme, a mouse (hover, fine pointer), no
// reduced motion, colour, orientation from the viewport and resolution from
// the DPI.
#include <cctype>
#include <cstdlib>
#include <string>

#include "base/htutils_text.h"
#include "css/htmlcss_media.h"
#include "css/htmlcss_text.h"

namespace ht {

namespace {

using enum TCSSTokenType;

constexpr double kEm = 16;  // px of 1em in a media query: the initial font size

bool IsDigitChar(WChar C) { return C >= u'0' && C <= u'9'; }

// Walks the recorded tokens, skipping white space.
class TMediaReader {
 public:
  TMediaReader(const TCSSTokens& ATokens, const TCSSMediaEnv& AEnv) : Tokens(ATokens), Env(AEnv) {}

  // Each pass of the loop hands one query to Query, which descends through TypeQuery or Condition,
  // InParens and Feature down to ReadValue, all moving the shared Pos. A failure below sets the
  // query's own ok flag, so a query that cannot be read does not spoil the others: ", screen"
  // fails on its empty first query and can still match on the second. An empty list gives false.
  bool Evaluate() {
    // One query after the other; the list matches when one of them does.
    bool any = false;
    while (!AtEnd()) {
      bool ok = true;
      // The result counts only while ok is still true. After a failure a "not" further up may
      // already have turned false into true, so the value alone says nothing.
      const bool result = Query(ok);
      // A query that cannot be read is "not all"; the reader skips to the
      // next comma.
      if (!ok || (!AtEnd() && Peek()->TokenType != ctComma)) {
        // After a failure Pos may stand anywhere in the query, even on its first token. Moving on
        // to the comma, which is then stepped over, is what makes the loop advance in that case.
        SkipToComma();
        ok = false;
      }
      if (ok && result) any = true;
      if (!AtEnd()) ++Pos;  // the comma
      SkipSpace();
    }
    return any;
  }

 private:
  // Both are held by reference and must outlive the reader. The token list does not change while
  // it is read, so pointers from Peek and views of token texts stay usable after Pos has moved on.
  const TCSSTokens& Tokens;
  const TCSSMediaEnv& Env;
  // The one position shared by the reading methods. On success a method leaves it just behind what
  // it consumed; on failure it is not put back.
  size_t Pos = 0;
  int Depth = 0;

  void SkipSpace() {
    while (Pos < Tokens.size() && (Tokens[Pos].TokenType == ctSpace || Tokens[Pos].TokenType == ctComment)) ++Pos;
  }
  bool AtEnd() {
    SkipSpace();
    return Pos >= Tokens.size();
  }
  // Moves Pos over white space and comments first, so after a non-null answer Tokens[Pos] is the
  // returned token and ++Pos consumes it. Null at the end of the list.
  const TCSSToken* Peek() {
    SkipSpace();
    return Pos < Tokens.size() ? &Tokens[Pos] : nullptr;
  }
  bool PeekWord(std::string_view Word) {
    const TCSSToken* t = Peek();
    return t && t->TokenType == ctIdent && CSSTextIsIgnoreCase(t->Text, Word);
  }
  void SkipToComma() {
    int depth = 0;
    for (; Pos < Tokens.size(); ++Pos) {
      const TCSSTokenType type = Tokens[Pos].TokenType;
      // A function token counts as an opening parenthesis too, so a comma between its arguments
      // does not end the query.
      if (type == ctOpenPar || type == ctFunction) ++depth;
      // The skip can start inside parentheses, where a failed feature stopped; closing ones
      // without a counted opening are passed over instead of taking the depth below zero.
      if (type == ctClosePar && depth > 0) --depth;
      if (type == ctComma && depth == 0) return;
    }
  }

  // [not|only] type [and condition] | condition
  bool Query(bool& Ok) {
    const TCSSToken* t = Peek();
    // The assignment doubles as the return value: the query is marked unreadable and the result is
    // false. The methods below use the same form.
    if (!t) return Ok = false;
    if (t->TokenType == ctIdent && !CSSTextIsIgnoreCase(t->Text, "not")) {
      if (CSSTextIsIgnoreCase(t->Text, "only")) {
        ++Pos;
        t = Peek();
        if (!t || t->TokenType != ctIdent) return Ok = false;
      }
      return TypeQuery(false, Ok);
    }
    if (PeekWord("not")) {
      const size_t at = Pos;
      ++Pos;
      const TCSSToken* next = Peek();
      if (next && next->TokenType == ctIdent) return TypeQuery(true, Ok);
      // "not" before a parenthesis belongs to the condition: Pos goes back so that Condition reads
      // the word itself. "not print" goes to TypeQuery, "not (hover)" to Condition.
      Pos = at;
    }
    return Condition(true, Ok);
  }

  // Pos must be on an identifier, which Query has checked with Peek; the token is taken here
  // without a bounds check. A medium that is not known gives false but leaves Ok alone, so the
  // query stays readable and "not" before such a name gives true.
  bool TypeQuery(bool Negated, bool& Ok) {
    const TCSSToken& t = Tokens[Pos++];
    bool result;
    TCSSMedia media;
    if (CSSTextIsIgnoreCase(t.Text, "all"))
      result = true;
    else if (TryStrToEnumPrefixed("cm", WStringView(t.Text), media) && media != TCSSMedia::cmUnknown)
      result = media == Env.Media || (media == TCSSMedia::cmAll);
    else
      result = false;  // an unknown medium
    if (PeekWord("and")) {
      ++Pos;
      // Condition stands first so that it runs even when the type has already failed. With the
      // operands swapped, "not print and (color)" on a screen would leave "and"'s condition
      // unread, and Evaluate would reject the query instead of getting true. "or" is not accepted
      // after a type.
      result = Condition(false, Ok) && result;
    }
    // The negation covers the type and its condition together: "not screen and (min-width: 600px)"
    // on a screen 500 px wide is not (true and false), hence true.
    return Negated ? !result : result;
  }

  // not <in parens> | <in parens> [and <in parens>]* | <in parens> [or <in parens>]*
  bool Condition(bool AllowOr, bool& Ok) {
    // Nested parentheses recurse from InParens back into Condition. The limit bounds the stack
    // used by a deeply nested query: entering a further level while 32 are open makes the query
    // fail.
    if (++Depth > 32) return Ok = false;
    bool result;
    if (PeekWord("not")) {
      ++Pos;
      result = !InParens(Ok);
    } else {
      result = InParens(Ok);
      while (Ok && (PeekWord("and") || (AllowOr && PeekWord("or")))) {
        const bool isAnd = PeekWord("and");
        ++Pos;
        // The operand is read before it is combined, so its tokens are consumed and its errors
        // noticed even when the result is already settled.
        const bool next = InParens(Ok);
        result = isAnd ? (result && next) : (result || next);
      }
    }
    --Depth;
    return result;
  }

  bool InParens(bool& Ok) {
    const TCSSToken* t = Peek();
    if (!t || t->TokenType != ctOpenPar) return Ok = false;
    ++Pos;
    // A nested condition or a feature.
    const TCSSToken* first = Peek();
    bool result;
    // Peek has put Pos on the first token, so Pos + 1 is the one directly behind "not". White
    // space must follow the word for it to open a nested condition; otherwise the content is read
    // as a feature.
    if (first && (first->TokenType == ctOpenPar || (first->TokenType == ctIdent && CSSTextIsIgnoreCase(first->Text, "not") &&
                                                    Pos + 1 < Tokens.size() && Tokens[Pos + 1].TokenType == ctSpace))) {
      result = Condition(true, Ok);
    } else {
      result = Feature(Ok);
    }
    const TCSSToken* close = Peek();
    // Feature and Condition stop in front of the closing parenthesis, which is consumed here.
    // Anything left over before it, such as a second value, makes the query fail.
    if (!close || close->TokenType != ctClosePar) return Ok = false;
    ++Pos;
    return result;
  }

  // A value: a number with its unit converted (lengths to px, resolutions
  // to dppx), a ratio, or a keyword (Word set).
  struct TValue {
    double Number = 0;
    bool IsNumber = false;
    bool IsLength = false;
    bool IsResolution = false;
    bool IsRatio = false;
    WStringView Word;
  };

  // On success either Word is set and the number flags are all false, or Number is set with the
  // flags that tell its kind. Fits relies on this to turn a keyword away where a number is needed.
  bool ReadValue(TValue& V) {
    const TCSSToken* t = Peek();
    if (!t) return false;
    if (t->TokenType == ctIdent && !t->Text.empty() && !IsDigitChar(t->Text[0]) && t->Text[0] != u'.') {
      V.Word = t->Text;
      ++Pos;
      return true;
    }
    // A number with a unit the tokenizer does not know ("2dppx", "96dpi",
    // "2x") arrives as identifiers side by side: their texts are joined.
    WString joined;
    if (t->TokenType == ctIdent) {
      // Tokens are looked at directly, not through Peek, so white space ends the number and
      // separate values are not joined.
      while (Pos < Tokens.size() && (Tokens[Pos].TokenType == ctIdent || Tokens[Pos].TokenType == ctNumber ||
                                     Tokens[Pos].TokenType == ctDimension))
        joined += WStringView(Tokens[Pos++].Text);
      std::string ascii;
      // strtod needs a char string; a character outside ASCII becomes "?", which ends the number
      // there. From "96dpi" it reads 96 and leaves the unit to the scan below.
      for (WChar c : joined) ascii += c < 0x80 ? char(c) : '?';
      char* end = nullptr;
      V.Number = std::strtod(ascii.c_str(), &end);
      if (end == ascii.c_str()) return false;
    } else {
      if (t->TokenType != ctNumber && t->TokenType != ctDimension) return false;
      ++Pos;
      V.Number = t->Number;
    }
    V.IsNumber = true;
    if (t->TokenType == ctDimension || !joined.empty()) {
      const WStringView text = joined.empty() ? WStringView(t->Text) : WStringView(joined);
      size_t i = 0;
      // Steps over the number to find the unit. An "e" belongs to the number only when a digit or
      // sign follows: "1e3px" leaves "px", while "2em" leaves "em".
      while (i < text.size() && (std::isdigit(text[i] & 0x7F) || text[i] == u'.' || text[i] == u'-' || text[i] == u'+' ||
                                 ((text[i] == u'e' || text[i] == u'E') && i + 1 < text.size() &&
                                  (std::isdigit(text[i + 1] & 0x7F) || text[i + 1] == u'-' || text[i + 1] == u'+'))))
        ++i;
      const WStringView unit = text.substr(i);
      // A value with a unit is no plain number, so "2dppx" does not fit a feature that wants a
      // bare 2. Number is then scaled to px or dppx: 40em becomes 640, 12pt becomes 16 and 144dpi
      // becomes 1.5.
      V.IsNumber = false;
      if (CSSTextIsIgnoreCase(unit, "px")) {
        V.IsLength = true;
      } else if (CSSTextIsIgnoreCase(unit, "em") || CSSTextIsIgnoreCase(unit, "rem")) {
        V.IsLength = true;
        V.Number *= kEm;
      } else if (CSSTextIsIgnoreCase(unit, "pt")) {
        V.IsLength = true;
        V.Number *= 96.0 / 72.0;
      } else if (CSSTextIsIgnoreCase(unit, "in")) {
        V.IsLength = true;
        V.Number *= 96.0;
      } else if (CSSTextIsIgnoreCase(unit, "cm")) {
        V.IsLength = true;
        V.Number *= 96.0 / 2.54;
      } else if (CSSTextIsIgnoreCase(unit, "mm")) {
        V.IsLength = true;
        V.Number *= 96.0 / 25.4;
      } else if (CSSTextIsIgnoreCase(unit, "dppx") || CSSTextIsIgnoreCase(unit, "x")) {
        V.IsResolution = true;
      } else if (CSSTextIsIgnoreCase(unit, "dpi")) {
        V.IsResolution = true;
        V.Number /= 96.0;
      } else if (CSSTextIsIgnoreCase(unit, "dpcm")) {
        V.IsResolution = true;
        V.Number *= 2.54 / 96.0;
      } else {
        return false;
      }
      return true;
    }
    // A ratio "16/9".
    const TCSSToken* slash = Peek();
    if (slash && (slash->TokenType == ctSlash || (slash->TokenType == ctDelimiter && CSSTextIs(slash->Text, "/")))) {
      ++Pos;
      const TCSSToken* d = Peek();
      // The divisor must be a plain number above zero, which also rules out a division by zero.
      // "16/9" becomes about 1.778 and keeps IsNumber beside IsRatio.
      if (!d || d->TokenType != ctNumber || d->Number <= 0) return false;
      ++Pos;
      V.Number = V.Number / d->Number;
      V.IsRatio = true;
    }
    return true;
  }

  // The comparison operator at the reader: "<", "<=", ">", ">=", "=".
  // 1 less, 2 equal, 4 greater: the bits of the relations it accepts.
  int ReadOperator() {
    const TCSSToken* t = Peek();
    if (!t || t->TokenType != ctDelimiter) return 0;
    int bits = 0;
    if (CSSTextIs(t->Text, "<"))
      bits = 1;
    else if (CSSTextIs(t->Text, ">"))
      bits = 4;
    else if (CSSTextIs(t->Text, "="))
      return ++Pos, 2;
    else
      return 0;
    ++Pos;
    // The "=" must follow directly, as no white space is skipped here. "<=" gives 1 | 2 = 3 and
    // ">=" gives 4 | 2 = 6; for "< =" the "=" stays behind and the value after it cannot be read.
    if (Pos < Tokens.size() && Tokens[Pos].TokenType == ctDelimiter && CSSTextIs(Tokens[Pos].Text, "=")) {
      ++Pos;
      bits |= 2;
    }
    return bits;
  }

  // Gives exactly one of the bits ReadOperator uses, so a comparison holds when this bit is among
  // the accepted ones. The tolerance lets converted units and ratios count as equal despite
  // rounding.
  static int Relation(double A, double B) {
    constexpr double kEpsilon = 1e-6;
    if (A < B - kEpsilon) return 1;
    if (A > B + kEpsilon) return 4;
    return 2;
  }

  // The value of a numeric feature; false for one that is not numeric.
  // Kind: 0 length, 1 resolution, 2 ratio, 3 plain number.
  bool NumericFeature(WStringView Name, double& Value, int& Kind) const {
    const double w = Env.Width, h = Env.Height;
    const double dw = Env.DeviceWidth > 0 ? Env.DeviceWidth : w;
    const double dh = Env.DeviceHeight > 0 ? Env.DeviceHeight : h;
    // Kind is set ahead of each group of names and holds for the names tested until the next
    // assignment; a new name has to go into the group of its kind. After a false return Value is
    // untouched and Kind means nothing.
    Kind = 0;
    if (CSSTextIsIgnoreCase(Name, "width")) return Value = w, true;
    if (CSSTextIsIgnoreCase(Name, "height")) return Value = h, true;
    if (CSSTextIsIgnoreCase(Name, "device-width")) return Value = dw, true;
    if (CSSTextIsIgnoreCase(Name, "device-height")) return Value = dh, true;
    Kind = 1;
    const double dppx = Env.DPI > 0 ? Env.DPI / 96.0 : 1.0;
    if (CSSTextIsIgnoreCase(Name, "resolution")) return Value = dppx, true;
    Kind = 3;
    // Same quantity as "resolution" but a plain number, so it is compared with 1.5 where
    // "resolution" needs 1.5dppx or 144dpi.
    if (CSSTextIsIgnoreCase(Name, "-webkit-device-pixel-ratio")) return Value = dppx, true;
    if (CSSTextIsIgnoreCase(Name, "color")) return Value = 8, true;
    if (CSSTextIsIgnoreCase(Name, "color-index") || CSSTextIsIgnoreCase(Name, "monochrome") ||
        CSSTextIsIgnoreCase(Name, "grid"))
      return Value = 0, true;
    Kind = 2;
    if (CSSTextIsIgnoreCase(Name, "aspect-ratio")) return Value = h > 0 ? w / h : 0, true;
    if (CSSTextIsIgnoreCase(Name, "device-aspect-ratio")) return Value = dh > 0 ? dw / dh : 0, true;
    return false;
  }

  // The answer to a keyword feature; false for an unknown name.
  bool KeywordFeature(WStringView Name, WStringView Word, bool& Result) const {
    auto is = [&](std::string_view W) { return CSSTextIsIgnoreCase(Word, W); };
    if (CSSTextIsIgnoreCase(Name, "orientation")) {
      // A square viewport counts as portrait.
      Result = is(Env.Height >= Env.Width ? "portrait" : "landscape");
    } else if (CSSTextIsIgnoreCase(Name, "prefers-color-scheme")) {
      Result = is("light");
    } else if (CSSTextIsIgnoreCase(Name, "hover") || CSSTextIsIgnoreCase(Name, "any-hover")) {
      Result = is("hover");
    } else if (CSSTextIsIgnoreCase(Name, "pointer") || CSSTextIsIgnoreCase(Name, "any-pointer")) {
      Result = is("fine");
    } else if (CSSTextIsIgnoreCase(Name, "prefers-reduced-motion") ||
               CSSTextIsIgnoreCase(Name, "prefers-reduced-transparency") ||
               CSSTextIsIgnoreCase(Name, "prefers-reduced-data")) {
      Result = is("no-preference");
    } else if (CSSTextIsIgnoreCase(Name, "prefers-contrast")) {
      Result = is("no-preference");
    } else if (CSSTextIsIgnoreCase(Name, "forced-colors") || CSSTextIsIgnoreCase(Name, "inverted-colors")) {
      Result = is("none");
    } else if (CSSTextIsIgnoreCase(Name, "scan")) {
      Result = is("progressive");
    } else if (CSSTextIsIgnoreCase(Name, "update")) {
      Result = is("fast");
    } else if (CSSTextIsIgnoreCase(Name, "display-mode")) {
      Result = is("browser");
    } else if (CSSTextIsIgnoreCase(Name, "overflow-block")) {
      Result = is("scroll");
    } else if (CSSTextIsIgnoreCase(Name, "overflow-inline")) {
      Result = is("scroll");
    } else if (CSSTextIsIgnoreCase(Name, "color-gamut")) {
      Result = is("srgb");
    } else if (CSSTextIsIgnoreCase(Name, "dynamic-range") || CSSTextIsIgnoreCase(Name, "video-dynamic-range")) {
      Result = is("standard");
    } else if (CSSTextIsIgnoreCase(Name, "scripting")) {
      Result = is("enabled");
    } else {
      return false;
    }
    return true;
  }

  // A feature without a value: true when it is not zero or "none".
  bool BooleanFeature(WStringView Name, bool& Result) const {
    double v = 0;
    int kind = 0;
    // The comma operator comes last: Result takes v != 0 and the function returns true. So
    // "(color)" holds and "(grid)" does not.
    if (NumericFeature(Name, v, kind)) return Result = v != 0, true;
    // These names hold because KeywordFeature answers them with a word other than "none" or
    // "no-preference"; the group after them has one of those two as its answer. A changed answer
    // there may need a move between the groups here.
    if (CSSTextIsIgnoreCase(Name, "hover") || CSSTextIsIgnoreCase(Name, "any-hover") ||
        CSSTextIsIgnoreCase(Name, "pointer") || CSSTextIsIgnoreCase(Name, "any-pointer") ||
        CSSTextIsIgnoreCase(Name, "prefers-color-scheme") || CSSTextIsIgnoreCase(Name, "orientation") ||
        CSSTextIsIgnoreCase(Name, "scan") || CSSTextIsIgnoreCase(Name, "update") ||
        CSSTextIsIgnoreCase(Name, "scripting") || CSSTextIsIgnoreCase(Name, "display-mode"))
      return Result = true, true;
    if (CSSTextIsIgnoreCase(Name, "prefers-reduced-motion") || CSSTextIsIgnoreCase(Name, "prefers-contrast") ||
        CSSTextIsIgnoreCase(Name, "forced-colors") || CSSTextIsIgnoreCase(Name, "inverted-colors") ||
        CSSTextIsIgnoreCase(Name, "prefers-reduced-transparency") || CSSTextIsIgnoreCase(Name, "prefers-reduced-data"))
      return Result = false, true;
    return false;
  }

  static bool Fits(const TValue& V, int Kind) {
    switch (Kind) {
      // Zero is the one number accepted as a length without a unit: "(min-width: 0)" is valid,
      // "(min-width: 600)" makes the query fail.
      case 0: return V.IsLength || (V.IsNumber && V.Number == 0);
      case 1: return V.IsResolution;
      // A plain number serves as a ratio over 1, so "(min-aspect-ratio: 2)" means 2/1.
      case 2: return V.IsRatio || V.IsNumber;
      default: return V.IsNumber;
    }
  }

  bool Feature(bool& Ok) {
    const TCSSToken* t = Peek();
    if (!t) return Ok = false;
    if (t->TokenType != ctIdent) return RangeFeature(Ok);
    const WStringView name = t->Text;
    ++Pos;
    const TCSSToken* next = Peek();
    // The parenthesis is only looked at; InParens consumes it. A "min-" or "max-" name has no
    // meaning without a value and fails, since the prefix is taken off only in the colon form
    // below.
    if (next && next->TokenType == ctClosePar) {
      bool result = false;
      if (!BooleanFeature(name, result)) return Ok = false;
      return result;
    }
    if (next && next->TokenType == ctDelimiter) {
      // "(width >= 600px)"
      const int op = ReadOperator();
      TValue v;
      double actual = 0;
      int kind = 0;
      if (!op || !ReadValue(v) || !NumericFeature(name, actual, kind) || !Fits(v, kind)) return Ok = false;
      return (Relation(actual, v.Number) & op) != 0;
    }
    if (!next || next->TokenType != ctColon) return Ok = false;
    ++Pos;
    TValue v;
    if (!ReadValue(v)) return Ok = false;
    if (!v.Word.empty()) {
      bool result = false;
      if (!KeywordFeature(name, v.Word, result)) return Ok = false;
      return result;
    }
    // Without a prefix the feature must equal the value. "min-" accepts equal or greater, "max-"
    // equal or less: at a width of 600, "(min-width: 600px)" compares as equal, 2 & 6 is not zero,
    // and the feature holds.
    int bits = 2;
    WStringView base = name;
    if (base.size() > 4 && CSSTextIsIgnoreCase(base.substr(0, 4), "min-")) {
      bits = 2 | 4;
      base = base.substr(4);
    } else if (base.size() > 4 && CSSTextIsIgnoreCase(base.substr(0, 4), "max-")) {
      bits = 1 | 2;
      base = base.substr(4);
    } else if (base.size() > 12 && CSSTextIsIgnoreCase(base.substr(0, 12), "-webkit-min-")) {
      bits = 2 | 4;
      base = u"-webkit-device-pixel-ratio";
    } else if (base.size() > 12 && CSSTextIsIgnoreCase(base.substr(0, 12), "-webkit-max-")) {
      bits = 1 | 2;
      base = u"-webkit-device-pixel-ratio";
    }
    double actual = 0;
    int kind = 0;
    if (!NumericFeature(base, actual, kind) || !Fits(v, kind)) return Ok = false;
    return (Relation(actual, v.Number) & bits) != 0;
  }

  // "(600px <= width < 900px)" and "(600px < width)".
  bool RangeFeature(bool& Ok) {
    TValue low;
    if (!ReadValue(low) || !low.Word.empty()) return Ok = false;
    const int op1 = ReadOperator();
    const TCSSToken* t = Peek();
    if (!op1 || !t || t->TokenType != ctIdent) return Ok = false;
    const WStringView name = t->Text;
    ++Pos;
    double actual = 0;
    int kind = 0;
    if (!NumericFeature(name, actual, kind) || !Fits(low, kind)) return Ok = false;
    // "a < x" holds when x relates to a as ">" : mirror the operator.
    const int mirrored = (op1 & 2) | ((op1 & 1) ? 4 : 0) | ((op1 & 4) ? 1 : 0);
    bool result = (Relation(actual, low.Number) & mirrored) != 0;
    const TCSSToken* more = Peek();
    if (more && more->TokenType == ctDelimiter) {
      // The feature name now stands left of the operator, so this one is used unmirrored: 800
      // against "< 900px" gives relation 1 and operator 1. The bound is read even when the first
      // comparison failed, so that InParens finds the closing parenthesis.
      const int op2 = ReadOperator();
      TValue high;
      if (!op2 || !ReadValue(high) || !Fits(high, kind)) return Ok = false;
      result = result && (Relation(actual, high.Number) & op2) != 0;
    }
    return result;
  }
};

}  // namespace

bool TCSSMediaSet::Matches(const TCSSMediaEnv& Env) const {
  // Evaluate would answer false for an empty token list, as it would find no query to read, so
  // such a set has to be decided by the other overload.
  if (Tokens.empty()) return Matches(Env.Media, Env.Width, Env.DeviceWidth);
  // A new reader for each call starts at the first token and leaves nothing behind in the set.
  return TMediaReader(Tokens, Env).Evaluate();
}

}  // namespace ht
