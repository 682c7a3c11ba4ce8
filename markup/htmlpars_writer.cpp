#include "markup/htmlpars_writer.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "markup/htmlpars_nodelist.h"
#include "markup/htmlpars_tokenizer.h"
#include "markup/htmlpars_tree.h"
#include "markup/htutils_strings.h"
#include "markup/htutils_text.h"

namespace ht {

namespace {

using namespace htmltags;

constexpr WStringView kCrLf = u"\r\n";

THtmlNode* AsHtml(THtNode& node) {
  if (&node.ClassType() == &THtmlNode::ClassInfo()) return static_cast<THtmlNode*>(&node);
  return dynamic_cast<THtmlNode*>(&node);
}

bool IsBlankChar(WChar c) { return c <= u' '; }

WStringView TrimLeft(WStringView s) {
  size_t i = 0;
  while (i < s.size() && IsBlankChar(s[i])) ++i;
  return s.substr(i);
}

WStringView TrimRight(WStringView s) {
  size_t n = s.size();
  while (n > 0 && IsBlankChar(s[n - 1])) --n;
  return s.substr(0, n);
}

WStringView Trim(WStringView s) { return TrimRight(TrimLeft(s)); }

void TrimLeftInPlace(WString& s) {
  const size_t lead = s.size() - TrimLeft(s).size();
  if (lead > 0) s.erase(0, lead);
}

void TrimInPlace(WString& s) {
  size_t n = s.size();
  while (n > 0 && IsBlankChar(s[n - 1])) --n;
  s.resize(n);
  TrimLeftInPlace(s);
}

bool EqualsIgnoreAsciiCase(WStringView a, WStringView b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

// Script, style, comment, processing-instruction and CDATA nodes: their
// Content is not document text.
bool IsRawNode(const THtNode& node, TTagId id) {
  switch (node.NodeType) {
    case THtmlTokenKind::tkScript:
    case THtmlTokenKind::tkStyle:
    case THtmlTokenKind::tkComment:
    case THtmlTokenKind::tkProcessing:
    case THtmlTokenKind::tkCData:
      return true;
    default:
      return id == tiScript || id == tiStyle;
  }
}

bool HasChildren(const THtNode& node) { return node.Nodes && node.Nodes->GetCount() > 0; }

// Script and style elements write their Content raw. The builder marks them
// by NodeType, which also holds for a tag that kept its case ("SCRIPT" read
// case-sensitively), whose content would otherwise be lost.
bool IsRawElement(const THtNode& node, TTagId id) {
  return id == tiScript || id == tiStyle || node.NodeType == THtmlTokenKind::tkScript ||
         node.NodeType == THtmlTokenKind::tkStyle;
}

// The name written for a tag: "xbody" is written as "body".
WStringView WrittenTag(const THtNode& node, TTagId id) {
  return id == tiXbody ? WStringView(u"body") : WStringView(node.Tag);
}

// Comments and processing instructions, tagged or not.
bool WriteMarkupNode(const THtNode& node, TFastString& out) {
  switch (node.NodeType) {
    case THtmlTokenKind::tkComment:
      out.Add("<!--").Add(node.Content).Add("-->");
      return true;
    case THtmlTokenKind::tkProcessing:
      out.Add("<?").Add(node.Content).Add("?>");
      return true;
    default:
      return false;
  }
}

// A node that the builder made for a comment or processing instruction (tag
// "!" or "?"). Such a node may have received an empty attribute list from the
// parser, which must not turn it into an element.
bool IsTaggedMarkup(const THtNode& node) {
  return (node.NodeType == THtmlTokenKind::tkComment || node.NodeType == THtmlTokenKind::tkProcessing) &&
         !HasChildren(node) && (!node.Attributes || node.Attributes->Count() == 0);
}

void WriteAttributes(const THtNode& node, TTagId id, TFastString& out) {
  if (!node.Attributes) return;
  if (id == tiMeta && EqualsIgnoreAsciiCase(node.Attributes->GetValue(u"http-equiv"), u"content-type")) {
    out.Add(" http-equiv=\"Content-Type\" content=\"");
    if (!out.Charset.empty())
      out.Add("text/html; charset=").Add(Utf8ToWide(out.Charset)).AddChar(u'"');
    else
      out.Add("text/html;\"");
    return;
  }
  node.Attributes->WriteHTML(out);
}

void WriteEmptyElement(const THtNode& node, const TTagInfo& t, TFastString& out) {
  out.AddChar(u'<');
  if (t.Flags & htfVoid)
    out.Add(node.Tag).Add("/>");
  else if (t.Id == tiXbody)
    out.Add("body></body>");
  else
    out.Add(node.Tag).Add("></").Add(node.Tag).AddChar(u'>');
}

// ---- Nesting of the writers ---------------------------------------------------

// One parse builds trees of bounded depth, but setters applied to deep nodes
// and trees built by program can nest without bound. Each writer recurses
// through the children's virtual operations only up to this nesting; below
// it, the writers go on without recursion with the plain node's algorithm:
// element classes' own writers are called there only for nodes without
// children.
constexpr int kMaxWriterNesting = 2048;

thread_local int tWriterNesting = 0;

class TNestingGuard {
 public:
  TNestingGuard() { ++tWriterNesting; }
  ~TNestingGuard() { --tWriterNesting; }
  TNestingGuard(const TNestingGuard&) = delete;
  TNestingGuard& operator=(const TNestingGuard&) = delete;
  static bool TooDeep() { return tWriterNesting >= kMaxWriterNesting; }
};

// A node without children that is an HTML node: below the nesting bound it
// still writes itself through its own class (text nodes and other leaf
// elements override the writers), which costs no further nesting.
THtmlNode* LeafHtml(THtNode& node) { return HasChildren(node) ? nullptr : AsHtml(node); }

// Walks the subtree of Top without recursion: Head(node) writes a node up to
// its children and tells whether they follow; Tail(node) ends a node whose
// children were written.
template <class Head, class Tail>
void WalkIteratively(THtNode& top, Head&& head, Tail&& tail) {
  struct TFrame {
    THtNode* Node;
    THtNode* Next;  // next child to write
  };
  std::vector<TFrame> stack;
  if (!head(top)) return;
  stack.push_back({&top, top.Nodes && top.Nodes->GetCount() > 0 ? top.Nodes->GetNode(0) : nullptr});
  while (!stack.empty()) {
    TFrame& f = stack.back();
    THtNode* child = f.Next;
    if (!child) {
      THtNode* done = f.Node;
      stack.pop_back();
      tail(*done);
      continue;
    }
    f.Next = child->NextSibling;
    if (head(*child))
      stack.push_back({child, child->Nodes && child->Nodes->GetCount() > 0 ? child->Nodes->GetNode(0) : nullptr});
  }
}

// ---- WriteHTML --------------------------------------------------------------

// Writes N up to its children. True when its children follow, to be ended by
// WriteHTMLTail.
bool WriteHTMLHead(THtNode& n, TFastString& out) {
  TTagInfo t;
  if (n.Tag.empty()) {
    switch (n.NodeType) {
      case THtmlTokenKind::tkComment:
      case THtmlTokenKind::tkProcessing:
        WriteMarkupNode(n, out);
        break;
      case THtmlTokenKind::tkCData:
        out.Add("<![CDATA[").Add(n.Content).Add("]]>");
        break;
      default:
        if (!n.Content.empty()) out.Add(HTMLEncode(n.Content));
        break;
    }
    // A parentless tagless node is a document or fragment root: its
    // children follow, without a tag of its own.
    return !n.Parent && HasChildren(n);
  }
  t = TagInfo(n);
  if (IsRawElement(n, t.Id)) {
    out.AddChar(u'<').Add(n.Tag);
    if (n.Attributes && n.Attributes->Count() > 0) out.AddChar(u' ').Add(n.Attributes->GetHTML());
    out.AddChar(u'>').Add(n.Content).Add("</").Add(n.Tag).AddChar(u'>');
    return false;
  }
  if (IsTaggedMarkup(n)) {
    WriteMarkupNode(n, out);
    return false;
  }
  if (!n.Attributes && !n.Nodes) {
    WriteEmptyElement(n, t, out);
    return false;
  }
  const WStringView tag = WrittenTag(n, t.Id);
  out.AddChar(u'<').Add(tag);
  WriteAttributes(n, t.Id, out);
  if (HasChildren(n)) {
    out.AddChar(u'>');
    return true;
  }
  if (t.Flags & htfVoid)
    out.Add("/>");
  else
    out.Add("></").Add(tag).AddChar(u'>');
  return false;
}

void WriteHTMLTail(THtNode& n, TFastString& out) {
  if (n.Tag.empty()) return;
  out.Add("</").Add(WrittenTag(n, TagInfo(n).Id)).AddChar(u'>');
}

void WriteHTMLOf(THtNode& n, TFastString& out) {
  if (!WriteHTMLHead(n, out)) return;
  for (THtNode* child : *n.Nodes)
    if (child) WriteNodeHTML(*child, out);
  WriteHTMLTail(n, out);
}

void WriteHTMLIteratively(THtNode& n, TFastString& out) {
  WalkIteratively(
      n,
      [&out](THtNode& node) {
        if (THtmlNode* html = LeafHtml(node)) {
          html->WriteHTML(out);
          return false;
        }
        return WriteHTMLHead(node, out);
      },
      [&out](THtNode& node) { WriteHTMLTail(node, out); });
}

// ---- WriteFormattedHTML -----------------------------------------------------

// Lines of deeper nodes get the indentation of this level: the output of a
// deep tree stays proportionate to it.
constexpr int64_t kMaxIndentLevel = 64;

// The spaces before a line of a node at Level. An indentation that no text
// could hold fails with the builder's own error before anything is written.
int32_t Indentation(int32_t level, int32_t indent) {
  const int64_t spaces = std::min<int64_t>(std::max(level, 0), kMaxIndentLevel) * std::max(indent, 0);
  if (spaces > INT32_MAX) HtRaise<EOutOfMemory>("Text too long for the string builder");
  return int32_t(spaces);
}

void NewLine(TFastString& out, int32_t level, int32_t indent) {
  out.Add(kCrLf);
  out.AddSpaces(Indentation(level, indent));
}

// Whether Node, written by the indenting writer after its previous sibling,
// begins on a line of its own whatever came before.
bool StartsOwnLine(const THtNode& node) {
  if (node.Tag.empty()) return false;
  const TTagInfo t = TagInfo(node);
  if (IsRawElement(node, t.Id)) return true;
  if (IsTaggedMarkup(node) || (!node.Attributes && !node.Nodes)) return false;
  return (t.Flags & htfFormatBlock) != 0;
}

// The raw text of a script or style element as the indenting writer puts it
// between its tags: without leading blanks, and without the indentation that
// the writer itself put before the end tag when the text was read from its
// own output (so reading and writing again gives the same text).
WStringView RawContent(const THtNode& n, int32_t spaces) {
  WStringView content = TrimLeft(n.Content);
  if (spaces > 0 && content.size() >= size_t(spaces) + 2) {
    const WStringView tail = content.substr(content.size() - size_t(spaces));
    if (content.substr(content.size() - size_t(spaces) - 2, 2) == kCrLf &&
        tail.find_first_not_of(u' ') == WStringView::npos)
      content.remove_suffix(size_t(spaces));
  }
  return content;
}

void EnsureLineEnd(TFastString& out) {
  if (!out.EndsWith(kCrLf)) out.Add(kCrLf);
}

// Comments and processing instructions of the indenting writer.
bool FormatMarkupNode(const THtNode& n, TFastString& out, int32_t level, bool& block, int32_t indent) {
  switch (n.NodeType) {
    case THtmlTokenKind::tkComment:
      if (block && !out.EndsWith(kCrLf)) NewLine(out, level, indent);
      out.Add("<!--").Add(n.Content).Add("-->");
      if (block) out.Add(kCrLf);
      return true;
    case THtmlTokenKind::tkProcessing:
      out.TrimTrailingSpaces();
      EnsureLineEnd(out);
      out.Add("<?").Add(n.Content).Add("?>").Add(kCrLf);
      block = true;
      return true;
    default:
      return false;
  }
}

// What the indenting writer keeps of a node between its start tag and its
// end tag.
struct TFormatState {
  bool IsBlock = false;
  bool OneLine = false;
};

// Writes N up to its children. True when they follow: each is written at
// Level + 1, then FormattedTail ends N.
bool FormattedHead(THtNode& n, TFastString& out, int32_t level, bool& block, int32_t indent, TFormatState& st) {
  TTagInfo t;
  if (n.Tag.empty()) {
    if (n.NodeType == THtmlTokenKind::tkCData) {
      out.Add("<![CDATA[").Add(n.Content).Add("]]>");
    } else if (!FormatMarkupNode(n, out, level, block, indent)) {
      // Blanks before a node that begins its own line would only add an
      // empty line on every reading of the output.
      const bool lineFollows = n.NextSibling && StartsOwnLine(*n.NextSibling);
      if (!((block || lineFollows) && BlankString(n.Content))) {
        WStringView text = n.Content;
        if (lineFollows) text = TrimRight(text);
        if (block) {
          EnsureLineEnd(out);
          out.AddSpaces(Indentation(level, indent));
          out.Add(HTMLEncode(TrimLeft(text)));
        } else if (!text.empty()) {
          out.Add(HTMLEncode(text));
        }
        block = false;
      }
    }
    if (n.Parent || (!n.Attributes && !n.Nodes)) return false;
  } else {
    t = TagInfo(n);
    if (IsRawElement(n, t.Id)) {
      const int32_t spaces = Indentation(level, indent);
      EnsureLineEnd(out);
      out.AddSpaces(spaces);
      out.AddChar(u'<').Add(n.Tag);
      if (n.Attributes && n.Attributes->Count() > 0) out.AddChar(u' ').Add(n.Attributes->GetHTML());
      out.AddChar(u'>').Add(kCrLf);
      out.Add(RawContent(n, spaces));
      EnsureLineEnd(out);
      out.AddSpaces(spaces);
      out.Add("</").Add(n.Tag).AddChar(u'>');
      block = true;
      return false;
    }
    if (IsTaggedMarkup(n)) {
      FormatMarkupNode(n, out, level, block, indent);
      return false;
    }
    if (!n.Attributes && !n.Nodes) {
      if (block) NewLine(out, level, indent);
      WriteEmptyElement(n, t, out);
      return false;
    }
  }

  const bool isBlock = (t.Flags & htfFormatBlock) != 0;
  const bool hasParent = n.Parent != nullptr;
  const WStringView tag = WrittenTag(n, t.Id);
  const int32_t start = out.GetLength();
  if (hasParent && !tag.empty()) {
    if (block || isBlock) NewLine(out, level, indent);
    out.AddChar(u'<').Add(tag);
    WriteAttributes(n, t.Id, out);
  }
  const int32_t openLength = out.GetLength() - start;
  block = isBlock;
  st.IsBlock = isBlock;
  if (HasChildren(n)) {
    if (hasParent) out.AddChar(u'>');
    if (n.Nodes->GetCount() == 1) {
      const THtNode* only = n.Nodes->GetNode(0);
      st.OneLine = only && only->Tag.empty() && int32_t(Trim(only->Content).size()) < 64 - openLength;
    }
    if (st.OneLine) block = false;
    return true;
  }
  if (hasParent) {
    if (t.Flags & htfVoid)
      out.Add("/>");
    else
      out.Add("></").Add(tag).AddChar(u'>');
  }
  block = isBlock;
  return false;
}

// Ends N after its children.
void FormattedTail(THtNode& n, TFastString& out, int32_t level, bool& block, int32_t indent, const TFormatState& st) {
  if (n.Parent && !n.Tag.empty()) {
    if (st.IsBlock) out.TrimTrailingBlanks();
    if (st.IsBlock && !st.OneLine) NewLine(out, level, indent);
    out.Add("</").Add(WrittenTag(n, TagInfo(n).Id)).AddChar(u'>');
  }
  block = st.IsBlock;
}

void FormattedOf(THtNode& n, TFastString& out, int32_t level, bool& block, int32_t indent) {
  TFormatState st;
  if (!FormattedHead(n, out, level, block, indent, st)) return;
  for (THtNode* child : *n.Nodes)
    if (child) WriteNodeFormattedHTML(*child, out, level + 1, block, indent);
  FormattedTail(n, out, level, block, indent, st);
}

// FormattedOf without recursion, below the writers' nesting bound. A node
// without children is written by its own class.
void FormattedIteratively(THtNode& top, TFastString& out, int32_t level, bool& block, int32_t indent) {
  struct TFrame {
    THtNode* Node;
    THtNode* Next;  // next child to write
    int32_t Level;
    TFormatState State;
  };
  std::vector<TFrame> stack;
  // Writes Node, or its start when its children follow (a frame then).
  auto begin = [&](THtNode& node, int32_t lvl) {
    if (!HasChildren(node)) {
      if (THtmlNode* html = AsHtml(node))
        html->WriteFormattedHTML(out, lvl, block, indent);
      else
        FormattedOf(node, out, lvl, block, indent);
      return;
    }
    TFormatState st;
    if (FormattedHead(node, out, lvl, block, indent, st)) stack.push_back({&node, node.Nodes->GetNode(0), lvl, st});
  };
  begin(top, level);
  while (!stack.empty()) {
    TFrame& f = stack.back();
    if (THtNode* child = f.Next) {
      f.Next = child->NextSibling;
      begin(*child, f.Level + 1);  // may grow the stack: f is not used after it
      continue;
    }
    const TFrame done = f;
    stack.pop_back();
    FormattedTail(*done.Node, out, done.Level, block, indent, done.State);
  }
}

// ---- WriteText ----------------------------------------------------------------

// Writes N's own text; true when its children follow.
bool TextHead(THtNode& n, TFastString& out) {
  const TTagInfo t = TagInfo(n);
  if (t.Id == tiBr) {
    out.Add(kCrLf);
  } else if (t.Id == tiA) {
    for (WStringView name : {WStringView(u"href"), WStringView(u"title")}) {
      int index;
      if (n.Attributes && n.Attributes->Find(name, index))
        out.AddChar(u' ').Add(n.Attributes->GetValueByIndex(index)).AddChar(u' ');
    }
  } else if (t.Id == tiText) {
    out.AddChar(u' ');
  } else if (!IsRawNode(n, t.Id) && t.Id != tiImg) {
    out.Add(n.Content);
  }
  if (t.Id != tiHead && HasChildren(n)) return true;
  if (t.Flags & htfTextBreak) out.Add(kCrLf);
  return false;
}

void TextTail(THtNode& n, TFastString& out) {
  if (TagInfo(n).Flags & htfTextBreak) out.Add(kCrLf);
}

void TextOf(THtNode& n, TFastString& out) {
  if (!TextHead(n, out)) return;
  for (THtNode* child : *n.Nodes)
    if (child) WriteNodeText(*child, out);
  TextTail(n, out);
}

void TextIteratively(THtNode& n, TFastString& out) {
  WalkIteratively(
      n,
      [&out](THtNode& node) {
        if (THtmlNode* html = LeafHtml(node)) {
          html->WriteText(out);
          return false;
        }
        return TextHead(node, out);
      },
      [&out](THtNode& node) { TextTail(node, out); });
}

// ---- GetPlainText ---------------------------------------------------------------

// While a node gathers the plain text of its children, the first of them
// that is not blank tagless text, so that each block child need not search
// its siblings again (a long run of blank text would make that quadratic).
struct TPlainSiblings {
  const THtNode* Parent = nullptr;
  const THtNode* FirstSignificant = nullptr;
};
thread_local TPlainSiblings tPlainSiblings;

const THtNode* ScanFirstSignificant(const THtNode& parent) {
  if (parent.Nodes)
    for (const THtNode* child : *parent.Nodes)
      if (child && !(child->Tag.empty() && BlankString(child->Content))) return child;
  return nullptr;
}

const THtNode* FirstSignificantChild(const THtNode& parent) {
  if (tPlainSiblings.Parent == &parent) return tPlainSiblings.FirstSignificant;
  return ScanFirstSignificant(parent);
}

// Restores the sibling record of GetPlainText when a node's children are
// done.
struct TPlainSiblingsRestore {
  TPlainSiblings Saved = tPlainSiblings;
  ~TPlainSiblingsRestore() { tPlainSiblings = Saved; }
};

// N's own text; Follow tells whether the texts of its children are added.
WString PlainOwn(const THtNode& n, const TTagInfo& t, bool& follow) {
  const bool raw = IsRawNode(n, t.Id);
  follow = !raw && t.Id != tiNoscript && HasChildren(n);
  if (t.Id == tiBr) return WString(kCrLf);
  if (t.Id != tiA && t.Id != tiImg && !raw) return n.Content;
  return WString();
}

// Appends a child's text (moving the first piece in keeps a long text from
// being copied at every level of a deep chain).
void AppendPiece(WString& r, WString&& piece) {
  if (r.empty())
    r = std::move(piece);
  else
    r += piece;
}

// Ends N's text: the line break of a block, the tab of a cell.
void PlainFinish(const THtNode& n, const TTagInfo& t, WString& r) {
  if (!r.empty() && (t.Flags & htfPlainBlock)) {
    const THtNode* parent = n.Parent;
    bool full = true;
    if (parent) {
      const TTagInfo pt = TagInfo(*parent);
      if ((pt.Flags & htfPlainBlock) || pt.Id == tiBody) full = FirstSignificantChild(*parent) != &n;
    }
    if (full) {
      TrimInPlace(r);
      r.append(kCrLf);
    } else {
      TrimLeftInPlace(r);
    }
  }
  if ((t.Id == tiTd || t.Id == tiTh) && n.Parent && n.Parent->LastElementChild() != &n) r += u'\t';
}

WString PlainOf(THtNode& n) {
  const TTagInfo t = TagInfo(n);
  bool follow;
  WString r = PlainOwn(n, t, follow);
  if (follow) {
    TPlainSiblingsRestore restore;
    tPlainSiblings = {&n, ScanFirstSignificant(n)};
    for (THtNode* child : *n.Nodes)
      if (child) AppendPiece(r, GetNodePlainText(*child));
  }
  PlainFinish(n, t, r);
  return r;
}

// PlainOf without recursion, below the writers' nesting bound. A node
// without children answers through its own class.
WString PlainIteratively(THtNode& top) {
  struct TFrame {
    THtNode* Node;
    THtNode* Next;  // next child to read
    TTagInfo Info;
    WString Text;
    const THtNode* FirstSignificant;
  };
  TPlainSiblingsRestore restore;
  std::vector<TFrame> stack;
  // Gives Node's whole text in Done, or starts a frame for its children.
  auto begin = [&stack](THtNode& node, WString& done) {
    if (!HasChildren(node)) {
      THtmlNode* html = AsHtml(node);
      done = html ? html->GetPlainText() : PlainOf(node);
      return false;
    }
    const TTagInfo t = TagInfo(node);
    bool follow;
    WString r = PlainOwn(node, t, follow);
    if (!follow) {
      PlainFinish(node, t, r);
      done = std::move(r);
      return false;
    }
    stack.push_back({&node, node.Nodes->GetNode(0), t, std::move(r), ScanFirstSignificant(node)});
    return true;
  };
  WString result;
  if (!begin(top, result)) return result;
  while (!stack.empty()) {
    TFrame& f = stack.back();
    if (THtNode* child = f.Next) {
      f.Next = child->NextSibling;
      tPlainSiblings = {f.Node, f.FirstSignificant};
      WString piece;
      if (!begin(*child, piece)) AppendPiece(f.Text, std::move(piece));  // f is still the top frame
      continue;
    }
    TFrame done = std::move(f);
    stack.pop_back();
    tPlainSiblings = stack.empty() ? restore.Saved : TPlainSiblings{stack.back().Node, stack.back().FirstSignificant};
    PlainFinish(*done.Node, done.Info, done.Text);
    if (stack.empty()) return std::move(done.Text);
    AppendPiece(stack.back().Text, std::move(done.Text));
  }
  return result;
}

// The inner text of a child: its class's GetInnerText, or the raw text of
// a node that is no HTML node.
WString InnerTextOfChild(THtNode& child) {
  THtmlNode* html = AsHtml(child);
  return html ? html->GetInnerText() : child.GetText();
}

WString InnerTextIteratively(THtNode& top);

WString InnerTextOf(THtNode& n) {
  const TTagInfo t = TagInfo(n);
  WString r;
  if (IsRawNode(n, t.Id) || t.Id == tiNoscript || !n.Nodes) return r;
  if (TNestingGuard::TooDeep()) return InnerTextIteratively(n);
  TNestingGuard guard;
  for (THtNode* child : *n.Nodes)
    if (child) AppendPiece(r, InnerTextOfChild(*child));
  return r;
}

// InnerTextOf without recursion, below the writers' nesting bound, for a
// node whose children count. A node without children answers through its
// own class.
WString InnerTextIteratively(THtNode& top) {
  struct TFrame {
    THtNode* Node;
    THtNode* Next;
    WString Text;
  };
  std::vector<TFrame> stack;
  stack.push_back({&top, top.Nodes->GetCount() > 0 ? top.Nodes->GetNode(0) : nullptr, WString()});
  while (true) {
    TFrame& f = stack.back();
    if (THtNode* child = f.Next) {
      f.Next = child->NextSibling;
      if (HasChildren(*child) && AsHtml(*child)) {
        const TTagInfo t = TagInfo(*child);
        if (!IsRawNode(*child, t.Id) && t.Id != tiNoscript)
          stack.push_back({child, child->Nodes->GetNode(0), WString()});  // f is not used after it
        continue;
      }
      AppendPiece(f.Text, InnerTextOfChild(*child));
      continue;
    }
    if (stack.size() == 1) return std::move(f.Text);
    WString text = std::move(f.Text);
    stack.pop_back();
    AppendPiece(stack.back().Text, std::move(text));
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Dispatch
// ---------------------------------------------------------------------------

void WriteNodeHTML(THtNode& Node, TFastString& Out) {
  if (TNestingGuard::TooDeep()) return WriteHTMLIteratively(Node, Out);
  TNestingGuard guard;
  if (THtmlNode* html = AsHtml(Node))
    html->WriteHTML(Out);
  else
    WriteHTMLOf(Node, Out);
}

void WriteNodeFormattedHTML(THtNode& Node, TFastString& Out, int32_t Level, bool& Block, int32_t IndentSize) {
  if (TNestingGuard::TooDeep()) return FormattedIteratively(Node, Out, Level, Block, IndentSize);
  TNestingGuard guard;
  if (THtmlNode* html = AsHtml(Node))
    html->WriteFormattedHTML(Out, Level, Block, IndentSize);
  else
    FormattedOf(Node, Out, Level, Block, IndentSize);
}

void WriteNodeText(THtNode& Node, TFastString& Out) {
  if (TNestingGuard::TooDeep()) return TextIteratively(Node, Out);
  TNestingGuard guard;
  if (THtmlNode* html = AsHtml(Node))
    html->WriteText(Out);
  else
    TextOf(Node, Out);
}

WString GetNodePlainText(THtNode& Node) {
  if (TNestingGuard::TooDeep()) return PlainIteratively(Node);
  TNestingGuard guard;
  if (THtmlNode* html = AsHtml(Node)) return html->GetPlainText();
  return PlainOf(Node);
}

// ---------------------------------------------------------------------------
// THtmlNode
// ---------------------------------------------------------------------------

void THtmlNode::WriteHTML(TFastString& Out) { WriteHTMLOf(*this, Out); }

WString THtmlNode::GetOuterHTML() {
  TFastString out(kHtmlWriterChunk);
  WriteHTML(out);
  return out.AsText();
}

WString THtmlNode::GetInnerHTML() {
  if (!HasChildren(*this)) return WString();
  TFastString out(kHtmlWriterChunk);
  for (THtNode* child : *Nodes)
    if (child) WriteNodeHTML(*child, out);
  return out.AsText();
}

void THtmlNode::WriteFormattedHTML(TFastString& Out, int32_t Level, bool& Block, int32_t IndentSize) {
  FormattedOf(*this, Out, Level, Block, IndentSize);
}

void THtmlNode::WriteText(TFastString& Out) { TextOf(*this, Out); }

WString THtmlNode::GetPlainText() { return PlainOf(*this); }

WString THtmlNode::GetInnerText() { return InnerTextOf(*this); }

}  // namespace ht
