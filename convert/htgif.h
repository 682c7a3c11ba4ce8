// GIF images (GIF87a and GIF89a): the image object with its header, frames
// and colour tables, read from and written to byte streams. The LZW coding
// lives in htgif_lzw.h, the extension blocks in htgif_ext.h, the pixel
// container and colour reduction in htgif_bitmap.h. Documents show GIFs
// through their canvas's own image class; the Windows image class reads a
// GIF's loop count here.
//
// Reading is bounded against hostile files: frame sides, pixels per frame,
// decoded pixels of the whole image and the number of frames have limits
// (TGifLimits), and a frame's pixels are only allocated as its data arrives.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/htutils_stream.h"

namespace ht {

// The module's messages (resource names htgif.<name>).
namespace gifmsg {
constexpr const char* soutofdata = "Premature end of data";
constexpr const char* stoomanycolors = "Too many colors";
constexpr const char* sbadcolorindex = "Bad color index";
constexpr const char* sgiferrorsaveempty = "Cannot save empty GIF";
constexpr const char* sbadsignature = "Bad GIF signature";
constexpr const char* sscreenbadcolorsize = "Bad number of colors specified in screen descriptor";
constexpr const char* simagebadcolorsize = "Bad number of colors specified in image descriptor";
constexpr const char* sunknownextension = "Unknown extension type";
constexpr const char* sbadextensionlabel = "Bad extension introducer";
constexpr const char* sdecodecircular = "Circular decoder table entry";
constexpr const char* sbadextensioninstance = "Internal error: Extension Instance does not match Extension Label";
constexpr const char* sbadblocksize = "Unsupported Application Extension block size";
constexpr const char* sunsupportedclass = "Object type not supported for operation";
constexpr const char* sinvaliddata = "Invalid GIF data";
constexpr const char* sbadsize = "Invalid image size";
constexpr const char* snocolortable = "No global or local color table defined";
constexpr const char* sinvalidpixelformat = "Unsupported PixelFormat";
constexpr const char* sbaddimension = "Invalid image dimensions";
constexpr const char* sinvalidcolor = "Color not in color table";
constexpr const char* sincompatibletypes = "Incompatible types";
// Raised when a file asks for more pixels than the limits allow.
constexpr const char* simagetoolarge = "GIF image too large to decode";
constexpr const char* sclearcodetoolarge = "LZW ClearCode too large";
}  // namespace gifmsg

// Bounds of what loading accepts. The defaults follow the canvas's picture
// limits (side 32768, 512 MB of pixels once composed at 4 bytes a pixel).
struct TGifLimits {
  int32_t MaxSide = 32768;                       // frame width and height
  int64_t MaxFramePixels = int64_t(128) << 20;   // width x height of one frame
  int64_t MaxTotalPixels = int64_t(512) << 20;   // decoded pixels of all frames
  // Pixels of all frames that the data does not reach (cut-off files) and
  // that take the fill value: a tiny file cannot claim a huge picture.
  int64_t MaxFillPixels = int64_t(16) << 20;
  int32_t MaxFrames = 16384;                     // frames beyond are not read
};

struct TGIFRGB {
  uint8_t R = 0, G = 0, B = 0;
  bool operator==(const TGIFRGB&) const = default;
};
// Colour entries in file order (red, green, blue).
using TGIFPalette = std::vector<TGIFRGB>;

// Colours passed into and out of colour tables are 0x00BBGGRR words.
constexpr uint32_t GifColorWord(const TGIFRGB& c) { return uint32_t(c.R) | uint32_t(c.G) << 8 | uint32_t(c.B) << 16; }
constexpr TGIFRGB GifColorEntry(uint32_t color) {
  return TGIFRGB{uint8_t(color & 0xFF), uint8_t((color >> 8) & 0xFF), uint8_t((color >> 16) & 0xFF)};
}

class THtGifImage;
class THtGIFFrame;
class TGIFExtension;
class TGIFGraphicControlExtension;
class TGifBitmap;

// Base of header, frame and extension: a back reference to the owning image.
class THtGIFPart {
 public:
  explicit THtGIFPart(THtGifImage* image) : image_(image) {}
  THtGIFPart(const THtGIFPart&) = delete;
  THtGIFPart& operator=(const THtGIFPart&) = delete;
  virtual ~THtGIFPart() = default;

  // The GIF version the part needs: 1 = 87a, 2 = 89a.
  virtual int GetVersion() const { return 1; }
  // Abstract here: raise EAbstractError.
  virtual void SaveToStream(TStream& stream);
  virtual void LoadFromStream(TStream& stream);

  THtGifImage* Image() const { return image_; }

 protected:
  THtGifImage* image_;
};

// At most 256 colour entries; Sorted is set by Optimize and cleared by Add.
class TGIFColorTable {
 public:
  TGIFColorTable() = default;
  TGIFColorTable(const TGIFColorTable&) = delete;
  TGIFColorTable& operator=(const TGIFColorTable&) = delete;
  virtual ~TGIFColorTable() = default;

