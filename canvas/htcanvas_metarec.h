// Drawing records: one class per kind of drawing call that the recording
// canvas keeps. A record owns copies of what it needs, so it can be played
// long after the call on a canvas of any back-end, with an overall opacity.
// Value objects (brush, pen, path, font, image) of exactly the playback
// canvas's classes are used directly; others are rebuilt from their data.
//
// THtMetaList is the replayable list of one page or vector drawing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "canvas/htcanvas_contract.h"

namespace ht {

class THtMetaReader;

// The records that drawing streams carry: X(Name, tag, class). The tag is
// the 16-bit value written before the record's fields, so a value never
// changes once streams exist. The list generates the tags HtMetaTag::kName
// and the reader's factory (THtMetaCanvasRec::CreateFromStream).
#define HT_META_STREAM_RECORDS(X)  \
  X(Text, 1, THtMetaTextRec)       \
  X(Path, 2, THtMetaPathRec)       \
  X(Line, 3, THtMetaLineRec)       \
  X(Image, 4, THtMetaImageRec)     \
  X(Matrix, 5, THtMetaMatrixRec)   \
  X(State, 6, THtMetaStateRec)     \
  X(Clip, 7, THtMetaClipRec)       \
  X(Ellipse, 8, THtMetaEllipseRec) \
  X(Rect, 9, THtMetaRectRec)

// Record tags of the drawing stream; 0 marks records that streams do not carry.
namespace HtMetaTag {
constexpr int16_t kNone = 0;
#define HT_META_TAG_(Name, tag, Class) constexpr int16_t k##Name = tag;
HT_META_STREAM_RECORDS(HT_META_TAG_)
#undef HT_META_TAG_

// True when no two tags of the list are equal and none is kNone.
constexpr bool TagsAreDistinct() {
#define HT_META_TAG_(Name, tag, Class) k##Name,
  const int16_t tags[] = {kNone, HT_META_STREAM_RECORDS(HT_META_TAG_)};
#undef HT_META_TAG_
  for (size_t i = 0; i < std::size(tags); ++i)
    for (size_t j = i + 1; j < std::size(tags); ++j)
      if (tags[i] == tags[j]) return false;
  return true;
}
static_assert(TagsAreDistinct(), "every record kind of the drawing stream has its own tag");
}  // namespace HtMetaTag

class THtMetaCanvasRec {
 public:
  THtMetaCanvasRec() = default;
  THtMetaCanvasRec(const THtMetaCanvasRec&) = delete;
  THtMetaCanvasRec& operator=(const THtMetaCanvasRec&) = delete;
  virtual ~THtMetaCanvasRec() = default;

  // Issues the recorded call on Canvas (abstract in the base).
  virtual void Play(THtCanvas& canvas, float opacity);
  virtual void ReleaseCache() {}
  // Writes the tag and the fields; the base writes tag 0 alone.
  virtual void SaveToStream(TStream& stream) const;

  // The record of Tag with its fields read from Reader, its value objects
  // rebuilt for CanvasClass (fonts from Fonts); null for tag 0. Raises
  // EHtDrawingStreamError for an unknown tag or a damaged record.
  static std::unique_ptr<THtMetaCanvasRec> CreateFromStream(int16_t tag, THtMetaReader& reader,
                                                            const THtCanvasClass& canvasClass,
                                                            THtFontCollection& fonts);

 protected:
  // Reads the fields that follow the tag (nothing in the base).
  virtual void ReadFields(THtMetaReader& reader, const THtCanvasClass& canvasClass, THtFontCollection& fonts) {
    (void)reader, (void)canvasClass, (void)fonts;
  }
};

class THtMetaTextRec : public THtMetaCanvasRec {
 public:
  void Play(THtCanvas& canvas, float opacity) override;
  void SaveToStream(TStream& stream) const override;

  WString Text;              // no-break spaces, CR and LF replaced by spaces
  THtFont* Font = nullptr;   // not owned: the font collection's
  uint8_t FontStyle = 0;     // the font's style when recorded
  uint8_t Reserved[2] = {};  // 0 unless read from a stream
  TRectF Rect;
  uint32_t DecorationColor = 0;
  float BaseOpacity = 1;     // the style's Opacity when recorded
  THtTextStyle Style;

