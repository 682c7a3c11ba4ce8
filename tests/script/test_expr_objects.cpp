// Expressions on objects and stores: constructors and methods of registered
// classes, properties through getters and "__set" setters, "is", free, and
// stores into variables, array elements and string characters.
#include <gtest/gtest.h>

#include <map>

#include "base/htinit.h"
#include "script/htscriptparse_expr.h"

using namespace ht;

namespace {

// Evaluates expressions on native objects and checks the results as well as what the stores leave
// behind. The classes are registered in the global script, which the tests share, so a lookup
// comes before each registration with members; variables and objects are added to the parser of a
// single test. EvalIn compiles a text and reads it or, given a value, stores into it, and Try
// turns the outcome or the exception into text. Further classes hold a script function as an event
// handler and answer member names through a handler of their own.
class TCounter : public THtObject {
 public:
  static const THtClassInfo& ClassInfo() {
    static const THtClassInfo info("TCounter", nullptr);
    return info;
  }
  int32_t Value = 0;
  int32_t Cells[4] = {};
};

class TOtherThing : public THtObject {
 public:
  static const THtClassInfo& ClassInfo() {
    static const THtClassInfo info("TOtherThing", nullptr);
    return info;
  }
};

// The cast is not checked at run time; it holds because these handlers are registered for TCounter
// alone.
TCounter& Self(TScriptNativeCall& c) { return *static_cast<TCounter*>(c.Self.Object); }

void RegisterCounter() {
  THtScriptGlobal& g = GetGlobalScript();
  // SetUp gets here before each test of the fixture, while the class may still be registered from
  // the one before.
  if (g.FindClassByName("tcounter")) return;
  TScriptClass* cls = g.RegisterClass("Create(Start: integer)", [](TScriptNativeCall& c) {
    auto obj = std::make_unique<TCounter>();
    obj->Value = c.Args[0]->Value.ToInteger();
    // The parser takes ownership of the counter and the variant refers to it, which is what lets a
    // script free it later. Value has to be set before the move.
    c.Result = ObjectToVariant(c.Parser->AddOwnedObject(std::move(obj)), TCounter::ClassInfo());
  }, TCounter::ClassInfo());
  cls->AddMethod("Add(n: integer): integer", [](TScriptNativeCall& c) {
    Self(c).Value += c.Args[0]->Value.ToInteger();
    c.Result = TScriptValue::Integer(Self(c).Value);
  });
  // Same name, other parameter type: this one leaves Value alone and appends it to the text, so
  // 'n=' gives n=7.
  cls->AddMethod("Add(s: string): string", [](TScriptNativeCall& c) {
    c.Result = TScriptValue::String(c.Args[0]->Value.ToString() + std::to_string(Self(c).Value));
  });
  cls->AddProperty("Value", "integer", [](TScriptNativeCall& c) { c.Result = TScriptValue::Integer(Self(c).Value); },
                   [](TScriptNativeCall& c) { Self(c).Value = c.Args[0]->Value.ToInteger(); });
  // The index comes first, so a setter finds the new value in Args[1]. Masking with 3 keeps the
  // index within the four cells: 6 becomes 2 and -1 becomes 3. The tests also reach this property
  // as c[2], without its name.
  cls->AddProperty("Cells", "integer",
                   [](TScriptNativeCall& c) { c.Result = TScriptValue::Integer(Self(c).Cells[c.Args[0]->Value.ToInteger() & 3]); },
                   [](TScriptNativeCall& c) { Self(c).Cells[c.Args[0]->Value.ToInteger() & 3] = c.Args[1]->Value.ToInteger(); },
                   "integer", true);
  // Has no constructor and no members; it gives "is" a known class that a counter does not belong
  // to.
  g.RegisterClass({}, {}, TOtherThing::ClassInfo());
}

TScriptValue EvalIn(THtScriptParser& s, std::string_view text, const TScriptValue* assign = nullptr, uint8_t op = 0) {
  auto t = std::make_unique<TScriptTokenizer>(Utf8ToWide(text));
  t->Parser = &s;
  std::swap(s.Tokenizer, t);
  // Swaps the tokenizer back on a normal return and also when compiling or evaluating throws,
  // which many cases do on purpose. It refers to t, so t must be declared first.
  struct TRestore {
    THtScriptParser& s;
    std::unique_ptr<TScriptTokenizer>& t;
    ~TRestore() { std::swap(s.Tokenizer, t); }
  } restore{s, t};
  TScriptExpression e;
  s.Tokenizer->NextSignificant();
  e.CompileFrom(s);
  if (assign) {
    // Marks the expression as the target of a store, which has to happen before Evaluate. A null
    // assign leaves it a plain read. The stores into n show the operators: 0 replaces, 1 adds (5
    // to 10) and 3 multiplies (10 to 50).
    e.IsTarget = true;
    e.SetAssignValue(assign);
    e.AssignOp = op;
  }
  return e.Evaluate();
}

std::string Try(THtScriptParser& s, std::string_view text, const TScriptValue* assign = nullptr) {
  try {
    const TScriptValue v = EvalIn(s, text, assign);
    // A store that worked yields an empty value and so compares equal to "". Null and objects are
    // tested before ToString to give them fixed words.
    return v.IsEmpty() ? "" : v.IsNull() ? "null" : v.VarType() == varObject ? "object" : v.ToString();
  } catch (const std::exception& e) {
    std::string m = e.what();
    return "error: " + m.substr(0, m.find(" at line"));
  }
}

class ScriptExprObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    HtInitialize(nullptr, {&HtScriptUnit()});
    RegisterCounter();
  }
};

