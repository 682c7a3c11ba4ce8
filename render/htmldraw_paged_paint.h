// Paged output paints a long document one page slice at a time; the walk
// of a flow then covers only the lines the slice shows, so that painting
// all pages stays proportional to the document, not to pages x lines.
#pragma once

#include <cstdint>

namespace ht {

class TFlow;
class THtCanvas;
struct THtLineBlock;

// Narrows a walk of Flow (whose origin in canvas coordinates is its X and
// Y) to the lines that Canvas's update area may show: First becomes the
// first block of the first such line and LastLine the index of the last.
// Leaves both as they are for short flows, flows laid out in columns and
// canvases that rotate or mirror.
void VisibleLineRange(TFlow& Flow, const THtCanvas& Canvas, THtLineBlock*& First, int32_t& LastLine);

}  // namespace ht
