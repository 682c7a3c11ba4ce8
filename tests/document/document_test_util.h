// A document on the base canvas class, for the document tests.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "canvas/htcanvas_contract.h"
#include "css/htmlcss_defaults.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_global.h"

namespace ht::doctest {

inline std::unique_ptr<THtDocument> NewDocument() {
  return std::make_unique<THtDocument>(&THtCanvasClass::Base());
}

// Suites that style documents: the cascade needs the CSS engine's property
// table, and documents their unit's caches.
class StyledDocumentTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit()}); }
  static void TearDownTestSuite() { HtFinalize(); }
};

// The element whose id is Id, or null.
inline TElement* ById(THtDocument& Doc, const char16_t* Id) {
  for (THtNode* n = Doc.GetNextNode(); n; n = n->GetNextNode())
    if (auto* e = dynamic_cast<TElement*>(n); e && !e->IsTextNode() && e->GetId() == Id) return e;
  return nullptr;
}

// The scroll extent found by the document's one walk down, and the one
// every visible element gives when asked alone (ExtendScrollExtent): the
// walk must reach what each element reaches.
struct TExtentsBothWays {
  float WalkWidth, WalkHeight, EachWidth, EachHeight;
};
inline TExtentsBothWays ExtentsBothWays(THtDocument& Doc) {
  Doc.ContentExtentWidth = Doc.ContentExtentHeight = 0;
  Doc.ExtendScrollExtents();
  TExtentsBothWays r{Doc.ContentExtentWidth, Doc.ContentExtentHeight, 0, 0};
  Doc.ContentExtentWidth = Doc.ContentExtentHeight = 0;
  const auto each = [](auto& Self, TElement& E) -> void {
    for (int32_t i = 0, n = E.GetCount(); i < n; ++i) {
      TElement* c = E.GetChildElement(i);
      if (!c || c->IsTextNode() || !c->GetStyle() || c->GetStyle()->Display == TDisplayStyle::dsNone) continue;
      if (c->IsVisible()) c->ExtendScrollExtent();
      Self(Self, *c);
    }
  };
  each(each, Doc);
  r.EachWidth = Doc.ContentExtentWidth;
  r.EachHeight = Doc.ContentExtentHeight;
  return r;
}

// The first element with Tag, in document order.
inline TElement* Find(THtDocument& Doc, const char16_t* Tag) { return static_cast<TElement*>(Doc.FindElement(Tag)); }

// Marks Element (and its subtree) visible and gives it a line block, as
// layout would.
inline void LayOut(TElement* Element, TDisplayStyle Display) {
  Element->Flags |= NodeFlagMask(nfVisible);
  if (!Element->IsTextNode()) Element->Style->Display = Display;
  Element->LineBlocks.push_back(std::make_unique<THtLineBlock>());
}

}  // namespace ht::doctest
