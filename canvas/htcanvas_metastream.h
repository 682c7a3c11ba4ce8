// The drawing stream: the binary form of recorded drawing. A stream is a
// plain sequence of records (a 16-bit tag, then the record's fields), little-
// endian, without header, count or end marker. Value objects travel by their
// data so that a reader can rebuild them for the back-end of its choice.
//
// Streams come from outside: the reader checks every count and size against
// the bytes that remain and against fixed caps, allocates nothing from an
// unchecked count, and a truncated or damaged stream fails with
// EHtDrawingStreamError before anything is added to the target list.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "canvas/htcanvas_metarec.h"

namespace ht {

HT_DECLARE_EXCEPTION(EHtDrawingStreamError, EStreamError)

// Builds one record in memory; Flush writes it to the stream in one call.
class THtMetaWriter {
 public:
  explicit THtMetaWriter(TStream& stream) : stream_(stream) {}
  ~THtMetaWriter() = default;
  THtMetaWriter(const THtMetaWriter&) = delete;
  THtMetaWriter& operator=(const THtMetaWriter&) = delete;

  void Tag(int16_t tag) { Raw(&tag, 2); }
  void Int(int32_t v) { Raw(&v, 4); }
  void Color(uint32_t v) { Raw(&v, 4); }
  void Float(float v) { Raw(&v, 4); }
  void Byte(uint8_t v) { buffer_.push_back(v); }
  void Bool(bool v) { buffer_.push_back(v ? 1 : 0); }
  void Rect(const TRectF& r);
  void Matrix(const THtCanvasState& m);
  void String(WStringView s);
  void Bytes(std::span<const uint8_t> b);
  void Floats(std::span<const float> f);
  void Colors(std::span<const uint32_t> c);
  void Font(const THtFont* font, uint8_t style);
  void Brush(const THtBrush& b);
  void Pen(const THtPen& p);
  void TextStyle(const THtTextStyle& s);
  void Flush();

 private:
  void Raw(const void* p, size_t n);
  TStream& stream_;
  std::vector<uint8_t> buffer_;
};

class THtMetaReader {
 public:
  // Caps beyond the remaining bytes: a text, a float or colour list and an
  // image block may not be larger than these.
  static constexpr int32_t kMaxStringUnits = 1 << 24;
  static constexpr int32_t kMaxListItems = 1 << 20;
  static constexpr int32_t kMaxBlockBytes = 1 << 28;
  static constexpr float kMaxFontSize = 100000;

  explicit THtMetaReader(TStream& stream);
  THtMetaReader(const THtMetaReader&) = delete;
  THtMetaReader& operator=(const THtMetaReader&) = delete;

  int64_t Remaining() const { return remaining_; }
  int64_t Offset() const { return offset_; }

  int16_t Tag();
  int32_t Int();
  uint32_t Color();
  float Float();
  uint8_t Byte();
  // A byte that must be one of E's values; anything else fails.
  template <class E>
  E Enumeration() {
    const uint8_t v = Byte();
    if (v >= HtEnumCount<E>()) Fail("enumeration value out of range");
    return static_cast<E>(v);
  }
  bool Bool() { return Byte() != 0; }
  TRectF Rect();
  THtCanvasState Matrix();
  WString String();
  std::vector<uint8_t> Bytes();
  std::vector<float> Floats();
  std::vector<uint32_t> Colors();
  THtFont& Font(THtFontCollection& fonts);
  std::unique_ptr<THtBrush> Brush(const THtCanvasClass& cls);
  std::unique_ptr<THtPen> Pen(const THtCanvasClass& cls);
  // A path of the class's path class from path data, flag and fill rule.
  std::unique_ptr<THtPath> Path(const THtCanvasClass& cls);
  void TextStyle(THtTextStyle& s);

  // Raises EHtDrawingStreamError with What and the offset of the record being read.
  [[noreturn]] void Fail(std::string_view what) const;
  void MarkRecord() { recordStart_ = offset_; }

 private:
  void Raw(void* p, int64_t n);
  template <class T>
  T Value() {
    T v;
    Raw(&v, sizeof v);
    return v;
  }
  // A count that must fit Limit and, at ItemSize bytes each, the remaining bytes.
  int32_t Count(int64_t itemSize, int32_t limit);

  TStream& stream_;
  int64_t remaining_;
  int64_t offset_ = 0;
  int64_t recordStart_ = 0;
};

// Writes every record of List in order.
void HtSaveMetaList(const THtMetaList& list, TStream& stream);
// Reads records from the stream's position to its end and appends them to
// List, their value objects rebuilt for CanvasClass and their fonts taken
// from Fonts. Tag 0 yields no record. Nothing is appended when the stream
// is damaged.
void HtLoadMetaList(THtMetaList& list, TStream& stream, const THtCanvasClass& canvasClass, THtFontCollection& fonts);

}  // namespace ht
