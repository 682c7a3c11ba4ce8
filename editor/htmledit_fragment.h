// THtmlAnalyzer: an HTML fragment parsed into a detached node tree and
// classified for insertion at the caret (plain text, inline nodes, or
// blocks that split the caret's block). The root never joins the document:
// its children are serialised and parsed into the document.
#pragma once

#include <memory>

#include "base/htutils_base.h"

namespace ht {

class THtNode;
class THtmlNode;

class THtmlAnalyzer {
 public:
  explicit THtmlAnalyzer(const WString& Text);
  // A fragment already parsed: the children of Root (a node of the HTML
  // node class), which becomes the analyzer's root.
  explicit THtmlAnalyzer(std::unique_ptr<THtNode> Root);
  ~THtmlAnalyzer();
  THtmlAnalyzer(const THtmlAnalyzer&) = delete;
  THtmlAnalyzer& operator=(const THtmlAnalyzer&) = delete;

  THtmlNode* Node() const;

  // The 36 block tags of fragments.
  static bool IsBlockTag(WStringView Tag);
  // A block tag inside N (from its first element child, in document order).
  static bool ContainsBlock(THtNode* N);
  static bool IsOrContainsBlock(THtNode* N);
  bool IsSingleBlock() const;
  bool HasBlocks() const;
  // The root holds only text.
  bool IsTextOnly() const;
  // The root when it kept a tag of its own (or has no children), else its
  // first child.
  THtNode* FirstNode() const;
  // The texts before the first and after the last child with a tag.
  WString GetLeadingText() const;
  WString GetTrailingText() const;
  void DeleteLeadingText();
  void DeleteTrailingText();
  // Runs of top-level list items (with blank text between them) go into a
  // new "ul" each (not when the root is a list itself).
  void WrapListItems();
  // A root that is a list gives up its tag and attributes: its items are
  // the fragment.
  void UnwrapRootList();
  // Whether a block of the fragment cannot go into the block at CaretNode.
  bool NeedsBlockSplit(THtNode* CaretNode) const;
  // Bare i, b, u, s, sub, sup and code elements at the top whose tag the
  // caret already stands in are unwrapped.
  void RemoveRedundantFormatting(THtNode* CaretNode);
  // The plain text of the root (for a text-only fragment).
  WString PlainText() const;
  // Moves the children of Child (a child of the root) into the root in its
  // place and removes it.
  void Unwrap(THtNode* Child);
  // Frees the fragment's nodes (once their markup is taken); the root is
  // left empty.
  void Release();

 private:
  // Trailing blank text and a single element child, as the constructors
  // find them.
  void Normalize();
  std::unique_ptr<THtNode> Root;
};

}  // namespace ht
