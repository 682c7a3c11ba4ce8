#include "markup/htxml.h"

#include <array>
#include <utility>

#include "base/htutils_strings.h"
#include "markup/htmlpars_entities.h"
#include "markup/htmlpars_nodelist.h"
#include "markup/htmlpars_parser.h"
#include "markup/htxml_xpath.h"

namespace ht {

HT_DEFINE_NODE_CLASS(THtXMLNode, THtNode)

namespace {

using enum THtmlTokenKind;

// ---------------------------------------------------------------------------
// Escaping
// ---------------------------------------------------------------------------

// Characters an escape adds, per character below U+0100.
constexpr std::array<uint8_t, 256> MakeEscapeLengths() {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c <= 8; ++c) t[size_t(c)] = 3;  // "&#n;"
  t[u'&'] = 4;                                    // "&amp;"
  t[u'<'] = 3;                                    // "&lt;"
  t[u'>'] = 3;                                    // "&gt;"
  t[0xA0] = 5;                                    // "&#160;"
  return t;
}
constexpr std::array<uint8_t, 256> kEscapeLengths = MakeEscapeLengths();


// Number of characters the escapes of S add.
int32_t EscapeExtraLength(WStringView s) {
  int64_t extra = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const WChar c = s[i];
    if (c < 256) {
      extra += kEscapeLengths[c];
    } else if (IsHighSurrogate(c) && i + 1 < s.size() && IsLowSurrogate(s[i + 1])) {
      extra += 8;  // two units become "&#xHHHHHH;"
      ++i;
    }
  }
  return extra > INT32_MAX ? INT32_MAX : int32_t(extra);
}

// Writes S escaped through Sink (Add(WStringView)), copying the runs between
// escapes whole.
template <class Sink>
void EncodeInto(Sink& out, WStringView s) {
  static constexpr WChar kHex[] = u"0123456789ABCDEF";
  const WChar* p = s.data();
  const WChar* const end = p + s.size();
  const WChar* run = p;
  for (; p < end; ++p) {
    const WChar c = *p;
    if (c < 256) {
      if (kEscapeLengths[c] == 0) continue;
    } else if (!(IsHighSurrogate(c) && p + 1 < end && IsLowSurrogate(p[1]))) {
      continue;
    }
    if (p > run) out.Add(WStringView(run, size_t(p - run)));
    switch (c) {
      case u'&':
        out.Add(u"&amp;");
        break;
      case u'<':
        out.Add(u"&lt;");
        break;
      case u'>':
        out.Add(u"&gt;");
        break;
      case 0xA0:
        out.Add(u"&#160;");
        break;
      default:
        if (c <= 8) {
          const WChar e[4] = {u'&', u'#', WChar(u'0' + c), u';'};
          out.Add(WStringView(e, 4));
        } else {
          const uint32_t cp = 0x10000u + ((uint32_t(c) - 0xD800u) << 10) + (uint32_t(p[1]) - 0xDC00u);
          WChar e[10] = {u'&', u'#', u'x'};
          for (int i = 0; i < 6; ++i) e[3 + i] = kHex[(cp >> (4 * (5 - i))) & 0xF];
          e[9] = u';';
          out.Add(WStringView(e, 10));
          ++p;
        }
        break;
    }
    run = p + 1;
  }
  if (end > run) out.Add(WStringView(run, size_t(end - run)));
}

struct TStringSink {
  WString& s;
  void Add(WStringView v) { s.append(v); }
};

// ---------------------------------------------------------------------------
// Small node helpers
// ---------------------------------------------------------------------------

bool IsBlank(WStringView s) {
  for (WChar c : s)
    if (c > u' ') return false;
  return true;
}

// A node that stands for text: untagged, and not a comment, processing
// instruction or declaration (XML trees keep those untagged too).
bool IsTextNode(const THtNode* node) {
  if (!node->Tag.empty()) return false;
  switch (node->NodeType) {
    case tkComment:
    case tkProcessing:
    case tkDeclaration:
      return false;
    default:
      return true;
  }
}

// The class for a new child of Parent with Tag: Parent's answer when it is
// an XML node class, else THtXMLNode, so the children of XML nodes are XML
// nodes.
THtXMLNode* NewXMLChild(THtNode* parent, WStringView tag) {
  const THtNodeClass* cls = parent->GetNodeClass(tag, nullptr);
  if (!cls || !cls->InheritsFrom(&THtXMLNode::ClassInfo())) cls = &THtXMLNode::ClassInfo();
  return static_cast<THtXMLNode*>(parent->AddChild(cls));
}

