// A document without a document library for element tests: a root element
// and the least THtDocumentBase needs; tests derive what they observe.
#pragma once

#include "render/htmldraw.h"

namespace ht {

class TStubDocument : public THtDocumentBase {
 public:
  TElement Root;
  TStubDocument() { Root.Document = this; }
  ~TStubDocument() override {
    Destroying = true;
    Root.Nodes.reset();
  }
  TElement* DocumentElement() override { return &Root; }
  int32_t NextNodeNumber() override { return 1; }
  void ElementDestroyed(TElement*) override {}
  void AddUsedClassName(const WString&) override {}
  void UpdateStyles() override {}
  TCSSStyleSheet* GetStyleSheet() override { return nullptr; }
  TBaseElementStyle* GetBodyStyle() override { return nullptr; }
  THtCanvas* GetCanvas() override { return nullptr; }
};

}  // namespace ht