// The lines build on one another: the counter starts at 3, Add(4) makes it 7 and the property
// store makes it 10.
TEST_F(ScriptExprObjects, MethodsPropertiesAndClassTests) {
  THtScriptParser s(u"");
  s.SetVariable(u"c", EvalIn(s, "TCounter.Create(3)"));
  s.SetVariable(u"i", TScriptValue::Integer(1));
  const TScriptValue ten = TScriptValue::Integer(10), nine = TScriptValue::Integer(9);
  EXPECT_EQ(Try(s, "c.Add(4)"), "7");
  EXPECT_EQ(Try(s, "c.Add('n=')"), "n=7");  // overload by argument type
  EXPECT_EQ(Try(s, "c.value + 1"), "8");
  EXPECT_EQ(Try(s, "c.Value", &ten), "");
  EXPECT_EQ(Try(s, "c.Value"), "10");
  EXPECT_EQ(Try(s, "c[2]", &nine), "");
  // Reads the same cell in both notations, 9 + 9. A store that went to another cell would not give
  // 18.
  EXPECT_EQ(Try(s, "c[2] + c.Cells(2)"), "18");
  EXPECT_EQ(Try(s, "c is TCounter"), "True");
  EXPECT_EQ(Try(s, "c is TObject"), "True");
  EXPECT_EQ(Try(s, "c is TOtherThing"), "False");
  // A value that is no object answers False instead of raising an error.
  EXPECT_EQ(Try(s, "i is TCounter"), "False");
  EXPECT_EQ(Try(s, "c.Nope"), "error: Method Nope not found in class TCounter");
  // A failed store has its own message, since a missing property and a read-only one look the same
  // to it.
  EXPECT_EQ(Try(s, "c.Nope", &ten), "error: Property 'Nope' not found or is read-only");
  EXPECT_EQ(Try(s, "TCounter.Nope(1)"), "error: Method Nope not found in class TCounter");
  EXPECT_EQ(Try(s, "TCounter(c).Value"), "10");
  EXPECT_EQ(Try(s, "c = c"), "True");
  // free on an owned object frees it and leaves the variable null; on null
  // it does nothing.
  EXPECT_EQ(Try(s, "c.free"), "null");
  EXPECT_TRUE(s.Variables->Find(u"c", false)->Value.IsNull());
  EXPECT_EQ(Try(s, "c.free"), "null");
  EXPECT_EQ(Try(s, "c.Value"), "error: Object instance expected. Method: Value");
}

