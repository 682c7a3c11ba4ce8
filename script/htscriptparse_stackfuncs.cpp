// The special functions of the global script: built-ins that work on the
// caller's value-stack cells (they change variables in place, take any
// number of arguments, reach the running script) instead of converted
// copies of their arguments.
#include <cmath>

#include "markup/htmlpars_node.h"
#include "markup/htmlpars_nodelist.h"
#include "script/htscriptparse_async.h"
#include "script/htscriptparse_expr.h"
#include "script/htscriptparse_library.h"
#include "script/htscriptparse_libutil.h"

namespace ht {

// Files a built-in that gets the caller's cells directly. An ArgCount of -1 stands for any number
// of arguments: ParamCount stays -1 and RequiredCount becomes 0, so such a function has to check
// its own count. The record also takes the profiles in force at registration.
TScriptFunc* THtScriptParser::RegisterSpecial(std::string_view Name, std::string_view Help, int32_t ArgCount,
                                              TVarType ResultType, TScriptNativeCode Code) {
  auto f = std::make_unique<TScriptFunc>(1);
  f->SetName(Name);
  f->Declaration = std::string(Help);
  f->Code = std::move(Code);
  f->IsSpecial = true;
  f->ParamCount = ArgCount;
  f->RequiredCount = std::max(ArgCount, 0);
  f->ResultType = ResultType;
  f->Parser = this;
  f->Profiles = RegisterProfiles;
  return ProcList.Add(std::move(f));
}

namespace {

// Gives a copy of the argument's value after making sure the cell has one. A temporary is read
// straight from its cell, a variable through GetValue.
TScriptValue Arg(TScriptNativeCall& C, int32_t I) {
  TExVariable* a = C.Args[size_t(I)];
  a->EnsureValue();
  return a->IsTemp ? a->Value : a->GetValue();
}

// The argument's cell as a variable; Msg when it is a temporary.
TExVariable& VarArg(TScriptNativeCall& C, int32_t I, const char* Msg) {
  // Functions that change their argument in place come through here. A temporary is refused, since
  // a change to it would reach no variable of the script.
  TExVariable* a = C.Args[size_t(I)];
  if (a->IsTemp) C.Parser->RuntimeError(Msg);
  a->EnsureValue();
  return *a;
}

// MakeArray and array literals: objects as their reference numbers,
// range pairs as two-element arrays.
void MakeArraySpecial(TScriptNativeCall& C) {
  // No arguments give an empty array. A range such as 1..3 becomes the inner array [1, 3], not the
  // numbers between.
  TScriptArray items;
  items.reserve(C.Args.size());
  for (int32_t i = 0; i < C.ArgCount(); ++i) {
    TScriptValue v = Arg(C, i);
    if (v.VarType() == varObject) v = TScriptValue::Integer(int32_t(v.IntValue()));
    else if (v.VarType() == varRange)
      v = TScriptValue::Array({TScriptValue::Integer(v.RangeLow()), TScriptValue::Integer(v.RangeHigh())});
    items.push_back(std::move(v));
  }
  C.Result = TScriptValue::Array(std::move(items));
}

// With two or more arguments the last one is the node to search in and the first one the query.
// With a single argument the search starts at the script's "document" variable, and without that
// variable the call fails.
void JQuerySpecial(TScriptNativeCall& C) {
  THtScriptParser& p = *C.Parser;
  if (C.ArgCount() == 0) p.RuntimeErrorFmt("Parameter count mismatch for function {}", "$");
  THtNode* context = nullptr;
  if (C.ArgCount() >= 2) {
    context = VariantToObjectAs<THtNode>(Arg(C, C.ArgCount() - 1), THtNode::ClassInfo());
  } else {
    TExVariable* doc = p.Variables->Find(u"document", false);
    if (!doc) p.RuntimeError("JQuery $() function is available only inside HTML document");
    context = VariantToObjectAs<THtNode>(doc->GetValue(), THtNode::ClassInfo());
  }
  const TScriptValue first = Arg(C, 0);
  IHtNodeList list;
  // An object as the first argument isn't queried but wrapped in a list of one, so both forms
  // return a node list. The context has been worked out by then, so a lone object still needs
  // "document".
  if (first.VarType() == varObject) {
    list = THtNodeList::CreateResult();
    list->Add(VariantToObjectAs<THtNode>(first, THtNode::ClassInfo()));
  } else {
    list = context->QuerySelectorAll(first.ToString());
    if (!list) list = THtNodeList::CreateResult();  // a node that cannot be queried finds nothing
  }
  C.Result = ScriptOwnedNodeList(p, std::move(list), true);
}

// The highest index of an array, which is -1 for an empty one; a byte array is counted in bytes.
// Values of other kinds are handled by type below, ending in -1 for those with no rule.
void HighSpecial(TScriptNativeCall& C) {
  const TScriptValue v = Arg(C, 0);
  if (v.IsArray()) {
    const size_t n = v.VarType() == varByteArray ? v.StringValue().size() : v.ArrayItems().size();
    C.Result = TScriptValue::Integer(int32_t(n) - 1);
  } else if (IsIntegerVarType(v.VarType())) {
    // A whole number is looked up as a code, not measured: 17 gives 255, for example. A number not
    // listed leaves Result as it was.
    switch (v.ToInt64()) {
      case 2: C.Result = TScriptValue::Integer(32767); break;
      case 3: C.Result = TScriptValue::Integer(2147483647); break;
      case 17: C.Result = TScriptValue::Integer(255); break;
      case 18: C.Result = TScriptValue::Integer(65535); break;
      // This limit doesn't fit a signed 32-bit integer, so the value is made as a varLongWord.
      case 19: C.Result = TScriptValue::OfInt(varLongWord, 4294967295LL); break;
      default: break;
    }
  } else if (v.VarType() == varString) {
    // Positions in script text start at 1, as in Delete and Insert, so the highest one is the
    // length itself and not one less.
    C.Result = TScriptValue::Integer(int32_t(v.StringValue().size()));
  } else {
    C.Result = TScriptValue::Integer(-1);
  }
}

// Text is counted in the units it is stored in: bytes for a String, 16-bit units for wide text.
// Anything that is neither text nor array gives -1.
void LengthSpecial(TScriptNativeCall& C) {
  const TScriptValue v = Arg(C, 0);
  if (v.IsArray())
    C.Result = TScriptValue::Integer(
        int32_t(v.VarType() == varByteArray ? v.StringValue().size() : v.ArrayItems().size()));
  else if (v.VarType() == varString)
    C.Result = TScriptValue::Integer(int32_t(v.StringValue().size()));
  else if (v.VarType() == varOleStr)
    C.Result = TScriptValue::Integer(int32_t(v.WideValue().size()));
  else
    C.Result = TScriptValue::Integer(-1);
}

// Compares the first argument with each Value in turn and returns the Result after the first that
// is equal. With an even count the last argument is the fallback: for Decode(x, 1, 'a', 'b') the
// pair is arguments 1 and 2, and 'b' is returned when x isn't 1. With an odd count there is no
// fallback and the answer is Null.
void DecodeSpecial(TScriptNativeCall& C) {
  const int32_t n = C.ArgCount();
  if (n == 0) {
    C.Result = TScriptValue::Null();
    return;
  }
  const TScriptValue v = Arg(C, 0);
  for (int32_t k = 1; k <= (n - 1) / 2; ++k)
    if (VarEquals(v, Arg(C, 2 * k - 1))) {
      C.Result = Arg(C, 2 * k);
      return;
    }
  C.Result = n % 2 == 1 ? TScriptValue::Null() : Arg(C, n - 1);
}

// Takes one or two arguments, the second being the step, which is 1 when left out. The count is
// checked here because both functions are registered with -1.
void IncDecSpecial(TScriptNativeCall& C, bool Inc) {
  const char* msg = Inc ? "Variable required for Inc procedure" : "Variable required for Dec procedure";
  if (C.ArgCount() < 1 || C.ArgCount() > 2)
    C.Parser->RuntimeErrorFmt("Parameter count mismatch for function {}", Inc ? "Inc" : "Dec");
  TExVariable& x = VarArg(C, 0, msg);
  const TScriptValue cur = x.GetValue();
  TScriptValue next;
  if (Inc && cur.VarType() == varInteger) {
    const int32_t k = C.ArgCount() > 1 ? Arg(C, 1).ToInteger() : 1;
    // Added as unsigned numbers, where overflow is defined, so the value wraps: 2147483647 plus 1
    // becomes -2147483648. The cell is written directly, so NotifyChanged has to be called by
    // hand.
    next = TScriptValue::Integer(int32_t(uint32_t(int32_t(cur.IntValue())) + uint32_t(k)));
    x.Value = next;
    x.NotifyChanged();
  } else if (Inc) {
    // With a step, the sum is left to VarBinary and its rules for mixed types. Without one, the
    // variable is converted to an integer before 1 is added.
    next = C.ArgCount() > 1 ? VarBinary(TExOperation::eoPlus, cur, Arg(C, 1))
                            : TScriptValue::Integer(int32_t(uint32_t(cur.ToInteger()) + 1u));
    x.SetValue(next);
  } else {
    next = VarBinary(TExOperation::eoMinus, cur, C.ArgCount() > 1 ? Arg(C, 1) : TScriptValue::Integer(1));
    x.SetValue(next);
  }
  // Read back from the variable, so the caller sees what was really stored, as an integer.
  C.Result = TScriptValue::Integer(x.GetValue().ToInteger());
}

// Whole numbers and objects count as assigned when they are not 0. For any other type only empty
// and null are unassigned, so a false boolean or a text without characters gives true.
void AssignedSpecial(TScriptNativeCall& C) {
  const TScriptValue v = Arg(C, 0);
  bool r;
  if (IsIntegerVarType(v.VarType()) || v.VarType() == varObject) r = v.IntValue() != 0;
  else r = !(v.IsEmpty() || v.IsNull());
  C.Result = TScriptValue::Boolean(r);
}

void MinMaxSpecial(TScriptNativeCall& C, bool Max) {
  const TScriptValue a = Arg(C, 0), b = Arg(C, 1);
  const auto plainInt = [](TVarType t) { return t == varSmallint || t == varInteger || t == varWord || t == varLongWord; };
  if (plainInt(a.VarType()) && plainInt(b.VarType())) {
    // Compared in 64 bits so that signed and unsigned types mix correctly: a varLongWord of
    // 4294967295 is greater than an integer -1. The result returns to a plain integer when it
    // fits, while Max(3000000000, 1) stays 64-bit.
    const int64_t x = a.ToInt64(), y = b.ToInt64();
    C.Result = TScriptValue::Int64(Max ? std::max(x, y) : std::min(x, y));
    if (C.Result.IntValue() >= INT32_MIN && C.Result.IntValue() <= INT32_MAX)
      C.Result = TScriptValue::Integer(int32_t(C.Result.IntValue()));
    return;
  }
  // Other types are compared by VarCompare, and the winner keeps its own type. On a tie both Max
  // and Min return the second argument.
  const int32_t c = VarCompare(a, b);
  C.Result = (Max ? c > 0 : c < 0) ? a : b;
}

void SetLengthSpecial(TScriptNativeCall& C) {
  TExVariable& a = VarArg(C, 0, "SetLength works for string or array variables only");
  // A negative length counts as 0. The upper limit is checked before any size is worked out, which
  // keeps the multiplication below far from overflowing.
  const int64_t n = std::max<int64_t>(Arg(C, 1).ToInt64(), 0);
  if (n > 100'000'000) C.Parser->RuntimeError("SetLength: length too large");
  // What the new length takes must fit the script's memory budget before
  // it is taken.
  a.EnsureValue();
  // Decides whether an element costs a whole TScriptValue or a single byte. A variable that holds
  // no array yet is judged by its declared type.
  const bool ofItems = a.Value.IsArray() ? a.Value.VarType() != varByteArray
                                       : (a.VarType & varArray) != 0 && a.VarType != varByteArray;
  const int64_t room = (ofItems ? int64_t(sizeof(TScriptValue)) : 1) * n;
  // Charged and given back at once: the pair only tests whether the size fits the budget, and
  // leaves nothing booked.
  ChargeScriptMemory(room);
  CreditScriptMemory(room);
  if (a.Value.VarType() == varByteArray) {
    std::string b(a.Value.StringValue());
    b.resize(size_t(n), '\0');
    a.Value = TScriptValue::Bytes(std::move(b));
  } else if (a.Value.IsArray()) {
    // In place: the variable's array is copied only when it is shared.
    TScriptArray& items = a.Value.MutableArrayItems();
    // Existing items up to n are kept and added ones are empty values. ArrayResized comes after
    // the resize, because the items were changed directly and not through the value.
    items.resize(size_t(n));
    a.Value.ArrayResized();
  } else if ((a.VarType & varArray) != 0) {
    // The variable is declared as an array but holds none yet, so one is built from the element
    // type: bytes as a byte string, numbers and booleans with their zero, other items empty. An
    // array of text is made with variant elements.
    const TVarType el = TVarType(a.VarType & ~varArray);
    if (el == varByte) {
      a.Value = TScriptValue::Bytes(std::string(size_t(n), '\0'));
    } else {
      TScriptValue def;
      if (IsIntegerVarType(el)) def = TScriptValue::OfInt(el, 0);
      else if (el == varBoolean) def = TScriptValue::Boolean(false);
      else if (IsFloatVarType(el)) def = TScriptValue::Double(0).AsType(el);
      a.Value = TScriptValue::Array(TScriptArray(size_t(n), def), IsStringVarType(el) ? varVariant : el);
    }
  } else if (IsStringVarType(a.Value.VarType())) {
    // Both kinds of text end up as a String. "abc" set to length 5 gets two blanks at the end, and
    // set to 2 it becomes "ab".
    std::string s = a.Value.ToString();
    // Added characters are blanks.
    s.resize(size_t(n), ' ');
    a.Value = TScriptValue::String(std::move(s));
  } else {
    C.Parser->RuntimeError("SetLength works for string or array variables only");
  }
  // Each branch above writes Value directly, so the change is announced once here for all of them.
  a.NotifyChanged();
}

// An empty or null variable is left alone, so a second call on the same variable does nothing. Any
// other value that is not an object is an error.
void FreeAndNilSpecial(TScriptNativeCall& C) {
  TExVariable& x = VarArg(C, 0, "Variable required for FreeAndNil procedure");
  const TScriptValue v = x.GetValue();
  if (v.IsEmpty() || v.IsNull()) return;
  if (v.VarType() != varObject) C.Parser->RuntimeError("Object instance expected");
  const TScriptObjectRef ref = VariantToObjectOrNil(v);
  // Only an object the parser owns is destroyed: ExtractOwnedObject hands over ownership, Release
  // is called while the object still exists, and the unique_ptr then deletes it. An object owned
  // elsewhere lives on, but the variable is set to null in both cases.
  if (ref)
    if (std::unique_ptr<THtObject> obj = C.Parser->ExtractOwnedObject(ref.Object)) THtScriptObjects::Release(obj.get());
  x.SetNull();
  x.NotifyChanged();
}

}  // namespace

void THtScriptGlobal::RegisterSpecials() {
  // Array literals compile to calls of "_createarray".
  RegisterSpecial("_createarray", "", -1, varArray, MakeArraySpecial);
  RegisterSpecial("makearray", "function MakeArray(item1, ..itemN): array", -1, varArray, MakeArraySpecial);
  // Ends the script's ownership without destroying the object, and returns the same reference. An
  // object the script doesn't own is just returned.
  RegisterSpecial("releaseobject", "function ReleaseObject(Object: TObject)", -1, 0, [](TScriptNativeCall& c) {
    if (c.ArgCount() < 1) c.Parser->RuntimeError("Object instance expected");
    const TScriptValue v = Arg(c, 0);
    if (v.VarType() != varObject) c.Parser->RuntimeError("Object instance expected");
    // The object outlives the script: the global script keeps it, so its
    // reference stays valid for the host.
    if (const TScriptObjectRef ref = VariantToObjectOrNil(v))
      if (auto obj = c.Parser->ExtractOwnedObject(ref.Object); obj && c.Parser->GlobalScript)
        c.Parser->GlobalScript->AddOwnedObject(std::move(obj));
    c.Result = v;
  });
  RegisterSpecial("jquery", "function JQuery([Node: THtmlNode,] Query: string): THtNodeList", -1, varObject,
                  JQuerySpecial);
  RegisterSpecial("high", "function High(Value): integer", 1, varInteger, HighSpecial);
  RegisterSpecial("length", "function Length(Variable: array or string): integer", 1, varInteger, LengthSpecial);
  // Only the chosen one of the two values is read.
  const auto iif = [](TScriptNativeCall& c) { c.Result = Arg(c, 0).ToBoolean() ? Arg(c, 1) : Arg(c, 2); };
  RegisterSpecial("Iif", "function Iif(Condition: boolean; ValueYes, ValueNo): variant", 3, varVariant, iif);
  RegisterSpecial("IfThen", "function IfThen(Condition: boolean; ValueYes, ValueNo): variant", 3, varVariant, iif);
  RegisterSpecial("Decode", "function Decode(Value1, Result1, [ValueN, ResultN,] [Result]): variant", -1, varVariant,
                  DecodeSpecial);
  RegisterSpecial("Delete", "procedure Delete(var s: string; Start, Count: integer)", 3, 0, [](TScriptNativeCall& c) {
    TExVariable& s = VarArg(c, 0, "Variable required for Delete procedure");
    std::string text = s.GetValue().ToString();
    const int64_t start = Arg(c, 1).ToInt64(), count = Arg(c, 2).ToInt64();
    // Start counts from 1: deleting 3 characters from position 2 of "hello" leaves "ho". A start
    // outside the text or a count below 1 changes nothing, and a count past the end stops there.
    // The check also keeps erase from throwing on a bad position.
    if (start >= 1 && count > 0 && uint64_t(start) <= text.size()) text.erase(size_t(start - 1), size_t(count));
    s.SetValue(TScriptValue::String(std::move(text)));
  });
  RegisterSpecial("Insert", "procedure Insert(Source: string; var Dest: sttring; Index: integer)", 3, 0,
                  [](TScriptNativeCall& c) {
    TExVariable& d = VarArg(c, 1, "Variable required for Insert procedure");
    std::string text = d.GetValue().ToString();
    // An index outside the text is moved to the nearest end instead of failing. For "ab" the
    // allowed positions are 1 to 3, so 0 inserts at the front and 9 appends.
    const int64_t at = std::clamp<int64_t>(Arg(c, 2).ToInt64(), 1, int64_t(text.size()) + 1);
    text.insert(size_t(at - 1), Arg(c, 0).ToString());
    d.SetValue(TScriptValue::String(std::move(text)));
  });
  RegisterSpecial("Inc", "function Inc(var X): integer", -1, varInteger, [](TScriptNativeCall& c) { IncDecSpecial(c, true); });
  RegisterSpecial("Dec", "function Dec(var X): integer", -1, varInteger, [](TScriptNativeCall& c) { IncDecSpecial(c, false); });
  RegisterSpecial("Assigned", "function Assigned(X): boolean", 1, varBoolean, AssignedSpecial);
  // Both limits belong to the range, so InRange(5, 1, 5) is true.
  RegisterSpecial("InRange", "function InRange(Value, MinMax: integer): boolean", 3, varBoolean, [](TScriptNativeCall& c) {
    const TScriptValue v = Arg(c, 0);
    c.Result = TScriptValue::Boolean(VarCompare(v, Arg(c, 1)) >= 0 && VarCompare(v, Arg(c, 2)) <= 0);
  });
  RegisterSpecial("Max", "function Max(A, B: variant): variant", 2, varVariant, [](TScriptNativeCall& c) { MinMaxSpecial(c, true); });
  RegisterSpecial("Min", "function Min(A, B: variant): variant", 2, varVariant, [](TScriptNativeCall& c) { MinMaxSpecial(c, false); });
  // Stops at the first equal argument. With no arguments, or only the text itself, the answer is
  // false.
  RegisterSpecial("StrIn", "function StrIn(s: string; a1, .. aN: string): boolean", -1, varBoolean, [](TScriptNativeCall& c) {
    bool found = false;
    if (c.ArgCount() > 0) {
      const TScriptValue s = Arg(c, 0);
      for (int32_t i = 1; i < c.ArgCount() && !found; ++i) found = VarEquals(s, Arg(c, i));
    }
    c.Result = TScriptValue::Boolean(found);
  });
  RegisterSpecial("Format", "function Format(AFormat: string; Values: array of variant]): string", 2, varString,
                  [](TScriptNativeCall& c) {
    const TScriptValue values = Arg(c, 1);
    // A byte array is refused although it counts as an array, because its content is kept as a
    // byte string and not as the list of items ScriptFormat needs.
    if (!values.IsArray() || values.VarType() == varByteArray) c.Parser->RuntimeError("Format: array of values expected");
    c.Result = TScriptValue::String(ScriptFormat(Arg(c, 0).ToString(), values.ArrayItems()));
  });
  RegisterScriptAsyncSpecials(*this);
  // The text is evaluated by the parser that makes the call, not by the global script the function
  // is registered in.
  RegisterSpecial("Eval", "function Eval(Expression: string): variant", 1, varVariant, [](TScriptNativeCall& c) {
    c.Parser->EvaluateText(Arg(c, 0).ToWideString(), c.Result);
  });
  RegisterSpecial("SetLength", "procedure SetLength(a: array or string; NewLength: integer)", 2, 0, SetLengthSpecial);
  RegisterSpecial("FreeAndNil", "procedure FreeAndNil(var X: TObject)", 1, 0, FreeAndNilSpecial);
}

}  // namespace ht
