/*
 * Stores GIF pixels as bitmaps and converts between bitmaps and frames. For a true-colour source,
 * THtGIFFrame::Assign calls ReduceColors, which in octree mode feeds the pixels to the quantiser,
 * takes its leaves as the palette and lets a ditherer choose an index for each pixel through the
 * cached lookup. Indexed sources skip that step and are copied. GetBitmap goes the other way and
 * keeps the bitmap it builds in the frame. A ditherer holds a reference to its lookup, so the
 * lookup has to outlive it, and Start has to come before the first row.
 */
#include "convert/htgif_bitmap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "convert/htgif_ext.h"

namespace ht {

// ---------------------------------------------------------------------------
// Bitmap
// ---------------------------------------------------------------------------

int32_t TGifBitmap::BytesPerPixelOf(uint8_t format) {
  // Formats 1 and 2 also take the default of 4 bytes, so a 1 bit row is longer than its bits need.
  // Code that walks rows has to use GetScanLine rather than compute a packed stride.
  switch (format) {
    case 3: return 1;
    case 5: return 2;
    case 6: return 3;
    default: return 4;
  }
}

int32_t TGifBitmap::RowBytes() const {
  return std::abs(Width) * BytesPerPixelOf(PixelFormat);
}

void TGifBitmap::Resize() {
  // Negative sizes count by their magnitude. Growing appends zero bytes and shrinking cuts the
  // tail, but nothing is rearranged, so after a change of width the old bytes fall into different
  // rows.
  const int64_t bytes = int64_t(std::abs(int64_t(Width))) * std::abs(int64_t(Height)) * BytesPerPixelOf(PixelFormat);
  if (bytes > kMaxBytes) HtRaise<EHtGIFException>(gifmsg::sbaddimension);
  Data.resize(size_t(bytes));
}

void TGifBitmap::SetWidth(int32_t w) {
  Width = w == INT32_MIN ? 0 : w;
  Resize();
}

void TGifBitmap::SetHeight(int32_t h) {
  Height = h == INT32_MIN ? 0 : h;
  Resize();
}

void TGifBitmap::SetSize(int32_t w, int32_t h) {
  // INT32_MIN has no positive counterpart, so std::abs could not handle it; it becomes 0. Both
  // sizes are set before the single Resize, so a mix of old and new sizes is never checked against
  // the limit.
  Width = w == INT32_MIN ? 0 : w;
  Height = h == INT32_MIN ? 0 : h;
  Resize();
}

void TGifBitmap::SetPixelFormat(uint8_t format) {
  if (format == PixelFormat) return;
  PixelFormat = format;
  Resize();
}

uint32_t TGifBitmap::GetTransparentColor() const {
  if (Transparent && TransparentIndex >= 0 && size_t(TransparentIndex) < Palette.size())
    return GifColorWord(Palette[size_t(TransparentIndex)]);
  return TransparentColor;
}

void TGifBitmap::Assign(const TGifBitmap& source) {
  if (&source == this) return;
  Data = source.Data;
  Width = source.Width;
  Height = source.Height;
  Palette = source.Palette;
  PixelFormat = source.PixelFormat;
}

// ---------------------------------------------------------------------------
// Nearest colour and ditherers
// ---------------------------------------------------------------------------

namespace {

// Gives a 16-bit key, matching the 65536 cache slots, with blue in the high bits. Red 255, green
// 128, blue 0 gives 32 << 5 | 31 = 1055.
inline uint32_t Key565(uint8_t r, uint8_t g, uint8_t b) {
  return uint32_t(b >> 3) << 11 | uint32_t(g >> 2) << 5 | uint32_t(r >> 3);
}

}  // namespace

TFastColorLookup::TFastColorLookup(const TGIFPalette& palette)
    : palette_(palette.begin(), palette.begin() + ptrdiff_t(std::min<size_t>(palette.size(), 256))),
      cache_(65536, 0xFFFF) {
  for (size_t i = 0; i < palette_.size(); ++i) {
    // Seeding makes a palette colour find its own entry without a search. When two entries share a
    // key, the lower index keeps the slot. Indexes stay below 256, so 0xFFFF can mark an empty
    // slot.
    uint16_t& slot = cache_[Key565(palette_[i].R, palette_[i].G, palette_[i].B)];
    if (slot == 0xFFFF) slot = uint16_t(i);
  }
}

int32_t TFastColorLookup::LookupColor(uint8_t r, uint8_t g, uint8_t b, uint8_t* pixel) {
  if (palette_.empty()) return 0;
  uint16_t& slot = cache_[Key565(r, g, b)];
  if (slot == 0xFFFF) {
    // The start value 196608 exceeds the largest possible distance, 3 * 255 * 255 = 195075, so
    // some entry always wins, and ties go to the lower index. The answer is stored for the whole
    // key, so later colours with the same key get it even if another entry is slightly nearer.
    int32_t best = 0x30000, index = 0;
    for (size_t i = 0; i < palette_.size(); ++i) {
      const int32_t dr = int32_t(palette_[i].R) - r, dg = int32_t(palette_[i].G) - g, db = int32_t(palette_[i].B) - b;
      const int32_t d = dr * dr + dg * dg + db * db;
      if (d < best) {
        best = d;
        index = int32_t(i);
      }
    }
    slot = uint16_t(index);
  }
  const TGIFRGB& c = palette_[slot];
  pixel[0] = c.B;
  pixel[1] = c.G;
  pixel[2] = c.R;
  return slot;
}

void TDitherEngine::Start() {
  Direction = 1;
  Column = 0;
}

int32_t TDitherEngine::Dither(uint8_t* pixel) {
  const int32_t index = lookup_.LookupColor(pixel[2], pixel[1], pixel[0], pixel);
  Column += Direction;
  return index;
}

void TDitherEngine::NextLine() {
  // Column has run one past the row's end by now, so it is set again for the reversed direction: a
  // row of 5 ends at 5 and the next starts at 4.
  Direction = -Direction;
  Column = Direction > 0 ? 0 : Width - 1;
}

TFloydSteinbergDitherer::TFloydSteinbergDitherer(int32_t width, TFastColorLookup& lookup)
    : TDitherEngine(width, lookup) {
  // The two extra entries take the writes that fall just outside the row, at index 0 going right
  // and at width + 1 going left.
  for (auto& row : rows_) row.assign(size_t(std::max(width, 0)) + 2, 0);
}

// Passes errors below 16 unchanged, halves the growth up to 48 and then stays at 32, keeping the
// sign: 10 stays 10, 30 becomes 23, 100 becomes 32.
int32_t TFloydSteinbergDitherer::LimitError(int32_t e) {
  const int32_t a = std::abs(e);
  const int32_t limited = a < 16 ? a : a < 48 ? 16 + (a - 16) / 2 : 32;
  return e < 0 ? -limited : limited;
}

void TFloydSteinbergDitherer::Start() {
  TDitherEngine::Start();
  for (auto& row : rows_) std::fill(row.begin(), row.end(), 0);
  current_.fill(0);
  carried0_.fill(0);
  carried1_.fill(0);
}

int32_t TFloydSteinbergDitherer::Dither(uint8_t* pixel) {
  // Channels in the order red, green, blue; the pixel bytes are blue, green, red.
  const size_t readAt = size_t(Column + 1);
  // One buffer per channel serves both rows. The entry for the current column is read from the row
  // above, while the write goes to the column just passed, whose old value is no longer needed.
  const size_t writeAt = size_t(Column + 1 - Direction);
  int32_t v[3];
  for (int c = 0; c < 3; ++c) {
    // Errors are held in sixteenths, and adding 8 rounds positive sums. If the pixel before left
    // an error of 16 and none came from above, (112 + 8) / 16 adds 7.
    const int32_t sum = rows_[size_t(c)][readAt] + current_[size_t(c)] + 8;
    v[c] = std::clamp(LimitError(sum / 16) + pixel[2 - c], 0, 255);
  }
  const int32_t index = lookup_.LookupColor(uint8_t(v[0]), uint8_t(v[1]), uint8_t(v[2]), pixel);
  Column += Direction;
  for (int c = 0; c < 3; ++c) {
    const size_t i = size_t(c);
    const int32_t e = v[c] - pixel[2 - c];
    // The error for the row below is gathered over three pixels before it is stored. For
    // successive errors a, b and c, the entry under the middle pixel becomes a + 5b + 3c. Updating
    // carried0_ before this write, or carried1_ before carried0_, would mix up the columns.
    rows_[i][writeAt] = carried0_[i] + 3 * e;
    carried0_[i] = carried1_[i] + 5 * e;
    carried1_[i] = e;
    current_[i] = 7 * e;
  }
  return index;
}

void TFloydSteinbergDitherer::NextLine() {
  // The error below the last pixel of the row.
  const size_t at = size_t(Column + 1 - Direction);
  for (size_t c = 0; c < 3; ++c) {
    if (at < rows_[c].size()) rows_[c][at] = carried0_[c];
    current_[c] = carried0_[c] = carried1_[c] = 0;
  }
  TDitherEngine::NextLine();
}

// ---------------------------------------------------------------------------
// Octree quantiser
// ---------------------------------------------------------------------------

struct TColorQuantizer::Node {
  bool IsLeaf = false;
  uint32_t PixelCount = 0;
  uint64_t Red = 0, Green = 0, Blue = 0;
  Node* Next = nullptr;  // in its level's reducible list
  std::array<std::unique_ptr<Node>, 8> Children;
};

TColorQuantizer::TColorQuantizer(int32_t maxColors, int32_t colorBits)
    : maxColors_(std::max(maxColors, 1)), colorBits_(std::clamp(colorBits, 1, 8)) {
  // The level clamp to 8 keeps inner nodes at levels 0 to 7, which fit the eight reducible lists.
  root_.reset(NewNode(0));
}

TColorQuantizer::~TColorQuantizer() = default;

// Returns an owning pointer that the caller must store at once. The reducible lists only refer to
// nodes. Nodes at the deepest level are leaves and count towards the limit; the others go to the
// head of their level's list.
TColorQuantizer::Node* TColorQuantizer::NewNode(int32_t level) {
  auto* node = new Node;  // adopted by its parent's child slot or the root
  if (level == colorBits_) {
    node->IsLeaf = true;
    ++leafCount_;
  } else {
    node->Next = reducible_[size_t(level)];
    reducible_[size_t(level)] = node;
  }
  return node;
}

void TColorQuantizer::AddColor(uint8_t r, uint8_t g, uint8_t b) {
  Node* node = root_.get();
  for (int32_t level = 0; !node->IsLeaf; ++level) {
    const int shift = 7 - level;
    // One bit of each channel, highest first, picks the child. For red 255, green 0, blue 128 the
    // top bits are 1, 0, 1, giving child 5.
    const size_t index = size_t(((r >> shift) & 1) << 2 | ((g >> shift) & 1) << 1 | ((b >> shift) & 1));
    if (!node->Children[index]) node->Children[index].reset(NewNode(level + 1));
    node = node->Children[index].get();
  }
  // The sums have to be updated before any Reduce, which may delete this very leaf after adding
  // its totals to the parent.
  ++node->PixelCount;
  node->Red += r;
  node->Green += g;
  node->Blue += b;
  while (leafCount_ > maxColors_) Reduce();
}

// Folds the newest inner node of the deepest level that has one. Its children are all leaves,
// since an inner child would sit in a deeper list, so adding up one level is enough. Folding three
// children removes two leaves; folding one removes none, which is why AddColor repeats the call.
// At worst the root itself becomes the single leaf.
void TColorQuantizer::Reduce() {
  int32_t level = colorBits_ - 1;
  while (level > 0 && !reducible_[size_t(level)]) --level;
  Node* node = reducible_[size_t(level)];
  if (!node) return;
  reducible_[size_t(level)] = node->Next;
  node->Next = nullptr;
  int32_t children = 0;
  for (auto& child : node->Children) {
    if (!child) continue;
    node->PixelCount += child->PixelCount;
    node->Red += child->Red;
    node->Green += child->Green;
    node->Blue += child->Blue;
    child.reset();
    ++children;
  }
  node->IsLeaf = true;
  leafCount_ -= children - 1;
}

void TColorQuantizer::ProcessImage(const TGifBitmap& bitmap) {
  const int32_t w = std::abs(bitmap.Width), h = std::abs(bitmap.Height);
  const int32_t bpp = TGifBitmap::BytesPerPixelOf(bitmap.PixelFormat);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* p = bitmap.GetScanLine(y);
    for (int32_t x = 0; x < w; ++x, p += bpp) AddColor(p[2], p[1], p[0]);
  }
}

