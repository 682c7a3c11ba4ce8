// TMeasure: the engine's CSS length. A number with a unit and flags, plus
// what it needs to become CSS pixels (96 per inch): the computed style it
// belongs to (zoom, font size, and through the style's element the root
// font size and the viewport), the number a percentage refers to, and the
// tokens of a calc() expression.
#pragma once

#include <cstdint>
#include <string>

#include "css/htmlcss_cursor.h"
#include "css/htmlcss_types.h"

namespace ht {

class TBaseElementStyle;

struct TMeasure {
  float Value = 0;
  TMeasureUnit Unit = TMeasureUnit::muNone;
  TMeasureFlags Flags;
  // The owning computed style, or null: its Zoom, FontSize and Element are
  // read. Not owned.
  TBaseElementStyle* Style = nullptr;
  // The number a percentage refers to, or null. Not owned.
  const float* Base = nullptr;
  // The tokens of a calc() expression, starting with the calc function token
  // and its "(", or null. Owned elsewhere (a calc object of the rule), so
  // they stay put while declarations move.
  TCSSTokens* Calc = nullptr;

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
  void SetFromNumber(const TCSSToken& Token) {
    // What SetValue adds to {mfNotAuto}, which it leaves alone when the
    // number is the value already.
    Flags = {TMeasureFlag::mfNotAuto};
    Calc = nullptr;
    const float x = Token.Number;
    if (x != Value) {
      Value = x;
      if (x == 0) Flags.Include(TMeasureFlag::mfZero);
    }
    switch (Token.TokenType) {
      case TCSSTokenType::ctNumber: Unit = TMeasureUnit::muPX; break;  // a bare number counts as pixels
      case TCSSTokenType::ctPercentage: Unit = TMeasureUnit::muPercent; break;
      default: Unit = Token.Unit; break;
    }
  }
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

}  // namespace ht
