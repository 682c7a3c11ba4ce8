// XML reading and writing, copies, and XPath queries over the tree read.
//
// Input: one flag byte, an XPath expression up to the first line feed, then
// the XML text. Flag bit 0 widens the XML byte by byte (as text read without
// a known charset, so a UTF-8 declaration inside the tree re-decodes it)
// instead of decoding it as UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/htutils_strings.h"
#include "markup/htmlpars_nodelist.h"
#include "markup/htxml.h"
#include "markup/htxml_xpath.h"

using namespace ht;

namespace {

// Printable ASCII as it is, everything else as \uXXXX.
std::string Show(const WString& s) {
  std::string out;
  for (WChar c : s) {
    if (c >= 0x20 && c < 0x7F) {
      out += char(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04X", unsigned(c));
      out += buf;
    }
  }
  return out;
}

void Fail(const char* what, const WString& a, const WString& b) {
  std::fprintf(stderr, "check failed: %s\n  %s\n  %s\n", what, Show(a).c_str(), Show(b).c_str());
  std::abort();
}

void CheckSame(const char* what, const WString& a, const WString& b) {
  if (a != b) Fail(what, a, b);
}

void Check(bool ok) {
  if (!ok) std::abort();
}

size_t CountNodes(const THtNode* n) {
  size_t count = 1;
  for (const THtNode* c = n->GetNextNode(); c && c->IsDescendantOf(n); c = c->GetNextNode()) ++count;
  return count;
}

// A step costs at most one visit per node; a predicate's path runs once per
// candidate, so each predicate can multiply the work by the size of the tree:
// skip the combinations that would only measure patience.
bool AffordableQuery(std::string_view path, size_t nodes) {
  double cost = double(nodes);
  for (char c : path) {
    if (c == '/') cost += double(nodes);
    if (c == '[') cost *= double(nodes);
  }
  return cost < 2e7;
}

// Control characters other than tab and line breaks are not XML; the
// tokenizer reads them as blanks in some places and as name characters in
// others.
bool HasControls(const WString& xml) {
  for (WChar c : xml)
    if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') return true;
  return false;
}

// Names the writer can put back as they are: the tokenizer is lenient and
// also delivers names holding "/", "!" or quotes.
bool IsPlainName(WStringView name) {
  if (name.empty()) return false;
  const WChar first = name[0];
  if (!((first >= u'a' && first <= u'z') || (first >= u'A' && first <= u'Z') || first == u'_' || first >= 0x80))
    return false;
  for (WChar c : name)
    if (c <= u' ' || std::u16string_view(u"/<>=\"'!?&[]").find(c) != std::u16string_view::npos) return false;
  return true;
}

// Comment text that XML allows: the tokenizer reads "<!-->" as an empty
// comment, so text beginning with ">" or "->" does not come back.
bool IsPlainComment(const WString& text) {
  return !(text.starts_with(u">") || text.starts_with(u"->") || text.ends_with(u"-") ||
           text.find(u"--") != WString::npos);
}

bool IsPlainTree(const THtNode* root) {
  for (const THtNode* n = root; n && (n == root || n->IsDescendantOf(root)); n = n->GetNextNode()) {
    if (n->NodeType == THtmlTokenKind::tkComment && !IsPlainComment(n->Content)) return false;
    if (!n->Tag.empty() && !IsPlainName(n->Tag)) return false;
    if (n->Attributes)
      for (int i = 0; i < n->Attributes->Count(); ++i)
        if (!IsPlainName(n->Attributes->GetName(i))) return false;
  }
  return true;
}

bool HasUTF8Declaration(const WString& xml) {
  for (size_t at = xml.find(u"<?"); at != WString::npos; at = xml.find(u"<?", at + 1)) {
    WString head = xml.substr(at + 2, 4);
    for (auto& ch : head) ch = AsciiLower(ch);
    if (head == u"xml ") return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Larger inputs than the build declares for this target are skipped.
  if (size == 0 || size > HT_FUZZ_MAX_INPUT) return 0;
  const uint8_t flags = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const size_t eol = rest.find('\n');
  std::string_view path = eol == std::string_view::npos ? std::string_view() : rest.substr(0, eol);
  std::string_view xmlBytes = eol == std::string_view::npos ? rest : rest.substr(eol + 1);

  WString xml;
  if (flags & 1) {
    for (char b : xmlBytes) xml.push_back(WChar(uint8_t(b)));
  } else {
    xml = Utf8ToWide(xmlBytes);
  }

  THtXMLNode root;
  try {
    root.LoadXML(xml);
  } catch (const EHtXML&) {
  } catch (const EHtmlParserException&) {
  } catch (const EConvertError&) {
  }

  // Writing, copying and assigning agree with each other.
  const WString written = root.GetXML();
  TFastString body;
  root.WriteXML(body);
  const WString bodyText = body.AsText();
  CheckSame("clone", root.Clone()->GetXML(), bodyText);
  THtXMLNode assigned;
  assigned.Assign(root);
  CheckSame("assign", assigned.GetXML(), bodyText);

  // What was written reads back, and writing it again gives the same text
  // (unless odd names or comments, character references, control characters
  // or an encoding switch change the text).
  if (IsPlainTree(&root) && bodyText.find(u"&#") == WString::npos && !HasControls(written) &&
      !HasUTF8Declaration(written)) {
    THtXMLNode again;
    again.LoadXML(written);
    CheckSame("reread", again.GetXML(), written);
  }

  const size_t nodes = CountNodes(&root);
  if (!path.empty() && path.size() <= 256 && AffordableQuery(path, nodes)) {
    THtNode* inner = root.GetCount() > 0 ? root.GetChild(0) : &root;
    IHtNodeList all = SelectNodes(&root, path);
    for (int32_t i = 0; i < all->GetCount(); ++i) Check(all->GetNode(i) != nullptr);
    IHtNodeList first = SelectNodes(inner, path, true, &root);
    Check(first->GetCount() <= 1);
    (void)SelectValue(&root, path);
    (void)SelectValue(inner, path, &root);
    (void)root.GetXPathValue(path);
  }
  return 0;
}
