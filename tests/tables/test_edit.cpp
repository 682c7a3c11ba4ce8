// Table editing: rows, columns and spans inserted, deleted, merged and
// split, compared as the table's serialised HTML.
#include <gtest/gtest.h>

#include "tests/tables/table_test_util.h"

namespace ht {
namespace {

using tabletest::TableTest;

class TableEdit : public TableTest {
 protected:
  std::string Html(const std::string& Id = "t") { return WideToUtf8(Table(Id)->GetOuterHTML()); }
};

TEST_F(TableEdit, Probe) {
  Load("<table id=t><tr><td id=a colspan=2>A</td></tr><tr><td>B</td><td>C</td></tr></table>", 0);
  Table()->InsertColumn(2, u"x", u"100");
  std::cout << Html() << "\n";
}

}  // namespace
}  // namespace ht
