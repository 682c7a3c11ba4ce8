// QR codes: a symbol encoded through libqrencode (segment modes, version
// and mask chosen by the encoder) and its SVG picture.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/htutils_base.h"

namespace ht {

#define HT_QRCODE_ECC(X) X(eccMedium) X(eccLow) X(eccHigh) X(eccQuartile)
HT_DEFINE_ENUM(TQRCodeEcc, uint8_t, HT_QRCODE_ECC)
#undef HT_QRCODE_ECC

// The level named by Text ("ecc" + Text: letter case ignored, hyphens
// removed); eccMedium when Text names none.
TQRCodeEcc ParseQRCodeEcc(std::string_view Text);

// A QR symbol: its modules, row by row.
class TQrCode {
 public:
  // Encodes the UTF-8 text Text at Level. An empty text gives an empty
  // symbol (size 0). Raises EHtException "QR code: text too long" when no
  // version holds the text at the level.
  static TQrCode Encode(std::string_view Text, TQRCodeEcc Level);

  int32_t Size = 0;
  int32_t Version = 0;
  uint32_t Background = 0xFFFFFFFF;
  uint32_t Foreground = 0xFF000000;

  bool IsDark(int32_t X, int32_t Y) const { return modules_[size_t(Y) * size_t(Size) + size_t(X)] != 0; }

  // The picture: a background square and one path of unit squares for the
  // dark modules, Border modules of quiet zone around them, Width pixels
  // wide and high. Style and Class are escaped attribute values (left out
  // when empty).
  std::string ToSvgString(int32_t Border, int32_t Width, uint32_t Color, std::string_view Style,
                          std::string_view Class);

 private:
  std::vector<uint8_t> modules_;
};

}  // namespace ht