bool IsUTF8Declaration(WStringView text) {
  const WString lower = AsciiLowerCopy(text);
  return lower.starts_with(u"xml ") && lower.find(u"utf-8") != WString::npos;
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

bool PreservesSpace(const THtNode* node) {
  const auto* x = dynamic_cast<const THtXMLNode*>(node);
  return x && x->PreserveSpace;
}

void WriteAttributes(TFastString& out, const THtNode* node) {
  const THtAttributes* list = node->Attributes.get();
  if (!list || list->Count() == 0) return;
  if (list->IsCaseSensitive()) {
    list->WriteHTML(out);
    return;
  }
  // A list made by another node class: always the full XML form.
  for (int i = 0; i < list->Count(); ++i) {
    const WStringView value = list->GetValueByIndex(i);
    out.AddChar(u' ').Add(list->GetName(i)).AddCharPair(u'=', u'"');
    const int extra = EncodedExtraLength(value);
    if (extra == 0)
      out.Add(value);
    else
      out.Add(XMLEncodeAttr(value, extra));
    out.AddChar(u'"');
  }
}

// "]]>" cannot stand inside a CDATA section: it is split between two.
void WriteCData(TFastString& out, WStringView content) {
  out.Add(u"<![CDATA[");
  for (size_t at; (at = content.find(u"]]>")) != WStringView::npos;) {
    out.Add(content.substr(0, at + 2)).Add(u"]]><![CDATA[");
    content.remove_prefix(at + 2);
  }
  out.Add(content).Add(u"]]>");
}

// Writes Root and its subtree with an explicit stack, so depth costs heap,
// not call stack.
void WriteTree(TFastString& out, const THtNode* root) {
  struct TItem {
    const THtNode* Node;
    bool Close;
  };
  std::vector<TItem> stack{{root, false}};
  while (!stack.empty()) {
    const TItem item = stack.back();
    stack.pop_back();
    const THtNode* n = item.Node;
    if (item.Close) {
      out.AddCharPair(u'<', u'/').Add(n->Tag).AddChar(u'>');
      continue;
    }
    switch (n->NodeType) {
      case tkComment:
        out.Add(u"<!--").Add(n->Content).Add(u"-->");
        continue;
      case tkProcessing:
        out.AddCharPair(u'<', u'?').Add(n->Content).AddCharPair(u'?', u'>');
        continue;
      case tkCData:
        WriteCData(out, n->Content);
        continue;
      case tkDeclaration:  // a DOCTYPE or a bogus "<!...>" inside the tree stays one
        out.AddCharPair(u'<', u'!').Add(n->Content).AddChar(u'>');
        continue;
      default:
        break;
    }
    const bool children = HasChildren(n);
    if (!n->Tag.empty()) {
      out.AddChar(u'<').Add(n->Tag);
      WriteAttributes(out, n);
      if (!children && n->Content.empty()) {
        out.AddCharPair(u'/', u'>');
        continue;
      }
      out.AddChar(u'>');
      stack.push_back({n, true});
    }
    // Blank Content beside children is the layout collected while reading;
    // an element that preserves space keeps it.
    if (!(children && IsBlank(n->Content)) || PreservesSpace(n)) XMLEncodeTo(out, n->Content);
    if (children) {
      const THtNodeList& kids = *n->Nodes;
      for (int32_t i = kids.GetCount() - 1; i >= 0; --i)
        if (THtNode* c = kids.GetNode(i)) stack.push_back({c, false});
    }
  }
}

// ---------------------------------------------------------------------------
// Copying
// ---------------------------------------------------------------------------

// Dst's attributes become copies of Src's (an empty list when Src has
// none). Safe when both are the same node.
void CopyAttributeList(THtNode& dst, const THtNode& src) {
  if (!src.Attributes || src.Attributes->Count() == 0) {
    if (dst.Attributes) dst.Attributes->Clear();
    return;
  }
  std::unique_ptr<THtAttributes> copy = src.Attributes->Clone();
  dst.CreateAttributes();
  if (dst.Attributes->IsCaseSensitive() == copy->IsCaseSensitive()) {
    dst.Attributes = std::move(copy);
  } else {
    for (int i = 0; i < copy->Count(); ++i) dst.Attributes->SetValue(copy->GetName(i), copy->GetValueByIndex(i));
  }
}

void CopyFields(THtNode& dst, const THtNode& src) {
  dst.SetTag(src.Tag);
  dst.Content = src.Content;
  dst.NodeType = src.NodeType;
  CopyAttributeList(dst, src);
  auto* x = dynamic_cast<THtXMLNode*>(&dst);
  auto* s = dynamic_cast<const THtXMLNode*>(&src);
  if (x && s) x->PreserveSpace = s->PreserveSpace;
}

// A copy of Src and its subtree, made without recursion. KeepClass: every
// copy is of its original's class (virtual constructor); otherwise every
// copy is a THtXMLNode.
std::unique_ptr<THtNode> CopyTree(const THtNode& src, bool keepClass) {
  auto make = [keepClass](const THtNode& s) {
    const THtNodeClass& cls = keepClass ? s.ClassType() : THtXMLNode::ClassInfo();
    std::unique_ptr<THtNode> n = cls.Create();
    CopyFields(*n, s);
    return n;
  };
  std::unique_ptr<THtNode> root = make(src);
  std::vector<std::pair<const THtNode*, THtNode*>> stack{{&src, root.get()}};
  while (!stack.empty()) {
    const auto [s, d] = stack.back();
    stack.pop_back();
    if (!HasChildren(s)) continue;
    THtNodeList* list = d->GetNodes();
    for (const THtNode* c : *s->Nodes) {
      if (!c) continue;
      std::unique_ptr<THtNode> n = make(*c);
      n->Parent = d;
      stack.push_back({c, n.get()});
      list->Add(std::move(n));
    }
  }
  return root;
}

}  // namespace

