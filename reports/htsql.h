// Data adapters: they turn a query into a data packet, the one XML shape in
// which tabular data travels through reports:
//
//   <DATAPACKET><METADATA><FIELDS><FIELD name= caption= type=/>...</FIELDS>
//   </METADATA><ROWDATA><R ROW="0" field="value" .../>...</ROWDATA></DATAPACKET>
//
// A null or empty value leaves its attribute out. The engine's attribute
// lists keep attributes sorted by name, so a row's attributes are read back
// in name order, not in field order.
//
// THtSQLAdapter converts any THtDataSet (our small data-set interface) into a
// packet; THtSQLiteAdapter runs queries on SQLite, the embedded default
// database; THtDirectoryAdapter lists folder entries below the reports' base
// folder; THtXMLAdapter selects nodes of XML objects a report registered.
//
// Queries take values only as bound parameters (":name"); a query text that
// holds a template placeholder ("{{") is refused by every adapter, and values
// are never pasted into SQL text.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/htutils_base.h"
#include "base/htutils_dates.h"
#include "markup/htxml.h"

struct sqlite3;

namespace ht {

// ---------------------------------------------------------------------------
// Data sets
// ---------------------------------------------------------------------------

#define HT_FIELD_TYPE(X)                                                                     \
  X(ftUnknown) X(ftString) X(ftSmallint) X(ftInteger) X(ftWord) X(ftBoolean) X(ftFloat)      \
  X(ftCurrency) X(ftBCD) X(ftDate) X(ftTime) X(ftDateTime) X(ftBytes) X(ftVarBytes)          \
  X(ftAutoInc) X(ftBlob) X(ftMemo) X(ftGraphic) X(ftFmtMemo) X(ftFixedChar) X(ftWideString) \
  X(ftLargeint) X(ftOraBlob) X(ftVariant) X(ftGuid) X(ftTimeStamp) X(ftWideMemo)
HT_DEFINE_ENUM(THtFieldType, uint8_t, HT_FIELD_TYPE)
#undef HT_FIELD_TYPE

// The "type" text of a FIELD for a column type.
std::string_view FieldTypeName(THtFieldType Type);

// A result set positioned on one row at a time. Columns are 0-based.
class THtDataSet {
 public:
  virtual ~THtDataSet() = default;
  virtual bool Active() const { return true; }
  virtual int32_t FieldCount() const = 0;
  virtual WString FieldName(int32_t Field) const = 0;
  // The display label; empty when none is set.
  virtual WString DisplayLabel(int32_t /*Field*/) const { return {}; }
  virtual THtFieldType FieldType(int32_t Field) const = 0;
  virtual bool IsNull(int32_t Field) const = 0;
  // The column's own text form.
  virtual WString AsText(int32_t Field) const = 0;
  virtual int32_t AsInteger(int32_t Field) const;
  // Raises EConvertError for a text that is no date.
  virtual TDateTime AsDateTime(int32_t Field) const;
  // The raw bytes of a blob column (its text as UTF-8 here).
  virtual std::string AsBytes(int32_t Field) const { return WideToUtf8(AsText(Field)); }
  virtual bool Bof() const = 0;
  virtual bool Eof() const = 0;
  virtual void First() = 0;
  virtual void Next() = 0;
};

// A query parameter value; an empty Name binds by position (1-based order).
using THtVariant = std::variant<std::monostate, int64_t, double, WString>;
struct THtSQLParam {
  std::string Name;
  THtVariant Value;
};
using THtSQLParams = std::vector<THtSQLParam>;

// Collects the ":name" parameters of a query text, lower-cased, in order
// (duplicates kept). Tokens are cut at " ,.+-*/<>=?()[]", CR and LF; text in
// single or double quotes and comments ("--" to the line end, "/*" to "*/")
// hold no parameters.
void ExtractParamNames(WStringView Text, std::vector<std::string>& List);

// ---------------------------------------------------------------------------
// THtSQLAdapter
// ---------------------------------------------------------------------------

class THtSQLAdapter;
using THtSQLAdapterClass = THtClassRef<THtSQLAdapter>;

class THtSQLAdapter {
 public:
  THtSQLAdapter();
  virtual ~THtSQLAdapter();
  THtSQLAdapter(const THtSQLAdapter&) = delete;
  THtSQLAdapter& operator=(const THtSQLAdapter&) = delete;

  static const THtSQLAdapterClass& ClassInfo();
  virtual const THtSQLAdapterClass& ClassType() const { return ClassInfo(); }

  // Gives the text of a blob column (the Base64 form of its bytes here).
  std::function<void(THtDataSet& DataSet, int32_t Field, WString& Text)> OnFieldToText;
  // Run through NotifyThread while a packet grows: the rows FirstIndex ..
  // LastIndex of RowData are new.
  std::function<void(THtSQLAdapter& Sender, THtXMLNode* RowData, int32_t FirstIndex, int32_t LastIndex, int32_t)>
      OnRowsAdded;
  bool IncludeEmptyValues = false;
  bool CaseSensitiveNames = false;
  std::unique_ptr<THtDataSet> DataSet;
  std::function<void(THtXMLNode* RowData, THtSQLAdapter& Sender)> OnRow;
  THtXMLNode* RowData = nullptr;
  // Runs a callback on the main thread and waits for it; empty: no
  // rows-added notifications.
  std::function<void(const std::function<void()>&)> NotifyThread;
  int32_t RowsNotified = 0;
  int32_t ProgressStep = 0;
  int32_t MaxCount = 0;

