// Colours: the 32-bit ARGB value that runs from CSS and HTML attributes to
// the canvas, its text forms (hex notations, rgba(), colour names, system
// colour names) and the colour arithmetic of styles, editor and reports.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/htutils_base.h"

namespace ht {

// Colour values are unsigned 32-bit $AARRGGBB: alpha $FF is opaque, $00 fully
// transparent. The platform colour word ($00BBGGRR, red in the low byte; a
// negative word names a system colour by the index in its low byte) appears
// only where the platform is met.

// Values the text parser gives besides real colours.
inline constexpr uint32_t HtColorBlack = 0xFF000000;        // empty text, "windowtext"
inline constexpr uint32_t HtColorTransparent = 0x00FFFFFF;  // "transparent"
inline constexpr uint32_t HtColorNone = 0x1FFFFFFF;         // "none"
inline constexpr uint32_t HtColorInvalid = 0x00000001;      // text that is not a colour

// Hue in degrees [0, 360), saturation and value (brightness) in percent.
struct THSVColor {
  double Hue = 0;
  double Saturation = 0;
  double Value = 0;
};

// --- text to colour ---------------------------------------------------------

// Parses a colour text: "" (opaque black), "transparent", "none", "#rgb",
// "#rgba", "#rrggbb", "#rrggbbaa", "rgba(r, g, b, a)", "rgba(colour, a)", a
// colour name or system colour name (any ASCII case), or bare hex digits.
// Anything else gives HtColorInvalid. Keywords and "rgba(" are case-sensitive.
uint32_t StrToHTMLColor(std::string_view S);
// The same without "rgba(" and without the four-digit hex form (bare hex goes
// through StrToHTMLColor, though). IsSystemColor tells whether S named a
// system colour.
uint32_t StrToHTMLColorEx(std::string_view S, bool& IsSystemColor);
// The "rgba(" notation: four numbers (three channels and alpha 0..1) or a
// colour text and an alpha. Channels are clamped to 0..255 and alpha to 0..1;
// without an alpha argument the colour is opaque.
uint32_t ParseRGBAColor(WStringView S);
// A colour name, ASCII case-insensitive: its value made opaque, or 0.
uint32_t LookupColorName(WStringView S);
// A system colour name ("btnface", "highlight"...), ASCII case-insensitive:
// the colour the system colour resolver gives for it, or 0.
uint32_t LookupSystemColorName(std::string_view S);
// '0'..'9', 'a'..'f', 'A'..'F' as 0..15; 0 for any other character.
constexpr int HexDigitValue(WChar C) {
  if (C >= u'0' && C <= u'9') return C - u'0';
  if (C >= u'a' && C <= u'f') return C - u'a' + 10;
  if (C >= u'A' && C <= u'F') return C - u'A' + 10;
  return 0;
}

// --- colour to text ---------------------------------------------------------

// "#rrggbb" for an opaque colour, else "#rrggbbaa"; lower-case digits.
std::string HTMLColortoStr(uint32_t C);
// The six lower-case digits rrggbb, alpha ignored, no '#'.
std::string HTMLColortoHex(uint32_t C);

// --- arithmetic -------------------------------------------------------------

// $00RRGGBB (alpha 0), each channel taken modulo 256.
constexpr uint32_t MakeHTMLColor(int32_t R, int32_t G, int32_t B) {
  return (uint32_t(R & 0xFF) << 16) | (uint32_t(G & 0xFF) << 8) | uint32_t(B & 0xFF);
}
// Each channel moved Percent (0..100) of the way to 255; alpha kept.
uint32_t LightenColor(uint32_t C, int32_t Percent);
// Each channel moved Percent (0..100) of the way to 0; alpha kept.
uint32_t DarkenColor(uint32_t C, int32_t Percent);
// Alpha ignored; an achromatic colour has hue 300.
THSVColor HTMLColorToHSV(uint32_t C);
// $00RRGGBB (alpha 0).
uint32_t HSVToHTMLColor(const THSVColor& HSV);
uint32_t HSBtoRGBColor(double Hue, double Saturation, double Brightness);
// Alpha multiplied by Opacity (clamped to 0..1) and rounded ties-to-even; C
// itself when Opacity is 1 within 1e-4.
uint32_t ApplyOpacity(uint32_t C, float Opacity);
// Exchanges bits 23..16 and 7..0 and clears the alpha byte: the platform word
// and $00RRGGBB into each other.
constexpr uint32_t SwapRedBlue(uint32_t C) {
  return ((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF);
}

// --- system colours and the platform colour word ---------------------------

// Turns a system colour index (the classic Windows COLOR_* numbering, 0..30)
// into an opaque colour value. Installed at start-up; the application installs
// one that reads its widget palette.
using TSysColorCallback = uint32_t (*)(int32_t Index);

// The classic Windows default colour of a system colour index as a platform
// word ($00BBGGRR); 0 for an unknown index.
uint32_t ClassicSysColor(int32_t Index);
// The default resolver: SwapRedBlue(ClassicSysColor(Index)), made opaque.
uint32_t DefaultSysColor(int32_t Index);
// Installs the resolver (nullptr restores DefaultSysColor). Meant for
// start-up; reads from any thread see either the old or the new one.
void SetSysColorResolver(TSysColorCallback Callback);
TSysColorCallback GetSysColorResolver();
// A negative platform word becomes the resolver's colour for the index in its
// low byte, as a platform word; others are returned unchanged.
int32_t ResolveSysColor(int32_t PlatformColor);
// A platform word (system colours resolved) as an opaque colour value.
uint32_t ColorToHTMLColor(int32_t PlatformColor);

}  // namespace ht
