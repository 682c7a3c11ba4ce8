// The frame of a GIF image: reading and writing its descriptor, colour
// table and image data, geometry, palettes and copies.
#include <algorithm>
#include <cstring>

#include "convert/htgif.h"
#include "convert/htgif_bitmap.h"
#include "convert/htgif_ext.h"
#include "convert/htgif_lzw.h"

namespace ht {

namespace {

// Rows in display order into the order of the four interlace passes.
void GifInterlace(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height) {
  // First row and row distance of each pass. For 10 rows the output order is 0, 8, then 4, then 2,
  // 6, then 1, 3, 5, 7, 9; GifDeinterlace reverses it.
  static constexpr int32_t kStart[4] = {0, 4, 2, 1};
  static constexpr int32_t kStep[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    for (int32_t row = kStart[pass]; row < height; row += kStep[pass]) {
      std::memcpy(dst, src + size_t(row) * size_t(width), size_t(width));
      dst += width;
    }
  }
}

}  // namespace

THtGIFFrame::THtGIFFrame(THtGifImage& image) : THtGIFPart(&image), ColorTable(*this) {
  Descriptor[0] = ',';
}

THtGIFFrame::~THtGIFFrame() {
  // The extensions look at their frame while they are destroyed.
  ClearExtensions();
}

void THtGIFFrame::Clear() {
  Pixels.clear();
  Pixels.shrink_to_fit();
  Descriptor.fill(0);
  Descriptor[0] = ',';
  ColorTable.Clear();
  ClearExtensions();
  bitmap_.reset();
  palette_.reset();
}

// Extensions go one at a time from the back, while the frame's members are still valid for the
// graphic control's destructor.
void THtGIFFrame::ClearExtensions() {
  while (!Extensions.empty()) Extensions.pop_back();
  gce_ = nullptr;
}

void THtGIFFrame::AdoptExtension(std::unique_ptr<TGIFExtension> ext) {
  auto* gce = dynamic_cast<TGIFGraphicControlExtension*>(ext.get());
  Extensions.push_back(std::move(ext));
  // The first graphic control adopted is the one in effect; later ones are kept and saved but do
  // not replace it.
  if (gce && !gce_) gce_ = gce;
}

// Destroys the extension, so the caller's pointer is dead afterwards. A pointer that is not in the
// list changes nothing.
void THtGIFFrame::DeleteExtension(TGIFExtension* ext) {
  auto it = std::find_if(Extensions.begin(), Extensions.end(), [&](auto& e) { return e.get() == ext; });
  if (it != Extensions.end()) Extensions.erase(it);
}

void THtGIFFrame::DropCachedBitmap() {
  bitmap_.reset();
}

bool THtGIFFrame::IsTransparent() const {
  return gce_ && gce_->GetTransparent();
}

int32_t THtGIFFrame::Delay() const {
  return gce_ ? gce_->GetDelay() : 0;
}

int32_t THtGIFFrame::Disposal() const {
  return gce_ ? gce_->GetDisposal() : 0;
}

// Returns -1 when no colour is transparent, which no stored index can equal.
int32_t THtGIFFrame::TransparentIndex() const {
  return IsTransparent() ? gce_->GetTransparentColorIndex() : -1;
}

int THtGIFFrame::GetVersion() const {
  return (ColorTable.Sorted || !Extensions.empty()) ? 2 : 1;
}

// Stores four 16-bit values, low byte first, in bytes 1 to 8: a width of 300 puts 0x2C in byte 5
// and 0x01 in byte 6. Higher bits are cut off, so callers check the range before. The flags in
// byte 9 stay.
void THtGIFFrame::SetDescriptor(int32_t left, int32_t top, int32_t width, int32_t height) {
  const int32_t v[4] = {left, top, width, height};
  for (int i = 0; i < 4; ++i) {
    Descriptor[size_t(1 + 2 * i)] = uint8_t(v[i] & 0xFF);
    Descriptor[size_t(2 + 2 * i)] = uint8_t((v[i] >> 8) & 0xFF);
  }
}

void THtGIFFrame::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  if (left < 0 || top < 0 || width < 0 || height < 0 || left + width > 65535 || top + height > 65535)
    HtRaise<EHtGIFException>(gifmsg::sbadsize);
  if (int64_t(width) * height > image_->Limits.MaxFramePixels) HtRaise<EHtGIFException>(gifmsg::simagetoolarge);
  const bool resized = width != Width() || height != Height();
  SetDescriptor(left, top, width, height);
  // A pure move keeps the pixels. A new size discards the old picture and fills the frame with the
  // transparent index, or with 0.
  if (resized) {
    bitmap_.reset();
    const int32_t fill = IsTransparent() ? gce_->GetTransparentColorIndex() : 0;
    Pixels.assign(size_t(width) * size_t(height), uint8_t(fill));
  }
  // The screen only grows: left 10 and width 100 on a screen 80 wide make it 110.
  if (image_->ScreenWidth() < left + width) image_->Header.SetWidth(left + width);
  if (image_->ScreenHeight() < top + height) image_->Header.SetHeight(top + height);
}

