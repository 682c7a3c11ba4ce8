// Small helpers shared by the chart sources.
#pragma once

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "base/htutils_case.h"
#include "base/htutils_text.h"
#include "markup/htmlpars_entities.h"
#include "reports/htchart.h"
#include "reports/htdatapacket.h"
#include "reports/htdatapacket_impl.h"

namespace ht::chart {

using datapacket::Attr;
using datapacket::AttrIs;
using datapacket::IntText;
using datapacket::StartsWith;

// Rows kept in order, the others deleted (linear).
inline void CompactChartRows(THtXMLNode* Rows, const std::vector<bool>& Keep) { datapacket::CompactRows(Rows, Keep); }

// A number read without locale; text that is not a number gives 0.
inline double ChartNumber(WStringView S) {
  if (S.empty() || S.size() > 64) return 0;
  return iStrToFloat(WideToUtf8(S));
}

// The key two texts compare equal by when ASCII case is ignored.
inline WString FoldCase(WStringView S) {
  WString r(S);
  for (WChar& c : r)
    if (c >= u'a' && c <= u'z') c = WChar(c - 32);
  return r;
}
inline int CompareIgnoreCase(WStringView A, WStringView B) {
  const WString a = FoldCase(A), b = FoldCase(B);
  return a.compare(b);
}
inline WString AsciiUpper(WStringView S) { return FoldCase(S); }

inline std::vector<WString> SplitText(WStringView S, WStringView Sep) {
  std::vector<WString> r;
  size_t start = 0;
  while (true) {
    const size_t at = S.find(Sep, start);
    if (at == WStringView::npos) {
      r.emplace_back(S.substr(start));
      break;
    }
    r.emplace_back(S.substr(start, at - start));
    start = at + Sep.size();
  }
  return r;
}

// |a - b| <= max(1e-4 * min(|a|, |b|), 1e-4).
inline bool NearlyEqual(double A, double B) {
  return std::fabs(A - B) <= std::max(0.0001 * std::min(std::fabs(A), std::fabs(B)), 0.0001);
}
inline bool NearlyZero(double A) { return NearlyEqual(A, 0); }

// Ties to even.
inline int32_t RoundI(double V) {
  return int32_t(std::clamp<int64_t>(RoundEven(V), INT32_MIN, INT32_MAX));
}

// FloatToCoord as 8-bit text.
inline std::string F(float V) { return FloatToCoord(V); }
inline std::string W8(WStringView S) { return WideToUtf8(S); }
inline std::string EncAttr(WStringView S) { return WideToUtf8(HTMLEncodeAttr(S)); }

// Text of a definition's comment: "--" would end the comment early, so each
// is written as "-&#45;" (which reads back as "--" in attribute values and
// text, the only places data can stand).
inline WString CommentSafe(const WString& S) {
  WString r;
  r.reserve(S.size());
  for (size_t i = 0; i < S.size(); ++i) {
    r += S[i];
    if (S[i] == u'-' && i + 1 < S.size() && S[i + 1] == u'-') {
      r += u"&#45;";
      ++i;
    }
  }
  return r;
}


}  // namespace ht::chart
