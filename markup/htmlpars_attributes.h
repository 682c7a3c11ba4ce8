// Attribute list of a node: name/value pairs kept sorted by name.
#pragma once

#include <vector>

#include "markup/htutils_base.h"
#include "markup/htutils_pool.h"

namespace ht {

class TFastString;

struct THtAttribute {
  WString Name;  // lower-cased (ASCII A-Z only) unless the list is case-sensitive
  WString Value;
};

// Compares two names unit by unit; an empty name or equal prefixes compare by
// length. The IgnoreCase form folds a-z to upper case first.
int CompareNames(WStringView a, WStringView b);
int CompareNamesIgnoreCase(WStringView a, WStringView b);

// Attributes sorted by a two-level key (first character, then the whole
// name), so that reading a value by name is a binary search. HTML lists
// compare names ignoring ASCII case and store them lower-cased; XML lists are
// case-sensitive. Attributes are therefore written back in name order.
class THtAttributes {
 public:
  HT_POOLED_CLASS
  explicit THtAttributes(bool caseSensitive = false) : caseSensitive_(caseSensitive) {}

  bool IsCaseSensitive() const { return caseSensitive_; }
  int Count() const { return count_; }

  // Binary search. index is the position of the match or where name would be
  // inserted (0-based). An empty list or an empty name gives false and 0.
  bool Find(WStringView name, int& index) const;
  // The value, or the empty string when absent.
  const WString& GetValue(WStringView name) const;
  // 0-based index, -1 when absent.
  int IndexOf(WStringView name) const;
  bool Has(WStringView name) const { return IndexOf(name) >= 0; }

  // Inserts at the place Find gives, even when the name is present already
  // (callers check first).
  void Add(WStringView name, WStringView value);
  // Replaces the value of an existing entry (only when it differs) or inserts.
  void SetValue(WStringView name, WStringView value);
  // As SetValue; true when an entry was inserted or its value changed.
  bool ChangeValue(WStringView name, WStringView value);
  void Remove(WStringView name);
  void Clear() { count_ = 0; }
  // Room for Count entries, so that adding that many allocates once.
  void Reserve(int count) { items_.reserve(size_t(count)); }

  // 0-based index below Count(); not checked.
  const THtAttribute& GetItem(int index) const { return items_[size_t(index)]; }
  const WString& GetName(int index) const { return items_[size_t(index)].Name; }
  const WString& GetValueByIndex(int index) const { return items_[size_t(index)].Value; }
  void SetValueByIndex(int index, WString value) { items_[size_t(index)].Value = std::move(value); }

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
  void InsertAt(int index, WStringView name, WStringView value);

  bool caseSensitive_;
  int count_ = 0;
  // Entries beyond count_ are kept for reuse after Clear.
  std::vector<THtAttribute, THtPoolAllocator<THtAttribute>> items_;
};

}  // namespace ht
