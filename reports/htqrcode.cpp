/*
 * Turns a text into a QR symbol with libqrencode and draws that symbol as an SVG string. Encode
 * picks one of two encoder paths by whether the text is pure ASCII and keeps one dark flag per
 * module, row by row. ToSvgString reads these flags back through IsDark, so a symbol must be
 * encoded before it is drawn; an empty one yields only the background.
 */
#include "reports/htqrcode.h"

#include <qrencode.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "canvas/htcanvas_svgwriter.h"
#include "markup/htmlpars_entities.h"

namespace ht {

namespace {

QRecLevel ToEncoderLevel(TQRCodeEcc Level) {
  switch (Level) {
    case TQRCodeEcc::eccLow: return QR_ECLEVEL_L;
    case TQRCodeEcc::eccQuartile: return QR_ECLEVEL_Q;
    case TQRCodeEcc::eccHigh: return QR_ECLEVEL_H;
    case TQRCodeEcc::eccMedium: break;
  }
  return QR_ECLEVEL_M;
}

// These deleters free the library's C objects on each exit, including when an error is raised.
struct TQRcodeFree {
  void operator()(QRcode* Code) const { QRcode_free(Code); }
};

struct TQRinputFree {
  void operator()(QRinput* Input) const { QRinput_free(Input); }
};

// Only Value is escaped; Name is written as it stands and must be a plain attribute name.
void AddAttribute(THtSVGWriter& Out, std::string_view Name, std::string_view Value) {
  if (Value.empty()) return;
  Out.Add(" ").Add(Name).Add("=\"").Add(WStringView(HTMLEncodeAttr(Utf8ToWide(Value)))).Add("\"");
}

}  // namespace

TQRCodeEcc ParseQRCodeEcc(std::string_view Text) {
  return HtEnumFromKeyword<TQRCodeEcc>(Text, "ecc").value_or(TQRCodeEcc::eccMedium);
}

TQrCode TQrCode::Encode(std::string_view Text, TQRCodeEcc Level) {
  TQrCode result;
  if (Text.empty()) return result;
  // Byte mode as the fallback; the encoder still uses numeric and
  // alphanumeric segments where they are shorter.
  const std::string text(Text);
  // The cast matters where char is signed: the byte 0xC3 would be negative there and pass as
  // ASCII.
  const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  // The encoder reports a text that is too long through errno, so an older ERANGE must not be left
  // to choose the message below.
  errno = 0;
  std::unique_ptr<QRcode, TQRcodeFree> code;
  if (ascii) {
    // Version 0 lets the library pick the smallest fitting size; the final 1 keeps lower-case
    // letters distinct.
    code.reset(QRcode_encodeString(text.c_str(), 0, ToEncoderLevel(Level), QR_MODE_8, 1));
  } else {
    // Byte segments are read as ISO-8859-1 unless an ECI header names
    // another character set: UTF-8 text is announced (ECI 26).
    std::unique_ptr<QRinput, TQRinputFree> input(QRinput_new2(0, ToEncoderLevel(Level)));
    if (input && QRinput_appendECIheader(input.get(), 26) == 0 &&
        QRinput_append(input.get(), QR_MODE_8, int(text.size()), reinterpret_cast<const unsigned char*>(text.data())) == 0)
      code.reset(QRcode_encodeInput(input.get()));
  }
  if (!code) {
    if (errno == ERANGE) HtRaise<EHtException>("QR code: text too long");
    HtRaise<EHtException>("QR code: the text cannot be encoded");
  }
  result.Size = code->width;
  result.Version = code->version;
  const size_t n = size_t(code->width) * size_t(code->width);
  result.modules_.resize(n);
  // Bit 0 holds the colour; the higher bits describe the module's role and are dropped.
  for (size_t i = 0; i < n; ++i) result.modules_[i] = code->data[i] & 1;
  return result;
}

std::string TQrCode::ToSvgString(int32_t Border, int32_t Width, uint32_t Color, std::string_view Style,
                                 std::string_view Class) {
  Foreground = Color;
  // The picture is measured in modules and scaled by the viewBox: size 21 with border 4 gives 29
  // units, so width 290 makes each module 10 pixels.
  const int32_t n = Size + 2 * Border;
  THtSVGWriter out;
  out.Add("<svg stroke=\"none\" shape-rendering=\"crispEdges\"");
  AddAttribute(out, "class", Class);
  AddAttribute(out, "style", Style);
  out.Add(fmt::format(" viewBox=\"0 0 {0} {0}\" width=\"{1}\" height=\"{1}\">\r\n", n, Width));
  out.Rect(Background, 0, 0, 0, float(n), float(n), 0);
  out.BeginPath(Foreground, 0, 0);
  for (int32_t y = 0; y < Size; ++y)
    for (int32_t x = 0; x < Size; ++x) {
      if (!IsDark(x, y)) continue;
      out.PathMoveTo(float(x + Border), float(y + Border));
      out.PathHLineRel(1);
      out.PathVLineRel(1);
      out.PathHLineRel(-1);
      out.PathClose();
    }
  out.EndPath();
  out.Add("</svg>");
  return WideToUtf8(out.AsText());
}

}  // namespace ht
