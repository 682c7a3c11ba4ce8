// Documents with the table classes registered, laid out at a viewport.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/htutils_strings.h"
#include "canvas/htcanvas_contract.h"
#include "css/htmlcss_defaults.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_global.h"
#include "tables/httables.h"

namespace ht::tabletest {

class TableTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit(), &HtTablesUnit()}); }
  static void TearDownTestSuite() { HtFinalize(); }

  // Parses and styles Html on the base canvas (and lays it out at Width x
  // Height unless Width is 0).
  THtDocument& Load(const std::string& Html, int Width = 800, int Height = 600) {
    Doc = std::make_unique<THtDocument>(&THtCanvasClass::Base());
    Doc->Parse(Utf8ToWide(Html));
    Doc->UpdateStyles();
    if (Width > 0) Doc->LayoutSize(Width, Height);
    return *Doc;
  }
  TElement* ById(const std::string& Id) {
    for (TElement* e = Doc->NextElement(); e; e = e->NextElement())
      if (!e->IsTextNode() && WideToUtf8(e->GetId()) == Id) return e;
    return nullptr;
  }
  template <class T>
  T* As(const std::string& Id) {
    return dynamic_cast<T*>(ById(Id));
  }
  TTableElement* Table(const std::string& Id = "t") { return As<TTableElement>(Id); }
  // The border box in document coordinates.
  TRectF Box(const std::string& Id) {
    TElement* e = ById(Id);
    EXPECT_NE(e, nullptr) << Id;
    if (!e) return {};
    TRectF b;
    e->GetBorderBoxRect(b);
    const float x = e->GetRealLeft(), y = e->GetRealTop();
    return {b.Left + x, b.Top + y, b.Right + x, b.Bottom + y};
  }

  std::unique_ptr<THtDocument> Doc;
};

}  // namespace ht::tabletest
