// The SQLite adapter: one prepared statement per query, values bound as
// parameters, rows read forward.
#include <sqlite3.h>

#include <cstring>

#include "base/htutils_text.h"
#include "reports/htsql.h"

namespace ht {

namespace {

// Call this right after the failing call, because a later call on the same connection can replace
// the message.
[[noreturn]] void RaiseSQLite(sqlite3* db, std::string_view what) {
  HtRaise<EHtReportException>("{}: {}", what, db ? sqlite3_errmsg(db) : "no database");
}

// The search is case-sensitive, so the caller passes upper-case text and an upper-case word.
bool Contains(const std::string& upper, const char* word) { return upper.find(word) != std::string::npos; }

// The column type from the declared type, as SQLite's own affinity rules
// read it; an expression column (no declared type) takes the storage class
// of its first value.
THtFieldType TypeOf(sqlite3_stmt* stmt, int col, bool hasRow) {
  using enum THtFieldType;
  const char* decl = sqlite3_column_decltype(stmt, col);
  if (!decl) {
    if (!hasRow) return ftString;
    // A storage class can be read only while the statement stands on a row, hence the hasRow test
    // above. A null first value falls to the default, ftString.
    switch (sqlite3_column_type(stmt, col)) {
      case SQLITE_INTEGER: return ftLargeint;
      case SQLITE_FLOAT: return ftFloat;
      case SQLITE_BLOB: return ftBlob;
      default: return ftString;
    }
  }
  std::string d(decl);
  for (char& c : d)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  // The order of these tests matters because they search for substrings. DATETIME contains both
  // DATE and TIME, and TIMESTAMP contains TIME, so the longer words come first. "DECIMAL(10,2)"
  // passes all the earlier tests and ends as ftBCD.
  if (Contains(d, "BOOL")) return ftBoolean;
  if (Contains(d, "DATETIME")) return ftDateTime;
  if (Contains(d, "TIMESTAMP")) return ftTimeStamp;
  if (Contains(d, "DATE")) return ftDate;
  if (Contains(d, "TIME")) return ftTime;
  if (Contains(d, "INT")) return ftLargeint;
  if (Contains(d, "CHAR") || Contains(d, "CLOB") || Contains(d, "TEXT")) return ftString;
  if (Contains(d, "BLOB")) return ftBlob;
  if (Contains(d, "REAL") || Contains(d, "FLOA") || Contains(d, "DOUB")) return ftFloat;
  if (Contains(d, "DEC") || Contains(d, "NUM")) return ftBCD;
  return ftString;
}

// Owns its statement and finalizes it on destruction, so a set must be destroyed before its
// connection is closed. After construction it stands on the first row, or at Eof when there is
// none.
class THtSQLiteDataSet : public THtDataSet {
 public:
  THtSQLiteDataSet(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {
    // The first step comes before the column loop because TypeOf needs a current row for
    // expression columns. If it raises, the destructor does not run and the statement still
    // belongs to the caller.
    Step();
    const int n = sqlite3_column_count(stmt_);
    for (int c = 0; c < n; ++c) {
      const char* name = sqlite3_column_name(stmt_, c);
      names_.push_back(Utf8ToWide(name ? name : ""));
      types_.push_back(TypeOf(stmt_, c, !eof_));
    }
  }
  ~THtSQLiteDataSet() override { sqlite3_finalize(stmt_); }

  int32_t FieldCount() const override { return int32_t(names_.size()); }
  WString FieldName(int32_t f) const override { return names_[size_t(f)]; }
  THtFieldType FieldType(int32_t f) const override { return types_[size_t(f)]; }
  // The eof_ test comes first, since column values may not be read without a current row.
  bool IsNull(int32_t f) const override { return eof_ || sqlite3_column_type(stmt_, f) == SQLITE_NULL; }
  WString AsText(int32_t f) const override {
    if (IsNull(f)) return {};
    // The text is fetched before its length because this call may convert the value, and the
    // length must be that of the converted UTF-8 form.
    const unsigned char* text = sqlite3_column_text(stmt_, f);
    const int bytes = sqlite3_column_bytes(stmt_, f);
    return DecodeUTF8(std::string_view(reinterpret_cast<const char*>(text), size_t(bytes)));
  }
  std::string AsBytes(int32_t f) const override {
    if (IsNull(f)) return {};
    const void* blob = sqlite3_column_blob(stmt_, f);
    const int bytes = sqlite3_column_bytes(stmt_, f);
    // SQLite returns a null pointer for a blob of length zero, which becomes an empty string.
    return blob ? std::string(static_cast<const char*>(blob), size_t(bytes)) : std::string();
  }
  // A number is the engine's serial day; text is read as a date.
  TDateTime AsDateTime(int32_t f) const override {
    // The storage class of this row's value decides, not the column type, because SQLite can hold
    // different classes in one column.
    const int t = sqlite3_column_type(stmt_, f);
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) return sqlite3_column_double(stmt_, f);
    return THtDataSet::AsDateTime(f);
  }
  bool Bof() const override { return row_ == 0; }
  bool Eof() const override { return eof_; }
  void First() override {
    // Nothing to do on the first row, nor for an empty set, which also stays at row 0 with eof_
    // set.
    if (row_ == 0) return;
    // A reset keeps the bound parameters, so the next step runs the same query again from its
    // start.
    sqlite3_reset(stmt_);
    row_ = 0;
    eof_ = false;
    Step();
  }
  void Next() override {
    // Stepping a finished statement could start it over, so the end has to be final here.
    if (eof_) return;
    ++row_;
    Step();
  }

