// Expression evaluation: calls of functions and methods, array and string
// indexes, and stores through the last item of an assignment target.
#include "script/htscriptparse_expr.h"

#include "script/htscriptparse_stmt.h"

namespace ht {

namespace {

// A missing cell still gives an entry, type 0, so that types[i] stays lined up with argument i.
std::vector<TVarType> ArgTypes(const std::vector<TExVariable*>& Cells, int32_t First, int32_t Count) {
  std::vector<TVarType> types;
  for (int32_t i = First; i < First + Count; ++i) {
    TExVariable* c = Cells[size_t(i)];
    types.push_back(c ? c->Value.VarType() : TVarType(0));
  }
  return types;
}

// The argument cells of a call copied out of the value stack (a call that
// runs the expression again may move it); few of them stay on the stack.
struct TArgList {
  TExVariable* Small[8];
  std::vector<TExVariable*> Large;
  // While Small is in use, Data points into this same object, so a TArgList must be filled and
  // used where it stands and not copied.
  TExVariable** Data = Small;
  size_t Count = 0;
  // Cells [First, End) of Slots, then Extra when given; false when one of
  // the cells is missing.
  bool Take(const std::vector<TExVariable*>& Slots, int32_t First, int32_t End, TExVariable* Extra = nullptr) {
    Count = size_t(End - First) + (Extra ? 1 : 0);
    if (Count > 8) {
      Large.resize(Count);
      Data = Large.data();
    }
    bool complete = true;
    size_t n = 0;
    // The copy stands before "&& complete" so that the cells after a missing one are copied too;
    // once false, the flag stays false.
    for (int32_t i = First; i < End; ++i) complete = (Data[n++] = Slots[size_t(i)]) != nullptr && complete;
    if (Extra) Data[n] = Extra;
    return complete;
  }
  std::span<TExVariable* const> Span() const { return {Data, Count}; }
};

}  // namespace

// Walks from the class up through its parents, and at each class asks the running script before
// the global one. So a method of a derived class hides its parent's, whichever script registered
// it. The arguments must still be the top ArgCount cells of the stack, since their types are read
// from there. A null result tells the caller that there is nothing to call.
TScriptFunc* TScriptExpression::ResolveMethod(const THtClassInfo* ClassType, const std::string& Name, int32_t ArgCount,
                                              bool ClassOnly, bool* ByTypes) const {
  const std::string key = ScriptKey(Name);
  if (ByTypes) *ByTypes = true;
  const std::vector<TVarType> types = ArgTypes(stack_->Slots, Top - ArgCount, ArgCount);
  THtScriptParser* owners[2] = {Parser, Parser->GlobalScript};
  for (const THtClassInfo* c = ClassType; c; c = c->ClassParent()) {
    for (THtScriptParser* owner : owners) {
      if (!owner) continue;
      TScriptClass* sc = owner->ClassList.FindByType(c);
      if (!sc) continue;
      // An indexed property is chosen by the type of its first index alone; for a setter the types
      // also hold the value, last, which plays no part. The first property that fits ends the
      // search even if it lacks the wanted accessor, and the caller then reports the null.
      if (key == "[" || key == "[__set") {
        const TVarType first = types.empty() ? TVarType(0) : types[0];
        if (THtClassProperty* prop = sc->FindIndexedProperty(first)) return key == "[" ? prop->Getter : prop->Setter;
        continue;
      }
      if (const THtProcBucket* b = sc->Methods.Bucket(key)) {
        // A name of one overload gives it whatever the types: so does a
        // search from here.
        if (ByTypes) *ByTypes = b->Items.size() != 1;
        // The overload that fits the types wins; failing that, one is taken by name alone. Parent
        // classes are searched only when both give nothing.
        if (TScriptFunc* f = sc->Methods.FindOverload(key, types, ClassOnly)) return f;
        if (TScriptFunc* f = sc->Methods.Find(key, ClassOnly)) return f;
        if (ByTypes) *ByTypes = true;
      }
    }
  }
  return nullptr;
}

// Runs Func on the top ArgCount cells and leaves one cell in their place: with Top 5 and two
// arguments, first is 3 and Top ends at 4. Overloaded, when given, remembers for the caller
// whether the name has overloads: below zero for not yet known, then 0 or 1, which saves later
// calls the bucket lookup.
void TScriptExpression::CallFunctionItem(TScriptFunc& Func, int32_t ArgCount, int32_t Base, TScriptObjectRef Self,
                                         int8_t* Overloaded) {
  Need(ArgCount, Base);
  const int32_t first = Top - ArgCount;
  // The cells are copied out: a recursive call of this expression may move
  // stack_->Slots. Few arguments stay on the stack.
  TExVariable* small[8];
  std::vector<TExVariable*> large;
  TExVariable** args = small;
  if (ArgCount > 8) {
    large.resize(size_t(ArgCount));
    args = large.data();
  }
  for (int32_t i = 0; i < ArgCount; ++i) {
    args[i] = stack_->Slots[size_t(first + i)];
    if (!args[i]) Fail("Error in expression");
  }
  // A global native with overloads is chosen by the argument types.
  TScriptFunc* f = &Func;
  if (!Func.IsMethod && Func.Parser) {
    int8_t overloaded = Overloaded ? *Overloaded : -1;
    if (overloaded < 0) {
      const THtProcBucket* b = Func.Parser->ProcList.Bucket(Func.Key);
      overloaded = b && b->Items.size() > 1 ? 1 : 0;
      if (Overloaded) *Overloaded = overloaded;
    }
    if (overloaded) {
      const std::vector<TVarType> types = ArgTypes(stack_->Slots, first, ArgCount);
      if (TScriptFunc* o = Func.Parser->ProcList.FindOverload(Func.Key, types)) f = o;
    }
  }
  TScriptValue result;
  CallScriptFunction(*Parser, *f, std::span<TExVariable* const>(args, size_t(ArgCount)), Self, result);
  Top = first + 1;
  // A routine without a result leaves its first argument's cell in the slot. With no arguments
  // nothing was pushed at first, so a cell is put there even for an empty result.
  if (!result.IsEmpty() || f->ResultType != 0 || ArgCount == 0) GetTempSlot(first)->Value = std::move(result);
}

// Turns the top ArgCount cells into one array, in the order they were pushed: three cells under
// Top 5 give first 2 and Top 3. With no cells it pushes an empty array, so Top grows by one.
void TScriptExpression::MakeArray(int32_t ArgCount, int32_t Base) {
  Need(ArgCount, Base);
  const int32_t first = Top - ArgCount;
  TScriptArray items;
  for (int32_t i = first; i < Top; ++i) {
    TExVariable* c = stack_->Slots[size_t(i)];
    if (!c) Fail("Error in expression");
    c->EnsureValue();
    items.push_back(c->GetValue());
  }
  Top = first + 1;
  GetTempSlot(first)->Value = TScriptValue::Array(std::move(items));
}

// Handles a call whose name was not bound to a function. A variable of that name holding an object
// comes first and must hold a script function. A variable holding anything else is passed over,
// and the name is tried as a class, which makes the call a cast.
void TScriptExpression::CallByName(TExCall& Item, int32_t Base) {
  const WString name = Utf8ToWide(Item.Name);
  // PushCall noted the function and index of a local when it found one; other names are looked up
  // afresh at each call.
  TExVariable* v = Item.LocalFunc ? ResolveScriptLocal(Item.LocalFunc, Item.LocalIndex, Item.Variable)
                                  : Parser->Variables->Find(name, false);
  if (v && v->IsObject()) {
    const TScriptObjectRef ref = VariantToObject(v->GetValue());
    auto* f = dynamic_cast<TScriptFunc*>(ref.Object);
    if (!f) Fail(fmt::format("Function {} not found", Item.Name));
    CallFunctionItem(*f, Item.ArgCount, Base);
    return;
  }
  if (Parser->FindClassByName(ScriptKey(Item.Name))) {
    // A type cast: the object passes unchanged.
    if (Item.ArgCount < 1) Fail("Error in expression");
    Need(Item.ArgCount, Base);
    TExVariable* arg = stack_->Slots[size_t(Top - 1)];
    if (!arg) Fail("Error in expression");
    const TScriptObjectRef ref = arg->AsObject();
    // The n arguments shrink to one cell: with Top 6 and n = 2, Top becomes 5 and the result goes
    // to slot 4, where the first argument was.
    Top = Top - Item.ArgCount + 1;
    GetTempSlot(Top - 1)->AssignObject(ref.Object, *ref.Class);
    return;
  }
  Fail(fmt::format("Function {} not found", Item.Name));
}

// With ClassRef set, the call names a class and only the arguments are on the stack; otherwise the
// object's cell lies under them. In that second form array elements and characters are tried
// first, then free on nil, then the class's handler, then registered methods. One cell is left
// where the object was.
void TScriptExpression::CallMethod(TExCall& Item, int32_t Base) {
  if (Item.ClassRef) {
    TScriptClass* cls = Item.ClassRef;
    Need(Item.ArgCount, Base);
    if (cls->ClassHandler) {
      TScriptMemberAccess access;
      access.Parser = Parser;
      access.Self.Class = cls->ClassType;
      access.Name = Item.Name;
      access.Args = std::span<TExVariable* const>(stack_->Slots.data() + Top - Item.ArgCount, size_t(Item.ArgCount));
      if (cls->ClassHandler(access)) {
        Top = Top - Item.ArgCount + 1;
        GetTempSlot(Top - 1)->Value = std::move(access.Result);
        return;
      }
    }
    TScriptFunc* f = ResolveMethod(cls->ClassType, Item.Name, Item.ArgCount, true);
    if (!f) f = cls->FindMethodOverload(ScriptKey(Item.Name), ArgTypes(stack_->Slots, Top - Item.ArgCount, Item.ArgCount), true);
    if (!f) Fail(fmt::format("Method {} not found in class {}", Item.Name, cls->Name));
    // Through the class name only constructors, class methods (BoundSelf)
    // and methods with an object of their own (DefaultSelf) run: a native
    // method or property accessor is never handed a missing object.
    if (f->IsMethod && !f->IsConstructor && !f->BoundSelf && !f->DefaultSelf)
      Fail(fmt::format("Method {} of class {} needs an object", Item.Name, cls->Name));
    TScriptObjectRef self;
    self.Class = cls->ClassType;
    CallFunctionItem(*f, Item.ArgCount, Base, self);
    return;
  }
  Need(Item.ArgCount + 1, Base);
  // With Top 6 and two arguments the object is at slot 3 and the arguments at 4 and 5.
  const int32_t objPos = Top - 1 - Item.ArgCount;
  TExVariable* cell = stack_->Slots[size_t(objPos)];
  if (!cell) Fail("Error in expression");
  cell->EnsureValue();
  // An element of an array of variants or a character of an 8-bit text, in
  // a cell no hook supplies: read in place, without copying the whole value.
  if (Item.ArgCount == 1 && (cell->IsTemp || !cell->GetHook || !*cell->GetHook)) {
    const TScriptValue& held = cell->Value;
    // A byte array keeps its elements as a byte string, not as array items, so it is left to the
    // general path below.
    const bool items = held.IsArray() && held.VarType() != varByteArray;
    if (items || (held.VarType() == varString && Item.Name.size() == 1 && Item.Name[0] == '[')) {
      TExVariable* idx = stack_->Slots[size_t(Top - 1)];
      if (!idx) Fail("Error in expression");
      idx->EnsureValue();
      const int64_t i = idx->GetValue().ToInt64();
      TScriptValue element;
      if (items) {
        const TScriptArray& a = held.ArrayItems();
        // The sign is tested before the cast, which would turn -1 into a huge number. Three
        // elements allow indexes 0 to 2.
        if (i < 0 || uint64_t(i) >= a.size()) Fail("Array index out of bounds");
        element = a[size_t(i)];
        if (element.VarType() == varOleStr) element = TScriptValue::String(element.ToString());
      } else {
        const std::string_view text = held.StringValue();
        if (i < 1 || uint64_t(i) > text.size()) Fail("String index out of range");
        element = TScriptValue::String(text.substr(size_t(i - 1), 1));
      }
      Top = objPos + 1;
      // The element is a value of its own by now. The cell can be the temporary of this very slot,
      // and this store would then overwrite the array or text the element came from.
      GetTempSlot(objPos)->Value = std::move(element);
      return;
    }
  }
  const TScriptValue value = cell->IsTemp ? cell->Value : cell->GetValue();
  // Arrays get here when they are byte arrays, come from a hook, or are used with a number of
  // arguments other than one.
  if (value.IsArray()) {
    if (Item.ArgCount == 0) Fail("Array index expected");
    TExVariable* idx = stack_->Slots[size_t(Top - 1)];
    if (!idx) Fail("Error in expression");
    idx->EnsureValue();
    const int64_t i = idx->GetValue().ToInt64();
    TScriptValue element;
    if (value.VarType() == varByteArray) {
      const std::string_view b = value.StringValue();
      if (i < 0 || uint64_t(i) >= b.size()) Fail("Array index out of bounds");
      element = TScriptValue::OfInt(varByte, uint8_t(b[size_t(i)]));
    } else {
      const TScriptArray& a = value.ArrayItems();
      if (i < 0 || uint64_t(i) >= a.size()) Fail("Array index out of bounds");
      element = a[size_t(i)];
      if (element.VarType() == varOleStr) element = TScriptValue::String(element.ToString());
    }
    Top = objPos + 1;
    GetTempSlot(objPos)->Value = std::move(element);
    return;
  }
  const bool isIndex = Item.Name.size() == 1 && Item.Name[0] == '[';
  const bool named_free = AsciiEqualsIgnoreCase<char>(Item.Name, "free");
  // A character of a text: s[i], 1-based.
  if (isIndex && Item.ArgCount == 1 && IsStringVarType(value.VarType())) {
    TExVariable* idx = stack_->Slots[size_t(Top - 1)];
    if (!idx) Fail("Error in expression");
    idx->EnsureValue();
    const int64_t i = idx->GetValue().ToInt64();
    const std::string text = value.ToString();
    if (i < 1 || uint64_t(i) > text.size()) Fail("String index out of range");
    Top = objPos + 1;
    GetTempSlot(objPos)->Value = TScriptValue::String(std::string(1, text[size_t(i - 1)]));
    return;
  }
  // Freeing nil, or the integer 0 that AddConstant writes for a nil object, does nothing. The
  // object's cell stays as the result.
  if ((value.IsNull() || (value.VarType() == varInteger && value.IntValue() == 0)) && named_free) {
    Top = objPos + 1;
    return;
  }
  if (value.VarType() != varObject) Fail(fmt::format("Object instance expected. Method: {}", Item.Name));
  const TScriptObjectRef ref = VariantToObjectOrNil(value);
  if (!ref) Fail("Object is nul");
  // The item keeps its handler and method for one class at a time. When another class turns up
  // both are dropped, except the global free method that Prepare puts in Target, which is kept
  // whatever the class.
  if (ref.Class != Item.LastClass) {
    Item.HandlerClass = nullptr;
    if (!(named_free && Parser->GlobalScript && Item.Target == Parser->GlobalScript->FreeMethod)) Item.Target = nullptr;
    // 0 marks a Target that no lookup here has stored. Such a Target is exempt from the generation
    // check below, and the free method set by Prepare depends on this.
    Item.TargetGeneration = 0;
    Item.LastClass = ref.Class;
  }
  // Only a handler that was found is remembered; for a class without one the lookup runs again at
  // each call.
  if (!Item.HandlerClass) Item.HandlerClass = Parser->FindHandlerClass(ref.Class);
  if (Item.HandlerClass && Item.HandlerClass->InstanceHandler) {
    TScriptMemberAccess access;
    access.Parser = Parser;
    access.Self = ref;
    access.Name = Item.Name;
    access.Args = std::span<TExVariable* const>(stack_->Slots.data() + objPos + 1, size_t(Item.ArgCount));
    if (Item.HandlerClass->InstanceHandler(access)) {
      Top = objPos + 1;
      GetTempSlot(objPos)->Value = std::move(access.Result);
      return;
    }
  }
  // Methods are chosen for each call's argument types where a name has
  // overloads; a method of a name without overloads stays in the item for
  // its class until anything is registered, and so does the free method.
  const uint64_t generation = ScriptRegistryGeneration().load(std::memory_order_relaxed);
  if (Item.TargetGeneration != 0 && Item.TargetGeneration != generation) {
    Item.Target = nullptr;
    Item.TargetGeneration = 0;
  }
  TScriptFunc* f = Item.Target;
  if (!f) {
    bool byTypes = true;
    f = ResolveMethod(ref.Class, Item.Name, Item.ArgCount, false, &byTypes);
    if (f && !byTypes && !isIndex) {
      Item.Target = f;
      Item.TargetGeneration = generation;
    }
  }
  if (!f) Fail(fmt::format("Method {} not found in class {}", Item.Name, ref.Class->ClassName()));
  const bool isFree = Parser->GlobalScript && f == Parser->GlobalScript->FreeMethod;
  TScriptValue result;
  TArgList args;
  if (!args.Take(stack_->Slots, objPos + 1, Top)) Fail("Error in expression");
  CallScriptFunction(*Parser, *f, args.Span(), ref, result);
  Top = objPos + 1;
  if (isFree || f->FreesSelf) {
    // Clears the variable the object was reached through, so that the script does not go on using
    // it for an object that is gone.
    if (!cell->IsTemp && cell->IsObject()) cell->SetNull();
  }
  if (f->ResultType != 0 || !result.IsEmpty()) GetTempSlot(objPos)->Value = std::move(result);
}

// Writes Assigned() through the last item of the target. The items before it must have been
// evaluated, since StoreIntoCall finds the object and its indexes on the stack.
void TScriptExpression::Store(TExItem& Item, int32_t Base) {
  if (Item.Kind == 7) {
    TExVariable* v = Item.Cell();
    if (AssignOp == 0) {
      v->SetValue(Assigned());
      return;
    }
    static constexpr TExOperation ops[] = {TExOperation::eoNone, TExOperation::eoPlus, TExOperation::eoMinus,
                                           TExOperation::eoMul, TExOperation::eoDiv};
    v->EnsureValue();
    // AssignOp must lie in 0 to 4. Of the values that get here, 1, 2 and 3 have a low bit set and
    // index the table as they are; 4 has both low bits clear and is mapped to slot 4, eoDiv. With
    // x = 10, AssignOp 2 and the value 3, x becomes 7.
    v->SetValue(VarBinary(ops[AssignOp & 3 ? AssignOp : 4], v->GetValue(), Assigned()));
    return;
  }
  if (Item.Kind == 9 && Item.Call->CallKind == 3) {
    StoreIntoCall(*Item.Call, Base);
    return;
  }
  Fail("Variable or property expected");
}

// Expects the same stack as CallMethod, the object's cell under its arguments, but leaves no
// result. An array or 8-bit text is changed inside the cell itself; for an object the class's
// handler is asked before a setter is looked up.
void TScriptExpression::StoreIntoCall(TExCall& Item, int32_t Base) {
  Need(Item.ArgCount + 1, Base);
  const int32_t objPos = Top - 1 - Item.ArgCount;
  TExVariable* cell = stack_->Slots[size_t(objPos)];
  if (!cell) Fail("Error in expression");
  cell->EnsureValue();
  TExVariable* idx = Item.ArgCount > 0 ? stack_->Slots[size_t(Top - 1)] : nullptr;
  if (cell->Value.IsArray()) {
    if (!idx) Fail("Array index expected");
    const int64_t i = idx->GetValue().ToInt64();
    // The cell's own array is changed in place (copied only when shared).
    TScriptValue& v = cell->Value;
    if (v.VarType() == varByteArray) {
      std::string b(v.StringValue());
      if (i < 0 || uint64_t(i) >= b.size()) Fail("Array index out of bounds");
      // Only the low byte is kept: 300 is stored as 44.
      b[size_t(i)] = char(Assigned().ToInteger() & 0xFF);
      v = TScriptValue::Bytes(std::move(b));
    } else {
      if (i < 0 || uint64_t(i) >= v.ArrayItems().size()) Fail("Array index out of bounds");
      v.MutableArrayItems()[size_t(i)] = Assigned();
    }
    // The value was changed inside the cell without SetValue, so the change has to be announced by
    // hand.
    cell->NotifyChanged();
    return;
  }
  if (cell->Value.VarType() == varString) {
    if (!idx) Fail("String index expected");
    const int64_t i = idx->GetValue().ToInt64();
    std::string s(cell->Value.StringValue());
    if (i < 1 || uint64_t(i) > s.size()) Fail("String index out of range");
    char c;
    // A word is taken as a character code, so the word 65 stores 'A'. Any other type gives the
    // first byte of its text, so the integer 65 stores '6'.
    if (Assigned().VarType() == varWord) {
      c = char(Assigned().IntValue() & 0xFF);
    } else {
      const std::string text = Assigned().ToString();
      if (text.empty()) Fail("String index out of range");
      c = text[0];
    }
    s[size_t(i - 1)] = c;
    cell->Value = TScriptValue::String(std::move(s));
    cell->NotifyChanged();
    return;
  }
  const TScriptObjectRef ref = cell->AsObject();
  if (!ref) Fail("Object is nul");
  // The handler class and the setter stay in the item for the object's
  // class until anything is registered (as CallMethod keeps its method);
  // the setter only when its name has no overloads.
  const uint64_t generation = ScriptRegistryGeneration().load(std::memory_order_relaxed);
  // Handler and setter are dropped together when the class or the generation differs. Unlike in
  // CallMethod, a handler that was not found is remembered too, as null, until then.
  if (Item.SetClass != ref.Class || Item.SetGeneration != generation) {
    Item.SetHandlerClass = Parser->FindHandlerClass(ref.Class);
    Item.SetTarget = nullptr;
    Item.SetClass = ref.Class;
    Item.SetGeneration = generation;
  }
  if (TScriptClass* h = Item.SetHandlerClass; h && h->InstanceHandler) {
    TScriptMemberAccess access;
    access.Parser = Parser;
    access.Self = ref;
    access.Name = Item.Name;
    access.Writing = true;
    access.Value = Assigned();
    access.Args = std::span<TExVariable* const>(stack_->Slots.data() + objPos + 1, size_t(Item.ArgCount));
    if (h->InstanceHandler(access)) return;
  }
  // A setter takes the arguments and then the value.
  TExVariable* value = GetTempSlot(Top);
  value->Value = Assigned();
  // Top is raised only for the lookup, so that ResolveMethod sees the value as the last argument
  // type. For list.Values['k'] := 5 it looks for "Values__set" with the types of 'k' and 5.
  ++Top;
  TScriptFunc* f = Item.SetTarget;
  if (!f) {
    bool byTypes = true;
    f = ResolveMethod(ref.Class, Item.Name + "__set", Item.ArgCount + 1, false, &byTypes);
    if (f && !byTypes && !(Item.Name.size() == 1 && Item.Name[0] == '[')) Item.SetTarget = f;
  }
  // Top goes back before the call, because Take copies the indexes up to Top and then adds the
  // value's cell itself: 'k' first, then 5.
  --Top;
  if (!f) Fail(fmt::format("Property '{}' not found or is read-only", Item.Name));
  TScriptValue result;
  TArgList args;
  args.Take(stack_->Slots, objPos + 1, Top, value);
  CallScriptFunction(*Parser, *f, args.Span(), ref, result);
}

}  // namespace ht
