#include "markup/htmlpars_writer.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "markup/htmlpars_writer_walk.h"

namespace ht {

namespace {

using namespace htmltags;
using namespace htmlwriter;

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

struct TOwnWriteHTML {
  static void Call(THtmlNode& node, TFastString& out) { node.WriteHTML(out); }
};
using THtmlSourceWriter = TStreamWriter<WriteHTMLHead, WriteHTMLTail, TOwnWriteHTML>;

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

}  // namespace

// ---------------------------------------------------------------------------
// Dispatch
// ---------------------------------------------------------------------------

void WriteNodeHTML(THtNode& Node, TFastString& Out) { THtmlSourceWriter::Write(Node, Out); }

WString GetNodeStartTag(THtNode& Node) {
  if (Node.Tag.empty()) return WString();
  TFastString out(256);
  return WriteHTMLHead(Node, out) ? out.AsText() : WString();
}

void WriteNodeFormattedHTML(THtNode& Node, TFastString& Out, int32_t Level, bool& Block, int32_t IndentSize) {
  if (TNestingGuard::TooDeep()) return FormattedIteratively(Node, Out, Level, Block, IndentSize);
  TNestingGuard guard;
  if (THtmlNode* html = AsHtml(Node))
    html->WriteFormattedHTML(Out, Level, Block, IndentSize);
  else
    FormattedOf(Node, Out, Level, Block, IndentSize);
}

// ---------------------------------------------------------------------------
// THtmlNode
// ---------------------------------------------------------------------------

void THtmlNode::WriteHTML(TFastString& Out) { THtmlSourceWriter::Of(*this, Out); }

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

}  // namespace ht
