// Function, class, property and constant registries.
#include "script/htscriptparse_registry.h"

#include <algorithm>

#include "script/htscriptparse.h"

namespace ht {

// Stores what script names resolve to: functions in buckets of overloads, properties, classes and
// constants, all filed under the lower-case key made here, so look-up ignores ASCII case. The
// function, property and class lists own their entries and hand out raw pointers, while constants
// are kept by value. TScriptClass builds on these lists: AddProperty creates its accessors through
// AddMethod, and the finders walk from a class up its Parent chain. Adding a function, property or
// class, or setting a handler, first calls ScriptRegistryChanged.
std::string ScriptKey(std::string_view Name) {
  std::string key(Name);
  for (char& c : key) c = AsciiLower(c);
  return key;
}

// Functions and classes become script values ("@name", class names), so
// their handles go with them.

TScriptClass::~TScriptClass() { THtScriptObjects::Release(this); }

// Name and Key have to change together. A function that is already in a THtProcList stays in the
// bucket of its old key, so the name must be set before Add.
void TScriptFunc::SetName(std::string_view NewName) {
  Name = std::string(NewName);
  Key = ScriptKey(NewName);
}

// ---------------------------------------------------------------------------
// Type compatibility
// ---------------------------------------------------------------------------

namespace {

bool IsIntegerCode(TVarType t) { return t == 2 || t == 3 || (t >= 16 && t <= 21); }
bool IsFloatCode(TVarType t) { return t == 4 || t == 5 || t == 6 || t == 10; }
bool IsTextCode(TVarType t) { return t == 8 || t == 72 || t == 74 || t == 256 || t == 258; }
bool IsAnyCode(TVarType t) { return t == 12 || t == 13; }

}  // namespace

// Matches by family, and the direction matters: a parameter of type 12 takes every argument, while
// an argument of type 12 fits the scalar families but not an object parameter. Families do not
// mix, so an argument of type 3 is refused for a parameter of type 5.
bool IsCompatibleType(TVarType ParamType, TVarType ArgType, const TScriptClass* ParamClass,
                      const TScriptClass* ArgClass) {
  if (IsIntegerCode(ParamType)) return IsIntegerCode(ArgType) || IsAnyCode(ArgType);
  if (IsFloatCode(ParamType)) return IsFloatCode(ArgType) || IsAnyCode(ArgType);
  if (ParamType == 7) return ArgType == 7 || IsAnyCode(ArgType);
  if (IsTextCode(ParamType)) return IsTextCode(ArgType) || IsAnyCode(ArgType);
  if (ParamType == 11) return ArgType == 11 || IsAnyCode(ArgType);
  if (ParamType == 12) return true;
  if (ParamType == 22 || ParamType == 73) {
    if (ArgType != 0 && ArgType != 3 && ArgType != 22) return false;
    // The classes decide only when both are known; with one missing, the type code alone is
    // enough.
    if (ParamClass && ArgClass) return ArgClass->InheritsFrom(ParamClass);
    return true;
  }
  if (ParamType == 36) return ArgType == 22;
  // Two array types match whatever their element types are; what is left over is refused.
  return (ParamType & varArray) != 0 && (ArgType & varArray) != 0;
}

// Looser than IsCompatibleType in two ways: type 7 and the float codes accept each other, and an
// index type outside the listed families accepts everything. It is stricter in another: an
// argument of type 12 does not match an integer index.
bool TypeCodesCompatible(TVarType IndexType, TVarType ArgType) {
  if (IsIntegerCode(IndexType)) return IsIntegerCode(ArgType);
  if (IsFloatCode(IndexType) || IndexType == 7) return IsFloatCode(ArgType) || ArgType == 7;
  if (IndexType == 8 || IndexType == 72 || IndexType == 256 || IndexType == 258)
    return ArgType == 8 || ArgType == 72 || ArgType == 256 || ArgType == 258;
  return true;
}

bool ScriptConstantsEqual(const TScriptValue& A, const TScriptValue& B) {
  // Numbers compare by value across types, so integer 1 equals double 1.0, and strings compare by
  // their text whatever their width. Other pairs are left to SameAs.
  const auto numeric = [](TVarType t) { return IsIntegerVarType(t) || IsFloatVarType(t) || t == varBoolean; };
  if (numeric(A.VarType()) && numeric(B.VarType())) return A.ToExtended() == B.ToExtended();
  if (IsStringVarType(A.VarType()) && IsStringVarType(B.VarType())) return A.ToWideString() == B.ToWideString();
  return A.SameAs(B);
}

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

TScriptFunc* THtProcList::Add(std::unique_ptr<TScriptFunc> Func) {
  ScriptRegistryChanged();
  auto& bucket = buckets_[Func->Key];
  // operator[] has just made an empty slot if the key is new, so a null pointer here means the
  // first function of that name.
  if (!bucket) {
    bucket = std::make_unique<THtProcBucket>();
    bucket->Key = Func->Key;
  }
  TScriptFunc* raw = Func.get();
  for (const auto& f : bucket->Items)
    if (f.get() == raw) return raw;
  // Appending keeps registration order, which Find and FindOverload use to choose between
  // candidates.
  bucket->Items.push_back(std::move(Func));
  return raw;
}

const THtProcBucket* THtProcList::Bucket(std::string_view Name) const {
  auto found = buckets_.find(ScriptKey(Name));
  return found == buckets_.end() ? nullptr : found->second.get();
}

namespace {

// Decides which functions a ClassOnly search may return, that is, a call made on a class with no
// instance at hand.
bool CallableWithoutObject(const TScriptFunc& f) { return f.IsConstructor || f.BoundSelf || !f.DefaultSelf; }

}  // namespace

TScriptFunc* THtProcList::Find(std::string_view Name, bool ClassOnly) const {
  const THtProcBucket* bucket = Bucket(Name);
  if (!bucket) return nullptr;
  // Parameters are not considered: the first registered function that qualifies is returned.
  for (const auto& f : bucket->Items)
    if (!ClassOnly || CallableWithoutObject(*f)) return f.get();
  return nullptr;
}

TScriptFunc* THtProcList::FindOverload(std::string_view Name, std::span<const TVarType> ArgTypes,
                                       bool ClassOnly) const {
  const THtProcBucket* bucket = Bucket(Name);
  if (!bucket) return nullptr;
  const int32_t n = int32_t(ArgTypes.size());
  for (const auto& f : bucket->Items) {
    if (ClassOnly && !CallableWithoutObject(*f)) continue;
    // A negative ParamCount means no upper limit. With RequiredCount 1 and ParamCount 3, calls
    // with 1 to 3 arguments go on to the type check.
    if (n < f->RequiredCount || (f->ParamCount >= 0 && n > f->ParamCount)) continue;
    bool ok = true;
    // An argument of type 0 fits everywhere, and those past HtMaxScriptParams are not checked,
    // which keeps the index into Params in range.
    for (int32_t i = 0; i < n && ok; ++i)
      if (ArgTypes[size_t(i)] != 0 && i < HtMaxScriptParams)
        ok = IsCompatibleType(f->Params[size_t(i)].VarType, ArgTypes[size_t(i)]);
    // The first fit wins with no ranking, so a more specific overload must be registered before a
    // general one.
    if (ok) return f.get();
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Properties
// ---------------------------------------------------------------------------

THtClassProperty* THtClassPropertyList::Add(std::unique_ptr<THtClassProperty> Property) {
  ScriptRegistryChanged();
  THtClassProperty* raw = Property.get();
  if (std::none_of(items_.begin(), items_.end(), [raw](const auto& p) { return p.get() == raw; })) {
    // try_emplace keeps the first property of a key. A later one with the same key is still owned
    // and listed in items_, but Find does not return it.
    byKey_.try_emplace(raw->Key, raw);
    items_.push_back(std::move(Property));
  }
  return raw;
}

THtClassProperty* THtClassPropertyList::Find(std::string_view Name) const {
  auto found = byKey_.find(ScriptKey(Name));
  return found == byKey_.end() ? nullptr : found->second;
}

// ---------------------------------------------------------------------------
// Script classes
// ---------------------------------------------------------------------------

TScriptClass::TScriptClass(std::string_view ClassName, THtScriptParser* Parser, const THtClassInfo* ClassType)
    : ClassType(ClassType), Parser(Parser), Key(ScriptKey(ClassName)), Name(ClassName) {}

TScriptFunc* TScriptClass::AddMethod(std::string_view Declaration, TScriptNativeCode Code, uint8_t MethodFlags) {
  // The declaration is parsed by the owning Parser, so a class needs one before methods or
  // properties can be added.
  std::unique_ptr<TScriptFunc> f = Parser->ParseNativeDeclaration(Declaration, std::move(Code), MethodFlags, true);
  return Methods.Add(std::move(f));
}

THtClassProperty* TScriptClass::AddProperty(std::string_view PropName, std::string_view TypeName,
                                            TScriptNativeCode GetterCode, TScriptNativeCode SetterCode,
                                            std::string_view IndexTypeName, bool IsDefault) {
  // Adding a known name again keeps its type and default flag and replaces the getter; the setter
  // changes only if new setter code is given.
  THtClassProperty* p = Properties.Find(PropName);
  if (!p) {
    auto prop = std::make_unique<THtClassProperty>();
    prop->Name = std::string(PropName);
    prop->Key = ScriptKey(PropName);
    prop->VarType = TypeNameToVarType(Utf8ToWide(ScriptKey(TypeName)));
    prop->IsDefault = IsDefault;
    p = Properties.Add(std::move(prop));
  }
  const std::string name(PropName), type(TypeName), index(IndexTypeName);
  if (!IndexTypeName.empty()) {
    // Accessors are ordinary methods built from text. Items of type string with an integer index
    // gives "Items(index: integer): string" and "Items__set(index: integer; v: string)".
    p->Getter = AddMethod(name + "(index: " + index + "): " + type, std::move(GetterCode));
    p->IndexTypes = {TypeNameToVarType(Utf8ToWide(ScriptKey(IndexTypeName)))};
    if (SetterCode) p->Setter = AddMethod(name + "__set(index: " + index + "; v: " + type + ")", std::move(SetterCode));
  } else {
    p->Getter = AddMethod(name + ": " + type, std::move(GetterCode));
    if (SetterCode) p->Setter = AddMethod(name + "__set(v: " + type + ")", std::move(SetterCode));
  }
  return p;
}

void TScriptClass::SetHandler(TScriptMemberHandler Handler) {
  ScriptRegistryChanged();
  // Copied here so that the handler can still be moved below. An empty Handler clears the instance
  // handler but leaves ClassHandler as it is.
  InstanceHandler = Handler;
  if (Handler) ClassHandler = std::move(Handler);
}

THtClassProperty* TScriptClass::FindProperty(std::string_view PropName) const {
  // The nearest class wins, so a property hides one of the same name in a parent.
  for (const TScriptClass* c = this; c; c = c->Parent)
    if (THtClassProperty* p = c->Properties.Find(PropName)) return p;
  return nullptr;
}

THtClassProperty* TScriptClass::FindIndexedProperty(TVarType ArgType) const {
  // Looks for a default property whose first index type suits the argument, nearest class first
  // and in registration order within a class; further index types are not compared.
  for (const TScriptClass* c = this; c; c = c->Parent)
    for (const auto& p : c->Properties.Items())
      if (p->IsDefault && !p->IndexTypes.empty() && TypeCodesCompatible(p->IndexTypes[0], ArgType)) return p.get();
  return nullptr;
}

TScriptFunc* TScriptClass::FindMethodOverload(std::string_view MethodName, std::span<const TVarType> ArgTypes,
                                              bool ClassOnly) const {
  // The nearest class that knows the name decides alone. If none of its overloads fits, the result
  // is null and the parents' overloads are not tried.
  for (const TScriptClass* c = this; c; c = c->Parent)
    if (c->Methods.Bucket(MethodName)) return c->Methods.FindOverload(MethodName, ArgTypes, ClassOnly);
  return nullptr;
}

bool TScriptClass::InheritsFrom(const TScriptClass* Other) const {
  // When both have a native class, the native hierarchy gives the answer and Parent is not
  // consulted. Otherwise the chain is walked by address, starting with this class, so a class
  // inherits from itself. Other must not be null.
  if (ClassType && Other->ClassType) return ClassType->InheritsFrom(Other->ClassType);
  for (const TScriptClass* c = this; c; c = c->Parent)
    if (c == Other) return true;
  return false;
}

// ---------------------------------------------------------------------------
// Class list and constants
// ---------------------------------------------------------------------------

TScriptClass* THtClassList::Add(std::string_view Name, std::unique_ptr<TScriptClass> Cls) {
  ScriptRegistryChanged();
  TScriptClass* raw = Cls.get();
  // A later class of the same name or type takes over the look-up, while the earlier one stays in
  // owned_ and pointers to it remain valid.
  byName_[ScriptKey(Name)] = raw;
  if (raw->ClassType) byType_[raw->ClassType] = raw;
  owned_.push_back(std::move(Cls));
  return raw;
}

TScriptClass* THtClassList::FindByName(std::string_view Name) const {
  auto found = byName_.find(ScriptKey(Name));
  return found == byName_.end() ? nullptr : found->second;
}

// Finds exact matches only; a descriptor whose parent is registered still gives null.
TScriptClass* THtClassList::FindByType(const THtClassInfo* ClassType) const {
  auto found = byType_.find(ClassType);
  return found == byType_.end() ? nullptr : found->second;
}

void THtConstList::Add(std::string_view Name, const TScriptValue& V) {
  const std::string key = ScriptKey(Name);
  auto found = items_.find(key);
  if (found != items_.end()) {
    // Registering an equal value again is accepted and keeps the first one: 1 followed by 1.0
    // passes, 1 followed by 2 raises.
    if (!ScriptConstantsEqual(found->second, V)) HtRaise<EHtScriptException>("Constant {} already registered", Name);
    return;
  }
  items_.emplace(key, V);
}

// V is left untouched when the name is unknown.
bool THtConstList::Find(std::string_view Name, TScriptValue& V) const {
  auto found = items_.find(ScriptKey(Name));
  if (found == items_.end()) return false;
  V = found->second;
  return true;
}

}  // namespace ht