TEST_F(ScriptExprObjects, StoresIntoVariablesElementsAndCharacters) {
  THtScriptParser s(u"");
  s.SetVariable(u"s", TScriptValue::String("abc"));
  // Holds the same text as s, so it shows whether writing one character of s changes another
  // variable.
  s.SetVariable(u"keep", TScriptValue::String("abc"));
  s.SetVariable(u"a", TScriptValue::Array({TScriptValue::Integer(1), TScriptValue::Integer(2)}));
  s.SetVariable(u"n", TScriptValue::Integer(5));
  const TScriptValue x = TScriptValue::String("x"), five = TScriptValue::Integer(5), empty = TScriptValue::String("");
  EXPECT_EQ(Try(s, "s[2]", &x), "");
  EXPECT_EQ(Try(s, "s"), "axc");
  EXPECT_EQ(Try(s, "keep"), "abc");
  EXPECT_EQ(Try(s, "s[4]", &x), "error: String index out of range");
  EXPECT_EQ(Try(s, "s[0]", &x), "error: String index out of range");
  // An empty string has no character to store and is refused with the same message as a bad index.
  EXPECT_EQ(Try(s, "s[1]", &empty), "error: String index out of range");
  EXPECT_EQ(Try(s, "a[1]", &five), "");
  EXPECT_EQ(Try(s, "a[1] * 2"), "10");
  // Arrays count from 0, so index 2 is past the end of two elements; a store does not extend the
  // array.
  EXPECT_EQ(Try(s, "a[2]", &five), "error: Array index out of bounds");
  EXPECT_EQ(Try(s, "5", &five), "error: Variable or property expected");
  // A variable takes the type of the stored value: n changes from an integer to a string, and the
  // next plain store makes it an integer again.
  EXPECT_EQ(Try(s, "n", &x), "");
  EXPECT_EQ(Try(s, "n"), "x");
  EvalIn(s, "n", &five, 0);
  EvalIn(s, "n", &five, 1);
  EXPECT_EQ(Try(s, "n"), "10");
  EvalIn(s, "n", &five, 3);
  EXPECT_EQ(Try(s, "n"), "50");
}

}  // namespace

namespace {

class TButtonish : public THtObject {
 public:
  static const THtClassInfo& ClassInfo() {
    static const THtClassInfo info("TButtonish", nullptr);
    return info;
  }
  // A plain pointer that the button does not own; null means no handler is bound.
  TScriptFunc* OnClick = nullptr;
  // The parser that bound the handler, needed to make the call.
  THtScriptParser* Script = nullptr;
  int32_t Clicks = 0;

