// Script values: conversions against the table the Free Pascal variant
// layer gave (tests/data/script/conversions.tsv), type names, formatting,
// object references through the handle table, and typed assignment to
// variables.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "script/htscriptparse_objects.h"
#include "script/htscriptparse_value.h"
#include "script/htscriptparse_vars.h"

using namespace ht;

namespace {

// "kind:text" as written in the first column of the table.
TScriptValue InputValue(const std::string& input) {
  // Only the first colon separates, so later ones stay in the text. Rows such as "empty" have no
  // colon: the kind is then the whole input, and the text needs its own test, because npos + 1
  // wraps to 0 and would return the kind again.
  const size_t colon = input.find(':');
  const std::string kind = input.substr(0, colon);
  const std::string text = colon == std::string::npos ? "" : input.substr(colon + 1);
  if (kind == "empty") return {};
  if (kind == "null") return TScriptValue::Null();
  if (kind == "smallint") return TScriptValue::OfInt(varSmallint, std::stoll(text));
  if (kind == "integer") return TScriptValue::OfInt(varInteger, std::stoll(text));
  if (kind == "int64") return TScriptValue::Int64(std::stoll(text));
  if (kind == "shortint") return TScriptValue::OfInt(varShortInt, std::stoll(text));
  if (kind == "byte") return TScriptValue::OfInt(varByte, std::stoll(text));
  if (kind == "word") return TScriptValue::OfInt(varWord, std::stoll(text));
  if (kind == "longword") return TScriptValue::OfInt(varLongWord, std::stoll(text));
  if (kind == "single") return TScriptValue::Single(std::stof(text));
  if (kind == "double") return TScriptValue::Double(std::stod(text));
  // Currency is held as a whole number of ten-thousandths, so "12.5" becomes 125000. Rounding
  // comes before the cast because the cast truncates and would lose a unit when the product falls
  // just below a whole number.
  if (kind == "currency") return TScriptValue::CurrencyScaled(static_cast<int64_t>(std::nearbyint(std::stod(text) * 10000)));
  if (kind == "date") return TScriptValue::Date(std::stod(text));
  if (kind == "boolean") return TScriptValue::Boolean(text == "true");
  if (kind == "string") return TScriptValue::String(text);
  if (kind == "widestring") return TScriptValue::Wide(Utf8ToWide(text));
  // Records the failure and carries on with an empty value. FAIL cannot be used here, as it
  // returns without a value.
  ADD_FAILURE() << "unknown input kind " << input;
  return {};
}

// The value column of an "ok" row for a result of code t.
void ExpectValue(const TScriptValue& v, const std::string& expected, const std::string& where) {
  // The result's own type picks the comparison, so the caller checks the type code separately.
  // Without that check, a result of the wrong type would be judged by the wrong format.
  switch (v.VarType()) {
    // Both sides are narrowed to float, so a text like 0.1 is rounded the same way on each side
    // before the exact comparison.
    case varSingle: EXPECT_EQ(float(v.DoubleValue()), std::stof(expected)) << where; break;
    case varDouble:
    case varDate: EXPECT_EQ(v.DoubleValue(), std::stod(expected)) << where; break;
    case varCurrency:
    case varBoolean:
      // Currency rows hold the scaled integer, not the decimal amount: 12.5 is written as 125000.
      if (v.VarType() == varBoolean) EXPECT_EQ(v.IntValue() != 0, expected == "true") << where;
      else EXPECT_EQ(v.IntValue(), std::stoll(expected)) << where;
      break;
    // The table keeps the quotes around strings, so an empty result is still a visible column.
    case varString: EXPECT_EQ("\"" + std::string(v.StringValue()) + "\"", expected) << where; break;
    case varOleStr: EXPECT_EQ("\"" + WideToUtf8(v.WideValue()) + "\"", expected) << where; break;
    default: EXPECT_EQ(std::to_string(v.IntValue()), expected) << where; break;
  }
}

// An empty column between two tabs is kept, but one after the last tab is dropped, because getline
// finds nothing more to read. The caller therefore checks the column count before indexing.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> cols;
  std::stringstream ss(line);
  std::string col;
  while (std::getline(ss, col, '\t')) cols.push_back(col);
  return cols;
}

}  // namespace

