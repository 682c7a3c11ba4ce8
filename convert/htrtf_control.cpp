/*
 * Applies a single RTF control word to the parser's state. HandleControlWord offers the word to
 * ParagraphProperty, then CharacterProperty, then TableWord, and last to its own switch; the first
 * to return true has consumed it, and false from all of them marks a word the converter does not
 * know. Paragraph words write to the current state or, while a row is being defined, to the cell
 * definition at CellIndex, so RowPara, InRowDefinition and CellIndex decide where a word lands.
 * Text collected in Run is flushed before character formatting changes, so that it keeps the
 * formatting it was read under.
 */
#include <algorithm>
#include <cstdlib>

#include "convert/htrtf.h"
#include "convert/htrtf_util.h"
#include "convert/htrtf_words.h"

namespace ht {

using namespace rtf;
using enum TRTFWord;

namespace {

WString PxText(int64_t V) { return Widen(std::to_string(V) + "px"); }

}  // namespace

// Needs a non-null RowPara; callers test it or call StartRow first. The cell list grows on demand,
// and CellIndex may reach 256, so the index is held at 255: definitions past the limit all
// overwrite the last cell.
TRTFCellDef& TRTFParser::CellDef() {
  auto& cells = RowPara->Cells;
  const int32_t i = std::min(CellIndex, kMaxCells - 1);
  if (int32_t(cells.size()) <= i) cells.resize(size_t(i) + 1);
  return cells[size_t(i)];
}

// Does nothing while a row is open, so \trowd, \intbl and the cell words of one row share a single
// row paragraph. \row and \nestrow clear RowPara, which lets the next of these words begin a new
// one.
void TRTFParser::StartRow() {
  if (RowPara) return;
  auto para = std::make_unique<TRTFPara>();
  para->State = std::make_unique<TRTFState>();
  para->State->InTable = true;
  para->RowStart = true;
  // The raw pointer stays valid after the unique_ptr moves into a list, because the paragraph
  // itself does not move.
  RowPara = para.get();
  // A nested row's definition goes before the cells it follows.
  const int32_t depth = State->InTable ? DepthOf(*State) : 1;
  para->State->TableDepth = depth;
  if (depth >= 2) {
    auto& list = ParagraphsAt(depth);
    // The recorded start may lie beyond a list that has since become shorter; a start of 5 with 3
    // paragraphs left inserts at the end.
    const size_t at = std::min(NestedRowFirst[depth], list.size());
    list.insert(list.begin() + ptrdiff_t(at), std::move(para));
  } else {
    Paragraphs.push_back(std::move(para));
  }
}

// The caller picks the targets: a paragraph's CSS and borders, or a cell's. A known word returns
// true even when its value is rejected, such as a colour index out of range, so no later handler
// sees it. B.Side carries the chosen side from one border word to the next.
bool TRTFParser::ParagraphProperty(const std::string& Word, int32_t N, TCSSStyleSet& CSS, TRTFBorders& B) {
  const TRTFWord w = RtfWordOf(Word);
  const int s = std::clamp(B.Side, 0, 3);
  const int32_t colors = int32_t(Colors.size());
  switch (w) {
    case w_brdrt: case w_clbrdrt: B.Side = 0; return true;
    case w_brdrr: case w_clbrdrr: B.Side = 1; return true;
    case w_brdrb: case w_clbrdrb: B.Side = 2; return true;
    case w_brdrl: case w_clbrdrl: B.Side = 3; return true;
    // A line style also resets the width, so \brdrw counts only after it: \brdrs\brdrw30 gives 2
    // pixels, the reverse order gives 1.
    case w_brdrs: case w_brdrth: B.Width[s] = 1; B.Style[s] = "solid"; return true;
    case w_brdrdot: B.Width[s] = 1; B.Style[s] = "dotted"; return true;
    case w_brdrdash: case w_brdrdashsm: case w_brdrdashd: case w_brdrdashdd:
      B.Width[s] = 1;
      B.Style[s] = "dashed";
      return true;
    case w_brdrdb: B.Width[s] = 2; B.Style[s] = "solid"; return true;
    case w_brdrtbl: case w_brdrnone: case w_brdrnil: B.Width[s] = 0; return true;
    case w_brdrw: B.Width[s] = float(std::clamp(RtfTwipsToPixels(N), 0, 100)); return true;
    case w_brdrcf:
      if (N >= 0 && N < colors) B.Color[s] = 0xFF000000u | Colors[size_t(N)];
      return true;
    case w_cbpat:
      if (N == 0)
        RemoveProp(CSS, "background-color");
      else if (N > 0 && N < colors)
        CSS.SetValue("background-color", ColorText(N));
      return true;
    case w_clcbpat:
      // Fills in only where no background is set, while \clcfpat below overwrites. The \clcfpat
      // colour therefore wins in either order.
      if (N > 0 && N < colors && CSS.GetValue("background-color").empty())
        CSS.SetValue("background-color", ColorText(N));
      return true;
    case w_clcfpat:
      if (N >= 0 && N < colors) CSS.SetValue("background-color", ColorText(N));
      return true;
    // Twentieths of a point, cut to whole points: -360 gives -18pt and 30 gives 1pt.
    case w_fi: CSS.SetValue("text-indent", Widen(std::to_string(N / 20) + "pt")); return true;
    case w_li: CSS.SetValue("margin-left", PxText(RtfTwipsToPixels(N))); return true;
    case w_qr: CSS.SetValue("text-align", u"right"); return true;
    case w_qc: CSS.SetValue("text-align", u"center"); return true;
    case w_qj: CSS.SetValue("text-align", u"justify"); return true;
    case w_ql: CSS.SetValue("text-align", u"left"); return true;
    // The paragraph's direction; written as its dir attribute.
    case w_rtlpar: CSS.SetValue("direction", u"rtl"); return true;
    case w_ltrpar: RemoveProp(CSS, "direction"); return true;
    case w_sl: {
      if (N == 240 || N == 0 || N == 1000) {
        CSS.SetValue("line-height", u"normal");
      } else {
        // 240 stands for 100%, so 360 gives 150%. Positive values are raised to at least 100% (120
        // gives 100%), while negative ones use their absolute value without that floor (-120 gives
        // 50%). The 64-bit product cannot overflow for a large N.
        int64_t v = int64_t(N) * 100 / 240;
        v = N < 0 ? std::llabs(v) : std::max<int64_t>(v, 100);
        CSS.SetValue("line-height", Widen(std::to_string(v) + "%"));
      }
      return true;
    }
    case w_sb: CSS.SetValue("margin-top", PxText(RtfTwipsToPixels(N))); return true;
    case w_sa: CSS.SetValue("margin-bottom", PxText(RtfTwipsToPixels(N))); return true;
    case w_trqc: case w_trql: case w_trqr:
      if (InRowDefinition && RowPara) RowPara->RowAlign = w == w_trqc ? "center" : w == w_trql ? "left" : "right";
      return true;
    default: return false;
  }
}

bool TRTFParser::CharacterProperty(const std::string& Word, int32_t N, TCSSStyleSet& CSS, bool Flush) {
  const TRTFWord w = RtfWordOf(Word);
  const bool on = N != 0;
  const int32_t colors = int32_t(Colors.size());
  auto toggle = [&](const char* name, std::u16string_view value) {
    if (on)
      CSS.SetValue(name, value);
    else
      RemoveProp(CSS, name);
  };
  // Unknown words are turned away before the flush; otherwise each of them would split the current
  // run.
  switch (w) {
    case w_b: case w_i: case w_ul: case w_ulnone: case w_strike: case w_caps: case w_embo: case w_cf:
    case w_highlight: case w_fs: case w_f: case w_dn: case w_up: case w_sub: case w_super: case w_rtlch:
    case w_ltrch:
      break;
    default: return false;
  }
  if (Flush) FlushRun();
  switch (w) {
    case w_b: toggle("font-weight", u"bold"); break;
    case w_i: toggle("font-style", u"italic"); break;
    case w_ul: toggle("text-decoration", u"underline"); break;
    case w_ulnone: RemoveProp(CSS, "text-decoration"); break;
    case w_strike: toggle("text-decoration", u"line-through"); break;
    case w_caps: toggle("text-transform", u"uppercase"); break;
    case w_embo: toggle("text-shadow", u"-1px -1px white"); break;
    case w_cf:
      if (N == 0)
        RemoveProp(CSS, "color");
      else if (N > 0 && N < colors && Colors[size_t(N)] != 0)
        CSS.SetValue("color", ColorText(N));
      break;
    case w_highlight:
      if (N > 0 && N < colors)
        CSS.SetValue("background-color", ColorText(N));
      else
        RemoveProp(CSS, "background-color");
      break;
    case w_fs:
      // The parameter is in half-points and the division drops the odd half: 25 gives 12pt.
      if (N > 0) CSS.SetValue("font-size", Widen(std::to_string(N / 2) + "pt"));
      break;
    case w_f:
      if (const TRTFFont* font = FindFont(std::to_string(N))) {
        CSS.SetValue("font-family", u"'" + font->Name + u"'");
        // \'hh bytes in a font of another character set are in its code
        // page (a Western font keeps the document's page).
        if (Flush && font->CodePage > 2)
          SetCodePage(font->CodePage == 1252 && DocCodePage != 0 ? DocCodePage : font->CodePage);
      }
      break;
    case w_dn: case w_up: {
      const double v = (N < 0 ? 6 : N) * 0.5 * (w == w_up ? -1 : 1);
      CSS.SetValue("position", u"relative");
      CSS.SetValue("top", Widen(FormatNumber(v, 1) + "pt"));
      break;
    }
    case w_sub: case w_super:
      // Both values must be read before the lines below replace them; \nosupersub puts them back.
      SavedVerticalAlign = CSS.GetValue("vertical-align");
      SavedFontSize = CSS.GetValue("font-size");
      CSS.SetValue("vertical-align", w == w_sub ? u"sub" : u"super");
      CSS.SetValue("font-size", u".83em");
      break;
    case w_rtlch: CSS.SetValue("direction", u"rtl"); break;
    case w_ltrch: RemoveProp(CSS, "direction"); break;
    default: break;
  }
  return true;
}

bool TRTFParser::TableWord(const std::string& Word, int32_t N) {
  switch (RtfWordOf(Word)) {
    case w_trowd:
      StartRow();
      InRowDefinition = true;
      // A repeated \trowd within an open row defines the same row paragraph again from its first
      // cell.
      CellIndex = 0;
      return true;
    case w_intbl:
      // Must precede StartRow, which takes the depth from State only when InTable is set and
      // otherwise assumes 1.
      State->InTable = true;
      StartRow();
      return true;
    case w_itap:
      // The depth indexes arrays of kMaxTableDepth + 1 entries, so the upper bound is still a
      // valid index.
      State->TableDepth = std::clamp(N, 0, kMaxTableDepth);
      return true;
    case w_chftn:
      // The note's own mark links back to the reference; in the text the
      // reference is written when the note group starts.
      if (CurrentNote) {
        const WString label = NoteLabel(NumberNote(*CurrentNote));
        // Puts the text before the mark into Pieces first, so the link follows it.
        FlushRun();
        Pieces.push_back(u"<a href=\"#" + WString(CurrentNote->End ? u"endnote-ref-" : u"footnote-ref-") + label +
                         u"\">" + label + u"</a>");
        CurrentNote->BackLink = true;
      }
      return true;
    case w_ftnalt:
      // Once the note has its number, its kind no longer changes; the link names above depend on
      // both.
      if (CurrentNote && CurrentNote->Number == 0) CurrentNote->End = true;
      return true;
    case w_nestcell:
      State->CellEnd = true;
      FlushRun();
      EndParagraph();
      return true;
    case w_nestrow: {
      const int32_t depth = DepthOf(*State);
      RowPara = nullptr;
      InRowDefinition = false;
      State->RowEnd = true;
      EndParagraph();
      // The next row at this depth begins after the paragraphs stored so far. With 4 in the list,
      // StartRow later inserts that row's definition at index 4, ahead of its cells.
      if (depth >= 2) NestedRowFirst[depth] = ParagraphsAt(depth).size();
      return true;
    }
    case w_cellx:
      if (!RowPara) StartRow();
      // \cellx closes a cell definition: the words before it belong to this cell, and the index
      // then moves on to the next.
      CellDef().Right = float(std::clamp(RtfTwipsToPixels(N), 0, int32_t(kMaxEdge)));
      if (CellIndex < kMaxCells) ++CellIndex;
      return true;
    case w_clwWidth:
      if (!RowPara) StartRow();
      // Kept in the file's unit, since WidthType decides its meaning and may arrive later. The
      // bound is kMaxEdge expressed in twips, 1,500,000.
      CellDef().Width = float(std::clamp(N, 0, int32_t(kMaxEdge) * 15));
      return true;
    case w_clftsWidth:
      if (!RowPara) StartRow();
      CellDef().WidthType = N;
      return true;
    case w_clvmrg:
      if (!RowPara) StartRow();
      CellDef().Merged = true;
      return true;
    case w_cell:
      State->CellEnd = true;
      FlushRun();
      EndParagraph();
      return true;
    case w_row:
      InRowDefinition = false;
      RowPara = nullptr;
      State->RowEnd = true;
      EndParagraph();
      // Cleared only after EndParagraph, so the row's last paragraph is still ended as part of the
      // table.
      State->InTable = false;
      return true;
    case w_lastrow: State->LastRow = true; return true;
    case w_ls: State->ListId = N; return true;
    case w_ilvl: State->ListLevel = std::clamp(N, 0, kMaxListLevel); return true;
    default: return false;
  }
}

bool TRTFParser::HandleControlWord() {
  const std::string& word = Tokenizer.Word;
  const int32_t N = Tokenizer.Param;
  if (InRowDefinition && RowPara) {
    TRTFCellDef& cell = CellDef();
    if (word != "line" && ParagraphProperty(word, N, cell.CSS, cell.Borders)) return true;
  } else if (word != "line" && ParagraphProperty(word, N, State->ParaCSS, State->Borders)) {
    return true;
  }
  if (CharacterProperty(word, N, State->CharCSS, true)) return true;
  if (TableWord(word, N)) return true;
  switch (RtfWordOf(word)) {
    case w_line: AddToRun(u"<br/>", true); return true;
    case w_ansicpg:
      // Some page numbers arrive as negative 16-bit values: -535 becomes 65001.
      DocCodePage = N < 0 ? (N & 0xFFFF) : N;
      SetCodePage(DocCodePage);
      return true;
    case w_lang:
      if (const int32_t cp = RtfLanguageCodePage(N)) SetCodePage(cp);
      return true;
    case w_deff: DefaultFont = N; return true;
    case w_deleted: State->Deleted = true; return true;
    case w_plain:
      // Must come before the clear, or the pending text would lose its formatting.
      FlushRun();
      SetCodePage(DocCodePage);
      State->CharCSS.Clear();
      return true;
    case w_pard: {
      FlushRun();
      State->ParaCSS.Clear();
      ParStart = true;
      // Tested before the flag is cleared: a \pard that ends a row definition keeps the table
      // membership, and only a later one leaves the table.
      if (!InRowDefinition) {
        State->InTable = false;
        State->TableDepth = 0;
      }
      InRowDefinition = false;
      State->ListLevel = 0;
      State->ListId = 0;
      for (float& w : State->Borders.Width) w = 0;
      SetCodePage(DocCodePage);
      if (!Fonts.empty()) {
        const TRTFFont* f = FindFont("fhiminor");
        if (!f) f = FindFont(std::to_string(DefaultFont));
        if (f) State->ParaCSS.SetValue("font-family", f->Name);
      }
      return true;
    }
    case w_par:
      FlushRun();
      EndParagraph();
      return true;
    case w_s: {
      const std::string key = "s" + std::to_string(N);
      for (const auto& [k, style] : Styles)
        if (k == key) {
          State->ParaCSS.Assign(style->ParaCSS);
          State->Borders = style->Borders;
          break;
        }
      return true;
    }
    case w_tab: AddToRun(u"<span style=\"font-family: Arial\">&nbsp; &nbsp; </span>", true); return true;
    case w_bullet: AddToRun(u"&#8226;", true); return true;
    case w_emdash: AddToRun(u"&#8212;", true); return true;
    case w_endash: AddToRun(u"&#8211;", true); return true;
    case w_ldblquote: AddToRun(u"&#8220;", true); return true;
    case w_rdblquote: AddToRun(u"&#8221;", true); return true;
    case w_rquote: AddToRun(u"&#8217;", true); return true;
    case w_lquote: AddToRun(u"&#8216;", true); return true;
    case w_u: {
      // Units above 32767 are written as negative numbers: -10179 becomes 55357, which is 0xD83D.
      const int32_t c = N < 0 ? N + 65536 : N;
      if (c >= 0xDC00 && c < 0xE000) {
        // The second half of a surrogate pair joins the first one.
        const size_t amp = Run.rfind(u"&#");
        if (amp != WString::npos && Run.back() == u';') {
          // Run must end in a numeric reference holding a first half; it is cut off and replaced
          // by the joined character. 0xD83D followed by 0xDE00 gives 65536 + 62464 + 512 = 128512.
          // Without such a reference the second half is written on its own below.
          const int32_t high = std::atoi(Narrow(WStringView(Run).substr(amp + 2)).c_str());
          if (high >= 0xD800 && high < 0xDC00) {
            Run.resize(amp);
            AddToRun(Widen("&#" + std::to_string(0x10000 + ((high - 0xD800) << 10) + (c - 0xDC00)) + ";"), true);
            Tokenizer.SkipUnicodeFallback();
            return true;
          }
        }
      }
      if (c >= 0 && c <= 0x10FFFF && c != 0) AddToRun(Widen("&#" + std::to_string(c) + ";"), true);
      // Runs even when the character was rejected, so its fallback text does not appear in the
      // output.
      Tokenizer.SkipUnicodeFallback();
      return true;
    }
    case w_uc: Tokenizer.UCSkip = std::clamp(N, 0, 16); return true;
    case w_nosupersub:
      FlushRun();
      RestoreSaved("font-size", SavedFontSize);
      RestoreSaved("vertical-align", SavedVerticalAlign);
      return true;
    case w_objattph: AddToRun(u"<img src=\"_embedded\"/>", true); return true;
    case w_fldinst: Tokenizer.NextToken(); return true;
    case w_pntext: SkipRestOfGroup(); return true;
    case w_contextualspace: case w_htmlrtf: return true;
    // Margins are stored as top, right, bottom, left in pixels; 1440 twips give 96.
    case w_margt: PageMargins[0] = std::clamp(RtfTwipsToPixels(N), 0, 10000); return true;
    case w_margr: PageMargins[1] = std::clamp(RtfTwipsToPixels(N), 0, 10000); return true;
    case w_margb: PageMargins[2] = std::clamp(RtfTwipsToPixels(N), 0, 10000); return true;
    case w_margl: PageMargins[3] = std::clamp(RtfTwipsToPixels(N), 0, 10000); return true;
    default: return false;
  }
}

}  // namespace ht
