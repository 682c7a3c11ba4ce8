// A fixture for text layout on parsed, styled documents measured by the Qt
// canvas with the Liberation fonts: a fresh document per case, the block
// whose inline content is laid out, and the horizontal pass over it.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "css/htmlcss_defaults.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_global.h"
#include "render/htmldraw_text.h"

namespace ht {

class TextLayoutTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit()}); }
  static void TearDownTestSuite() { HtFinalize(); }

  // Parses Body into a fresh document; Owner is the first element with Tag.
  TElement* Parse(const WString& Body, const char16_t* Tag = u"p") {
    Doc = std::make_unique<THtDocument>(HtDefaultCanvasClass());
    Doc->Parse(u"<html><body>" + Body + u"</body></html>");
    Owner = static_cast<TElement*>(Doc->FindElement(Tag));
    return Owner;
  }
  // The horizontal pass over Owner's inline content (text only).
  void Layout() {
    TFlow& flow = Owner->EnsureFlow();
    flow.Reset();
    for (THtNode* n = Owner->GetNextNode(); n && n->IsDescendantOf(Owner); n = n->GetNextNode())
      if (auto* t = dynamic_cast<TTextElement*>(n); t && t->ContainingBlock == Owner) t->LayoutElement();
    flow.Finish();
  }
  TFlow& Flow() { return *Owner->Flow; }
  TTextElement* FirstText() {
    for (THtNode* n = Owner->GetNextNode(); n; n = n->GetNextNode())
      if (auto* t = dynamic_cast<TTextElement*>(n)) return t;
    return nullptr;
  }

  std::unique_ptr<THtDocument> Doc;
  TElement* Owner = nullptr;
};

}  // namespace ht
