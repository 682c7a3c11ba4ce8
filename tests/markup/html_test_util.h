// Helpers shared by the tests that build HTML trees and read them back.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "markup/htmlpars_node.h"
#include "markup/htmlpars_tree.h"
#include "markup/htmlpars_writer.h"

namespace ht::test {

// Text between UTF-8 (readable in test tables) and UTF-16.
inline std::string U8(WStringView s) { return WideToUtf8(s); }
inline WString W(std::string_view s) { return Utf8ToWide(s); }

inline THtmlNode* Html(THtNode* n) { return dynamic_cast<THtmlNode*>(n); }

// A parentless node with an empty tag, of Cls.
inline std::unique_ptr<THtNode> NewRoot(const THtNodeClass& cls = THtmlNode::ClassInfo()) {
  return THtNode::CreateTag(&cls, u"");
}

inline std::unique_ptr<THtNode> Element(std::u16string_view tag) {
  return THtNode::CreateTag(&THtmlNode::ClassInfo(), tag);
}

// Builds a tree from Source under a parentless root, the way a document
// reads itself, and returns the root.
inline std::unique_ptr<THtNode> Build(const WString& source) {
  auto root = NewRoot();
  Html(root.get())->ParseHTML(source);
  return root;
}
inline std::unique_ptr<THtNode> Build(const std::string& source) { return Build(Utf8ToWide(source)); }

inline std::string Inner(THtNode* n) { return WideToUtf8(Html(n)->GetInnerHTML()); }
inline std::string Outer(THtNode* n) { return WideToUtf8(Html(n)->GetOuterHTML()); }

}  // namespace ht::test