 protected:
  void ReadFields(THtMetaReader& reader, const THtCanvasClass& canvasClass, THtFontCollection& fonts) override;
  // The font to draw with on Canvas: the recorded one when its class is the
  // canvas's, else the matching font of the canvas's collection (null without one).
  THtFont* PrepareFont(THtCanvas& canvas, float opacity);
};

class THtMetaTextExRec : public THtMetaTextRec {
 public:
  void Play(THtCanvas& canvas, float opacity) override;

  bool HasBrush = false, HasPen = false;
  std::unique_ptr<THtBrush> Brush;  // only for a gradient brush
  std::unique_ptr<THtPen> Pen;      // only for a dashed pen
  uint32_t BrushColor = 0, PenColor = 0;
  float PenWidth = 0;
  std::vector<float> Advances;
};

class THtMetaPathRec : public THtMetaCanvasRec {
 public:
  void Play(THtCanvas& canvas, float opacity) override;
  void SaveToStream(TStream& stream) const override;

  std::unique_ptr<THtPath> Path;
  std::unique_ptr<THtBrush> Brush;
  std::unique_ptr<THtPen> Pen;
  bool Fill = false;
  TRectF Bounds;  // the path's bounds without a pen

 protected:
  void ReadFields(THtMetaReader& reader, const THtCanvasClass& canvasClass, THtFontCollection& fonts) override;
};

class THtMetaLineRec : public THtMetaCanvasRec {
 public:
  void Play(THtCanvas& canvas, float opacity) override;
  void SaveToStream(TStream& stream) const override;

  float X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  std::unique_ptr<THtPen> Pen;  // of the base pen class

 protected:
  void ReadFields(THtMetaReader& reader, const THtCanvasClass& canvasClass, THtFontCollection& fonts) override;
};

class THtMetaImageRec : public THtMetaCanvasRec {
 public:
  void Play(THtCanvas& canvas, float opacity) override;
  // Keeps the encoded bytes (when the image has a source stream) and drops
  // the reference to the live image.
  void ReleaseCache() override;
  void SaveToStream(TStream& stream) const override;

  THtImage* Image = nullptr;  // owned only when OwnsImage
  TRectF SourceRect, DestRect;
  std::vector<uint8_t> Data;  // the encoded image
  float Opacity = 1;
  bool OwnsImage() const { return ownedImage_ != nullptr; }
  void SetOwnedImage(std::unique_ptr<THtImage> image) {
    ownedImage_ = std::move(image);
    Image = ownedImage_.get();
  }

 protected:
  void ReadFields(THtMetaReader& reader, const THtCanvasClass& canvasClass, THtFontCollection& fonts) override;

 private:
  std::unique_ptr<THtImage> ownedImage_;
};

// A CSS background painted with THtCanvas::FillImage: DestRect is the
// background's rect. Streams carry it as a plain image record.
class THtMetaFillImageRec : public THtMetaImageRec {
 public:
  THtMetaFillImageRec();
  ~THtMetaFillImageRec() override;
  void Play(THtCanvas& canvas, float opacity) override;
  // An owned copy of Source whose set sizes and positions are fixed to the
  // pixels they stand for now.
  void SetBackground(const TElementBackground& source);

  float OffsetX = 0, OffsetY = 0;
  int32_t Reserved = 0;
  std::unique_ptr<TElementBackground> Background;
};

class THtMetaMatrixRec : public THtMetaCanvasRec {
 public:
  THtMetaMatrixRec() = default;
  explicit THtMetaMatrixRec(const THtCanvasState& m) : Matrix(m) {}
  void Play(THtCanvas& canvas, float opacity) override;
  void SaveToStream(TStream& stream) const override;

  THtCanvasState Matrix;

 protected:
  void ReadFields(THtMetaReader& reader, const THtCanvasClass& canvasClass, THtFontCollection& fonts) override;
};

class THtMetaStateRec : public THtMetaCanvasRec {
 public:
  THtMetaStateRec() = default;
  explicit THtMetaStateRec(bool save) : Save(save) {}
  void Play(THtCanvas& canvas, float opacity) override;
  void SaveToStream(TStream& stream) const override;

  bool Save = false;  // false: a restore

 protected:
  void ReadFields(THtMetaReader& reader, const THtCanvasClass& canvasClass, THtFontCollection& fonts) override;
};

class THtMetaClipRec : public THtMetaCanvasRec {
 public:
  void Play(THtCanvas& canvas, float opacity) override;
  void SaveToStream(TStream& stream) const override;

  TRectF Rect;
  std::unique_ptr<THtPath> Path;  // null: a rectangle clip