// The columns are the input, the target type code, the outcome, then the result's type code or the
// exception class, and last the value or the message.
TEST(ScriptValue, ConversionsMatchThePascalVariantLayer) {
  std::ifstream in(std::string(HT_TEST_DATA_DIR) + "/script/conversions.tsv");
  // Stops here if the table cannot be opened, since the loop would otherwise run no rows at all.
  ASSERT_TRUE(in.good());
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> c = SplitTabs(line);
    ASSERT_GE(c.size(), 5u) << line;
    const TScriptValue input = InputValue(c[0]);
    const TVarType target = TVarType(std::stoi(c[1]));
    const std::string where = c[0] + " -> " + c[1];
    ++rows;
    if (c[2] == "ok") {
      TScriptValue r;
      try {
        // An unexpected exception is caught per row, so the failure names the conversion and the
        // remaining rows still run.
        r = input.AsType(target);
      } catch (const std::exception& e) {
        ADD_FAILURE() << where << " raised " << e.what();
        continue;
      }
      EXPECT_EQ(r.VarType(), std::stoi(c[3])) << where;
      ExpectValue(r, c[4], where);
    } else {
      // Each handler compares the class name as well as the message, so the right text from the
      // wrong class fails. Handlers are tried from top to bottom, which is why the specific cast
      // error stands before the general EVariantError. An exception of another type is not caught
      // and ends the test.
      try {
        (void)input.AsType(target);
        ADD_FAILURE() << where << " converted; expected " << c[4];
      } catch (const EVariantTypeCastError& e) {
        EXPECT_EQ(c[3], "EVariantTypeCastError") << where;
        EXPECT_EQ(std::string(e.what()), c[4]) << where;
      } catch (const EVariantError& e) {
        EXPECT_EQ(c[3], "EVariantError") << where;
        EXPECT_EQ(std::string(e.what()), c[4]) << where;
      } catch (const EInvalidOp& e) {
        EXPECT_EQ(c[3], "EInvalidOp") << where;
        EXPECT_EQ(std::string(e.what()), c[4]) << where;
      }
    }
  }
  // A shortened table would otherwise pass without notice.
  EXPECT_GT(rows, 600);
}

TEST(ScriptValue, FloatAndDateTexts) {
  // Texts carry at most 15 significant digits. 0.30000000000000004 shortens to 0.3, and
  // 999999999999999.9 needs 16 digits, so it rounds up to 1E15. The rows at 1e-5 and 1e-6, and at
  // 123456789012345 and 1e15, mark where fixed notation gives way to an exponent.
  const struct {
    double v;
    const char* text;
  } floats[] = {
      {1e-5, "0.00001"}, {1e-6, "1E-6"}, {1.5e-6, "1.5E-6"}, {123456789012345, "123456789012345"},
      {1e15, "1E15"}, {999999999999999.9, "1E15"}, {-1.25, "-1.25"}, {1.7976931348623157e308, "1.79769313486232E308"},
      {5e-324, "4.94065645841247E-324"}, {0.30000000000000004, "0.3"}, {2.675, "2.675"}, {100, "100"},
  };
  for (const auto& f : floats) EXPECT_EQ(FloatToScriptString(f.v), f.text) << f.v;
  // The float is widened to double before printing, so its rounding error shows within the 15
  // digits.
  EXPECT_EQ(TScriptValue::Single(2.6f).ToString(), "2.59999990463257");
  EXPECT_EQ(CurrencyToScriptString(-1), "-0.0001");
  EXPECT_EQ(CurrencyToScriptString(125000), "12.5");
  EXPECT_EQ(DateTimeToScriptString(45000.5), "2023-03-15 12:00:00");
  // The whole part counts days from 1899-12-30 and the fraction is always the time of day going
  // forward. So -1.25 is one day back at 06:00, not 18:00 two days back. The parser below must
  // restore the same number.
  EXPECT_EQ(DateTimeToScriptString(-1.25), "1899-12-29 06:00:00");
  double d;
  ASSERT_TRUE(TryScriptStringToDateTime("1899-12-29 06:00", d));
  EXPECT_EQ(d, -1.25);
  // 2023 has no 29 February, and a lone number is not taken as a date.
  EXPECT_FALSE(TryScriptStringToDateTime("2023-02-29", d));
  EXPECT_FALSE(TryScriptStringToDateTime("12", d));
}

