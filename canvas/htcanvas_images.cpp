/*
 * Recognises image formats by their first bytes, keeps images under names, sizes pages in pixels
 * and supplies base methods that raise until a back-end overrides them. Loading from a string or
 * through the creation functions ends in the virtual LoadFromBytes, so a back-end's decoder runs
 * there, while the base only sets ImageType. An image's recorded drawing is read through one
 * pointer whether it is owned or shared, and TakeContent hands it on with its ownership.
 */
#include "canvas/htcanvas_images.h"

#include <cstring>

#include "canvas/htcanvas_text.h"

namespace ht {

THtImageType HtDetectImageType(std::span<const uint8_t> data, THtImageType current) {
  // The longest signature below has five bytes, so after this check the comparisons need no length
  // test of their own.
  if (data.size() < 6) return current;
  const uint8_t* d = data.data();
  auto starts = [&](std::string_view sig) { return std::memcmp(d, sig.data(), sig.size()) == 0; };
  if (d[0] == 0xFF && d[1] == 0xD8) return THtImageType::itJPEG;
  if (starts("\x89PNG\x0D")) return THtImageType::itPNG;
  if (starts("GIF")) return THtImageType::itGIF;
  if (starts("BM")) return THtImageType::itBMP;
  if (d[0] == '<' && AsciiLower(char(d[1])) == 's' && AsciiLower(char(d[2])) == 'v' &&
      AsciiLower(char(d[3])) == 'g')
    return THtImageType::itSVG;
  if (starts("<?xml")) return THtImageType::itSVG;
  // The length is explicit because a view built from the bare literal would stop at the first zero
  // byte, be empty and match everything.
  if (starts(std::string_view("\0\0\1\0", 4))) return THtImageType::itICO;
  if (starts("II") || starts("MM")) return THtImageType::itTIFF;
  return current;
}

// ---------------------------------------------------------------------------
// THtImage
// ---------------------------------------------------------------------------

const THtImageClass THtImage::ClassRef{"THtImage", nullptr, &HtFactory<THtImage, THtImage>};

std::unique_ptr<THtImage> THtImage::CreateFromBytes(const THtImageClass& cls, std::span<const uint8_t> data) {
  std::unique_ptr<THtImage> image = cls.Create();
  if (!data.empty()) image->LoadFromBytes(data, false);
  return image;
}

std::unique_ptr<THtImage> THtImage::CreateFromString(const THtImageClass& cls, std::string_view data) {
  std::unique_ptr<THtImage> image = cls.Create();
  if (!data.empty()) image->LoadFromString(data);
  return image;
}

void THtImage::LoadFromString(std::string_view data) {
  // The copy lives only until this method returns, so an override of LoadFromBytes that needs the
  // data later must keep its own.
  std::vector<uint8_t> bytes(data.begin(), data.end());
  LoadFromBytes(bytes, false);
}

void THtImage::LoadFromBytes(std::span<const uint8_t> data, bool option) {
  (void)option;
  ImageType = HtDetectImageType(data, ImageType);
}

std::vector<uint8_t> THtImage::SaveToBytes() {
  TStream* s = GetSourceStream();
  if (!s) return {};
  const int64_t size = s->GetSize();
  if (size <= 0) return {};
  // A memory stream is copied straight from its buffer, leaving its position alone; other streams
  // are rewound and read through, which moves theirs.
  if (auto* memory = dynamic_cast<TCustomMemoryStream*>(s)) {
    const auto* p = static_cast<const uint8_t*>(memory->Memory());
    return std::vector<uint8_t>(p, p + size);
  }
  std::vector<uint8_t> bytes(size_t(size), 0);
  s->SetPosition(0);
  s->ReadBuffer(bytes.data(), size);
  return bytes;
}

// State and ListOwned are not taken over; they keep their values in this image.
void THtImage::TakeContent(THtImage& Other) {
  Width = Other.Width;
  Height = Other.Height;
  Loaded = Other.Loaded;
  IsVector = Other.IsVector;
  Decoded = Other.Decoded;
  ImageType = Other.ImageType;
  FrameCount = Other.FrameCount;
  // An owned drawing changes owner, while a shared one stays shared and must outlive this image as
  // well.
  if (Other.ownedSource_) SetSource(std::move(Other.ownedSource_));
  else if (Other.source_) SetSharedSource(Other.source_);
  // Other would otherwise still point to a drawing that this image now owns and may free.
  Other.source_ = nullptr;
}

void THtImage::SetSource(std::unique_ptr<THtVectorDrawing> source) {
  ownedSource_ = std::move(source);
  source_ = ownedSource_.get();
}

void THtImage::SetSharedSource(THtVectorDrawing* source) {
  // Frees a drawing owned so far, so source must not be that same drawing.
  ownedSource_.reset();
  source_ = source;
}

// ---------------------------------------------------------------------------
// THtImages
// ---------------------------------------------------------------------------

bool THtImages::NameLess::operator()(const WString& a, const WString& b) const {
  // The first differing lower-cased unit decides; with none, the shorter name sorts first. "Logo"
  // and "LOGO" are thus one key, and "logo" comes before "Logo2".
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const WChar x = HtWideLowerChar(a[i]), y = HtWideLowerChar(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

bool THtImages::AddObject(WStringView name, std::unique_ptr<THtImage> image) {
  // The plain pointer is taken before the move below empties image, which must not be null.
  THtImage* p = image.get();
  auto [it, added] = items_.try_emplace(WString(name));
  if (!added) return false;
  p->ListOwned = false;
  it->second.image = p;
  it->second.owned = std::move(image);
  return true;
}

bool THtImages::AddObject(WStringView name, THtImage* image) {
  auto [it, added] = items_.try_emplace(WString(name));
  if (!added) return false;
  // Set only once the name was free, so a rejected image keeps its flag. The entry's owned pointer
  // stays empty, so the list never frees this image.
  image->ListOwned = true;
  it->second.image = image;
  return true;
}

THtImage* THtImages::GetImage(WStringView name) const {
  // NameLess takes only WString, so the view has to be copied into one for the search.
  auto it = items_.find(WString(name));
  return it == items_.end() ? nullptr : it->second.image;
}

// ---------------------------------------------------------------------------
// THtPage, THtBitmap
// ---------------------------------------------------------------------------

const THtPageClass THtPage::ClassRef{"THtPage", nullptr,
                                     &HtFactory<THtPage, THtPage, int32_t, float, float, int32_t>};

// At 96 DPI, 210 mm gives 96 x 210 / 25.4 = 793.7, so 794 pixels. A square page does not count as
// landscape.
THtPage::THtPage(int32_t index, float widthMM, float heightMM, int32_t dpi)
    : Index(index), WidthMM(widthMM), HeightMM(heightMM),
      WidthPx(int32_t(RoundEven(double(dpi) * widthMM / 25.4))),
      HeightPx(int32_t(RoundEven(double(dpi) * heightMM / 25.4))), DPI(dpi), Landscape(widthMM > heightMM) {}

std::vector<uint8_t> THtPage::GetMetafileBytes() {
  // ClassType is virtual, so the message names the derived page class if that overrides it.
  HtRaise<EHtException>("Metafile is not implemented for class {}", ClassType().ClassName());
}

void THtPage::GetMetafile() {
  HtRaise<EHtException>("Metafile is not implemented for class {}", ClassType().ClassName());
}

// The class reference has no factory, as the base cannot serve as a bitmap by itself.
const THtBitmapClass THtBitmap::ClassRef{"THtBitmap", nullptr, nullptr};

// These raise when called instead of being pure virtual, so a derived class that leaves one out
// still compiles and fails only when it is used.
int32_t THtBitmap::GetHeight() const { HtRaiseAbstract(); }
int32_t THtBitmap::GetWidth() const { HtRaiseAbstract(); }
uintptr_t THtBitmap::GetCanvas() { HtRaiseAbstract(); }
void THtBitmap::FillRect(const TRect&, uint32_t) { HtRaiseAbstract(); }
void THtBitmap::DrawTo(uintptr_t, int32_t, int32_t) { HtRaiseAbstract(); }
void THtBitmap::SetSize(int32_t, int32_t) { HtRaiseAbstract(); }

}  // namespace ht
