#include "render/htmldraw_text.h"

namespace ht {

HT_DEFINE_NODE_CLASS(TTextElement, TElement)

void TTextElement::TakeAttributes(THtmlParser& Parser) {
  TElement::TakeAttributes(Parser);
  if (Tag == u"br") {
    Flags |= uint64_t(1) << nfLineBreak;
    Content.assign(1, u'\n');
  }
}

}  // namespace ht
