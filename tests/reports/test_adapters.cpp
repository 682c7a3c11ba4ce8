/*
 * Checks how report adapters turn a query into a DATAPACKET tree, with field descriptions under
 * METADATA and one node per record under ROWDATA. Parameter scanning and the adapter registry come
 * first, then SQLite against an in-memory database, the shared data set conversion against a
 * hand-made data set, and finally the folder and XML adapters. Most checks compare the serialized
 * XML, so attribute order and omitted nulls are part of what is tested. Adapters borrow
 * connections and XML sources, which must therefore outlive their use, while the caller owns the
 * packet that Query returns.
 */
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "reports/htreports_files.h"
#include "reports/htreports_unit.h"
#include "reports/htsql.h"

namespace ht {
namespace {

// A null node becomes the text "(null)", so a missing node shows up as a failed comparison and not
// as a crash.
std::string XML(const THtXMLNode* node) { return node ? WideToUtf8(node->GetXML()) : "(null)"; }

// Names come back in lower case, in order of appearance and with repeats kept: :A used twice gives
// "a" twice. Text in single or double quotes and in both comment styles is skipped, a doubled
// quote does not end a string, and an unterminated quote hides everything after it. A colon
// followed by a space names nothing.
TEST(ExtractParamNames, TokensQuotesAndComments) {
  struct Case {
    const char* sql;
    std::vector<std::string> names;
  } cases[] = {
      {"select * from t where a=:A and b>:b2 or c in (:c,:A)", {"a", "b2", "c", "a"}},
      {"where x = ' :notme ' and y = \":nor_me\" and z=:z", {"z"}},
      {"where x = ':a'':b' and y=:y -- :comment\n and w=:w /* :block */", {"y", "w"}},
      {"a: b :c :  [d]", {"c"}},
      {"where x=:x\r\nand y=:y", {"x", "y"}},
      {"unterminated ':x", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names;
    ExtractParamNames(Utf8ToWide(c.sql), names);
    EXPECT_EQ(names, c.names) << c.sql;
  }
}

TEST(AdapterRegistry, NamesIgnoreCaseAndReplace) {
  HtInitialize(nullptr, {&HtReportsUnit()});
  EXPECT_EQ(FindAdapterClass("DIRECTORY"), &THtDirectoryAdapter::ClassInfo());
  // The name "json" leads to the same class as "xml".
  EXPECT_EQ(FindAdapterClass("Json"), &THtXMLAdapter::ClassInfo());
  EXPECT_EQ(FindAdapterClass("SQLite"), &THtSQLiteAdapter::ClassInfo());
  EXPECT_EQ(FindAdapterClass("nosuch"), nullptr);
  // Registering a known name again, in whatever case, replaces the class instead of adding a
  // second entry.
  RegisterAdapterClass("Directory", &THtSQLiteAdapter::ClassInfo());
  EXPECT_EQ(FindAdapterClass("directory"), &THtSQLiteAdapter::ClassInfo());
  auto adapter = FindAdapterClass("xml")->Create();
  EXPECT_TRUE(adapter->CaseSensitiveNames);
  HtFinalize();
  // The registrations last only until HtFinalize, so lookups need an initialized reports unit.
  EXPECT_EQ(FindAdapterClass("xml"), nullptr);
}

// ---------------------------------------------------------------------------
// SQLite
// ---------------------------------------------------------------------------

class SQLite : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    // The declared column types matter, since the packet's field types are derived from them. A
    // decimal column is there to show that it is reported as a string, and its value '3,5' is no
    // number to SQLite, so it stays text.
    Exec("create table t (id integer, name text, price real, born date, seen datetime, pic blob, amount decimal)");
    Exec("insert into t values (1, 'one', 3.5, '2024-01-31', '2024-01-31 06:30:00', x'414243', '3,5')");
    // The number 0.25 in the datetime column is a quarter of a day, that is 06:00:00 without a
    // date.
    Exec("insert into t values (2, null, null, null, 0.25, null, null)");
    Exec("create table n (v integer)");
    for (int i = 0; i < 10; ++i) Exec("insert into n values (" + std::to_string(i) + ")");
    adapter_.UseConnection(db_);
  }
  void TearDown() override {
    // The adapter is a member and outlives this method, so it has to let go of the connection
    // before the connection is closed.
    adapter_.UseConnection(nullptr);
    sqlite3_close(db_);
  }
  // ASSERT_EQ returns from Exec only, not from its caller, so a failed statement is reported but
  // the calling code goes on.
  void Exec(const std::string& sql) { ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql; }

