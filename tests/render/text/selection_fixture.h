// Laid-out and painted fixture pages for the selection, text-content and
// host-query tests: the page is parsed, styled, laid out and painted once
// through the Qt canvas with the Liberation fonts (painting marks the
// elements that point tests accept).
#pragma once

#include <gtest/gtest.h>

#include <QImage>

#include <memory>
#include <string>

#include "css/htmlcss_defaults.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_global.h"
#include "render/htmldraw_text.h"
#include "render/htmldraw_textcontent.h"
#include "tests/platform/page_render.h"

namespace ht {

class SelectionPageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit()}); }
  static void TearDownTestSuite() { HtFinalize(); }

  static constexpr int kWidth = 400, kHeight = 200;

  // Body on a page with 16 px Liberation Sans, laid out and painted.
  THtDocument& Load(const std::string& Body, const std::string& Css = "") {
    Doc = test::LoadPage("<html><head><style>body{margin:8px;font:16px/20px 'Liberation Sans';color:#202020}" + Css +
                         "</style></head><body>" + Body + "</body></html>");
    Picture = test::PaintPage(*Doc, kWidth, kHeight);
    return *Doc;
  }
  // Paints the document again (after the selection changed).
  QImage Repaint() { return Picture = test::PaintPage(*Doc, kWidth, kHeight); }

  // The nth text node (line breaks included) whose content contains Part.
  TTextElement* Text(const WString& Part, int Nth = 0) {
    for (THtNode* n = Doc->GetNextNode(); n; n = n->GetNextNode())
      if (auto* t = dynamic_cast<TTextElement*>(n); t && t->Content.find(Part) != WString::npos && Nth-- == 0)
        return t;
    return nullptr;
  }
  TElement* Id(const char16_t* Id) { return Doc->GetElementById(nullptr, Id); }
  // Selects from (A, OffsetA) to (B, OffsetB).
  void Select(TElement* A, int32_t OffsetA, TElement* B, int32_t OffsetB) {
    ASSERT_NE(A, nullptr);
    ASSERT_NE(B, nullptr);
    Doc->Selection.SetStart(A, OffsetA);
    Doc->Selection.SetEnd(B, OffsetB);
  }

  std::unique_ptr<THtDocument> Doc;
  QImage Picture;
};

}  // namespace ht