TEST(ScriptValue, TypeNames) {
  // The codes are written as numbers, so a renumbered constant fails here. Several words share a
  // code: integer, longint, pointer and set all give 3.
  const struct {
    const char16_t* word;
    TVarType code;
  } cases[] = {
      {u"array", 0x2000}, {u"ansistring", 256}, {u"boolean", 11}, {u"byte", 17}, {u"cardinal", 19},
      {u"char", 18}, {u"currency", 6}, {u"double", 5}, {u"extended", 10}, {u"hstring", 8},
      {u"integer", 3}, {u"int64", 20}, {u"longint", 3}, {u"pchar", 8}, {u"pointer", 3},
      {u"rawbytestring", 256}, {u"string", 256}, {u"single", 4}, {u"set", 3}, {u"smallint", 2},
      {u"tdatetime", 7}, {u"tbytes", 8209}, {u"variant", 12}, {u"word", 2}, {u"widestring", 8},
      {u"tstringlist", 22}, {u"qword", 22}, {u"shortint", 22},
  };
  for (const auto& c : cases) EXPECT_EQ(TypeNameToVarType(WStringView(c.word)), c.code) << WideToUtf8(c.word);
  // The cast selects the overload that takes a pointer. A null name gives 13, distinct from the 12
  // of variant.
  EXPECT_EQ(TypeNameToVarType(static_cast<const WString*>(nullptr)), 13);
}

TEST(ScriptValue, RangesArraysAndExtended) {
  const TScriptValue r = TScriptValue::Range(-3, 700);
  EXPECT_EQ(r.VarType(), varRange);
  EXPECT_EQ(r.RangeLow(), -3);
  EXPECT_EQ(r.RangeHigh(), 700);
  // The low bound sits in the upper 16 bits and the high bound in the lower: -3 is 0xFFFD and 700
  // is 0x02BC.
  EXPECT_EQ(uint32_t(r.IntValue()), 0xFFFD02BCu);

  TScriptValue a = TScriptValue::Array({TScriptValue::Integer(1), TScriptValue::String("x")});
  TScriptValue b = a;
  b.MutableArrayItems()[0] = TScriptValue::Integer(9);  // copy on write
  EXPECT_EQ(a.ArrayItems()[0].IntValue(), 1);
  EXPECT_EQ(b.ArrayItems()[0].IntValue(), 9);
  // An array has no scalar form, so the conversion throws instead of picking an element. Bytes do
  // convert to an array, one element per byte.
  EXPECT_THROW((void)a.AsType(varInteger), EVariantError);
  EXPECT_EQ(TScriptValue::Bytes("\x01\x02").AsType(varArray).ArrayItems().size(), 2u);

  // A float keeps its fraction however small.
  EXPECT_EQ(TScriptValue::Extended(1.00001L).ToString(), "1.00001");
  // The text must be parsed at long double precision. Where long double is wider than double, a
  // detour through double would lose digits and this exact comparison would fail.
  EXPECT_EQ(TScriptValue::String("1.00001").AsType(varExtended).ExtendedValue(), 1.00001L);
}

// ---------------------------------------------------------------------------
// Object references
// ---------------------------------------------------------------------------

