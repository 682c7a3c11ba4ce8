// The text element: a run of text in the tree, or a line break ("br").
// Layout and painting of text come with the text layout code.
#pragma once

#include "render/htmldraw.h"

namespace ht {

class TTextElement : public TElement {
  HT_DECLARE_NODE_CLASS(TTextElement)

 public:
  bool IsTextNode() override { return true; }
  // Text positions the node contributes: its length.
  int32_t GetTextLength() override { return int32_t(Content.size()); }
  // A "br" element is a line break whose text is a line feed.
  void TakeAttributes(THtmlParser& Parser) override;
};

}  // namespace ht
