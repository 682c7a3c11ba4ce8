// Helpers shared by the writers of markup/htmlpars_writer.h: node tests, the
// nesting bound of the recursive writers and the walk without recursion that
// takes over below it. Only the writers' source files include this.
#pragma once

#include <vector>

#include "base/htutils_strings.h"
#include "base/htutils_text.h"
#include "markup/htmlpars_entities.h"
#include "markup/htmlpars_nodelist.h"
#include "markup/htmlpars_tags.h"
#include "markup/htmlpars_tokenizer.h"

namespace ht::htmlwriter {

using namespace htmltags;

inline constexpr WStringView kCrLf = u"\r\n";

inline THtmlNode* AsHtml(THtNode& node) { return AsHtmlNode(&node); }

inline bool IsBlankChar(WChar c) { return c <= u' '; }

inline WStringView TrimLeft(WStringView s) {
  size_t i = 0;
  while (i < s.size() && IsBlankChar(s[i])) ++i;
  return s.substr(i);
}

inline WStringView TrimRight(WStringView s) {
  size_t n = s.size();
  while (n > 0 && IsBlankChar(s[n - 1])) --n;
  return s.substr(0, n);
}

inline WStringView Trim(WStringView s) { return TrimRight(TrimLeft(s)); }

inline void TrimLeftInPlace(WString& s) {
  const size_t lead = s.size() - TrimLeft(s).size();
  if (lead > 0) s.erase(0, lead);
}

inline void TrimInPlace(WString& s) {
  size_t n = s.size();
  while (n > 0 && IsBlankChar(s[n - 1])) --n;
  s.resize(n);
  TrimLeftInPlace(s);
}

// Script, style, comment, processing-instruction and CDATA nodes: their
// Content is not document text.
inline bool IsRawNode(const THtNode& node, TTagId id) {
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

// Script and style elements write their Content raw. The builder marks them
// by NodeType, which also holds for a tag that kept its case ("SCRIPT" read
// case-sensitively), whose content would otherwise be lost.
inline bool IsRawElement(const THtNode& node, TTagId id) {
  return id == tiScript || id == tiStyle || node.NodeType == THtmlTokenKind::tkScript ||
         node.NodeType == THtmlTokenKind::tkStyle;
}

// The name written for a tag: "xbody" is written as "body".
inline WStringView WrittenTag(const THtNode& node, TTagId id) {
  return id == tiXbody ? WStringView(u"body") : WStringView(node.Tag);
}

// Comments and processing instructions, tagged or not.
inline bool WriteMarkupNode(const THtNode& node, TFastString& out) {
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
inline bool IsTaggedMarkup(const THtNode& node) {
  return (node.NodeType == THtmlTokenKind::tkComment || node.NodeType == THtmlTokenKind::tkProcessing) &&
         !HasChildren(node) && (!node.Attributes || node.Attributes->Count() == 0);
}

inline void WriteAttributes(const THtNode& node, TTagId id, TFastString& out) {
  if (!node.Attributes) return;
  if (id == tiMeta && AsciiEqualsIgnoreCase<WChar>(node.Attributes->GetValue(u"http-equiv"), u"content-type")) {
    out.Add(" http-equiv=\"Content-Type\" content=\"");
    if (!out.Charset.empty())
      out.Add("text/html; charset=").Add(Utf8ToWide(out.Charset)).AddChar(u'"');
    else
      out.Add("text/html;\"");
    return;
  }
  // The short form names the encoding the text is written in, as the long
  // form does.
  int charset = -1;
  if (id == tiMeta && !out.Charset.empty() && node.Attributes->Find(u"charset", charset)) {
    THtAttributes written(*node.Attributes);
    written.SetValueByIndex(charset, Utf8ToWide(out.Charset));
    written.WriteHTML(out);
    return;
  }
  node.Attributes->WriteHTML(out);
}

inline void WriteEmptyElement(const THtNode& node, const TTagInfo& t, TFastString& out) {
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
inline constexpr int kMaxWriterNesting = 2048;

inline thread_local int tWriterNesting = 0;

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
inline THtmlNode* LeafHtml(THtNode& node) { return HasChildren(node) ? nullptr : AsHtml(node); }

// Walks the subtree of Top without recursion: Head(node) writes a node up to
// its children and tells whether they follow; Tail(node) ends a node whose
// children were written.
template <class Head, class Tail>
inline void WalkIteratively(THtNode& top, Head&& head, Tail&& tail) {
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

// A writer that streams a subtree into a builder, from Head (writes a node up
// to its children; true when they follow) and Tail (ends a node whose
// children were written). Write(node) is the writer applied to any node: an
// HTML node through its own class's operation (Own::Call, a plain virtual
// call), any other node with Of; Of(node) writes the node with the plain
// algorithm and each child through Write. Below the nesting bound Write goes
// on without recursion.
template <bool (*Head)(THtNode&, TFastString&), void (*Tail)(THtNode&, TFastString&), class Own>
struct TStreamWriter {
  static void Write(THtNode& node, TFastString& out) {
    if (TNestingGuard::TooDeep()) return Iteratively(node, out);
    TNestingGuard guard;
    if (THtmlNode* html = AsHtml(node))
      Own::Call(*html, out);
    else
      Of(node, out);
  }

  static void Of(THtNode& node, TFastString& out) {
    if (!Head(node, out)) return;
    for (THtNode* child : *node.Nodes)
      if (child) Write(*child, out);
    Tail(node, out);
  }

  static void Iteratively(THtNode& top, TFastString& out) {
    WalkIteratively(
        top,
        [&out](THtNode& node) {
          if (THtmlNode* html = LeafHtml(node)) {
            Own::Call(*html, out);
            return false;
          }
          return Head(node, out);
        },
        [&out](THtNode& node) { Tail(node, out); });
  }
};

}  // namespace ht::htmlwriter
