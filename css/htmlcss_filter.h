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
#include <cstring>
#include <string_view>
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
// along the chain that reads more of it than the keys. Inline, and for any
// compound type (the selectors are not known here): filing a sheet adds
// compounds by the thousand.
class TCSSAncestorKeyBuilder {
 public:
  // The kinds of names kept apart in the filter.
  enum TKind : uint32_t { kTag = 1, kId = 2, kClass = 3 };
  // The key of a name of Kind whose hash is Hash: the hash spread (its low
  // bits repeat for similar names), never 0.
  static uint32_t MakeKey(uint32_t Hash, TKind Kind) {
    uint32_t k = (Hash + Kind * 0x9E3779B9u) * 0x85EBCA6Bu;
    k ^= k >> 15;
    return k ? k : 1;
  }
  // RSHash of a UTF-8 name ASCII-lower-cased as a wide name, the way
  // element names are hashed; 0 when the name is not plain ASCII (then no
  // key is made for it).
  static uint32_t TagHash(std::string_view Name) {
    uint32_t h = 0, a = 63689;
    for (char c : Name) {
      const uint8_t b = uint8_t(c);
      if (b >= 0x80) return 0;
      h = h * a + uint32_t(b >= 'A' && b <= 'Z' ? b + 32 : b);
      a *= 378551u;
    }
    return h;
  }
  // RSHash of a UTF-8 name as a wide name: ids are hashed as written.
  static uint32_t IdHash(std::string_view Name) {
    uint32_t h = 0, a = 63689;
    for (char c : Name) {
      if (uint8_t(c) >= 0x80) return OtherIdHash(Name);
      h = h * a + uint32_t(uint8_t(c));
      a *= 378551u;
    }
    return h;
  }

  // Ancestor is a compound reached through a descendant or child
  // combinator: it matches an ancestor of the subject.
  template <class Compound>
  [[gnu::always_inline]] void AddCompound(const Compound& Ancestor) {
    if (!Ancestor.Id.empty()) ids_.Add(MakeKey(IdHash(Ancestor.Id.View()), kId));
    for (const auto& c : Ancestor.Classes) classes_.Add(MakeKey(c.Hash, kClass));
    if (!Ancestor.Universal && !Ancestor.Tag.empty())
      if (const uint32_t h = TagHash(Ancestor.Tag.View())) tags_.Add(MakeKey(h, kTag));
  }
  TCSSAncestorKeys Result() const {
    // Ids first, then classes, then element names: the rarer keys take
    // the few places there are. The runs are laid end to end (each as
    // long as the result, its unused places 0) and the result is the
    // first places.
    constexpr size_t n = std::tuple_size_v<decltype(TCSSAncestorKeys::Keys)>;
    uint32_t all[3 * n];
    std::memcpy(all, ids_.Keys, sizeof ids_.Keys);
    std::memcpy(all + ids_.Count, classes_.Keys, sizeof classes_.Keys);
    std::memcpy(all + ids_.Count + classes_.Count, tags_.Keys, sizeof tags_.Keys);
    TCSSAncestorKeys result;
    std::memcpy(result.Keys.data(), all, sizeof result.Keys);
    return result;
  }

 private:
  // IdHash of a name beyond ASCII, widened first.
  static uint32_t OtherIdHash(std::string_view Name);
  // The first keys of one kind, as many as a selector keeps, in the order
  // they were added; 0 in the places after them.
  struct TRun {
    uint32_t Keys[std::tuple_size_v<decltype(TCSSAncestorKeys::Keys)>]{};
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
