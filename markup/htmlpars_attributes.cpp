#include "markup/htmlpars_attributes.h"

#include <algorithm>

#include "markup/htmlpars_entities.h"
#include "markup/htutils_strings.h"

namespace ht {

namespace {

constexpr WChar FoldUpper(WChar c) { return (c >= u'a' && c <= u'z') ? WChar(c - 32) : c; }

const WString& EmptyWString() {
  static const WString empty;
  return empty;
}

}  // namespace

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
      WChar x = FoldUpper(a[i]), y = FoldUpper(b[i]);
      if (x != y) return int(x) - int(y);
    }
  }
  return int(a.size()) - int(b.size());
}

// The two-level key: the first characters decide (folded to lower case in a
// case-insensitive list); only equal first characters compare whole names.
// Add and Find both go through here, so the order is the same for both.
int THtAttributes::Compare(WStringView x, WStringView y) const {
  WChar a = x.empty() ? WChar(0) : x[0];
  WChar b = y.empty() ? WChar(0) : y[0];
  if (caseSensitive_) {
    if (a != b) return int(a) - int(b);
    return CompareNames(x, y);
  }
  a = AsciiLower(a);
  b = AsciiLower(b);
  if (a != b) return int(a) - int(b);
  return CompareNamesIgnoreCase(x, y);
}

bool THtAttributes::Find(WStringView name, int& index) const {
  index = 0;
  if (count_ == 0 || name.empty()) return false;
  int lo = 0, hi = count_ - 1;
  while (lo <= hi) {
    int mid = (lo + hi) >> 1;
    int c = Compare(items_[size_t(mid)].Name, name);
    if (c == 0) {
      index = mid;
      return true;
    }
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  index = lo;
  return false;
}

const WString& THtAttributes::GetValue(WStringView name) const {
  int i;
  return Find(name, i) ? items_[size_t(i)].Value : EmptyWString();
}

int THtAttributes::IndexOf(WStringView name) const {
  int i;
  return Find(name, i) ? i : -1;
}

void THtAttributes::InsertAt(int index, WStringView name, WStringView value) {
  if (size_t(count_) == items_.size()) items_.emplace_back();
  // Rotate the spare entry at count_ down to the insertion point.
  std::move_backward(items_.begin() + index, items_.begin() + count_, items_.begin() + count_ + 1);
  THtAttribute& a = items_[size_t(index)];
  a.Name.assign(name);
  if (!caseSensitive_) AsciiLowerInPlace(a.Name);
  a.Value.assign(value);
  ++count_;
}

void THtAttributes::Add(WStringView name, WStringView value) {
  int i;
  Find(name, i);
  InsertAt(i, name, value);
}

void THtAttributes::SetValue(WStringView name, WStringView value) { ChangeValue(name, value); }

bool THtAttributes::ChangeValue(WStringView name, WStringView value) {
  int i;
  if (Find(name, i)) {
    WString& v = items_[size_t(i)].Value;
    if (v == value) return false;
    v.assign(value);
    return true;
  }
  InsertAt(i, name, value);
  return true;
}

void THtAttributes::Remove(WStringView name) {
  int i;
  if (!Find(name, i)) return;
  std::move(items_.begin() + i + 1, items_.begin() + count_, items_.begin() + i);
  --count_;
  THtAttribute& spare = items_[size_t(count_)];
  spare.Name.clear();
  spare.Value.clear();
}

WString THtAttributes::GetHTML() const {
  WString out;
  for (int i = 0; i < count_; ++i) {
    const THtAttribute& a = items_[size_t(i)];
    if (i > 0) out += u' ';
    out += a.Name;
    out += u"=\"";
    int extra = EncodedExtraLength(a.Value);
    if (extra == 0)
      out += a.Value;
    else
      out += HTMLEncodeAttr(a.Value, extra);
    out += u'"';
  }
  return out;
}

void THtAttributes::WriteHTML(TFastString& out) const {
  for (int i = 0; i < count_; ++i) {
    const THtAttribute& a = items_[size_t(i)];
    out.AddChar(u' ');
    out.Add(a.Name);
    // An HTML attribute whose value repeats its name is written bare
    // (checked="checked" as checked).
    if (!caseSensitive_ && a.Value == a.Name) continue;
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
