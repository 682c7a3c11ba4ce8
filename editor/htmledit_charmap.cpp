// The symbol dialog's glyph table, preview and inserted markup, and a
// font's Unicode coverage through fontconfig.
#include "editor/htmledit_charmap.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <memory>

#include "base/htutils_strings.h"
#include "render/htmldraw.h"

namespace ht {

namespace {

// The family as it may stand inside quotes in a style sheet and an
// attribute: quotes, markup and style punctuation are dropped.
std::string SafeFamily(const std::string& Family) {
  std::string out;
  // The cast to unsigned char keeps the bytes of multi-byte UTF-8 characters: where char is signed
  // they are negative and would fail the test against 32. For example, the name A"B; comes out as
  // AB, while a family name in Japanese passes unchanged.
  for (char c : Family)
    if (static_cast<unsigned char>(c) >= 32 && std::string_view("'\"<>\\;{}&").find(c) == std::string_view::npos)
      out += c;
  return out;
}

struct TFcPatternFree {
  void operator()(FcPattern* P) const { FcPatternDestroy(P); }
};
using TFcPattern = std::unique_ptr<FcPattern, TFcPatternFree>;

// The font fontconfig picks for Family (as text rendering would).
TFcPattern MatchFamily(const std::string& Family) {
  // FcInit loads the configuration on first use and succeeds at once when that is already done, so
  // each entry point can call it without tracking state.
  if (Family.empty() || !FcInit()) return nullptr;
  TFcPattern pattern(FcPatternCreate());
  if (!pattern) return nullptr;
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(Family.c_str()));
  // Both substitutions must come before FcFontMatch: the first applies the configuration's rules
  // and aliases, the second fills in what the pattern still leaves open, such as slant and weight.
  // The match is the nearest font, so a family that is not installed normally still yields a
  // substitute.
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  TFcPattern match(FcFontMatch(nullptr, pattern.get(), &result));
  if (result != FcResultMatch) return nullptr;
  return match;
}

}  // namespace

// The tooltip works without script: the :after box reads the glyph from data-xhint, the :before
// box draws the arrow from its 6px border, and the hover rules make both visible. BuildCharTable
// writes the xhint--bottom and xhint--top classes and the attribute, so the names must change in
// both places.
const char* THtCharMap::TableStyles() {
  return "body {\nfont-size: 18px;\nmargin: 10px;\n}\n"
         "table {\nborder-collapse: collapse;\nbackground: window;\n}\n"
         "td {\nborder: solid btnface 1px;\ntext-align: center;\n}\n"
         "td div {\nwidth: 25px;\nheight: 25px;\n}\n"
         "td div:hover {\ncolor: white;\nbackground: blue;\n}\n"
         ".xhint, [data-xhint] {\nposition: relative;\ndisplay: inline-block;\n}\n"
         ".xxhint:before, .xxhint:after, [data-xhint]:before, [data-xhint]:after {\nposition: absolute;\n"
         "visibility: hidden;\nopacity: 0;\nz-index: 1000000;\n}\n"
         ".xhint:hover:before, .xhint:hover:after, .xhint:focus:before, .xhint:focus:after, "
         "[data-xhint]:hover:before, [data-xhint]:hover:after, [data-xhint]:focus:before, [data-xhint]:focus:after "
         "{\nvisibility: visible;\nopacity: 0.9;\n}\n"
         ".xhint:before, [data-xhint]:before {\ncontent: '';\nposition: absolute;\nbackground: transparent;\n"
         "border: 6px solid transparent;\nz-index: 1000001;\n}\n"
         ".xhint:after, [data-xhint]:after {\ncontent: attr(data-xhint);\nbackground: #383838;\ncolor: white;\n"
         "padding: 10px 12px;\nfont-size: 28px;\nline-height: 28px;\nwhite-space: nowrap;\nmin-width: 30px;\n"
         "min-height: 30px;\nborder-radius: 4px;\n}\n"
         ".xhint--top:before {\nborder-top-color: #383838;\nmargin-bottom: -12px;\n}\n"
         ".xhint--bottom:before {\nborder-bottom-color: #383838;\n}\n"
         ".xhint--top:after {\nmargin-left: -20px;\n}\n"
         ".xhint--top:before, .xhint--top:after {\nbottom: 100%;\nleft: 50%;\n}\n"
         ".xhint--top:hover:after, .xhint--top:hover:before, .xhint--top:focus:after, .xhint--top:focus:before "
         "{\ntransform: translateY(-8px);\n}\n"
         ".xhint--bottom:before {\nmargin-top: -12px;\n}\n"
         ".xhint--bottom:after {\nmargin-left: -20px;\n}\n"
         ".xhint--bottom:before, .xhint--bottom:after {\ntop: 100%;\nleft: 50%;\n}\n"
         ".xhint--bottom:hover:after, .xhint--bottom:hover:before, .xhint--bottom:focus:after, "
         ".xhint--bottom:focus:before {\ntransform: translateY(8px);\n}\n";
}

const char* THtCharMap::PreviewStyles() {
  return ".main {border: solid gray 1px; border-radius: 3px; text-align: center; position: absolute; font-size: 38px; "
         "width: 48px; height: 48px; vertical-align: center;}";
}

// Fontconfig is asked with Family as given; only the overload filters the name for use in markup.
WString THtCharMap::BuildCharTable(const std::string& Family) {
  return BuildCharTable(Family, FontRanges(Family));
}

