#include "css/htmlcss_filter.h"

#include <iterator>
#include <string>

#include "base/htdictionary.h"
#include "css/htmlcss_node.h"
#include "css/htmlcss_selectors.h"

namespace ht {

namespace {

enum TKeyKind : uint32_t { kkTag = 1, kkId = 2, kkClass = 3 };

uint32_t MakeKey(uint32_t Hash, TKeyKind Kind) {
  // Spread the name's hash (its low bits repeat for similar names) and keep
  // the kinds apart.
  uint32_t k = (Hash + Kind * 0x9E3779B9u) * 0x85EBCA6Bu;
  k ^= k >> 15;
  return k ? k : 1;
}

uint32_t Slot1(uint32_t Key) { return Key & 0xFFFu; }
uint32_t Slot2(uint32_t Key) { return (Key >> 16) & 0xFFFu; }

// RSHash of a UTF-8 name ASCII-lower-cased as a wide name, the way element
// names are hashed; 0 when the name is not plain ASCII (then no key is made
// for it).
uint32_t AsciiNameHash(std::string_view Name) {
  uint32_t h = 0, a = 63689;
  for (char c : Name) {
    if (static_cast<unsigned char>(c) >= 0x80) return 0;
    h = h * a + uint32_t(AsciiLower(WChar(c)));
    a *= 378551u;
  }
  return h;
}

// RSHash of a UTF-8 name as a wide name: ids are hashed as written.
uint32_t WideNameHash(std::string_view Name) {
  uint32_t h = 0, a = 63689;
  for (char c : Name) {
    if (static_cast<unsigned char>(c) >= 0x80) return RSHash(Utf8ToWide(Name));
    h = h * a + uint32_t(static_cast<unsigned char>(c));
    a *= 378551u;
  }
  return h;
}

}  // namespace

void TCSSAncestorKeyBuilder::AddCompound(const TCSSSelector& Ancestor) {
  if (!Ancestor.Id.empty()) ids_.Add(MakeKey(WideNameHash(Ancestor.Id), kkId));
  for (const TCSSClassRec& c : Ancestor.Classes) classes_.Add(MakeKey(c.Hash, kkClass));
  if (!Ancestor.Universal && !Ancestor.Tag.empty())
    if (const uint32_t h = AsciiNameHash(Ancestor.Tag)) tags_.Add(MakeKey(h, kkTag));
}

TCSSAncestorKeys HtSelectorAncestorKeys(const TCSSSelector& Subject) {
  TCSSAncestorKeyBuilder keys;
  // A compound reached through a descendant or child combinator matches an
  // ancestor of the subject: even after sibling combinators, since
  // siblings share their ancestors.
  for (const TCSSSelector* s = &Subject; s->Next; s = s->Next.get())
    if (s->Combinator <= 1) keys.AddCompound(*s->Next);
  return keys.Result();
}

void TCSSAncestorFilter::Add(uint32_t Key) {
  keys_.push_back(Key);
  for (uint32_t slot : {Slot1(Key), Slot2(Key)})
    if (counts_[slot] != UINT16_MAX) ++counts_[slot];
}

void TCSSAncestorFilter::Push(const THtNode* Node) {
  const bool complete = levels_.empty() ? !Node->Parent
                                        : levels_.back().Complete && levels_.back().Node == Node->Parent;
  levels_.push_back({Node, complete, uint32_t(keys_.size())});
  // The element name's hash is ASCII-lower-cased: a key for names that
  // differ in case only is harmless, since the filter may say "maybe".
  if (!Node->Tag.empty()) Add(MakeKey(Node->TagHash, kkTag));
  if (Node->Attributes) {
    const WStringView id = Node->GetId();
    if (!id.empty()) Add(MakeKey(RSHash(id), kkId));
  }
  if (const TStyledHTMLNode* styled = TStyledHTMLNode::From(const_cast<THtNode*>(Node)))
    for (const TCSSClassRec& c : styled->Classes) Add(MakeKey(c.Hash, kkClass));
}

void TCSSAncestorFilter::Pop() {
  if (levels_.empty()) return;
  for (size_t i = levels_.back().FirstKey; i < keys_.size(); ++i)
    for (uint32_t slot : {Slot1(keys_[i]), Slot2(keys_[i])})
      if (counts_[slot] != UINT16_MAX) --counts_[slot];
  keys_.resize(levels_.back().FirstKey);
  levels_.pop_back();
}

bool TCSSAncestorFilter::Covers(const THtNode* Node) const {
  return Node && !levels_.empty() && levels_.back().Complete && levels_.back().Node == Node->Parent;
}

bool TCSSAncestorFilter::MayMatch(const TCSSAncestorKeys& Keys) const {
  for (uint32_t k : Keys.Keys) {
    if (k == 0) return true;
    if (counts_[Slot1(k)] == 0 || counts_[Slot2(k)] == 0) return false;
  }
  return true;
}

}  // namespace ht
