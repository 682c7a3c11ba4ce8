/*
 * Turns a page size text into the paper size, orientation and fit flag of a THtPageSetup, and
 * works out the dimensions to use from them. HtApplyPageSizeText splits the text at blanks, tries
 * the first token as a paper name and then as a CSS length, and reads the rest by position.
 * Lengths pass through pixels on their way to millimetres, while paper names give millimetres
 * directly. Setup is written only once the size is known, so a refused text leaves it untouched.
 */
#include "document/htmldraw_pagesetup.h"

#include <cmath>
#include <string>
#include <vector>

#include "base/htutils_base.h"
#include "css/htmlcss_defaults.h"

namespace ht {

namespace {

constexpr float kA4WidthMM = 210, kA4HeightMM = 297;

bool IsBlank(char16_t C) { return C == u' ' || C == u'\t' || C == u'\r' || C == u'\n' || C == u'\f'; }

// The views point into Text, which must outlive the result.
std::vector<std::u16string_view> Tokens(std::u16string_view Text) {
  std::vector<std::u16string_view> out;
  size_t i = 0;
  while (i < Text.size()) {
    while (i < Text.size() && IsBlank(Text[i])) ++i;
    const size_t start = i;
    while (i < Text.size() && !IsBlank(Text[i])) ++i;
    if (i > start) out.push_back(Text.substr(start, i - start));
  }
  return out;
}

bool EqualsAscii(std::u16string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (A[i] != char16_t(static_cast<unsigned char>(B[i]))) return false;
  return true;
}

// A float holds every 16-bit code unit exactly, so UnitIs can compare these values for equality.
float LowerAscii(char16_t C) { return (C >= u'A' && C <= u'Z') ? float(C - u'A' + u'a') : float(C); }

bool UnitIs(std::u16string_view Unit, std::string_view Name) {
  if (Unit.size() != Name.size()) return false;
  for (size_t i = 0; i < Unit.size(); ++i)
    if (LowerAscii(Unit[i]) != float(static_cast<unsigned char>(Name[i]))) return false;
  return true;
}

}  // namespace

// Landscape takes the longer side as width: 210 x 297 gives 297, and a page already wider than
// tall keeps its shape. Each unset side falls back by itself.
float THtPageSetup::UsedWidthMM() const {
  const float w = WidthMM > 0 ? WidthMM : kA4WidthMM, h = HeightMM > 0 ? HeightMM : kA4HeightMM;
  return Landscape ? std::max(w, h) : w;
}

float THtPageSetup::UsedHeightMM() const {
  const float w = WidthMM > 0 ? WidthMM : kA4WidthMM, h = HeightMM > 0 ? HeightMM : kA4HeightMM;
  return Landscape ? std::min(w, h) : h;
}

bool HtPaperSize(std::string_view Name, float& WidthMM, float& HeightMM) {
  for (const TPageSize& size : PageSizes())
    if (size.Name == Name) {
      WidthMM = float(size.WidthMM);
      HeightMM = float(size.HeightMM);
      return true;
    }
  return false;
}

bool HtParseLengthPx(std::u16string_view Text, float& Px) {
  size_t i = 0;
  std::string number;
  if (i < Text.size() && (Text[i] == u'+' || Text[i] == u'-')) number += char(Text[i++]);
  bool digits = false;
  while (i < Text.size() && ((Text[i] >= u'0' && Text[i] <= u'9') || Text[i] == u'.')) {
    digits = digits || Text[i] != u'.';
    number += char(Text[i++]);
  }
  // Refuses a lone sign or point, which has no digit.
  if (!digits || number.size() > 32) return false;
  char* end = nullptr;
  const double value = std::strtod(number.c_str(), &end);
  // With two points, as in "1.2.3", strtod stops early and the leftover text refuses the number.
  if (!end || *end != 0 || !std::isfinite(value)) return false;
  const std::u16string_view unit = Text.substr(i);
  double perUnit;
  if (UnitIs(unit, "px")) perUnit = 1;
  else if (UnitIs(unit, "mm")) perUnit = 96.0 / 25.4;
  else if (UnitIs(unit, "cm")) perUnit = 96.0 / 2.54;
  else if (UnitIs(unit, "in")) perUnit = 96;
  else if (UnitIs(unit, "pt")) perUnit = 96.0 / 72;
  else if (UnitIs(unit, "pc")) perUnit = 16;
  else return false;
  const double px = value * perUnit;
  // Zero and negative lengths fail here, sign and all; Px is written only on success.
  if (!(px > 0) || px > 1e6) return false;
  Px = float(px);
  return true;
}

bool HtApplyPageSizeText(std::u16string_view Text, THtPageSetup& Setup, int32_t DPI, float Zoom, bool RoundMM) {
  const std::vector<std::u16string_view> tokens = Tokens(Text);
  if (tokens.empty()) return false;
  size_t next = 0;
  std::string name;
  // Non-ASCII units become '?' so that narrowing cannot turn them into letters of a paper name.
  for (char16_t c : tokens[0]) name += c < 0x80 ? char(c) : '?';
  float w = 0, h = 0;
  const float dpi = DPI > 0 ? float(DPI) : 96, zoom = Zoom > 0 ? Zoom : 1;
  // Pixels of the canvas become millimetres.
  const auto toMM = [&](float Px) {
    const float mm = Px * 25.4f * zoom / dpi;
    return RoundMM ? float(RoundHalfAwayFromZero(mm)) : mm;
  };
  if (HtPaperSize(name, w, h)) {
    next = 1;
  } else {
    float px = 0;
    if (!HtParseLengthPx(tokens[0], px)) return false;
    w = h = toMM(px);
    next = 1;
    // In "100mm landscape" the second token is no length, so the height stays 100 and the word is
    // left for the orientation.
    if (next < tokens.size() && HtParseLengthPx(tokens[next], px)) {
      h = toMM(px);
      ++next;
    }
  }
  Setup.WidthMM = w;
  Setup.HeightMM = h;
  // "fit" directly after the size is not consumed as an orientation, so "A4 fit" still reaches the
  // test below.
  if (next < tokens.size() && !EqualsAscii(tokens[next], "fit")) {
    Setup.Landscape = EqualsAscii(tokens[next], "landscape");
    ++next;
  } else {
    Setup.Landscape = false;
  }
  Setup.FitToPage = next < tokens.size() && EqualsAscii(tokens[next], "fit");
  return true;
}

}  // namespace ht
