// Linear bar codes: TBarCode turns a text into the bars and spaces of one of
// 23 symbologies, written as a pattern in a small alphabet, and draws a
// pattern as an SVG picture (one user unit per module, all bars in one
// path).
//
// Pattern alphabet, one character per bar or space:
//   "0".."3"  space of width w0..w3
//   "5".."8"  full-height bar of width w0..w3
//   "A".."D"  short bar (the lower two fifths) of width w0..w3
// With the default module (1) and ratio the widths are 1, 2, 3 and 4.
//
// A text that a symbology cannot encode raises EBarcodeException; nothing
// is ever drawn that encodes a different text (no silently skipped or
// replaced characters, no dropped digits).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/htutils_base.h"

namespace ht {

#define HT_BARCODE_KIND(X)                                                                      \
  X(bkCode25interleaved) X(bkCode25industrial) X(bkCode25matrix) X(bkCode39) X(bkCode39Extended) \
  X(bkCode128A) X(bkCode128B) X(bkCode128C) X(bkCode93) X(bkCode93Extended) X(bkCodeMSI)          \
  X(bkCodePostNet) X(bkCodeCodabar) X(bkCodeEAN8) X(bkCodeEAN13) X(bkCodeUPC_A) X(bkCodeUPC_E0)    \
  X(bkCodeUPC_E1) X(bkCodeUPC_Supp2) X(bkCodeUPC_Supp5) X(bkCodeEAN128A) X(bkCodeEAN128B)          \
  X(bkCodeEAN128C)
HT_DEFINE_ENUM(TBarcodeKind, uint8_t, HT_BARCODE_KIND)
#undef HT_BARCODE_KIND


// The kind whose name is "bk" + TypeText (hyphens removed, ASCII case
// ignored); bkCode128A when none matches.
TBarcodeKind ParseBarcodeKind(std::string_view TypeText);

// The EAN/UPC check digit of a digit text: weights 3 and 1 alternating from
// the rightmost digit (weight 3).
int32_t BarcodeMod10(std::string_view Digits);

class TBarCode {
 public:
  TBarCode() = default;

  // Module widths, computed by MakeData.
  uint8_t W[4] = {1, 2, 3, 4};
  // Width of a narrow element and ratio of wide to narrow.
  int32_t Module = 1;
  float Ratio = 1.5f;

  // Computes the module widths, validates Text and returns the pattern.
  // Raises EBarcodeException "Invalid barcode: <text>" for a text the kind
  // cannot encode.
  std::string MakeData(TBarcodeKind Kind, WStringView Text);
  // Width and line kind (0 space, 1 full bar, 2 short bar) of a pattern
  // character; EBarcodeException "Invalid barcode" for other characters.
  void GetModuleWidth(char C, int32_t& Width, int32_t& LineKind) const;
  // Total width of the pattern of Text.
  int32_t GetTotalWidth(TBarcodeKind Kind, WStringView Text);
  int32_t PatternWidth(std::string_view Pattern) const;

  // The SVG picture of Text: PatternToSVG of its pattern.
  std::string GetSVG(TBarcodeKind Kind, WStringView Text, int32_t Height);
  std::string PatternToSVG(std::string_view Pattern, int32_t Width, int32_t Height) const;

 private:
  void ComputeWidths(TBarcodeKind Kind);
};

}  // namespace ht
