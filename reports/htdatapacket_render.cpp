// Data-packet tables: rendering the prepared rows through the table, row,
// group-row and cell templates, the header rows from the field captions,
// and the cell formats.
#include <cmath>

#include "base/htutils_format.h"
#include "base/htutils_strings.h"
#include "markup/htmlpars_entities.h"
#include "reports/htdatapacket.h"
#include "reports/htdatapacket_impl.h"
#include "reports/htreports.h"
#include "reports/httemplates.h"
#include "script/htscriptparse.h"
#include "script/htscriptparse_expr.h"

namespace ht {

using namespace datapacket;

// ---------------------------------------------------------------------------
// Value conversions
// ---------------------------------------------------------------------------

namespace {

// The time of day of "HH:MM[:SS]" (fraction of a day); raises for other text.
double TimeOfText(WStringView S) {
  // "06:30" gives (6*3600 + 30*60) / 86400 = 0.270833. Two parts are required, and reading stops
  // after the third.
  int parts[3] = {0, 0, 0};
  int count = 0;
  size_t i = 0;
  // The bound includes the position just past the end, so the trailing colon in "12:" is seen as
  // an empty part and raises.
  while (i <= S.size() && count < 3) {
    size_t end = S.find(u':', i);
    if (end == WStringView::npos) end = S.size();
    int64_t v = 0;
    // The limit applies to each part alike and is far above 59, so "00:90" is accepted and means
    // 90 minutes, 0.0625 of a day.
    if (!TryInt(S.substr(i, end - i), v) || v < 0 || v > 59 * 60) HtRaise<EConvertError>("Invalid time: {}", WideToUtf8(S));
    parts[count++] = int(v);
    i = end + 1;
    if (end == S.size()) break;
  }
  if (count < 2) HtRaise<EConvertError>("Invalid time: {}", WideToUtf8(S));
  return (parts[0] * 3600.0 + parts[1] * 60.0 + parts[2]) / 86400.0;
}

// Only the first character decides: "#,##0.00" and "0.00" count as number patterns, "hh:nn" does
// not.
bool IsNumberPattern(WStringView F) { return !F.empty() && (F[0] == u'#' || F[0] == u'-' || F[0] == u'0'); }

}  // namespace

// Text of exactly 19 characters is read as a full date and time, with a dash at index 4 selecting
// the year-first form. Other text must be a time with a colon, whose hours may go beyond a day:
// "30:15" gives 15/1440 + 30/24 = 1.260417.
double ParseDateTimeText(const WString& S) {
  if (S.size() == 19) {
    const size_t dash = S.find(u'-');
    return StrToDateFmt(WideToUtf8(S), dash == 4 ? "yyyy-mm-dd hh:nn:ss" : "dd.mm.yyyy hh:nn:ss");
  }
  const size_t colon = S.find(u':');
  if (colon == WString::npos) HtRaise<EConvertError>("Invalid time: {}", WideToUtf8(S));
  WStringView hours = WStringView(S).substr(0, colon);
  while (!hours.empty() && hours[0] == u'0') hours.remove_prefix(1);
  // Hours made up only of zeros are empty by now and count as 0, as are missing hours in ":30".
  int64_t h = 0;
  if (!hours.empty() && !TryInt(hours, h)) HtRaise<EConvertError>("Invalid time: {}", WideToUtf8(S));
  // The hours are replaced by "00" and added separately, so they are not held to the limit that
  // TimeOfText puts on a part.
  return TimeOfText(u"00" + S.substr(colon)) + double(h) / 24.0;
}

// The format alone shows the hour within the day. From one day on, its first two characters are
// replaced by the total hours: 1.260417 formats as "06:15:00" and becomes "30:15:00".
WString FormatHours(double X) {
  WString s = Utf8ToWide(FormatDateTime("hh:nn:ss", X));
  if (X >= 1) s = IntText(int64_t(std::trunc(X * 24))) + s.substr(std::min<size_t>(2, s.size()));
  return s;
}

std::string FloatToCoord(float Value) { return FloatToStrDot(2, double(Value)) + " "; }
std::string FloatToStr1(float Value) { return FloatToStrDot(1, double(Value)); }

// ---------------------------------------------------------------------------
// Templates
// ---------------------------------------------------------------------------

std::unique_ptr<THtTemplate> TDatapacketProcessor::MakeTemplate(THtXMLNode* Node, const WString& Default,
                                                                const WString& Prefix, const WString& Suffix) {
  // Template text comes from the node if there is one, otherwise from Default. Prefix and Suffix
  // supply the surrounding row, cell or table markup; a node with custom "true" must bring its
  // own.
  WString text;
  if (Node) {
    // A leading CDATA section is used exactly as written and alone: its siblings are ignored and
    // its blanks are kept, unlike inner XML, which is trimmed.
    THtXMLNode* first = Node->GetCount() > 0 ? Node->GetNode(0) : nullptr;
    if (first && first->NodeType == THtmlTokenKind::tkCData)
      text = WString(WStringView(first->Content));
    else
      text = Trimmed(Node->GetInnerXML());
    if (!AttrIs(Node, u"custom", u"true")) text = Prefix + text + Suffix;
  } else {
    text = Prefix + Default + Suffix;
  }
  auto t = std::make_unique<THtTemplate>(text);
  // The handler keeps a plain pointer to the report, so the report must outlive the template.
  if (THtReportDocument* report = ReportDocument())
    t->OnDataRequest = [report](THtTemplate& Sender, const std::string& Request) { report->RequestData(Sender, Request); };
  return t;
}

WString TDatapacketProcessor::ApplyFieldTemplate(const WString& Tmpl, THtNode* ARow, const WString& Name,
                                                 const WString& Value, bool EscapeValues) {
  // Replaces @NAME@ by row attributes, then # by Value, then @FIELD@ by Name. With CODE "A7" and
  // Value "12.5", "@CODE@: #" becomes "A7: 12.5". An attribute is found under its own spelling or
  // in upper case.
  if (Tmpl.empty()) return Value;
  WString text = Tmpl;
  if (ARow && ARow->Attributes && text.find(u'@') != WString::npos) {
    const THtAttributes& attrs = *ARow->Attributes;
    for (int i = 0; i < attrs.Count(); ++i) {
      const WString name(WStringView(attrs.GetName(i)));
      WString value(WStringView(attrs.GetValueByIndex(i)));
      // EscapeValues covers the row's attributes only. Value is inserted as passed, so the caller
      // must already have escaped it where needed.
      if (EscapeValues) value = HTMLEncode(value);
      text = ReplaceStr(text, u"@" + name + u"@", value);
      text = ReplaceStr(text, u"@" + UpperText(name) + u"@", value);
    }
  }
  if (text.find(u'#') != WString::npos) text = ReplaceStr(text, u"#", Value);
  return ReplaceStr(text, u"@FIELD@", Name);
}

// ---------------------------------------------------------------------------
// Render
// ---------------------------------------------------------------------------

WString TDatapacketProcessor::Render() {
  // Registering the table at the end clears Definition, so another Render on the same object then
  // raises here.
  if (!Definition) HtRaise<EHtReportException>("No packet node in datapacket");
  const bool groupHeader = AttrIs(Metadata, u"group_header", u"true");
  WString tableAttrs;
  if (Definition->Attributes)
    for (int i = 0; i < Definition->Attributes->Count(); ++i) {
      if (!tableAttrs.empty()) tableAttrs += u' ';
      tableAttrs += WString(WStringView(Definition->Attributes->GetName(i))) + u"=\"" +
                    HTMLEncodeAttr(Definition->Attributes->GetValueByIndex(i)) + u"\"";
    }
  WString header;
  // A table with details gets no header unless header "true" asks for one. NoHeader then tells
  // RenderCells to put the column widths on the data cells.
  if (!Details.empty() && !AttrIs(Metadata, u"header", u"true")) {
    NoHeader = true;
  } else {
    header = BuildHeader();
  }
  // Group and span state must not survive from an earlier run: a detail table renders repeatedly,
  // and leftover spans would swallow cells of its first rows.
  CurrentGroupKey.clear();
  RowSpans.fill(0);
  WString footer, body, rowAttrs, cells;
  for (int32_t i = 0; i < RowCount(); ++i) {
    // The current position is kept in members because others read it: RenderCells looks ahead from
    // RowIndex, and a detail's WrapTable fetches its master row through it.
    RowIndex = i;
    THtXMLNode* row = Row(i);
    CurrentRow = row;
    const bool isTotal = StartsWith(row->GetAttribute(u"class"), u"total");
    if (GroupFields) {
      WString key;
      // The leading bar makes the first key differ from the cleared CurrentGroupKey even when the
      // group value is empty. Total rows do not open a group.
      for (const WString& g : *GroupFields) key += u"|" + Attr(row, g);
      if (key != CurrentGroupKey && !isTotal) {
        body += RenderGroupRow(row);
        CurrentGroupKey = key;
        if (groupHeader) body += header;
      }
    }
    // Group totals stay in the body, at their place among the rows, and skip the detail tables.
    // They use their own row template.
    if (AttrIs(row, u"type", u"group_totals")) {
      RenderCells(row, WString(), rowAttrs, cells);
      body += WrapRow(cells, row, tableAttrs, rowAttrs, WString(), false, true);
      body += u'\r';
      continue;
    }
    WString detailHtml;
    // The details are fetched and rendered before the row itself, because their text is an input
    // to both the cell and the row templates.
    if (!Details.empty() && !isTotal)
      for (auto& d : Details) {
        d->FetchData();
        detailHtml += d->Render();
      }
    RenderCells(row, detailHtml, rowAttrs, cells);
    const WString text = WrapRow(cells, row, tableAttrs, rowAttrs, detailHtml, false, false);
    if (isTotal) {
      footer += text;
    } else {
      body += text;
      body += u'\r';
    }
  }
  // The header was already written after each group row, so it must not appear again at the top of
  // the table.
  if (groupHeader) header.clear();
  WString result;
  // An invisible table still has its rows rendered and can still be registered below; only its
  // output is left empty.
  if (!AttrIs(Definition, u"visible", u"false")) result = WrapTable(body, tableAttrs, header, footer);

  THtReportDocument* report = ReportDocument();
  const WString name = Attr(Definition, u"name");
  // A detail table renders once per master row; only a top-level table
  // hands its rows to the report.
  if (!name.empty() && report && !Master && RowCount() > 0) {
    // Fetched rows are moved into the definition first, so the report receives one tree holding
    // both. After release() this object no longer owns that tree.
    if (OwnedRowData) Definition->AppendNode(std::move(OwnedRowData));
    THtXMLNode* definition = Definition;
    report->RegisterVariable(name, OwnedDefinition.release(), true);
    VariableRegistered = true;
    // Rows fetched by a query were appended as "ROWDATA".
    THtXMLNode* rows = definition->FindNode(u"rowdata");
    if (!rows) rows = definition->FindNode(u"ROWDATA");
    if (THtXMLNode* r = rows) {
      // A table named "sales" with exactly one row also offers it as "sales-data". If the last row
      // has class "total", it is offered as "sales-total".
      if (r->GetCount() == 1) report->RegisterVariable(name + u"-data", r->GetNode(0), false);
      if (r->GetCount() > 0 && AttrIs(r->GetNode(r->GetCount() - 1), u"class", u"total"))
        report->RegisterVariable(name + u"-total", r->GetNode(r->GetCount() - 1), false);
    }
    // The tree now belongs to the report, so everything here that refers to it is dropped.
    TotalList.reset();
    Definition = nullptr;
    RowData = nullptr;
    Metadata = nullptr;
    Fields = nullptr;
  }
  // Definition is still set for an empty table, because the hand-over above requires at least one
  // row.
  if (Definition && AttrIs(Definition, u"hideempty", u"true") && RowCount() == 0) result.clear();
  return result;
}

// ---------------------------------------------------------------------------
// Header
// ---------------------------------------------------------------------------

namespace {

// Whether the first Level + 1 caption parts that end with "|" agree.
bool CaptionPrefixMatch(WStringView A, WStringView B, int32_t Level) {
  // "2023|Jan" and "2023|Feb" agree at level 0 through "2023|", but not at level 1, where no
  // further bar follows. The last part of a caption is therefore not merged with a neighbour.
  if (A.find(u'|') == WStringView::npos || B.find(u'|') == WStringView::npos) return false;
  for (int32_t k = 0; k <= Level; ++k) {
    const size_t a = A.find(u'|'), b = B.find(u'|');
    if (a == WStringView::npos || b == WStringView::npos) return false;
    if (A.substr(0, a + 1) != B.substr(0, b + 1)) return false;
    A.remove_prefix(a + 1);
    B.remove_prefix(b + 1);
  }
  return true;
}

}  // namespace

WString TDatapacketProcessor::BuildHeader() {
  // NoHeader is set before the early return, so RenderCells knows that the widths have no header
  // cell to sit on.
  NoHeader = true;
  if (AttrIs(Metadata, u"header", u"false")) return {};
  NoHeader = false;
  int32_t levels = 0;
  const int32_t count = FieldCount();
  std::vector<WString> captions(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const WString c = Attr(Field(i), u"caption");
    const size_t bar = c.find(u'|');
    // The deepest caption sets the number of header rows: "2023|Q1|Jan" has two bars and needs
    // three rows. A caption whose first bar is its last character does not add a level.
    if (bar != WString::npos && bar + 1 < c.size())
      levels = std::max<int32_t>(levels, int32_t(std::count(c.begin(), c.end(), u'|')));
    captions[size_t(i)] = c;
  }
  auto thead = THtXMLNode::CreateXML(u"<thead/>");
  std::vector<THtXMLNode*> trs;
  for (int32_t k = 0; k <= levels; ++k) trs.push_back(thead->Add(u"tr"));
  auto cellData = THtXMLNode::CreateXML(u"<thead/>");
  const bool autosort = AttrIs(Metadata, u"autosort", u"true");
  for (int32_t i = 0; i < count; ++i) {
    THtXMLNode* field = Field(i);
    if (AttrIs(field, u"visible", u"false")) continue;
    THtXMLNode* custom = field->FindNode(u"template-header");
    const WString tmpl = custom ? custom->GetInnerXML()
                                : WString(u"<th {{{attributes}}}>{{{sort-before}}}{{{value}}}{{{sort-after}}}</th>");
    WString caption = captions[size_t(i)];
    // The size check allows for FieldInfo being shorter than the field list.
    if (caption.empty() && size_t(i) < FieldInfo.size()) caption = FieldInfo[size_t(i)].Name;
    // A caption starting with "=" is an expression that can use the field and its index. The
    // result is used for this field only; neighbours are compared through the unevaluated text in
    // captions.
    if (!caption.empty() && caption[0] == u'=') {
      TScriptExpression e(caption.substr(1));
      BudgetReportScript(*e.OwnParser(), ReportDocument());
      e.OwnParser()->AddObject(u"field", field, THtXMLNode::ClassInfo());
      e.OwnParser()->SetVariable(u"fieldindex", TScriptValue::Integer(i));
      caption = e.Evaluate().ToWideString();
    }
    WString rest = caption;
    int32_t k = 0;
    THtXMLNode* lastCell = nullptr;
    // Each pass places one caption part in header row k. For "2023|Jan", "2023|Feb", "2024|Jan"
    // the first field writes 2023 across two columns and Jan, the second only Feb, the third 2024
    // and Jan.
    while (!rest.empty() && k <= levels) {
      WString part;
      const size_t bar = rest.find(u'|');
      if (bar == WString::npos) {
        part = rest;
        rest.clear();
      } else {
        part = rest.substr(0, bar);
        rest = rest.substr(bar + 1);
      }
      // The field to the left has already written this shared part, so only the row counter moves
      // on.
      if (i > 0 && CaptionPrefixMatch(caption, captions[size_t(i - 1)], k)) {
        ++k;
        continue;
      }
      // j stops at the first field that no longer shares the prefix, so j - i is the number of
      // columns to span.
      int32_t j = i + 1;
      while (j < count && CaptionPrefixMatch(caption, captions[size_t(j)], k)) ++j;
      WString attrs = u"field=\"" + (size_t(i) < FieldInfo.size() ? FieldInfo[size_t(i)].Name : WString()) + u"\"";
      if (j - i > 1) attrs += u" colspan=\"" + IntText(j - i) + u"\"";
      const WString width = Attr(field, u"width");
      if (!width.empty()) attrs += u" width=\"" + width + u"\"";
      cellData->SetAttributeValue(u"value", part);
      cellData->SetAttributeValue(u"attributes", attrs);
      if (autosort) {
        cellData->SetAttributeValue(u"sort-before", u"<a onclick=\"this.upto('table').SortColumn:=this.parent.Col;\">");
        cellData->SetAttributeValue(u"sort-after", u"</a>");
      }
      THtTemplate t(tmpl);
      t.SetVariable(u".", cellData.get());
      t.SetVariable(u"rows", RowData);
      // The rendered cell is parsed back into a node, so captions and header templates must
      // produce valid XML.
      lastCell = trs[size_t(k)]->AppendNode(THtXMLNode::CreateXML(t.Render()));
      ++k;
    }
    // A caption with fewer parts than header rows stretches its last cell to the bottom. With
    // levels = 1, the caption "Name" leaves k = 1, and the rowspan is 1 - 1 + 2 = 2.
    if (lastCell && k <= levels) lastCell->SetAttributeValue(u"rowspan", IntText(levels - k + 2));
  }
  WString result;
  // Only the rows are returned; the enclosing thead is supplied by the table markup.
  for (THtXMLNode* tr : trs) result += tr->GetXML() + u"\r\n";
  return result;
}

// ---------------------------------------------------------------------------
// Rows and cells
// ---------------------------------------------------------------------------

void TDatapacketProcessor::RenderCells(THtXMLNode* ARow, const WString& DetailHtml, WString& RowAttributes,
                                       WString& Cells) {
  // Render passes the same strings for all its rows, so the previous row's text must be cleared.
  RowAttributes.clear();
  Cells.clear();
  WString cls = Attr(ARow, u"class");
  const WString rowClass = Attr(ARow, u"ROW_CLASS");
  if (!rowClass.empty()) cls = cls.empty() ? rowClass : cls + u" " + rowClass;
  int64_t rowNumber = 0;
  // Rows without a numeric ROW get neither stripe class nor row attribute. Numbering from 0 makes
  // the first row "even".
  if (TryInt(ARow->GetAttribute(u"ROW"), rowNumber)) {
    cls += (rowNumber % 2 != 0) ? u" odd" : u" even";
    RowAttributes += u" row=\"" + Attr(ARow, u"ROW") + u"\"";
  }
  const int32_t count = FieldCount();
  // Short values are repeated as attributes of the row element; empty ones and those of 50 or more
  // characters are left out.
  if (!Minimize)
    for (int32_t i = 0; i < count; ++i) {
      const WString v = GetFieldValue(ARow, i);
      if (!v.empty() && v.size() < 50) RowAttributes += u" " + FieldInfo[size_t(i)].Name + u"=\"" + HTMLEncodeAttr(v) + u"\"";
    }
  if (!cls.empty()) RowAttributes = Trimmed(RowAttributes + u" class=\"" + cls + u"\"");
  const bool spanAll = AttrIs(ARow, u"_colspan", u"*");
  const bool isTotal = StartsWith(ARow->GetAttribute(u"class"), u"total");
  THtReportDocument* report = ReportDocument();
  const bool templateMode = report && report->TemplateMode;
  for (int32_t i = 0; i < count; ++i) {
    // A cell above still covers this column, so nothing is written and one covered row is used up.
    // The array must be walked for each row in order for the counts to stay right.
    if (RowSpans[size_t(i)] > 0) {
      --RowSpans[size_t(i)];
      continue;
    }
    THtXMLNode* field = Field(i);
    CurrentField = field;
    if (AttrIs(field, u"visible", u"false")) continue;
    const WString& name = FieldInfo[size_t(i)].Name;
    const bool html = AttrIs(field, u"html", u"true");
    WString v = GetFieldValue(ARow, i);
    if (!html) v = HTMLEncode(v);
    bool substituted = false;
    // Blank or "0" is replaced by the field's "empty" expression, except in total rows. Such a
    // replacement is not formatted afterwards, since the format is not loaded for it below.
    if ((BlankString(v) || Trimmed(v) == u"0") && field->HasAttribute(u"empty") && !isTotal) {
      v = Evaluate(Attr(field, u"empty"), ARow);
      substituted = true;
    }
    WString cellAttrs = u" field=\"" + name + u"\"";
    const WString width = Attr(field, u"width");
    // Without a header the first row carries the widths. With details each row is a table of its
    // own by default, so each one needs them.
    if (NoHeader && (RowIndex == 0 || !Details.empty()) && !width.empty()) cellAttrs += u" width=\"" + width + u"\"";
    WString cellCls = Evaluate(Attr(field, u"class"), ARow);
    const WString extra = Attr(ARow, name + u"_CLASS");
    if (!extra.empty()) cellCls = Trimmed(cellCls + u" " + extra);
    const WString type = Attr(field, u"type");
    if (!type.empty() && !Minimize) cellCls = Trimmed(cellCls + u" " + type);
    if (!cellCls.empty()) cellAttrs += u" class=\"" + cellCls + u"\"";
    if (field->HasAttribute(u"align")) cellAttrs += u" align=\"" + Evaluate(Attr(field, u"align"), ARow) + u"\"";
    if (field->HasAttribute(u"background")) {
      const WString b = Evaluate(Attr(field, u"background"), ARow);
      if (!b.empty()) cellAttrs += u" bgcolor=\"" + b + u"\"";
    }
    // Total rows prefer total_format and fall back to the normal format.
    WString format = isTotal ? Attr(field, u"total_format") : WString();
    if (format.empty() && !substituted) format = Attr(field, u"format");
    // When a total row's value equals the field's "total" text, it is a label rather than a number
    // and stays unformatted.
    if (!format.empty() && !(isTotal && Attr(field, u"total") == v) && !templateMode) {
      format = Evaluate(format, ARow);
      const std::string f = WideToUtf8(format);
      try {
        if (type == u"date" || type == u"datetime") {
          if (!v.empty()) v = Utf8ToWide(FormatDateTime(f, StrToDateFmt(WideToUtf8(v), "")));
        } else {
          const WString t = Trimmed(v);
          // Text with a colon is read as a time, giving a fraction of a day. With format "mmm",
          // "1:30" becomes 0.0625 and prints as 0.0625 * 24 * 60 = 90.
          const double x = t.find(u':') != WString::npos ? ParseDateTimeText(t) : DatapacketNumber(t);
          if (IsNumberPattern(format)) {
            if (!v.empty()) v = Trimmed(Utf8ToWide(FormatFloat(f, x)));
          } else if (format == u"mmm") {
            v = IntText(RoundEven(x * 24 * 60));
          } else if (format == u"hhh:nn:ss") {
            v = FormatHours(x);
          } else if (!v.empty()) {
            v = Utf8ToWide(FormatDateTime(f, x));
          }
        }
      } catch (const EHtException&) {
        // The value stays as it was.
      }
    }
    // A computed value that failed shows its error, marked as such.
    const WString error = Attr(ARow, name + u"_ERROR");
    if (!error.empty()) v = u"<span class=\"error\" title=\"" + HTMLEncodeAttr(error) + u"\">#ERROR</span>";
    if (RowSpans[size_t(i)] == 0 && AttrIs(field, u"rowspan", u"*")) {
      // Unformatted values are compared, so rows that merely look alike after formatting do not
      // merge. If rows 3, 4 and 5 agree, t ends at 6: the cell gets rowspan 3 and RowSpans 2, for
      // the two rows to skip.
      const WString mine = GetFieldValue(ARow, i);
      int32_t t = RowIndex + 1;
      while (t < RowCount() && GetFieldValue(Row(t), i) == mine) ++t;
      if (t - RowIndex > 1) {
        RowSpans[size_t(i)] = t - RowIndex - 1;
        cellAttrs += u" rowspan=\"" + IntText(t - RowIndex) + u"\"";
      }
    }
    if (templateMode) {
      if (AttrIs(ARow, u"type", u"total"))
        Cells += u"<td" + cellAttrs + u">" + v + u"</td>";
      else
        Cells += u"<td" + cellAttrs + u"><xtemplate>{{" + v + u"}}</xtemplate></td>";
    } else if (isTotal) {
      // Total cells bypass the field's template, style and custom cell template.
      Cells += u"<td" + cellAttrs + u">" + v + u"</td>";
    } else {
      const WString tmpl = Evaluate(Attr(field, u"template"), ARow);
      if (field->HasAttribute(u"style"))
        cellAttrs = Trimmed(cellAttrs + u" style=\"" + Evaluate(Attr(field, u"style"), ARow) + u"\"");
      if (spanAll) cellAttrs += u" colspan=\"" + IntText(count) + u"\"";
      Cells += RenderCell(field, tmpl, v, Attr(field, u"name"), ARow, DetailHtml, cellAttrs);
    }
    // The one cell with a full colspan stands for the whole row, so the remaining fields must not
    // add cells.
    if (spanAll) break;
  }
}

WString TDatapacketProcessor::RenderCell(THtXMLNode* AField, const WString& Tmpl, const WString& Value,
                                         const WString& Name, THtXMLNode* ARow, const WString& DetailHtml,
                                         const WString& CellAttributes) {
  // Value arrives ready for output. The flag concerns only the row attributes that the field
  // template pulls in.
  const bool escape = !AttrIs(AField, u"html", u"true");
  const WString text = Tmpl.empty() ? Value : ApplyFieldTemplate(Tmpl, ARow, Name, Value, escape);
  THtXMLNode* custom = AField->FindNode(u"template-cell");
  if (!custom) return u"<td " + CellAttributes + u">" + text + u"</td>";
  // The reference into the cache lets the template be built once per field and reused for later
  // rows; its variables are set again for each cell.
  std::unique_ptr<THtTemplate>& t = cellTemplates_[AField];
  if (!t) t = MakeTemplate(custom, u"{{{value}}}", u"<td {{{attributes}}}>", u"</td>");
  t->SetVariable(u".", ARow);
  t->SetVariable(u"row", ARow);
  if (THtReportDocument* report = ReportDocument())
    for (const auto& [name, node] : report->Variables) t->SetVariable(name, node);
  // The inputs travel as attributes of the data row itself, so data attributes named detail, value
  // or attributes are overwritten.
  ARow->SetAttributeValue(u"detail", DetailHtml);
  ARow->SetAttributeValue(u"value", text);
  ARow->SetAttributeValue(u"attributes", CellAttributes);
  t->Context.Index = RowIndex;
  t->Context.Count = RowCount();
  // The output is written as it stands: it holds row data, so it is never
  // run again as a report of its own.
  return t->Render();
}

WString TDatapacketProcessor::WrapRow(const WString& Cells, THtXMLNode* ARow, const WString& TableAttrs,
                                      const WString& RowAttrs, const WString& DetailHtml, bool IsGroupRow,
                                      bool IsGroupTotals) {
  const bool details = !Details.empty();
  std::unique_ptr<THtTemplate>* slot = &RowTemplate;
  WString node = u"template-row";
  if (IsGroupRow) {
    slot = &GroupRowTemplate;
    node = u"template-group-row";
  } else if (IsGroupTotals) {
    slot = &GroupTotalsTemplate;
    node = u"template-group-totals";
  }
  // The template is built on first use and kept, including the choice between the variants with
  // and without details.
  if (!*slot) {
    THtXMLNode* n = Definition->FindNode(node);
    if (slot == &RowTemplate)
      *slot = details ? MakeTemplate(n, u"{{{_text}}}", u"<table {{{tableattributes}}}>{{{header}}}<tr {{{attributes}}}>",
                                     u"</tr></table>{{{detail}}}")
                      : MakeTemplate(n, u"{{{_text}}}", u"<tr {{{attributes}}}>", u"</tr>");
    else
      *slot = details ? MakeTemplate(n, u"{{{_text}}}", u"<table {{{tableattributes}}}><tr {{{attributes}}}>", u"</tr></table>")
                      : MakeTemplate(n, u"{{{_text}}}", u"<tr {{{attributes}}}>", u"</tr>");
  }
  // A custom template-table is handed the rows and may read their _text, so its presence forces
  // the longer way, which stores that text on the row.
  if (!details && !Definition->FindNode(u"template-table") && !Definition->FindNode(node)) {
    // The default row template of a table without details, written
    // directly (no template reads the row's texts afterwards).
    return u"<tr " + RowAttrs + u">" + Cells + u"</tr>";
  }
  ARow->SetAttributeValue(u"_text", Cells);
  ARow->SetAttributeValue(u"tableattributes", TableAttrs);
  ARow->SetAttributeValue(u"attributes", RowAttrs);
  ARow->SetAttributeValue(u"detail", DetailHtml);
  // NoHeader was settled earlier in Render, so the header is repeated above each row only when the
  // metadata asked for it.
  if (details && !NoHeader) ARow->SetAttributeValue(u"header", BuildHeader());
  THtTemplate& t = **slot;
  t.SetVariable(u".", ARow);
  t.SetVariable(u"row", ARow);
  t.SetVariable(u"group", GroupNode.get());
  const WString result = t.Render();
  // _text first held the cells as input and now holds the finished row, ready for a table template
  // that goes through the rows.
  ARow->SetAttributeValue(u"_text", result);
  return result;
}

WString TDatapacketProcessor::WrapTable(const WString& Body, const WString& TableAttrs, const WString& Header,
                                        const WString& Footer) {
  if (!RowData) return {};
  // The default template without details gives this text; building it
  // directly spares copying a large body through the template's values.
  if (!Definition->FindNode(u"template-table") && Details.empty())
    return u"<table " + TableAttrs + u"><thead>" + Header + u"</thead>\r\n<tbody>" + Body + u"</tbody>\r\n<tfoot>" +
           Footer + u"</tfoot></table>";
  // The parts are passed as attributes of the row container, which is also the template's "."
  // object.
  RowData->SetAttributeValue(u"body", Body);
  RowData->SetAttributeValue(u"header", Header);
  RowData->SetAttributeValue(u"footer", Footer);
  RowData->SetAttributeValue(u"attributes", TableAttrs);
  THtTemplate& t = *TableTemplate;
  THtXMLNode* master = nullptr;
  // The master's current row is looked up only while its index is within range; otherwise the
  // template receives a null master.
  if (Master && Master->RowData && Master->RowIndex < Master->RowCount()) master = Master->Row(Master->RowIndex);
  t.SetVariable(u"master", master);
  t.SetVariable(u".", RowData);
  t.SetVariable(u"rows", RowData);
  t.SetVariable(u"fields", Fields);
  return t.Render();
}

}  // namespace ht
