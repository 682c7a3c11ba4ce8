// Relayout of one block after a change of its inline content: the editor
// types into a paragraph of a large document without a full layout.
#include "document/htmldraw_document.h"

namespace ht {

bool THtDocument::RelayoutBlock(TElement* Block) {
  (void)Block;
  return false;
}

}  // namespace ht