  sqlite3* db_ = nullptr;
  THtSQLiteAdapter adapter_;
};

// Attributes appear in sorted order, not in the order of the select list. Null columns are left
// out, which is why the second record has only ROW, id and seen. Blob bytes are written as Base64,
// three bytes giving the four characters QUJD.
TEST_F(SQLite, PacketOfAQuery) {
  auto packet = adapter_.Query(u"select id, name, price, born, seen, pic, amount from t order by id");
  EXPECT_EQ(XML(packet.get()),
            "<DATAPACKET><METADATA><FIELDS>"
            "<FIELD caption=\"id\" name=\"id\" type=\"integer\"/>"
            "<FIELD caption=\"name\" name=\"name\" type=\"string\"/>"
            "<FIELD caption=\"price\" name=\"price\" type=\"float\"/>"
            "<FIELD caption=\"born\" name=\"born\" type=\"date\"/>"
            "<FIELD caption=\"seen\" name=\"seen\" type=\"datetime\"/>"
            "<FIELD caption=\"pic\" name=\"pic\" type=\"blob\"/>"
            "<FIELD caption=\"amount\" name=\"amount\" type=\"string\"/>"
            "</FIELDS></METADATA><ROWDATA>"
            "<R ROW=\"0\" amount=\"3,5\" born=\"2024-01-31\" id=\"1\" name=\"one\" pic=\"QUJD\" price=\"3.5\" "
            "seen=\"2024-01-31 06:30:00\"/>"
            "<R ROW=\"1\" id=\"2\" seen=\"06:00:00\"/>"
            "</ROWDATA></DATAPACKET>");
  // RowData points into the returned packet, so it is valid only as long as that packet lives.
  EXPECT_EQ(adapter_.RowData, packet->FindNode(u"ROWDATA"));
}

TEST_F(SQLite, EmptyResultNullRowAndMaxCount) {
  // A query without records still describes its fields, so a report can build its header from an
  // empty result.
  auto empty = adapter_.Query(u"select id, name from t where id > 100");
  EXPECT_EQ(XML(empty.get()),
            "<DATAPACKET><METADATA><FIELDS><FIELD caption=\"id\" name=\"id\" type=\"integer\"/>"
            "<FIELD caption=\"name\" name=\"name\" type=\"string\"/></FIELDS></METADATA><ROWDATA/></DATAPACKET>");
  auto nulls = adapter_.Query(u"select name, price from t where id = 2");
  EXPECT_EQ(XML(nulls->FindNode(u"ROWDATA")), "<ROWDATA><R ROW=\"0\"/></ROWDATA>");
  // With this flag a null is written as an empty attribute. The setting stays on the adapter for
  // later queries, so the default behaviour has to be checked before this line.
  adapter_.IncludeEmptyValues = true;
  nulls = adapter_.Query(u"select name from t where id = 2");
  EXPECT_EQ(XML(nulls->FindNode(u"ROWDATA")), "<ROWDATA><R ROW=\"0\" name=\"\"/></ROWDATA>");
  // The table holds 0 to 9; the conversion stops after three records, ROW 0 to 2.
  adapter_.MaxCount = 3;
  auto three = adapter_.Query(u"select v from n order by v");
  EXPECT_EQ(XML(three->FindNode(u"ROWDATA")),
            "<ROWDATA><R ROW=\"0\" v=\"0\"/><R ROW=\"1\" v=\"1\"/><R ROW=\"2\" v=\"2\"/></ROWDATA>");
}

TEST_F(SQLite, ColumnLimit) {
  // Builds a select of n columns, c0 to c(n-1). The first is written apart because it takes no
  // comma.
  auto select = [](int n) {
    std::string sql = "select 1 as c0";
    for (int i = 1; i < n; ++i) sql += ", 1 as c" + std::to_string(i);
    return Utf8ToWide(sql);
  };
  auto ok = adapter_.Query(select(256));
  EXPECT_EQ(ok->FindNode(u"METADATA/FIELDS")->GetCount(), 256);
  try {
    // 256 columns is the last accepted count. The try block is used so that the message can be
    // compared too; FAIL is reached only if nothing was thrown.
    adapter_.Query(select(257));
    FAIL() << "257 columns converted";
  } catch (const ETooManyFields& e) {
    EXPECT_STREQ(e.what(), "Too many fields in dataset");
  }
}

// Values reach SQLite only as bound parameters; the query text is never
// built from data.
TEST_F(SQLite, ParametersAreBoundNeverPasted) {
  // Pasted into the query, this value would make the condition true for both records; bound as a
  // parameter, it is just a name that no record has.
  THtSQLParams hostile{{"name", WString(u"one' or '1'='1")}};
  auto none = adapter_.Query(u"select id from t where name = :name", hostile);
  EXPECT_EQ(none->FindNode(u"ROWDATA")->GetCount(), 0);
  auto one = adapter_.Query(u"select id from t where name = :name", {{"name", WString(u"one")}});
  EXPECT_EQ(one->FindNode(u"ROWDATA")->GetCount(), 1);
  // A parameter with an empty name fills the query's placeholder, whatever that is called.
  EXPECT_EQ(adapter_.QueryValue(u"select name from t where id = :a", {{"", int64_t(1)}}), u"one");
  // No record gives an empty string, not an error.
  EXPECT_EQ(adapter_.QueryValue(u"select name from t where id = 99"), u"");
  // The name may carry its leading colon. The value is bound as a floating-point number, hence
  // "5.0" and not "5".
  EXPECT_EQ(adapter_.QueryValue(u"select :x * 2", {{":x", 2.5}}), u"5.0");
  // Placeholders, a second statement, unknown parameters and bad SQL.
  EXPECT_THROW(adapter_.Query(u"select id from t where name = '{{name}}'"), EHtReportException);
  EXPECT_THROW(adapter_.QueryValue(u"select {{{name}}}"), EHtReportException);
  EXPECT_THROW(adapter_.Query(u"select 1; drop table t"), EHtReportException);
  EXPECT_THROW(adapter_.Query(u"select :a", {{"b", int64_t(1)}}), EHtReportException);
  EXPECT_THROW(adapter_.Query(u"select * from nosuch"), EHtReportException);
  // Still two records, which shows that the drop statement above was rejected without being run.
  EXPECT_EQ(adapter_.QueryValue(u"select count(*) from t"), u"2");
}

// Columns of one name (or named ROW) do not give a row one attribute twice.
TEST_F(SQLite, RepeatedColumnNamesStayWellFormed) {
  // The later column wins: a is 2, not 1, and the column named ROW replaces the record number 0
  // with 3.
  auto packet = adapter_.Query(u"select 1 as a, 2 as a, 3 as ROW");
  EXPECT_EQ(XML(packet->FindNode(u"ROWDATA")), "<ROWDATA><R ROW=\"3\" a=\"2\"/></ROWDATA>");
  EXPECT_NO_THROW(THtXMLNode::CreateXML(packet->GetXML()));
}

TEST_F(SQLite, FilesOpenReadOnly) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "ht_sqlite_test.db";
  // A file left by an interrupted run would make the create statement below fail.
  std::filesystem::remove(file);
  {
    // The writer is confined to this block, so it is destroyed before the reader opens the file.
    THtSQLiteAdapter writer;
    // Passing false asks for a writable database and creates the file; without that argument, as
    // for the reader below, it is opened read-only.
    writer.Open(file.string(), false);
    ASSERT_EQ(sqlite3_exec(writer.Connection(), "create table a (x); insert into a values (7)", nullptr, nullptr, nullptr),
              SQLITE_OK);
  }
  THtSQLiteAdapter reader;
  reader.Open(file.string());
  EXPECT_EQ(reader.QueryValue(u"select x from a"), u"7");
  EXPECT_THROW(reader.Query(u"insert into a values (8)"), EHtReportException);
  // Opening a database in a folder that does not exist must raise the report exception too.
  EXPECT_THROW(THtSQLiteAdapter().Open((file.parent_path() / "ht_no_such_dir" / "x.db").string()), EHtReportException);
  std::filesystem::remove(file);
}