// ---------------------------------------------------------------------------
// XMLEncode
// ---------------------------------------------------------------------------

WString XMLEncode(WStringView S, int32_t ExtraLength) {
  if (S.empty()) return {};
  if (ExtraLength < 0) ExtraLength = EscapeExtraLength(S);
  if (ExtraLength == 0) return WString(S);
  WString out;
  out.reserve(S.size() + size_t(ExtraLength));
  TStringSink sink{out};
  EncodeInto(sink, S);
  return out;
}

void XMLEncodeTo(TFastString& Out, WStringView S) { EncodeInto(Out, S); }

// ---------------------------------------------------------------------------
// THtXMLNode
// ---------------------------------------------------------------------------

THtXMLNode::~THtXMLNode() = default;

const THtNodeClass* THtXMLNode::GetNodeClass(WStringView, THtNode*) { return &THtXMLNode::ClassInfo(); }

void THtXMLNode::CreateAttributes() { Attributes = THtAttributes::Create(true); }

std::unique_ptr<THtXMLNode> THtXMLNode::CreateXML(WString XML, const THtNodeClass* NodeClass) {
  if (!NodeClass || !NodeClass->InheritsFrom(&ClassInfo())) NodeClass = &ClassInfo();
  std::unique_ptr<THtXMLNode> node(static_cast<THtXMLNode*>(NodeClass->Create().release()));
  node->LoadXML(std::move(XML));
  return node;
}

std::unique_ptr<THtXMLNode> THtXMLNode::CreateNode(WStringView Tag, THtNode* Parent, WStringView Content) {
  auto node = std::make_unique<THtXMLNode>();
  node->SetTag(Tag);
  if (!Tag.empty()) node->NodeType = tkName;
  node->Content.assign(Content);
  node->Parent = Parent;
  return node;
}

void THtXMLNode::Clear() {
  Nodes.reset();
  Attributes.reset();
  Content.clear();
  SetTag(u"");
  NodeType = tkNone;
  ProcessingInstructions.clear();
  PreserveSpace = false;
}

void THtXMLNode::LoadXML(WString XML) {
  Clear();
  THtmlParser parser{std::move(XML), true};
  parser.SetStrict(true);  // names keep their case
  SetParserRoot(parser, this, nullptr);  // re-decoded on an encoding switch
  while (parser.Next()) {
    if (parser.EventKind == tkProcessing) {
      ProcessingInstructions.push_back(WideToUtf8(parser.Text));
    } else if (parser.EventKind == tkName && !parser.EndTag) {
      ReadXML(parser);
      break;
    }
    // Anything else before the root (text, comments, a DOCTYPE, a stray end
    // tag) is passed over.
  }
}

// ReadXML recurses once per nesting level, so it keeps only what the
// recursion needs; the rest of the work is done in these helpers, whose
// frames are gone again when the next level starts.