  // What the control does when clicked: calls the bound function with
  // itself and the click count.
  void Click() {
    // Counted before the handler check, so clicks without a handler count too.
    ++Clicks;
    if (!OnClick) return;
    TExVariable sender, count;
    sender.AssignObject(this, ClassInfo());
    count.Value = TScriptValue::Integer(Clicks);
    // The order matches the parameters of Clicked, sender then count. Both variables live on this
    // stack frame, so they last just for the call.
    TExVariable* args[] = {&sender, &count};
    TScriptValue ignored;
    CallScriptFunction(*Script, *OnClick, args, {}, ignored);
  }
};

TEST_F(ScriptExprObjects, EventsBindScriptFunctions) {
  THtScriptGlobal& g = GetGlobalScript();
  TScriptClass* cls = g.FindClassByName("tbuttonish");
  if (!cls) {
    cls = g.RegisterClass({}, {}, TButtonish::ClassInfo());
    cls->AddProperty("OnClick", "variant", [](TScriptNativeCall& c) {
      auto& b = *static_cast<TButtonish*>(c.Self.Object);
      // Wraps the bound function as an object value, so a script can compare it with the reference
      // it stored.
      if (b.OnClick) c.Result = ObjectToVariant(b.OnClick, ScriptFuncClassInfo());
      else c.Result = TScriptValue::Null();
    }, [](TScriptNativeCall& c) {
      auto& b = *static_cast<TButtonish*>(c.Self.Object);
      // Refuses a value that is no function, such as 5, by throwing, which leaves the old handler
      // in place. Null passes and clears the handler.
      b.OnClick = EventHandlerOf(c.Args[0]->Value);
      b.Script = c.Parser;
    });
  }
  THtScriptParser s(u"");
  int32_t seen = 0;
  s.RegisterFunction("Clicked(Sender: TObject; N: integer)", [&seen](TScriptNativeCall& c) {
    seen = c.Args[1]->Value.ToInteger();
    EXPECT_TRUE(c.Args[0]->IsObject());
  });
  TButtonish button;
  s.AddObject(u"button", &button, TButtonish::ClassInfo());
  const TScriptValue five = TScriptValue::Integer(5);
  EXPECT_EQ(Try(s, "button.OnClick", &five), "error: TScriptFunc expected");
  s.SetVariable(u"handler", EvalIn(s, "@Clicked"));
  EXPECT_EQ(Try(s, "button.OnClick", &s.Variables->Find(u"handler", false)->Value), "");
  button.Click();
  button.Click();
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(Try(s, "button.OnClick = handler"), "True");
  const TScriptValue nil = TScriptValue::Null();
  EXPECT_EQ(Try(s, "button.OnClick", &nil), "");
  button.Click();
  // The third click raises Clicks to 3, but with the handler cleared seen stays at 2.
  EXPECT_EQ(seen, 2);
  // The button sits on the stack and is destroyed before s, which still has a variable for it, so
  // it is released first.
  THtScriptObjects::Release(&button);
}

}  // namespace

namespace {

class TBag : public THtObject {
 public:
  static const THtClassInfo& ClassInfo() {
    static const THtClassInfo info("TBag", nullptr);
    return info;
  }
  std::map<std::string, TScriptValue> Items;
};

TEST_F(ScriptExprObjects, MemberHandlersAnswerBeforeRegisteredMembers) {
  THtScriptGlobal& g = GetGlobalScript();
  if (!g.FindClassByName("tbag")) {
    TScriptClass* cls = g.RegisterClass({}, {}, TBag::ClassInfo());
    cls->AddMethod("Size: integer", [](TScriptNativeCall& c) {
      c.Result = TScriptValue::Integer(int32_t(static_cast<TBag*>(c.Self.Object)->Items.size()));
    });
    // Any other member name reads or writes an entry of the bag.
    cls->SetHandler([](TScriptMemberAccess& a) {
      // Returning false passes the name on to the registered members. Without this exception Size
      // would be looked up as an entry and its method never reached; with no object there is no
      // bag to read.
      if (ScriptKey(a.Name) == "size" || !a.Self.Object) return false;
      auto& items = static_cast<TBag*>(a.Self.Object)->Items;
      if (a.Writing) {
        items[std::string(a.Name)] = a.Value;
      } else {
        // Uses find rather than the index operator, which would insert an entry on a mere read and
        // make Size grow. Entries are kept under the name as written, so case matters here.
        auto found = items.find(std::string(a.Name));
        a.Result = found == items.end() ? TScriptValue::Null() : found->second;
      }
      return true;
    });
  }
  THtScriptParser s(u"");
  TBag bag;
  s.AddObject(u"bag", &bag, TBag::ClassInfo());
  const TScriptValue v = TScriptValue::String("red");
  EXPECT_EQ(Try(s, "bag.Colour", &v), "");
  EXPECT_EQ(Try(s, "bag.Colour + '!'"), "red!");
  // Counts the single entry Colour, so the registered method answered and not the handler.
  EXPECT_EQ(Try(s, "bag.Size"), "1");
  EXPECT_EQ(Try(s, "bag.Missing"), "null");
  THtScriptObjects::Release(&bag);
}

}  // namespace
