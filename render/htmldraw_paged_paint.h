// Paged output paints a long document one page slice at a time, and a view
// repaints one window of it; the walk of a flow then covers only the lines
// the slice or window shows, so that painting stays proportional to what
// is shown, not to the document's lines.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace ht {

class TFlow;
class THtCanvas;
class THtLineBlock;

// Narrows a walk of Flow (whose origin in canvas coordinates is its X and
// Y) to the lines that Canvas's update area may show: First becomes the
// first block of the first such line and LastLine the index of the last.
// Leaves both as they are for short flows, flows laid out in columns and
// canvases that rotate or mirror.
void VisibleLineRange(TFlow& Flow, const THtCanvas& Canvas, THtLineBlock*& First, int32_t& LastLine);

// Appends the blocks of Flow that may paint away from their own line to
// Far, in chain order: positioned and transformed boxes, floats, boxes with
// shadows or outlines, and boxes with out-of-flow content inside.
// MarkPainted: every box of the flow is marked as having been through a
// paint pass, as a walk of the whole flow would mark it (hit testing finds
// only such boxes).
void CollectFarBlocks(TFlow& Flow, std::vector<THtLineBlock*>& Far, bool MarkPainted = false);

// The state of one paged recording, shared by the walks of all its page
// slices: for each flow holding out-of-flow content, the blocks that may
// paint away from their own line (positioned boxes, floats, and boxes with
// such content inside). A walk narrowed to the slice's lines still visits
// these, so a box placed far from where it stands in the text is painted
// on its page. Each flow is scanned once per recording.
class THtPagedWalk {
 public:
  // The blocks of Flow that may paint away from their line, in chain order.
  const std::vector<THtLineBlock*>& FarBlocks(TFlow& Flow);

 private:
  std::unordered_map<const TFlow*, std::vector<THtLineBlock*>> Far;
};

}  // namespace ht
