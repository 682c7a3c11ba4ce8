// TMeasure: the engine's CSS length. A number with a unit and flags, plus
// what it needs to become CSS pixels (96 per inch): the computed style it
// belongs to (zoom, font size, and through the style's element the root
// font size and the viewport), the number a percentage refers to, and the
// tokens of a calc() expression.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/htutils_smallvec.h"
#include "css/htmlcss_cursor.h"
#include "css/htmlcss_types.h"

namespace ht {

class TBaseElementStyle;
class TCSSCalcExpr;

// The calc() expression of a length: either tokens (starting with the calc
// function token and its "(") owned elsewhere, or an expression read from
// such tokens into its compact form. One pointer wide.
class TMeasureCalc {
 public:
  TMeasureCalc() = default;
  TMeasureCalc(std::nullptr_t) {}                                                    // NOLINT: implicit on purpose
  TMeasureCalc(TCSSTokens* Tokens) : bits_(reinterpret_cast<uintptr_t>(Tokens)) {}  // NOLINT
  TMeasureCalc(const TCSSCalcExpr* Expr)                                             // NOLINT
      : bits_(Expr ? reinterpret_cast<uintptr_t>(Expr) | 1u : 0) {}
  explicit operator bool() const { return bits_ != 0; }
  // The tokens, or null (also for an expression in compact form).
  TCSSTokens* Tokens() const { return bits_ & 1u ? nullptr : reinterpret_cast<TCSSTokens*>(bits_); }
  // The expression in compact form, or null.
  const TCSSCalcExpr* Expr() const {
    return bits_ & 1u ? reinterpret_cast<const TCSSCalcExpr*>(bits_ & ~uintptr_t(1)) : nullptr;
  }
  bool operator==(const TMeasureCalc&) const = default;
  bool operator==(std::nullptr_t) const { return bits_ == 0; }

 private:
  uintptr_t bits_ = 0;
};

// A calc() expression in compact form: an item for each token its
// evaluation reads (an operand already read as a length, a bracket, an
// operator), 8 bytes where a token takes 40. Immutable once made, and
// shared (std::shared_ptr) by the rules and declarations that hold it, so
// a measure pointing at it stays valid while any of them lives.
class TCSSCalcExpr : public std::enable_shared_from_this<TCSSCalcExpr> {
 public:
  struct TItem {
    float Value = 0;
    TMeasureUnit Unit = TMeasureUnit::muNone;
    // 0: an operand (Value, Unit and Flags as the token reads); 'o': an
    // opening bracket token; else the operator '+', '-', '*', '/', '(' or ')'.
    char Op = 0;
    TMeasureFlags Flags;
    bool operator==(const TItem&) const = default;
  };
  // Reads Tokens as TMeasure::EvaluateCalc does, from the third token on.
  explicit TCSSCalcExpr(const TCSSTokens& Tokens);
  // Most expressions read a few items ("calc(100% - 2rem)" three): they
  // stay inside the expression.
  using TItems = THtSmallVector<TItem, 6>;
  const TItems& Items() const { return items_; }
  size_t Hash() const { return hash_; }
  bool operator==(const TCSSCalcExpr& Other) const { return hash_ == Other.hash_ && items_ == Other.items_; }

 private:
  TItems items_;
  size_t hash_ = 0;
};

// SetFromTokens for a number, percentage or dimension token, for a measure
// and for a declaration's length alike (Value, Unit, Flags and Calc).
template <class TLength>
inline void SetMeasureFromNumber(TLength& M, const TCSSToken& Token) {
  // What SetValue adds to {mfNotAuto}, which it leaves alone when the
  // number is the value already.
  M.Flags = {TMeasureFlag::mfNotAuto};
  M.Calc = nullptr;
  const float x = Token.Number;
  if (x != M.Value) {
    M.Value = x;
    if (x == 0) M.Flags.Include(TMeasureFlag::mfZero);
  }
  switch (Token.TokenType) {
    case TCSSTokenType::ctNumber: M.Unit = TMeasureUnit::muPX; break;  // a bare number counts as pixels
    case TCSSTokenType::ctPercentage: M.Unit = TMeasureUnit::muPercent; break;
    default: M.Unit = Token.Unit; break;
  }
}

struct TMeasure {
  float Value = 0;
  TMeasureUnit Unit = TMeasureUnit::muNone;
  TMeasureFlags Flags;
  // The owning computed style, or null: its Zoom, FontSize and Element are
  // read. Not owned.
  TBaseElementStyle* Style = nullptr;
  // The number a percentage refers to, or null. Not owned.
  const float* Base = nullptr;
  // The calc() expression, or none. Owned elsewhere (a declaration's rule
  // shares its compact form), so it stays put while declarations move.
  TMeasureCalc Calc;