WString THtCharMap::BuildCharTable(const std::string& Family, const std::vector<THtGlyphRange>& Ranges) {
  // The filtered name is stored, because GlyphClick later quotes FontName in a style attribute as
  // it stands.
  FontName = SafeFamily(Family);
  std::string html = "<style>.x {font-family: '" + FontName + "'}</style> <table><tr>";
  const char* hint = "xhint--bottom";
  int32_t cells = 0, row = 0;
  // The counter and the limit are 64 bits wide so that the end of a range cannot wrap: First
  // 0xFFFFFFFF with Count 1 ends at 0x100000000, which in 32 bits would be 0 and skip the range.
  for (const THtGlyphRange& r : Ranges)
    for (uint64_t c = r.First; c < uint64_t(r.First) + r.Count; ++c) {
      // A row is closed only when another code point follows, so exactly 21 glyphs leave no empty
      // row behind them; the 22nd opens the second row.
      if (cells > 20) {
        html += "</tr><tr>";
        cells = 0;
        // The first four rows (84 glyphs) show the tooltip below the cell, since above it there is
        // little or no table to cover; from the fifth row on it opens upwards.
        if (++row > 3) hint = "xhint--top";
      }
      if (c <= 32) continue;
      // The decimal reference serves as both attribute value and text, so no glyph needs escaping
      // of its own: code 60 is written as &#60; and cannot open a tag.
      const std::string e = "&#" + std::to_string(c) + ";";
      html += "<td class=\"x\" width=\"35\"><div class=\"";
      html += hint;
      html += "\" data-xhint=\"" + e + "\">" + e + "</div></td>\r\n";
      ++cells;
    }
  html += "</tr></table>";
  return Utf8ToWide(html);
}

bool THtCharMap::GlyphClick(TElement* Element) {
  if (!Element || Element->Tag != u"div") return false;
  // The clicked div is wrapped whole in the .main box that PreviewStyles describes, with the font
  // set on the wrapper, because the .x rule of the table does not reach the preview.
  PreviewHTML = u"<div class=\"main\" style=\"font-family: '" + Utf8ToWide(FontName) + u"'\">" +
                Element->GetOuterHTML() + u"</div>";
  SelectedChar = WString(Element->GetAttribute(u"data-xhint"));
  return true;
}

WString THtCharMap::InsertionHTML() const {
  if (SelectedChar.empty()) return {};
  uint32_t code = SelectedChar[0];
  // A glyph above U+FFFF takes two UTF-16 units, which are joined into one code point. For D83D
  // DE00 this gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
  if (code >= 0xD800 && code < 0xDC00 && SelectedChar.size() > 1 && SelectedChar[1] >= 0xDC00 &&
      SelectedChar[1] < 0xE000)
    code = 0x10000 + ((code - 0xD800) << 10) + (SelectedChar[1] - 0xDC00);
  // FontName is a public field that can be set without BuildCharTable, so it is filtered again
  // here.
  return u"<span style=\"font-family: '" + Utf8ToWide(SafeFamily(FontName)) + u"';\">&#" +
         Utf8ToWide(std::to_string(code)) + u";</span>";
}

std::vector<THtGlyphRange> THtCharMap::FontRanges(const std::string& Family) {
  std::vector<THtGlyphRange> ranges;
  TFcPattern match = MatchFamily(Family);
  FcCharSet* set = nullptr;
  // The character set still belongs to the matched pattern, so match has to live until the loop
  // below is done.
  if (!match || FcPatternGetCharSet(match.get(), FC_CHARSET, 0, &set) != FcResultMatch || !set) return ranges;
  FcChar32 map[FC_CHARSET_MAP_SIZE];
  FcChar32 next = 0;
  // Pages of 256 code points, each a bit map.
  for (FcChar32 base = FcCharSetFirstPage(set, map, &next); base != FC_CHARSET_DONE;
       base = FcCharSetNextPage(set, map, &next))
    for (uint32_t i = 0; i < FC_CHARSET_MAP_SIZE; ++i)
      for (uint32_t bit = 0; bit < 32; ++bit) {
        if (!(map[i] & (1u << bit))) continue;
        // Each map word holds 32 code points, lowest bit first: with base 0x100, word 2 and bit 5
        // the result is 0x100 + 64 + 5 = 0x145.
        const uint32_t c = base + i * 32 + bit;
        // Pages and bits come in ascending order, so comparing with the last range is enough, also
        // across a page boundary. Codes 65, 66, 67 and 97 become {65, 3} and {97, 1}.
        if (!ranges.empty() && ranges.back().First + ranges.back().Count == c)
          ++ranges.back().Count;
        else
          ranges.push_back({c, 1});
      }
  return ranges;
}

std::string THtCharMap::MatchedFamily(const std::string& Family) {
  TFcPattern match = MatchFamily(Family);
  FcChar8* family = nullptr;
  if (!match || FcPatternGetString(match.get(), FC_FAMILY, 0, &family) != FcResultMatch || !family) return {};
  // The string is owned by match; the conversion to std::string copies it before match is
  // destroyed.
  return reinterpret_cast<const char*>(family);
}

std::vector<std::string> THtCharMap::InstalledFamilies() {
  std::vector<std::string> out;
  if (!FcInit()) return out;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  // A pattern without properties matches every font, and the object set limits what is returned to
  // the family name.
  FcFontSet* fonts = pattern && objects ? FcFontList(nullptr, pattern, objects) : nullptr;
  if (fonts) {
    for (int i = 0; i < fonts->nfont; ++i) {
      FcChar8* family = nullptr;
      if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family)
        out.emplace_back(reinterpret_cast<const char*>(family));
    }
    FcFontSetDestroy(fonts);
  }
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  // Fonts of one family, such as its regular and bold files, repeat its name. Sorting brings the
  // copies together, which std::unique needs because it removes only neighbours.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace ht
