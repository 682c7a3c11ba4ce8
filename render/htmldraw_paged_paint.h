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
class THtPagedWalk;

// The rows around the shown lines that a narrowed walk takes in at least:
// boxes and text may paint a little beyond their line (overflow, shadows,
// outlines, small relative offsets).
constexpr float kLineReach = 64;

// Narrows a walk of Flow (whose origin in canvas coordinates is its X and
// Y) to the lines that Canvas's update area may show: First becomes the
// first block of the first such line and LastLine the index of the last.
// Leaves both as they are for short flows (of one line for a paged
// recording) and canvases that rotate or
// mirror, and for flows laid out in columns unless Walk is given: the
// columns of a paged recording are narrowed by the reach of their lines,
// which Walk keeps for the whole recording.
void VisibleLineRange(TFlow& Flow, const THtCanvas& Canvas, THtLineBlock*& First, int32_t& LastLine,
                      THtPagedWalk* Walk = nullptr);

// Appends the blocks of Flow that may paint away from their own line to
// Far, in chain order: positioned and transformed boxes, floats, boxes
// with out-of-flow content inside, and boxes whose shadow, outline or
// relative offset reaches kLineReach or more beyond their line.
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

  // The reach of a flow laid out in columns, whose line tops rise within a
  // column and start again at the next: for each line, the lowest bottom
  // of it and the lines before it, and the highest top of it and the lines
  // after it. Both rise with the index, so the lines a slice shows are
  // found by halving as in a single column.
  struct TLineReach {
    std::vector<float> BottomUpTo;
    std::vector<float> TopFrom;
  };
  const TLineReach& ColumnReach(TFlow& Flow);

 private:
  std::unordered_map<const TFlow*, std::vector<THtLineBlock*>> Far;
  std::unordered_map<const TFlow*, TLineReach> Reach;
};

}  // namespace ht
