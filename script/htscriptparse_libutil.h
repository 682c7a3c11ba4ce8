// Small helpers for registering the built-in library: typed access to the
// arguments of a native call and a registrar that stamps profiles.
#pragma once

#include <string>
#include <thread>

#include "markup/htmlpars_nodelist.h"
#include "script/htscriptparse.h"

namespace ht {

struct TLibCall {
  TScriptNativeCall& Call;
  TScriptValue V(size_t I) const { return Call.Args[I]->Value; }
  std::string S(size_t I) const {
    const TScriptValue& v = Call.Args[I]->Value;
    return v.IsEmpty() || v.IsNull() ? std::string() : v.ToString();
  }
  // The text of argument I as S gives it, read in place when it is an
  // 8-bit text; any other kind is converted into Keep, which the view may
  // then point into.
  std::string_view SV(size_t I, std::string& Keep) const {
    const TScriptValue& v = Call.Args[I]->Value;
    if (v.VarType() == varString) return v.StringValue();
    Keep = S(I);
    return Keep;
  }
  int32_t I(size_t Index) const { return Call.Args[Index]->Value.ToInteger(); }
  double D(size_t I) const {
    const TScriptValue& v = Call.Args[I]->Value;
    return v.IsEmpty() || v.IsNull() ? 0.0 : v.ToDouble();
  }
  void Ret(std::string S) { Call.Result = TScriptValue::String(std::move(S)); }
  void RetText(std::string_view S) { Call.Result = TScriptValue::String(S); }
  void Ret(double X) { Call.Result = TScriptValue::Double(X); }
  void RetI(int32_t X) { Call.Result = TScriptValue::Integer(X); }
  void RetB(bool X) { Call.Result = TScriptValue::Boolean(X); }
  void RetDate(double X) { Call.Result = TScriptValue::Date(X); }
};

using TLibCode = void (*)(TLibCall&);

// Registers native functions into a script; Full() makes the next
// registration visible to trusted scripts only.
class TLibRegistrar {
 public:
  explicit TLibRegistrar(THtScriptParser& P) : p_(P) {}
  TLibRegistrar& Full() {
    full_ = true;
    return *this;
  }
  template <class F>
  TScriptFunc* Fn(std::string_view Declaration, F Code) {
    const uint8_t saved = p_.RegisterProfiles;
    if (full_) p_.RegisterProfiles = HtProfileFull;
    full_ = false;
    TScriptFunc* f = p_.RegisterFunction(Declaration, [Code](TScriptNativeCall& c) {
      TLibCall lc{c};
      Code(lc);
    });
    p_.RegisterProfiles = saved;
    return f;
  }

 private:
  THtScriptParser& p_;
  bool full_ = false;
};

// Bytes a node list a script holds counts in its memory account: the list
// and, per node, its entry.
inline constexpr int64_t HtScriptNodeListBytes = 96;
inline constexpr int64_t HtScriptNodeListEntryBytes = 8;

// The nodes of the lists scripts hold. A list holds its nodes by address,
// and the tree may free them while the list lives (a later statement sets
// an ancestor's HTML): the nodes report their end (the node release hook),
// and the list drops the entries of freed nodes before it is used again
// (ScriptCheckNodeList), without reading them.
void ScriptHoldListNodes(const THtNodeList& List);
void ScriptDropListNodes(const THtNodeList& List);
// Called by the node release hook.
void ScriptListNodeFreed(const THtNode* Node);
// Drops the entries of List whose nodes were freed since it was made (or
// checked); nothing for a list scripts do not hold.
void ScriptCheckNodeList(THtNodeList& List);

// A node list the script owns while it uses it, counted in its memory
// account.
class TScriptOwnedNodeList : public THtObject {
 public:
  explicit TScriptOwnedNodeList(IHtNodeList L) : List(std::move(L)) {
    Charge.Add(CurrentScriptMemory(), HtScriptNodeListBytes + HtScriptNodeListEntryBytes * List->GetCount());
    ScriptHoldListNodes(*List);
  }
  ~TScriptOwnedNodeList() override {
    ScriptDropListNodes(*List);
    THtScriptObjects::Release(List.get());
  }
  IHtNodeList List;
  TScriptCodeCharge Charge;
};

// Hands List to Script, which keeps it until the script ends, or, a
// Temporary (a query result), until the statement that made it ends unless
// the statement stores it; the value refers to the list.
inline TScriptValue ScriptOwnedNodeList(THtScriptParser& Script, IHtNodeList List, bool Temporary = false) {
  THtNodeList* raw = List.get();
  THtObject* owned = Script.AddOwnedObject(std::make_unique<TScriptOwnedNodeList>(std::move(List)));
  if (Temporary) Script.AddTempObject(owned, raw);
  return ObjectToVariant(raw, raw->ClassType());
}

// Registers the engine's node classes: THtNode, THtNodeList, THtXMLNode,
// THtmlNode, and THtScriptParser for trusted scripts.
void RegisterScriptNodeClasses(THtScriptGlobal& Global);

}  // namespace ht