  int32_t Count() const { return int32_t(Colors.size()); }
  void Clear();
  // Reads Count RGB triples; raises "Premature end of data" on a short read.
  void LoadFromStream(TStream& stream, int32_t count);
  // The entries, then black ones up to 2^BitsPerPixel; nothing when empty.
  void SaveToStream(TStream& stream) const;
  int32_t IndexOf(uint32_t color) const;
  int32_t Add(uint32_t color);
  int32_t AddUnique(uint32_t color);
  void SetColor(int32_t index, uint32_t color);
  uint32_t GetColor(int32_t index) const;
  void SetColors(const TGIFPalette& palette);
  // 0 when empty, else the smallest b >= 1 with 2^b >= Count.
  int32_t BitsPerPixel() const;
  void Assign(const TGIFColorTable& source);

  // Use of each entry by the owner's pixels.
  virtual void CountUsage(std::array<uint32_t, 256>& histogram) = 0;
  // Owner's pixels (and transparent indexes) through old index -> new index.
  virtual void Remap(const std::array<uint8_t, 256>& table) = 0;
  // Sorts the entries by decreasing use and drops unused ones.
  virtual void Optimize();
  // Drops the owner's cached palette.
  virtual void Changed() = 0;

  TGIFPalette Colors;
  bool Sorted = false;
};

class TGIFGlobalColorTable final : public TGIFColorTable {
 public:
  explicit TGIFGlobalColorTable(THtGifImage& owner) : owner_(owner) {}
  void CountUsage(std::array<uint32_t, 256>& histogram) override;
  void Remap(const std::array<uint8_t, 256>& table) override;
  void Optimize() override;
  void Changed() override;

 private:
  THtGifImage& owner_;
};

class TGIFLocalColorTable final : public TGIFColorTable {
 public:
  explicit TGIFLocalColorTable(THtGIFFrame& owner) : owner_(owner) {}
  void CountUsage(std::array<uint32_t, 256>& histogram) override;
  void Remap(const std::array<uint8_t, 256>& table) override;
  void Changed() override;

 private:
  THtGIFFrame& owner_;
};

// The logical screen descriptor as its 7 raw bytes, and the global table.
class TGIFHeader final : public THtGIFPart {
 public:
  explicit TGIFHeader(THtGifImage& image);

  int GetVersion() const override;
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) override;
  void PrepareFlags();
  void Clear();

  int32_t Width() const { return Descriptor[0] | Descriptor[1] << 8; }
  int32_t Height() const { return Descriptor[2] | Descriptor[3] << 8; }
  uint8_t Flags() const { return Descriptor[4]; }
  uint8_t BackgroundColorIndex() const { return Descriptor[5]; }
  uint8_t AspectRatio() const { return Descriptor[6]; }
  void SetWidth(int32_t w);
  void SetHeight(int32_t h);

  std::array<uint8_t, 7> Descriptor{};
  TGIFGlobalColorTable ColorTable;
};

// One frame: the image descriptor's 10 raw bytes, Width x Height colour
// indexes (rows top to bottom in display order) or none, the local colour
// table and the extensions in front of the descriptor.
class THtGIFFrame final : public THtGIFPart {
 public:
  explicit THtGIFFrame(THtGifImage& image);
  ~THtGIFFrame() override;

  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) override;
  int GetVersion() const override;

  void Clear();
  bool IsEmpty() const { return Pixels.empty() || Width() == 0 || Height() == 0; }
  bool IsInterlaced() const { return (Flags() & 0x40) != 0; }
  bool IsTransparent() const;
  // Left + Width and Top + Height must lie in 0..65535 ("Invalid image size").
  // A size change reallocates the pixels, filled with the transparent index
  // (transparent frame) or 0; the logical screen grows to contain the frame.
  void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);
  void SetWidth(int32_t w) { SetBounds(Left(), Top(), w, Height()); }
  void SetHeight(int32_t h) { SetBounds(Left(), Top(), Width(), h); }
  // The local table when it has entries, else the global one when it has
  // entries, else the (empty) local table.
  TGIFColorTable& ActiveColorMap();
  TGIFPalette GetPalette();
  // The frame as an 8-bit bitmap (made on first use and cached).
  TGifBitmap& GetBitmap();
  void PrepareFlags();

  // Copies another frame (its active colour map becomes the local table);
  // nullptr clears. The frame itself: nothing.
  void Assign(const THtGIFFrame* source);
  // Makes the frame from a bitmap, reducing its colours where needed.
  void Assign(const TGifBitmap& source);
  void AssignTo(TGifBitmap& target);

  int32_t Left() const { return Descriptor[1] | Descriptor[2] << 8; }
  int32_t Top() const { return Descriptor[3] | Descriptor[4] << 8; }
  int32_t Width() const { return Descriptor[5] | Descriptor[6] << 8; }
  int32_t Height() const { return Descriptor[7] | Descriptor[8] << 8; }
  uint8_t Flags() const { return Descriptor[9]; }

  // Extensions: creation appends to the list; the first graphic control
  // extension becomes the frame's.
  template <class T>
  T& AddExtension() {
    auto ext = std::make_unique<T>(*this);
    T& ref = *ext;
    AdoptExtension(std::move(ext));
    return ref;
  }
  void AdoptExtension(std::unique_ptr<TGIFExtension> ext);
  void DeleteExtension(TGIFExtension* ext);
  void ClearExtensions();
  TGIFGraphicControlExtension* GraphicControlExtension() const { return gce_; }
  // Delay in hundredths of a second and disposal method (0..7) of the
  // graphic control extension; 0 without one.
  int32_t Delay() const;
  int32_t Disposal() const;
  int32_t TransparentIndex() const;  // -1 when not transparent

  void DropCachedPalette() { palette_.reset(); }
  void DropCachedBitmap();

  std::array<uint8_t, 10> Descriptor{};
  std::vector<uint8_t> Pixels;
  TGIFLocalColorTable ColorTable;
  std::vector<std::unique_ptr<TGIFExtension>> Extensions;

 private:
  friend class TGIFGraphicControlExtension;
  void SetDescriptor(int32_t left, int32_t top, int32_t width, int32_t height);
  void DecodeImageData(TStream& stream);

  TGIFGraphicControlExtension* gce_ = nullptr;
  std::unique_ptr<TGifBitmap> bitmap_;
  std::optional<TGIFPalette> palette_;
};

