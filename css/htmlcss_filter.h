// The ancestor filter of selector matching: a counting Bloom filter of the
// names (element names, ids, classes) of the nodes above the one being
// styled, kept by the tree walk of a restyle. A selector whose compounds to
// the left of a descendant or child combinator require a name that no
// ancestor has cannot match, and is rejected without walking the ancestors.
// The filter may say "maybe" wrongly, never "no" wrongly.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <tuple>
#include <vector>

namespace ht {

class THtNode;
class TCSSSelector;

// The names a selector requires of some ancestor of its subject, as filter
// keys (0 marks an unused place): ids first, then classes, then element
// names, at most four.
struct TCSSAncestorKeys {
  std::array<uint32_t, 4> Keys{};
  bool Empty() const { return Keys[0] == 0; }
};

// Gathers the ancestor keys of a selector compound by compound, for a walk
// along the chain that reads more of it than the keys.
class TCSSAncestorKeyBuilder {
 public:
  // Ancestor is a compound reached through a descendant or child
  // combinator: it matches an ancestor of the subject.
  void AddCompound(const TCSSSelector& Ancestor);
  TCSSAncestorKeys Result() const {
    // Ids first, then classes, then element names: the rarer keys take
    // the few places there are.
    // (Each run holds at most as many keys as the result has places: the
    // ids fit whole, the later runs are cut where the places run out.)
    TCSSAncestorKeys result;
    size_t n = ids_.Count;
    for (size_t i = 0; i < n; ++i) result.Keys[i] = ids_.Keys[i];
    for (size_t i = 0; i < classes_.Count && n < result.Keys.size(); ++i) result.Keys[n++] = classes_.Keys[i];
    for (size_t i = 0; i < tags_.Count && n < result.Keys.size(); ++i) result.Keys[n++] = tags_.Keys[i];
    return result;
  }

 private:
  // The first keys of one kind, as many as a selector keeps, in the order
  // they were added.
  struct TRun {
    uint32_t Keys[std::tuple_size_v<decltype(TCSSAncestorKeys::Keys)>];
    uint32_t Count = 0;
    void Add(uint32_t Key) {
      if (Count < std::size(Keys)) Keys[Count++] = Key;
    }
  };
  TRun ids_, classes_, tags_;
};

// The keys of the whole selector whose rightmost compound is Subject.
TCSSAncestorKeys HtSelectorAncestorKeys(const TCSSSelector& Subject);

class TCSSAncestorFilter {
 public:
  // The walk enters Node's children: Node counts as an ancestor until the
  // matching Pop.
  void Push(const THtNode* Node);
  void Pop();
  // Whether the filter holds every ancestor of Node and only those: the
  // walk came down from the root of Node's tree to Node's parent.
  bool Covers(const THtNode* Node) const;
  // False when some key of Keys is certainly no ancestor's.
  bool MayMatch(const TCSSAncestorKeys& Keys) const;

 private:
  struct TLevel {
    const THtNode* Node;
    bool Complete;
    uint32_t FirstKey;  // in Keys_
  };
  void Add(uint32_t Key);
  std::vector<TLevel> levels_;
  std::vector<uint32_t> keys_;
  // Two counters per key; a counter that reached its maximum stays there.
  std::array<uint16_t, 4096> counts_{};
};

}  // namespace ht
