// External routines through dlopen/dlsym and libffi.
#include "script/htscriptparse_external.h"

#include <dlfcn.h>
#include <ffi.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "script/htscriptparse.h"

namespace ht {

namespace {

// A loaded library and one entry point of it; the library is closed with it.
struct TExternalEntry {
  // Takes over the dlopen handle. BindExternalFunction makes the entry before it looks anything
  // up, so an error raised later still closes the library.
  explicit TExternalEntry(void* Module) : Module(Module) {}
  ~TExternalEntry() {
    if (Module) dlclose(Module);
  }
  // A copy would close the same handle twice, and its Cif would still point into the other entry's
  // ArgTypes.
  TExternalEntry(const TExternalEntry&) = delete;
  TExternalEntry& operator=(const TExternalEntry&) = delete;

  void* Module = nullptr;
  void* Proc = nullptr;
  std::vector<TVarType> ParamTypes;
  std::vector<ffi_type*> ArgTypes;
  TVarType ResultType = 0;
  // Holds a pointer to the items of ArgTypes, not a copy, so ArgTypes must not change once this is
  // prepared.
  ffi_cif Cif{};
};

// Null marks a type that cannot be passed; the binder turns it into an error. Booleans and bytes
// travel as full 32-bit integers, matching the I32 slot CallEntry fills.
ffi_type* ParamFFIType(TVarType T) {
  switch (T) {
    case varSmallint: return &ffi_type_sint16;
    case varInteger:
    case varBoolean:
    case varByte: return &ffi_type_sint32;
    case varOleStr: return &ffi_type_pointer;
    default: return nullptr;
  }
}

ffi_type* ResultFFIType(TVarType T) {
  switch (T) {
    case 0: return &ffi_type_void;
    case varSmallint: return &ffi_type_sint16;
    case varInteger: return &ffi_type_sint32;
    case varBoolean: return &ffi_type_uint8;
    case varObject: return &ffi_type_uint32;
    default: return nullptr;
  }
}

// Values holds the addresses of the slots, and a text slot points into texts. All three are sized
// before the loop, since growth would move items already pointed to.
void CallEntry(TExternalEntry& E, TScriptNativeCall& C) {
  const size_t n = E.ParamTypes.size();
  union TSlot {
    int16_t I16;
    int32_t I32;
    const char* Text;
  };
  std::vector<TSlot> slots(n);
  std::vector<std::string> texts(n);
  std::vector<void*> values(n);
  for (size_t i = 0; i < n; ++i) {
    const TScriptValue v = i < C.Args.size() ? C.Args[i]->GetValue() : TScriptValue();
    switch (E.ParamTypes[i]) {
      case varSmallint: slots[i].I16 = int16_t(v.ToInteger()); break;
      case varOleStr:
        // Empty and null values become an empty text, so the callee gets a valid pointer. It holds
        // only until CallEntry returns.
        texts[i] = v.IsEmpty() || v.IsNull() ? std::string() : v.ToString();
        slots[i].Text = texts[i].c_str();
        break;
      default: slots[i].I32 = v.ToInteger(); break;
    }
    values[i] = &slots[i];
  }
  // libffi widens integer results narrower than a register to ffi_arg, so the buffer has that size
  // and the casts below cut it back: low bits FFFF as a varSmallint give -1.
  ffi_arg result = 0;
  ffi_call(&E.Cif, FFI_FN(E.Proc), &result, values.data());
  switch (E.ResultType) {
    case 0: C.Result = TScriptValue::Integer(0); break;
    case varSmallint: C.Result = TScriptValue::Integer(int16_t(result)); break;
    case varBoolean: C.Result = TScriptValue::Integer(uint8_t(result)); break;
    case varObject: C.Result = TScriptValue::ObjectId(uint32_t(result)); break;
    default: C.Result = TScriptValue::Integer(int32_t(result)); break;
  }
}

}  // namespace

TScriptNativeCode BindExternalFunction(THtScriptParser& Parser, const TScriptFunc& Func) {
  void* module = dlopen(Func.DllName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) Parser.RuntimeErrorFmt("Can't load library '{}'", Func.DllName);
  auto entry = std::make_shared<TExternalEntry>(module);
  entry->Proc = dlsym(module, Func.Name.c_str());
  if (!entry->Proc) Parser.RuntimeErrorFmt("Function '{}' not found in module '{}'", Func.Key, Func.DllName);
  // A ParamCount of -1 (any number) becomes 0, and the upper limit keeps the index inside Params.
  const int32_t count = std::clamp(Func.ParamCount, 0, HtMaxScriptParams);
  for (int32_t i = 0; i < count; ++i) {
    const TVarType t = Func.Params[size_t(i)].VarType;
    ffi_type* ft = ParamFFIType(t);
    if (!ft) Parser.RuntimeError("Incorrect external function parameter type");
    entry->ParamTypes.push_back(t);
    entry->ArgTypes.push_back(ft);
  }
  ffi_type* rt = ResultFFIType(Func.ResultType);
  if (!rt) Parser.RuntimeError("Incorrect external function result type");
  entry->ResultType = Func.ResultType;
  // Comes after the last push_back, because Cif keeps the pointer given by data().
  if (ffi_prep_cif(&entry->Cif, FFI_DEFAULT_ABI, unsigned(count), rt, entry->ArgTypes.data()) != FFI_OK)
    Parser.RuntimeError("Incorrect external function parameter type");
  // Copies of the returned callable share the entry; the library is closed when the last of them
  // goes.
  return [entry](TScriptNativeCall& C) { CallEntry(*entry, C); };
}

}  // namespace ht
