// Images, pages and bitmaps: the value objects that a canvas class chooses.
// THtImage is an encoded picture (a bitmap format or a recorded vector
// drawing); the base detects the format, back-ends decode and draw.
// THtImages is a list of named images, THtPage one page of a paged document,
// THtBitmap an off-screen 32-bit surface of a back-end.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "base/htutils_base.h"
#include "base/htutils_geometry.h"
#include "base/htutils_stream.h"

namespace ht {

class THtCanvas;
class THtImage;
class THtPage;
class THtBitmap;

#define HT_IMAGE_TYPE(X) X(itNone) X(itReserved) X(itBMP) X(itJPEG) X(itPNG) X(itGIF) X(itSVG) X(itICO) X(itTIFF)
// itNone: not recognised; itSVG also stands for other XML.
HT_DEFINE_ENUM(THtImageType, uint8_t, HT_IMAGE_TYPE)

// The format of encoded data from its first bytes, or current when no
// signature matches (every signature needs at least six bytes).
THtImageType HtDetectImageType(std::span<const uint8_t> data, THtImageType current = THtImageType::itNone);

// A recorded drawing that a vector image plays onto a canvas (the recording
// canvas's page lists implement it).
class THtVectorDrawing {
 public:
  virtual ~THtVectorDrawing() = default;
  virtual void Play(THtCanvas& canvas, float opacity) = 0;
};

using THtImageClass = THtClassRef<THtImage>;

// Where a document's image stands: asked for nothing yet (or a cancelled
// background request), being fetched, ready, or no picture came of it.
#define HT_IMAGE_STATE(X) X(isNone) X(isLoading) X(isLoaded) X(isFailed)
HT_DEFINE_ENUM(THtImageState, uint8_t, HT_IMAGE_STATE)

class THtImage {
 public:
  static const THtImageClass ClassRef;
  virtual const THtImageClass& ClassType() const { return ClassRef; }

  THtImage() = default;
  THtImage(const THtImage&) = delete;
  THtImage& operator=(const THtImage&) = delete;
  virtual ~THtImage() = default;

  // Creation through a class reference from encoded data (nothing is loaded
  // from empty data).
  static std::unique_ptr<THtImage> CreateFromBytes(const THtImageClass& cls, std::span<const uint8_t> data);
  static std::unique_ptr<THtImage> CreateFromString(const THtImageClass& cls, std::string_view data);

  // The stream holding the encoded data; null in the base.
  virtual TStream* GetSourceStream() { return nullptr; }
  virtual bool GetLoaded() const { return Loaded; }
  virtual void LoadFromString(std::string_view data);
  // The base detects ImageType; back-ends call it first, then decode.
  virtual void LoadFromBytes(std::span<const uint8_t> data, bool option);
  // Animated back-end images advance by the elapsed milliseconds and return
  // true when the frame changed; false in the base.
  virtual bool AdvanceFrame(uint32_t elapsedMs) {
    (void)elapsedMs;
    return false;
  }
  virtual void SelectFrame(int32_t frame) { (void)frame; }

  // The encoded data: empty without a source stream.
  std::vector<uint8_t> SaveToBytes();

  // The recorded drawing of a vector image, owned or shared.
  THtVectorDrawing* GetSource() const { return source_; }
  void SetSource(std::unique_ptr<THtVectorDrawing> source);
  void SetSharedSource(THtVectorDrawing* source);
  bool SourceShared() const { return source_ && !ownedSource_; }

  // ---- Loading and animation (documents and their image loader) ----
  // Bounds of a decoded picture: larger ones are refused, not decoded.
  static constexpr int32_t kMaxDecodedSide = 16384;
  static constexpr int64_t kMaxDecodedPixels = int64_t(1) << 26;
  // Moves the decoded content of Other (decoded off the main thread) into
  // this image, which documents and elements already point to.
  virtual void TakeContent(THtImage& Other);
  bool IsAnimated() const { return FrameCount > 1; }
  std::atomic<THtImageState> State = THtImageState::isNone;
  int32_t FrameCount = 1;  // pictures of an animated image

  int32_t Width = 0, Height = 0;  // pixels
  bool Loaded = false;            // ready to draw
  bool ListOwned = false;         // belongs to someone else: a THtImages list does not free it
  bool IsVector = false;          // a recorded drawing held in the source
  bool Decoded = false;           // the back-end has the pixels
  THtImageType ImageType = THtImageType::itNone;

