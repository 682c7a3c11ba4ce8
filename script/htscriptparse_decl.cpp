// Declaration texts of native functions, methods and constructors, and the
// registration of native functions and classes.
//
// The grammar: a name (identifier, type word or keyword), optionally a
// parameter list in parentheses (possibly empty), optionally ":" and a
// result type, optionally a final ";". Parameters come in groups of names
// separated by ",", each name optionally after "const" or "var", then ":"
// and a type name (or "array of" and an element type), then optionally "="
// and a default value; groups are separated by ";".
#include <cmath>

#include "script/htscriptparse.h"

namespace ht {

using enum TScriptTokenType;
using enum TReservedType;

namespace {

// Turns the text of a declaration into a TScriptFunc and files it with a script.
// ParseRoutineHeader walks the tokens and asks ParseTypeName for types and ParseConstValue for
// default values. ParseNativeDeclaration gives the script a tokenizer of its own for that walk,
// then adds the native code and flags to the result; RegisterFunction and RegisterConstructor
// decide where it is kept. The script's Tokenizer member is shared state: ParseConstValue reports
// errors through it, so it has to be the tokenizer being read. RegisterClass calls itself for the
// parent class until it meets a registered one or the root.
bool IsValueToken(TScriptTokenType k) { return k == ttVar || k == ttStr || k == ttNum || k == ttInt || k == ttBoolValue; }

// Replaces the script's tokenizer for as long as it lives.
class TTokenizerSwap {
 public:
  TTokenizerSwap(THtScriptParser& script, std::unique_ptr<TScriptTokenizer> t) : script_(script) {
    // The old tokenizer is moved out first; a plain assignment would destroy it, and the script
    // may still be in the middle of its own text.
    saved_ = std::move(script_.Tokenizer);
    script_.Tokenizer = std::move(t);
  }
  // Runs on an exception too, so a declaration that fails to parse does not leave the script
  // reading the temporary tokenizer.
  ~TTokenizerSwap() { script_.Tokenizer = std::move(saved_); }
  TTokenizerSwap(const TTokenizerSwap&) = delete;
  TTokenizerSwap& operator=(const TTokenizerSwap&) = delete;

