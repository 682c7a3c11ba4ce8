// The script object, the global script and the engine's start-up unit.
#include "script/htscriptparse.h"

#include <algorithm>

#include "markup/htmlpars_node.h"
#include "script/htscriptparse_async.h"
#include "script/htscriptparse_bodycode.h"
#include "script/htscriptparse_debug.h"
#include "script/htscriptparse_libutil.h"
#include "script/htscriptparse_document.h"
#include "script/htscriptparse_stmt.h"

namespace ht {

// The address of this object identifies the class: FindHandlerClass compares against it to know
// where the chain of parents ends.
const THtClassInfo& HtScriptRootClass() {
  static const THtClassInfo info("TObject", nullptr);
  return info;
}

const THtClassInfo& THtScriptParser::ClassInfo() {
  static const THtClassInfo info("THtScriptParser", &HtScriptRootClass());
  return info;
}

namespace {

// Returns a reference to the pointer, so GetGlobalScript can fill the slot and StopScriptUnit can
// empty it.
THtScriptGlobal*& GlobalScriptSlot() {
  static THtScriptGlobal* global = nullptr;
  return global;
}

}  // namespace

// ---------------------------------------------------------------------------
// Life
// ---------------------------------------------------------------------------

THtScriptParser::THtScriptParser(WString Source) {
  // Creates the global script on first use, so the library is registered before any ordinary
  // script is constructed.
  GlobalScript = &GetGlobalScript();
  Construct(std::move(Source));
  if (GlobalScript && GlobalScript != this) {
    // Each script starts with its own copies of the global variables; the
    // global script's get hook runs for each.
    for (int32_t i = 0; i < GlobalScript->Variables->Count(); ++i) {
      TExVariable* v = GlobalScript->Variables->GetItem(i);
      SetVariable(v->Name, v->GetValue());
    }
  }
  if (GlobalScript) AddObject(u"scripter", this, ClassInfo());
  // The console belongs to this script's owned objects, so console_ is a plain pointer that is
  // valid as long as the script keeps them.
  console_ = static_cast<THtConsole*>(AddOwnedObject(std::make_unique<THtConsole>()));
  AddObject(u"console", console_, THtConsole::ClassInfo());
}

// For the global script itself. It must not ask for GetGlobalScript, whose slot is still empty at
// this time; the call would start another construction without end.
THtScriptParser::THtScriptParser(WString Source, TGlobalTag) { Construct(std::move(Source)); }

// Sets up the parts both constructors need. The unit comes before the tokenizer because the
// tokenizer borrows the unit's Source and makes no copy; that text must not be replaced while the
// tokenizer is in use.
void THtScriptParser::Construct(WString Text) {
  Memory->Limit = HtDocumentScriptMemoryLimit;
  auto unit = std::make_unique<THtScriptUnit>();
  unit->SetName(u"Program");
  // The script's text is kept once, by its main unit (and read by the
  // tokenizer).
  unit->Source = std::move(Text);
  Variables = std::make_unique<TExVariables>(this, &OnGetVariable, &OnSetVariable);
  Tokenizer = std::make_unique<TScriptTokenizer>(TScriptTokenizer::TBorrowed{}, unit->Source);
  Tokenizer->Parser = this;
  Tokenizer->OnError = [this](TScriptTokenizer& t, const std::string& msg) { return TokenizerError(t, msg); };
  // Taken before the unique_ptr moves into Units. The unit itself does not move, so this pointer
  // and the borrowed text stay valid.
  MainUnit = unit.get();
  Units.emplace(unit->Key, std::move(unit));
  Tokenizer->ScriptUnit = MainUnit;
}

THtScriptParser::~THtScriptParser() {
  // Workers of asynchronous calls stop before anything they use goes.
  ShutdownAsync();
  // The debugger is told while the script's handles and objects still exist.
  if (THtScriptDebugger* d = ActiveDebugger()) d->ScriptDestroyed(*this);
  THtScriptObjects::Release(this);
  MainBlock.reset();
  // The objects the script created go first, their handles before them;
  // the registries and units follow with the members.
  while (!ownedObjects_.empty()) {
    // Each object leaves the list before it is destroyed, so a destructor that reaches back into
    // the script does not meet itself there. The newest goes first, as later objects may refer to
    // earlier ones.
    std::unique_ptr<THtObject> obj = std::move(ownedObjects_.back());
    ownedObjects_.pop_back();
    THtScriptObjects::Release(obj.get());
  }
}

// Hands out a free stack or makes a new one. valueStacks_ keeps ownership in both cases; the
// caller only borrows the pointer.
TExStack* THtScriptParser::TakeValueStack() {
  if (freeStacks_.empty()) {
    valueStacks_.push_back(std::make_unique<TExStack>());
    // Gives freeStacks_ room for every stack made so far, so putting one back needs no allocation.
    freeStacks_.reserve(valueStacks_.capacity());
    return valueStacks_.back().get();
  }
  TExStack* s = freeStacks_.back();
  freeStacks_.pop_back();
  return s;
}

// Kept apart from the destructor, which must not throw; HtFreeScript calls it first.
void THtScriptParser::CheckCanDestroy() const {
  if (State == HtScriptPaused) HtRaise<EHtScriptException>("Script is paused and cannot be destroyed");
}

// When the check raises, Script has not been reset and the caller still holds the paused script.
void HtFreeScript(std::unique_ptr<THtScriptParser>& Script) {
  if (!Script) return;
  Script->CheckCanDestroy();
  Script.reset();
}

// With CollectErrors set, the error is recorded as a warning on the token's unit and true is
// returned; otherwise false leaves it to the tokenizer.
bool THtScriptParser::TokenizerError(TScriptTokenizer& T, const std::string& Msg) {
  if (!CollectErrors) return false;
  if (T.ScriptUnit) T.ScriptUnit->AddWarning(Msg, T.Token.Line, 0, T.Token.EndPos, T.Token.Pos);
  return true;
}

// ---------------------------------------------------------------------------
// Host interface
// ---------------------------------------------------------------------------

void THtScriptParser::SetVariable(WStringView Name, const TScriptValue& V) { Variables->Find(Name, true)->SetValue(V); }

// Stores a handle to the object and then marks the variable with its class. A null object still
// sets the variable, but registers no class for it. Ownership is not taken here; AddOwnedObject
// does that.
void THtScriptParser::AddObject(WStringView Name, THtObject* Obj, const THtClassInfo& Class) {
  SetVariable(Name, ObjectToVariant(Obj, Class));
  if (!Obj) return;
  // A class already known here or in the global script is reused; otherwise it is registered in
  // this script without a constructor.
  TScriptClass* cls = FindClassByName(Class.ClassName());
  if (!cls) cls = RegisterClass({}, {}, Class);
  // The variable exists by now, because SetVariable above creates it when needed.
  TExVariable* v = Variables->Find(Name, false);
  v->VarType = varObject;
  v->ScriptClass = cls;
}

// Units is keyed by a key that follows the unit's name, so the entry is taken out before the
// rename and put back after it. The unit object stays the same, which keeps MainUnit valid. A unit
// already stored under the new key is replaced.
void THtScriptParser::SetUnitName(std::string_view Name) {
  ScriptName = std::string(Name);
  auto found = Units.find(MainUnit->Key);
  std::unique_ptr<THtScriptUnit> unit;
  // The entry under this key is moved only if it really is the main unit.
  if (found != Units.end() && found->second.get() == MainUnit) {
    unit = std::move(found->second);
    Units.erase(found);
  }
  MainUnit->SetName(Utf8ToWide(Name));
  if (unit) Units[MainUnit->Key] = std::move(unit);
}

// The returned pointer is borrowed: it is valid until the script frees the object or
// ExtractOwnedObject gives it away.
THtObject* THtScriptParser::AddOwnedObject(std::unique_ptr<THtObject> Obj) {
  ownedObjects_.push_back(std::move(Obj));
  return ownedObjects_.back().get();
}

// Takes the object off the temporary list, so DoFreeTempObjects passes it by. It stays among the
// owned objects and then lives until it is freed explicitly or the script ends.
void THtScriptParser::KeepTempObject(const TScriptValue& V) {
  TScriptObjectRef ref;
  if (!THtScriptObjects::Lookup(uint32_t(V.IntValue()), ref)) return;
  // Counts down with an unsigned index: the test reads i before it is lowered, so the loop also
  // ends correctly on an empty list.
  for (size_t i = tempObjects_.size(); i-- > 0;)
    if (tempObjects_[i].Seen == ref.Object) {
      tempObjects_.erase(tempObjects_.begin() + ptrdiff_t(i));
      return;
    }
}

// Mark is an earlier size of tempObjects_. Entries added since are freed, newest first, and older
// ones are left alone: with Mark 2 and 5 entries, the last three go.
void THtScriptParser::DoFreeTempObjects(size_t Mark) {
  while (tempObjects_.size() > Mark) {
    THtObject* owned = tempObjects_.back().Owned;
    tempObjects_.pop_back();
    // Made late, a temporary stands near the end of the owned objects.
    for (size_t i = ownedObjects_.size(); i-- > 0;)
      if (ownedObjects_[i].get() == owned) {
        // Moved out and erased from the list before being destroyed, so the destructor finds
        // ownedObjects_ in order.
        std::unique_ptr<THtObject> obj = std::move(ownedObjects_[i]);
        ownedObjects_.erase(ownedObjects_.begin() + ptrdiff_t(i));
        obj.reset();
        break;
      }
  }
}

// Hands ownership to the caller. Null means the script does not own the object, which is how
// "free()" tells its own objects from those of others.
std::unique_ptr<THtObject> THtScriptParser::ExtractOwnedObject(THtObject* Obj) {
  auto found = std::find_if(ownedObjects_.begin(), ownedObjects_.end(), [Obj](const auto& p) { return p.get() == Obj; });
  if (found == ownedObjects_.end()) return nullptr;
  std::unique_ptr<THtObject> out = std::move(*found);
  ownedObjects_.erase(found);
  return out;
}

// ---------------------------------------------------------------------------
// Lookups
// ---------------------------------------------------------------------------

TScriptFunc* THtScriptParser::FindFunctionGlobal(std::string_view Name) const {
  // The script's own functions come first and so hide library functions of the same name.
  if (TScriptFunc* f = ProcList.Find(Name)) return f;
  if (!GlobalScript || GlobalScript == this) return nullptr;
  // Library functions outside this script's profile are not there for it.
  const THtProcBucket* b = GlobalScript->ProcList.Bucket(Name);
  // Several functions can share a name under different profiles; the first one open to this
  // script's profile is taken. A name without a bucket skips the loop.
  for (size_t i = 0; b && i < b->Items.size(); ++i)
    if (b->Items[i]->Profiles & ProfileBit()) return b->Items[i].get();
  return nullptr;
}

TScriptClass* THtScriptParser::FindClassByName(std::string_view Name) const {
  if (TScriptClass* c = ClassList.FindByName(Name)) return c;
  return GlobalScript && GlobalScript != this ? GlobalScript->ClassList.FindByName(Name) : nullptr;
}

TScriptClass* THtScriptParser::FindClassByType(const THtClassInfo* ClassType) const {
  if (TScriptClass* c = ClassList.FindByType(ClassType)) return c;
  return GlobalScript && GlobalScript != this ? GlobalScript->ClassList.FindByType(ClassType) : nullptr;
}

// Climbs from the class towards the root and takes the nearest one with an instance handler. The
// root is left out of the walk because the global ObjectClass is the fallback anyway.
TScriptClass* THtScriptParser::FindHandlerClass(const THtClassInfo* ClassType) const {
  for (const THtClassInfo* c = ClassType; c && c != &HtScriptRootClass(); c = c->ClassParent())
    if (TScriptClass* sc = FindClassByType(c); sc && sc->InstanceHandler) return sc;
  return GlobalScript ? GlobalScript->ObjectClass : nullptr;
}

const THtClassInfo* THtScriptParser::FindEnumeratorClass(const THtClassInfo* ClassType) const {
  if (!GlobalScript) return nullptr;
  for (const THtClassInfo* c = ClassType; c; c = c->ClassParent())
    if (TScriptClass* sc = GlobalScript->ClassList.FindByType(c); sc && sc->EnumeratorClass) return sc->EnumeratorClass;
  return nullptr;
}

// Searches the global class list from the class upwards, so a method of a derived class hides its
// parent's. "[" and "[__set" ask for the getter or setter of an indexed property, picked by the
// type of the first argument.
TScriptFunc* THtScriptParser::FindMethod(const THtClassInfo* ClassType, std::string_view Name, int32_t& Kind,
                                         std::span<const TVarType> ArgTypes) const {
  if (!GlobalScript) return nullptr;
  const TVarType firstArg = ArgTypes.empty() ? TVarType(0) : ArgTypes[0];
  for (const THtClassInfo* c = ClassType; c; c = c->ClassParent()) {
    TScriptClass* sc = GlobalScript->ClassList.FindByType(c);
    if (!sc) continue;
    TScriptFunc* f = nullptr;
    if (Name == "[" || Name == "[__set") {
      if (THtClassProperty* p = sc->FindIndexedProperty(firstArg)) f = Name == "[" ? p->Getter : p->Setter;
    } else {
      f = sc->Methods.Find(Name);
    }
    // An indexed property without the wanted accessor leaves f null, and the search goes on with
    // the parent class. Kind is written only on success.
    if (f) {
      Kind = 3;
      return f;
    }
  }
  return nullptr;
}

THtClassProperty* THtScriptParser::FindProperty(const THtClassInfo* ClassType, std::string_view Name) const {
  if (!GlobalScript) return nullptr;
  for (const THtClassInfo* c = ClassType; c; c = c->ClassParent())
    if (TScriptClass* sc = GlobalScript->ClassList.FindByType(c))
      if (THtClassProperty* p = sc->FindProperty(Name)) return p;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Run state and errors
// ---------------------------------------------------------------------------


void THtScriptParser::BuildCallStack() {
  // Built only while empty, so an error that is reported again on its way out keeps the stack of
  // the place where it arose. ErrorLine below is kept in the same way.
  if (CallStackText.empty()) {
    for (size_t i = 0; i < CallStackFuncs.size(); ++i) {
      const TScriptFunc* f = CallStackFuncs[i];
      if (f->ScriptUnit) CallStackText += WideToUtf8(f->ScriptUnit->Name) + ".";
      CallStackText += f->Name;
      // A line such as "Program.Calc [12]"; -1 stands for a call whose line was not recorded.
      CallStackText += fmt::format(" [{}]\r\n", i < CallStackLines.size() ? CallStackLines[i] : -1);
    }
  }
  if (ErrorLine == 0) {
    ErrorLine = CurrentLine();
    if (THtScriptUnit* unit = CurrentUnit()) unit->GetSourceLine(ErrorLine, ErrorSourceLine);
    else ErrorSourceLine.clear();
  }
}

void THtScriptParser::RuntimeError(const std::string& Msg) {
  EHtScriptException e(Msg);
  FillError(e, Msg);
  throw e;
}

void THtScriptParser::FillError(EHtScriptException& e, const std::string& Msg) {
  e.Parser = this;
  e.Line = CurrentLine();
  e.Position = CurrentPos();
  // Must come before the lines below, which read the ErrorSourceLine and CallStackText it fills.
  BuildCallStack();
  e.SourceLine = ErrorSourceLine;
  e.CallStack = Utf8ToWide(CallStackText);
  e.Message = fmt::format("{} at line {} \r\n{}", Msg, e.Line, CallStackText);
  // The unit's name is set only for errors outside the main unit.
  if (THtScriptUnit* unit = CurrentUnit(); unit && unit != MainUnit) e.UnitName = unit->Name;
}

// ---------------------------------------------------------------------------
// The global script
// ---------------------------------------------------------------------------

THtScriptGlobal::THtScriptGlobal() : THtScriptParser(WString(), TGlobalTag{}) {}

THtScriptGlobal::~THtScriptGlobal() = default;

TScriptFunc::TScriptFunc(uint8_t Kind) : Kind(Kind) {}
// Releases the handle, so a script value that still refers to this function no longer finds it.
TScriptFunc::~TScriptFunc() { THtScriptObjects::Release(this); }

void THtScriptGlobal::RegisterLibrary() {
  ProcList.Reserve(1023);
  ClassList.Reserve(63);
  // The constructor left this unset. Lookups such as FindMethod and FindProperty return null
  // without it, and the tests for GlobalScript == this keep the global script from searching
  // itself twice.
  GlobalScript = this;
  // Goes first because it creates ObjectClass and FreeMethod, the base for classes without a
  // handler of their own.
  RegisterCore();
  RegisterExtension1();
  RegisterSpecials();
  RegisterSystemUnit();
  RegisterSysUtilsUnit();
  RegisterClassesUnit();
  RegisterMathUnit();
  RegisterDateUtilsUnit();
  RegisterContnrsUnit();
  RegisterExtension2();
  RegisterHtUnits();
  HtRegisterPublishedElementProperties(*this);
}

void THtScriptGlobal::RegisterCore() {
  ObjectClass = RegisterClass({}, {}, HtScriptRootClass());
  // Freeing an object: only objects the calling script owns are freed;
  // others stay with their owner (the reference is simply let go).
  FreeMethod = ObjectClass->AddMethod("free()", [](TScriptNativeCall& call) {
    if (!call.Self || !call.Parser) return;
    // The handle is released while the object still exists; obj then destroys it at the end of the
    // if.
    if (std::unique_ptr<THtObject> obj = call.Parser->ExtractOwnedObject(call.Self.Object)) {
      THtScriptObjects::Release(obj.get());
    }
  });
  FreeMethod->FreesSelf = true;
  RegisterScriptConsole(*this);
  const auto asDate = [](TScriptNativeCall& c) {
    const TScriptValue& v = c.Args[0]->Value;
    // Empty and null become date 0 without going through the conversion.
    c.Result = v.IsEmpty() || v.IsNull() ? TScriptValue::Date(0) : TScriptValue::Date(v.ToDate());
  };
  RegisterFunction("TDateTime(v: variant): TDateTime", asDate);
  RegisterFunction("double(v: variant): double", [](TScriptNativeCall& c) {
    const TScriptValue& v = c.Args[0]->Value;
    c.Result = TScriptValue::Double(v.IsEmpty() || v.IsNull() ? 0.0 : v.ToDouble());
  });
  RegisterScriptExceptions(*this);
}

TScriptFunc* HtRegisterTrustedFunction(std::string_view Declaration, TScriptNativeCode Code) {
  TScriptFunc* f = nullptr;
  // The callback runs once and before this call returns, so capturing by reference and moving Code
  // are both fine.
  HtRegisterWithProfiles(HtProfileFull, [&](THtScriptGlobal& g) { f = g.RegisterFunction(Declaration, std::move(Code)); });
  return f;
}

TScriptClass* HtRegisterTrustedClass(std::string_view CtorDeclaration, TScriptNativeCode CtorCode,
                                     const THtClassInfo& ClassType) {
  TScriptClass* c = nullptr;
  HtRegisterWithProfiles(HtProfileFull,
                         [&](THtScriptGlobal& g) { c = g.RegisterClass(CtorDeclaration, std::move(CtorCode), ClassType); });
  return c;
}

// Puts a profile mask in force while Register runs and restores the former one, also when Register
// throws. Calls can therefore be nested. The global script is created here if there is none yet.
void HtRegisterWithProfiles(uint8_t Profiles, const std::function<void(THtScriptGlobal&)>& Register) {
  THtScriptGlobal& g = GetGlobalScript();
  const uint8_t saved = g.RegisterProfiles;
  g.RegisterProfiles = Profiles;
  try {
    Register(g);
  } catch (...) {
    g.RegisterProfiles = saved;
    throw;
  }
  g.RegisterProfiles = saved;
}

THtScriptGlobal& GetGlobalScript() {
  THtScriptGlobal*& slot = GlobalScriptSlot();
  if (!slot) {
    auto global = std::make_unique<THtScriptGlobal>();
    global->RegisterLibrary();
    // The slot is filled only after the whole library is registered. If registration throws, the
    // unique_ptr frees the unfinished script and the next call starts afresh. Registration code
    // must use the object it is given, since GetGlobalScript would begin a second build.
    slot = global.release();
  }
  return *slot;
}

// Asks without creating, unlike GetGlobalScript.
bool HasGlobalScript() { return GlobalScriptSlot() != nullptr; }

namespace {

// Runs when a node is freed, so that script lists and handles stop referring to it.
void ReleaseScriptNode(const THtNode* Node) {
  ScriptListNodeFreed(Node);
  THtScriptObjects::Release(Node);
}

// Document scripts are installed last, when keywords, main thread and release hook are in place
// for the first script that runs.
void StartScriptUnit(IHtHost&) {
  InitKeywordTable();
  SetScriptMainThread();
  HtSetNodeReleaseHook(&ReleaseScriptNode);
  // Units started before this one (tables) have published their members.
  if (HasGlobalScript()) HtRegisterPublishedElementProperties(GetGlobalScript());
  // Documents made from now on run their scripts.
  HtInstallDocumentScripts();
}

// Undoes the start in reverse: no new document scripts, then no node hook, then the global script.
void StopScriptUnit() {
  HtRemoveDocumentScripts();
  HtSetNodeReleaseHook(nullptr);
  THtScriptGlobal*& slot = GlobalScriptSlot();
  std::unique_ptr<THtScriptGlobal> global(slot);
  // Cleared before global goes out of scope, so HasGlobalScript is already false while the script
  // is torn down.
  slot = nullptr;
}

}  // namespace

const THtUnit& HtScriptUnit() {
  static constexpr THtUnit unit{"script", 9, &StartScriptUnit, &StopScriptUnit};
  return unit;
}

}  // namespace ht
