// Node lists: a node's child list (owning: it frees its nodes and keeps
// their NextSibling links) and the results of queries (not owning, handed
// out as reference-counted IHtNodeList handles), with the operations that
// the script language applies to every node of a result.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/htutils_lists.h"
#include "markup/htmlpars_node.h"

namespace ht {

// Sort modes of THtNodeList::SortByKeys (the script language passes the
// ordinal): smText compares the UTF-8 forms byte by byte, smTextNoCase the
// same with ASCII case ignored, smNumber by CompareFloatText, smDate by
// CompareDateText.
#define HT_SORT_MODE(X) X(smText) X(smTextNoCase) X(smNumber) X(smDate)
HT_DEFINE_ENUM(THtSortMode, uint8_t, HT_SORT_MODE)
#undef HT_SORT_MODE

// Compares two texts read as numbers (iStrToFloat): 0 when equal, 1 when A
// is greater, else -1.
int CompareFloatText(std::string_view A, std::string_view B);
// The same for dates read with the automatic date masks; an empty text, and
// one that does not read as a date, counts as 0.
int CompareDateText(std::string_view A, std::string_view B);

class THtNodeList : public THtObjectListOf<THtNode> {
  using Base = THtObjectListOf<THtNode>;

 public:
  HT_POOLED_CLASS
  // Child lists are created owning; query results not owning.
  explicit THtNodeList(bool AOwnsObjects = true);
  // A list destroyed while handles to it still exist is a programming error
  // (asserted in debug builds).
  ~THtNodeList() override;

  static const THtObjectListClass& ClassInfo();
  const THtObjectListClass& ClassType() const override { return ClassInfo(); }

  // A new, empty, non-owning query result held by its first handle.
  static IHtNodeList CreateResult();
  // Whether the list is held by reference-counted handles (a query result).
  bool RefCounted() const { return HeldByHandles(); }
  // A handle to this list: a counted one for a query result, a non-owning
  // one for any other list (a child list is never freed through a handle).
  IHtNodeList GetInterface();

  // ---- List operations -------------------------------------------------
  // All of them keep NextSibling right when the list owns its nodes. An
  // owning list takes over the raw nodes added to it; a node must never be
  // held by two owning lists. Additions and removals made through the base
  // class's interface are kept right too, but its Exchange and Move are not
  // seen by this class: reorder an owning list through THtNodeList.

  // Appends; returns the index.
  int32_t Add(THtNode* Node);
  int32_t Add(std::unique_ptr<THtNode> Node);
  // Appends; returns the node.
  THtNode* AddNode(THtNode* Node);
  // Inserts before Index (0..Count); raises EListError otherwise.
  void Insert(int32_t Index, THtNode* Node);
  void Insert(int32_t Index, std::unique_ptr<THtNode> Node);
  // Removes the node at Index, freeing it when the list owns it.
  void Delete(int32_t Index);
  // Removes the first occurrence of Node like Delete; its former index or -1.
  int32_t Remove(THtNode* Node);
  // Takes Node out without freeing it and hands it to the caller (null when
  // absent); its NextSibling is cleared. Raises EListError on a list that
  // does not own its nodes (as THtObjectList::Extract).
  std::unique_ptr<THtNode> Extract(THtNode* Node);
  void Exchange(int32_t Index1, int32_t Index2);
  void Move(int32_t CurIndex, int32_t NewIndex);
  // Takes every node out without freeing any and hands them to the caller,
  // in order, with their NextSibling links cleared; the list is empty
  // afterwards. Raises EListError on a list that does not own its nodes.
  std::vector<std::unique_ptr<THtNode>> ExtractAll();
  // Rebuilds every NextSibling link from the order of the list (owning
  // lists only).
  void RelinkSiblings();

  // Index of Node searching from the start, or -1.
  int32_t IndexOf(const THtNode* Node) const;
  // Index of Node searching from the end, or -1: the answer of IndexOf for
  // a node held once, found at once for the last nodes (removals that go
  // from the end stay linear).
  int32_t LastIndexOf(const THtNode* Node) const;
  // How many entries the searches above have compared on this thread, in
  // all node lists: tests count by it the work of freeing and moving nodes
  // (a node's removal must not search its parent's list once per sibling).
  static int64_t EntriesCompared();

  // Checked access (EListError outside 0..Count-1).
  THtNode* GetNode(int32_t Index) const { return Items(Index); }
  int32_t GetCount() const { return Count(); }

  // In-place quicksort with a three-way comparison (negative: A first).
  template <class Compare>
  void Sort(Compare&& compare);

  // ---- Operations on every node ----------------------------------------
  // The class, style, HTML and plain-text operations reach nodes that are
  // HTML nodes (THtmlNode); other nodes are passed over.