 protected:
  void ReadFields(THtMetaReader& reader, const THtCanvasClass& canvasClass, THtFontCollection& fonts) override;
};

class THtMetaEllipseRec : public THtMetaCanvasRec {
 public:
  void Play(THtCanvas& canvas, float opacity) override;
  void SaveToStream(TStream& stream) const override;

  float X = 0, Y = 0, W = 0, H = 0;
  std::unique_ptr<THtBrush> Brush;
  std::unique_ptr<THtPen> Pen;

 protected:
  void ReadFields(THtMetaReader& reader, const THtCanvasClass& canvasClass, THtFontCollection& fonts) override;
};

class THtMetaRectRec : public THtMetaCanvasRec {
 public:
  void Play(THtCanvas& canvas, float opacity) override;
  void SaveToStream(TStream& stream) const override;

  float X = 0, Y = 0, W = 0, H = 0, RX = 0, RY = 0;
  bool Rounded = false, HasBrush = false, HasPen = false;
  std::unique_ptr<THtPen> Pen;      // only for a dashed pen
  std::unique_ptr<THtBrush> Brush;  // only for a gradient brush
  uint32_t BrushColor = 0, PenColor = 0;
  float PenWidth = 0;

 protected:
  void ReadFields(THtMetaReader& reader, const THtCanvasClass& canvasClass, THtFontCollection& fonts) override;
};

// Not carried by streams (tag 0).
class THtMetaLinkRec : public THtMetaCanvasRec {
 public:
  void Play(THtCanvas& canvas, float opacity) override;

  TRectF Rect;
  std::string URL;
  uint8_t Kind = 0;
};

// Not carried by streams (tag 0): whether edges are anti-aliased from here
// on, so that a recording plays crisp where the painting was.
class THtMetaAntialiasRec : public THtMetaCanvasRec {
 public:
  explicit THtMetaAntialiasRec(bool on = true) : On(on) {}
  void Play(THtCanvas& canvas, float opacity) override;
  bool On = true;
};

// Not carried by streams (tag 0).
class THtMetaShadowRec : public THtMetaCanvasRec {
 public:
  void Play(THtCanvas& canvas, float opacity) override;

  WString PathData;  // of the shadow path's mirror; empty: no path
  THtShadowParams Params;
};

// A brush of Canvas equivalent to a recorded one: a new linear or radial
// brush of the canvas's brush class (kept in Holder, which the caller frees),
// or for a solid brush the canvas's cached brush in the colour scaled by Opacity.
THtBrush& HtBrushCreateForCanvas(const THtBrush& brush, THtCanvas& canvas, float opacity,
                                 std::unique_ptr<THtBrush>& holder);
// The canvas's cached pen given a recorded pen's colour, width and dashes
// (the dash array copied as stored, already relative to the width).
THtPen& HtPenCreateForCanvas(const THtPen& pen, THtCanvas& canvas);

// Called before each record is played: (record, canvas, page index, opacity).
using THtMetaPlayEvent = std::function<void(THtMetaCanvasRec&, THtCanvas&, int32_t, float)>;

// The records of one page or vector drawing in drawing order. The list owns
// the records handed to it by Add; AddShared puts in a record that belongs
// to another list (imposed sheets share the pages' records).
class THtMetaList : public THtVectorDrawing {
 public:
  explicit THtMetaList(bool ownsRecords = true) : ownsRecords_(ownsRecords) {}
  THtMetaList(const THtMetaList&) = delete;
  THtMetaList& operator=(const THtMetaList&) = delete;
  ~THtMetaList() override = default;

  THtMetaCanvasRec& Add(std::unique_ptr<THtMetaCanvasRec> rec);
  THtMetaCanvasRec& AddShared(THtMetaCanvasRec& rec);
  int32_t GetCount() const { return int32_t(items_.size()); }
  // 0-based; raises EListError outside the list.
  THtMetaCanvasRec& GetItem(int32_t index) const;
  bool OwnsRecords() const { return ownsRecords_; }

  // Plays every record in order, calling OnPlayRecord before each.
  void Play(THtCanvas& canvas, float opacity) override;
  void ReleaseCache();

  THtMetaPlayEvent OnPlayRecord;
  int32_t PageIndex = 0;  // 0-based index of the owning page

 private:
  bool ownsRecords_;
  std::vector<THtMetaCanvasRec*> items_;
  std::vector<std::unique_ptr<THtMetaCanvasRec>> owned_;
};

}  // namespace ht
