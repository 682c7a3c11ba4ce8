// A printer stand-in for the printing tests of the GDI and GDI+ canvases:
// every page is a memory-DC bitmap; documents and orientation changes are
// counted.
#pragma once

#include <memory>
#include <vector>

#include "backends/htcanvasgdi.h"

namespace ht::test {

class TPageSink : public IHtGDIPrinter {
 public:
  TPageSink(int32_t w, int32_t h) : w_(w), h_(h) {}
  void SetTitle(WStringView title) override { Title = WString(title); }
  bool GetLandscape() const override { return landscape_; }
  void SetLandscape(bool value) override { landscape_ = value; }
  void SetCopies(int32_t copies) override { Copies = copies; }
  void BeginDoc() override {
    ++Documents;
    printing_ = true;
    NewPage();
  }
  bool Printing() const override { return printing_; }
  void NewPage() override {
    Pages.push_back(std::make_unique<THtBitmapGP>(landscape_ ? h_ : w_, landscape_ ? w_ : h_, true));
    Pages.back()->FillRect({0, 0, Pages.back()->GetWidth(), Pages.back()->GetHeight()}, 0xFFFFFFFF);
    Landscape.push_back(landscape_);
  }
  void EndDoc() override { printing_ = false; }
  HDC Handle() override { return Pages.back()->DC; }
  TRect ClipRect() override { return {0, 0, Pages.back()->GetWidth(), Pages.back()->GetHeight()}; }
  int32_t ResolutionX() override { return 96; }

  WString Title;
  int32_t Copies = 0, Documents = 0;
  std::vector<std::unique_ptr<THtBitmapGP>> Pages;
  std::vector<bool> Landscape;

 private:
  int32_t w_, h_;
  bool landscape_ = false, printing_ = false;
};

}  // namespace ht::test