// ---------------------------------------------------------------------------
// DataSetToPacket over a data set with locale texts
// ---------------------------------------------------------------------------

class TFakeDataSet : public THtDataSet {
 public:
  struct Column {
    const char16_t* name;
    THtFieldType type;
    std::vector<const char16_t*> values;  // null: a null value
    // One date for the whole column; it does not vary by record.
    double date = 0;
  };
  // Each column needs at least as many values as there are rows, because the accessors index by
  // the current row without a check.
  explicit TFakeDataSet(std::vector<Column> columns, int rows) : columns_(std::move(columns)), rows_(rows) {}
  int32_t FieldCount() const override { return int32_t(columns_.size()); }
  WString FieldName(int32_t f) const override { return columns_[size_t(f)].name; }
  // Only the first field has a label of its own, which becomes its caption in the packet.
  WString DisplayLabel(int32_t f) const override { return f == 0 ? u"First" : u""; }
  THtFieldType FieldType(int32_t f) const override { return columns_[size_t(f)].type; }
  bool IsNull(int32_t f) const override { return columns_[size_t(f)].values[size_t(row_)] == nullptr; }
  // Valid only after IsNull has returned false, as a null value is stored as a null pointer.
  WString AsText(int32_t f) const override { return columns_[size_t(f)].values[size_t(row_)]; }
  TDateTime AsDateTime(int32_t f) const override { return columns_[size_t(f)].date; }
  bool Bof() const override { return row_ == 0; }
  bool Eof() const override { return row_ >= rows_; }
  void First() override { row_ = 0; }
  void Next() override { ++row_; }

