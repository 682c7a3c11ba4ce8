#include "markup/htmlpars_writer.h"

#include "markup/htmlpars_writer_walk.h"

namespace ht {

namespace {

using namespace htmltags;
using namespace htmlwriter;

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

struct TOwnWriteText {
  static void Call(THtmlNode& node, TFastString& out) { node.WriteText(out); }
};
using TTextWriter = TStreamWriter<TextHead, TextTail, TOwnWriteText>;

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

void WriteNodeText(THtNode& Node, TFastString& Out) { TTextWriter::Write(Node, Out); }

WString GetNodePlainText(THtNode& Node) {
  if (TNestingGuard::TooDeep()) return PlainIteratively(Node);
  TNestingGuard guard;
  if (THtmlNode* html = AsHtml(Node)) return html->GetPlainText();
  return PlainOf(Node);
}

void THtmlNode::WriteText(TFastString& Out) { TTextWriter::Of(*this, Out); }

WString THtmlNode::GetPlainText() { return PlainOf(*this); }

WString THtmlNode::GetInnerText() { return InnerTextOf(*this); }

}  // namespace ht