TGIFPalette TColorQuantizer::GetColorTable() const {
  TGIFPalette out;
  auto walk = [&](auto& self, const Node* node) -> void {
    if (node->IsLeaf) {
      // The average is cut to a whole number: reds 10 and 15 give 12.
      const uint32_t n = node->PixelCount;
      out.push_back(n == 0 ? TGIFRGB{}
                           : TGIFRGB{uint8_t(node->Red / n), uint8_t(node->Green / n), uint8_t(node->Blue / n)});
      return;
    }
    for (auto& child : node->Children)
      if (child) self(self, child.get());
  };
  walk(walk, root_.get());
  return out;
}

// ---------------------------------------------------------------------------
// Colour reduction
// ---------------------------------------------------------------------------

std::unique_ptr<TGifBitmap> ReduceColors(const TGifBitmap& bitmap, int32_t mode, int32_t dither,
                                         const TGIFPalette& /*palette*/, int32_t bits) {
  auto result = std::make_unique<TGifBitmap>();
  if (mode == 0) {
    result->Assign(bitmap);
    result->SetPixelFormat(6);
    return result;
  }
  // Dithering overwrites the pixels it reads with the chosen colours, so it works on a copy and
  // leaves the caller's bitmap unchanged.
  TGifBitmap source(bitmap);
  source.SetPixelFormat(6);
  if (mode != 1) return result;
  TColorQuantizer quantizer(1 << std::clamp(bits, 1, 8), 6);
  quantizer.ProcessImage(source);
  const TGIFPalette table = quantizer.GetColorTable();
  // An image without pixels leaves the root childless and the table empty, so the result stays
  // empty too.
  if (table.empty()) return result;

  const int32_t w = std::abs(source.Width), h = std::abs(source.Height);
  TFastColorLookup lookup(table);
  std::unique_ptr<TDitherEngine> ditherer;
  if (dither != 0)
    ditherer = std::make_unique<TFloydSteinbergDitherer>(w, lookup);
  else
    ditherer = std::make_unique<TDitherEngine>(w, lookup);
  result->PixelFormat = 3;
  result->SetSize(w, h);
  result->Palette = table;
  ditherer->Start();
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* src = source.GetScanLine(y);
    uint8_t* dst = result->GetScanLine(y);
    // The ditherer moves Column itself, and every second row runs right to left. The loop
    // therefore tests both ends.
    while (ditherer->Column >= 0 && ditherer->Column < w) {
      const int32_t x = ditherer->Column;
      dst[x] = uint8_t(ditherer->Dither(src + size_t(x) * 3));
    }
    ditherer->NextLine();
  }
  return result;
}

