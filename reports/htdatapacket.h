// Data-packet tables: the "datapacket" element of report documents. Its
// content is a small XML definition (metadata with fields, a query or inline
// rows, templates, nested details); when the report is written out the
// element replaces itself by the HTML table that the definition produces.
//
// TDatapacketProcessor does the work for one table: it reads the definition
// (htdatapacket.cpp), fetches and prepares the rows (filter, script, computed
// fields, cross-table transform, order, row limit), computes group and grand
// totals as extra rows (htdatapacket_totals.cpp), pivots rows into columns
// (htdatapacket_cross.cpp) and renders the table through templates whose
// default texts give fixed markup (htdatapacket_render.cpp).
//
// The definition, its templates and expressions are report text and so
// trusted; row values come from data and are escaped wherever they are
// written unless the author marked a field html="true".
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/htutils_base.h"
#include "markup/htmlpars_node.h"
#include "markup/htxml.h"

namespace ht {

class THtTemplate;
class THtSQLAdapter;
class THtReportDocument;
class TExVariable;
class THtScriptParser;
class TDatapacketProcessor;

// Columns a table may have (the per-column rowspan counters are sized by it).
constexpr int32_t kDatapacketMaxFields = 513;
// Dimensions of a cross table's column list.
constexpr int32_t kCrossTabMaxDimensions = 11;
// Columns a cross table may generate (range width or product of dimension
// sizes); more is refused with a clear error instead of a runaway table.
constexpr int64_t kCrossTabMaxColumns = 4096;

class TDatapacketElement : public THtmlNode {
  HT_DECLARE_NODE_CLASS(TDatapacketElement)
 public:
  bool Generated = false;
  void WriteHTML(TFastString& Out) override;
  // Builds the table and makes it the element's content.
  virtual void GenerateContent();
};

// Running totals of one field.
struct TTotalRec {
  bool IsText = false;
  bool IsTime = false;
  long double Max = 0, Min = 0, Sum = 0, RoundedSum = 0;
  // Distinct non-empty values seen (upper-cased keys: compared ignoring case).
  std::unordered_set<WString> Distinct;
};
using TTotalRecs = std::vector<TTotalRec>;

class TTotalList : public THtObject {
 public:
  explicit TTotalList(TDatapacketProcessor* AProcessor) : Processor(AProcessor) {}
  static const THtClassInfo& ClassInfo();

  void Prepare(THtXMLNode* AFields, THtXMLNode* ARows, const std::vector<WString>* AGroupFields,
               THtXMLNode* AMetadata);
  void Compute(THtXMLNode* AFields, THtXMLNode* ARows, const std::vector<WString>* AGroupFields,
               THtXMLNode* AMetadata);
  WString GroupKey(int32_t Index) const;
  void Accumulate(int32_t Index);
  void ResetGroup();
  int32_t InsertTotalRows(int32_t Index, const WString& KindAttr, const WString& RowType);
  long double GetTotal(int32_t FieldIndex, const WString& Kind) const;

  TTotalRecs GroupRecs, AllRecs;
  bool CurrentIsAll = false;  // CurrentRecs is AllRecs
  THtXMLNode* Fields = nullptr;
  THtXMLNode* Rows = nullptr;
  THtXMLNode* Metadata = nullptr;
  int32_t GroupCount = 0;
  int32_t AllCount = 0;
  std::vector<WString> GroupFields;
  bool HasGroups = false;
  bool HasTotals = false;
  bool First = true;
  TDatapacketProcessor* Processor = nullptr;

  TTotalRecs& CurrentRecs() { return CurrentIsAll ? AllRecs : GroupRecs; }
  const TTotalRecs& CurrentRecs() const { return CurrentIsAll ? AllRecs : GroupRecs; }
};

struct TDatapacketFieldInfo {
  WString Name;
  WString Path;
  bool HasPrecision = false;
  int32_t Precision = 0;
};

class TDatapacketProcessor {
 public:
  TDatapacketProcessor();
  ~TDatapacketProcessor();
  TDatapacketProcessor(const TDatapacketProcessor&) = delete;
  TDatapacketProcessor& operator=(const TDatapacketProcessor&) = delete;

  // ---- Definition and data (htdatapacket.cpp) ----
  // Reads the definition Text (XML) for the element Element (whose root is
  // the report); without a master the rows are fetched at once.
  void LoadDefinition(THtNode* Element, const WString& Text);
  void FetchData();
  WString GetFieldValue(THtNode* Row, int32_t I) const;
  // A definition attribute's value: text beginning with "=" is a script
  // expression evaluated over Row; anything else is returned unchanged.
  WString Evaluate(const WString& Text, THtNode* Row);
  // Answers the variables of the processor's expressions (see the .cpp).
  void GetVariable(TExVariable& Variable);
  void BuildFieldInfo();
  void ComputeFields();
  void LimitRows(int32_t MaxCount);
  int32_t FieldCount() const;
  THtXMLNode* Field(int32_t I) const;
  int32_t RowCount() const;
  THtXMLNode* Row(int32_t I) const;
  THtReportDocument* ReportDocument() const;

