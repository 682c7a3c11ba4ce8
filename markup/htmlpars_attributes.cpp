/*
 * Keeps a node's name/value pairs in a sorted array and turns them back into markup. Lookups,
 * insertions and removals all start with the binary search in Find, which relies on the order set
 * by Compare. Entries live in raw memory and only the first count_ slots hold constructed objects,
 * so every change pairs placement construction or destruction with an update of the count. The
 * array starts right behind the list object and moves to a pool array of its own once it outgrows
 * that room.
 */
#include "markup/htmlpars_attributes.h"

#include <algorithm>
#include <stdexcept>

#include "base/htutils_pool.h"
#include "base/htutils_strings.h"
#include "markup/htmlpars_entities.h"

namespace ht {

int CompareNames(WStringView a, WStringView b) {
  if (!a.empty() && !b.empty()) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
      if (a[i] != b[i]) return int(a[i]) - int(b[i]);
  }
  return int(a.size()) - int(b.size());
}

int CompareNamesIgnoreCase(WStringView a, WStringView b) {
  if (!a.empty() && !b.empty()) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
      WChar x = AsciiUpper(a[i]), y = AsciiUpper(b[i]);
      if (x != y) return int(x) - int(y);
    }
  }
  return int(a.size()) - int(b.size());
}

// The two-level key: the first characters decide (folded to lower case in a
// case-insensitive list); only equal first characters compare whole names.
// Add and Find both go through here, so the order is the same for both.
int THtAttributes::Compare(WStringView x, WStringView y) const {
  // An empty name gets key 0 and so sorts ahead of ordinary names, which agrees with the index 0
  // that Find reports for it.
  WChar a = x.empty() ? WChar(0) : x[0];
  WChar b = y.empty() ? WChar(0) : y[0];
  if (caseSensitive_) {
    if (a != b) return int(a) - int(b);
    return CompareNames(x, y);
  }
  // The first character is folded down but the whole names are folded up, and this matters for
  // characters between Z and a. As a first character '_' (95) sorts before 'a' (97), yet "ab"
  // sorts before "a_" because 'B' (66) is below '_'. Code that builds a list in order must use
  // this same function.
  a = AsciiLower(a);
  b = AsciiLower(b);
  if (a != b) return int(a) - int(b);
  return CompareNamesIgnoreCase(x, y);
}

// Entries move one by one by their move constructors (so no entry type
// has to stay safe to copy as bytes), leaving raw memory behind: Relocate
// moves n entries from `from` to `to` in an order that is safe when the
// ranges overlap.
namespace {

void MoveEntry(THtAttribute* to, THtAttribute* from) noexcept {
  ::new (to) THtAttribute(std::move(*from));
  from->~THtAttribute();
}

void Relocate(THtAttribute* to, THtAttribute* from, size_t n) noexcept {
  // Moving down goes first to last and moving up goes last to first, so no entry is overwritten
  // before it has been moved out.
  if (to < from)
    for (size_t i = 0; i < n; ++i) MoveEntry(to + i, from + i);
  else
    for (size_t i = n; i > 0; --i) MoveEntry(to + i - 1, from + i - 1);
}

}  // namespace

void* THtAttributes::operator new(size_t size) { return THtPool::Allocate(size); }

void THtAttributes::operator delete(THtAttributes* list, std::destroying_delete_t) noexcept {
  // The size is read before the destructor ends the object's life. It comes from inline_, since
  // capacity_ describes the separate array once the list has grown.
  const size_t bytes = BlockBytes(list->inline_, list->text_);
  list->~THtAttributes();
  THtPool::Free(list, bytes);
}

std::unique_ptr<THtAttributes> THtAttributes::Create(bool caseSensitive, int capacity) {
  if (capacity < 0) capacity = 0;
  void* block = THtPool::Allocate(BlockBytes(capacity));
  return std::unique_ptr<THtAttributes>(::new (block) THtAttributes(caseSensitive, capacity));
}

[[gnu::hot]] std::unique_ptr<THtAttributes> THtAttributes::Create(bool caseSensitive, int capacity, size_t textUnits) {
  if (capacity < 0) capacity = 0;
  // The caller may get less room than it asked for and has to go by LentTextUnits.
  if (textUnits > LentTextRoom(capacity)) textUnits = LentTextRoom(capacity);
  void* block = THtPool::Allocate(BlockBytes(capacity, textUnits));
  auto list = std::unique_ptr<THtAttributes>(::new (block) THtAttributes(caseSensitive, capacity));
  list->text_ = uint16_t(textUnits);
  return list;
}

size_t THtAttributes::LentTextRoom(int capacity) noexcept {
  const size_t entries = BlockBytes(capacity < 0 ? 0 : capacity);
  // The test comes first because the subtraction is unsigned and would wrap for a large capacity.
  return entries < THtPool::kMaxSize ? (THtPool::kMaxSize - entries) / sizeof(WChar) : 0;
}

std::unique_ptr<THtAttributes> THtAttributes::Clone() const {
  std::unique_ptr<THtAttributes> copy = Create(caseSensitive_, count_);
  for (int i = 0; i < count_; ++i) {
    ::new (&copy->items_[i]) THtAttribute(items_[i]);
    // Counting after each construction means that, if a later copy throws, the destructor destroys
    // just the entries that exist.
    ++copy->count_;
  }
  return copy;
}

// Delegating first gives the assignment a valid empty list to clear and grow. Its capacity is 0
// because no room for entries follows a list made this way.
THtAttributes::THtAttributes(const THtAttributes& other) : THtAttributes(other.caseSensitive_, 0) { *this = other; }

