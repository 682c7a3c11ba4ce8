// Registries of a script: functions with their overloads, script classes
// with methods and properties, and constants. Names are keyed in lower
// case; a script looks a name up in its own registries first and then in
// the global script's (script/htscriptparse.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/htutils_base.h"
#include "base/htutils_lists.h"
#include "script/htscriptparse_func.h"
#include "script/htscriptparse_value.h"

namespace ht {

class THtScriptParser;
class TScriptClass;

// Moves on whenever a function, class, property or handler is registered
// anywhere: what was resolved by name before (a call's method) is looked
// up again.
inline std::atomic<uint64_t>& ScriptRegistryGeneration() {
  static std::atomic<uint64_t> generation{1};
  return generation;
}
inline void ScriptRegistryChanged() { ScriptRegistryGeneration().fetch_add(1, std::memory_order_relaxed); }

// The overloads of one name, in registration order (owned).
class THtProcBucket {
 public:
  std::string Key;
  std::vector<std::unique_ptr<TScriptFunc>> Items;
};

class THtProcList {
 public:
  // Files Func under its key (the bucket is made on first use); a record
  // already in the bucket is not added twice. Returns the record.
  TScriptFunc* Add(std::unique_ptr<TScriptFunc> Func);
  // The bucket of a name (any case), or null.
  const THtProcBucket* Bucket(std::string_view Name) const;
  // The first overload of Name; with ClassOnly the first one callable
  // without an object (a constructor, one with BoundSelf, or one without
  // DefaultSelf).
  TScriptFunc* Find(std::string_view Name, bool ClassOnly = false) const;
  // The first overload whose parameter counts admit the argument count and
  // whose parameter types accept each argument type that is not 0.
  TScriptFunc* FindOverload(std::string_view Name, std::span<const TVarType> ArgTypes, bool ClassOnly = false) const;
  size_t Count() const { return buckets_.size(); }
  void Reserve(size_t Capacity) { buckets_.reserve(Capacity); }

 private:
  std::unordered_map<std::string, std::unique_ptr<THtProcBucket>> buckets_;
};

class THtClassProperty {
 public:
  std::string Key;
  std::string Name;
  // One index type code for an indexed property; empty otherwise.
  std::vector<TVarType> IndexTypes;
  TVarType VarType = 0;
  TScriptFunc* Getter = nullptr;  // a method of the class
  TScriptFunc* Setter = nullptr;
  int32_t FieldOffset = 0;
  bool IsDefault = false;
};

class THtClassPropertyList {
 public:
  // Adds Property (once per object) under its key.
  THtClassProperty* Add(std::unique_ptr<THtClassProperty> Property);
  THtClassProperty* Find(std::string_view Name) const;
  // In the order they were added.
  const std::vector<std::unique_ptr<THtClassProperty>>& Items() const { return items_; }

 private:
  std::vector<std::unique_ptr<THtClassProperty>> items_;
  std::unordered_map<std::string, THtClassProperty*> byKey_;
};

// What an instance or class handler is asked (defined with member access).
// One member access handed to a class's member handler: reading (Result
// receives the value) or writing (Value holds what is stored).
struct TScriptMemberAccess {
  THtScriptParser* Parser = nullptr;
  TScriptObjectRef Self;  // Object null for a call on the class
  std::string_view Name;  // as written; "[" for an index
  bool Writing = false;
  std::span<TExVariable* const> Args;
  TScriptValue Value;
  TScriptValue Result;
};
// Answers member access before any registered member; true when handled.
using TScriptMemberHandler = std::function<bool(TScriptMemberAccess&)>;

class TScriptClass : public THtObject {
 public:
  TScriptClass(std::string_view ClassName, THtScriptParser* Parser, const THtClassInfo* ClassType);
  ~TScriptClass() override;

  TScriptMemberHandler InstanceHandler;
  TScriptMemberHandler ClassHandler;
  const THtClassInfo* ClassType = nullptr;
  THtProcList Methods;
  THtScriptParser* Parser = nullptr;
  std::string Key;
  std::string Name;
  // Class of the enumerator objects of this class, or null.
  const THtClassInfo* EnumeratorClass = nullptr;
  THtClassPropertyList Properties;
  TScriptClass* Parent = nullptr;
  bool IsTypeInfo = false;

  // A native method from its declaration ("Add(s: string): integer"); the
  // record's Declaration gets "function " or "procedure " in front.
  TScriptFunc* AddMethod(std::string_view Declaration, TScriptNativeCode Code, uint8_t MethodFlags = 0);
  // A property read through the method Name and written through
  // Name + "__set"; with IndexTypeName both take the index first.
  THtClassProperty* AddProperty(std::string_view Name, std::string_view TypeName, TScriptNativeCode GetterCode,
                                TScriptNativeCode SetterCode = {}, std::string_view IndexTypeName = {},
                                bool IsDefault = false);
  // InstanceHandler := Handler, and ClassHandler too when Handler is set.
  void SetHandler(TScriptMemberHandler Handler);

  // This class, then its parents.
  THtClassProperty* FindProperty(std::string_view Name) const;
  THtClassProperty* FindIndexedProperty(TVarType ArgType) const;
  // The class's overload; the parent's only when the class has no method
  // of that name at all.
  TScriptFunc* FindMethodOverload(std::string_view Name, std::span<const TVarType> ArgTypes, bool ClassOnly) const;
  // True when this class is Other or one of its descendants.
  bool InheritsFrom(const TScriptClass* Other) const;
};

class THtClassList {
 public:
  // Files Cls under Name (a name that was filed before now names Cls) and
  // under its class type.
  TScriptClass* Add(std::string_view Name, std::unique_ptr<TScriptClass> Cls);
  TScriptClass* FindByName(std::string_view Name) const;
  TScriptClass* FindByType(const THtClassInfo* ClassType) const;
  size_t Count() const { return byName_.size(); }
  void Reserve(size_t Capacity) { byName_.reserve(Capacity); }

 private:
  std::vector<std::unique_ptr<TScriptClass>> owned_;
  std::unordered_map<std::string, TScriptClass*> byName_;
  std::unordered_map<const THtClassInfo*, TScriptClass*> byType_;
};

class THtConstList {
 public:
  // A name already present: the same value is ignored, another one raises
  // "Constant %s already registered".
  void Add(std::string_view Name, const TScriptValue& V);
  bool Find(std::string_view Name, TScriptValue& V) const;
  size_t Count() const { return items_.size(); }

 private:
  std::map<std::string, TScriptValue> items_;
};

// Whether an argument of type ArgType (and script class ArgClass) may be
// passed for a parameter of type ParamType (and class ParamClass).
bool IsCompatibleType(TVarType ParamType, TVarType ArgType, const TScriptClass* ParamClass = nullptr,
                      const TScriptClass* ArgClass = nullptr);
// The index-type test of default indexed properties.
bool TypeCodesCompatible(TVarType IndexType, TVarType ArgType);
// Equality of two values as constants compare them: numbers by value,
// text by its characters, everything else by kind and payload.
bool ScriptConstantsEqual(const TScriptValue& A, const TScriptValue& B);
// The lower-case key of a name (ASCII letters lowered; UTF-8 text).
std::string ScriptKey(std::string_view Name);

}  // namespace ht
