// Documents without a document library for element tests. TStubServices
// answers every question of THtDocumentBase the way an empty document does
// (nothing fetched, no canvas, no fonts, transitions dropped); TStubDocument
// adds a root element. Tests derive what they observe.
#pragma once

#include "markup/htmlpars_nodelist.h"
#include "render/htmldraw.h"
#include "render/htmldraw_elemstyle.h"

namespace ht {

class TStubServices : public THtDocumentBase {
 public:
  TElement* DocumentElement() override { return nullptr; }
  int32_t NextNodeNumber() override { return 1; }
  void ElementDestroyed(TElement*) override {}
  void AddUsedClassName(const WString&) override {}
  void UpdateStyles() override {}
  TCSSStyleSheet* GetStyleSheet() override { return nullptr; }
  TBaseElementStyle* GetBodyStyle() override { return nullptr; }
  THtCanvas* GetCanvas() override { return nullptr; }
  void Invalidate(TInvalidateKind) override {}
  WString GetURLContent(const std::string&, TElement*) override { return {}; }
  void AddScript(const WString&, const WString&) override {}
  int64_t CallScriptFunction(TElement*, const WString&, std::span<THtNode* const>) override { return 0; }
  void AddLinkedSheet(const WString&, TElement*) override {}
  // No ticks: a started transition ends at once.
  void AddTransition(std::unique_ptr<TAbstractAnimation> Animation) override {
    if (Animation) HtEndTransitionOf(*Animation);
  }
  void RemoveTransition(TAbstractAnimation*) override {}
  THtImage* GetImage(const WString&, TElement*, bool) override { return nullptr; }
  void AddRunningElement(TElement*) override {}
  const THtCanvasClass* GetCanvasClass() override { return nullptr; }
  THtFontCollection* GetFontCollection() override { return nullptr; }
  float GetZoom() override { return 1; }
  bool GetParam(TElement*, const std::string&, WString&) override { return false; }
  void SetSelectionStart(TElement*, int32_t) override {}
  void SetSelectionEnd(TElement*, int32_t) override {}
  std::unique_ptr<TOverflowData> CreateScrollBox(TElement* Element) override {
    return std::make_unique<TOverflowData>(Element);
  }
  TFlow* GetRootFlow() override { return nullptr; }
};

class TStubDocument : public TStubServices {
 public:
  TElement Root;
  TStubDocument() { Root.Document = this; }
  ~TStubDocument() override {
    Destroying = true;
    Root.Nodes.reset();
  }
  TElement* DocumentElement() override { return &Root; }
};

}  // namespace ht
