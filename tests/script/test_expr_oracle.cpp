// The value layer's binary operations against the table the Free Pascal
// variant layer gave (tests/data/script/operators.tsv, made once by
// scripts/gen_script_operators.sh). Rows with a boolean or null operand are
// not compared: there the engine keeps its own documented rules (booleans
// as true/false rather than -1/0 numbers, null propagating).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "script/htscriptparse_expr.h"

using namespace ht;

namespace {

// A cell is "kind:text", cut at its first colon, so a string operand may hold more colons. A cell
// with no colon is all kind and has an empty text. A kind not listed here becomes Null.
TScriptValue Operand(const std::string& s) {
  const size_t colon = s.find(':');
  const std::string kind = s.substr(0, colon), text = colon == std::string::npos ? "" : s.substr(colon + 1);
  if (kind == "integer") return TScriptValue::Integer(int32_t(std::stoll(text)));
  if (kind == "byte") return TScriptValue::OfInt(varByte, std::stoll(text));
  if (kind == "longword") return TScriptValue::OfInt(varLongWord, std::stoll(text));
  if (kind == "int64") return TScriptValue::Int64(std::stoll(text));
  if (kind == "double") return TScriptValue::Double(std::stod(text));
  if (kind == "string") return TScriptValue::String(text);
  if (kind == "widestring") return TScriptValue::Wide(Utf8ToWide(text));
  if (kind == "boolean") return TScriptValue::Boolean(text == "true");
  return TScriptValue::Null();
}

// The match is exact, case included. A text the table lacks gives eoNone, which Apply hands on to
// VarBinary.
TExOperation OperatorOf(const std::string& s) {
  using enum TExOperation;
  static const std::pair<const char*, TExOperation> table[] = {
      {"+", eoPlus}, {"-", eoMinus}, {"*", eoMul},  {"/", eoDiv},   {"div", eoDivInt}, {"mod", eoMod},
      {"and", eoAnd}, {"or", eoOr},  {"xor", eoXor}, {"shl", eoShl}, {"shr", eoShr},    {"=", eoEq},
      {"<>", eoNotEQ}, {"<", eoLess}, {">", eoAbove}, {"<=", eoLessEq}};
  for (const auto& [text, op] : table)
    if (s == text) return op;
  return eoNone;
}

// Comparisons are built here from VarEquals and the sign of VarCompare, and wrapped as Boolean so
// that their type can be checked like that of an arithmetic result.
TScriptValue Apply(TExOperation Op, const TScriptValue& a, const TScriptValue& b) {
  using enum TExOperation;
  switch (Op) {
    case eoEq: return TScriptValue::Boolean(VarEquals(a, b));
    case eoNotEQ: return TScriptValue::Boolean(!VarEquals(a, b));
    case eoLess: return TScriptValue::Boolean(VarCompare(a, b) < 0);
    case eoAbove: return TScriptValue::Boolean(VarCompare(a, b) > 0);
    case eoLessEq: return TScriptValue::Boolean(VarCompare(a, b) <= 0);
    default: return VarBinary(Op, a, b);
  }
}

// Strings are quoted so that the text "5" and the number 5 show differently. The quote also stops
// SameNumberText from parsing them, so strings must match exactly.
std::string Show(const TScriptValue& v) {
  switch (v.VarType()) {
    case varBoolean: return v.ToBoolean() ? "true" : "false";
    case varString:
    case varOleStr: return "\"" + v.ToString() + "\"";
    case varDouble: return fmt::format("{:.15g}", v.DoubleValue());
    default: return v.ToString();
  }
}

// Both texts must be numbers to their last character; the empty text is refused by hand, as strtod
// would end at its terminator too. The tolerance is relative above 1 and absolute below: 1e-12 for
// 0.5, 2e-9 for 2000.
bool SameNumberText(const std::string& a, const std::string& b) {
  char* end1 = nullptr;
  char* end2 = nullptr;
  const double x = std::strtod(a.c_str(), &end1), y = std::strtod(b.c_str(), &end2);
  return *end1 == 0 && *end2 == 0 && !a.empty() && std::fabs(x - y) <= 1e-12 * std::max(1.0, std::fabs(x));
}

TEST(ScriptOperators, MatchTheOracleTable) {
  std::ifstream in(std::string(HT_TEST_DATA_DIR) + "/script/operators.tsv");
  ASSERT_TRUE(in.good());
  std::string line;
  int compared = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> c;
    std::stringstream ss(line);
    for (std::string cell; std::getline(ss, cell, '\t');) c.push_back(cell);
    // Cells used below: left operand, operator, right operand, "ok" or another status, result type
    // number, expected text.
    ASSERT_GE(c.size(), 6u) << line;
    if (c[0].starts_with("boolean") || c[2].starts_with("boolean") || c[0] == "null" || c[2] == "null") continue;
    const std::string where = c[0] + " " + c[1] + " " + c[2];
    ++compared;
    try {
      const TScriptValue r = Apply(OperatorOf(c[1]), Operand(c[0]), Operand(c[2]));
      // A status other than "ok" means the operation has to raise, so getting a value at all is
      // the failure.
      if (c[3] != "ok") {
        ADD_FAILURE() << where << " gave " << Show(r) << "; expected " << c[5];
        continue;
      }
      // The type is compared as well as the text, so the right number in the wrong variant type
      // still fails.
      EXPECT_EQ(r.VarType(), std::stoi(c[4])) << where;
      const std::string got = Show(r);
      if (got != c[5] && !SameNumberText(got, c[5])) ADD_FAILURE() << where << " gave " << got << "; expected " << c[5];
    } catch (const std::exception& e) {
      if (c[3] == "ok") ADD_FAILURE() << where << " raised " << e.what() << "; expected " << c[5];
    }
  }
  // Guards against a table that is cut short or almost wholly skipped, which would otherwise pass
  // with nothing compared.
  EXPECT_GT(compared, 1000);
}

}  // namespace
