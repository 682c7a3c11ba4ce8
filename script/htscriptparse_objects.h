// Object references of script values.
//
// A script value never holds an address: an object reference (type code 22)
// holds the id of an entry of one process-wide handle table, which maps the
// id to the live object and its class descriptor. Ids are handed out once
// (they are not reused while the counter has not wrapped around 2^32), so a
// reference to an object that was freed finds no entry and a forged integer
// finds none either: both give the script error "Invalid object reference"
// instead of touching memory.
//
// Whoever frees an object that scripts may have seen calls
// THtScriptObjects::Release(obj) first; the objects a script owns are
// released by the script when it frees them.
#pragma once

#include <cstdint>
#include <unordered_set>

#include "base/htutils_base.h"
#include "base/htutils_lists.h"
#include "script/htscriptparse_value.h"

namespace ht {

// A live object with its class descriptor.
struct TScriptObjectRef {
  THtObject* Object = nullptr;
  const THtClassInfo* Class = nullptr;
  explicit operator bool() const { return Object != nullptr; }
};

// Objects whose end the current thread watches while it runs script code
// over them (a sort calling its script comparison): releasing one of them
// on this thread records it in Released. Watches nest.
struct TScriptReleaseWatch {
  explicit TScriptReleaseWatch(std::unordered_set<const THtObject*> Watched);
  ~TScriptReleaseWatch();
  TScriptReleaseWatch(const TScriptReleaseWatch&) = delete;
  TScriptReleaseWatch& operator=(const TScriptReleaseWatch&) = delete;
  std::unordered_set<const THtObject*> Objects;
  std::unordered_set<const THtObject*> Released;
  TScriptReleaseWatch* const Outer;
};

// The process-wide handle table (thread-safe).
class THtScriptObjects {
 public:
  // The id of Obj, registering it with Class when it has none (the same
  // object keeps its id; registering it again under another class records
  // that class). Obj must not be null.
  static uint32_t Register(THtObject* Obj, const THtClassInfo& Class);
  // Forgets Obj: every reference to it becomes invalid. Nothing happens for
  // an object that was never registered.
  static void Release(const THtObject* Obj);
  // The entry of Id; false (and Ref empty) when there is none.
  static bool Lookup(uint32_t Id, TScriptObjectRef& Ref);
  // True for 0 (nil) and for the ids of live entries.
  static bool IsValidId(uint32_t Id);
  // Number of live entries (for tests and leak checks).
  static size_t Count();
};

// Checks that a value is the object reference of a live object; the errors
// are EHtScriptException.
//
// VariantToObject: code 22 or 3 ("Object instance expected"), not nil
// ("Object is nul"), live ("Invalid object reference").
TScriptObjectRef VariantToObject(const TScriptValue& V);
// Empty or null gives no object; otherwise as VariantToObject with nil allowed.
TScriptObjectRef VariantToObjectOrNil(const TScriptValue& V);
// The reference of Obj (code 22); nil gives code 22 with id 0.
TScriptValue ObjectToVariant(THtObject* Obj, const THtClassInfo& Class);
void ObjectToVariant(THtObject* Obj, const THtClassInfo& Class, TScriptValue& V);
// Code 22: true for a reference to a live object (a freed one counts as not
// assigned). Empty, null, 0 and the empty string: false. Anything else:
// "Variant is not of object type".
bool IsAssignedObject(const TScriptValue& V);
// True when V is empty, or null.
bool IsEmptyOrNull(const TScriptValue& V);

// A checked cast: the object of V when its class is Class or inherits from
// it and it is a T; otherwise the script error "%s expected" with the class
// name. Nil is refused like VariantToObject does.
template <class T>
T* VariantToObjectAs(const TScriptValue& V, const THtClassInfo& Class) {
  const TScriptObjectRef ref = VariantToObject(V);
  T* obj = ref.Class->InheritsFrom(&Class) ? dynamic_cast<T*>(ref.Object) : nullptr;
  if (!obj) HtRaise<EHtScriptException>("{} expected", Class.ClassName());
  return obj;
}

}  // namespace ht
