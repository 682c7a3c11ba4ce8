#include "convert/htgif.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "convert/htgif_bitmap.h"
#include "convert/htgif_ext.h"
#include "convert/htgif_lzw.h"

namespace ht {

int32_t GifReadByte(TStream& stream) {
  uint8_t b;
  return stream.Read(&b, 1) == 1 ? b : -1;
}

void GifReadExact(TStream& stream, void* buffer, int64_t count) {
  if (stream.Read(buffer, count) != count) HtRaise<EHtGIFException>(gifmsg::soutofdata);
}

void GifWriteByte(TStream& stream, uint8_t b) {
  stream.WriteBuffer(&b, 1);
}

void THtGIFPart::SaveToStream(TStream&) {
  HtRaise<EAbstractError>("Abstract method called");
}

void THtGIFPart::LoadFromStream(TStream&) {
  HtRaise<EAbstractError>("Abstract method called");
}

// ---------------------------------------------------------------------------
// Colour tables
// ---------------------------------------------------------------------------

void TGIFColorTable::Clear() {
  Colors.clear();
  Sorted = false;
  Changed();
}

void TGIFColorTable::LoadFromStream(TStream& stream, int32_t count) {
  Colors.assign(size_t(count), TGIFRGB{});
  Sorted = false;
  GifReadExact(stream, Colors.data(), int64_t(count) * 3);
  Changed();
}

void TGIFColorTable::SaveToStream(TStream& stream) const {
  if (Colors.empty()) return;
  TGIFPalette out = Colors;
  out.resize(size_t(1) << BitsPerPixel());
  stream.WriteBuffer(out.data(), int64_t(out.size()) * 3);
}

int32_t TGIFColorTable::IndexOf(uint32_t color) const {
  const TGIFRGB c = GifColorEntry(color);
  for (size_t i = 0; i < Colors.size(); ++i)
    if (Colors[i] == c) return int32_t(i);
  return -1;
}

int32_t TGIFColorTable::Add(uint32_t color) {
  if (Colors.size() >= 256) HtRaise<EHtGIFException>(gifmsg::stoomanycolors);
  Colors.push_back(GifColorEntry(color));
  Sorted = false;
  Changed();
  return Count() - 1;
}

int32_t TGIFColorTable::AddUnique(uint32_t color) {
  int32_t i = IndexOf(color);
  return i >= 0 ? i : Add(color);
}

void TGIFColorTable::SetColor(int32_t index, uint32_t color) {
  if (index < 0 || index >= Count()) HtRaise<EHtGIFException>(gifmsg::sbadcolorindex);
  Colors[size_t(index)] = GifColorEntry(color);
  Changed();
}

uint32_t TGIFColorTable::GetColor(int32_t index) const {
  if (index < 0 || index >= Count()) HtRaise<EHtGIFException>(gifmsg::sbadcolorindex);
  return GifColorWord(Colors[size_t(index)]);
}

void TGIFColorTable::SetColors(const TGIFPalette& palette) {
  if (palette.size() > 256) HtRaise<EHtGIFException>(gifmsg::stoomanycolors);
  Colors = palette;
  Sorted = false;
  Changed();
}

int32_t TGIFColorTable::BitsPerPixel() const {
  if (Colors.empty()) return 0;
  int32_t b = 1;
  while ((1 << b) < Count()) ++b;
  return b;
}

void TGIFColorTable::Assign(const TGIFColorTable& source) {
  if (&source == this) return;
  Colors = source.Colors;
  Sorted = source.Sorted;
  Changed();
}

void TGIFColorTable::Optimize() {
  if (Count() < 2) return;
  std::array<uint32_t, 256> histogram{};
  CountUsage(histogram);
  std::array<uint8_t, 256> order{};
  for (int32_t i = 0; i < 256; ++i) order[size_t(i)] = uint8_t(i);
  const size_t n = Colors.size();
  std::stable_sort(order.begin(), order.begin() + ptrdiff_t(n),
                   [&](uint8_t a, uint8_t b) { return histogram[a] > histogram[b]; });
  std::array<uint8_t, 256> translation{};
  for (size_t i = 0; i < 256; ++i) translation[i] = uint8_t(i);
  TGIFPalette sorted(n);
  size_t used = n;
  for (size_t i = 0; i < n; ++i) {
    translation[order[i]] = uint8_t(i);
    sorted[i] = Colors[order[i]];
    if (histogram[order[i]] == 0 && used == n) used = i;
  }
  Remap(translation);
  sorted.resize(used);
  Colors = std::move(sorted);
  Sorted = true;
  Changed();
}

static void RemapFrame(THtGIFFrame& frame, const std::array<uint8_t, 256>& table) {
  for (uint8_t& px : frame.Pixels) px = table[px];
  if (auto* gce = frame.GraphicControlExtension()) gce->Data[4] = table[gce->Data[4]];
  frame.DropCachedBitmap();
}

void TGIFGlobalColorTable::CountUsage(std::array<uint32_t, 256>& histogram) {
  for (auto& f : owner_.Frames)
    if (&f->ActiveColorMap() == this)
      for (uint8_t px : f->Pixels) ++histogram[px];
}

void TGIFGlobalColorTable::Remap(const std::array<uint8_t, 256>& table) {
  for (auto& f : owner_.Frames)
    if (&f->ActiveColorMap() == this) RemapFrame(*f, table);
}

void TGIFGlobalColorTable::Optimize() {
  if (owner_.Frames.empty()) return;
  TGIFColorTable::Optimize();
}

void TGIFGlobalColorTable::Changed() {
  owner_.DropCachedPalette();
}

void TGIFLocalColorTable::CountUsage(std::array<uint32_t, 256>& histogram) {
  for (uint8_t px : owner_.Pixels) ++histogram[px];
}

void TGIFLocalColorTable::Remap(const std::array<uint8_t, 256>& table) {
  RemapFrame(owner_, table);
}

void TGIFLocalColorTable::Changed() {
  owner_.DropCachedPalette();
}

// ---------------------------------------------------------------------------
// Header
// ---------------------------------------------------------------------------

TGIFHeader::TGIFHeader(THtGifImage& image) : THtGIFPart(&image), ColorTable(image) {}

int TGIFHeader::GetVersion() const {
  return (ColorTable.Sorted || AspectRatio() != 0) ? 2 : 1;
}

void TGIFHeader::Clear() {
  Descriptor.fill(0);
  ColorTable.Clear();
}

void TGIFHeader::SetWidth(int32_t w) {
  Descriptor[0] = uint8_t(w & 0xFF);
  Descriptor[1] = uint8_t((w >> 8) & 0xFF);
}

void TGIFHeader::SetHeight(int32_t h) {
  Descriptor[2] = uint8_t(h & 0xFF);
  Descriptor[3] = uint8_t((h >> 8) & 0xFF);
}

void TGIFHeader::LoadFromStream(TStream& stream) {
  const int64_t start = stream.GetPosition();
  uint8_t sig[6];
  auto isGif = [&] {
    return (sig[0] & 0xDF) == 'G' && (sig[1] & 0xDF) == 'I' && (sig[2] & 0xDF) == 'F';
  };
  GifReadExact(stream, sig, 6);
  if (!isGif()) {
    // A 4-byte prefix in front of the signature is tolerated.
    stream.SetPosition(start + 4);
    GifReadExact(stream, sig, 6);
    if (!isGif()) HtRaise<EHtGIFException>(gifmsg::sbadsignature);
  }
  GifReadExact(stream, Descriptor.data(), 7);
  if (Flags() & 0x80) {
    ColorTable.LoadFromStream(stream, 2 << (Flags() & 7));
  } else {
    ColorTable.Clear();
  }
}

void TGIFHeader::PrepareFlags() {
  const int32_t bits = ColorTable.BitsPerPixel();
  const uint8_t field = uint8_t((bits - 1) & 7);
  uint8_t flags = uint8_t(field << 4 | field);
  if (ColorTable.Count() > 0) {
    flags |= 0x80;
    if (ColorTable.Sorted) flags |= 0x08;
  }
  Descriptor[4] = flags;
}

void TGIFHeader::SaveToStream(TStream& stream) {
  const int version = image_->GetVersion();
  if (version == 0) HtRaise<EHtGIFException>(gifmsg::sgiferrorsaveempty);
  stream.WriteBuffer(version >= 2 ? "GIF89a" : "GIF87a", 6);
  PrepareFlags();
  stream.WriteBuffer(Descriptor.data(), 7);
  if (Flags() & 0x80) ColorTable.SaveToStream(stream);
}

// ---------------------------------------------------------------------------
// Image
// ---------------------------------------------------------------------------

THtGifImage::THtGifImage() : Header(*this) {
  Clear();
}

THtGifImage::~THtGifImage() {
  // Frames first: their destructors look at nothing of the image.
  Frames.clear();
}

void THtGifImage::Clear() {
  Frames.clear();
  Header.ColorTable.Clear();
  Header.SetWidth(0);
  Header.SetHeight(0);
  Header.PrepareFlags();
  palette_.reset();
}

THtGIFFrame& THtGifImage::NewFrame() {
  Frames.push_back(std::make_unique<THtGIFFrame>(*this));
  return *Frames.back();
}

void THtGifImage::DeleteFrame(THtGIFFrame* frame) {
  auto it = std::find_if(Frames.begin(), Frames.end(), [&](auto& f) { return f.get() == frame; });
  if (it != Frames.end()) Frames.erase(it);
}

void THtGifImage::LoadFromBytes(const uint8_t* data, size_t size) {
  TGifByteStream stream(data, size);
  LoadFromStream(stream);
}

void THtGifImage::LoadFromStream(TStream& stream) {
  Clear();
  DecodedPixels = 0;
  FillPixels = 0;
  Header.LoadFromStream(stream);
  LoadFrames(stream);
  GifReadByte(stream);  // the trailer, whatever it is
}

void THtGifImage::LoadFrames(TStream& stream) {
  auto nextBlock = [&] {
    int32_t b;
    do b = GifReadByte(stream);
    while (b == 0);
    return b;
  };
  int32_t b = nextBlock();
  while (b >= 0 && b != ';') {
    stream.Seek(-1, TSeekOrigin::soCurrent);
    if (b != '!' && b != ',') return;
    if (FrameCount() >= Limits.MaxFrames) return;
    THtGIFFrame& frame = NewFrame();
    try {
      frame.LoadFromStream(stream);
    } catch (...) {
      DeleteFrame(&frame);
      throw;
    }
    if (frame.IsEmpty() && frame.Extensions.empty()) DeleteFrame(&frame);
    b = nextBlock();
  }
  if (b == ';') stream.Seek(-1, TSeekOrigin::soCurrent);
}

void THtGifImage::SaveToStream(TStream& stream) {
  Header.SaveToStream(stream);
  for (auto& f : Frames) f->SaveToStream(stream);
  GifWriteByte(stream, ';');
}

void THtGifImage::SaveToFile(const std::string& fileName) {
  TMemoryStream stream;
  SaveToStream(stream);
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(stream.Bytes().data()), std::streamsize(stream.Bytes().size()));
  out.close();
  if (!out) HtRaise<EInOutError>("Cannot write file {}", fileName);
}

