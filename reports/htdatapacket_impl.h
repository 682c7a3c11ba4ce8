// Small helpers shared by the data-packet table sources.
#pragma once

#include <string>
#include <vector>

#include "base/htutils_base.h"
#include "base/htutils_case.h"
#include "base/htutils_text.h"
#include "markup/htmlpars_nodelist.h"
#include "markup/htxml.h"
#include "reports/htdatapacket.h"

namespace ht::datapacket {

inline WString Attr(const THtNode* Node, WStringView Name) {
  return Node ? WString(WStringView(Node->GetAttribute(Name))) : WString();
}

inline bool AttrIs(const THtNode* Node, WStringView Name, WStringView Value) {
  return Node && WStringView(Node->GetAttribute(Name)) == Value;
}

inline WString Trimmed(WStringView S) { return WString(TrimControls(S)); }

inline WString UpperText(WStringView S) { return HtWideUpper(S); }

inline bool StartsWith(WStringView S, WStringView Prefix) { return S.substr(0, Prefix.size()) == Prefix; }

inline WString IntText(int64_t N) { return Utf8ToWide(std::to_string(N)); }

// The number of Text when all of it is a decimal integer (optional sign).
inline bool TryInt(WStringView Text, int64_t& Value) {
  WStringView s = TrimControls(Text);
  if (s.empty()) return false;
  size_t i = 0;
  bool negative = false;
  if (s[0] == u'-' || s[0] == u'+') {
    negative = s[0] == u'-';
    i = 1;
  }
  if (i >= s.size()) return false;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < u'0' || s[i] > u'9') return false;
    if (v > (int64_t(1) << 53)) return false;
    v = v * 10 + (s[i] - u'0');
  }
  Value = negative ? -v : v;
  return true;
}

// Like TryInt, raising the conversion error for other text.
inline int64_t StrToIntChecked(WStringView Text) {
  int64_t v = 0;
  if (!TryInt(Text, v)) HtRaise<EConvertError>("'{}' is not a valid integer value", WideToUtf8(Text));
  return v;
}

// Removes the rows whose Keep entry is false, keeping the order of the
// others: kept rows move to the front by exchange and the rest is deleted
// from the end, so a pass over many rows stays linear.
inline void CompactRows(THtXMLNode* Rows, const std::vector<bool>& Keep) {
  if (!Rows || !Rows->Nodes) return;
  THtNodeList& list = *Rows->Nodes;
  const int32_t n = std::min<int32_t>(list.Count(), int32_t(Keep.size()));
  int32_t w = 0;
  for (int32_t r = 0; r < n; ++r)
    if (Keep[size_t(r)]) {
      if (r != w) list.Exchange(w, r);
      ++w;
    }
  if (w == n) return;
  list.RelinkSiblings();
  for (int32_t i = n; i-- > w;) Rows->DeleteNode(i);
}

}  // namespace ht::datapacket
