/*
 * Converts small pieces of text for the RTF converter: bytes to UTF-16 and back, numbers and
 * colours to CSS text, style sets to attribute text. The functions keep no state between calls.
 * Trim returns a view into its argument, so that text must outlive the result.
 */
#include "convert/htrtf_util.h"

#include <cmath>

#include "base/htutils_codepage.h"
#include "markup/htmlpars_entities.h"

namespace ht::rtf {

WString Widen(std::string_view S) {
  WString out;
  out.reserve(S.size());
  for (char c : S) out.push_back(WChar(static_cast<unsigned char>(c)));
  return out;
}

std::string Narrow(WStringView S) {
  std::string out;
  out.reserve(S.size());
  for (size_t i = 0; i < S.size(); ++i) {
    uint32_t c = S[i];
    // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A half without
    // its partner has no UTF-8 form and becomes U+FFFD below.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < S.size() && S[i + 1] >= 0xDC00 && S[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (S[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out.push_back(char(c));
    } else if (c < 0x800) {
      out.push_back(char(0xC0 | (c >> 6)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(char(0xE0 | (c >> 12)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else {
      out.push_back(char(0xF0 | (c >> 18)));
      out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::string HexColor(uint32_t RGB) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s = "#000000";
  // Fills from the right, lowest four bits first; bits above the 24 colour bits are ignored.
  for (int i = 0; i < 6; ++i) s[size_t(6 - i)] = kHex[(RGB >> (4 * i)) & 0xF];
  return s;
}

WString StyleText(const TCSSStyleSet& CSS) { return HTMLEncodeAttr(CSS.GetAsText()); }

void RemoveProp(TCSSStyleSet& CSS, std::string_view Name) {
  int32_t i = 0;
  if (CSS.Find(Name, i)) CSS.Delete(i);
}

bool SameCSS(const TCSSStyleSet& A, const TCSSStyleSet& B) {
  // Equal items in equal order settle it without building text; otherwise the written declarations
  // decide.
  if (A.Items.size() == B.Items.size()) {
    bool same = true;
    for (size_t i = 0; same && i < A.Items.size(); ++i)
      same = A.Items[i].Name == B.Items[i].Name && A.Items[i].Value == B.Items[i].Value;
    if (same) return true;
  }
  return A.GetAsText() == B.GetAsText();
}

WString FixSpaces(WStringView Run) {
  // Such a run holds markup, where a space between attributes must stay a plain space.
  if (Run.find(u'<') != WStringView::npos) return WString(Run);
  WString out;
  out.reserve(Run.size() + 8);
  size_t i = 0;
  while (i < Run.size()) {
    const WChar c = Run[i];
    if (c != u' ' && c != u'\t') {
      out.push_back(c);
      ++i;
      continue;
    }
    size_t spaces = 0;
    while (i < Run.size() && (Run[i] == u' ' || Run[i] == u'\t')) {
      spaces += Run[i] == u'\t' ? 4 : 1;
      ++i;
    }
    // Replacing "  " by "&nbsp; " until no pair is left: an even count gives
    // n/2 of them; an odd count (3 or more) ends in "&nbsp;&nbsp; ".
    if (spaces == 1) {
      out.push_back(u' ');
    } else if (spaces % 2 == 0) {
      for (size_t k = 0; k < spaces / 2; ++k) out += u"&nbsp; ";
    } else {
      // A tab and a space count as 5: one "&nbsp; " here and the three-character ending make 5
      // again.
      for (size_t k = 0; k + 1 < spaces / 2; ++k) out += u"&nbsp; ";
      out += u"&nbsp;&nbsp; ";
    }
  }
  return out;
}

WStringView Trim(WStringView S) {
  size_t a = 0, b = S.size();
  while (a < b && S[a] <= 0x20) ++a;
  while (b > a && S[b - 1] <= 0x20) --b;
  return S.substr(a, b - a);
}

bool StartsWith(WStringView S, std::u16string_view Prefix) { return S.substr(0, Prefix.size()) == Prefix; }

std::string FormatNumber(double V, int Decimals) {
  double scale = 1;
  for (int i = 0; i < Decimals; ++i) scale *= 10;
  // The clamp keeps the scaled value within uint64_t for the few decimals used. Rounding comes
  // before the sign test, so -0.001 prints as "0", not "-0".
  const double r = std::nearbyint(std::fmin(std::fmax(V, -1e12), 1e12) * scale);
  const bool negative = r < 0;
  const uint64_t whole = uint64_t(std::fabs(r));
  const uint64_t iscale = uint64_t(scale);
  std::string s = (negative ? "-" : "") + std::to_string(whole / iscale);
  uint64_t frac = whole % iscale;
  if (frac != 0) {
    std::string f = std::to_string(frac);
    // Restores leading zeros: 1.05 with two decimals is 105, whose remainder 5 must become "05".
    f.insert(0, size_t(Decimals) - f.size(), '0');
    while (!f.empty() && f.back() == '0') f.pop_back();
    s += "." + f;
  }
  return s;
}

}  // namespace ht::rtf