// ---------------------------------------------------------------------------
// Frames and bitmaps
// ---------------------------------------------------------------------------

TGifBitmap& THtGIFFrame::GetBitmap() {
  if (bitmap_) return *bitmap_;
  auto bmp = std::make_unique<TGifBitmap>();
  if (IsEmpty()) {
    bmp->Palette = GetPalette();
    bmp->SetSize(Width(), Height());
  } else {
    bmp->PixelFormat = 3;
    bmp->SetSize(Width(), Height());
    bmp->Palette = GetPalette();
    bmp->Transparent = IsTransparent();
    if (bmp->Transparent) bmp->TransparentIndex = GraphicControlExtension()->GetTransparentColorIndex();
    // Indexes beyond the palette are pulled down to its last entry: with 4 colours, 200 becomes 3.
    // Without a palette the limit is 255 and the indexes stay as they are.
    const uint8_t last = bmp->Palette.empty() ? 255 : uint8_t(bmp->Palette.size() - 1);
    const uint8_t* src = Pixels.data();
    uint8_t* dst = bmp->Data.data();
    for (size_t i = 0, n = std::min(Pixels.size(), bmp->Data.size()); i < n; ++i) dst[i] = std::min(src[i], last);
  }
  bitmap_ = std::move(bmp);
  return *bitmap_;
}

