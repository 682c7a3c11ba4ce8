// The script object: the global script and the copies of its variables,
// objects, units, syntax errors through the script's handler, run-time
// error texts with the call stack, and freeing.
#include <gtest/gtest.h>

#include "base/htinit.h"
#include "script/htscriptparse.h"

using namespace ht;

namespace {

class THost : public THtObject {
 public:
  static const THtClassInfo& ClassInfo() {
    static const THtClassInfo info("THost", nullptr);
    return info;
  }
};

// Each test starts and ends the script unit, so the global script is new.
class ScriptObject : public ::testing::Test {
 protected:
  void SetUp() override { HtInitialize(nullptr, {&HtScriptUnit()}); }
  void TearDown() override { HtFinalize(); }
};

TEST_F(ScriptObject, ScriptsCopyTheGlobalVariables) {
  THtScriptGlobal& g = GetGlobalScript();
  EXPECT_EQ(g.GlobalScript, &g);
  ASSERT_NE(g.ObjectClass, nullptr);
  EXPECT_EQ(g.ObjectClass->Methods.Find("free"), g.FreeMethod);
  g.SetVariable(u"Shared", TScriptValue::Integer(1));
  THtScriptParser a(u""), b(u"");
  EXPECT_EQ(a.GlobalScript, &g);
  a.SetVariable(u"shared", TScriptValue::Integer(2));
  EXPECT_EQ(b.Variables->Find(u"SHARED", false)->Value.IntValue(), 1);
  EXPECT_EQ(g.Variables->Find(u"shared", false)->Value.IntValue(), 1);

  // Every script publishes itself as "scripter".
  TExVariable* scripter = a.Variables->Find(u"scripter", false);
  ASSERT_NE(scripter, nullptr);
  EXPECT_EQ(scripter->VarType, varObject);
  EXPECT_EQ(VariantToObjectAs<THtScriptParser>(scripter->Value, THtScriptParser::ClassInfo()), &a);
  EXPECT_EQ(scripter->ScriptClass->Name, "THtScriptParser");

  // The global script's get hook runs while the variables are copied.
  g.OnGetVariable = [](TExVariable& v) {
    if (v.Name == u"Shared") v.Value = TScriptValue::Integer(5);
  };
  THtScriptParser c(u"");
  EXPECT_EQ(c.Variables->Find(u"shared", false)->Value.IntValue(), 5);
  g.OnGetVariable = nullptr;
}

TEST_F(ScriptObject, ObjectsAndTheirClasses) {
  THtScriptParser s(u"");
  s.AddObject(u"Nothing", nullptr, THost::ClassInfo());
  TExVariable* nothing = s.Variables->Find(u"nothing", false);
  EXPECT_EQ(nothing->Value.VarType(), varObject);
  EXPECT_EQ(nothing->Value.IntValue(), 0);
  EXPECT_EQ(s.FindClassByName("THost"), nullptr);

  THost host;
  s.AddObject(u"Host", &host, THost::ClassInfo());
  TExVariable* v = s.Variables->Find(u"host", false);
  EXPECT_EQ(v->VarType, varObject);
  ASSERT_NE(v->ScriptClass, nullptr);
  EXPECT_EQ(v->ScriptClass, s.FindClassByType(&THost::ClassInfo()));
  EXPECT_EQ(v->AsObject().Object, &host);
  THtScriptObjects::Release(&host);
  EXPECT_THROW(v->AsObject(), EHtScriptException);

  // Objects the script owns go with it, and so do their handles.
  const size_t before = THtScriptObjects::Count();
  {
    THtScriptParser owner(u"");
    THtObject* made = owner.AddOwnedObject(std::make_unique<THost>());
    owner.AddObject(u"made", made, THost::ClassInfo());
  }
  EXPECT_EQ(THtScriptObjects::Count(), before);
}

TEST_F(ScriptObject, UnitsAndSyntaxErrors) {
  THtScriptParser s(u"x := 1;\ny := 'open");
  EXPECT_EQ(s.MainUnit->Name, u"Program");
  EXPECT_EQ(s.Units.count(u"program"), 1u);
  s.SetUnitName("Report1");
  EXPECT_EQ(s.ScriptName, "Report1");
  EXPECT_EQ(s.Units.count(u"program"), 0u);
  EXPECT_EQ(s.Units.at(u"report1").get(), s.MainUnit);

  // Outside the main unit the message names the unit; with errors collected
  // they become warnings of the unit instead.
  try {
    while (s.Tokenizer->NextToken()) {
    }
    FAIL();
  } catch (const EHtScriptException& e) {
    EXPECT_STREQ(e.what(), "Unterminated string at line 2 unit Report1");
    EXPECT_EQ(e.Parser, &s);
    EXPECT_EQ(e.SourceLine, u"y := 'open");
  }
  THtScriptParser collect(u"a ! b");
  collect.CollectErrors = true;
  while (collect.Tokenizer->NextToken()) {
  }
  ASSERT_EQ(collect.MainUnit->Warnings.size(), 1u);
  EXPECT_EQ(collect.MainUnit->Warnings[0]->Message, "Unexpected symbol ! at line 1");
  EXPECT_EQ(collect.MainUnit->Warnings[0]->Kind, 0);
  EXPECT_EQ(collect.MainUnit->Warnings[0]->Pos, 3);
}

TEST_F(ScriptObject, RuntimeErrorsListTheCallStack) {
  THtScriptParser s(u"line0\nline1\nline2\n  boom();\n");
  TScriptFunc* outer = s.RegisterFunction("Outer()", [](TScriptNativeCall&) {});
  TScriptFunc* inner = s.RegisterFunction("Inner(x: integer)", [](TScriptNativeCall&) {});
  outer->ScriptUnit = s.MainUnit;
  inner->ScriptUnit = nullptr;
  s.CallStackFuncs = {outer, inner};
  s.CallStackLines = {1, 2};
  TScriptSourceSpot spot{3, 17, nullptr};
  s.CurrentSpot = &spot;
  try {
    s.RuntimeErrorFmt("Division by {}", "zero");
    FAIL();
  } catch (const EHtScriptException& e) {
    EXPECT_STREQ(e.what(), "Division by zero at line 3 \r\nProgram.Outer [1]\r\nInner [2]\r\n");
    EXPECT_EQ(e.Line, 3);
    EXPECT_EQ(e.Position, 17);
    EXPECT_EQ(e.Parser, &s);
    EXPECT_EQ(e.SourceLine, u"  boom();");
    EXPECT_EQ(e.CallStack, u"Program.Outer [1]\r\nInner [2]\r\n");
  }
  EXPECT_EQ(s.ErrorLine, 3);
  // The text stays until the next run or call clears it.
  s.CallStackFuncs.clear();
  EXPECT_THROW(s.RuntimeError("again"), EHtScriptException);
  EXPECT_EQ(s.CallStackText, "Program.Outer [1]\r\nInner [2]\r\n");

  THtScriptParser idle(u"");
  try {
    idle.RuntimeError("Stopped");
  } catch (const EHtScriptException& e) {
    EXPECT_STREQ(e.what(), "Stopped at line -1 \r\n");
  }
}

// A host calling a script function with fewer arguments than parameters
// leaves the rest at their defaults (typed zero without one); more arguments
// than parameters are still refused.
TEST_F(ScriptObject, HostCallsFillMissingArgumentsWithDefaults) {
  THtScriptParser s(u"function Sum(a, b: integer): integer; begin result := a + b end;\n"
                    u"function Tail(a: integer; t: string = 'x'; d: double): string;"
                    u" begin result := IntToStr(a) + t + FloatToStr(d + 0.5) end;");
  s.Run();
  const struct {
    const char* Func;
    std::vector<TScriptValue> Args;
    const char* Expected;
  } cases[] = {
      {"Sum", {TScriptValue::Integer(5)}, "5"},
      {"Sum", {}, "0"},
      {"Sum", {TScriptValue::Integer(5), TScriptValue::Integer(2)}, "7"},
      {"Tail", {TScriptValue::Integer(1)}, "1x0.5"},
      {"Tail", {TScriptValue::Integer(1), TScriptValue::String("y")}, "1y0.5"},
  };
  for (const auto& c : cases) {
    TScriptValue r;
    s.CallFunction(c.Func, c.Args, r);
    EXPECT_EQ(r.ToString(), c.Expected) << c.Func << "/" << c.Args.size();
  }
  TScriptValue r;
  const std::vector<TScriptValue> three{TScriptValue::Integer(1), TScriptValue::Integer(2), TScriptValue::Integer(3)};
  EXPECT_THROW(s.CallFunction("Sum", three, r), EHtScriptException);
}

TEST_F(ScriptObject, PausedScriptsAreNotFreed) {
  auto s = std::make_unique<THtScriptParser>(u"");
  EXPECT_EQ(s->SetState(HtScriptPaused), HtScriptRunning);
  try {
    HtFreeScript(s);
    FAIL();
  } catch (const EHtScriptException& e) {
    EXPECT_STREQ(e.what(), "Script is paused and cannot be destroyed");
  }
  ASSERT_NE(s, nullptr);
  s->SetState(HtScriptRunning);
  HtFreeScript(s);
  EXPECT_EQ(s, nullptr);
}

}  // namespace