void THtGifImage::Assign(const THtGifImage* source) {
  if (source == this) return;
  Clear();
  if (!source) return;
  Header.ColorTable.Assign(source->Header.ColorTable);
  Header.Descriptor = source->Header.Descriptor;
  ColorReduction = source->ColorReduction;
  DitherMode = source->DitherMode;
  ReductionBits = source->ReductionBits;
  for (auto& f : source->Frames) AddFrame(*f);
}

void THtGifImage::Assign(const TGifBitmap& source) {
  Clear();
  AddFrame(source);
}

THtGIFFrame* THtGifImage::AddFrame(const THtGifImage& source) {
  THtGIFFrame* last = nullptr;
  // Indexes, since Source may be this image.
  const int32_t n = source.FrameCount();
  for (int32_t i = 0; i < n; ++i) last = AddFrame(source.Frame(i));
  return last;
}

THtGIFFrame* THtGifImage::AddFrame(const THtGIFFrame& source) {
  THtGIFFrame& frame = NewFrame();
  try {
    frame.Assign(&source);
  } catch (...) {
    DeleteFrame(&frame);
    throw;
  }
  return &frame;
}

THtGIFFrame* THtGifImage::AddFrame(const TGifBitmap& source) {
  THtGIFFrame& frame = NewFrame();
  try {
    frame.Assign(source);
  } catch (...) {
    DeleteFrame(&frame);
    throw;
  }
  return &frame;
}