THtAttributes& THtAttributes::operator=(const THtAttributes& other) {
  if (this == &other) return *this;
  Clear();
  caseSensitive_ = other.caseSensitive_;
  // The list is already empty here, so growing moves no entries.
  Reserve(other.count_);
  for (int i = 0; i < other.count_; ++i) {
    ::new (&items_[i]) THtAttribute(other.items_[i]);
    ++count_;
  }
  return *this;
}

THtAttributes::~THtAttributes() {
  Clear();
  if (items_ != InlineItems()) THtPool::Free(items_, size_t(capacity_) * sizeof(THtAttribute));
}

// Keeps the array and its capacity for reuse.
void THtAttributes::Clear() noexcept {
  for (int i = 0; i < count_; ++i) items_[i].~THtAttribute();
  count_ = 0;
}

void THtAttributes::Reserve(int count) {
  if (count > capacity_) Grow(count);
}

void THtAttributes::Grow(int n) {
  if (size_t(n) > size_t(INT32_MAX) / sizeof(THtAttribute)) throw std::length_error("THtAttributes: too many entries");
  // Grows by half, with a floor of 4: a full list of 2 goes to 4, then 6, then 9.
  int capacity = std::max(n, std::max(4, capacity_ + capacity_ / 2));
  if (size_t(capacity) > size_t(INT32_MAX) / sizeof(THtAttribute)) capacity = n;
  auto* items = static_cast<THtAttribute*>(THtPool::Allocate(size_t(capacity) * sizeof(THtAttribute)));
  // The allocation above is the last step that can throw, so a failure leaves the list as it was.
  Relocate(items, items_, size_t(count_));
  if (items_ != InlineItems()) THtPool::Free(items_, size_t(capacity_) * sizeof(THtAttribute));
  items_ = items;
  capacity_ = capacity;
}

void THtAttributes::OpenGap(int index) {
  if (count_ == capacity_) Grow(count_ + 1);
  Relocate(items_ + index + 1, items_ + index, size_t(count_ - index));
}

bool THtAttributes::Find(WStringView name, int& index) const {
  index = 0;
  if (count_ == 0 || name.empty()) return false;
  int lo = 0, hi = count_ - 1;
  while (lo <= hi) {
    int mid = (lo + hi) >> 1;
    int c = Compare(items_[mid].Name, name);
    // With duplicate names this is whichever one the halving meets, not necessarily the first.
    if (c == 0) {
      index = mid;
      return true;
    }
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  // Entries before lo sort before the name and those from lo on sort after it. Looking for "for"
  // in class, href, id tries href, then class, and ends with lo = 1.
  index = lo;
  return false;
}

const THtPooledString& THtAttributes::GetValue(WStringView name) const {
  static const THtPooledString empty;
  int i;
  return Find(name, i) ? items_[i].Value : empty;
}

int THtAttributes::IndexOf(WStringView name) const {
  int i;
  return Find(name, i) ? i : -1;
}

void THtAttributes::InsertWithGap(int index, THtAttrName&& name, THtPooledString&& value) {
  OpenGap(index);
  ::new (&items_[index]) THtAttribute{std::move(name), std::move(value)};
  ++count_;
}

void THtAttributes::Add(WStringView name, WStringView value) {
  int i;
  // The result is ignored because index is a valid place to insert either way.
  Find(name, i);
  // Both are made before the gap opens: name or value may lie in this list.
  THtAttrName n(name, !caseSensitive_);
  THtPooledString v(value);
  InsertAt(i, std::move(n), std::move(v));
}

void THtAttributes::SetValue(WStringView name, WStringView value) { ChangeValue(name, value); }

bool THtAttributes::ChangeValue(WStringView name, WStringView value) {
  int i;
  if (Find(name, i)) {
    THtPooledString& v = items_[i].Value;
    if (v == value) return false;
    v.assign(value);
    return true;
  }
  THtAttrName n(name, !caseSensitive_);
  THtPooledString v(value);
  InsertAt(i, std::move(n), std::move(v));
  return true;
}

void THtAttributes::Remove(WStringView name) {
  int i;
  if (!Find(name, i)) return;
  items_[i].~THtAttribute();
  // Closes the hole by moving the later entries down one place; the capacity stays.
  Relocate(items_ + i, items_ + i + 1, size_t(count_ - i - 1));
  --count_;
}

WString THtAttributes::GetHTML() const {
  WString out;
  for (int i = 0; i < count_; ++i) {
    const THtAttribute& a = items_[i];
    if (i > 0) out += u' ';
    out += a.Name.view();
    out += u"=\"";
    int extra = EncodedExtraLength(a.Value);
    if (extra == 0)
      out += a.Value.view();
    else
      out += HTMLEncodeAttr(a.Value, extra);
    out += u'"';
  }
  return out;
}

void THtAttributes::WriteHTML(TFastString& out) const {
  for (int i = 0; i < count_; ++i) {
    const THtAttribute& a = items_[i];
    out.AddChar(u' ');
    out.Add(a.Name);
    // An HTML attribute whose value repeats its name is written bare
    // (checked="checked" as checked).
    if (!caseSensitive_ && a.Value.view() == a.Name.view()) continue;
    // The bare form needs an exact match, so checked="CHECKED" is still written in full.
    out.AddCharPair(u'=', u'"');
    int extra = EncodedExtraLength(a.Value);
    if (extra == 0)
      out.Add(a.Value);
    else
      out.Add(caseSensitive_ ? XMLEncodeAttr(a.Value, extra) : HTMLEncodeAttr(a.Value, extra));
    out.AddChar(u'"');
  }
}

}  // namespace ht
