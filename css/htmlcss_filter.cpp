#include "css/htmlcss_filter.h"

#include <iterator>
#include <string>

#include "base/htdictionary.h"
#include "css/htmlcss_node.h"
#include "css/htmlcss_selectors.h"

namespace ht {

namespace {

using TKeys = TCSSAncestorKeyBuilder;

uint32_t Slot1(uint32_t Key) { return Key & 0xFFFu; }
uint32_t Slot2(uint32_t Key) { return (Key >> 16) & 0xFFFu; }

}  // namespace

uint32_t TCSSAncestorKeyBuilder::OtherIdHash(std::string_view Name) { return RSHash(Utf8ToWide(Name)); }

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
  if (!Node->Tag.empty()) Add(TKeys::MakeKey(Node->TagHash, TKeys::kTag));
  if (Node->Attributes) {
    const WStringView id = Node->GetId();
    if (!id.empty()) Add(TKeys::MakeKey(RSHash(id), TKeys::kId));
  }
  if (const TStyledHTMLNode* styled = TStyledHTMLNode::From(const_cast<THtNode*>(Node)))
    for (const TCSSClassRec& c : styled->Classes) Add(TKeys::MakeKey(c.Hash, TKeys::kClass));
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
