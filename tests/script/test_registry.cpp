// Registries: native declarations, class registration with ancestors on
// demand, overloads, type compatibility, properties and constants.
#include <gtest/gtest.h>

#include "base/htinit.h"
#include "script/htscriptparse.h"

using namespace ht;

namespace {

// Each class hands out one function-local static THtClassInfo, so its address is stable and serves
// as the class's identity in lookups and pointer comparisons. Taking the parent's info by calling
// its ClassInfo() builds the parent first, whichever class of the chain is asked for first.
class TAnimal : public THtObject {
 public:
  static const THtClassInfo& ClassInfo() {
    static const THtClassInfo info("TAnimal", nullptr);
    return info;
  }
};
class TDog : public TAnimal {
 public:
  static const THtClassInfo& ClassInfo() {
    static const THtClassInfo info("TDog", &TAnimal::ClassInfo());
    return info;
  }
};
class TPuppy : public TDog {
 public:
  static const THtClassInfo& ClassInfo() {
    static const THtClassInfo info("TPuppy", &TDog::ClassInfo());
    return info;
  }
};

// Has an empty body because the tests that pass it inspect only what registration stores and never
// call the function.
void Nothing(TScriptNativeCall&) {}

// Turns a failed registration into its message, so a table of cases can compare plain strings.
// Only EHtScriptException is caught; another exception type escapes and fails the test. A
// declaration that is accepted yields "(no error)", which then shows up in the mismatch.
std::string RegisterError(THtScriptParser& s, std::string_view decl) {
  try {
    s.RegisterFunction(decl, Nothing);
  } catch (const EHtScriptException& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace

TEST(ScriptRegistry, NativeDeclarations) {
  THtScriptParser s(u"");
  // The text carries no leading keyword. A result type after the parameter list makes the stored
  // declaration a function, otherwise it becomes a procedure, as ArgTotal shows below.
  TScriptFunc* copy = s.RegisterFunction("Cut(s: string; Index: integer; Count: integer = 2147483647): string", Nothing);
  EXPECT_EQ(copy->Declaration, "function Cut(s: string; Index: integer; Count: integer = 2147483647): string");
  EXPECT_EQ(copy->Name, "Cut");
  // Name keeps the spelling of the declaration while Key is lower case, which is how a search for
  // "CUT" reaches the same entry.
  EXPECT_EQ(copy->Key, "cut");
  EXPECT_EQ(copy->Kind, 1);
  EXPECT_EQ(copy->ParamCount, 3);
  // Three parameters, of which only Count has a default, so two must be passed.
  EXPECT_EQ(copy->RequiredCount, 2);
  EXPECT_EQ(copy->Params[0].VarType, varString);
  EXPECT_EQ(copy->Params[1].Name, "Index");
  EXPECT_EQ(copy->Params[2].VarType, varInteger);
  EXPECT_TRUE(copy->Params[2].Default.SameAs(TScriptValue::Integer(2147483647)));
  EXPECT_EQ(copy->ResultType, varString);
  EXPECT_EQ(s.FindFunction("CUT"), copy);

  TScriptFunc* count = s.RegisterFunction("ArgTotal()", Nothing);
  EXPECT_EQ(count->Declaration, "procedure ArgTotal()");
  EXPECT_EQ(count->ParamCount, 0);
  TScriptFunc* bare = s.RegisterFunction("Beep", Nothing);
  EXPECT_EQ(bare->ParamCount, 0);
  EXPECT_EQ(bare->ResultType, 0);

  // A trailing semicolon is accepted. Both names of the group share the type string, and const,
  // unlike var, leaves IsVar false.
  TScriptFunc* pos = s.RegisterFunction("Find(const Substr, Str: string): integer;", Nothing);
  EXPECT_EQ(pos->ParamCount, 2);
  EXPECT_EQ(pos->Params[0].VarType, varString);
  EXPECT_FALSE(pos->Params[0].IsVar);
  EXPECT_EQ(pos->ResultType, varInteger);

  // An untyped name before a typed group takes that group's type; only the
  // last name of a group with a default carries it.
  TScriptFunc* mixed = s.RegisterFunction("Mixed(a; var b: double; c, d: integer = 5; e: array of byte)", Nothing);
  // The name a has no type of its own and is followed by var b: double, so it becomes a double;
  // the var flag belongs to b.
  EXPECT_EQ(mixed->Params[0].VarType, varDouble);
  EXPECT_TRUE(mixed->Params[1].IsVar);
  EXPECT_TRUE(mixed->Params[2].Default.IsEmpty());
  EXPECT_TRUE(mixed->Params[3].Default.SameAs(TScriptValue::Integer(5)));
  // A group without a default after one with defaults makes all required.
  EXPECT_EQ(mixed->RequiredCount, 5);
  EXPECT_EQ(mixed->Params[4].VarType, varByteArray);
  EXPECT_EQ(mixed->ParamCount, 5);
  // Here the group with the default comes last, so only a is required. The name c counts as
  // optional too, although the default value itself is stored on d.
  EXPECT_EQ(s.RegisterFunction("Opt(a: string; c, d: integer = 5)", Nothing)->RequiredCount, 1);

  // A type keyword is usable as a function name, and char as a result type is stored as varWord.
  TScriptFunc* keyword = s.RegisterFunction("char(c: byte): char", Nothing);
  EXPECT_EQ(keyword->ResultType, varWord);
  TScriptFunc* lit = s.RegisterFunction("Lit(a: double = 1.00001; b: double = 2.0; c: string = 'x'; d: boolean = true)", Nothing);
  EXPECT_TRUE(lit->Params[0].Default.SameAs(TScriptValue::Double(1.00001)));  // keeps its fraction
  EXPECT_TRUE(lit->Params[1].Default.SameAs(TScriptValue::Integer(2)));
  EXPECT_TRUE(lit->Params[2].Default.SameAs(TScriptValue::String("x")));
  EXPECT_TRUE(lit->Params[3].Default.SameAs(TScriptValue::Boolean(true)));
  TScriptFunc* big = s.RegisterFunction("Big(a: int64 = 4294967296; b: cardinal = 4294967295; c: integer = -2147483648)", Nothing);
  // The stored type follows the literal, not the declared parameter type. 4294967296 is one past
  // the unsigned 32-bit range and becomes varInt64, while 4294967295 still fits and becomes
  // varLongWord. The last default is varInt64 although its parameter is declared integer.
  EXPECT_EQ(big->Params[0].Default.VarType(), varInt64);
  EXPECT_EQ(big->Params[1].Default.VarType(), varLongWord);
  EXPECT_EQ(big->Params[2].Default.VarType(), varInt64);
}

TEST(ScriptRegistry, DeclarationErrors) {
  THtScriptParser s(u"");
  // Registered up front so that the first case below meets an existing function of the same name.
  s.RegisterFunction("Absolute(X: double): double", Nothing);
  // Builds "Many(p0, p1, ..., p30: integer)", a single group of 31 names, which is over the
  // parameter limit.
  std::string params = "Many(";
  for (int i = 0; i < 31; ++i) params += (i ? ", p" : "p") + std::to_string(i);
  params += ": integer)";
  const struct {
    std::string decl;
    std::string message;
  } cases[] = {
      {"Absolute(X: double): double", "Error registering function Absolute(X: double): double: Duplicate function declaration: Absolute  at line 1"},
      {params, "Error registering function " + params + ": Too many parameters at line 1"},
      {"(x: integer)", "Error registering function (x: integer): Function name expected at line 1"},
      {"F(x integer)", "Error registering function F(x integer): ',' expected at line 1"},
      {"F(x: 5)", "Error registering function F(x: 5): Type name expected at line 1"},
      {"F(x: integer = )", "Error registering function F(x: integer = ): Default value expected at line 1"},
      {"F(x: integer = unknown)", "Error registering function F(x: integer = unknown): const name expected at line 1"},
      {"F(5)", "Error registering function F(5): ) expected at line 1"},
      {"F(var 5)", "Error registering function F(var 5): Parameter name expected at line 1"},
      {"F(x) y", "Error registering function F(x) y: ; or : expected at line 1"},
      {"F: 5", "Error registering function F: 5: Function result type expected at line 1"},
      {"F(x: array integer)", "Error registering function F(x: array integer): of expected at line 1"},
      {"F; begin", "Error registering function F; begin: begin or external expected at line 1"},
  };
  // One parser serves all cases and many of them reuse the name F, so a rejected declaration must
  // not leave F registered, or a later case could report a duplicate instead of its own error.
  for (const auto& c : cases) EXPECT_EQ(RegisterError(s, c.decl), c.message) << c.decl;
}

TEST(ScriptRegistry, ClassesWithAncestorsOnDemand) {
  THtScriptParser s(u"");
  // The script class takes its name from the class info, not from the declaration, which describes
  // only the constructor. TDog and TAnimal are never registered explicitly here; the checks below
  // find them because registering TPuppy brings them in.
  TScriptClass* puppy = s.RegisterClass("Create(Name: string)", Nothing, TPuppy::ClassInfo());
  ASSERT_NE(puppy, nullptr);
  EXPECT_EQ(puppy->Name, "TPuppy");
  TScriptClass* dog = s.ClassList.FindByName("tdog");
  TScriptClass* animal = s.FindClassByType(&TAnimal::ClassInfo());
  ASSERT_TRUE(dog && animal);
  EXPECT_EQ(puppy->Parent, dog);
  EXPECT_EQ(dog->Parent, animal);
  // TAnimal's class info has a null parent, yet its script class still gets one: the class
  // registered for HtScriptRootClass(). Every chain in this test therefore ends at that root.
  EXPECT_EQ(animal->Parent, s.FindClassByType(&HtScriptRootClass()));
  EXPECT_EQ(dog->Methods.Count(), 0u);  // ancestors come without constructors
  TScriptFunc* ctor = puppy->Methods.Find("create");
  ASSERT_NE(ctor, nullptr);
  EXPECT_EQ(ctor->Declaration, "constructor Create(Name: string)");
  EXPECT_TRUE(ctor->IsConstructor);
  EXPECT_EQ(ctor->ResultType, varObject);
  // BoundSelf holds the class itself, which lets a constructor be called before an object exists.
  EXPECT_EQ(ctor->BoundSelf, &TPuppy::ClassInfo());
  EXPECT_TRUE(puppy->InheritsFrom(animal));
  EXPECT_FALSE(animal->InheritsFrom(puppy));
  // Registering again adds a constructor only.
  EXPECT_EQ(s.RegisterClass("CreateNamed(a, b: string)", Nothing, TPuppy::ClassInfo()), puppy);
  EXPECT_NE(puppy->Methods.Find("createnamed"), nullptr);
  // A malformed constructor is reported by an exception even though TDog itself is already known
  // as an ancestor.
  EXPECT_THROW(s.RegisterClass("Create(5)", Nothing, TDog::ClassInfo()), EHtScriptException);
}

TEST(ScriptRegistry, OverloadsAndCompatibility) {
  THtScriptParser s(u"");
  TScriptClass* dog = s.RegisterClass({}, {}, TDog::ClassInfo());
  TScriptClass* animal = dog->Parent;
  // The three methods share the key "add" and differ only in parameters, so FindOverload must
  // choose by the argument types.
  TScriptFunc* byText = dog->AddMethod("Add(s: string): integer", Nothing);
  TScriptFunc* byInt = dog->AddMethod("Add(i: integer): integer", Nothing);
  TScriptFunc* byPair = dog->AddMethod("Add(a: integer; b: double = 1)", Nothing);
  TScriptFunc* speak = animal->AddMethod("Speak(times: integer)", Nothing);
  EXPECT_EQ(byText->Declaration, "function Add(s: string): integer");
  EXPECT_TRUE(byText->IsMethod);
  const TVarType text[] = {varOleStr}, integer[] = {varByte}, pair[] = {varInteger, varDouble}, unknown[] = {0},
                 obj[] = {varObject};
  EXPECT_EQ(dog->Methods.FindOverload("add", text), byText);
  // A single byte argument would also satisfy Add(a: integer; b: double = 1), since b may be
  // omitted; the integer overload registered before it is the one returned.
  EXPECT_EQ(dog->Methods.FindOverload("ADD", integer), byInt);
  EXPECT_EQ(dog->Methods.FindOverload("add", pair), byPair);
  EXPECT_EQ(dog->Methods.FindOverload("add", unknown), byText);  // code 0 matches anything
  EXPECT_EQ(dog->Methods.FindOverload("add", obj), nullptr);
  EXPECT_EQ(dog->FindMethodOverload("speak", integer, false), speak);  // from the parent
  EXPECT_EQ(dog->FindMethodOverload("add", obj, false), nullptr);      // a bucket here: no parent search

  // ClassOnly keeps what can be called without an object.
  TScriptFunc* bound = dog->AddMethod("Make(n: integer)", Nothing);
  TAnimal host;
  // A default object alone does not make the method callable on the class: the ClassOnly search
  // still misses it until BoundSelf is set.
  bound->DefaultSelf = {&host, &TAnimal::ClassInfo()};
  EXPECT_EQ(dog->Methods.Find("make", true), nullptr);
  bound->BoundSelf = &TDog::ClassInfo();
  EXPECT_EQ(dog->Methods.Find("make", true), bound);

  // Each row gives a parameter type and the argument type codes it takes or refuses. The relation
  // is not symmetric and not a numeric widening: an integer parameter takes 17 (varByte) but not 5
  // (varDouble), and a double parameter refuses 3 (varInteger). An array parameter such as 0x2003
  // takes an array with another element type, 0x2011, but no scalar.
  const struct {
    TVarType param;
    std::vector<TVarType> accepted, refused;
  } table[] = {
      {varInteger, {2, 3, 12, 13, 16, 17, 18, 19, 20, 21}, {4, 5, 8, 11, 22, 256}},
      {varDouble, {4, 5, 6, 10, 12, 13}, {3, 7, 8, 11}},
      {varDate, {7, 12, 13}, {5, 3, 8}},
      {varString, {8, 12, 13, 72, 74, 256, 258}, {3, 5, 11}},
      {varBoolean, {11, 12, 13}, {3, 8}},
      {varVariant, {0, 1, 3, 8, 22, 0x2000}, {}},
      {varObject, {0, 3, 22}, {8, 5, 12}},
      {36, {22}, {3, 0}},
      {0x2003, {0x2000, 0x2011}, {3, 12}},
  };
  for (const auto& row : table) {
    for (TVarType a : row.accepted) EXPECT_TRUE(IsCompatibleType(row.param, a)) << row.param << " " << a;
    for (TVarType a : row.refused) EXPECT_FALSE(IsCompatibleType(row.param, a)) << row.param << " " << a;
  }
  // With both classes given, objects are compared by ancestry: a TAnimal parameter takes a TDog,
  // but a TDog parameter refuses a TAnimal.
  EXPECT_TRUE(IsCompatibleType(varObject, varObject, animal, dog));
  EXPECT_FALSE(IsCompatibleType(varObject, varObject, dog, animal));
}

TEST(ScriptRegistry, PropertiesThroughGetterAndSetter) {
  // Method and property lookups go through the global registrations.
  HtInitialize(nullptr, {&HtScriptUnit()});
  THtScriptGlobal& g = GetGlobalScript();
  TScriptClass* animal = g.RegisterClass({}, {}, TAnimal::ClassInfo());
  TScriptClass* dog = g.RegisterClass({}, {}, TDog::ClassInfo());
  // The index type adds an index parameter to both accessors, and the final true makes Items the
  // property that the "[" lookups below find.
  THtClassProperty* items = dog->AddProperty("Items", "string", Nothing, Nothing, "integer", true);
  THtClassProperty* name = animal->AddProperty("Name", "string", Nothing, Nothing);
  THtClassProperty* size = animal->AddProperty("Size", "integer", Nothing);
  // The accessors are ordinary methods with generated declarations. The getter has the property's
  // name; the setter adds "__set" and takes the new value v last, after any index.
  EXPECT_EQ(items->Getter->Declaration, "function Items(index: integer): string");
  EXPECT_EQ(items->Setter->Declaration, "procedure Items__set(index: integer; v: string)");
  EXPECT_EQ(items->IndexTypes, std::vector<TVarType>{varInteger});
  EXPECT_EQ(name->Getter->Declaration, "function Name: string");
  EXPECT_EQ(name->Setter->Declaration, "procedure Name__set(v: string)");
  // Size was added without a setter handler, so no setter method is created.
  EXPECT_EQ(size->Setter, nullptr);
  EXPECT_EQ(dog->Methods.Find("items__set"), items->Setter);

  int32_t kind = 0;
  const TVarType intIndex[] = {varInteger}, textIndex[] = {varString};
  // TPuppy is not registered in this test, so the lookup has to climb from its class info to TDog.
  // The name "[" stands for indexing the object itself, and "[__set" for assigning through an
  // index.
  EXPECT_EQ(g.FindMethod(&TPuppy::ClassInfo(), "[", kind, intIndex), items->Getter);
  EXPECT_EQ(kind, 3);
  EXPECT_EQ(g.FindMethod(&TPuppy::ClassInfo(), "[__set", kind, intIndex), items->Setter);
  // The index type takes part in the choice: a string index does not fit the integer parameter, so
  // nothing is found.
  EXPECT_EQ(g.FindMethod(&TPuppy::ClassInfo(), "[", kind, textIndex), nullptr);
  EXPECT_EQ(g.FindMethod(&TDog::ClassInfo(), "name__set", kind), name->Setter);
  EXPECT_EQ(g.FindProperty(&TPuppy::ClassInfo(), "NAME"), name);
  EXPECT_EQ(dog->FindProperty("size"), size);
  // The index need not match exactly; a byte is compatible with the declared integer.
  EXPECT_EQ(dog->FindIndexedProperty(varByte), items);
  HtFinalize();
}

// A method call keeps the method it found for its object's class only
// while nothing is registered and only where the name has one overload: an
// overload registered between two runs of the same call is chosen by the
// argument types from then on.
TEST(ScriptRegistry, CallsKeepAMethodUntilARegistrationChangesTheChoice) {
  HtInitialize(nullptr, {&HtScriptUnit()});
  {
    // The inner block destroys the parser and the object before HtFinalize runs. Declaring rex
    // ahead of the parser also makes it outlive the parser that holds its address.
    TDog rex;
    // Two separate call sites each contribute one digit, so the result shows which overload each
    // of them used: 11 means both reached the overload returning 1.
    THtScriptParser s(u"function Call(x: variant): integer; begin result := pet.Speak(x) * 10 + pet.Speak(x); end;");
    TScriptClass* dog = s.RegisterClass({}, {}, TDog::ClassInfo());
    // Added to TAnimal although pet is a TDog, so the first calls find the method through the
    // parent.
    dog->Parent->AddMethod("Speak(x: variant): integer",
                           [](TScriptNativeCall& c) { c.Result = TScriptValue::Integer(1); });
    s.AddObject(u"pet", &rex, TDog::ClassInfo());
    s.Run();
    const auto call = [&s](TScriptValue X) {
      const TScriptValue args[] = {X};
      TScriptValue v;
      s.CallFunction("Call", args, v);
      return v.ToInteger();
    };
    // With a single variant overload, a string and an integer argument both give 1 * 10 + 1 = 11.
    EXPECT_EQ(call(TScriptValue::String("a")), 11);
    EXPECT_EQ(call(TScriptValue::Integer(5)), 11);
    // TDog now has its own Speak, which is found before the one in TAnimal. Both call sites must
    // drop the method they kept, giving 2 * 10 + 2 = 22.
    dog->AddMethod("Speak(x: integer): integer", [](TScriptNativeCall& c) { c.Result = TScriptValue::Integer(2); });
    EXPECT_EQ(call(TScriptValue::Integer(5)), 22);
    dog->AddMethod("Speak(x: string): integer", [](TScriptNativeCall& c) { c.Result = TScriptValue::Integer(3); });
    // Alternating the argument types over two rounds catches a method kept from the previous call:
    // if the string overload stuck, the integer call would return 33 instead of 22.
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(call(TScriptValue::String("a")), 33);
      EXPECT_EQ(call(TScriptValue::Integer(5)), 22);
    }
  }
  HtFinalize();
}

TEST(ScriptRegistry, Constants) {
  THtScriptParser s(u"");
  s.RegisterConst("MaxItems", TScriptValue::Integer(10));
  s.RegisterConst("maxitems", TScriptValue::Double(10));  // the same value: silent
  try {
    // The name matches without regard to case but the value differs, so registration throws, and
    // the message uses the spelling of this call.
    s.RegisterConst("MAXITEMS", TScriptValue::Integer(11));
    FAIL();
  } catch (const EHtScriptException& e) {
    EXPECT_STREQ(e.what(), "Constant MAXITEMS already registered");
  }
  TScriptValue v;
  ASSERT_TRUE(s.ConstList.Find("MaxItems", v));
  // The rejected value 11 has not replaced the 10 registered first.
  EXPECT_EQ(v.IntValue(), 10);
  EXPECT_FALSE(s.ConstList.Find("other", v));
  // Declarations read constants as default values.
  TScriptFunc* f = s.RegisterFunction("Take(n: integer = MaxItems; o: TObject = nil; p: variant = null)", Nothing);
  // The constant is resolved while the declaration is parsed, so the parameter holds the value 10
  // and not the name. The defaults nil and null stay distinct: nil is an object value, null a null
  // variant.
  EXPECT_EQ(f->Params[0].Default.IntValue(), 10);
  EXPECT_EQ(f->Params[1].Default.VarType(), varObject);
  EXPECT_TRUE(f->Params[2].Default.IsNull());
  EXPECT_EQ(f->Params[1].VarType, varObject);
}
