#include "css/htmlcss_measure.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/htutils_text.h"
#include "css/htmlcss_node.h"
#include "css/htmlcss_style.h"

namespace ht {

namespace {

using enum TMeasureFlag;
using enum TMeasureUnit;
using enum TCSSTokenType;

// A keyword that sets a number and a unit, with an optional position flag.
struct TLengthKeyword {
  const char* Name;
  float Value;
  TMeasureUnit Unit;
  int Flag;  // a TMeasureFlag, or -1
};

constexpr TLengthKeyword kLengthKeywords[] = {
    {"left", 0, muPercent, int(mfLeft)},     {"top", 0, muPercent, int(mfTop)},
    {"center", 50, muPercent, int(mfCenter)}, {"right", 100, muPercent, int(mfRight)},
    {"bottom", 100, muPercent, int(mfBottom)}, {"smaller", 80, muPercent, -1},
    {"larger", 120, muPercent, -1},              {"thin", 1, muPX, -1},
    {"medium", 2, muPX, -1},                     {"thick", 3, muPX, -1},
    {"xx-small", 9, muPX, -1},                   {"x-small", 10, muPX, -1},
    {"small", 14, muPX, -1},                     {"large", 22, muPX, -1},
    {"x-large", 24, muPX, -1},                   {"xx-large", 26, muPX, -1},
};

constexpr const char* kUnitSuffix[] = {"px", "%", "in", "mm", "pt", "cm", "em", "ex",
                                       "pc", "ms", "s", "rem", "vw", "vh", "deg", ""};

// calc() operator precedence; lower binds tighter.
int Rank(char op) {
  switch (op) {
    case 'm': return 0;
    case '*': case '/': return 1;
    case '+': case '-': return 2;
    case ')': return 3;
    case '(': return -1;
    default: return 2;
  }
}

// A double as a float; values beyond the float range saturate and NaN
// gives 0, so hostile numbers never reach an out-of-range conversion.
float ToFloat(double x) {
  if (!(x == x)) return 0;
  if (x > FLT_MAX) return FLT_MAX;
  if (x < -FLT_MAX) return -FLT_MAX;
  return float(x);
}

template <class T>
T Pop(std::vector<T>& stack, const char* message) {
  if (stack.empty()) throw EHtException(message);
  T top = stack.back();
  stack.pop_back();
  return top;
}

}  // namespace

void TMeasure::Init(TBaseElementStyle* AStyle) {
  Value = 0;
  Unit = muNone;
  Flags = {};
  Style = AStyle;
  Base = nullptr;
  Calc = nullptr;
}

void TMeasure::Assign(const TMeasure& Source) {
  Value = Source.Value;
  Unit = Source.Unit;
  Flags = Source.Flags;
  Calc = Source.Calc;
  Base = Source.Base;
}

void TMeasure::SetAuto(bool Auto) {
  if (Auto) {
    Flags.Exclude(mfNotAuto);
    Calc = nullptr;
  } else {
    Flags.Include(mfNotAuto);
  }
}

void TMeasure::SetValue(float X) {
  if (X == Value) return;
  Value = X;
  Flags.Include(mfNotAuto);
  if (X == 0)
    Flags.Include(mfZero);
  else
    Flags.Exclude(mfZero);
  Flags.Exclude(mfInitial);
  Calc = nullptr;
}

void TMeasure::SetPixels(float X) {
  SetValue(X);
  Flags.Include(mfNotAuto);
  Unit = muPX;
}

void TMeasure::SetIntPixels(int32_t N) { SetPixels(float(N)); }

void TMeasure::SetFromTokens(const TCSSTokenSequence& Cursor) {
  Flags = {mfNotAuto};
  Calc = nullptr;
  if (!Cursor.Current) return;
  const TCSSToken& token = *Cursor.Current;
  switch (token.TokenType) {
    case ctNumber: case ctPercentage: case ctDimension:
      SetFromNumber(token);
      return;
    case ctFunction:
      if (AsciiEqualsIgnoreCase(token.Text, "calc")) {
        Flags = {mfNotAuto};
        Calc = Cursor.Tokens;
      } else {
        Flags = {};
      }
      return;
    case ctIdent:
      break;
    default:
      return;
  }
  const WStringView text = token.Text;
  if (AsciiEqualsIgnoreCase(text, "auto")) {
    Value = 0;
    Flags = {};
  } else if (AsciiEqualsIgnoreCase(text, "inherit")) {
    Flags.Include(mfInherit);
  } else if (AsciiEqualsIgnoreCase(text, "initial")) {
    Flags.Include(mfInitial).Exclude(mfNotAuto);
  } else if (AsciiEqualsIgnoreCase(text, "normal")) {
    Flags = {mfNotAuto, mfInitial};
    Unit = muNone;
    Value = 0;
  } else if (text == u"none") {
    Flags = {};
  } else {
    for (const TLengthKeyword& k : kLengthKeywords) {
      if (!AsciiEqualsIgnoreCase(text, k.Name)) continue;
      SetValue(k.Value);
      Unit = k.Unit;
      if (k.Flag >= 0) Flags.Include(TMeasureFlag(k.Flag));
      return;
    }
  }
}

bool TMeasure::ReadsToken(const TCSSToken& Token) {
  switch (Token.TokenType) {
    case ctNumber:
    case ctPercentage:
    case ctDimension:
      return true;
    case ctFunction:
      return AsciiEqualsIgnoreCase(Token.Text, "calc");
    case ctIdent:
      break;
    default:
      return false;
  }
  for (const char* word : {"auto", "inherit", "initial", "normal", "none"})
    if (AsciiEqualsIgnoreCase(Token.Text, word)) return true;
  for (const TLengthKeyword& k : kLengthKeywords)
    if (AsciiEqualsIgnoreCase(Token.Text, k.Name)) return true;
  return false;
}

void TMeasure::SetAsText(std::string_view Text) {
  if (Text.empty()) return;
  if (Text == "auto") {
    SetAuto(true);
    Value = 0;
    return;
  }
  if (Text == "inherit") {
    Flags.Include(mfNotAuto).Include(mfInherit);
    return;
  }
  const bool wasAuto = IsAuto();
  const float oldValue = Value;
  auto restore = [&] {
    SetAuto(wasAuto);
    Value = oldValue;
  };
  Flags.Include(mfNotAuto).Exclude(mfInherit);
  size_t n = 0;
  while (n < Text.size() && (Text[n] == '-' || Text[n] == '.' || (Text[n] >= '0' && Text[n] <= '9'))) ++n;
  if (n == 0) {
    restore();
    return;
  }
  Unit = muNone;
  SetValue(ToFloat(iStrToFloat(Text.substr(0, n))));
  const char c = n < Text.size() ? Text[n] : '\0';
  const char d = n + 1 < Text.size() ? Text[n + 1] : '\0';
  switch (c) {
    case '%': Unit = muPercent; break;
    case 'c': if (d == 'm') Unit = muCM; break;
    case 'e':
      if (d == 'm') {
        Unit = muEM;
      } else if (d == 'x') {
        Unit = muEX;
      } else if (d == '-' || (d >= '0' && d <= '9')) {
        // An exponent: the run of "-" and digits after the "e".
        size_t end = n + 1;
        while (end < Text.size() && (Text[end] == '-' || (Text[end] >= '0' && Text[end] <= '9'))) ++end;
        std::string_view run = Text.substr(n + 1, end - n - 1);
        const bool negative = run.front() == '-';
        if (negative) run.remove_prefix(1);
        int32_t exponent = 0;
        bool readable = !run.empty();
        for (char ch : run) {
          if (ch < '0' || ch > '9') readable = false;
          if (readable && exponent < 100000) exponent = exponent * 10 + (ch - '0');
        }
        if (!readable) exponent = 0;
        Value = ToFloat(double(Value) * std::pow(10.0, negative ? -exponent : exponent));
      }
      break;
    case 'i': if (d == 'n') Unit = muIN; break;
    case 'm': if (d == 'm') Unit = muMM; break;
    case 'p':
      if (d == 'x') Unit = muPX;
      else if (d == 't') Unit = muPt;
      else if (d == 'c') Unit = muPC;
      break;
    case 'r': Unit = muREM; break;
    case 's': Unit = muS; break;
    case 'v':
      if (d == 'w') Unit = muVW;
      else if (d == 'h') Unit = muVH;
      break;
    default: break;
  }
}

std::string TMeasure::GetAsText() const {
  if (IsAuto()) return "auto";
  if (Flags.Contains(mfZero)) return "0";
  std::string text = FormatFloatDot("0.###", Value);
  for (char& ch : text)
    if (ch == ',') ch = '.';
  return text + kUnitSuffix[size_t(Unit) < std::size(kUnitSuffix) ? size_t(Unit) : 15];
}

double TMeasure::Unrounded(bool& EmAtZoomOne) {
  EmAtZoomOne = false;
  if (IsAuto()) return 0;
  if (Flags.Contains(mfZero) && !Calc) return 0;
  if (Calc) EvaluateCalc();
  const double z = Style ? Style->Zoom : 1.0;
  const double v = Value;
  TStyledHTMLNode* element = Style ? Style->Element : nullptr;
  switch (Unit) {
    case muPX: return z * v;
    case muPercent: return Base ? v * *Base / 100.0 : 0.0;
    case muIN: return z * v * 96.0;
    case muMM: return z * v * 96.0 / 25.4;
    case muPt: return z * v * 96.0 / 72.0;
    case muCM: return z * v * 96.0 / 2.54;
    case muPC: return z * v * 96.0 / 6.0;
    case muEM:
      if (!Style) return 0;
      EmAtZoomOne = z == 1.0;
      return z * v * Style->FontSize;
    case muEX: return z * v * 11.0;
    case muREM: {
      if (!element) return 0;
      // The root (html) element's computed font size, rounded: styles are
      // computed from the root down, so it is final here. Without one, the
      // document's default size.
      TStyledHTMLNode* root = element->GetHtmlElement();
      double rootSize = RoundHalfAwayFromZero(double(element->GetDefaultFontSize()));
      if (root && root->Style && root->Style->FontSize > 0)
        rootSize = RoundHalfAwayFromZero(double(root->Style->FontSize));
      return z * v * rootSize;
    }
    case muVW:
    case muVH: {
      if (!element) return 0;
      const TRectF& view = element->GetViewportRect();
      const double extent = Unit == muVW ? double(view.Right) - view.Left : double(view.Bottom) - view.Top;
      return z * v * extent / 100.0 / element->GetPixelScale();
    }
    default:  // ms, s, deg, none
      return Base ? v * *Base : v;
  }
}

float TMeasure::ToPixels() {
  bool emAtZoomOne;
  return ToFloat(Unrounded(emAtZoomOne));
}

int32_t TMeasure::ToPixelsRounded() {
  bool emAtZoomOne;
  const float pixels = ToFloat(Unrounded(emAtZoomOne));
  if (emAtZoomOne) {
    const int64_t r = RoundEven(pixels);
    return r > INT32_MAX ? INT32_MAX : r < INT32_MIN ? INT32_MIN : int32_t(r);
  }
  return RoundHalfAwayFromZero(pixels);
}

namespace {

// The operator character of a calc() token: '(' pushed for an opening
// bracket token, one of "+-*/()" for a token of that one character, 0 for
// a token to pass over (a nested calc(, which only groups: its "(" follows
// as the next token; reading it as an operand would start the expression
// over without end), -1 for an operand.
int CalcTokenOp(const TCSSToken& Token) {
  if (Token.TokenType == ctOpenBr) return 'o';
  const WStringView text = Token.Text;
  if (text.size() == 1 && (text[0] == u'+' || text[0] == u'-' || text[0] == u'*' || text[0] == u'/' ||
                           text[0] == u'(' || text[0] == u')'))
    return char(text[0]);
  if (Token.TokenType == ctFunction && AsciiEqualsIgnoreCase(text, "calc")) return 0;
  return -1;
}

// The evaluation's two stacks.
struct TCalcStacks {
  std::vector<char> Ops;
  std::vector<float> Values;
  bool ExpectOperand = true;