 private:
  THtVectorDrawing* source_ = nullptr;
  std::unique_ptr<THtVectorDrawing> ownedSource_;
};

// Named images, names compared without regard to case. The list frees the
// images it is given to own; an image added by pointer belongs to someone
// else (its ListOwned flag is set) and stays alive.
class THtImages {
 public:
  THtImages() = default;
  THtImages(const THtImages&) = delete;
  THtImages& operator=(const THtImages&) = delete;
  ~THtImages() = default;

  // A name already present keeps its image; the new one is then dropped
  // (freed when owned). Returns whether the image was added.
  bool AddObject(WStringView name, std::unique_ptr<THtImage> image);
  bool AddObject(WStringView name, THtImage* image);  // not owned; sets ListOwned
  THtImage* GetImage(WStringView name) const;
  int32_t Count() const { return int32_t(items_.size()); }

 private:
  struct NameLess {
    bool operator()(const WString& a, const WString& b) const;
  };
  struct Entry {
    THtImage* image = nullptr;
    std::unique_ptr<THtImage> owned;
  };
  std::map<WString, Entry, NameLess> items_;
};

// (Index, WidthMM, HeightMM, DPI).
using THtPageClass = THtClassRef<THtPage, int32_t, float, float, int32_t>;

class THtPage {
 public:
  static const THtPageClass ClassRef;
  virtual const THtPageClass& ClassType() const { return ClassRef; }

  // Pixel sizes are DPI x size / 25.4, rounded.
  THtPage(int32_t index, float widthMM, float heightMM, int32_t dpi);
  THtPage(const THtPage&) = delete;
  THtPage& operator=(const THtPage&) = delete;
  virtual ~THtPage() = default;

  // A vector image of the page; null in the base.
  virtual std::unique_ptr<THtImage> CreateImage(int32_t dpi) {
    (void)dpi;
    return nullptr;
  }
  // Raise "Metafile is not implemented for class <name>" unless a page class
  // has a metafile.
  virtual std::vector<uint8_t> GetMetafileBytes();
  virtual void GetMetafile();

  int32_t Index = 0;
  float WidthMM = 0, HeightMM = 0;
  int32_t WidthPx = 0, HeightPx = 0;
  int32_t DPI = 0;
  bool Landscape = false;  // WidthMM > HeightMM
  bool Skip = false;       // left out when pages are exported
};

// (Width, Height, Option). The base class is abstract.
using THtBitmapClass = THtClassRef<THtBitmap, int32_t, int32_t, bool>;

class THtBitmap {
 public:
  static const THtBitmapClass ClassRef;
  virtual const THtBitmapClass& ClassType() const { return ClassRef; }

  THtBitmap(int32_t width, int32_t height, bool option) { (void)width, (void)height, (void)option; }
  THtBitmap(const THtBitmap&) = delete;
  THtBitmap& operator=(const THtBitmap&) = delete;
  virtual ~THtBitmap() = default;

  virtual int32_t GetHeight() const;  // abstract
  virtual int32_t GetWidth() const;   // abstract
  // The drawing target to put into a scene so that a canvas of the same
  // back-end draws into the bitmap.
  virtual uintptr_t GetCanvas();      // abstract
  // Fills rect with color (0: fully transparent).
  virtual void FillRect(const TRect& rect, uint32_t color);  // abstract
  virtual void CopyFromCanvas(THtCanvas& canvas, const TRect& rect) { (void)canvas, (void)rect; }
  virtual void DrawTo(uintptr_t target, int32_t x, int32_t y);  // abstract
  // Whether DrawPartTo draws: a back-end that cannot leaves it out (its
  // users then size the bitmap to the part and draw it whole).
  virtual bool DrawsParts() const { return false; }
  // Draws the part Source of the bitmap at (X, Y).
  virtual void DrawPartTo(uintptr_t target, int32_t x, int32_t y, const TRect& source) {
    (void)target, (void)x, (void)y, (void)source;
    HtRaiseAbstract();
  }
  virtual void SetSize(int32_t width, int32_t height);          // abstract

  int32_t VerticalSign = 1;  // 1 in every bitmap class; shadows multiply vertical offsets by it
};

}  // namespace ht
