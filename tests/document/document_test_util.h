// A document on the base canvas class, for the document tests.
#pragma once

#include <memory>

#include "canvas/htcanvas_contract.h"
#include "document/htmldraw_document.h"

namespace ht::doctest {

inline std::unique_ptr<THtDocument> NewDocument() {
  return std::make_unique<THtDocument>(&THtCanvasClass::Base());
}

// The first element with Tag, in document order.
inline TElement* Find(THtDocument& Doc, const char16_t* Tag) { return static_cast<TElement*>(Doc.FindElement(Tag)); }

// The element whose id is Id, in document order; null when there is none.
inline TElement* ById(THtDocument& Doc, const char16_t* Id) {
  for (THtNode* n = Doc.GetNextNode(); n; n = n->GetNextNode())
    if (auto* e = dynamic_cast<TElement*>(n); e && !e->IsTextNode() && e->GetId() == Id) return e;
  return nullptr;
}

// Marks Element (and its subtree) visible and gives it a line block, as
// layout would.
inline void LayOut(TElement* Element, TDisplayStyle Display) {
  Element->Flags |= uint64_t(1) << nfVisible;
  if (!Element->IsTextNode()) Element->Style->Display = Display;
  Element->LineBlocks.push_back(std::make_unique<THtLineBlock>());
}

}  // namespace ht::doctest