// The frame's own table comes before the image's. When both are empty the own one is returned, so
// a caller always gets a table it can add to.
TGIFColorTable& THtGIFFrame::ActiveColorMap() {
  if (ColorTable.Count() > 0) return ColorTable;
  if (image_->Header.ColorTable.Count() > 0) return image_->Header.ColorTable;
  return ColorTable;
}

// Sources in order: the cached bitmap's palette, the stored copy, the frame's colour table, then
// the image's palette, which is not stored here.
TGIFPalette THtGIFFrame::GetPalette() {
  if (bitmap_ && !bitmap_->Palette.empty()) return bitmap_->Palette;
  if (palette_) return *palette_;
  if (ColorTable.Count() > 0) {
    palette_ = ColorTable.Colors;
    return *palette_;
  }
  return image_->GetPalette();
}

void THtGIFFrame::LoadFromStream(TStream& stream) {
  Clear();
  LoadGifExtensions(*this, stream);
  const int32_t next = GifReadByte(stream);
  // The stream may end after the extensions; the frame then keeps them and has no pixels.
  if (next < 0) return;
  stream.Seek(-1, TSeekOrigin::soCurrent);
  // The trailer or a zero byte stays unread for the caller.
  if (next == ';' || next == 0) return;

  GifReadExact(stream, Descriptor.data(), 10);
  // LoadGifExtensions also stops at bytes it does not know, so the separator has to be checked
  // here.
  if (Descriptor[0] != ',') HtRaise<EHtGIFException>(gifmsg::sinvaliddata);
  int32_t left = Left(), top = Top(), width = Width(), height = Height();
  if (left + width > 65535 || top + height > 65535) HtRaise<EHtGIFException>(gifmsg::sbadsize);
  // A frame without width or height takes the screen's size, and the sums are checked again
  // because the offsets now meet other sizes.
  if (width == 0 || height == 0) {
    width = image_->ScreenWidth();
    height = image_->ScreenHeight();
    if (left + width > 65535 || top + height > 65535) HtRaise<EHtGIFException>(gifmsg::sbadsize);
    SetDescriptor(left, top, width, height);
  }
  if (Flags() & 0x80) {
    // The low three flag bits give the table size: 0 means 2 colours and 7 means 256.
    ColorTable.LoadFromStream(stream, 2 << (Flags() & 7));
  }
  DecodeImageData(stream);
  if (!IsEmpty()) {
    if (image_->ScreenWidth() < left + width) image_->Header.SetWidth(left + width);
    if (image_->ScreenHeight() < top + height) image_->Header.SetHeight(top + height);
  }
}

void THtGIFFrame::DecodeImageData(TStream& stream) {
  const int32_t minCodeSize = GifReadByte(stream);
  if (minCodeSize < 0) return;
  // The image data is dropped, but the stream moves past it, so reading can go on with the next
  // block.
  if (minCodeSize > 12) {
    SkipGifSubBlocks(stream);
    return;
  }
  const int32_t width = Width(), height = Height();
  const TGifLimits& limits = image_->Limits;
  const int64_t count = int64_t(width) * height;
  // Checked before any pixel memory is allocated. DecodedPixels adds up over the image's frames,
  // so many medium frames meet the total limit as one huge frame would.
  if (width > limits.MaxSide || height > limits.MaxSide || count > limits.MaxFramePixels ||
      image_->DecodedPixels + count > limits.MaxTotalPixels)
    HtRaise<EHtGIFException>(gifmsg::simagetoolarge);

  // The compressed bytes first: the pixels are sized by what they can yield.
  TGifDataSpans data;
  // For a memory stream the spans point into its memory, which must stay unchanged until decoding
  // is done.
  ReadGifSubBlocks(stream, data);
  if (count == 0) return;
  // Pixels the data does not reach keep the fill value.
  const uint8_t fill = uint8_t(IsTransparent() ? gce_->GetTransparentColorIndex() : 0);
  image_->DecodedPixels += count;
  // Counts the pixels the data did not supply, summed over the image's frames: a 100 by 100 frame
  // with 4000 decoded pixels adds 6000. This bounds files whose little data claims large frames.
  auto checkFill = [&](int64_t decoded) {
    image_->FillPixels += count - decoded;
    if (image_->FillPixels > limits.MaxFillPixels) HtRaise<EHtGIFException>(gifmsg::simagetoolarge);
  };
  if (IsInterlaced()) {
    std::vector<uint8_t> passes;
    checkFill(GifLzwDecode(data, minCodeSize, count, passes));
    // The tail is filled while still in pass order, so data that ends early leaves gaps spread
    // over the rows of the later passes.
    passes.resize(size_t(count), fill);
    Pixels.resize(size_t(count));
    GifDeinterlace(passes.data(), Pixels.data(), width, height);
  } else {
    checkFill(GifLzwDecode(data, minCodeSize, count, Pixels));
    Pixels.resize(size_t(count), fill);
    // The decoder's room for a string beyond the pixels (4 KB) would
    // outweigh a small frame many times: a file of many tiny frames would
    // keep 4 KB a pixel.
    if (Pixels.capacity() > 2 * Pixels.size()) Pixels.shrink_to_fit();
  }
}

