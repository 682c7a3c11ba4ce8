// Script variables: named cells that convert what is stored into them to
// their declared type, and lists of them (a script's globals, a function's
// locals, the temporaries of an expression's value stack).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/htutils_base.h"
#include "script/htscriptparse_objects.h"
#include "script/htscriptparse_value.h"

namespace ht {

class TExVariable;
class TScriptClass;
class THtScriptParser;

// The script's variable events: asked for a value when a cell is read
// (OnGetVariable), told after a typed assignment (OnSetVariable).
using TScriptVariableEvent = std::function<void(TExVariable&)>;

class TExVariable {
 public:
  TExVariable() = default;
  TExVariable(const TExVariable&) = delete;
  TExVariable& operator=(const TExVariable&) = delete;

  // Hash of the lower-cased name; compared before the names in a search.
  uint32_t Hash = 0;
  // The owning script's event fields (not copies: a handler installed after
  // the cell was made is still called), or null.
  const TScriptVariableEvent* GetHook = nullptr;
  const TScriptVariableEvent* SetHook = nullptr;
  // Value-stack temporaries never call the hooks.
  bool IsTemp = false;
  // Declared type code; 0 converts nothing.
  int32_t VarType = 0;
  // Script class of an object variable, or null.
  TScriptClass* ScriptClass = nullptr;
  WString Name;
  // Name lower-cased (what searches compare).
  WString Key;
  TScriptValue Value;

  // Asks the get hook (cells that are not temporaries).
  void EnsureValue();
  void GetValue(TScriptValue& V);
  TScriptValue GetValue() {
    TScriptValue v;
    GetValue(v);
    return v;
  }
  // Converts V to VarType and stores it, then tells the set hook. A value
  // that does not convert raises the conversion error and leaves the cell
  // as it was.
  void SetValue(const TScriptValue& V);
  void AssignObject(THtObject* Obj, const THtClassInfo& Class);
  // Null without conversion and without hooks.
  void SetNull() { Value = TScriptValue::Null(); }
  bool IsObject() const { return Value.VarType() == varObject; }
  // The live object the cell refers to: "Object %s is null" for nil,
  // "Object instance expected" for a value that is no reference.
  TScriptObjectRef AsObject();
  // Tells the set hook (whatever IsTemp says).
  void NotifyChanged();
};

// The value of V converted for a cell of type code T (the cell's
// assignment rule).
TScriptValue ConvertForVarType(const TScriptValue& V, int32_t T);

class TExVariables {
 public:
  // Cells made by Find and Declare refer to the events GetEvent and
  // SetEvent (the owner script's fields; either may be null).
  explicit TExVariables(THtScriptParser* Parser = nullptr, const TScriptVariableEvent* GetEvent = nullptr,
                        const TScriptVariableEvent* SetEvent = nullptr);
  TExVariables(const TExVariables&) = delete;
  TExVariables& operator=(const TExVariables&) = delete;

  int32_t Count() const { return int32_t(items_.size()); }
  int32_t Capacity() const { return capacity_; }
  THtScriptParser* Parser() const { return parser_; }

  // The cell at Index (0-based); ERangeError "Variable index out of bound"
  // from Count on.
  TExVariable* GetItem(int32_t Index) const;
  TExVariable* operator[](int32_t Index) const { return GetItem(Index); }
  // The first cell named Name, ignoring letter case; with Create a new cell
  // (hooks set) when none matches, else null.
  TExVariable* Find(WStringView Name, bool Create);
  // Appends a cell with hooks, without looking for one of that name.
  TExVariable* Declare(WStringView Name);
  // Appends a cell without hooks; a string type (256) starts as the empty
  // string.
  TExVariable* Add(WStringView Name, int32_t VarType);

 private:
  TExVariable* Append(WStringView Name, const WString& Lower);

  THtScriptParser* parser_;
  const TScriptVariableEvent* getEvent_;
  const TScriptVariableEvent* setEvent_;
  int32_t capacity_ = 0;
  std::vector<std::unique_ptr<TExVariable>> items_;
};

// The hash of a lower-cased variable name.
uint32_t ScriptNameHash(WStringView Lower);

}  // namespace ht
