// THtClipboard: the engine's one access to the system clipboard, over
// QClipboard. Stateless class operations. HTML goes out as text/html (the
// fragment as UTF-8) and comes back as the "HTML Format" envelope text
// (FormatCFHTML) whatever another program wrote: a bare fragment, a whole
// document, a fragment between StartFragment/EndFragment comments, or an
// envelope itself. Pictures travel as image/png, image/jpeg and image/gif
// (bitmaps as PNG, plus their BMP file as image/bmp), rich text as text/rtf
// and MathML as application/mathml+xml. Metafiles and the locale have no
// equivalent here and answer "not present".
#pragma once

#include <string>
#include <string_view>

#include "base/htutils_base.h"

namespace ht {

class THtImage;

class THtClipboard {
 public:
  // The "HTML Format" text of a UTF-8 fragment: header lines with six-digit
  // byte offsets, the fragment between the StartFragment and EndFragment
  // comments. Offsets longer than six digits are written in full and stay
  // exact.
  static std::string FormatCFHTML(std::string_view Fragment, std::string_view SourceURL);

  // Replaces the clipboard content by HTML (when not empty) and Text (when
  // not empty: a text holding CR LF that does not end with one gets a final
  // CR LF). SourceURL (UTF-8) is URL-encoded into the envelope's SourceURL.
  static void SetHTML(const WString& HTML, const WString& Text, const std::string& SourceURL);
  // The "HTML Format" text of the clipboard's HTML; empty without HTML.
  static WString GetHTML();
  static bool HasHTML();
  // The plain text; empty without one.
  static WString GetText();

  // A picture is present (PNG, JPEG, GIF, a bitmap) and rich text is not
  // (rich text with a picture is pasted as rich text).
  static bool HasImage();
  static bool HasMetafile() { return false; }
  static bool HasRTF();
  static bool HasMathML();

  // Adds the encoded picture of a loaded BMP, JPEG, PNG or GIF image to the
  // current content; other types are not put on the clipboard.
  static void SetImage(THtImage& Image);
  // Adds rich text (RTF bytes) or MathML to the current content.
  static void SetRTF(std::string_view RTF);
  static void SetMathML(const WString& MathML);
  // The bytes of the first of JPEG, PNG and GIF present; empty when none.
  static void GetImageBytes(std::string& Bytes);
  // The clipboard picture as a BMP file; empty without a picture.
  static void GetBitmapBytes(std::string& Bytes);
  static void GetMetafile(std::string& Bytes) { Bytes.clear(); }
  static WString GetRTF();
  static WString GetMathML();

  // The text/html text another program wrote, reduced to its fragment.
  static std::string ExtractHtmlFragment(std::string_view Html);
};

}  // namespace ht