void THtGIFFrame::PrepareFlags() {
  // Keeps only bits 6 (interlace) and 4, and derives the others from the table. An interlaced
  // frame with a sorted table of 8 bits per pixel gets 0xE7.
  uint8_t flags = Descriptor[9] & 0x50;
  if (ColorTable.Count() > 0) {
    flags |= 0x80;
    if (ColorTable.Sorted) flags |= 0x20;
    flags |= uint8_t((ColorTable.BitsPerPixel() - 1) & 7);
  }
  Descriptor[9] = flags;
}

void THtGIFFrame::SaveToStream(TStream& stream) {
  // Extensions are written even for a frame without pixels, matching the load that accepts them
  // with no descriptor after them.
  for (auto& ext : Extensions) ext->SaveToStream(stream);
  if (IsEmpty()) return;
  // Pixels is open to callers: a buffer of the wrong size is refused
  // rather than read past its end.
  if (Pixels.size() != size_t(Width()) * size_t(Height())) HtRaise<EHtGIFException>(gifmsg::sbadsize);
  // Must come before the descriptor is written, so that its flags match the table that follows.
  PrepareFlags();
  stream.WriteBuffer(Descriptor.data(), 10);
  ColorTable.SaveToStream(stream);
  int32_t bits, colorCount;
  if (ColorTable.Count() > 0) {
    bits = ColorTable.BitsPerPixel();
    // The encoder refuses pixels at or above this count. With an own table of 5 entries, index 5
    // raises an error; without one, every index that fits the image's bits passes.
    colorCount = ColorTable.Count();
  } else {
    bits = image_->GetBitsPerPixel();
    colorCount = 1 << bits;
  }
  // The pixels are kept in display order; an interlaced frame writes its
  // rows in pass order so that the flag and the data agree.
  const uint8_t* data = Pixels.data();
  std::vector<uint8_t> passes;
  if (IsInterlaced()) {
    passes.resize(Pixels.size());
    GifInterlace(Pixels.data(), passes.data(), Width(), Height());
    data = passes.data();
  }
  TLZWEncoder encoder;
  encoder.Compress(stream, bits, Width(), Height(), data, colorCount);
}

void THtGIFFrame::Assign(const THtGIFFrame* source) {
  if (source == this) return;
  Clear();
  // A null or empty source leaves this frame cleared.
  if (!source || source->IsEmpty()) return;
  auto& src = const_cast<THtGIFFrame&>(*source);
  Descriptor = src.Descriptor;
  Pixels = src.Pixels;
  // Copies the table in effect, so a frame that relied on its image's colours keeps them in
  // another image. The copied flag byte may not match this table until PrepareFlags runs on
  // saving.
  ColorTable.Assign(src.ActiveColorMap());
  TMemoryStream buffer;
  for (auto& ext : src.Extensions) ext->SaveToStream(buffer);
  buffer.SetPosition(0);
  // Each extension refers to its own frame, so new objects are built for this one from the saved
  // bytes instead of sharing the source's.
  LoadGifExtensions(*this, buffer);
  if (src.bitmap_) bitmap_ = std::make_unique<TGifBitmap>(*src.bitmap_);
  if (image_->ScreenWidth() < Left() + Width()) image_->Header.SetWidth(Left() + Width());
  if (image_->ScreenHeight() < Top() + Height()) image_->Header.SetHeight(Top() + Height());
}

}  // namespace ht