  virtual void FieldToText(THtDataSet& DataSet, int32_t Field, WString& Text);
  // Opens the query with Params bound; may reuse Current. Null or an
  // inactive set means no result. Raises EAbstractError here.
  virtual std::unique_ptr<THtDataSet> OpenDataSet(WStringView SQL, const THtSQLParams& Params,
                                                  std::unique_ptr<THtDataSet> Current);
  virtual void FreeDataSet(std::unique_ptr<THtDataSet> DataSet);
  // The packet of the query (owned by the caller), or null. Raises
  // EHtReportException for a query text holding "{{".
  virtual std::unique_ptr<THtXMLNode> Query(WStringView SQL, const THtSQLParams& Params = {});
  // The first column's text of the first row; empty without one.
  virtual WString QueryValue(WStringView SQL, const THtSQLParams& Params = {});
  virtual void AfterQuery() {}

  // Converts the rows of an open data set from its current position (all
  // when MaxCount <= 0). Raises ETooManyFields "Too many fields in dataset"
  // beyond 256 columns.
  std::unique_ptr<THtXMLNode> DataSetToPacket(THtDataSet& DataSet, int32_t MaxCount);

 protected:
  static void CheckQueryText(WStringView SQL);

 private:
  void NotifyRowsAdded();
};

// Registry of adapter classes by type name (ASCII case ignored). Thread-safe.
void RegisterAdapterClass(std::string_view Name, const THtSQLAdapterClass* AdapterClass);
const THtSQLAdapterClass* FindAdapterClass(std::string_view Name);
// "directory", "xml", "json" and "sqlite".
void RegisterStandardAdapters();
void ClearAdapterClasses();

// ---------------------------------------------------------------------------
// SQLite
// ---------------------------------------------------------------------------

class THtSQLiteAdapter : public THtSQLAdapter {
 public:
  THtSQLiteAdapter() = default;
  ~THtSQLiteAdapter() override;
  static const THtSQLAdapterClass& ClassInfo();
  const THtSQLAdapterClass& ClassType() const override { return ClassInfo(); }

  // Opens a database file, read-only unless ReadOnly is false. Raises
  // EHtReportException with SQLite's message on failure.
  void Open(const std::string& FileName, bool ReadOnly = true);
  // Uses a connection the host owns (it must outlive the adapter).
  void UseConnection(sqlite3* Connection);
  sqlite3* Connection() const { return db_; }

  // One statement per query; its parameters are bound from Params (by name
  // when a parameter has one, else by position). A parameter the query
  // names but Params lacks stays null. Raises EHtReportException for SQL
  // errors, for more than one statement and for a parameter name the query
  // does not have.
  std::unique_ptr<THtDataSet> OpenDataSet(WStringView SQL, const THtSQLParams& Params,
                                          std::unique_ptr<THtDataSet> Current) override;
  void FreeDataSet(std::unique_ptr<THtDataSet> DataSet) override;

 private:
  void Close();
  sqlite3* db_ = nullptr;
  bool ownsDb_ = false;
};

// ---------------------------------------------------------------------------
// Folder listing
// ---------------------------------------------------------------------------

class THtDirectoryAdapter : public THtSQLAdapter {
 public:
  static const THtSQLAdapterClass& ClassInfo();
  const THtSQLAdapterClass& ClassType() const override { return ClassInfo(); }
  // Mask: a path relative to the reports' base folder whose last part may
  // hold "*" and "?" ("docs/*.txt"). Lists the matching entries, files
  // before folders, names descending within each group. Raises what
  // ResolveReportPath raises.
  std::unique_ptr<THtXMLNode> Query(WStringView Mask, const THtSQLParams& Params = {}) override;
};

// ---------------------------------------------------------------------------
// XML objects
// ---------------------------------------------------------------------------

// What the XML adapter reads of its report: the registered XML objects and
// the context node.
class IHtXMLDataSource {
 public:
  virtual ~IHtXMLDataSource() = default;
  // The variable Name (ignoring case), or null.
  virtual THtXMLNode* FindVariable(WStringView Name) = 0;
  virtual THtXMLNode* ContextNode() = 0;
};

class THtXMLAdapter : public THtSQLAdapter {
 public:
  THtXMLAdapter() { CaseSensitiveNames = true; }
  static const THtSQLAdapterClass& ClassInfo();
  const THtSQLAdapterClass& ClassType() const override { return ClassInfo(); }

  IHtXMLDataSource* Report = nullptr;
  // With Path "current/...", the node the first parameter names.
  THtXMLNode* CurrentNode = nullptr;

  // Path: a variable name, optionally followed by "/" and an XPath. A
  // packet with copies of the selected nodes, or null without a base node.
  std::unique_ptr<THtXMLNode> Query(WStringView Path, const THtSQLParams& Params = {}) override;
};

}  // namespace ht
