// The HTML tree builder and the writers on arbitrary text. The first byte
// picks how the rest becomes UTF-16 (UTF-8 or one unit per byte), which
// entry point reads it and which writers write the tree: each input runs
// one HTML writer and one text writer, so that an input costs a few passes
// over its text rather than one per writer. A tree deeper than the nesting
// limit allows, or a broken parent link, aborts.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/htutils_strings.h"
#include "markup/htmlpars_node.h"
#include "markup/htmlpars_nodelist.h"
#include "markup/htmlpars_tree.h"
#include "markup/htmlpars_writer.h"

using namespace ht;

namespace {

// Beyond the limit only text, void elements, reopened formatting elements
// and the implied rows and cells of a table can add a few levels.
constexpr int kMaxTreeDepth = kHtmlMaxNestingDepth + 8;

// Extra: depth of the node whose content a setter parsed.
void CheckTree(const THtNode* root, int extra) {
  std::vector<std::pair<const THtNode*, int>> stack{{root, 0}};
  while (!stack.empty()) {
    auto [node, depth] = stack.back();
    stack.pop_back();
    if (depth > kMaxTreeDepth + extra) {
      fprintf(stderr, "tree depth %d\n", depth);
      abort();
    }
    if (!node->Nodes) continue;
    const THtNode* prev = nullptr;
    for (const THtNode* child : *node->Nodes) {
      if (child->Parent != node) abort();
      if (prev && prev->NextSibling != child) abort();
      prev = child;
      stack.push_back({child, depth + 1});
    }
    if (prev && prev->NextSibling) abort();
  }
}

int DepthOf(const THtNode* node) {
  int depth = 0;
  for (; node->Parent; node = node->Parent) ++depth;
  return depth;
}

// Writes the tree with the writers that Choice picks; returns the HTML that
// is read back.
WString WriteSome(THtmlNode& node, uint8_t choice) {
  WString html;
  if (choice & 1) {
    TFastString formatted;
    bool block = false;
    node.WriteFormattedHTML(formatted, 0, block, 2);
    html = formatted.AsText();
  } else {
    // The root has no tag: its outer HTML is its inner HTML.
    html = node.GetOuterHTML();
  }
  switch ((choice >> 1) % 3) {
    case 0: {
      TFastString text;
      node.WriteText(text);
      break;
    }
    case 1:
      (void)node.GetPlainText();
      break;
    default:
      (void)node.GetInnerText();
      break;
  }
  return html;
}

THtmlNode* NewRoot(std::unique_ptr<THtNode>& holder) {
  holder = THtNode::CreateTag(&THtmlNode::ClassInfo(), u"");
  return static_cast<THtmlNode*>(holder.get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Larger inputs than the build declares for this target are skipped.
  if (size == 0 || size > HT_FUZZ_MAX_INPUT) return 0;
  const uint8_t mode = data[0];
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  WString source;
  if (mode & 1) {
    source = Utf8ToWide(bytes);
  } else {
    source.resize(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) source[i] = WChar(static_cast<unsigned char>(bytes[i]));
  }

  std::unique_ptr<THtNode> holder;
  THtmlNode* root = NewRoot(holder);
  int extra = 0;
  switch ((mode >> 1) % 4) {
    case 0:
      root->ParseHTML(source);
      break;
    case 1: {
      // Each parse bounds the depth below the node it fills, so a setter on
      // a deep node may go deeper than one parse of a whole document.
      root->ParseHTML(u"<div><table><tr><td>c</td></tr></table><ul><li>x</ul></div>");
      auto* td = static_cast<THtmlNode*>(root->FindElement(u"td"));
      td->SetInnerHTML(source);
      extra = DepthOf(td);
      auto* li = static_cast<THtmlNode*>(root->FindElement(u"li"));
      extra = std::max(extra, DepthOf(li));
      li->AppendHTML(source);
      break;
    }
    case 2: {
      root->ParseHTML(u"<p>x</p>");
      static_cast<THtmlNode*>(root->GetChild(0))->SetOuterHTML(source);
      break;
    }
    default: {
      // Read with a parser of the caller's own, as a document does.
      THtmlParser parser(source, false);
      SetParserRoot(parser, root, root);
      root->ReadChildren(parser);
      break;
    }
  }
  CheckTree(root, extra);
  const WString html = WriteSome(*root, uint8_t(mode >> 3));
  // What the writer wrote reads back into a bounded tree as well (for every
  // other input: a second parse doubles the cost).
  if (mode & 0x80) {
    std::unique_ptr<THtNode> again;
    NewRoot(again)->ParseHTML(html);
    CheckTree(again.get(), extra);
  }
  return 0;
}