 private:
  std::vector<Column> columns_;
  int rows_;
  int row_ = 0;
};

TEST(DataSetToPacket, LocaleTextsDatesAndProgress) {
  using enum THtFieldType;
  // The number texts use a decimal comma, as a locale would. The float column must come out with a
  // point, 3,5 as 3.5, while the BCD column keeps its text. The "x" texts of the date columns must
  // not reach the packet, since their values come from AsDateTime: 0 is left out and 0.25 becomes
  // 06:00:00.
  TFakeDataSet ds({{u"F", ftFloat, {u"3,5", u"-1,25"}},
                   {u"B", ftBCD, {u"3,5", nullptr}},
                   {u"D", ftDate, {u"x", u"x"}, 0},
                   {u"T", ftDateTime, {u"x", u"x"}, 0.25},
                   {u"I", ftInteger, {u"42", u"-7"}}},
                  2);
  THtSQLAdapter adapter;
  int rows = 0;
  adapter.OnRow = [&](THtXMLNode*, THtSQLAdapter&) { ++rows; };
  int notified = 0;
  // Runs the callback at once on the calling thread, so the count is complete when the conversion
  // returns.
  adapter.NotifyThread = [&](const std::function<void()>& f) { f(); };
  adapter.OnRowsAdded = [&](THtSQLAdapter&, THtXMLNode*, int32_t first, int32_t last, int32_t) {
    // First and last are both included in the range, hence the added 1.
    notified += last - first + 1;
  };
  auto packet = adapter.DataSetToPacket(ds, 0);
  EXPECT_EQ(XML(packet->FindNode(u"ROWDATA")),
            "<ROWDATA><R B=\"3,5\" F=\"3.5\" I=\"42\" ROW=\"0\" T=\"06:00:00\"/>"
            "<R F=\"-1.25\" I=\"-7\" ROW=\"1\" T=\"06:00:00\"/></ROWDATA>");
  EXPECT_EQ(XML(packet->FindNode(u"METADATA/FIELDS")->GetNode(0)), "<FIELD caption=\"First\" name=\"F\" type=\"float\"/>");
  EXPECT_EQ(rows, 1);  // before every row but the first
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(adapter.ProgressStep, 1);
  // The base adapter can convert a data set but cannot run a query; that is left to derived
  // classes.
  EXPECT_THROW(adapter.Query(u"select 1"), EAbstractError);
}

// ---------------------------------------------------------------------------
// Folder and XML adapters
// ---------------------------------------------------------------------------

