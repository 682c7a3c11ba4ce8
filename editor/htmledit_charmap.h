// The symbol dialog's content (THtCharMap): the table of every glyph a
// font family covers, as an HTML table 21 cells wide whose cells show a
// large tooltip of the glyph, the enlarged preview of the glyph clicked
// last, and the markup that inserts it. The coverage comes from
// fontconfig; the window around it is the editor control's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/htutils_base.h"

namespace ht {

class TElement;

// A run of covered code points: First, First + 1, ..., First + Count - 1.
struct THtGlyphRange {
  uint32_t First = 0;
  uint32_t Count = 0;
};

class THtCharMap {
 public:
  // The glyph clicked last (one code point; empty until a glyph is clicked).
  WString SelectedChar;
  // The family whose table is shown (UTF-8).
  std::string FontName;
  // The preview panel's HTML after a glyph click.
  WString PreviewHTML;

  // The glyph table document for Family; FontName becomes Family.
  WString BuildCharTable(const std::string& Family);
  // The same over given ranges (in order; code points up to 32 get no cell).
  WString BuildCharTable(const std::string& Family, const std::vector<THtGlyphRange>& Ranges);
  // A click in the table: only a div counts (the glyph); the preview shows
  // it enlarged and SelectedChar takes its data-xhint. False for anything
  // else (nothing changes).
  bool GlyphClick(TElement* Element);
  // The markup that inserts the chosen glyph in its family; empty when
  // nothing was chosen.
  WString InsertionHTML() const;

  // The table panel's and the preview panel's style sheets.
  static const char* TableStyles();
  static const char* PreviewStyles();
  // The Unicode coverage of the font fontconfig gives for Family, as
  // ascending ranges; empty when no font is found.
  static std::vector<THtGlyphRange> FontRanges(const std::string& Family);
  // The family fontconfig actually matches for Family (empty: none).
  static std::string MatchedFamily(const std::string& Family);
  // The families of the installed fonts, sorted, each once.
  static std::vector<std::string> InstalledFamilies();
};

}  // namespace ht