 private:
  void Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return;
    // Set before raising, so that after an error the set reads as ended and its columns as null.
    eof_ = true;
    if (rc != SQLITE_DONE) RaiseSQLite(db_, "Query failed");
  }

  sqlite3* db_;
  sqlite3_stmt* stmt_;
  std::vector<WString> names_;
  std::vector<THtFieldType> types_;
  int64_t row_ = 0;
  bool eof_ = false;
};

// The index is 1-based, as SQLite counts parameters. An empty variant (monostate) binds null.
void Bind(sqlite3* db, sqlite3_stmt* stmt, int index, const THtVariant& value) {
  int rc = SQLITE_OK;
  if (std::holds_alternative<int64_t>(value)) {
    rc = sqlite3_bind_int64(stmt, index, std::get<int64_t>(value));
  } else if (std::holds_alternative<double>(value)) {
    rc = sqlite3_bind_double(stmt, index, std::get<double>(value));
  } else if (std::holds_alternative<WString>(value)) {
    const std::string text = WideToUtf8(std::get<WString>(value));
    // The length is in UTF-8 bytes. SQLITE_TRANSIENT makes SQLite take its own copy, which is
    // needed because text is gone before the statement runs.
    rc = sqlite3_bind_text(stmt, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
  } else {
    rc = sqlite3_bind_null(stmt, index);
  }
  if (rc != SQLITE_OK) RaiseSQLite(db, "Cannot bind parameter");
}

}  // namespace

const THtSQLAdapterClass& THtSQLiteAdapter::ClassInfo() {
  static const THtSQLAdapterClass info("THtSQLiteAdapter", &THtSQLAdapter::ClassInfo(),
                                       &HtFactory<THtSQLAdapter, THtSQLiteAdapter>);
  return info;
}

THtSQLiteAdapter::~THtSQLiteAdapter() {
  DataSet.reset();  // its statement goes before the connection
  Close();
}

// Closes only a connection that Open made; one from UseConnection is merely forgotten. Statements
// have to be finalized first, because sqlite3_close refuses a connection that still has some.
void THtSQLiteAdapter::Close() {
  if (db_ && ownsDb_) sqlite3_close(db_);
  db_ = nullptr;
  ownsDb_ = false;
}

// The old connection is closed first, so after a failed open the adapter has no database at all.
// Read-only mode fails for a missing file, while the writable mode creates it.
void THtSQLiteAdapter::Open(const std::string& fileName, bool readOnly) {
  DataSet.reset();
  Close();
  sqlite3* db = nullptr;
  const int flags = readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (sqlite3_open_v2(fileName.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    // The message is copied because its memory belongs to the connection closed on the next line.
    // SQLite usually hands out a connection even when opening fails, and closing a null one does
    // nothing.
    const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    HtRaise<EHtReportException>("Cannot open database {}: {}", fileName, message);
  }
  db_ = db;
  ownsDb_ = true;
}

void THtSQLiteAdapter::UseConnection(sqlite3* connection) {
  DataSet.reset();
  Close();
  db_ = connection;
}

// Compiles the text, binds the parameters and hands the statement to a new data set, which runs it
// to its first row. Errors in running the query can therefore surface here as well as in Next.
std::unique_ptr<THtDataSet> THtSQLiteAdapter::OpenDataSet(WStringView sql, const THtSQLParams& params,
                                                          std::unique_ptr<THtDataSet> current) {
  current.reset();  // a new statement every time
  if (!db_) HtRaise<EHtReportException>("No database is open");
  CheckQueryText(sql);
  const std::string text = WideToUtf8(sql);
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(db_, text.c_str(), int(text.size()), &stmt, &tail) != SQLITE_OK)
    RaiseSQLite(db_, "Invalid query");
  // Finalizes the statement if one of the checks or bindings below raises.
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(stmt, &sqlite3_finalize);
  // SQLite reports success but gives no statement for text that is blank or holds only comments.
  if (!stmt) HtRaise<EHtReportException>("Empty query");
  // The tail is what follows the first statement: "SELECT 1; SELECT 2" leaves " SELECT 2" and is
  // refused, while blanks after the semicolon pass.
  if (tail && !BlankAnsiString(std::string_view(tail, size_t(text.c_str() + text.size() - tail))))
    HtRaise<EHtReportException>("Only one statement per query is allowed");
  int position = 0;
  for (const THtSQLParam& p : params) {
    int index = 0;
    if (p.Name.empty()) {
      // Only unnamed parameters advance the position, so for an unnamed, a named and another
      // unnamed one the unnamed take 1 and 2.
      index = ++position;
      if (index > sqlite3_bind_parameter_count(stmt)) HtRaise<EHtReportException>("Too many query parameters");
    } else {
      // SQLite's parameter names include their prefix, so "id" is looked up as ":id" while "@id"
      // stays as given.
      const std::string name = (p.Name[0] == ':' || p.Name[0] == '@' || p.Name[0] == '$') ? p.Name : ":" + p.Name;
      // An exact match wins over one that differs in case, which matters when a query holds both
      // ":id" and ":ID".
      index = sqlite3_bind_parameter_index(stmt, name.c_str());
      // Parameter names are matched ignoring ASCII case (the names taken
      // from a query text come lower-cased).
      for (int i = 1; index == 0 && i <= sqlite3_bind_parameter_count(stmt); ++i) {
        const char* other = sqlite3_bind_parameter_name(stmt, i);
        if (other && AsciiEqualsIgnoreCase(std::string_view(other), std::string_view(name))) index = i;
      }
      if (index == 0) HtRaise<EHtReportException>("Unknown query parameter {}", p.Name);
    }
    // When two entries resolve to the same index, the later value replaces the earlier one.
    Bind(db_, stmt, index, p.Value);
  }
  auto dataSet = std::make_unique<THtSQLiteDataSet>(db_, stmt);
  // Released only once the data set exists. If its constructor raises, the guard still finalizes
  // the statement; afterwards the set alone does so.
  guard.release();
  return dataSet;
}

void THtSQLiteAdapter::FreeDataSet(std::unique_ptr<THtDataSet> dataSet) { dataSet.reset(); }

}  // namespace ht
