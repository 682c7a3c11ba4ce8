// Small helpers of the DOCX converter.
#include "convert/htdocx_util.h"

#include <string>
#include <utility>

#include "base/htutils_base.h"
#include "markup/htmlpars_nodelist.h"

namespace ht::docx {

std::string Roman(int32_t n, bool upper) {
  if (n >= 4000) return std::to_string(n);
  static constexpr std::pair<int, const char*> kTable[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"},
                                                           {100, "c"},  {90, "xc"},  {50, "l"},  {40, "xl"},
                                                           {10, "x"},   {9, "ix"},   {5, "v"},   {4, "iv"}, {1, "i"}};
  std::string s;
  for (auto [v, t] : kTable)
    while (n >= v) {
      s += t;
      n -= v;
    }
  if (upper)
    for (char& c : s) c = char(c - 32);
  return s;
}

THtXMLNode* Child(const THtNode* Node, WStringView Tag) {
  if (!Node || !Node->Nodes) return nullptr;
  for (THtNode* c : *Node->Nodes)
    if (c && TagOf(c) == Tag) return static_cast<THtXMLNode*>(c);
  return nullptr;
}

namespace {

const THtNode* FirstChildOf(const THtNode* Node) {
  return Node->Nodes && Node->Nodes->GetCount() > 0 ? Node->Nodes->GetNode(0) : nullptr;
}

}  // namespace

THtXMLNode* Descendant(const THtNode* Node, WStringView Tag) {
  if (!Node) return nullptr;
  // Iterative, so deep trees cannot exhaust the stack.
  const THtNode* n = FirstChildOf(Node);
  while (n) {
    if (TagOf(n) == Tag) return static_cast<THtXMLNode*>(const_cast<THtNode*>(n));
    if (const THtNode* first = FirstChildOf(n)) {
      n = first;
      continue;
    }
    while (n && n != Node && !n->GetNextSibling()) n = n->GetParent();
    if (!n || n == Node) break;
    n = n->GetNextSibling();
  }
  return nullptr;
}

THtXMLNode* FirstElement(const THtNode* Node) {
  if (!Node || !Node->Nodes) return nullptr;
  for (THtNode* c : *Node->Nodes)
    if (IsElement(c)) return static_cast<THtXMLNode*>(c);
  return nullptr;
}

int64_t ParseInt(WStringView Text) {
  size_t i = 0;
  while (i < Text.size() && (Text[i] == u' ' || Text[i] == u'\t')) ++i;
  bool negative = false;
  if (i < Text.size() && (Text[i] == u'-' || Text[i] == u'+')) negative = Text[i++] == u'-';
  if (i >= Text.size() || Text[i] < u'0' || Text[i] > u'9') return 0;
  int64_t v = 0;
  for (; i < Text.size() && Text[i] >= u'0' && Text[i] <= u'9'; ++i)
    if (v < 100000000000000LL) v = v * 10 + (Text[i] - u'0');
  return negative ? -v : v;
}

int64_t AttrInt(const THtNode* Node, WStringView Name) { return ParseInt(Attr(Node, Name)); }

WString Units(int64_t Value, int64_t Divisor) {
  const int64_t tenths = RoundEven(double(Value) * 10.0 / double(Divisor));
  const int64_t a = tenths < 0 ? -tenths : tenths;
  std::string s = (tenths < 0 ? "-" : "") + std::to_string(a / 10);
  if (a % 10) s += "." + std::to_string(a % 10);
  return W(s);
}

namespace {

int HexDigit(WChar c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

}  // namespace

WString ColorText(WStringView Value) {
  if (!Value.empty() && Value[0] == u'#') Value.remove_prefix(1);
  bool hex = Value.size() == 6;
  for (WChar c : Value) hex = hex && HexDigit(c) >= 0;
  WString out;
  if (hex) {
    out = u"#";
    for (WChar c : Value) out += WChar(c >= u'A' && c <= u'F' ? c + 32 : c);
    return out;
  }
  for (WChar c : Value) {
    if (c >= u'A' && c <= u'Z') c = WChar(c + 32);
    if (c < u'a' || c > u'z') return WString();
    out += c;
  }
  return out;
}

WString CssSafe(WStringView Value) {
  WString out;
  for (WChar c : Value)
    if (c >= 0x20 && c != u'\'' && c != u'"' && c != u';' && c != u'<' && c != u'>' && c != u'\\' && c != u'{' &&
        c != u'}')
      out += c;
  return out;
}

WString ClassName(WStringView Id) {
  WString out;
  for (WChar c : Id) {
    const bool keep = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                      c == u'-' || c == u'_' || c >= 0x80;
    out += keep ? c : u'_';
  }
  return out;
}

}  // namespace ht::docx
