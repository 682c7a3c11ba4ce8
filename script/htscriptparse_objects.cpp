// The handle table behind object references, and the value helpers that
// read references through it.
#include "script/htscriptparse_objects.h"

#include <mutex>
#include <unordered_map>

#include "markup/htmlpars_node.h"

namespace ht {

namespace {

// Keeps one process-wide, two-way table between objects and numeric ids, so that using a reference
// means a look-up under the table's mutex. ObjectToVariant registers an object and wraps its id;
// VariantToObject and VariantToObjectOrNil go the other way through Lookup. The two maps change
// together under the lock, which gives an object at most one id at a time. Release also informs
// the release watches of the calling thread, a stack linked through Outer with a thread-local
// pointer to its top.
struct THandleTable {
  std::mutex lock;
  std::unordered_map<uint32_t, TScriptObjectRef> byId;
  std::unordered_map<const THtObject*, uint32_t> byObject;
  uint32_t lastId = 0;

  // The next id that is free; 0 is nil and never handed out.
  uint32_t NextId() {
    // The caller holds the lock. After 4294967295 the counter wraps to 0, which the loop skips, as
    // it skips ids that still have an entry.
    do {
      ++lastId;
    } while (lastId == 0 || byId.count(lastId));
    return lastId;
  }
};

THandleTable& Table() {
  // A function-local static is built on first use, so registering works even during the static
  // initialization of another source file.
  static THandleTable table;
  return table;
}

thread_local TScriptReleaseWatch* tReleaseWatch = nullptr;

}  // namespace

// Outer takes the previous top before the body replaces it. Watches must end in reverse order on
// the thread that made them, since the destructor puts Outer back as the top.
TScriptReleaseWatch::TScriptReleaseWatch(std::unordered_set<const THtObject*> Watched)
    : Objects(std::move(Watched)), Outer(tReleaseWatch) {
  tReleaseWatch = this;
}

TScriptReleaseWatch::~TScriptReleaseWatch() { tReleaseWatch = Outer; }

uint32_t THtScriptObjects::Register(THtObject* Obj, const THtClassInfo& Class) {
  THandleTable& t = Table();
  std::lock_guard guard(t.lock);
  auto found = t.byObject.find(Obj);
  if (found != t.byObject.end()) {
    t.byId[found->second].Class = &Class;
    return found->second;
  }
  const uint32_t id = t.NextId();
  // A node is freed by its tree, which knows nothing of scripts: the node
  // reports its own end through the release hook.
  if (auto* node = dynamic_cast<THtNode*>(Obj)) node->ScriptReferenced = true;
  t.byId.emplace(id, TScriptObjectRef{Obj, &Class});
  t.byObject.emplace(Obj, id);
  return id;
}

void THtScriptObjects::Release(const THtObject* Obj) {
  // This runs before the table is consulted, so a watched object that was never registered is
  // recorded too.
  for (TScriptReleaseWatch* w = tReleaseWatch; w; w = w->Outer)
    if (w->Objects.count(Obj)) w->Released.insert(Obj);
  THandleTable& t = Table();
  std::lock_guard guard(t.lock);
  auto found = t.byObject.find(Obj);
  if (found == t.byObject.end()) return;
  // The id is read through found, so this erase must come before the one that invalidates found.
  t.byId.erase(found->second);
  t.byObject.erase(found);
}

bool THtScriptObjects::Lookup(uint32_t Id, TScriptObjectRef& Ref) {
  THandleTable& t = Table();
  std::lock_guard guard(t.lock);
  auto found = t.byId.find(Id);
  if (found == t.byId.end()) {
    Ref = {};
    return false;
  }
  Ref = found->second;
  return true;
}

bool THtScriptObjects::IsValidId(uint32_t Id) {
  if (Id == 0) return true;
  TScriptObjectRef ref;
  return Lookup(Id, ref);
}

size_t THtScriptObjects::Count() {
  THandleTable& t = Table();
  std::lock_guard guard(t.lock);
  return t.byId.size();
}

namespace {

// The id of a code 22 or code 3 value ("Object instance expected" else).
uint32_t ReferenceId(const TScriptValue& V) {
  if (V.VarType() != varObject && V.VarType() != varInteger) HtRaise<EHtScriptException>("Object instance expected");
  return uint32_t(V.IntValue());
}

TScriptObjectRef LiveObject(uint32_t id) {
  TScriptObjectRef ref;
  if (!THtScriptObjects::Lookup(id, ref)) HtRaise<EHtScriptException>("Invalid object reference");
  return ref;
}

}  // namespace

TScriptObjectRef VariantToObject(const TScriptValue& V) {
  const uint32_t id = ReferenceId(V);
  if (id == 0) HtRaise<EHtScriptException>("Object is nul");
  return LiveObject(id);
}

TScriptObjectRef VariantToObjectOrNil(const TScriptValue& V) {
  // Tested first because ReferenceId raises for these two types.
  if (IsEmptyOrNull(V)) return {};
  const uint32_t id = ReferenceId(V);
  return id == 0 ? TScriptObjectRef{} : LiveObject(id);
}

TScriptValue ObjectToVariant(THtObject* Obj, const THtClassInfo& Class) {
  return TScriptValue::ObjectId(Obj ? THtScriptObjects::Register(Obj, Class) : 0);
}

void ObjectToVariant(THtObject* Obj, const THtClassInfo& Class, TScriptValue& V) { V = ObjectToVariant(Obj, Class); }

bool IsAssignedObject(const TScriptValue& V) {
  switch (V.VarType()) {
    case varObject: {
      const uint32_t id = uint32_t(V.IntValue());
      // IsValidId accepts 0 as nil, so nil has to be excluded here.
      return id != 0 && THtScriptObjects::IsValidId(id);
    }
    case varEmpty:
    case varNull: return false;
    case varString:
      if (V.StringValue().empty()) return false;
      break;
    case varOleStr:
      if (V.WideValue().empty()) return false;
      break;
    default:
      // Only zero passes as unassigned. An integer 5 goes on to the raise below even if 5 is a
      // live id, whereas VariantToObject accepts type 3.
      if ((IsIntegerVarType(V.VarType()) || V.VarType() == varBoolean || V.VarType() == varCurrency) && V.IntValue() == 0)
        return false;
      if ((V.VarType() == varSingle || V.VarType() == varDouble || V.VarType() == varDate) && V.DoubleValue() == 0)
        return false;
      break;
  }
  HtRaise<EHtScriptException>("Variant is not of object type");
}

bool IsEmptyOrNull(const TScriptValue& V) { return V.VarType() == varEmpty || V.VarType() == varNull; }

}  // namespace ht