class THtGifImage {
 public:
  THtGifImage();
  THtGifImage(const THtGifImage&) = delete;
  THtGifImage& operator=(const THtGifImage&) = delete;
  virtual ~THtGifImage();

  void Clear();
  // Clear, header, frames, then one trailer byte (a missing one is no error).
  // Failures raise EHtGIFException and leave the frames read before.
  void LoadFromStream(TStream& stream);
  void LoadFromBytes(const uint8_t* data, size_t size);
  void SaveToStream(TStream& stream);
  virtual void SaveToFile(const std::string& fileName);

  // Copies another image (nullptr clears; the image itself: nothing).
  void Assign(const THtGifImage* source);
  // Clears and adds one frame made from the bitmap.
  void Assign(const TGifBitmap& source);
  // Copies every frame of Source (returns the last new one).
  THtGIFFrame* AddFrame(const THtGifImage& source);
  THtGIFFrame* AddFrame(const THtGIFFrame& source);
  THtGIFFrame* AddFrame(const TGifBitmap& source);
  // A new empty frame at the end of the list.
  THtGIFFrame& NewFrame();
  void DeleteFrame(THtGIFFrame* frame);

  // 0 = endlessly, n > 0 = n plays (the first one plus the repetitions).
  int32_t GetLoopCount() const;
  bool IsTransparent() const;
  TGIFPalette GetPalette();
  // Highest version any frame needs (0 without frames).
  int GetVersion() const;
  // Largest bits per pixel of the global and every local table.
  int32_t GetBitsPerPixel() const;
  void SetScreenWidth(int32_t w);
  void SetScreenHeight(int32_t h);
  int32_t ScreenWidth() const { return Header.Width(); }
  int32_t ScreenHeight() const { return Header.Height(); }

  int32_t FrameCount() const { return int32_t(Frames.size()); }
  THtGIFFrame& Frame(int32_t i) const { return *Frames[size_t(i)]; }
  void DropCachedPalette() { palette_.reset(); }

  TGIFHeader Header;
  std::vector<std::unique_ptr<THtGIFFrame>> Frames;
  uint8_t ColorReduction = 1;  // 0 = none, 1 = octree quantiser
  uint8_t DitherMode = 1;      // 0 = none, 1 = Floyd-Steinberg
  int32_t ReductionBits = 8;
  TGifLimits Limits;
  // Pixels decoded by the running load, against Limits.MaxTotalPixels, and
  // those of them that took the fill value, against Limits.MaxFillPixels.
  int64_t DecodedPixels = 0;
  int64_t FillPixels = 0;

 private:
  void LoadFrames(TStream& stream);

  std::optional<TGIFPalette> palette_;
  bool inGetPalette_ = false;
};

// Reads a byte: -1 at the end of the stream.
int32_t GifReadByte(TStream& stream);
// Exact read: raises "Premature end of data".
void GifReadExact(TStream& stream, void* buffer, int64_t count);
void GifWriteByte(TStream& stream, uint8_t b);

// A read-only stream over bytes owned by the caller.
class TGifByteStream final : public TCustomMemoryStream {
 public:
  TGifByteStream(const uint8_t* data, size_t size) { SetPointer(const_cast<uint8_t*>(data), int64_t(size)); }
  int64_t Write(const void*, int64_t) override { return 0; }
};

}  // namespace ht
