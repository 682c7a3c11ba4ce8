// The engine's node classes as scripts see them: nodes and their children,
// node lists with the operations a query result applies to every node, XML
// nodes, HTML nodes with their inner HTML, and scripts that create scripts.
#include <atomic>
#include <memory>
#include <mutex>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include <utility>

#include "base/htutils_ascii.h"
#include "markup/htmlpars_node.h"
#include "markup/htmlpars_nodelist.h"
#include "markup/htxml.h"
#include "script/htscriptparse_libutil.h"
#include "script/htscriptparse_objects.h"

namespace ht {

// ---------------------------------------------------------------------------
// Nodes of the lists scripts hold
// ---------------------------------------------------------------------------

namespace {

struct TListNodeTable {
  std::mutex M;
  // How many held lists hold each node (by the address they hold).
  std::unordered_map<const THtObject*, int32_t> Held;
  // Held nodes that were freed, with the generation of their end.
  std::unordered_map<const THtObject*, uint64_t> Freed;
  // Each list held: its generation when made or last checked, and the
  // nodes it held then.
  struct TList {
    uint64_t Checked = 0;
    std::vector<const THtObject*> Nodes;
  };
  std::unordered_map<const THtNodeList*, TList> Lists;
  std::atomic<uint64_t> Generation{0};
};

TListNodeTable& ListNodes() {
  static TListNodeTable table;
  return table;
}

}  // namespace

void ScriptHoldListNodes(const THtNodeList& List) {
  TListNodeTable& t = ListNodes();
  std::lock_guard lock(t.M);
  TListNodeTable::TList& entry = t.Lists[&List];
  entry.Checked = t.Generation.load();
  const THtObjectList& items = List;
  entry.Nodes.reserve(size_t(items.Count()));
  for (THtNode* n : List) {
    if (!n) continue;
    // A node reports its end to the release hook.
    n->ScriptReferenced = true;
    entry.Nodes.push_back(n);
    ++t.Held[n];
  }
}

void ScriptDropListNodes(const THtNodeList& List) {
  TListNodeTable& t = ListNodes();
  std::lock_guard lock(t.M);
  auto found = t.Lists.find(&List);
  if (found == t.Lists.end()) return;
  for (const THtObject* n : found->second.Nodes) {
    auto held = t.Held.find(n);
    if (held == t.Held.end() || --held->second > 0) continue;
    t.Held.erase(held);
    t.Freed.erase(n);
  }
  t.Lists.erase(found);
}

void ScriptListNodeFreed(const THtNode* Node) {
  TListNodeTable& t = ListNodes();
  std::lock_guard lock(t.M);
  if (t.Held.count(Node)) t.Freed[Node] = ++t.Generation;
}

void ScriptCheckNodeList(THtNodeList& List) {
  TListNodeTable& t = ListNodes();
  std::lock_guard lock(t.M);
  auto found = t.Lists.find(&List);
  if (found == t.Lists.end() || found->second.Checked == t.Generation.load()) return;
  const uint64_t since = found->second.Checked;
  found->second.Checked = t.Generation.load();
  // Read as plain objects: a freed node is not even cast.
  const THtObjectList& items = List;
  for (int32_t i = items.Count(); i-- > 0;) {
    auto freed = t.Freed.find(items.Items(i));
    if (freed != t.Freed.end() && freed->second > since) List.Delete(i);
  }
}

namespace {

using C = TScriptNativeCall;

template <class T>
T& SelfAs(C& Call) {
  T* self = Call.Self ? dynamic_cast<T*>(Call.Self.Object) : nullptr;
  if (!self) Call.Parser->RuntimeError("Object instance expected");
  if constexpr (std::is_same_v<T, THtNodeList>) ScriptCheckNodeList(*self);
  return *self;
}

TScriptValue NodeValue(THtNode* Node) {
  return Node ? ObjectToVariant(Node, Node->ClassType()) : ObjectToVariant(nullptr, THtNode::ClassInfo());
}

WString WideArg(C& Call, size_t I) {
  const TScriptValue& v = Call.Args[I]->Value;
  return IsEmptyOrNull(v) ? WString() : v.ToWideString();
}

// The child at the script's index, or "List index out of bounds (%d)".
THtNode* ChildAt(C& Call, const THtNode& Node) {
  const int64_t i = Call.Args[0]->Value.ToInt64();
  const int32_t count = Node.Nodes ? Node.Nodes->GetCount() : 0;
  if (i < 0 || i >= count) Call.Parser->RuntimeErrorFmt("List index out of bounds ({})", i);
  return Node.Nodes->GetNode(int32_t(i));
}

// What a node of a tree takes, about (the node with its element data, its
// style object and its entry in its parent's list): the nodes a script
// makes count in its memory budget at this rate, so that a script that
// grows its document without end stops with "Memory limit exceeded" long
// before memory runs out.
constexpr int64_t kNodeBytes = 512;

// The bytes the nodes of HTML text take at most, about: an element per
// start tag, a text before each and one after the last, and the text.
int64_t HtmlBytes(WStringView Html) {
  int64_t tags = 0;
  for (size_t i = 0; i + 1 < Html.size(); ++i)
    if (Html[i] == u'<' && IsAsciiLetter(Html[i + 1])) ++tags;
  return (2 * tags + 1) * kNodeBytes + 2 * int64_t(Html.size());
}

// The bytes of the nodes below Node (its content, which new inner HTML
// replaces).
int64_t BytesBelow(const THtNode& Node) {
  if (!Node.Nodes || Node.Nodes->GetCount() == 0) return 0;
  const THtNode* last = Node.GetLastLeaf();
  int64_t n = 0;
  for (const THtNode* p = Node.GetNextNode(); p; p = p->GetNextNode()) {
    n += kNodeBytes + 2 * int64_t(p->Content.size());
    if (p == last) break;
  }
  return n;
}

// Counts the nodes a change makes (Made bytes) and gives back what the
// nodes it frees (Freed bytes) were counted for, before the change: beyond
// the limit the change does not happen.
void ChargeNodes(C& Call, int64_t Made, int64_t Freed = 0) {
  TScriptCodeCharge& charge = Call.Parser->NodeCharge;
  if (Made > Freed)
    charge.Add(Call.Parser->Memory.Get(), Made - Freed);
  else
    charge.Credit(Freed - Made);
}

// Sets the inner HTML of every node of List, counting what it builds.
void SetListHTML(C& Call, THtNodeList& List, const WString& Html) {
  int64_t freed = 0;
  for (THtNode* n : List)
    if (n) freed += BytesBelow(*n);
  ChargeNodes(Call, HtmlBytes(Html) * List.GetCount(), freed);
  List.SetHTML(Html);
}

// The list itself as the result, so that calls chain.
void ReturnSelfList(C& Call, THtNodeList& List) { Call.Result = ObjectToVariant(&List, List.ClassType()); }

// Sorts by a script function of two nodes (given as a function reference)
// or by the name of a function of the nodes' own document script.
//
// The comparison is script code and may change the tree or the list: it
// may free the nodes being sorted (setting an ancestor's HTML), or replace
// or drop the list's entries. So the sort works on a copy of the entries
// that no script can reach, and stops, before the sort touches a node
// again, as soon as the comparison freed one of them ("Nodes were freed
// while they were sorted"); the freed nodes leave the list. A list the
// comparison changed keeps its new entries; otherwise it gets the sorted
// order.
void SortList(C& Call, THtNodeList& List) {
  const TScriptValue compare = Call.Args[0]->Value;
  const bool asc = Call.Args[1]->Value.ToBoolean();
  THtNodeList::TNodeCompare byScript;
  WString byName;
  if (compare.VarType() != varObject) {
    byName = compare.ToWideString();
  } else {
    auto* func = dynamic_cast<TScriptFunc*>(VariantToObject(compare).Object);
    if (!func) Call.Parser->RuntimeError("Function expected");
    THtScriptParser& script = *Call.Parser;
    byScript = [&script, func](THtNode* A, THtNode* B) {
      const TScriptValue args[] = {NodeValue(A), NodeValue(B)};
      TScriptValue r;
      script.CallFunctionObject(*func, args, r);
      return IsEmptyOrNull(r) ? 0 : r.ToInteger();
    };
  }
  if (List.GetCount() < 2) return;
  std::vector<const THtObject*> before;
  before.reserve(size_t(List.GetCount()));
  std::unordered_set<const THtObject*> watched;
  IHtNodeList work = THtNodeList::CreateResult();
  for (THtNode* n : List) {
    before.push_back(n);
    if (!n) continue;
    // Known to the handle table, a node reports its end.
    THtScriptObjects::Register(n, n->ClassType());
    watched.insert(n);
    work->Add(n);
  }
  // The list itself: the comparison may free it ("Free").
  THtScriptObjects::Register(&List, List.ClassType());
  watched.insert(&List);
  TScriptReleaseWatch watch(std::move(watched));
  const auto checked = [&watch, &Call](auto&& Compare) {
    return [&watch, &Call, &Compare](THtNode* A, THtNode* B) -> int32_t {
      const int32_t r = Compare(A, B);
      if (!watch.Released.empty()) Call.Parser->RuntimeError("Nodes were freed while they were sorted");
      return r;
    };
  };
  const auto byNameCompare = [&byName](THtNode* A, THtNode* B) { return A->InvokeScriptWith(byName, B); };
  try {
    if (byScript) work->SortElements(checked(byScript), asc);
    else work->SortElements(checked(byNameCompare), asc);
  } catch (...) {
    if (!watch.Released.count(&List)) {
      // Entries of freed nodes leave the list, wherever they stand now.
      // (Read as plain objects: a freed node is not even cast.)
      const THtObjectList& entries = List;
      for (int32_t i = entries.Count(); i-- > 0;)
        if (watch.Released.count(entries.Items(i))) List.Delete(i);
    }
    throw;
  }
  if (watch.Released.count(&List) || List.GetCount() != int32_t(before.size())) return;
  const THtObjectList& entries = List;
  for (int32_t i = 0; i < entries.Count(); ++i)
    if (entries.Items(i) != before[size_t(i)]) return;  // the comparison replaced entries
  // A child list was reordered as its nodes were swapped (siblings follow
  // each other); a query result takes the order of the copy.
  if (List.OwnsObjects()) return;
  int32_t k = 0;
  for (int32_t i = 0; i < List.GetCount(); ++i)
    if (List.GetNode(i)) List.SetItem(i, work->GetNode(k++));
}

void RegisterNode(THtScriptGlobal& G) {
  TScriptClass* cls = G.RegisterClass("Create()", [](C& c) {
    ChargeNodes(c, kNodeBytes);
    c.Result = NodeValue(static_cast<THtNode*>(c.Parser->AddOwnedObject(std::make_unique<THtNode>())));
  }, THtNode::ClassInfo());
  cls->AddMethod("ToggleClass(const ClassName: string): THtNodeList", [](C& c) {
    IHtNodeList list = THtNodeList::CreateResult();
    list->Add(&SelfAs<THtNode>(c));
    list->ToggleClass(WideArg(c, 0));
    c.Result = ScriptOwnedNodeList(*c.Parser, std::move(list), true);
  });
  cls->AddMethod("GetAttribute(Name: hstring): hstring", [](C& c) {
    c.Result = TScriptValue::Wide(WString(SelfAs<THtNode>(c).GetAttribute(WideArg(c, 0))));
  });
  cls->AddProperty("ChildNodes", "THtNode", [](C& c) { c.Result = NodeValue(ChildAt(c, SelfAs<THtNode>(c))); }, {},
                   "integer");
  cls->AddProperty("Parent", "THtNode", [](C& c) { c.Result = NodeValue(SelfAs<THtNode>(c).Parent); });
  // The nearest ancestor with the tag (nil when none), as handlers written
  // into report tables find their table: this.upto('table').
  cls->AddMethod("upto(Tag: hstring): THtNode", [](C& c) {
    c.Result = NodeValue(SelfAs<THtNode>(c).FindAncestor(AsciiLowerCopy(WideArg(c, 0))));
  });
}

void RegisterNodeList(THtScriptGlobal& G) {
  using L = THtNodeList;
  TScriptClass* cls = G.RegisterClass("Create()", [](C& c) {
    c.Result = ScriptOwnedNodeList(*c.Parser, THtNodeList::CreateResult());
  }, THtNodeList::ClassInfo());
  cls->AddProperty("css", "hstring", [](C& c) { c.Result = TScriptValue::Wide(SelfAs<L>(c).GetCss(WideArg(c, 0))); },
                   [](C& c) { SelfAs<L>(c).SetCss(WideArg(c, 0), WideArg(c, 1)); }, "hstring");
  cls->AddProperty("attr", "hstring",
                   [](C& c) { c.Result = TScriptValue::Wide(Utf8ToWide(SelfAs<L>(c).GetAttr(WideArg(c, 0)))); },
                   [](C& c) { SelfAs<L>(c).SetAttr(WideArg(c, 0), WideArg(c, 1)); }, "hstring");
  cls->AddProperty("Count", "integer", [](C& c) { c.Result = TScriptValue::Integer(SelfAs<L>(c).GetCount()); });
  cls->AddProperty("HTML", "hstring", [](C& c) { c.Result = TScriptValue::Wide(SelfAs<L>(c).GetHTML()); },
                   [](C& c) { SetListHTML(c, SelfAs<L>(c), WideArg(c, 0)); });
  cls->AddMethod("AddClass(ClassName: string): THtNodeList", [](C& c) {
    ReturnSelfList(c, SelfAs<L>(c).AddClass(WideArg(c, 0)));
  });
  cls->AddMethod("RemoveClass(ClassName: string): THtNodeList", [](C& c) {
    ReturnSelfList(c, SelfAs<L>(c).RemoveClass(WideArg(c, 0)));
  });
  cls->AddMethod("SetAttr(Name, Value: hstring)", [](C& c) { SelfAs<L>(c).SetAttr(WideArg(c, 0), WideArg(c, 1)); });
  cls->AddMethod("First: THtNodeList", [](C& c) { ReturnSelfList(c, SelfAs<L>(c).First()); });
  cls->AddMethod("SortElements(Compare: TObject; Asc: boolean)", [](C& c) { SortList(c, SelfAs<L>(c)); });
  cls->AddMethod("on(EventName, Func: string): THtNodeList", [](C& c) {
    ReturnSelfList(c, SelfAs<L>(c).on(WideArg(c, 0), WideArg(c, 1)));
  });
}

void RegisterXMLNode(THtScriptGlobal& G) {
  TScriptClass* cls = G.RegisterClass("Create(XML: hstring)", [](C& c) {
    const WString xml = WideArg(c, 0);
    ChargeNodes(c, HtmlBytes(xml));
    std::unique_ptr<THtXMLNode> node = THtXMLNode::CreateXML(xml);
    c.Result = NodeValue(static_cast<THtNode*>(c.Parser->AddOwnedObject(std::move(node))));
  }, THtXMLNode::ClassInfo());
  cls->AddMethod("Add(AName: string): THtXMLNode", [](C& c) {
    THtXMLNode& self = SelfAs<THtXMLNode>(c);
    ChargeNodes(c, kNodeBytes);
    c.Result = NodeValue(self.Add(WideArg(c, 0)));
  });
  cls->AddProperty("Attr", "hstring",
                   [](C& c) { c.Result = TScriptValue::Wide(WString(SelfAs<THtXMLNode>(c).GetAttribute(WideArg(c, 0)))); },
                   [](C& c) { SelfAs<THtXMLNode>(c).SetAttributeValue(WideArg(c, 0), WideArg(c, 1)); }, "hstring",
                   true);
  cls->AddProperty("Nodes", "THtXMLNode", [](C& c) {
    THtNode* child = ChildAt(c, SelfAs<THtXMLNode>(c));
    c.Result = NodeValue(dynamic_cast<THtXMLNode*>(child));
  }, {}, "integer");
}

void RegisterHtmlNode(THtScriptGlobal& G) {
  TScriptClass* cls = G.RegisterClass("Create()", [](C& c) {
    ChargeNodes(c, kNodeBytes);
    c.Result = NodeValue(static_cast<THtNode*>(c.Parser->AddOwnedObject(std::make_unique<THtmlNode>())));
  }, THtmlNode::ClassInfo());
  cls->AddProperty("InnerHTML", "hstring",
                   [](C& c) { c.Result = TScriptValue::Wide(SelfAs<THtmlNode>(c).GetInnerHTML()); },
                   [](C& c) {
                     THtmlNode& self = SelfAs<THtmlNode>(c);
                     const WString html = WideArg(c, 0);
                     ChargeNodes(c, HtmlBytes(html), BytesBelow(self));
                     self.SetInnerHTML(html);
                   });
}

}  // namespace

void RegisterScriptNodeClasses(THtScriptGlobal& G) {
  RegisterNode(G);
  RegisterNodeList(G);
  RegisterXMLNode(G);
  RegisterHtmlNode(G);
  // A script that creates scripts runs code it makes itself: trusted only.
  const uint8_t saved = G.RegisterProfiles;
  G.RegisterProfiles = HtProfileFull;
  G.RegisterClass("Create(Script: hstring)", [](C& c) {
    auto script = std::make_unique<THtScriptParser>(WideArg(c, 0));
    script->Profile = c.Parser->Profile;
    c.Result = ObjectToVariant(c.Parser->AddOwnedObject(std::move(script)), THtScriptParser::ClassInfo());
  }, THtScriptParser::ClassInfo());
  G.RegisterProfiles = saved;
}

}  // namespace ht
