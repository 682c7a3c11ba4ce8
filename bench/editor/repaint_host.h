// An editor host for the editing benchmarks: it collects what the editor
// asks to repaint, the union of its rectangles or the whole view.
#pragma once

#include <algorithm>

#include "editor/htmledit.h"

namespace ht::bench {

class TRepaintHost : public IHtEditorHost {
 public:
  explicit TRepaintHost(bool Focused = false) : focused_(Focused) {}
  bool HasFocus() override { return focused_; }
  void Invalidate() override { Full = true; }
  void InvalidateRect(const TRect& R) override {
    Damage = Damage.Right > Damage.Left ? TRect{std::min(Damage.Left, R.Left), std::min(Damage.Top, R.Top),
                                                std::max(Damage.Right, R.Right), std::max(Damage.Bottom, R.Bottom)}
                                        : R;
  }
  bool Full = false;
  TRect Damage{};

 private:
  bool focused_;
};

}  // namespace ht::bench
