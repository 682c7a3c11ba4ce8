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

namespace {

bool IsNameStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || uint8_t(c) >= 0x80;
}

}  // namespace

TXMLShape MeasureXML(std::string_view Text, size_t MaxNodes, int32_t MaxDepth) {
  TXMLShape shape;
  const std::string_view s = Text;
  const size_t n = s.size();
  size_t i = 0;
  int32_t depth = 0;
  bool inText = false;  // within a run of text that already counts as a node
  // Moves past the next End (to the end of the text when there is none).
  auto skipPast = [&](std::string_view End) {
    const size_t at = s.find(End, i);
    i = at == std::string_view::npos ? n : at + End.size();
  };
  while (i < n) {
    const char c = s[i];
    const char next = i + 1 < n ? s[i + 1] : '\0';
    if (c != '<' || !(next == '!' || next == '?' || next == '/' || IsNameStart(next))) {
      // Blank runs between elements become no node of their own.
      if (!inText && uint8_t(c) > ' ') {
        inText = true;
        ++shape.Nodes;
      }
      ++i;
      continue;
    }
    inText = false;
    if (next == '/') {  // an end tag
      if (depth > 0) --depth;
      i += 2;
      skipPast(">");
      continue;
    }
    ++shape.Nodes;
    if (next == '?') {
      i += 2;
      skipPast("?>");
    } else if (s.substr(i, 4) == "<!--") {
      i += 4;
      skipPast("-->");
    } else if (s.substr(i, 9) == "<![CDATA[") {
      i += 9;
      skipPast("]]>");
    } else if (next == '!') {  // a declaration, with its internal subset in brackets
      int32_t brackets = 0;
      for (i += 2; i < n; ++i) {
        if (s[i] == '[') ++brackets;
        else if (s[i] == ']' && brackets > 0) --brackets;
        else if (s[i] == '>' && brackets == 0) break;
      }
      ++i;
    } else {  // a start tag: its attributes count by their "=" outside quotes
      char quote = '\0';
      bool selfClosed = false;
      for (i += 2; i < n; ++i) {
        const char t = s[i];
        if (quote) {
          if (t == quote) quote = '\0';
        } else if (t == '"' || t == '\'') {
          quote = t;
        } else if (t == '=') {
          ++shape.Nodes;
        } else if (t == '>') {
          selfClosed = s[i - 1] == '/';
          break;
        }
      }
      ++i;
      if (!selfClosed && ++depth > shape.Depth) shape.Depth = depth;
    }
    if (shape.Nodes > MaxNodes || shape.Depth > MaxDepth) break;
  }
  return shape;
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