  // ---- Rendering (htdatapacket_render.cpp) ----
  WString Render();
  WString BuildHeader();
  void RenderCells(THtXMLNode* ARow, const WString& DetailHtml, WString& RowAttributes, WString& Cells);
  WString RenderCell(THtXMLNode* AField, const WString& Tmpl, const WString& Value, const WString& Name,
                     THtXMLNode* ARow, const WString& DetailHtml, const WString& CellAttributes);
  // Substitutes "@attr@" (row values, escaped unless EscapeValues is off),
  // "#" (Value) and "@FIELD@" (Name) in Tmpl.
  WString ApplyFieldTemplate(const WString& Tmpl, THtNode* ARow, const WString& Name, const WString& Value,
                             bool EscapeValues = true);
  WString WrapRow(const WString& Cells, THtXMLNode* ARow, const WString& TableAttrs, const WString& RowAttrs,
                  const WString& DetailHtml, bool IsGroupRow, bool IsGroupTotals);
  WString WrapTable(const WString& Body, const WString& TableAttrs, const WString& Header, const WString& Footer);
  std::unique_ptr<THtTemplate> MakeTemplate(THtXMLNode* Node, const WString& Default, const WString& Prefix,
                                            const WString& Suffix);

  // ---- Groups and totals (htdatapacket_totals.cpp) ----
  void BuildTotals();
  WString RenderGroupRow(THtXMLNode* ARow);

  // ---- Cross tables (htdatapacket_cross.cpp) ----
  void Transform();
  void CrossTabRange(int64_t N, int64_t M);
  void CrossTab(const WString& Dims);

  std::unique_ptr<std::vector<WString>> GroupFields;
  WString CurrentGroupKey;
  std::unique_ptr<THtXMLNode> GroupNode;
  THtXMLNode* ExprRow = nullptr;
  std::array<int32_t, kDatapacketMaxFields> RowSpans{};
  THtSQLAdapter* Adapter = nullptr;
  std::vector<TDatapacketFieldInfo> FieldInfo;
  bool Minimize = false;
  bool VariableRegistered = false;
  std::unique_ptr<THtXMLNode> OwnedDefinition;
  THtXMLNode* Definition = nullptr;
  THtXMLNode* RowData = nullptr;
  std::unique_ptr<THtXMLNode> OwnedRowData;  // rows not inside Definition
  THtXMLNode* Metadata = nullptr;
  THtXMLNode* Fields = nullptr;
  TDatapacketProcessor* Master = nullptr;
  std::vector<std::unique_ptr<TDatapacketProcessor>> Details;
  THtXMLNode* CurrentRow = nullptr;
  THtXMLNode* CurrentField = nullptr;
  THtNode* Report = nullptr;
  bool NoHeader = false;
  int32_t RowIndex = 0;
  std::unique_ptr<THtTemplate> TableTemplate, RowTemplate, GroupRowTemplate, GroupTotalsTemplate;
  std::unique_ptr<TTotalList> TotalList;

 private:
  // Cells whose value GetVariable gave (they are answered again on every
  // read, so a compiled expression sees the current row).
  std::unordered_set<TExVariable*> answered_;
  // Cell templates by field, made on first use.
  std::unordered_map<THtXMLNode*, std::unique_ptr<THtTemplate>> cellTemplates_;
  void AddStandardVariables(THtScriptParser& Parser);
  void RegisterTotals(THtScriptParser& Parser);
};

// Registers the report tag "datapacket".
void RegisterDatapacketTag();

// Cell value conversions: "yyyy-mm-dd hh:nn:ss" / "dd.mm.yyyy hh:nn:ss"
// date-times and H:MM[:SS] durations (days); hours beyond a day written
// whole ("36:00:00").
double ParseDateTimeText(const WString& S);
WString FormatHours(double X);
// Number texts for SVG output: "." separator, trailing zeros dropped;
// FloatToCoord keeps two fraction digits and ends with a blank, FloatToStr1
// keeps one.
std::string FloatToCoord(float Value);
std::string FloatToStr1(float Value);
// A number read without locale ("," also accepted as the point); invalid
// text gives 0.
double DatapacketNumber(WStringView S);
// The platform's default float text (shortest form, "." separator).
WString DefaultFloatText(double X);

}  // namespace ht
