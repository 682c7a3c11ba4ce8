#include "markup/htmlpars_nodelist.h"

#include <cassert>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/htutils_dates.h"
#include "base/htutils_text.h"

namespace ht {

namespace {

int CompareDoubles(double a, double b) {
  if (a == b) return 0;
  return a > b ? 1 : -1;
}

// A text as a date; an empty or unreadable text counts as no date (0), so a
// single malformed cell cannot abort a sort halfway.
double DateValue(std::string_view text) {
  try {
    return StrToDateFmt(text, "");
  } catch (const EConvertError&) {
    return 0;
  }
}

// The ordinal comparison of two 8-bit texts (bytes unsigned); equal
// prefixes order the shorter first.
int CompareOrdinal(std::string_view a, std::string_view b) {
  const int r = a.compare(b);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// The same with a-z folded to A-Z.
int CompareOrdinalNoCase(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const unsigned char ca = static_cast<unsigned char>(AsciiUpper(a[i]));
    const unsigned char cb = static_cast<unsigned char>(AsciiUpper(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool IsKeyBlank(WChar c) { return c == u' ' || c == u'\t'; }

// Announces the index of a change to Notify for the duration of one call.
struct THintScope {
  int32_t& hint;
  THintScope(int32_t& h, int32_t index) : hint(h) { hint = index; }
  ~THintScope() { hint = -1; }
  THintScope(const THintScope&) = delete;
  THintScope& operator=(const THintScope&) = delete;
};

// Asks for the memory a node's destructor reaches through its fields: its
// last bytes, its child and attribute lists. (The block of its text is
// given back without being read: the string knows its size.)
void FetchNodeParts(const THtObject* item) {
  const THtNode* n = static_cast<const THtNode*>(item);
  __builtin_prefetch(reinterpret_cast<const char*>(n) + sizeof(THtNode) - 1);
  if (n->Nodes) __builtin_prefetch(n->Nodes.get());
  if (n->Attributes) __builtin_prefetch(n->Attributes.get());
}

// A query result: counted handles hold it, and GetInterface hands out
// another one from the weak reference it keeps for that.
class TNodeResult final : public THtNodeList, public std::enable_shared_from_this<TNodeResult> {
 public:
  TNodeResult() : THtNodeList(false) {}
  ~TNodeResult() override {
    // Handles keep their list alive, so a result can only die under a live
    // handle when someone freed it behind the handles' back.
    assert(weak_from_this().expired() && "THtNodeList destroyed while still referenced");
  }

 protected:
  bool HeldByHandles() const override { return !weak_from_this().expired(); }
  IHtNodeList CountedHandle() override { return shared_from_this(); }
};

}  // namespace

// A child list is made for every element that has children: 64 bytes,
// with room for its first children's pointers, and a pool block of that
// size (the weak reference of a query result would make it 80).
static_assert(sizeof(THtNodeList) <= 64);

int CompareFloatText(std::string_view A, std::string_view B) {
  return CompareDoubles(iStrToFloat(A), iStrToFloat(B));
}

int CompareDateText(std::string_view A, std::string_view B) { return CompareDoubles(DateValue(A), DateValue(B)); }

// ---------------------------------------------------------------------------
// Construction and lifetime
// ---------------------------------------------------------------------------

const THtObjectListClass& THtNodeList::ClassInfo() {
  static const THtObjectListClass info("THtNodeList", &THtObjectList::ClassInfo(),
                                       &HtFactory<THtObjectList, THtNodeList, bool>);
  return info;
}

THtNodeList::THtNodeList(bool AOwnsObjects) : Base(AOwnsObjects) {}

THtNodeList::~THtNodeList() {
  // A child list dies with its node: the subtree goes last child first.
  FreeOwnedFromLast(OwnsObjects() ? &FetchNodeParts : nullptr);
}

IHtNodeList THtNodeList::CreateResult() { return std::make_shared<TNodeResult>(); }

IHtNodeList THtNodeList::GetInterface() {
  if (HeldByHandles()) return CountedHandle();
  return IHtNodeList(IHtNodeList(), this);  // shares no ownership
}

// ---------------------------------------------------------------------------
// List operations
// ---------------------------------------------------------------------------

void THtNodeList::LinkAt(int32_t Index) {
  if (Index < 0 || Index >= Count()) return;
  if (THtNode* node = At(Index)) node->NextSibling = Index + 1 < Count() ? At(Index + 1) : nullptr;
}

void THtNodeList::LinkRange(int32_t From, int32_t To) {
  for (int32_t i = std::max(From, 0); i <= To && i < Count(); ++i) LinkAt(i);
}

void THtNodeList::RelinkSiblings() {
  if (OwnsObjects()) LinkRange(0, Count() - 1);
}

// Every node that enters or leaves an owning list passes here after the
// list changed. The operations of this class leave the index in
// notifyHint_; a change made through the base class's interface is found
// by a search or repaired by relinking the whole list.
void THtNodeList::Notify(THtObject* Item, TListNotification Action) {
  const int32_t hint = std::exchange(notifyHint_, -1);
  if (OwnsObjects()) {
    THtNode* node = static_cast<THtNode*>(Item);
    if (Action == TListNotification::lnAdded) {
      int32_t index = hint;
      if (index < 0 || index >= Count() || At(index) != node)
        index = Count() > 0 && At(Count() - 1) == node ? Count() - 1 : -1;
      if (index >= 0) {
        LinkAt(index - 1);
        LinkAt(index);
      } else {
        RelinkSiblings();
      }
    } else {
      // The entry is gone; the one before the gap now points past it.
      if (hint >= 0)
        LinkAt(hint - 1);
      else
        RelinkSiblings();
      node->NextSibling = nullptr;
    }
  }
  Base::Notify(Item, Action);  // frees a deleted node of an owning list
}

int32_t THtNodeList::Add(THtNode* Node) {
  THintScope hint(notifyHint_, Count());
  return Base::Add(Node);
}

[[gnu::hot]] int32_t THtNodeList::Add(std::unique_ptr<THtNode> Node) {
  const int32_t index = Count();
  if (!OwnsObjects()) {
    THintScope hint(notifyHint_, index);
    return Base::Add(std::move(Node));  // raises: the list cannot own it
  }
  // The parser's append, once per node: the sibling links Notify would set
  // are set here, without the general insert and notification.
  StoreLast(Node.get());
  THtNode* node = Node.release();
  if (node) {
    if (index > 0)
      if (THtNode* previous = At(index - 1)) previous->NextSibling = node;
    node->NextSibling = nullptr;
    // The base list's notification of an added item does nothing.
  }
  return index;
}

THtNode* THtNodeList::AddNode(THtNode* Node) {
  Add(Node);
  return Node;
}

void THtNodeList::Insert(int32_t Index, THtNode* Node) {
  THintScope hint(notifyHint_, Index);
  Base::Insert(Index, Node);
}

void THtNodeList::Insert(int32_t Index, std::unique_ptr<THtNode> Node) {
  THintScope hint(notifyHint_, Index);
  Base::Insert(Index, std::move(Node));
}

void THtNodeList::Delete(int32_t Index) {
  THintScope hint(notifyHint_, Index);
  Base::Delete(Index);
}

int32_t THtNodeList::Remove(THtNode* Node) {
  const int32_t index = IndexOf(Node);
  if (index >= 0) Delete(index);
  return index;
}

namespace {
thread_local int64_t tEntriesCompared = 0;
}  // namespace

int32_t THtNodeList::IndexOf(const THtNode* Node) const {
  const int32_t index = Base::IndexOf(Node);
  tEntriesCompared += index < 0 ? Count() : index + 1;
  return index;
}

int32_t THtNodeList::LastIndexOf(const THtNode* Node) const {
  for (int32_t i = Count() - 1; i >= 0; --i)
    if (At(i) == Node) {
      tEntriesCompared += Count() - i;
      return i;
    }
  tEntriesCompared += Count();
  return -1;
}

int64_t THtNodeList::EntriesCompared() { return tEntriesCompared; }

std::unique_ptr<THtNode> THtNodeList::Extract(THtNode* Node) {
  if (!OwnsObjects()) HtRaise<EListError>("List does not own its items");
  const int32_t index = IndexOf(Node);
  if (index < 0) return nullptr;
  THintScope hint(notifyHint_, index);
  return Base::Extract(Node);
}

void THtNodeList::Exchange(int32_t Index1, int32_t Index2) {
  Base::Exchange(Index1, Index2);
  if (!OwnsObjects()) return;
  LinkAt(Index1 - 1);
  LinkAt(Index1);
  LinkAt(Index2 - 1);
  LinkAt(Index2);
}

void THtNodeList::Move(int32_t CurIndex, int32_t NewIndex) {
  Base::Move(CurIndex, NewIndex);
  if (OwnsObjects()) LinkRange(std::min(CurIndex, NewIndex) - 1, std::max(CurIndex, NewIndex));
}

std::vector<std::unique_ptr<THtNode>> THtNodeList::ExtractAll() {
  if (!OwnsObjects()) HtRaise<EListError>("List does not own its items");
  std::vector<std::unique_ptr<THtNode>> nodes;
  nodes.reserve(size_t(Count()));
  for (THtNode* node : *this) {
    if (node) node->NextSibling = nullptr;
    nodes.emplace_back(node);
  }
  // Cleared as a list that does not own its nodes, nothing is freed.
  SetOwnsObjects(false);
  Base::Clear();
  SetOwnsObjects(true);
  return nodes;
}

std::vector<bool> THtNodeList::NestedEntries() const {
  std::vector<bool> nested(size_t(Count()), false);
  if (Count() < 2) return nested;
  std::unordered_set<const THtNode*> members;
  for (const THtNode* node : *this) members.insert(node);
  for (int32_t i = 0; i < Count(); ++i) {
    const THtNode* node = At(i);
    if (!node) continue;
    for (const THtNode* p = node->Parent; p; p = p->Parent) {
      if (members.count(p)) {
        nested[size_t(i)] = true;
        break;
      }
    }
  }
  return nested;
}

// ---------------------------------------------------------------------------
// Operations on every node
// ---------------------------------------------------------------------------

void THtNodeList::SetAttr(WStringView Name, WStringView Value) {
  for (int32_t i = 0; i < Count(); ++i)
    if (THtNode* node = At(i)) node->SetAttribute(Name, Value);
}

std::string THtNodeList::GetAttr(WStringView Name) const {
  std::string result;
  for (THtNode* node : *this) {
    if (!node) continue;
    std::string value = WideToUtf8(node->GetAttribute(Name));
    if (result.empty()) {
      result = std::move(value);
    } else {
      result += ',';
      result += value;
    }
  }
  return result;
}

THtNodeList& THtNodeList::on(WStringView EventName, WStringView Func) {
  WString name = u"on";
  name += EventName;
  SetAttr(name, Func);
  return *this;
}

THtNodeList& THtNodeList::AddClass(const WString& ClassName) {
  for (int32_t i = 0; i < Count(); ++i)
    if (auto* node = AsHtmlNode(At(i))) node->AddClass(ClassName);
  return *this;
}

THtNodeList& THtNodeList::RemoveClass(const WString& ClassName) {
  for (int32_t i = 0; i < Count(); ++i)
    if (auto* node = AsHtmlNode(At(i))) node->RemoveClass(ClassName);
  return *this;
}

THtNodeList& THtNodeList::ToggleClass(const WString& Name) {
  for (int32_t i = 0; i < Count(); ++i)
    if (auto* node = AsHtmlNode(At(i))) node->ToggleClass(Name);
  return *this;
}

void THtNodeList::SetCss(WStringView Name, WStringView Value) {
  WString declaration(Name);
  declaration += u": ";
  declaration += Value;
  for (int32_t i = 0; i < Count(); ++i)
    if (auto* node = AsHtmlNode(At(i))) node->AddStyle(declaration);
}

WString THtNodeList::GetCss(WStringView) const { return WString(); }

void THtNodeList::SetHTML(const WString& HTML) {
  // A node inside another node of the list is freed when its ancestor's
  // content is replaced; it must leave the list rather than be used or kept
  // there. (Nodes of an owning list are siblings and never nest.)
  const std::vector<bool> nested = NestedEntries();
  for (int32_t i = Count() - 1; i >= 0; --i)
    if (nested[size_t(i)]) Delete(i);
  for (int32_t i = 0; i < Count(); ++i)
    if (auto* node = AsHtmlNode(At(i))) node->SetInnerHTML(HTML);
}

WString THtNodeList::GetHTML() {
  if (Count() == 0) return WString();
  auto* node = AsHtmlNode(At(0));
  return node ? node->GetInnerHTML() : WString();
}

WString THtNodeList::GetText() {
  WString result;
  for (int32_t i = 0; i < Count(); ++i) {
    THtNode* node = At(i);
    if (auto* html = AsHtmlNode(node))
      result += html->GetPlainText();
    else if (node)
      result += node->GetText();
  }
  return result;
}

void THtNodeList::SetText(const WString& Text) {
  const int32_t count = Count();
  std::vector<THtNode*> texts(size_t(count), nullptr);
  for (int32_t i = 0; i < count; ++i) {
    THtNode* node = At(i);
    if (!node) continue;
    THtNode* text = node->CreateChild(node->GetNodeClass(u"", nullptr));
    if (text) text->SetContent(Text);
    texts[size_t(i)] = text;
  }
  // An owning list cannot also hold nodes that its nodes' child lists own
  // (freeing the old nodes would free the new text nodes with them).
  if (OwnsObjects()) return;
  for (int32_t i = 0; i < count && i < Count(); ++i)
    if (texts[size_t(i)]) SetItem(i, texts[size_t(i)]);
}

THtNodeList& THtNodeList::First() {
  while (Count() > 1) Delete(Count() - 1);
  return *this;
}

void THtNodeList::RemoveNodes() {
  if (OwnsObjects()) {
    // A child list: removing its nodes from their parent is freeing them.
    Clear();
    return;
  }
  const std::vector<bool> nested = NestedEntries();
  // A query result holds borrowed nodes: it is emptied, and the nodes are
  // removed from their parents, which own them.
  std::vector<THtNode*> nodes;
  nodes.reserve(size_t(Count()));
  for (THtNode* node : *this) nodes.push_back(node);
  Clear();
  std::unordered_set<THtNode*> removed;
  for (size_t i = nodes.size(); i-- > 0;) {
    THtNode* node = nodes[i];
    // A nested node goes with its ancestor; a repeated one is gone already.
    if (!node || nested[i] || !removed.insert(node).second) continue;
    THtNode* parent = node->Parent;
    if (parent && parent->Nodes && parent->Nodes->LastIndexOf(node) >= 0) parent->RemoveChild(node);
  }
}

// ---- Sorting ---------------------------------------------------------------

namespace {

// Rebuilds the sibling links when a sort ends, also through an exception.
struct TRelinkOnExit {
  THtNodeList& list;
  ~TRelinkOnExit() { list.RelinkSiblings(); }
};

}  // namespace

void THtNodeList::SortElements(const WString& Compare, bool Asc) {
  if (Count() < 2) return;
  QuickSortWith([&Compare](THtNode* A, THtNode* B) { return A->InvokeScriptWith(Compare, B); }, Asc);
}

void THtNodeList::SortElements(const TNodeCompare& Compare, bool Asc) {
  if (Count() < 2) return;
  QuickSortWith(Compare, Asc);
}

void THtNodeList::QuickSortWith(const TNodeCompare& Compare, bool Asc) {
  TRelinkOnExit relink{*this};
  struct Cmp {
    THtNodeList* list;
    const TNodeCompare& compare;
    bool asc;
    THtNode* Snapshot(int32_t i) const { return list->At(i); }
    int operator()(int32_t i, THtNode* pivot) const {
      THtNode* node = list->At(i);
      const int32_t r = node ? compare(node, pivot) : 0;
      const int sign = r < 0 ? -1 : (r > 0 ? 1 : 0);
      return asc ? sign : -sign;
    }
  } cmp{this, Compare, Asc};
  // Where each node stands in its parent's child list, filled per parent on
  // first need, so mirroring a swap costs no search. A cached index is
  // checked before use (the script may change the tree) and refreshed when
  // it went stale.
  std::unordered_map<const THtNode*, int32_t> positions;
  auto positionIn = [&positions](const THtNodeList& siblings, const THtNode* node) {
    auto cached = [&]() -> int32_t {
      auto it = positions.find(node);
      if (it == positions.end() || it->second >= siblings.GetCount() || siblings.At(it->second) != node) return -1;
      return it->second;
    };
    int32_t index = cached();
    if (index < 0) {
      for (int32_t k = 0; k < siblings.GetCount(); ++k) positions[siblings.At(k)] = k;
      index = cached();
    }
    return index;
  };
  auto swap = [this, &positions, &positionIn](int32_t i, int32_t j) {
    THtNode* a = At(i);
    THtNode* b = At(j);
    Base::Exchange(i, j);
    // Swapped siblings swap places in the document too.
    if (a && b && a->Parent && a->Parent == b->Parent) {
      THtNodeList* siblings = a->Parent->Nodes.get();
      if (siblings && siblings != this) {
        const int32_t ia = positionIn(*siblings, a);
        const int32_t ib = positionIn(*siblings, b);
        if (ia >= 0 && ib >= 0) {
          siblings->Exchange(ia, ib);
          positions[a] = ib;
          positions[b] = ia;
        }
      }
    }
  };
  QuickSortRange(0, Count() - 1, cmp, swap);
}

struct THtNodeList::TSortKeys {
  struct TKey {
    WString Name;
    bool Descending;
  };
  // One value per key and node, read once before sorting.
  struct TValue {
    std::string Text;
    double Number = 0;
  };
  std::vector<TKey> Keys;
  THtSortMode Mode = THtSortMode::smText;
  std::vector<TValue> Values;  // node-major: Values[node * Keys.size() + key]
  // Position -> index of the node in the original order.
  std::vector<int32_t> Order;

  int CompareNodes(int32_t a, int32_t b) const {
    const size_t n = Keys.size();
    for (size_t k = 0; k < n; ++k) {
      const TValue& va = Values[size_t(a) * n + k];
      const TValue& vb = Values[size_t(b) * n + k];
      int r;
      switch (Mode) {
        case THtSortMode::smTextNoCase: r = CompareOrdinalNoCase(va.Text, vb.Text); break;
        case THtSortMode::smNumber:
        case THtSortMode::smDate: r = CompareDoubles(va.Number, vb.Number); break;
        default: r = CompareOrdinal(va.Text, vb.Text); break;
      }
      if (Keys[k].Descending) r = -r;
      if (r != 0) return r;
    }
    return 0;
  }
};

void THtNodeList::SortByKeys(WStringView Keys, THtSortMode Mode, bool Ascending) {
  if (Count() < 2) return;
  TSortKeys sort;
  sort.Mode = Mode;
  // Attribute names separated by "," or line breaks; "^" turns a key round.
  size_t start = 0;
  while (start <= Keys.size()) {
    size_t end = Keys.find_first_of(u",\r\n", start);
    if (end == WStringView::npos) end = Keys.size();
    WStringView name = Keys.substr(start, end - start);
    while (!name.empty() && IsKeyBlank(name.front())) name.remove_prefix(1);
    while (!name.empty() && IsKeyBlank(name.back())) name.remove_suffix(1);
    bool reverse = false;
    if (!name.empty() && name.front() == u'^') {
      reverse = true;
      name.remove_prefix(1);
    }
    if (!name.empty()) sort.Keys.push_back({WString(name), reverse ? Ascending : !Ascending});
    start = end + 1;
  }
  if (sort.Keys.empty()) return;

  const int32_t count = Count();
  sort.Values.resize(size_t(count) * sort.Keys.size());
  sort.Order.resize(size_t(count));
  for (int32_t i = 0; i < count; ++i) {
    sort.Order[size_t(i)] = i;
    THtNode* node = At(i);
    for (size_t k = 0; k < sort.Keys.size(); ++k) {
      TSortKeys::TValue& v = sort.Values[size_t(i) * sort.Keys.size() + k];
      if (!node) continue;
      v.Text = WideToUtf8(node->GetAttribute(sort.Keys[k].Name));
      if (Mode == THtSortMode::smNumber)
        v.Number = iStrToFloat(v.Text);
      else if (Mode == THtSortMode::smDate)
        v.Number = DateValue(v.Text);
    }
  }
  QuickSortByKeys(sort);
}

void THtNodeList::QuickSortByKeys(TSortKeys& Keys) {
  TRelinkOnExit relink{*this};
  struct Cmp {
    const TSortKeys& keys;
    int32_t Snapshot(int32_t i) const { return keys.Order[size_t(i)]; }
    int operator()(int32_t i, int32_t pivot) const { return keys.CompareNodes(keys.Order[size_t(i)], pivot); }
  } cmp{Keys};
  auto swap = [this, &Keys](int32_t i, int32_t j) {
    std::swap(Keys.Order[size_t(i)], Keys.Order[size_t(j)]);
    Base::Exchange(i, j);
  };
  QuickSortRange(0, Count() - 1, cmp, swap);
}

}  // namespace ht
