// Script variables and variable lists.
#include "script/htscriptparse_vars.h"

#include "base/htdictionary.h"
#include "base/htutils_case.h"

namespace ht {

uint32_t ScriptNameHash(WStringView Lower) { return HashTextChars(Lower); }

TScriptValue ConvertForVarType(const TScriptValue& V, int32_t T) {
  switch (T) {
    case varSmallint:
    case varInteger:
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
    case varBoolean:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord: return V.AsType(TVarType(T));
    // An "hstring"/"widestring" cell holds UTF-16 text, a string cell bytes;
    // empty and null store the empty string.
    case varOleStr: return IsEmptyOrNull(V) ? TScriptValue::Wide({}) : V.AsType(varOleStr);
    case varString: return IsEmptyOrNull(V) ? TScriptValue::String({}) : V.AsType(varString);
    default: return V;  // 0, variant, extended, int64, objects, ranges, arrays
  }
}

void TExVariable::EnsureValue() {
  // GetHook is null for cells made by Add, and the event it points to is empty while no handler is
  // installed; calling an empty std::function would throw, so both are tested.
  if (!IsTemp && GetHook && *GetHook) (*GetHook)(*this);
}

void TExVariable::GetValue(TScriptValue& V) {
  // The get handler runs first so that what it stores in the cell is what gets copied out.
  EnsureValue();
  V = Value;
}

void TExVariable::SetValue(const TScriptValue& V) {
  // The set handler sees the converted value. One that calls SetValue on the same cell comes back
  // here and fires again.
  Value = ConvertForVarType(V, VarType);
  if (!IsTemp && SetHook && *SetHook) (*SetHook)(*this);
}

void TExVariable::AssignObject(THtObject* Obj, const THtClassInfo& Class) { SetValue(ObjectToVariant(Obj, Class)); }

TScriptObjectRef TExVariable::AsObject() {
  EnsureValue();
  const TVarType t = Value.VarType();
  const bool isReference = t == varObject || t == varInteger;
  // Raises for an empty or Null value and for an object reference or Integer equal to 0. A
  // non-empty text is neither, so it passes on to VariantToObject.
  if ((isReference || IsEmptyOrNull(Value)) && (!isReference || Value.IntValue() == 0))
    HtRaise<EHtScriptException>("Object {} is null", WideToUtf8(Name));
  return VariantToObject(Value);
}

void TExVariable::NotifyChanged() {
  if (SetHook && *SetHook) (*SetHook)(*this);
}

TExVariables::TExVariables(THtScriptParser* Parser, const TScriptVariableEvent* GetEvent,
                           const TScriptVariableEvent* SetEvent)
    : parser_(Parser), getEvent_(GetEvent), setEvent_(SetEvent) {}

TExVariable* TExVariables::GetItem(int32_t Index) const {
  if (Index < 0 || Index >= Count()) throw ERangeError("Variable index out of bound");
  return items_[size_t(Index)].get();
}

TExVariable* TExVariables::Append(WStringView Name, const WString& Lower) {
  if (Count() == capacity_) {
    // Grows by half, but at least by 4: 0, 4, 8, 12, 18, 27. Cells are held by unique_ptr, so
    // pointers handed out stay valid when the vector reallocates.
    capacity_ += std::max(capacity_ / 2, 4);
    items_.reserve(size_t(capacity_));
  }
  auto cell = std::make_unique<TExVariable>();
  cell->Name = WString(Name);
  cell->Key = Lower;
  cell->Hash = ScriptNameHash(Lower);
  items_.push_back(std::move(cell));
  return items_.back().get();
}

TExVariable* TExVariables::Find(WStringView Name, bool Create) {
  const WString lower = HtWideLower(Name);
  const uint32_t hash = ScriptNameHash(lower);
  // The hash only filters; different names can share one, so the keys decide. The oldest of
  // several equal names wins, which hides later duplicates made by Declare or Add from this
  // search.
  for (const auto& cell : items_)
    if (cell->Hash == hash && cell->Key == lower) return cell.get();
  if (!Create) return nullptr;
  TExVariable* cell = Append(Name, lower);
  cell->GetHook = getEvent_;
  cell->SetHook = setEvent_;
  return cell;
}

TExVariable* TExVariables::Declare(WStringView Name) {
  TExVariable* cell = Append(Name, HtWideLower(Name));
  cell->GetHook = getEvent_;
  cell->SetHook = setEvent_;
  return cell;
}

TExVariable* TExVariables::Add(WStringView Name, int32_t VarType) {
  TExVariable* cell = Append(Name, HtWideLower(Name));
  cell->VarType = VarType;
  if (VarType == varString) cell->Value = TScriptValue::String({});
  return cell;
}

}  // namespace ht