[[gnu::noinline]] void THtXMLNode::ReadStartTag(THtmlParser& Parser) {
  SetTag(Parser.TagName, Parser.TagHash);
  NodeType = Parser.EventKind;
  if (Parser.Attributes && Parser.Attributes->Count() > 0) {
    Attributes = std::move(Parser.Attributes);
    PreserveSpace = Attributes->GetValue(u"xml:space") == u"preserve";
  }
}

[[gnu::noinline, noreturn]] static void RaiseNesting(const THtmlParser& Parser) {
  HtRaise<EHtXML>("XML nesting deeper than {} levels at position {}", kMaxXMLNesting, Parser.Tokenizer().Position());
}

// Handles the parser's current event inside this element. Returns this node
// when the event closes the element, a new child element whose subtree is to
// be read next, or null.
[[gnu::noinline]] THtXMLNode* THtXMLNode::ReadEvent(THtmlParser& Parser) {
  const THtmlTokenKind kind = Parser.EventKind;
  if (kind == tkName && Parser.EndTag) {
    if (Parser.TagName == Tag) return this;
    HtRaise<EHtXML>("Tag order error: /{} expected, /{} found at position {}", WideToUtf8(Tag),
                    WideToUtf8(Parser.TagName), Parser.Tokenizer().Position());
  }
  if ((kind == tkName || kind == tkBlank || kind == tkText) && Parser.TagName.empty()) {
    // Blank runs between elements are layout, unless the element preserves
    // space: they go into Content, which is not written back when the
    // element has children.
    const WStringView text = Parser.EventText();
    if ((kind == tkBlank || IsBlank(text)) && !PreserveSpace) {
      Content += text;
    } else if (GetCount() == 0 && Content.empty()) {
      Content = text;
    } else {
      NewXMLChild(this, u"")->Content = text;
    }
    return nullptr;
  }
  THtXMLNode* child = NewXMLChild(this, Parser.TagName);
  child->NodeType = kind;
  // A switch re-decodes the rest of the source; the event's text is kept.
  if (kind == tkProcessing && IsUTF8Declaration(Parser.EventText())) Parser.SetEncoding(THtmlEncoding::heUTF8);
  if (!Parser.TagName.empty()) return child;
  child->Content = Parser.EventText();  // comment, processing instruction, CDATA section
  return nullptr;
}

void THtXMLNode::ReadXML(THtmlParser& Parser) {
  ReadStartTag(Parser);
  if (Parser.SelfClosed) return;
  THtDepthGuard guard(Parser.Depth);
  if (Parser.Depth > kMaxXMLNesting) RaiseNesting(Parser);
  // Texts are copied once, from the tokenizer into their nodes.
  while (Parser.NextInPlace()) {
    THtXMLNode* next = ReadEvent(Parser);
    if (next == this) return;
    if (next) next->ReadXML(Parser);
  }
}

THtXMLNode* THtXMLNode::Add(std::string_view Name) { return Add(WStringView(Utf8ToWide(Name))); }

THtXMLNode* THtXMLNode::Add(WStringView Name) {
  THtXMLNode* node = this;
  for (;;) {
    const size_t slash = Name.find(u'/');
    const WStringView part = Name.substr(0, slash);
    THtXMLNode* child = NewXMLChild(node, part);
    child->SetTag(part);
    child->NodeType = tkName;
    node = child;
    if (slash == WStringView::npos) return node;
    Name.remove_prefix(slash + 1);
  }
}

THtXMLNode* THtXMLNode::AppendNode(std::unique_ptr<THtXMLNode> Node) {
  THtXMLNode* raw = Node.get();
  if (raw) AppendChild(std::unique_ptr<THtNode>(std::move(Node)));
  return raw;
}

THtXMLNode* THtXMLNode::InsertNode(int32_t Index, std::unique_ptr<THtXMLNode> Node) {
  if (Index < 0 || Index > GetCount()) HtRaise<EHtXML>("Node index {} out of range", Index);
  THtXMLNode* raw = Node.get();
  if (!raw) return nullptr;
  raw->Parent = this;
  GetNodes()->Insert(Index, std::unique_ptr<THtNode>(std::move(Node)));
  return raw;
}

void THtXMLNode::DeleteNode(int32_t Index) {
  if (Index < 0 || Index >= GetCount()) HtRaise<EHtXML>("Node index {} out of range", Index);
  Nodes->Delete(Index);
}