  // An opening bracket token: pushed, nothing else changes.
  void Open() { Ops.push_back('('); }
  void Operator(char C) {
    // A minus where an operand is expected is a sign: it completes no
    // operation to its left, so it pops nothing ("10px * - 2" is -20).
    const bool unary = ExpectOperand && C == '-';
    while (!unary && !Ops.empty() && Rank(Ops.back()) <= Rank(C)) {
      if (C != ')' && Ops.back() == '(') break;
      const char top = Pop(Ops, "Pop from empty op stack");
      if (top == '(') break;
      if (top == 'm') {
        if (!Values.empty()) Values.back() = -Values.back();
      } else if (Values.size() >= 2) {
        const float right = Pop(Values, "Pop from empty val stack");
        float& left = Values.back();
        switch (top) {
          case '*': left = left * right; break;
          case '+': left = left + right; break;
          case '-': left = left - right; break;
          case '/': if (right != 0) left = left / right; break;
          default: break;
        }
      }
    }
    if (C == ')') {
      ExpectOperand = false;
    } else {
      Ops.push_back(unary ? 'm' : C);
      ExpectOperand = true;
    }
  }
};

}  // namespace

TCSSCalcExpr::TCSSCalcExpr(const TCSSTokens& Tokens) {
  TCSSTokens& tokens = const_cast<TCSSTokens&>(Tokens);  // the cursor only reads
  items_.reserve(Tokens.size() > 2 ? Tokens.size() - 2 : 0);
  TCSSTokenSequence cursor(tokens);
  size_t hash = Tokens.size();
  for (size_t i = 2; i < Tokens.size(); ++i) {
    TItem item;
    const int op = CalcTokenOp(Tokens[i]);
    if (op == 0) continue;
    if (op > 0) {
      item.Op = char(op);
    } else {
      // An operand that is no length (an unknown word, a comma) counts as 0
      // rather than as whatever the previous operand left: each reads from
      // a px measure of 0, as the evaluation did token by token.
      TMeasure m;
      m.Unit = muPX;
      cursor.Index = 0;
      cursor.Advance(int32_t(i));
      m.SetFromTokens(cursor);
      item.Value = m.Value;
      item.Unit = m.Unit;
      item.Flags = m.Flags;
    }
    uint32_t bits;
    std::memcpy(&bits, &item.Value, 4);
    hash = (hash * 0x100000001B3ull) ^ (size_t(bits) << 24 ^ size_t(item.Unit) << 16 ^ size_t(uint8_t(item.Op)) << 8 ^
                                        size_t(item.Flags.Mask()));
    items_.push_back(item);
  }
  hash_ = hash;
}

void TMeasure::EvaluateCalc() {
  const TMeasureCalc calc = Calc;
  if (!calc) return;
  // Operands are converted with this same measure, which must not evaluate
  // the expression again meanwhile.
  Calc = nullptr;
  TCalcStacks stacks;
  // One operand read as a length, converted to pixels.
  auto operand = [&](float AValue, TMeasureUnit AUnit, TMeasureFlags AFlags) {
    stacks.ExpectOperand = false;
    Value = AValue;
    Unit = AUnit;
    Flags = AFlags;
    Calc = nullptr;
    stacks.Values.push_back(ToPixels());
  };
  try {
    if (const TCSSCalcExpr* expr = calc.Expr()) {
      for (const TCSSCalcExpr::TItem& item : expr->Items()) {
        if (item.Op == 'o')
          stacks.Open();
        else if (item.Op)
          stacks.Operator(item.Op);
        else
          operand(item.Value, item.Unit, item.Flags);
      }
    } else {
      TCSSTokens* tokens = calc.Tokens();
      TCSSTokenSequence cursor(*tokens);
      for (size_t i = 2; i < tokens->size(); ++i) {
        const int op = CalcTokenOp((*tokens)[i]);
        if (op == 'o') {
          stacks.Open();
        } else if (op > 0) {
          stacks.Operator(char(op));
        } else if (op < 0) {
          // An operand that is no length (an unknown word, a comma) counts
          // as 0 rather than as whatever the previous operand or evaluation
          // left.
          Value = 0;
          Unit = muPX;
          cursor.Index = 0;
          cursor.Advance(int32_t(i));
          SetFromTokens(cursor);
          operand(Value, Unit, Flags);
        }
      }
    }
  } catch (const EHtException&) {
    // A malformed expression ends the evaluation quietly.
  }
  Value = stacks.Values.empty() ? 0.0f : stacks.Values.back();
  Unit = muPX;
  Calc = calc;
  Flags.Include(mfNotAuto);
  // The zero mark follows the result, not the last operand read.
  if (Value == 0)
    Flags.Include(mfZero);
  else
    Flags.Exclude(mfZero);
}

}  // namespace ht
