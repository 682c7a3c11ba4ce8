// Writing the finished paragraphs: lists, tables and borders.
#include <algorithm>
#include <map>
#include <set>

#include "convert/htrtf.h"
#include "convert/htrtf_util.h"

namespace ht {

using namespace rtf;

namespace {

// WriteParagraphs also compares the result with "none" and "disc" to decide whether a start number
// makes sense.
const char* ListStyleType(int32_t NumberFormat) {
  switch (NumberFormat) {
    case 0: case 5: case 18: case 57: return "decimal";
    case 1: return "upper-roman";
    case 2: return "lower-roman";
    case 3: case 6: case 7: case 22: case 59: case 61: return "upper-alpha";
    case 4: case 58: case 60: return "lower-alpha";
    case 23: return "disc";
    default: return "none";
  }
}

const TRTFListLevel* LevelOf(const TRTFListOverride& O, int32_t Level) {
  if (!O.List || O.List->Levels.empty()) return nullptr;
  const auto& levels = O.List->Levels;
  // A level deeper than the list defines uses its last one. The clamp needs at least one level,
  // hence the test for an empty list above.
  return &levels[size_t(std::clamp(Level, 0, int32_t(levels.size()) - 1))];
}

// The dir and style attributes of a paragraph: a right-to-left paragraph
// says so in its dir attribute rather than in its style.
WString ParagraphAttributes(const TCSSStyleSet& CSS) {
  if (CSS.GetValue("direction") != u"rtl") return u" style=\"" + StyleText(CSS) + u"\"";
  TCSSStyleSet rest;
  rest.Assign(CSS);
  RemoveProp(rest, "direction");
  return u" dir=\"rtl\" style=\"" + StyleText(rest) + u"\"";
}

int32_t LevelFormat(const TRTFListOverride& O, int32_t Level) {
  const TRTFListLevel* l = LevelOf(O, Level);
  return l ? l->NumberFormat : 23;  // a list we know nothing of shows bullets
}

int32_t LevelStart(const TRTFListOverride& O, int32_t Level) {
  const TRTFListLevel* l = LevelOf(O, Level);
  // The fallback 1 is also the value for which no start attribute is written.
  return l ? l->StartAt : 1;
}

// "border-top" and the other sides as declarations; empty when no side has a width.
void AddBorders(const TRTFBorders& B, TCSSStyleSet& CSS) {
  // The order must match the side indexes of TRTFBorders.
  static constexpr const char* kSides[4] = {"border-top", "border-right", "border-bottom", "border-left"};
  for (int s = 0; s < 4; ++s) {
    if (B.Width[s] <= 0) continue;
    const uint32_t rgb = B.Color[s] == 0 ? 0 : (B.Color[s] & 0xFFFFFF);
    const std::string style = B.Style[s].empty() ? "solid" : B.Style[s];
    CSS.SetValue(kSides[s], Widen(style + " " + HexColor(rgb) + " " + FormatNumber(B.Width[s], 2) + "px"));
  }
}

struct TOfficeCell {
  // Points into the Cells of a row-start paragraph, so those must not change while the table is
  // being written.
  const TRTFCellDef* Def = nullptr;
  float ComputedWidth = 0;
  int32_t Column = 0;  // start column, counted by summing column spans
  int32_t ColSpan = 1, RowSpan = 1;
};

struct TOfficeRow {
  // Half-open range of indexes into Paragraphs.
  size_t First = 0, End = 0;  // its paragraphs
  std::vector<TOfficeCell> Cells;
};

}  // namespace

// A run of list paragraphs becomes one tree of list levels. A list written
// with one override per level (an item of another list one level deeper)
// nests in the open item, and the first list goes on after it: its
// numbering continues. A new list at the run's own level or above ends
// the run; ordinary paragraphs between items stay inside the open list.
void TRTFParser::ResolveLists() {
  const size_t n = Paragraphs.size();
  auto overrideOf = [&](const TRTFPara& P) -> const TRTFListOverride* {
    if (P.RowStart || P.State->ListId == 0) return nullptr;
    const auto found = OverrideById.find(P.State->ListId);
    return found == OverrideById.end() ? nullptr : found->second;
  };
  struct TOpenLevel {
    int32_t Level, Id;
  };
  // Each paragraph without an override may start a run. The inner loop marks the items it takes,
  // so this loop passes over them later.
  for (size_t i = 0; i < n; ++i) {
    TRTFPara& p = *Paragraphs[i];
    if (p.ListOverride) continue;
    const TRTFListOverride* first = overrideOf(p);
    if (!first) continue;
    // The levels still open, innermost last: each closes with one "</ul>".
    std::vector<TOpenLevel> open;
    TRTFPara* last = nullptr;
    // A paragraph opens at most one level: a jump from level 0 to level 2 adds a single ul.
    auto openLevel = [&](TRTFPara& Q, const TRTFListOverride& O, int32_t Level) {
      Q.OpenListType = LevelFormat(O, Level);
      Q.OpenListStart = LevelStart(O, Level);
      open.push_back({Level, O.Id});
    };
    p.ListOverride = first;
    openLevel(p, *first, p.State->ListLevel);
    last = &p;
    for (size_t j = i + 1; j < n; ++j) {
      TRTFPara& q = *Paragraphs[j];
      const TRTFListOverride* ov = overrideOf(q);
      if (!ov) continue;
      const int32_t level = q.State->ListLevel;
      // The paragraph stays unmarked, so the outer loop starts a new run at it.
      if (ov->Id != open.front().Id && level <= open.front().Level) break;
      int32_t closed = 0;
      // Closes deeper levels, and a level of equal depth that belongs to another list. The
      // outermost level always stays.
      while (open.size() > 1 && (open.back().Level > level || (open.back().Level == level && open.back().Id != ov->Id))) {
        open.pop_back();
        ++closed;
      }
      // An item above the level the run began at reuses the outermost ul: a run opened at level 2
      // that meets level 0 is relabelled, not closed.
      if (open.size() == 1 && open.back().Level > level) open.back().Level = level;
      if (open.back().Level < level) {
        // The nested ul has to sit inside the previous item, so that item's li stays open. After a
        // close this is not needed, because the item around the closed level is still open.
        if (closed == 0) last->KeepOpen = true;
        openLevel(q, *ov, level);
      }
      if (closed > 0) last->CloseCount = closed;
      q.ListOverride = ov;
      last = &q;
    }
    // Whatever is still open ends after the last item. For levels 0 and 1 that is 2: the inner ul,
    // the li around it and the outer ul.
    last->CloseCount = int32_t(open.size());
  }
}

// Depends on the list marks set by ResolveLists, which therefore has to run first.
void TRTFParser::WriteParagraphs() {
  const size_t n = Paragraphs.size();
  bool borderOpen = false;
  size_t i = 0;
  while (i < n) {
    TRTFPara& p = *Paragraphs[i];
    // A border box lasts until the next paragraph start or table row. It is closed before the
    // table branch, so the table does not land inside it.
    if (borderOpen && (p.State->ParStart || p.RowStart)) {
      Output.Add("</div>");
      borderOpen = false;
    }
    if (p.State->InTable) {
      i = WriteTable(i);
      continue;
    }
    TCSSStyleSet& css = p.State->ParaCSS;
    if (p.OpenListType >= 0) {
      // Folds the indent into the margin: 48px and -24px become 24px. Removing text-indent keeps
      // the item code below from counting it again.
      if (!css.GetValue("text-indent").empty()) {
        const float v = css.GetPixelValue("margin-left") + css.GetPixelValue("text-indent");
        css.SetValue("margin-left", Widen(FormatNumber(v, 2) + "px"));
        RemoveProp(css, "text-indent");
      }
      Output.Add("<ul class=\"MsoNormal\" ");
      // Numbered levels that do not start at 1 say where they start.
      const char* type = ListStyleType(p.OpenListType);
      if (p.OpenListStart != 1 && std::string_view(type) != "none" && std::string_view(type) != "disc")
        Output.Add("start=\"" + std::to_string(p.OpenListStart) + "\" ");
      Output.Add("style=\"list-style-type: ");
      Output.Add(ListStyleType(p.OpenListType));
      Output.Add(";");
      // Cancels the browser's default list padding. The comparison is textual and relies on
      // FormatNumber writing zero as "0".
      if (css.GetValue("margin-left") == u"0px") Output.Add("padding-left:0;");
      Output.Add("\">");
    }
    if (p.State->ParStart) {
      TCSSStyleSet borders;
      AddBorders(p.State->Borders, borders);
      if (borders.Count() > 0) {
        Output.Add("<div style=\"").Add(StyleText(borders)).Add("\">");
        borderOpen = true;
      }
    }
    if (p.ListOverride) {
      const float v = css.GetPixelValue("margin-left") + css.GetPixelValue("text-indent");
      css.SetValue("margin-left", Widen(FormatNumber(v, 2) + "px"));
      RemoveProp(css, "text-indent");
      Output.Add("<li class=\"MsoNormal\"").Add(ParagraphAttributes(css)).Add(">").Add(p.Text);
      if (!p.KeepOpen) Output.Add("</li>");
    } else {
      Output.Add("<p class=\"MsoNormal\"").Add(ParagraphAttributes(css)).Add(">").Add(p.Text).Add("</p>");
    }
    for (int32_t k = 1; k <= p.CloseCount; ++k) {
      // The first ul to close follows an item that has already ended; each further one first needs
      // the end of the li that held the nested list.
      if (k > 1) Output.Add("</li>");
      Output.Add("</ul>");
    }
    ++i;
  }
  if (borderOpen) Output.Add("</div>");
}

void TRTFParser::WriteCellParagraph(const TRTFPara& P) {
  if (P.Raw) {
    Output.Add(P.Text);
    return;
  }
  // Tables get no ul elements, so a list item in a cell shows its marker through ListText.
  Output.Add("<p class=\"MsoNormal\"")
      .Add(ParagraphAttributes(P.State->ParaCSS))
      .Add(">")
      .Add(P.State->ListText)
      .Add(P.Text)
      .Add("</p>");
}

// Groups the paragraphs into rows, derives columns from the cell edges, counts row spans, then
// writes the table. Returns the index of the first paragraph after it.
size_t TRTFParser::WriteTable(size_t First) {
  const size_t n = Paragraphs.size();
  std::vector<TOfficeRow> rows;
  std::string align;
  size_t j = First;
  for (; j < n && Paragraphs[j]->State->InTable; ++j) {
    const TRTFPara& p = *Paragraphs[j];
    // Table text without a row start still gets a row. It has no cell definitions, so the loop for
    // extra cells writes its text.
    if (p.RowStart || rows.empty()) {
      if (!rows.empty()) rows.back().End = j;
      rows.emplace_back();
      rows.back().First = j;
      if (!p.RowStart) continue;
      // The last row start decides the alignment of the whole table.
      align = p.RowAlign;
      size_t count = p.Cells.size();
      if (count > 0 && p.Cells.back().Right == 0) --count;
      for (size_t c = 0; c < count; ++c) rows.back().Cells.push_back({&p.Cells[c]});
    }
  }
  if (!rows.empty()) rows.back().End = j;

  // Columns: the distinct cell edges (edges within 2 px are one).
  std::set<float> edgeSet{0.f};
  auto addEdge = [&](float x) {
    // Finds the first edge not below x - 2. With an edge at 100, x = 101.5 finds it within reach
    // and adds nothing.
    const auto it = edgeSet.lower_bound(x - 2);
    if (it == edgeSet.end() || *it > x + 2) edgeSet.insert(x);
  };
  for (TOfficeRow& row : rows) {
    float x = 0;
    for (TOfficeCell& cell : row.Cells) {
      const TRTFCellDef& d = *cell.Def;
      // A width of type 3 is in twips and wins over Right; otherwise the width is the distance
      // from the running left edge, never negative.
      if (d.Width != 0 && d.WidthType == 3)
        cell.ComputedWidth = float(RtfTwipsToPixels(int32_t(d.Width)));
      else
        cell.ComputedWidth = std::max(0.f, d.Right - x);
      x = std::min(x + cell.ComputedWidth, kMaxEdge);
      addEdge(x);
    }
  }
  const std::vector<float> edges(edgeSet.begin(), edgeSet.end());
  auto edgeNear = [&](float x) -> int32_t {
    const auto it = std::lower_bound(edges.begin(), edges.end(), x - 2);
    return it != edges.end() && *it <= x + 2 ? int32_t(it - edges.begin()) : -1;
  };
  for (TOfficeRow& row : rows) {
    float x = 0;
    int32_t column = 0;
    for (TOfficeCell& cell : row.Cells) {
      int32_t start = edgeNear(x);
      // Past every edge, so the test below falls back to a span of 1.
      if (start < 0) start = int32_t(edges.size());
      // Must repeat the cap and the sum of the first pass, or the edge would not be found again.
      const int32_t end = edgeNear(std::min(x + cell.ComputedWidth, kMaxEdge));
      // With edges 0, 100 and 200, a cell from 0 to 200 spans 2 - 0 = 2 columns. A cell too narrow
      // to reach another edge still takes one.
      cell.ColSpan = end > start ? end - start : 1;
      cell.Column = column;
      column += cell.ColSpan;
      x = std::min(x + cell.ComputedWidth, kMaxEdge);
    }
  }
  // Row spans, from the last row up: how many merged cells follow below.
  std::map<int32_t, int32_t> below;  // column -> merged cells directly below
  for (size_t r = rows.size(); r-- > 0;) {
    std::map<int32_t, int32_t> here;
    for (TOfficeCell& cell : rows[r].Cells) {
      const auto it = below.find(cell.Column);
      const int32_t merged = it == below.end() ? 0 : it->second;
      cell.RowSpan = 1 + merged;
      // Only merged cells pass their count up. With merged cells in rows 1 and 2, row 2 records 1,
      // row 1 records 2, and the cell in row 0 gets RowSpan 3.
      if (cell.Def->Merged) here[cell.Column] = 1 + merged;
    }
    // Replaced rather than added to, so a column without a merged cell in this row breaks the
    // chain.
    below = std::move(here);
  }

  if (align == "right") Output.Add("<div align=\"right\">");
  Output.Add("<table cellspacing=\"0\" style=\"border-collapse: collapse;clear:both\" ");
  if (align == "center") Output.Add(" align=\"center\"");
  Output.Add(">");
  for (const TOfficeRow& row : rows) {
    Output.Add("<tr>");
    size_t k = row.First;
    // The row-start paragraph only carries the definitions.
    if (k < row.End && Paragraphs[k]->RowStart) ++k;
    auto endsCell = [&](size_t at) { return Paragraphs[at]->State->CellEnd || Paragraphs[at]->State->RowEnd; };
    for (const TOfficeCell& cell : row.Cells) {
      const TRTFCellDef& d = *cell.Def;
      // The cell above covers this one through its rowspan, so no td is written and its paragraphs
      // are passed over.
      if (d.Merged) {
        while (k < row.End && !endsCell(k)) ++k;
        // The paragraph that ends the row is not passed, so later definitions still meet the row
        // end.
        if (k < row.End && !Paragraphs[k]->State->RowEnd) ++k;
        continue;
      }
      TCSSStyleSet css;
      css.Assign(d.CSS);
      AddBorders(d.Borders, css);
      Output.Add("<td");
      if (cell.ColSpan != 1) Output.Add(" colspan=\"" + std::to_string(cell.ColSpan) + "\"");
      if (cell.RowSpan != 1) Output.Add(" rowspan=\"" + std::to_string(cell.RowSpan) + "\"");
      if (css.Count() > 0) Output.Add(" style=\"").Add(StyleText(css)).Add("\"");
      if (d.Width != 0) {
        // Type 2 counts fiftieths of a percent: 2500 gives 50%.
        if (d.WidthType == 2) Output.Add(" width=\"" + FormatNumber(d.Width / 50, 1) + "%\"");
        else if (d.WidthType == 3) Output.Add(" width=\"" + std::to_string(RtfTwipsToPixels(int32_t(d.Width))) + "\"");
      } else if (d.Right != 0) {
        Output.Add(" width=\"" + FormatNumber(cell.ComputedWidth, 0) + "\"");
      }
      Output.Add(">");
      while (k < row.End) {
        const bool ends = endsCell(k);
        const bool rowEnd = Paragraphs[k]->State->RowEnd;
        // The paragraph ending the row is written only if it has text, which avoids an empty line.
        // A definition with no paragraphs left still yields an empty td and keeps the columns
        // aligned.
        if (!rowEnd || !Paragraphs[k]->Text.empty()) WriteCellParagraph(*Paragraphs[k]);
        ++k;
        if (ends) break;
      }
      Output.Add("</td>");
    }
    // Cells beyond the row's definitions still show their text.
    while (k < row.End && !Paragraphs[k]->State->RowEnd) {
      Output.Add("<td>");
      while (k < row.End && !Paragraphs[k]->State->RowEnd) {
        const bool ends = Paragraphs[k]->State->CellEnd;
        WriteCellParagraph(*Paragraphs[k++]);
        if (ends) break;
      }
      Output.Add("</td>");
    }
    Output.Add("</tr>");
  }
  Output.Add("</table>");
  if (align == "right") Output.Add("</div>");
  // At least one past First, so the loop in WriteParagraphs always advances.
  return std::max(j, First + 1);
}

}  // namespace ht
