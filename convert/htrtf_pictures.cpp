// Pictures and drawing shapes, fields, encapsulated HTML, the page
// background and the CSS header.
#include <algorithm>

#include "base/htutils_base64.h"
#include "base/htutils_codepage.h"
#include "convert/htrtf.h"
#include "convert/htrtf_util.h"
#include "markup/htmlpars_entities.h"

namespace ht {

using namespace rtf;
using enum TRTFTokenKind;


namespace {

// Gives -1 for anything but a hex digit, which lets ReadPicture pass over line breaks between
// digits.
int HexValue(WChar c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Reads past the end give 0, so short data needs no test by the caller. Each byte is made unsigned
// first, or one above 0x7F could spread its sign over the higher bits. The bytes 28 00 00 00 give
// 40.
uint32_t ReadLE32(const std::string& s, size_t at) {
  if (at + 4 > s.size()) return 0;
  return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
         uint32_t(uint8_t(s[at + 3])) << 24;
}

// The 14-byte file header that turns a device-independent bitmap (info
// header, colour table, pixels) into a BMP file.
std::string BitmapFileHeader(const std::string& dib) {
  // A bitmap starts with the size of its own info header, and that size tells which of the later
  // fields exist.
  const uint32_t infoSize = ReadLE32(dib, 0);
  uint32_t colours = 0;
  if (infoSize >= 16 && dib.size() >= 16) {
    const uint32_t bitCount = uint32_t(uint8_t(dib[14])) | uint32_t(uint8_t(dib[15])) << 8;
    const uint32_t used = infoSize >= 36 ? ReadLE32(dib, 32) : 0;
    const uint32_t compression = infoSize >= 20 ? ReadLE32(dib, 16) : 0;
    // Colour entries take 4 bytes each. When the count is missing or above 256, the bit depth
    // decides: 4 bits make 16 colours, 64 bytes. With a 40-byte header the pixels then start at 14
    // + 40 + 64 = 118.
    if (used != 0 && used <= 256)
      colours = used * 4;
    else if (bitCount <= 8)
      colours = (1u << bitCount) * 4;
    // Only the 40-byte header has the masks after it; longer headers hold them inside.
    if (infoSize == 40 && compression == 3) colours += 12;  // the three bit-field masks
  }
  const uint32_t size = uint32_t(dib.size() + 14);
  // The bound on infoSize keeps a damaged value from wrapping the sum.
  const uint32_t offset = 14 + std::min<uint32_t>(infoSize, 1u << 20) + colours;
  std::string h = "BM";
  // Written low byte first, as the format asks: file size, four reserved zero bytes, then the
  // offset of the pixels. With "BM" that makes 14 bytes.
  for (uint32_t v : {size, 0u, offset}) {
    h.push_back(char(v & 0xFF));
    h.push_back(char((v >> 8) & 0xFF));
    h.push_back(char((v >> 16) & 0xFF));
    h.push_back(char((v >> 24) & 0xFF));
  }
  return h;
}

// The target of a HYPERLINK field instruction (the text after the keyword):
// the first argument, and "#" with the argument of a \l switch.
WString HyperlinkTarget(WStringView S) {
  // The lambda below takes one argument at i and moves past it: up to the closing quote, or else
  // up to the next blank. An unclosed quote runs to the end. The text "a.htm" \l "top", quotes
  // included, gives a.htm#top, and \l alone gives #top.
  size_t i = 0;
  auto arg = [&]() {
    while (i < S.size() && S[i] <= 0x20) ++i;
    WString a;
    if (i < S.size() && S[i] == u'"') {
      ++i;
      while (i < S.size() && S[i] != u'"') a.push_back(S[i++]);
      if (i < S.size()) ++i;
    } else {
      while (i < S.size() && S[i] > 0x20) a.push_back(S[i++]);
    }
    return a;
  };
  WString url, anchor;
  while (i < S.size()) {
    while (i < S.size() && S[i] <= 0x20) ++i;
    if (i >= S.size()) break;
    if (S[i] == u'\\' && i + 1 < S.size()) {
      const WChar sw = S[i + 1];
      i += 2;
      // These two switches have an argument of their own, which must be used up or it could be
      // taken for the address.
      if (sw == u'l') anchor = arg();
      else if (sw == u'o' || sw == u't') arg();
      continue;
    }
    WString a = arg();
    // Only the first plain argument is the address; later ones are read and dropped.
    if (url.empty()) url = std::move(a);
  }
  if (!anchor.empty()) url += u"#" + anchor;
  return url;
}

}  // namespace

// Entered after the "pict" word; reads through the group's closing brace but leaves the state
// stack alone, which is up to the caller. Format, sizes and data gather in P, and nested groups
// are passed over.
void TRTFParser::ReadPicture(TPicture& P) {
  int32_t nested = 0;
  while (Tokenizer.NextToken()) {
    const TRTFTokenKind kind = Tokenizer.Kind;
    if (kind == rkGroupStart) {
      ++nested;
      continue;
    }
    if (kind == rkGroupEnd) {
      if (nested-- == 0) break;
      continue;
    }
    if (nested > 0) continue;
    if (kind == rkControlWord) {
      const std::string& w = Tokenizer.Word;
      const int32_t n = Tokenizer.Param;
      if (w == "emfblip") P.Extension = ".emf";
      else if (w == "pngblip") P.Extension = ".png";
      else if (w == "jpegblip") P.Extension = ".jpg";
      else if (w == "dibitmap") {
        P.Extension = ".bmp";
        // Such data starts at the info header; PictureHTML puts the file header in front once all
        // of it is read.
        if (n <= 0) P.AddBmpHeader = true;
      } else if (w == "wbitmap") P.Extension = ".bmp";
      else if (w == "wmetafile") {
        P.Extension = ".wmf";
        P.MappingMode = n;
      } else if (w == "picw") P.PicW = n;
      else if (w == "pich") P.PicH = n;
      else if (w == "picwgoal") P.GoalW = n;
      else if (w == "pichgoal") P.GoalH = n;
      else if (w == "picscalex") P.ScaleX = n;
      else if (w == "picscaley") P.ScaleY = n;
      else if (w == "bin") {
        // Raw bytes may look like braces or backslashes, so they must be taken from the tokenizer
        // at once and not read as tokens.
        const std::string bytes = Tokenizer.ReadBinary(n);
        // TooLarge stays set: the rest of the group is still read to find its end, but PictureHTML
        // then returns nothing.
        if (P.Data.size() + bytes.size() > kMaxPictureBytes) P.TooLarge = true;
        if (!P.TooLarge) P.Data += bytes;
      }
    } else if (kind == rkText || kind == rkHexText) {
      const WString& t = Tokenizer.Text;
      if (P.TooLarge || P.Data.size() + t.size() / 2 > kMaxPictureBytes) {
        P.TooLarge = true;
        continue;
      }
      // Two hex digits make a byte.
      P.Data.reserve(P.Data.size() + t.size() / 2);
      for (WChar c : t) {
        const int v = HexValue(c);
        if (v < 0) continue;
        // The half-read byte is kept in P, not in a local, because its digits may lie in two
        // tokens: "4" and then "D" still give 0x4D. A value of -1 means that none is waiting.
        if (P.PendingNibble < 0) {
          P.PendingNibble = v;
        } else {
          P.Data.push_back(char(P.PendingNibble * 16 + v));
          P.PendingNibble = -1;
        }
      }
    }
  }
}

// Reads a shape's edges and its properties through the closing brace of the group. A property is a
// group "sp" with a name in "sn" and a value in "sv"; either may be missing. Pictures found inside
// go to the same P.
void TRTFParser::ReadShapeInstructions(TPicture& P) {
  int32_t nested = 0;
  while (Tokenizer.NextToken()) {
    const TRTFTokenKind kind = Tokenizer.Kind;
    if (kind == rkGroupEnd) {
      if (nested-- == 0) return;
      continue;
    }
    if (kind == rkControlWord && nested == 0) {
      const std::string& w = Tokenizer.Word;
      if (w == "shpleft") P.ShapeLeft = Tokenizer.Param;
      else if (w == "shptop") P.ShapeTop = Tokenizer.Param;
      else if (w == "shpright") P.ShapeRight = Tokenizer.Param;
      else if (w == "shpbottom") P.ShapeBottom = Tokenizer.Param;
      continue;
    }
    if (kind != rkGroupStart) continue;
    if (nested > 0) {
      ++nested;
      continue;
    }
    // A group of the instructions: "sp" is a property, others are skipped.
    if (!Tokenizer.NextToken()) return;
    if (Tokenizer.Kind == rkControlSymbol && Tokenizer.Word == "*" && !Tokenizer.NextToken()) return;
    if (Tokenizer.Kind == rkGroupEnd) continue;
    if (!(Tokenizer.Kind == rkControlWord && Tokenizer.Word == "sp")) {
      // The brace of the group is open, and a second one if that was the token just read, so one
      // or two have to close.
      nested = Tokenizer.Kind == rkGroupStart ? 2 : 1;
      continue;
    }
    WString name, value;
    int32_t level = 0;  // 1 inside "sn" or "sv"
    WString* target = nullptr;
    while (Tokenizer.NextToken()) {
      const TRTFTokenKind k = Tokenizer.Kind;
      if (k == rkGroupEnd) {
        if (level-- == 0) break;
        target = nullptr;
        continue;
      }
      if (k == rkGroupStart) {
        // The first token in a group tells which string its text belongs to. A group that is
        // neither name nor value leaves target null, and its text is dropped.
        if (++level == 1 && Tokenizer.NextToken()) {
          if (Tokenizer.Kind == rkControlWord && Tokenizer.Word == "sn") target = &name;
          else if (Tokenizer.Kind == rkControlWord && Tokenizer.Word == "sv") target = &value;
          else if (Tokenizer.Kind == rkControlWord && Tokenizer.Word == "pict") {
            ReadPicture(P);
            // ReadPicture has used up this group's closing brace, so the level is lowered here
            // instead of by the loop.
            --level;
          } else if (Tokenizer.Kind == rkGroupEnd) {
            --level;
          }
        } else if (level == 2 && Tokenizer.NextToken()) {
          // A picture as the value of a property.
          if (Tokenizer.Kind == rkControlWord && Tokenizer.Word == "pict") {
            ReadPicture(P);
            // As above, but only the picture's inner group has closed; the "sv" around it is still
            // open.
            --level;
          } else if (Tokenizer.Kind == rkGroupEnd) {
            --level;
          }
        }
        continue;
      }
      // Text in deeper groups is not part of the string. The size is tested before adding, so one
      // last token can take it past 4096.
      if (target && level == 1 && (k == rkText || k == rkHexText) && target->size() < 4096) *target += Tokenizer.Text;
    }
    const std::string n = Narrow(Trim(name));
    const WString v(Trim(value));
    // Kept in the parser after the shape is done, since ReadBackground takes the fill colour from
    // here.
    if (!n.empty()) ShapeProperties.SetValue(n, v);
    if (n == "fBehindDocument" && v == u"1") P.Behind = true;
  }
}

// Clears the properties of the previous shape, then reads to the shape's closing brace without
// popping a state. Edges and image data from its groups meet in P, and PictureHTML makes one image
// of them. With Discard set, only the properties are wanted.
WString TRTFParser::ReadShape(TPicture& P, bool Discard) {
  ShapeProperties.Clear();
  int32_t skip = 0;
  while (Tokenizer.NextToken()) {
    const TRTFTokenKind kind = Tokenizer.Kind;
    if (skip > 0) {
      if (kind == rkGroupStart) ++skip;
      else if (kind == rkGroupEnd) --skip;
      continue;
    }
    if (kind == rkGroupEnd) break;
    if (kind != rkGroupStart) continue;
    // The first token decides about the group; one that is neither instructions nor a picture is
    // skipped, counting its braces.
    if (!Tokenizer.NextToken()) break;
    if (Tokenizer.Kind == rkControlSymbol && Tokenizer.Word == "*" && !Tokenizer.NextToken()) break;
    if (Tokenizer.Kind == rkGroupEnd) continue;
    if (Tokenizer.Kind == rkControlWord && Tokenizer.Word == "shpinst")
      ReadShapeInstructions(P);
    else if (Tokenizer.Kind == rkControlWord && Tokenizer.Word == "pict")
      ReadPicture(P);
    else
      skip = Tokenizer.Kind == rkGroupStart ? 2 : 1;
  }
  if (Discard) return WString();
  return PictureHTML(P);
}

// The steps build on each other: the file header completes the data, scaling comes before sizes
// are filled in from one another, and only then are they passed to the event and written. A
// picture without data, or one that was too large, gives an empty string.
WString TRTFParser::PictureHTML(TPicture& P) {
  if (P.Data.empty() || P.TooLarge) return WString();
  if (P.Extension.empty()) P.Extension = ".bmp";
  if (P.AddBmpHeader) {
    P.Data.insert(0, BitmapFileHeader(P.Data));
    // The flag is cleared so that a second call would not add the header again.
    P.AddBmpHeader = false;
  }
  // Holds sizes within 32 bits, since they are cast to that for the event.
  auto bound = [](int64_t v) { return std::clamp<int64_t>(v, -(int64_t(1) << 31), (int64_t(1) << 31) - 1); };
  // Scales are in percent, and 0 means none was given: a goal width of 3000 at 50 becomes 1500.
  if (P.ScaleX != 0) {
    P.GoalW = bound(P.GoalW * P.ScaleX / 100);
    P.PicW = bound(P.PicW * P.ScaleX / 100);
  }
  if (P.ScaleY != 0) {
    P.GoalH = bound(P.GoalH * P.ScaleY / 100);
    P.PicH = bound(P.PicH * P.ScaleY / 100);
  }
  if (P.PicW == 0) P.PicW = P.GoalW;
  if (P.PicH == 0) P.PicH = P.GoalH;
  // An edge of -1 stands for one not given. The shape's extent is used only when the picture has
  // no goal size.
  if (P.GoalW == 0 && P.ShapeLeft != -1 && P.ShapeRight != -1) P.GoalW = bound(P.ShapeRight - P.ShapeLeft);
  if (P.GoalH == 0 && P.ShapeTop != -1 && P.ShapeBottom != -1) P.GoalH = bound(P.ShapeBottom - P.ShapeTop);
  if (ImageConverter && (P.Extension == ".emf" || P.Extension == ".wmf")) return WString();
  if (OnPicture) OnPicture(this, P.Data, P.MappingMode, int32_t(P.PicH), int32_t(P.PicW), P.Extension);
  if (P.Data.empty()) return WString();
  std::string html = "<img src=\"data:image/bitmap;base64," + Base64EncodeString(P.Data) + "\" ";
  // Twips to pixels: 1500 gives a width of 100. Both sizes must be known, or neither is written.
  if (P.GoalW != 0 && P.GoalH != 0)
    html += " width=\"" + std::to_string(P.GoalW / 15) + "\" height=\"" + std::to_string(P.GoalH / 15) + "\"";
  if (P.ShapeLeft != -1 && P.ShapeTop != -1)
    html += " style=\"position: absolute; left: " + std::to_string((P.ShapeLeft - P.GoalW / 2) / 15) +
            "px; top: " + std::to_string((P.ShapeTop - P.GoalH / 2) / 15) + "px;\"";
  html += "/>";
  // Put aside for Execute, which writes these after the text and the notes; the empty result keeps
  // the picture out of the run.
  if (P.Behind) {
    BehindHTML += Widen(html);
    return WString();
  }
  return Widen(html);
}

// Text before the link is flushed so that it stays outside. Anchors cannot nest, so an open one is
// closed first. The closing tag comes from HandleGroupEnd when the "field" group ends.
void TRTFParser::StartLink(WString Target) {
  FlushRun();
  if (!Link.empty()) Pieces.push_back(u"</a>");
  // A Link that is not empty also means that an anchor is open, so a missing target has to become
  // "#".
  Link = Target.empty() ? u"#" : Target;
  Pieces.push_back(u"<a href=\"" + HTMLEncodeAttr(Link) + u"\">");
}

// The current text must start with HYPERLINK, blanks aside. An odd number of quotes means that the
// target is not complete yet. Open is the caller's count of open braces, kept up to date while
// reading on; at 0 the caller's group has ended.
void TRTFParser::StartLinkFromText(int32_t& Open) {
  WString instr(Trim(Tokenizer.Text));
  // A quoted target may go on in further texts until its closing quote.
  while (std::count(instr.begin(), instr.end(), u'"') % 2 == 1 && instr.size() < 65536 && Tokenizer.NextToken()) {
    if (Tokenizer.Kind == rkGroupStart) ++Open;
    else if (Tokenizer.Kind == rkGroupEnd && --Open == 0) break;
    else if (Tokenizer.Kind == rkText || Tokenizer.Kind == rkHexText) instr += Tokenizer.Text;
  }
  // Skips the nine letters of HYPERLINK.
  StartLink(HyperlinkTarget(WStringView(instr).substr(9)));
}

// Looks for a link or a symbol at the start of the instruction. A token that is neither a
// formatting word nor a group ends the search, and the rest is skipped. Each way out pops the
// group's state once, except at the end of the input.
void TRTFParser::ReadFieldInstruction() {
  // Formatting words may come before the instruction.
  for (int guard = 0; guard < 64; ++guard) {
    if (!Tokenizer.NextToken()) return;
    const TRTFTokenKind kind = Tokenizer.Kind;
    if (kind == rkGroupEnd) return HandleGroupEnd();
    if (kind == rkControlWord) {
      HandleControlWord();
      continue;
    }
    if (kind == rkGroupStart) {
      // The instruction inside a group: read it for a link, skip the rest.
      int32_t open = 1;
      while (open > 0 && Tokenizer.NextToken()) {
        if (Tokenizer.Kind == rkGroupStart) ++open;
        else if (Tokenizer.Kind == rkGroupEnd) --open;
        else if ((Tokenizer.Kind == rkText || Tokenizer.Kind == rkHexText) &&
                 StartsWith(Trim(Tokenizer.Text), u"HYPERLINK"))
          StartLinkFromText(open);
      }
      continue;
    }
    if (kind == rkText || kind == rkHexText) {
      const WStringView t = Trim(Tokenizer.Text);
      if (StartsWith(t, u"SYMBOL")) {
        // Seven characters are the keyword and the blank after it; the bound covers a text that
        // ends with the keyword. "SYMBOL 183" gives the code 183.
        const WStringView rest = t.substr(std::min<size_t>(7, t.size()));
        const size_t end = rest.find(u' ');
        const std::string code = Narrow(Trim(rest.substr(0, end)));
        int64_t v = -1;
        // Digits only, and fewer than eight, so that the conversion cannot fail or overflow.
        if (!code.empty() && code.size() < 8 && std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; }))
          v = std::stoll(code);
        // Zero and numbers beyond the last Unicode code point show nothing.
        if (v > 0 && v <= 0x10FFFF)
          AddToRun(Widen("<span style=\"font-family: Symbol\">&#" + std::to_string(v) + ";</span>"), true);
      } else if (StartsWith(t, u"HYPERLINK")) {
        int32_t open = 1;
        StartLinkFromText(open);
        // The closing brace was used up while the target was read, so the group ends here;
        // skipping on would eat into the text after it.
        if (open == 0) return HandleGroupEnd();
      }
    }
    break;
  }
  // What is left of an instruction is never shown.
  SkipRestOfGroup();
}

