// Elements styled straight from declaration text, with content widths,
// intrinsic sizes and flow lines set by the test instead of by layout, for
// the tests of box sizing, floats, positioning and transforms.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "canvas/htcanvas_contract.h"
#include "css/htmlcss_props.h"
#include "css/htmlcss_sheet.h"
#include "render/htmldraw.h"
#include "tests/render/stub_document.h"

namespace ht::layouttest {

class TSizedElement : public TElement {
  HT_DECLARE_NODE_CLASS(TSizedElement)

 public:
  float MinContent = 0, MaxContent = 0;
  float IntrinsicWidth = 0, IntrinsicHeight = 0;  // none while 0
  bool HasLinks = false;
  TFlowLineLinks Links;

  float GetMinContentWidth() override { return MinContent; }
  float GetMaxContentWidth() override { return MaxContent; }
  bool GetIntrinsicSize(float& Width, float& Height, bool& KeepRatio) override {
    Width = IntrinsicWidth;
    Height = IntrinsicHeight;
    KeepRatio = true;
    return IntrinsicWidth > 0;
  }
  bool GetFlowLineLinks(TFlowLineLinks& L) override {
    if (HasLinks) L = Links;
    return HasLinks;
  }
};

class TLayoutDocument : public TStubServices {
 public:
  TBaseElementStyle* GetBodyStyle() override { return Body ? Body->Style.get() : nullptr; }
  THtCanvas* GetCanvas() override { return Canvas; }
  TElement* Body = nullptr;
  THtCanvas* Canvas = nullptr;
};

class LayoutTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RegisterCSSProperties(); }
  ~LayoutTest() override {
    Doc.Destroying = true;
    Root.reset();
  }

  // The root: display block, content WidthxHeight, both sizes definite.
  TSizedElement* MakeRoot(float Width, float Height) {
    Root = std::make_unique<TSizedElement>();
    Root->SetTag(u"html");
    Style(Root.get(), u"display:block");
    Root->BoxRect = {0, 0, Width, Height};
    Root->ContentWidth = Width;
    Root->ContentHeight = Height;
    Root->Flags |= NodeFlagMask(nfWidthDefinite) | NodeFlagMask(nfHeightDefinite);
    // The root box stands for the page: fixed boxes size against it.
    Doc.LayoutContext.PageContentWidth = Width;
    Doc.LayoutContext.PageContentHeight = Height;
    return Root.get();
  }

  // A child of Parent styled by Decl, with its box metrics loaded.
  TSizedElement* Add(TElement* Parent, const WString& Decl, const char16_t* Tag = u"div") {
    auto* e = static_cast<TSizedElement*>(Parent->AddChild(&TSizedElement::ClassInfo()));
    e->SetTag(Tag);
    Style(e, Decl);
    return e;
  }

  void Style(TElement* E, const WString& Decl) {
    E->Document = &Doc;
    E->CreateStyle();
    if (TElement* p = E->GetParentElement()) E->Style->InheritFrom(*p->Style);
    Sheets.push_back(std::make_unique<TCSSStyleSheet>());
    Sheets.back()->AddCSS(u"x{" + Decl + u"}", 0);
    TCSSWeightList list;
    uint32_t order = 0;
    if (!Sheets.back()->Sections.empty())
      for (TCSSValue* d : Sheets.back()->Sections[0]->ExpandedDeclarations) list.AddValue(0, order++, d);
    E->Style->AssignValues(list, false);
    E->UpdateContainingBlock();
    E->FixupStyle();
    E->UpdateBoxMetrics();
    E->MarginTop = E->Style->GetMarginTop();
    E->MarginBottom = E->Style->GetMarginBottom();
  }

  static float HorzExtras(TElement* E) { return E->GetHorzMarginBorder() + E->GetHorzPadding(); }
  static float VertExtras(TElement* E) { return E->GetVertMarginBorder() + E->GetVertPadding(); }

  TLayoutDocument Doc;
  std::vector<std::unique_ptr<TCSSStyleSheet>> Sheets;
  std::unique_ptr<TSizedElement> Root;
};

}  // namespace ht::layouttest