TEST(DirectoryAdapter, ListsBelowTheBaseFolderOnly) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "ht_directory_test";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "base" / "docs" / "sub");
  std::ofstream(dir / "base" / "docs" / "b.txt") << "bb";
  std::ofstream(dir / "base" / "docs" / "A.txt") << "a";
  // Lies beside the base folder, not in it, so no accepted mask may list it.
  std::ofstream(dir / "outside.txt") << "x";
  THtDirectoryAdapter adapter;
  // Without a base folder even a plain relative mask is refused.
  SetHtReportBaseFolder({});
  EXPECT_THROW(adapter.Query(u"docs/*"), EHtReportException);
  SetHtReportBaseFolder(dir / "base");
  // The spaces around the mask are ignored.
  auto packet = adapter.Query(u"  docs/*  ");
  EXPECT_EQ(XML(packet.get()),
            "<DATAPACKET><METADATA><FIELDS><FIELD name=\"NAME\" type=\"string\"/><FIELD name=\"SIZE\" type=\"float\"/>"
            "<FIELD name=\"TIME\" type=\"datetime\"/></FIELDS></METADATA><ROWDATA>"
            "<R CHILDCOUNT=\"0\" EXT=\".txt\" NAME=\"b.txt\" PATH=\"docs/\" SIZE=\"2\"/>"
            "<R CHILDCOUNT=\"0\" EXT=\".txt\" NAME=\"A.txt\" PATH=\"docs/\" SIZE=\"1\"/>"
            "<R CHILDCOUNT=\"1\" FILETYPE=\"DIRECTORY\" NAME=\"sub\" PATH=\"docs/\"/>"
            "</ROWDATA></DATAPACKET>");
  // Backslashes count as separators, even doubled, and the mask ignores case: it matches both text
  // files but not the folder.
  EXPECT_EQ(adapter.Query(u"docs\\\\*.TXT")->FindNode(u"ROWDATA")->GetCount(), 2);
  EXPECT_EQ(adapter.Query(u"docs/*.none")->FindNode(u"ROWDATA")->GetCount(), 0);
  // A missing folder, like a mask without matches, gives an empty ROWDATA and no exception.
  EXPECT_EQ(adapter.Query(u"nosuch/*")->FindNode(u"ROWDATA")->GetCount(), 0);
  // Refused are masks that climb above the base folder with either kind of slash, also after a
  // valid first part, absolute paths, and template placeholders left in the text.
  for (const char16_t* bad : {u"../*", u"docs/../../*", u"/etc/*", u"..\\*", u"docs/{{mask}}"})
    EXPECT_THROW(adapter.Query(bad), EHtReportException) << WideToUtf8(bad);
  // The base folder is a global setting, so it is cleared for the tests that follow.
  SetHtReportBaseFolder({});
  std::filesystem::remove_all(dir);
}

class TXMLSource : public IHtXMLDataSource {
 public:
  // The returned nodes stay owned by this object; an unknown name gives null.
  THtXMLNode* FindVariable(WStringView name) override {
    if (name == u"current" || name == u"CURRENT") return current.get();
    return name == u"list" ? list.get() : nullptr;
  }
  THtXMLNode* ContextNode() override { return context.get(); }
  std::unique_ptr<THtXMLNode> context = THtXMLNode::CreateXML(u"<ctx a=\"1\"><item n=\"x\"/><item n=\"y\"><c/></item></ctx>");
  std::unique_ptr<THtXMLNode> list = THtXMLNode::CreateXML(u"<list><e k=\"1\"/><e k=\"2\"/></list>");
  std::unique_ptr<THtXMLNode> current = THtXMLNode::CreateXML(u"<current><x/></current>");
};

TEST(XMLAdapter, SelectsCopiesOfNodes) {
  TXMLSource source;
  THtXMLAdapter adapter;
  // The adapter keeps a plain pointer, so the source is declared before it and destroyed after it.
  adapter.Report = &source;
  EXPECT_EQ(XML(adapter.Query(u"context").get()),
            "<DATAPACKET><METADATA/><ROWDATA><ctx a=\"1\"><item n=\"x\"/><item n=\"y\"><c/></item></ctx></ROWDATA></DATAPACKET>");
  // The leading word is matched without regard to case, and the path then selects child elements,
  // which are placed directly under ROWDATA.
  EXPECT_EQ(XML(adapter.Query(u"Context/item")->FindNode(u"ROWDATA")),
            "<ROWDATA><item n=\"x\"/><item n=\"y\"><c/></item></ROWDATA>");
  EXPECT_EQ(XML(adapter.Query(u"list/e[@k='2']")->FindNode(u"ROWDATA")), "<ROWDATA><e k=\"2\"/></ROWDATA>");
  EXPECT_EQ(XML(adapter.Query(u"list/none")->FindNode(u"ROWDATA")), "<ROWDATA/>");
  // An unknown variable gives no packet at all, unlike a known one whose path matches nothing,
  // which gives an empty ROWDATA.
  EXPECT_EQ(adapter.Query(u"nosuch/e"), nullptr);
  EXPECT_THROW(adapter.Query(u"list/e[@k='{{k}}']"), EHtReportException);
  // "current" without a current node is an ordinary variable name.
  EXPECT_EQ(XML(adapter.Query(u"current/x")->FindNode(u"ROWDATA")), "<ROWDATA><x/></ROWDATA>");
  // Once a current node is set, "current" means that node and hides the variable of the same name:
  // the path now finds the two elements of the list.
  adapter.CurrentNode = source.list.get();
  EXPECT_EQ(adapter.Query(u"current/e")->FindNode(u"ROWDATA")->GetCount(), 2);
  // The copies belong to the packet; the sources stay as they were.
  auto packet = adapter.Query(u"list/e");
  packet.reset();
  EXPECT_EQ(source.list->GetCount(), 2);
}

}  // namespace
}  // namespace ht