namespace {

class TThing : public THtObject {
 public:
  // The local static gives one descriptor for the class, made on first use, so its address stays
  // the same for every caller.
  static const THtClassInfo& ClassInfo() {
    static const THtClassInfo info("TThing", nullptr);
    return info;
  }
};

class TSubThing : public TThing {
 public:
  static const THtClassInfo& ClassInfo() {
    // The parent is passed by hand, since the descriptor learns nothing from the C++ base class.
    // This link lets a TSubThing pass where TThing is asked for.
    static const THtClassInfo info("TSubThing", &TThing::ClassInfo());
    return info;
  }
};

// Has no parent link to the other two, so a TThing reference asked for as TOther must be refused.
class TOther : public THtObject {
 public:
  static const THtClassInfo& ClassInfo() {
    static const THtClassInfo info("TOther", nullptr);
    return info;
  }
};

// Only script exceptions become text. Any other type passes through and fails the calling test.
std::string ScriptError(const std::function<void()>& f) {
  try {
    f();
  } catch (const EHtScriptException& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace

TEST(ScriptObjects, ReferencesAreCheckedThroughTheHandleTable) {
  auto thing = std::make_unique<TSubThing>();
  const TScriptValue v = ObjectToVariant(thing.get(), TSubThing::ClassInfo());
  EXPECT_EQ(v.VarType(), varObject);
  EXPECT_NE(v.IntValue(), 0);
  // The same object keeps its id.
  EXPECT_EQ(ObjectToVariant(thing.get(), TSubThing::ClassInfo()).IntValue(), v.IntValue());
  EXPECT_EQ(VariantToObject(v).Object, thing.get());
  EXPECT_EQ(VariantToObjectAs<TThing>(v, TThing::ClassInfo()), thing.get());
  EXPECT_EQ(ScriptError([&] { VariantToObjectAs<TOther>(v, TOther::ClassInfo()); }), "TOther expected");
  // Code 3 is accepted as a reference only through the table.
  EXPECT_EQ(VariantToObject(TScriptValue::Integer(int32_t(v.IntValue()))).Object, thing.get());
  EXPECT_TRUE(IsAssignedObject(v));

  // Freed objects and forged ids give script errors, never a dangling object.
  THtScriptObjects::Release(thing.get());
  thing.reset();
  EXPECT_EQ(ScriptError([&] { VariantToObject(v); }), "Invalid object reference");
  EXPECT_FALSE(IsAssignedObject(v));
  EXPECT_EQ(ScriptError([] { VariantToObject(TScriptValue::Integer(0x7FFFFFF0)); }), "Invalid object reference");
  // The plain type conversion makes the same check, so it is no way round the table.
  EXPECT_THROW((void)TScriptValue::Integer(0x7FFFFFF0).AsType(varObject), EHtScriptException);

  EXPECT_EQ(ScriptError([] { VariantToObject(TScriptValue::String("x")); }), "Object instance expected");
  EXPECT_EQ(ScriptError([] { VariantToObject(TScriptValue::ObjectId(0)); }), "Object is nul");
  // This variant turns an empty value or a zero id into null, where VariantToObject raises an
  // error. A value that cannot be a reference, such as a double, is still refused.
  EXPECT_FALSE(VariantToObjectOrNil(TScriptValue()));
  EXPECT_FALSE(VariantToObjectOrNil(TScriptValue::Integer(0)));
  EXPECT_EQ(ScriptError([] { VariantToObjectOrNil(TScriptValue::Double(1)); }), "Object instance expected");

  EXPECT_FALSE(IsAssignedObject(TScriptValue()));
  EXPECT_FALSE(IsAssignedObject(TScriptValue::ObjectId(0)));
  // Stricter than VariantToObject: an integer raises an error here whatever its value, while a
  // null or empty value just answers false.
  EXPECT_EQ(ScriptError([] { IsAssignedObject(TScriptValue::Integer(5)); }), "Variant is not of object type");
  EXPECT_EQ(ObjectToVariant(nullptr, TThing::ClassInfo()).IntValue(), 0);
}

// ---------------------------------------------------------------------------
// Variables
// ---------------------------------------------------------------------------

TEST(ScriptVariables, FindIgnoresCaseAndFirstMatchWins) {
  TExVariables vars;
  // The second argument asks for the variable to be created when the name is missing. With false,
  // a missing name gives null.
  TExVariable* counter = vars.Find(u"Counter", true);
  EXPECT_EQ(vars.Find(u"counter", false), counter);
  EXPECT_EQ(vars.Find(u"COUNTER", true), counter);
  EXPECT_EQ(vars.Count(), 1);
  // Declare adds a new cell even when the name exists, but lookups keep returning the older one.
  TExVariable* second = vars.Declare(u"counter");
  EXPECT_NE(second, counter);
  EXPECT_EQ(vars.Find(u"counter", false), counter);
  EXPECT_EQ(vars.Find(u"missing", false), nullptr);
  EXPECT_EQ(vars.Capacity(), 4);
  // Two cells exist at this point, so three more make five, which exceeds the capacity of 4 and
  // doubles it to 8.
  for (int i = 0; i < 3; ++i) vars.Add(u"x", 0);
  EXPECT_EQ(vars.Capacity(), 8);
  // Valid indexes run from 0 to Count() - 1, so Count() itself is the first one refused.
  EXPECT_THROW(vars.GetItem(vars.Count()), ERangeError);
  try {
    vars.GetItem(vars.Count());
  } catch (const ERangeError& e) {
    EXPECT_STREQ(e.what(), "Variable index out of bound");
  }
}

TEST(ScriptVariables, TypedAssignment) {
  TExVariables vars;
  TExVariable* i = vars.Add(u"i", varInteger);
  i->SetValue(TScriptValue::String("12"));
  EXPECT_EQ(i->Value.VarType(), varInteger);
  EXPECT_EQ(i->Value.IntValue(), 12);
  // The conversion comes before the store, so a failed one leaves the old value in place.
  EXPECT_THROW(i->SetValue(TScriptValue::String("twelve")), EVariantError);
  EXPECT_EQ(i->Value.IntValue(), 12);  // unchanged

  TExVariable* s = vars.Add(u"s", varString);
  EXPECT_EQ(s->Value.VarType(), varString);
  // Null does not change the type of a string variable; it becomes the empty string.
  s->SetValue(TScriptValue::Null());
  EXPECT_EQ(s->Value.VarType(), varString);
  EXPECT_EQ(s->Value.StringValue(), "");
  s->SetValue(TScriptValue::Double(2.5));
  EXPECT_EQ(s->Value.StringValue(), "2.5");

  TExVariable* h = vars.Add(u"h", varOleStr);
  h->SetValue(TScriptValue::String("\xC3\xA9t\xC3\xA9"));
  EXPECT_EQ(h->Value.VarType(), varOleStr);  // UTF-16 text, as the type word says
  EXPECT_EQ(h->Value.WideValue(), u"\u00e9t\u00e9");

  // Variables of these types take the type of what is assigned. "abc" is stored in the varInt64
  // one as a string, where the varInteger variable above raised an error for "twelve".
  for (int32_t t : {varVariant, varInt64, varExtended}) {
    TExVariable* v = vars.Add(u"v", t);
    v->SetValue(TScriptValue::String("abc"));
    EXPECT_EQ(v->Value.VarType(), varString) << t;
  }
}

TEST(ScriptVariables, HooksAndObjects) {
  TScriptVariableEvent onGet, onSet;
  // The list takes the addresses of the two hooks, so they are declared first and outlive it.
  TExVariables vars(nullptr, &onGet, &onSet);
  TExVariable* v = vars.Find(u"late", true);
  // Handlers installed after the cell was made are still called.
  int gets = 0, sets = 0;
  onGet = [&](TExVariable& cell) {
    ++gets;
    cell.Value = TScriptValue::Integer(7);
  };
  onSet = [&](TExVariable&) { ++sets; };
  // The get hook runs before the value is returned and may replace it, which is how an unset cell
  // yields 7.
  EXPECT_EQ(v->GetValue().IntValue(), 7);
  v->SetValue(TScriptValue::Integer(1));
  EXPECT_EQ(gets, 1);
  EXPECT_EQ(sets, 1);
  // A temporary cell skips both hooks on reads and writes, so the counts stay at one.
  // NotifyChanged calls the set hook all the same.
  v->IsTemp = true;
  (void)v->GetValue();
  v->SetValue(TScriptValue::Integer(2));
  EXPECT_EQ(gets, 1);
  EXPECT_EQ(sets, 1);
  v->NotifyChanged();
  EXPECT_EQ(sets, 2);
  // A cell made with Add does not call the list's hooks, unlike the one Find created above.
  TExVariable* plain = vars.Add(u"plain", 0);
  plain->SetValue(TScriptValue::Integer(1));
  EXPECT_EQ(sets, 2);

  TExVariable* obj = vars.Add(u"Obj", varObject);
  // Writing Value directly bypasses SetValue, so the cell holds a plain integer 0 although it was
  // added as an object.
  obj->Value = TScriptValue::Integer(0);
  EXPECT_FALSE(VariantToObjectOrNil(obj->Value));
  // The message names the variable as it was declared, which VariantToObject cannot do because it
  // sees only the value.
  EXPECT_EQ(ScriptError([&] { obj->AsObject(); }), "Object Obj is null");
  obj->Value = TScriptValue::String("x");
  EXPECT_EQ(ScriptError([&] { obj->AsObject(); }), "Object instance expected");
  TThing thing;
  obj->AssignObject(&thing, TThing::ClassInfo());
  EXPECT_TRUE(obj->IsObject());
  EXPECT_EQ(obj->AsObject().Object, &thing);
  // The object lives on the stack, so its handle is dropped before it goes out of scope; otherwise
  // the table would keep the address of a dead object for later tests.
  THtScriptObjects::Release(&thing);
}