std::unique_ptr<THtNode> THtXMLNode::ExtractNode(THtNode* Node) {
  if (!Node || !Nodes) return nullptr;
  std::unique_ptr<THtNode> taken = Nodes->Extract(Node);
  if (taken) taken->Parent = nullptr;
  return taken;
}

THtXMLNode* THtXMLNode::GetNode(int32_t Index) const {
  if (Index < 0 || Index >= GetCount()) HtRaise<EHtXML>("Node index {} out of range", Index);
  return dynamic_cast<THtXMLNode*>(Nodes->GetNode(Index));
}

THtXMLNode* THtXMLNode::FindNode(WStringView Path) const { return dynamic_cast<THtXMLNode*>(FindChild(Path)); }

THtXMLNode* THtXMLNode::ChildByAttribute(std::string_view Name, WStringView Value) const {
  return dynamic_cast<THtXMLNode*>(FindChildByAttr(Utf8ToWide(Name), Value));
}

WString THtXMLNode::GetNodeText() const {
  WString text = Content;
  if (Nodes)
    for (const THtNode* c : *Nodes)
      if (c && IsTextNode(c)) text += c->Content;
  return text;
}

void THtXMLNode::SetNodeText(const WString& Text) {
  if (!Tag.empty() && Content.empty() && Nodes) {
    for (THtNode* c : *Nodes)
      if (c && IsTextNode(c)) {
        c->SetContent(Text);
        return;
      }
  }
  SetContent(Text);
}

WString THtXMLNode::GetXPathValue(std::string_view XPath) { return SelectValue(XPath); }

WString THtXMLNode::GetXML() const {
  TFastString out;
  for (const std::string& pi : ProcessingInstructions)
    out.AddCharPair(u'<', u'?').Add(Utf8ToWide(pi)).Add(u"?>\r\n");
  WriteXML(out);
  return out.AsText();
}

WString THtXMLNode::GetInnerXML() const {
  if (Tag.empty() && !HasChildren(this)) return {};
  TFastString out;
  out.Add(Content);
  if (Nodes)
    for (const THtNode* c : *Nodes)
      if (c) WriteTree(out, c);
  return out.AsText();
}

void THtXMLNode::WriteXML(TFastString& Builder) const { WriteTree(Builder, this); }

std::unique_ptr<THtXMLNode> THtXMLNode::Clone() const {
  return std::unique_ptr<THtXMLNode>(static_cast<THtXMLNode*>(CopyTree(*this, false).release()));
}

void THtXMLNode::Assign(const THtXMLNode& Source) {
  if (&Source == this) return;
  // Everything is copied before anything is freed: Source may lie inside
  // this node.
  std::vector<std::unique_ptr<THtNode>> children;
  if (Source.Nodes)
    for (const THtNode* c : *Source.Nodes)
      if (c) children.push_back(CopyTree(*c, true));
  THtXMLNode fields;
  CopyFields(fields, Source);

  if (Nodes) Nodes->Clear();
  CopyAttributeList(*this, fields);
  SetTag(fields.Tag);
  Content = std::move(fields.Content);
  NodeType = fields.NodeType;
  PreserveSpace = fields.PreserveSpace;
  if (!children.empty()) {
    THtNodeList* list = GetNodes();
    for (auto& c : children) {
      c->Parent = this;
      list->Add(std::move(c));
    }
  }
}

void THtXMLNode::AssignAttributes(const THtNode& Source) {
  if (Source.Attributes && Source.Attributes->Count() > 0) CopyAttributeList(*this, Source);
}

void THtXMLNode::RemoveNamespacePrefixes() {
  std::vector<THtNode*> stack;
  auto pushChildren = [&stack](const THtNode* n) {
    if (n->Nodes)
      for (THtNode* c : *n->Nodes)
        if (c) stack.push_back(c);
  };
  pushChildren(this);
  while (!stack.empty()) {
    THtNode* n = stack.back();
    stack.pop_back();
    const size_t colon = n->Tag.find(u':');
    if (colon != WString::npos) n->SetTag(WString(n->Tag, colon + 1));
    pushChildren(n);
  }
}

void THtXMLNode::SortNodes(WStringView Keys, bool Descending, THtSortMode Mode) {
  if (GetCount() == 0) return;
  Nodes->SortByKeys(Keys, Mode, !Descending);
}

}  // namespace ht
