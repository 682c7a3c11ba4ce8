// Rules that wait as text (see htmlcss_pending.h).
#include "css/htmlcss_pending.h"

#include <algorithm>

#include "base/htdictionary.h"
#include "base/htutils_ascii.h"

namespace ht {

namespace {

// Files simple class and id rules as offsets into a sheet's text and hands them back by name. Scan
// decides whether a rule may wait, Add links it to the others of its name through an
// open-addressed table, and Take or TakeAll unhooks rules and sorts them by Order. Slots and Next
// links hold an index into rules_ plus 1, so entries keep their places until TakeAll empties the
// vector. Names are read back from the text each time, so a rule's batch must be in Batches before
// Add runs.
inline bool IsBlank(WChar C) { return C == u' ' || C == u'\t' || C == u'\n' || C == u'\r' || C == u'\f'; }
inline bool IsNameStart(WChar C) { return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || C == u'_'; }
inline bool IsNameChar(WChar C) { return IsNameStart(C) || (C >= u'0' && C <= u'9') || C == u'-'; }

// The hash the dictionaries switch to when their keys collide: a sheet's
// names come from its author, who could choose names that share any hash
// known beforehand, and every rule filed would then probe past all the
// others.
struct TSecretHash : THtDictTable {
  using THtDictTable::KeyedHash;
};

// A class is named in any case: its rules wait under the name in lower case.
bool SameName(bool Id, WStringView A, WStringView B) {
  // Ids compare exactly; for classes of unequal length A == B is simply false.
  if (Id || A.size() != B.size()) return A == B;
  for (size_t i = 0; i < A.size(); ++i)
    if (AsciiLower(A[i]) != AsciiLower(B[i])) return false;
  return true;
}

}  // namespace

const WChar* TCSSPendingRules::Scan(const WChar* P, const WChar* End, const WChar*& Start) {
  while (P < End && IsBlank(*P)) ++P;
  // The shortest rule that can pass has four characters, as in ".a{}".
  if (End - P < 4 || (*P != u'.' && *P != u'#') || !IsNameStart(P[1])) return nullptr;
  Start = P;
  P += 2;
  while (P < End && IsNameChar(*P)) ++P;
  while (P < End && IsBlank(*P)) ++P;
  if (P >= End || *P != u'{') return nullptr;
  for (++P; P < End; ++P) {
    const WChar c = *P;
    if (c == u'}') return P + 1;
    if (c >= 0x7F || (c < 0x20 && !IsBlank(c))) return nullptr;
    switch (c) {
      case u'{': case u'\\': case u'"': case u'\'': case u'/': case u'@': case u'<':
        return nullptr;
      case u'-':
        if (P[1] == u'-') return nullptr;
        break;
      // Even the earliest "(", in ".a{(", has three characters before it, so P[-3] stays inside
      // the text. The | 0x20 folds capitals, so "URL(" is refused too.
      case u'(':
        // An address without quotes may hold a "}".
        if ((P[-1] | 0x20) == u'l' && (P[-2] | 0x20) == u'r' && (P[-3] | 0x20) == u'u') return nullptr;
        break;
      default:
        break;
    }
  }
  return nullptr;
}

uint32_t TCSSPendingRules::HashOf(bool Id, WStringView Name) {
  // Keeps "#a" and ".a" apart in the table, since both hash the same word.
  if (Id) return TSecretHash::KeyedHash(Name) ^ 0x9E3779B9u;
  WChar lower[64];
  if (Name.size() <= std::size(lower)) {
    for (size_t i = 0; i < Name.size(); ++i) lower[i] = AsciiLower(Name[i]);
    return TSecretHash::KeyedHash(WStringView(lower, Name.size()));
  }
  return TSecretHash::KeyedHash(AsciiLowerCopy(Name));
}

WStringView TCSSPendingRules::NameOf(const TRule& Rule, bool& Id) const {
  const WChar* p = Batches[Rule.Batch].Store->Source.Text().data() + Rule.Start;
  Id = *p == u'#';
  const WChar* name = p + 1;
  // No end check is needed: Scan let the rule through only with a blank or "{" after its name.
  const WChar* stop = name;
  while (IsNameChar(*stop)) ++stop;
  return WStringView(name, size_t(stop - name));
}

size_t TCSSPendingRules::Find(bool Id, WStringView Name, uint32_t Hash) const {
  // The mask works because the slot count is a power of two, and it must not be zero here: Take
  // returns early when nothing is filed, and Add grows the table first.
  const size_t mask = slots_.size() - 1;
  // The probe ends only at a match or an empty slot, so the table must never fill up; Add keeps at
  // least half of it empty.
  for (size_t i = Hash & mask;; i = (i + 1) & mask) {
    const uint32_t s = slots_[i];
    if (s == 0) return i;
    if (s == kGone) continue;
    bool id;
    // NameOf sets id, so the comparison of id has to come last.
    if (SameName(Id, NameOf(rules_[s - 1], id), Name) && id == Id) return i;
  }
}

void TCSSPendingRules::Rehash(size_t Slots) {
  std::vector<uint32_t> old = std::move(slots_);
  slots_.assign(Slots, 0);
  used_ = 0;
  for (const uint32_t s : old) {
    if (s == 0 || s == kGone) continue;
    bool id;
    const WStringView name = NameOf(rules_[s - 1], id);
    // Only the head of each chain moves, as the Next links index rules_ and stay valid. Slots
    // marked kGone are dropped here, which is what makes them usable again.
    slots_[Find(id, name, HashOf(id, name))] = s;
    ++used_;
  }
}

void TCSSPendingRules::Add(uint32_t Batch, const WChar* Base, const WChar* Start, const WChar* Stop, int32_t Order) {
  // With 64 slots and 32 used, 2 * 33 = 66 exceeds 64 and the table doubles to 128. Taken names
  // still count as used, since they lengthen probes too.
  if (2 * (used_ + 1) > slots_.size()) Rehash(std::max<size_t>(64, 2 * slots_.size()));
  rules_.push_back({uint32_t(Start - Base), uint32_t(Stop - Base), Order, 0, Batch});
  bool id;
  const WStringView name = NameOf(rules_.back(), id);
  const size_t slot = Find(id, name, HashOf(id, name));
  if (slots_[slot] == 0) {
    ++used_;
  } else {
    // The new rule becomes the head: after two rules ".a" the slot holds 2 and the second rule's
    // Next is 1.
    rules_.back().Next = slots_[slot];
  }
  slots_[slot] = uint32_t(rules_.size());
  ++live_;
  Taken = true;
}

void TCSSPendingRules::Take(bool Id, WStringView Name, std::vector<TRule>& Out) {
  if (live_ == 0) return;
  const size_t slot = Find(Id, Name, HashOf(Id, Name));
  const size_t first = Out.size();
  for (uint32_t s = slots_[slot]; s != 0;) {
    Out.push_back(rules_[s - 1]);
    s = rules_[s - 1].Next;
  }
  // Find gave an empty slot, which must stay 0: marking it kGone would use up a slot that used_
  // does not count.
  if (Out.size() == first) return;
  // Not 0, or a probe for another name that had passed over this slot would stop here and miss its
  // rules.
  slots_[slot] = kGone;
  live_ -= Out.size() - first;
  Taken = true;
  // The chain runs from the newest rule to the oldest. Only the part appended now is sorted, so
  // what Out held before stays in place.
  std::sort(Out.begin() + ptrdiff_t(first), Out.end(), [](const TRule& A, const TRule& B) { return A.Order < B.Order; });
}

void TCSSPendingRules::TakeAll(std::vector<TRule>& Out) {
  for (uint32_t& s : slots_) {
    for (uint32_t r = s; r != 0 && r != kGone; r = rules_[r - 1].Next) Out.push_back(rules_[r - 1]);
  }
  rules_.clear();
  rules_.shrink_to_fit();
  slots_.clear();
  slots_.shrink_to_fit();
  used_ = live_ = 0;
  // Unlike Take, this sorts the whole of Out, with anything it held before the call.
  std::sort(Out.begin(), Out.end(), [](const TRule& A, const TRule& B) { return A.Order < B.Order; });
}

}  // namespace ht
