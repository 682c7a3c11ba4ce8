// The custom elements "qrcode" and "barcode" of report documents.
#include <string>

#include "base/htutils_colors.h"
#include "base/htutils_strings.h"
#include "markup/htmlpars_entities.h"
#include "reports/htbarcode.h"
#include "reports/htqrcode.h"
#include "reports/htreports.h"

namespace ht {

HT_DEFINE_NODE_CLASS(TQRCodeElement, THtmlNode)
HT_DEFINE_NODE_CLASS(TBarcodeElement, THtmlNode)

namespace {

// An attribute with a placeholder left in it: the element is written back
// unchanged so that a later expansion can still fill it.
bool HasPlaceholder(const THtNode& Node) { return Node.GetAttribute(u"code").find(u'{') != WString::npos; }

}  // namespace

void TQRCodeElement::WriteHTML(TFastString& Out) {
  if (HasPlaceholder(*this)) {
    THtmlNode::WriteHTML(Out);
    return;
  }
  const int32_t width = GetAttribute(u"width").empty() ? 100 : GetAttributeInt(u"width");
  TQRCodeEcc level = TQRCodeEcc::eccMedium;
  if (!GetAttribute(u"ecc").empty()) level = ParseQRCodeEcc(WideToUtf8(GetAttribute(u"ecc")));
  uint32_t color = 0xFF000000;
  if (!GetAttribute(u"color").empty()) color = StrToHTMLColor(WideToUtf8(GetAttribute(u"color")));
  TQrCode code = TQrCode::Encode(WideToUtf8(GetAttribute(u"code")), level);
  if (code.Size == 0) return;  // nothing to encode
  Out.Add(WStringView(Utf8ToWide(code.ToSvgString(1, width, color, WideToUtf8(GetAttribute(u"style")), {}))));
}

void TBarcodeElement::WriteHTML(TFastString& Out) {
  if (HasPlaceholder(*this)) {
    THtmlNode::WriteHTML(Out);
    return;
  }
  int32_t height = GetAttribute(u"height").empty() ? 0 : GetAttributeInt(u"height");
  if (height == 0) height = 20;
  const TBarcodeKind kind = ParseBarcodeKind(WideToUtf8(GetAttribute(u"type")));
  TBarCode code;
  std::string svg;
  try {
    svg = code.GetSVG(kind, GetAttribute(u"code"), height);
  } catch (const EBarcodeException& e) {
    // The message stands where the symbol would: never a symbol of another
    // text.
    Out.Add("<span class=\"barcode-error\">").Add(WStringView(HTMLEncode(Utf8ToWide(e.what())))).Add("</span>");
    return;
  }
  Out.Add(svg);
}

}  // namespace ht
