// The benchmark corpus as one document laid out by the Qt canvas, with its
// visible text grouped by the block whose flow it joins; shared by the
// text-flow and line-breaking benchmarks.
#pragma once

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/htutils_base.h"
#include "bench/canvas/qt_application.h"
#include "css/htmlcss_defaults.h"
#include "document/htmldraw_document.h"
#include "document/htmldraw_global.h"
#include "platform/htcanvas_qt.h"
#include "render/htmldraw_text.h"

namespace htbench {

using namespace ht;

// The Qt application and the engine, started once per program.
inline void EnsureEngine() {
  static const bool ready = [] {
    ht::bench::EnsureApplication();
    HtInitialize(nullptr, {&HtCssUnit(), &HtDocumentUnit()});
    HtInitializePlatformCanvas();
    return true;
  }();
  (void)ready;
}

// The corpus as one document, and its visible text grouped by the block
// whose flow it joins.
struct TCorpusLayout {
  std::unique_ptr<THtDocument> Doc;
  std::vector<std::pair<TElement*, std::vector<TTextElement*>>> Blocks;
  int64_t Texts = 0;
  int64_t Units = 0;

  explicit TCorpusLayout(const std::string& Html) {
    Doc = std::make_unique<THtDocument>(&HtCanvasLazarusClass(), true);
    Doc->Parse(Utf8ToWide(Html));
    std::vector<TElement*> order;
    std::unordered_map<TElement*, size_t> index;
    for (THtNode* n = Doc->GetNextNode(); n; n = n->GetNextNode()) {
      auto* t = dynamic_cast<TTextElement*>(n);
      auto* owner = t ? dynamic_cast<TElement*>(t->ContainingBlock) : nullptr;
      if (!owner || !owner->IsVisible() || !t->GetParentElement()->IsVisible()) continue;
      auto [it, added] = index.emplace(owner, Blocks.size());
      if (added) Blocks.emplace_back(owner, std::vector<TTextElement*>{});
      Blocks[it->second].second.push_back(t);
      ++Texts;
      Units += int64_t(t->Content.size());
    }
  }
  // One horizontal pass over every block, its runs built and measured again.
  int64_t Pass() {
    int64_t runs = 0;
    for (auto& [owner, texts] : Blocks) {
      TFlow& flow = owner->EnsureFlow();
      flow.Reset();
      for (TTextElement* t : texts) {
        t->TextFlags &= ~TTextElement::tfDisplayText;
        t->LayoutElement();
        runs += t->Runs.Count();
      }
      flow.Finish();
      benchmark::DoNotOptimize(flow.MaxContentWidth);
    }
    return runs;
  }
};

}  // namespace htbench