void THtGIFFrame::AssignTo(TGifBitmap& target) {
  target.Assign(GetBitmap());
}

void THtGIFFrame::Assign(const TGifBitmap& source) {
  Clear();
  if (source.IsEmpty()) return;
  const int32_t width = std::abs(source.Width), height = std::abs(source.Height);
  uint8_t format = source.PixelFormat;
  if (format >= 1 && format <= 3) {
    bitmap_ = std::make_unique<TGifBitmap>(source);
  } else {
    bitmap_ = ReduceColors(source, image_->ColorReduction, image_->DitherMode,
                           image_->ColorReduction == 2 ? source.Palette : TGIFPalette{}, image_->ReductionBits);
    // The format now follows the reduced bitmap: 3 from the octree, 6 from mode 0. Modes that
    // yield an empty bitmap end here, before the descriptor and pixels are set.
    format = bitmap_->PixelFormat;
    if (bitmap_->IsEmpty()) return;
  }
  const TGifBitmap& bmp = *bitmap_;
  // GIF stores a frame's width and height in 16 bits, hence the limit of 65535.
  if (int64_t(width) * height > image_->Limits.MaxFramePixels || width > 65535 || height > 65535)
    HtRaise<EHtGIFException>(gifmsg::sbadsize);
  SetDescriptor(0, 0, width, height);
  Pixels.assign(size_t(width) * size_t(height), 0);
  if (format != 1 && format != 2 && format != 3) format = 6;

  if (format == 1) {
    ColorTable.SetColors(bmp.Palette);
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* row = bmp.GetScanLine(y);
      uint8_t* dst = Pixels.data() + size_t(y) * size_t(width);
      // For x = 10 this reads byte 1 and shifts by 5, as the leftmost pixel is the highest bit.
      for (int32_t x = 0; x < width; ++x) dst[x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
    }
  } else if (format == 3) {
    ColorTable.SetColors(bmp.Palette);
    const int32_t count = ColorTable.Count();
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* row = bmp.GetScanLine(y);
      uint8_t* dst = Pixels.data() + size_t(y) * size_t(width);
      // An index outside the table becomes 0. With 256 entries every byte is valid and the
      // comparison is skipped.
      for (int32_t x = 0; x < width; ++x) dst[x] = (count < 256 && row[x] >= count) ? 0 : row[x];
    }
  } else {
    // 24-bit pixels; a ring of the 8 colours seen last spares most searches.
    // Unused slots hold a value no colour has.
    std::array<std::pair<uint32_t, uint8_t>, 8> ring;
    ring.fill({0xFFFFFFFFu, 0});
    int32_t last = 0;
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* row = bmp.GetScanLine(y);
      uint8_t* dst = Pixels.data() + size_t(y) * size_t(width);
      for (int32_t x = 0; x < width; ++x) {
        const uint8_t* p = row + size_t(x) * 3;
        const uint32_t color = uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;
        int32_t found = -1;
        // Searches backwards from the latest hit, where slot + 7 modulo 8 is one step back, so
        // runs of one colour match at the first try.
        for (int32_t k = 0, slot = last; k < 8; ++k, slot = (slot + 7) & 7)
          if (ring[size_t(slot)].first == color) {
            found = ring[size_t(slot)].second;
            last = slot;
            break;
          }
        if (found < 0) {
          found = ColorTable.AddUnique(color);
          last = (last + 1) & 7;
          ring[size_t(last)] = {color, uint8_t(found)};
        }
        dst[x] = uint8_t(found);
      }
    }
  }
  if (format <= 3 && source.Transparent) {
    // The transparent colour is looked up by value because reduction may have renumbered the
    // palette. If the table lacks it, the frame stays opaque.
    const int32_t index = ColorTable.IndexOf(source.GetTransparentColor());
    if (index >= 0) {
      auto& gce = AddExtension<TGIFGraphicControlExtension>();
      // Bit 0 of the packed byte is the GIF transparency flag, and byte 4 holds the index.
      gce.Data[1] |= 1;
      gce.Data[4] = uint8_t(index);
    }
  }
  // The screen only grows to fit the frame and is never made smaller.
  if (image_->ScreenWidth() < width) image_->Header.SetWidth(width);
  if (image_->ScreenHeight() < height) image_->Header.SetHeight(height);
}

}  // namespace ht