  // SetAttribute(Name, Value) on every node.
  void SetAttr(WStringView Name, WStringView Value);
  // The values of attribute Name of all nodes joined with ","; while the
  // joined text is still empty a value replaces it (leading empty values
  // leave no comma). UTF-8.
  std::string GetAttr(WStringView Name) const;
  // SetAttribute("on" + EventName, Func) on every node.
  THtNodeList& on(WStringView EventName, WStringView Func);
  THtNodeList& AddClass(const WString& ClassName);
  THtNodeList& RemoveClass(const WString& ClassName);
  // Per node: RemoveClass when HasClass, else AddClass.
  THtNodeList& ToggleClass(const WString& Name);
  // AddStyle(Name + ": " + Value) on every node.
  void SetCss(WStringView Name, WStringView Value);
  // Always empty.
  WString GetCss(WStringView Name) const;
  // SetInnerHTML(HTML) on every node. A node that lies inside another node
  // of the list is skipped and dropped from the list: its ancestor's new
  // content replaces it.
  void SetHTML(const WString& HTML);
  // GetInnerHTML of the first node; empty for an empty list.
  WString GetHTML();
  // The GetPlainText of all nodes concatenated (GetText for nodes that are
  // not HTML nodes).
  WString GetText();
  // Every node gets one more child, a text node (CreateChild with the class
  // for the empty tag) holding Text. A non-owning list then holds the new
  // text nodes instead of the old ones; an owning list keeps its nodes,
  // since the text nodes belong to their parents' lists.
  void SetText(const WString& Text);
  // Removes every node but the first (freeing them when owning).
  THtNodeList& First();
  // Removes every node from the list and from the tree: an owning list
  // frees its nodes; a non-owning list removes each node from its parent
  // (RemoveChild), last first, skipping nodes inside another node of the
  // list (they go with it). A node without a parent only leaves the list.
  void RemoveNodes();
  // Sorts by the script comparison Compare (A.InvokeScriptWith(Compare, B),
  // negative: A first); Asc false reverses the order. Two swapped nodes with
  // the same parent are also exchanged in that parent's child list (unless
  // that list is this one), so the document order follows.
  void SortElements(const WString& Compare, bool Asc);
  // The same with a comparison given as a function (negative: A first).
  using TNodeCompare = std::function<int32_t(THtNode* A, THtNode* B)>;
  void SortElements(const TNodeCompare& Compare, bool Asc);
  // Sorts by attribute values. Keys: attribute names separated by "," or
  // line breaks; a name beginning with "^" sorts in the opposite direction.
  // Every key is compared by Mode; the first key that differs decides.
  // Blanks around a name are ignored.
  void SortByKeys(WStringView Keys, THtSortMode Mode, bool Ascending);

 protected:
  // Final: Add appends to an owning list without the call, doing what
  // this does for an added node.
  void Notify(THtObject* Item, TListNotification Action) final;
  // Answered by a query result, the one kind of list that counted handles
  // hold (see CreateResult): whether any still do, and another counted
  // handle to it. A child list, made once per element, keeps no weak
  // reference for them: it holds no count, and stays 64 bytes.
  virtual bool HeldByHandles() const { return false; }
  virtual IHtNodeList CountedHandle() { return nullptr; }

 private:
  // Sets Items(Index)->NextSibling to the following item (null for the
  // last); nothing for an index outside the list.
  void LinkAt(int32_t Index);
  void LinkRange(int32_t From, int32_t To);
  // Hoare quicksort over L..R around the middle element, recursing into the
  // smaller part. Less(i, pivot) / Greater(i, pivot) compare item i with the
  // pivot item, Swap(i, j) exchanges two items (the list's own Exchange is
  // done by the caller's Swap).
  template <class Cmp, class Swap>
  static void QuickSortRange(int32_t L, int32_t R, Cmp&& cmp, Swap&& swap);
  struct TSortKeys;
  void QuickSortByKeys(TSortKeys& Keys);
  void QuickSortWith(const TNodeCompare& Compare, bool Asc);
  THtNode* At(int32_t Index) const { return static_cast<THtNode*>(THtObjectList::begin()[Index]); }
  // For each entry: whether a proper ancestor of its node is in the list.
  std::vector<bool> NestedEntries() const;
};

// ---------------------------------------------------------------------------

template <class Cmp, class Swap>
void THtNodeList::QuickSortRange(int32_t L, int32_t R, Cmp&& cmp, Swap&& swap) {
  // cmp(i, pivot) compares item i with the pivot; pivot is a value the
  // caller can compare against (an index into a snapshot).
  while (L < R) {
    int32_t I = L, J = R;
    const int32_t P = int32_t((uint32_t(L) + uint32_t(R)) >> 1);
    auto pivot = cmp.Snapshot(P);
    do {
      // The bounds only matter for a comparison that is not consistent (a
      // script function); a sound one stops at the pivot.
      while (I < R && cmp(I, pivot) < 0) ++I;
      while (J > L && cmp(J, pivot) > 0) --J;
      if (I <= J) {
        if (I != J) swap(I, J);
        ++I;
        --J;
      }
    } while (I <= J);
    // Recursing into the smaller part bounds the depth; the parts are
    // disjoint, so the result is the same whichever goes first.
    if (J - L < R - I) {
      if (L < J) QuickSortRange(L, J, cmp, swap);
      L = I;
    } else {
      if (I < R) QuickSortRange(I, R, cmp, swap);
      R = J;
    }
  }
}

template <class Compare>
void THtNodeList::Sort(Compare&& compare) {
  if (Count() < 2) return;
  struct Cmp {
    THtNodeList* list;
    Compare& compare;
    THtNode* Snapshot(int32_t i) const { return list->Items(i); }
    int operator()(int32_t i, THtNode* pivot) const { return compare(list->Items(i), pivot); }
  } cmp{this, compare};
  QuickSortRange(0, Count() - 1, cmp, [this](int32_t i, int32_t j) { Base::Exchange(i, j); });
  RelinkSiblings();
}

// True when the node has a child list with at least one child.
inline bool HasChildren(const THtNode& node) { return node.Nodes && node.Nodes->GetCount() > 0; }
inline bool HasChildren(const THtNode* node) { return node->Nodes && node->Nodes->GetCount() > 0; }

}  // namespace ht