 private:
  THtScriptParser& script_;
  std::unique_ptr<TScriptTokenizer> saved_;
};

}  // namespace

// A name is tried as nil and null, then among this script's constants, then among the global
// script's, so a script's own constant hides a global one. Where SyntaxError only collects the
// error and returns, the result is a default-constructed value.
TScriptValue THtScriptParser::ParseConstValue(const TScriptToken& Token) {
  switch (Token.Kind) {
    case ttVar: {
      if (Token.Text == u"nil") return TScriptValue::ObjectId(0);
      if (Token.Text == u"null") return TScriptValue::Null();
      TScriptValue v;
      const std::string name = WideToUtf8(Token.Text);
      if (ConstList.Find(name, v)) return v;
      if (GlobalScript && GlobalScript != this && GlobalScript->ConstList.Find(name, v)) return v;
      Tokenizer->SyntaxError("const name expected");
      return {};
    }
    case ttStr: return TScriptValue::String(WideToUtf8(Token.Text));
    case ttInt: {
      const int64_t v = Token.IntValue;
      // The narrow types are tried first: 2147483647 is an Integer, 2147483648 a varLongWord,
      // 4294967296 an Int64. The lower bound leaves out -2147483648, which becomes an Int64.
      if (v >= -2147483647 && v <= 2147483647) return TScriptValue::Integer(int32_t(v));
      if (v >= 0 && v <= 4294967295) return TScriptValue::OfInt(varLongWord, v);
      return TScriptValue::Int64(v);
    }
    case ttNum: {
      // A literal with a zero fraction is an integer; any other keeps its
      // fraction, however small.
      const long double f = Token.FloatValue;
      // 3.0 gives Integer 3, 1e10 gives Int64 10000000000, while 2.5 and 1e19 stay Double. The
      // size tests come before the casts because converting a floating value outside the target's
      // range is undefined.
      if (std::isfinite(f) && std::trunc(f) == f) {
        if (std::fabs(f) < 2147483647.0L) return TScriptValue::Integer(int32_t(f));
        if (std::fabs(f) < 9.223372032559809e18L) return TScriptValue::Int64(int64_t(f));
      }
      return TScriptValue::Double(double(f));
    }
    case ttBoolValue: return TScriptValue::Boolean(Token.Text == u"true");
    default: Tokenizer->SyntaxError("Not a value token"); return {};
  }
}

// Expects T on the first word of the type and leaves it on the last one, so the caller has to move
// on itself. Cls is looked up only when the word maps to varObject; for an array it stays null,
// whatever the element type.
TVarType THtScriptParser::ParseTypeName(TScriptTokenizer& T, TScriptClass*& Cls) {
  TVarType code = TypeNameToVarType(T.Token.Text);
  Cls = nullptr;
  if (code == varArray) {
    if (!T.NextSignificant() || T.Token.Reserved != rtOf) T.SyntaxError("of expected");
    if (!T.NextSignificant() || (T.Token.Kind != ttVar && T.Token.Kind != ttVarType)) T.SyntaxError("Type name expected");
    // Only the low twelve bits of the element's code are kept, with varArray set beside them, so
    // one TVarType carries both facts.
    code = TVarType(varArray | (TypeNameToVarType(T.Token.Text) & 0x0FFF));
  } else if (code == varObject) {
    Cls = FindClassByName(WideToUtf8(T.Token.Text));
  }
  return code;
}

// T must stand on the routine word, because the first step moves past it to the name (or, for an
// anonymous routine, to what follows). On return T is on the first token after the header. Running
// out of tokens is a normal end for a declaration without a body, which is why so many steps
// return f as filled so far.
std::unique_ptr<TScriptFunc> THtScriptParser::ParseRoutineHeader(TScriptTokenizer& T, bool Register, bool Anonymous,
                                                                 bool Native) {
  const uint8_t section = T.Section;
  const auto next = [&T] { return T.NextSignificant(); };
  std::string name;
  if (!Anonymous) {
    if (!next() || !(T.Token.Kind == ttVar || T.Token.Kind == ttFunc || T.Token.Kind == ttReserved ||
                     T.Token.Kind == ttVarType))
      T.SyntaxError("Function name expected");
    name = WideToUtf8(T.Token.RawText.empty() ? T.Token.Text : T.Token.RawText);
  }
  auto f = std::make_unique<TScriptFunc>(1);
  f->StartLine = T.Line;
  f->SetName(name);
  f->Parser = this;
  f->ScriptUnit = T.ScriptUnit;
  f->IsInterface = section == 1;
  bool more = next();
  f->DeclLine = T.Line;
  // A routine declared "forward" gets its body from a later declaration.
  if (Register && section != 2)
    if (const TScriptFunc* e = FindFunctionGlobal(name); e && !(e->IsForward && !e->Body && e->Parser == this))
      T.SyntaxErrorFmt(-1, "Duplicate function declaration: {} ", name);
  // The duplicate test above runs before this return, so it also covers a declaration that ends
  // with its name.
  if (!more) return f;
  const auto is = [&T](TScriptTokenType k) { return T.Token.Kind == k; };
  if (!Anonymous && !is(ttDelimiter) && !is(ttBracket) && !is(ttTypePref)) T.TokenError("; expected but {} found");

  if (is(ttBracket)) {
    if (!next()) return f;
    if (!is(ttReserved) && !is(ttVar) && !is(ttCloseBr)) T.SyntaxError(") expected");
    // This is a reference, so each early return below leaves ParamCount at the number of
    // parameters read so far.
    int32_t& count = f->ParamCount;
    while (!is(ttCloseBr)) {
      // One group of names; a "var" in front of its first name makes every
      // name of the group a var parameter ("var a, b: integer").
      bool groupVar = false;
      for (;;) {
        bool isVar = groupVar;
        if (is(ttReserved)) {
          // A modifier also sets the mode for the names after it: in "var a, const b, c" only a is
          // a var parameter.
          isVar = T.Token.Reserved == rtVar;
          groupVar = isVar;
          if (!next()) return f;
        }
        if (!is(ttVar)) T.SyntaxError("Parameter name expected");
        // Tested before the index is taken, so that Params is not written past HtMaxScriptParams.
        if (count >= HtMaxScriptParams) {
          T.SyntaxError("Too many parameters");
          return f;  // the error was collected as a warning
        }
        TScriptParam& p = f->Params[size_t(count++)];
        p.Name = WideToUtf8(T.Token.RawText);
        p.IsVar = isVar;
        if (!next()) return f;
        if (is(ttParamdiv)) {
          if (!next()) return f;
          continue;
        }
        if (is(ttDelimiter) || is(ttCloseBr) || is(ttTypePref)) break;
        T.SyntaxError("',' expected");
      }
      if (is(ttTypePref)) {
        if (!next()) return f;
        if (!is(ttVar) && !is(ttVarType)) T.SyntaxError("Type name expected");
        TScriptClass* cls;
        const TVarType code = ParseTypeName(T, cls);
        // Walks back over the parameters that have no type yet and stops at the first typed one.
        // For "a: integer; b, c: string" it sets c, then b, and stops at a.
        for (int32_t i = count - 1; i >= 0 && f->Params[size_t(i)].VarType == 0; --i) {
          f->Params[size_t(i)].VarType = code;
          f->Params[size_t(i)].ScriptClass = cls;
        }
        if (!next()) return f;
        if (!is(ttDelimiter) && !is(ttBool) && !is(ttCloseBr)) T.SyntaxError(") expected");
      }
      if (is(ttBool)) {
        if (!next() || !IsValueToken(T.Token.Kind)) T.SyntaxError("Default value expected");
        f->Params[size_t(count - 1)].Default = ParseConstValue(T.Token);
        if (!next()) return f;
        if (!is(ttDelimiter) && !is(ttCloseBr)) T.SyntaxError("; or ) expected");
      } else {
        // A group without a default makes everything up to here required, including earlier
        // parameters that have one: for "a: integer; b: integer = 1; c: integer" the count goes 1,
        // 1, 3.
        f->RequiredCount = count;
      }
      if (is(ttDelimiter) && !next()) return f;
    }
    if (!next()) return f;
    if (!Anonymous && !is(ttDelimiter) && !is(ttTypePref)) T.SyntaxError("; or : expected");
  }
  if (is(ttTypePref)) {
    if (!next() || (!is(ttVar) && !is(ttVarType))) T.SyntaxError("Function result type expected");
    // ParseNativeDeclaration later tells a function from a procedure by this code being non-zero.
    f->ResultType = ParseTypeName(T, f->ResultClass);
    if (!next()) return f;
    if (!Anonymous && !is(ttDelimiter)) T.TokenError("; expected but {} found");
  }
  if (is(ttDelimiter) && !next()) return f;
  // What follows a native declaration would be a body.
  if (Native) T.SyntaxError("begin or external expected");
  return f;
}

namespace {

// Names, var, defaults and object classes are not compared. Two declarations that differ only in
// which class an object parameter has therefore count as the same.
bool SameParameterTypes(const TScriptFunc& A, const TScriptFunc& B) {
  if (A.ParamCount != B.ParamCount) return false;
  for (int32_t i = 0; i < A.ParamCount; ++i)
    if (A.Params[size_t(i)].VarType != B.Params[size_t(i)].VarType) return false;
  return true;
}

}  // namespace

// A failure in the tokenizer, the header or the duplicate test leaves as an EHtScriptException
// that quotes the declaration. The script has its old tokenizer back by then, since the swap's
// scope ends before the handler runs.
std::unique_ptr<TScriptFunc> THtScriptParser::ParseNativeDeclaration(std::string_view Declaration,
                                                                     TScriptNativeCode Code, uint8_t MethodFlags,
                                                                     bool IsMethod, bool Register) {
  try {
    // The word "function" is put in front because ParseRoutineHeader starts from a routine word;
    // the NextToken call below steps onto it.
    auto t = std::make_unique<TScriptTokenizer>(u"function " + Utf8ToWide(Declaration));
    t->Parser = this;
    // Taken before the move: ownership passes to the script, but the object stays where it is, so
    // the reference remains valid while swap lives.
    TScriptTokenizer& tokenizer = *t;
    TTokenizerSwap swap(*this, std::move(t));
    tokenizer.NextToken();
    std::unique_ptr<TScriptFunc> f = ParseRoutineHeader(tokenizer, false);
    // Natives of one name overload by their parameter types; the same
    // parameter list twice is a duplicate.
    if (Register) {
      const std::string key = ScriptKey(f->Name);
      // The global script's natives are searched as well, so a script cannot register a native
      // with the name and parameter types of a global one.
      for (const THtScriptParser* owner : {static_cast<const THtScriptParser*>(this),
                                           static_cast<const THtScriptParser*>(GlobalScript)}) {
        const THtProcBucket* b = owner ? owner->ProcList.Bucket(key) : nullptr;
        for (size_t i = 0; b && i < b->Items.size(); ++i)
          if (SameParameterTypes(*b->Items[i], *f))
            tokenizer.SyntaxErrorFmt(-1, "Duplicate function declaration: {} ", f->Name);
      }
    }
    // "Add(x: integer): integer" is stored with "function " in front, "Clear()" with "procedure ".
    f->Declaration = (f->ResultType ? "function " : "procedure ") + std::string(Declaration);
    f->IsMethod = IsMethod;
    f->Kind = 1;
    f->Code = std::move(Code);
    f->MethodFlags = MethodFlags;
    // Copied from the parser's current setting, so RegisterProfiles has to be set before the
    // registration.
    f->Profiles = RegisterProfiles;
    return f;
  } catch (const std::exception& e) {
    HtRaise<EHtScriptException>("Error registering function {}: {}", Declaration, e.what());
  }
}

// With Register the function goes into ProcList, where calls by name and later duplicate tests
// find it. Without it the script merely owns the object, and the returned pointer is the caller's
// way to reach it. The caller must not free it in either case.
TScriptFunc* THtScriptParser::RegisterFunction(std::string_view Declaration, TScriptNativeCode Code,
                                               TScriptObjectRef DefaultSelf, const THtClassInfo* BoundSelf,
                                               bool Register, uint8_t MethodFlags, bool IsMethod) {
  std::unique_ptr<TScriptFunc> f = ParseNativeDeclaration(Declaration, std::move(Code), MethodFlags, IsMethod, Register);
  f->DefaultSelf = DefaultSelf;
  f->BoundSelf = BoundSelf;
  if (Register) return ProcList.Add(std::move(f));
  return static_cast<TScriptFunc*>(AddOwnedObject(std::move(f)));
}

// An empty declaration adds nothing; RegisterClass counts on that when it registers ancestors.
void THtScriptParser::RegisterConstructor(TScriptClass& Cls, std::string_view CtorDeclaration,
                                          TScriptNativeCode CtorCode, const THtClassInfo& ClassType) {
  if (CtorDeclaration.empty()) return;
  std::unique_ptr<TScriptFunc> f = ParseNativeDeclaration(CtorDeclaration, std::move(CtorCode), 0, false);
  // The parser saw a routine without a result and called it a procedure, so the text and the
  // result are replaced here: the constructor yields an object of Cls.
  f->Declaration = "constructor " + std::string(CtorDeclaration);
  f->ResultType = varObject;
  f->ResultClass = &Cls;
  f->BoundSelf = &ClassType;
  f->IsConstructor = true;
  Cls.Methods.Add(std::move(f));
}

TScriptClass* THtScriptParser::RegisterClass(std::string_view CtorDeclaration, TScriptNativeCode CtorCode,
                                             const THtClassInfo& ClassType) {
  TScriptClass* cls = ClassList.FindByName(ClassType.ClassName());
  // Registering the same class again only adds another constructor and leaves parent and handler
  // alone. A class of the same name with another descriptor goes on to be added anew.
  if (cls && cls->ClassType == &ClassType) {
    RegisterConstructor(*cls, CtorDeclaration, std::move(CtorCode), ClassType);
    return cls;
  }
  cls = ClassList.Add(ClassType.ClassName(), std::make_unique<TScriptClass>(ClassType.ClassName(), this, &ClassType));
  // Class-level access goes to the nearest registered ancestor's handler.
  if (TScriptClass* h = FindHandlerClass(&ClassType); h && (!GlobalScript || h != GlobalScript->ObjectClass))
    cls->ClassHandler = h->InstanceHandler;
  RegisterConstructor(*cls, CtorDeclaration, std::move(CtorCode), ClassType);
  // Ancestors are registered on demand, without constructors. Classes
  // without a parent descend from the root class.
  const THtClassInfo* parent = ClassType.ClassParent();
  // The root itself is excluded; it would otherwise become its own parent.
  if (!parent && &ClassType != &HtScriptRootClass()) parent = &HtScriptRootClass();
  if (parent) {
    cls->Parent = FindClassByType(parent);
    // The recursion fills in the missing part of the chain: registering TStringList first would
    // also register TStrings, and then the root if that was missing.
    if (!cls->Parent) cls->Parent = RegisterClass({}, {}, *parent);
  }
  return cls;
}

}  // namespace ht