int32_t THtGifImage::GetLoopCount() const {
  for (auto& f : Frames)
    for (auto& ext : f->Extensions)
      if (auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(ext.get())) return loop->Loops == 0 ? 0 : loop->Loops + 1;
  return 1;
}

bool THtGifImage::IsTransparent() const {
  return std::any_of(Frames.begin(), Frames.end(), [](auto& f) { return f->IsTransparent(); });
}

TGIFPalette THtGifImage::GetPalette() {
  if (inGetPalette_) HtRaise<EHtGIFException>(gifmsg::snocolortable);
  THtFlagScope guard(inGetPalette_);
  if (Header.ColorTable.Count() > 0) {
    if (!palette_) palette_ = Header.ColorTable.Colors;
    return *palette_;
  }
  if (!Frames.empty()) return Frames.front()->GetPalette();
  return {};
}

int THtGifImage::GetVersion() const {
  int v = 0;
  for (auto& f : Frames) v = std::max(v, f->GetVersion());
  return v;
}

int32_t THtGifImage::GetBitsPerPixel() const {
  int32_t bits = Header.ColorTable.BitsPerPixel();
  for (auto& f : Frames) bits = std::max(bits, f->ColorTable.BitsPerPixel());
  return bits;
}

void THtGifImage::SetScreenWidth(int32_t w) {
  if (w < 0 || w > 65535) w = 0;
  for (auto& f : Frames) w = std::max(w, f->Left() + f->Width());
  if (w != Header.Width()) Header.SetWidth(w);
}

void THtGifImage::SetScreenHeight(int32_t h) {
  if (h < 0 || h > 65535) h = 0;
  for (auto& f : Frames) h = std::max(h, f->Top() + f->Height());
  if (h != Header.Height()) Header.SetHeight(h);
}

}  // namespace ht