// The text is HTML already, so it goes to Pieces as it stands, without encoding or a span. The run
// is flushed first to keep the order.
void TRTFParser::ReadHtmlTag() {
  FlushRun();
  int32_t nested = 0;
  while (Tokenizer.NextToken()) {
    const TRTFTokenKind kind = Tokenizer.Kind;
    if (kind == rkGroupStart) {
      ++nested;
    } else if (kind == rkGroupEnd) {
      if (nested-- == 0) return HandleGroupEnd();
    } else if (kind == rkText || kind == rkHexText) {
      Pieces.push_back(Tokenizer.Text);
    } else if (kind == rkControlWord && Tokenizer.Word == "tab") {
      Pieces.push_back(u"\t");
    }
  }
}

// Expects a shape in a group directly inside the background group. The counts given to
// SkipRestOfGroup are the braces open at that point: 1 after an empty group, 2 inside another one,
// 3 if that starts with a further brace.
void TRTFParser::ReadBackground() {
  if (!Tokenizer.NextToken()) return;
  if (Tokenizer.Kind == rkGroupEnd) return HandleGroupEnd();
  if (Tokenizer.Kind != rkGroupStart) return SkipRestOfGroup();
  if (!Tokenizer.NextToken()) return;
  if (Tokenizer.Kind == rkGroupEnd) return SkipRestOfGroup();
  if (!(Tokenizer.Kind == rkControlWord && Tokenizer.Word == "shp")) return SkipRestOfGroup(Tokenizer.Kind == rkGroupStart ? 3 : 2);
  TPicture picture;
  // Discarded as a picture; only the properties it leaves behind are used.
  ReadShape(picture, true);
  const WString fill = ShapeProperties.GetValue("fillColor");
  if (!fill.empty()) {
    int64_t v = 0;
    for (WChar c : fill) {
      if (c < u'0' || c > u'9') break;
      // Stops growing at the largest 32-bit value, so a long row of digits cannot overflow.
      v = std::min<int64_t>(v * 10 + (c - u'0'), 0xFFFFFFFF);
    }
    const uint32_t bgr = uint32_t(v);
    // The number has red in its lowest byte, while HTML wants red first, so the outer bytes change
    // places: 255 becomes red, FF0000.
    Background = HexColor(((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF));
  }
  SkipRestOfGroup();
}

// Margins, fonts and background are gathered while the document is read, so this is called after
// Execute.
WString TRTFParser::GetCSS() const {
  std::string css = "@page {margin: " + std::to_string(PageMargins[0]) + "px " + std::to_string(PageMargins[1]) + "px " +
                    std::to_string(PageMargins[2]) + "px " + std::to_string(PageMargins[3]) + "px;}.docbody {";
  WString out = Widen(css);
  if (DefaultFont >= 0 && DefaultFont < int32_t(Fonts.size()))
    out += u"font-family: '" + Fonts[size_t(DefaultFont)].Name + u"'";
  // The leading semicolon ends the font declaration, which is written without one.
  if (!Background.empty()) out += Widen(";background: " + Background);
  out +=
      u"}p.MsoNormal, li.MsoNormal, ul.MsoNormal, div.MsoNormal{\tmargin-top:0px;\tmargin-right:0px;\tmargin-bottom: "
      u"1.0pt; margin-left:0cm;line-height:1.07;\tfont-size:11.0pt; white-space: pre-wrap}";
  return out;
}

// The event and the converter must be set before Execute, as pictures are handled while it reads.
WString TRTFParser::Convert(std::string_view RTF, const THtPictureEvent& OnPicture, IHtImageConverter* Converter) {
  TRTFParser parser(RTF);
  parser.OnPicture = OnPicture;
  parser.ImageConverter = Converter;
  parser.Execute();
  return u"<style>\r\n" + parser.GetCSS() + u"\r\n</style>" + parser.Body();
}

std::string TRTFParser::FileToHtml(std::string_view FileName, const THtPictureEvent& OnPicture,
                                   IHtImageConverter* Converter) {
  const std::string bytes = LoadFileAsString(FileName);
  return Narrow(Convert(bytes, OnPicture, Converter));
}

void RtfToHtml(std::string_view RTF, const THtPictureEvent& OnPicture, WString& HTML) {
  HTML = TRTFParser::Convert(RTF, OnPicture);
}

}  // namespace ht
