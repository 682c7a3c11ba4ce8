// Attribute list of a node: name/value pairs kept sorted by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "base/htutils_base.h"
#include "base/htutils_pooledstring.h"
#include "markup/htmlpars_attrname.h"

namespace ht {

class TFastString;

// One attribute: 24 bytes, the name shared or in a pool block of its own,
// the value's characters in a pool block.
struct THtAttribute {
  THtAttrName Name;  // lower-cased (ASCII A-Z only) unless the list is case-sensitive
  THtPooledString Value;
};

// Compares two names unit by unit; an empty name or equal prefixes compare by
// length. The IgnoreCase form folds a-z to upper case first.
int CompareNames(WStringView a, WStringView b);
int CompareNamesIgnoreCase(WStringView a, WStringView b);

// Attributes sorted by a two-level key (first character, then the whole
// name), so that reading a value by name is a binary search. HTML lists
// compare names ignoring ASCII case and store them lower-cased; XML lists are
// case-sensitive. Attributes are therefore written back in name order.
//
// A list made by Create keeps its first entries in the same pool block as
// itself, right after it, so that a parsed element's attributes are one
// block; a list that outgrows them (or was made otherwise) moves its
// entries to a pooled array of their own. The block may also hold room for
// characters after the entries (LentText): the parser copies the longer
// values of a tag there and lends them to the entries' strings
// (THtPooledString::AssignBorrowed), so that they take no block each. The
// list moves its entries' values only among its entries, and frees the
// room with itself; a value that is changed takes a block of its own.
class THtAttributes {
 public:
  explicit THtAttributes(bool caseSensitive = false) noexcept : THtAttributes(caseSensitive, 0) {}
  THtAttributes(const THtAttributes& other);
  THtAttributes& operator=(const THtAttributes& other);
  ~THtAttributes();

  // A list with room for capacity entries in its own block (by default two:
  // an element given attributes one by one rarely gets more).
  static std::unique_ptr<THtAttributes> Create(bool caseSensitive, int capacity = 2);
  // As Create, with room for textUnits characters after the entries.
  static std::unique_ptr<THtAttributes> Create(bool caseSensitive, int capacity, size_t textUnits);
  // The room for characters Create made after the entries, and its size in
  // characters.
  WChar* LentText() noexcept {
    return reinterpret_cast<WChar*>(reinterpret_cast<char*>(this + 1) + size_t(inline_) * sizeof(THtAttribute));
  }
  size_t LentTextUnits() const noexcept { return text_; }
  // The most characters a list of capacity entries may hold after them:
  // the block stays within the pool's block sizes (0 when none fit).
  static size_t LentTextRoom(int capacity) noexcept;
  // A copy made by Create, with room for exactly the entries it holds.
  std::unique_ptr<THtAttributes> Clone() const;

  // From the pool; delete gives back the block with the entries inside it.
  static void* operator new(size_t size);
  static void operator delete(THtAttributes* list, std::destroying_delete_t) noexcept;

  bool IsCaseSensitive() const { return caseSensitive_; }
  int Count() const { return count_; }

  // Binary search. index is the position of the match or where name would be
  // inserted (0-based). An empty list or an empty name gives false and 0.
  bool Find(WStringView name, int& index) const;
  // The value, or the empty string when absent.
  const THtPooledString& GetValue(WStringView name) const;
  // 0-based index, -1 when absent.
  int IndexOf(WStringView name) const;
  bool Has(WStringView name) const { return IndexOf(name) >= 0; }

  // Inserts at the place Find gives, even when the name is present already
  // (callers check first).
  void Add(WStringView name, WStringView value);
  // Inserts at index (0..Count), taking name and value over. The name must
  // be in the list's case (lower-cased unless case-sensitive) and index the
  // place Find gives for it.
  void InsertAt(int index, THtAttrName&& name, THtPooledString&& value) {
    if (index == count_ && count_ < capacity_) {
      // At the end, with room: the parser's usual case.
      ::new (&items_[index]) THtAttribute{std::move(name), std::move(value)};
      ++count_;
      return;
    }
    InsertWithGap(index, std::move(name), std::move(value));
  }
  // A new entry at the end, with an empty name and value, for a caller
  // that made room for it (Create, Reserve) and gives it a name in the
  // list's case that keeps the list's order.
  THtAttribute& AppendEmpty() noexcept {
    THtAttribute* e = ::new (&items_[count_]) THtAttribute();
    ++count_;
    return *e;
  }
  // Replaces the value of an existing entry (only when it differs) or inserts.
  void SetValue(WStringView name, WStringView value);
  // As SetValue; true when an entry was inserted or its value changed.
  bool ChangeValue(WStringView name, WStringView value);
  void Remove(WStringView name);
  void Clear() noexcept;
  // Room for Count entries, so that adding that many allocates once.
  void Reserve(int count);

  // 0-based index below Count(); not checked.
  const THtAttribute& GetItem(int index) const { return items_[index]; }
  const THtAttrName& GetName(int index) const { return items_[index].Name; }
  const THtPooledString& GetValueByIndex(int index) const { return items_[index].Value; }
  void SetValueByIndex(int index, WStringView value) { items_[index].Value.assign(value); }
  void SetValueByIndex(int index, THtPooledString&& value) { items_[index].Value = std::move(value); }

  // name="value" pairs separated by one space, values escaped for HTML; no
  // leading space, no bare form.
  WString GetHTML() const;
  // Appends ' name="value"' per entry; in an HTML list a value equal to its
  // name is written as the bare name. XML lists escape with XMLEncodeAttr.
  void WriteHTML(TFastString& out) const;

  // The list's order on names: negative when a sorts before b, 0 for the
  // same name. Adding names in this order appends each at the end.
  int Compare(WStringView a, WStringView b) const;

 private:
  THtAttributes(bool caseSensitive, int inlineCapacity) noexcept
      : items_(InlineItems()), capacity_(inlineCapacity), inline_(inlineCapacity), caseSensitive_(caseSensitive) {}
  THtAttribute* InlineItems() noexcept { return reinterpret_cast<THtAttribute*>(this + 1); }
  static size_t BlockBytes(int inlineCapacity, size_t textUnits = 0) {
    return sizeof(THtAttributes) + size_t(inlineCapacity) * sizeof(THtAttribute) + textUnits * sizeof(WChar);
  }
  // Room for at least n entries (n above capacity_).
  void Grow(int n);
  // InsertAt where the entries from index on move, or the list grows.
  void InsertWithGap(int index, THtAttrName&& name, THtPooledString&& value);
  // Opens a gap at index; the entry there is raw memory afterwards.
  void OpenGap(int index);

  THtAttribute* items_;  // the entries: right after the list, or a pooled array
  int32_t count_ = 0;
  int32_t capacity_;
  int32_t inline_;  // entries the list's own block has room for
  bool caseSensitive_;
  uint16_t text_ = 0;  // characters of room after the inline entries
};

static_assert(sizeof(THtAttribute) == 24);
static_assert(sizeof(THtAttributes) == 24);
static_assert(sizeof(THtAttributes) % alignof(THtAttribute) == 0);

}  // namespace ht