  // Value 0, unit none, auto, no base and no calc; Style becomes AStyle.
  void Init(TBaseElementStyle* AStyle);
  // Copies Value, Unit, Flags, Calc and Base; Style stays.
  void Assign(const TMeasure& Source);
  bool IsAuto() const { return !Flags.Contains(TMeasureFlag::mfNotAuto); }
  bool IsAutoOrPercent() const { return IsAuto() || Unit == TMeasureUnit::muPercent; }
  void SetAuto(bool Auto);
  // Nothing at all changes when X equals Value.
  void SetValue(float X);
  void SetPixels(float X);
  void SetIntPixels(int32_t N);
  // Reads the token at the cursor (numbers, dimensions, calc(), keywords
  // such as auto, inherit, center or thick); the cursor does not move.
  void SetFromTokens(const TCSSTokenSequence& Cursor);
  // SetFromTokens for a number, percentage or dimension token. Inline:
  // the parser reads most lengths this way.
  void SetFromNumber(const TCSSToken& Token) { SetMeasureFromNumber(*this, Token); }
  // Whether SetFromTokens understands Token: a number, percentage,
  // dimension, calc() or one of its keywords. A value that starts with
  // anything else does not parse and counts as absent.
  static bool ReadsToken(const TCSSToken& Token);
  // Reads a length from the text of an attribute or style-set value.
  void SetAsText(std::string_view Text);
  // The measure as CSS text: "auto", "0", or the value with at most three
  // decimals followed by its unit.
  std::string GetAsText() const;
  // CSS pixels. em, rem, vw and vh need an owning style (and rem, vw and vh
  // its element); without one they give 0.
  float ToPixels();
  // The same rounded half away from zero; em at zoom 1 rounds halves to
  // even.
  int32_t ToPixelsRounded();
  // Evaluates Calc into Value, in pixels; the measure becomes a px value
  // that keeps its Calc.
  void EvaluateCalc();

 private:
  double Unrounded(bool& EmAtZoomOne);
};

// The length a declaration holds: the part of a TMeasure that a declaration
// knows (number, unit, flags and calc() tokens), without the owning style
// and the percentage base, which only the measures of computed styles have.
// 16 bytes where a TMeasure takes 32: a sheet keeps one in each of its
// declarations, made by the thousand per sheet. Reads as a TMeasure whose
// Style and Base are null.
struct TMeasureValue {
  float Value = 0;
  TMeasureUnit Unit = TMeasureUnit::muNone;
  TMeasureFlags Flags;
  TMeasureCalc Calc;  // as TMeasure::Calc

  TMeasureValue() = default;
  explicit TMeasureValue(const TMeasure& M) : Value(M.Value), Unit(M.Unit), Flags(M.Flags), Calc(M.Calc) {}
  // Takes Value, Unit, Flags and Calc of M.
  TMeasureValue& operator=(const TMeasure& M) { return *this = TMeasureValue(M); }
  // The measure without style and base.
  TMeasure Measure() const {
    TMeasure m;
    m.Value = Value;
    m.Unit = Unit;
    m.Flags = Flags;
    m.Calc = Calc;
    return m;
  }
  operator TMeasure() const { return Measure(); }  // NOLINT: implicit on purpose

  bool IsAuto() const { return !Flags.Contains(TMeasureFlag::mfNotAuto); }
  // As TMeasure's.
  void SetFromNumber(const TCSSToken& Token) { SetMeasureFromNumber(*this, Token); }
  void SetFromTokens(const TCSSTokenSequence& Cursor) {
    TMeasure m = Measure();
    m.SetFromTokens(Cursor);
    *this = m;
  }
  void SetPixels(float X) {
    TMeasure m = Measure();
    m.SetPixels(X);
    *this = m;
  }
};
static_assert(sizeof(void*) != 8 || sizeof(TMeasureValue) == 16);

}  // namespace ht
