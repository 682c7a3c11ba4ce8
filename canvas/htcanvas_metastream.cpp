// Writing and reading drawing records.
#include "canvas/htcanvas_metastream.h"

#include <fmt/format.h>

#include <bit>
#include <cmath>
#include <cstring>

namespace ht {

// Turns drawing records into a flat byte stream and back. When saving, each record collects its
// tag and fields in a writer buffer and flushes it once. When loading, HtLoadMetaList reads a tag,
// CreateFromStream makes the matching record, and its ReadFields takes the fields in the order
// they were written. No record length is stored, so each SaveToStream and its ReadFields must
// agree byte for byte, or everything after the difference is misread. The reader tracks the bytes
// left, checks counts against them before allocating, and reports errors with the start of the
// current record.
static_assert(std::endian::native == std::endian::little, "the drawing stream is written in memory order");

namespace {
// What a record without its brush or pen writes in their place.
const THtBrush& NoBrush() {
  // The reader expects a complete brush after a set Fill flag, so a missing brush still has to be
  // written with every field.
  static const THtBrush brush;
  return brush;
}
const THtPen& NoPen() {
  // Stands in wherever a pen block is due but the record has none, which keeps the field layout
  // unchanged.
  static const THtPen pen(0, 0);
  return pen;
}
}  // namespace

// ---------------------------------------------------------------------------
// THtMetaWriter
// ---------------------------------------------------------------------------

void THtMetaWriter::Raw(const void* p, size_t n) {
  const auto* b = static_cast<const uint8_t*>(p);
  buffer_.insert(buffer_.end(), b, b + n);
}

void THtMetaWriter::Rect(const TRectF& r) {
  const float v[4] = {r.Left, r.Top, r.Right, r.Bottom};
  Raw(v, sizeof v);
}

// 28 bytes: six floats (24), the kind in one byte and three zero bytes of padding.
void THtMetaWriter::Matrix(const THtCanvasState& m) {
  const float v[6] = {m.M11, m.M12, m.M21, m.M22, m.DX, m.DY};
  Raw(v, sizeof v);
  const uint8_t kind[4] = {uint8_t(m.Kind), 0, 0, 0};
  Raw(kind, 4);
}

// The count is in 16-bit units, not bytes, and no terminator follows: a two-unit string takes 4 +
// 4 = 8 bytes.
void THtMetaWriter::String(WStringView s) {
  Int(int32_t(s.size()));
  Raw(s.data(), s.size() * 2);
}

void THtMetaWriter::Bytes(std::span<const uint8_t> b) {
  Int(int32_t(b.size()));
  Raw(b.data(), b.size());
}

void THtMetaWriter::Floats(std::span<const float> f) {
  Int(int32_t(f.size()));
  Raw(f.data(), f.size() * 4);
}

void THtMetaWriter::Colors(std::span<const uint32_t> c) {
  Int(int32_t(c.size()));
  Raw(c.data(), c.size() * 4);
}

// The style is a separate argument so that the one recorded at drawing time is written. A null
// font becomes an empty name with size 0, which the reader's range check accepts.
void THtMetaWriter::Font(const THtFont* font, uint8_t style) {
  String(font ? WStringView(font->Name) : WStringView());
  Float(font ? font->SizePx : 0);
  Byte(style);
}

// Every field is written whatever the kind, so the reader needs no branches to stay in step. The
// fixed part is 1 + 4 + 28 + 28 + 4 + 16 + 16 = 97 bytes; the two counted stop lists follow.
void THtMetaWriter::Brush(const THtBrush& b) {
  Byte(uint8_t(b.BrushKind));
  Color(b.GetColor());
  Raw(b.RadialParams.data(), 7 * 4);
  Matrix(b.Matrix);
  Float(b.Angle);
  Rect(b.GradientRect1);
  Rect(b.GradientRect2);
  Colors(b.StopColors);
  Floats(b.StopPositions);
}

// 16 fixed bytes, then the counted dash array: a pen with two dash entries takes 16 + 4 + 8 = 28
// bytes.
void THtMetaWriter::Pen(const THtPen& p) {
  Byte(uint8_t(p.GetLineJoin()));
  Byte(uint8_t(p.GetLineCap()));
  Color(p.GetColor());
  Float(p.GetWidth());
  Byte(uint8_t(p.GetDashStyle()));
  Float(p.GetDashOffset());
  Byte(p.Reserved);
  Floats(p.DashArray);
}

// 52 bytes; the style's string field is written as 0 (an in-memory
// reference must not reach a file).
void THtMetaWriter::TextStyle(const THtTextStyle& s) {
  // Zero-filled so that the offsets no field covers (12 to 15, 17, 19, 33 to 47, 49 to 51) hold a
  // defined value. The offsets must match those in THtMetaReader::TextStyle.
  uint8_t block[52] = {};
  auto put = [&](size_t at, const void* p, size_t n) { std::memcpy(block + at, p, n); };
  put(0, &s.WordSpacing, 4);
  put(4, &s.LetterSpacing, 4);
  put(8, &s.Opacity, 4);
  block[16] = s.TextOverflow;
  block[18] = s.RightToLeft ? 1 : 0;
  put(20, &s.Color, 4);
  put(24, &s.Reserved, 4);
  put(28, &s.DecorationColor, 4);
  block[32] = s.DecorationStyle;
  block[48] = s.WritingMode;
  Raw(block, sizeof block);
}

// Raw only appends to buffer_, so a record reaches the stream here, in a single write. A
// SaveToStream that omits this call writes nothing.
void THtMetaWriter::Flush() {
  stream_.WriteBuffer(buffer_.data(), int64_t(buffer_.size()));
  buffer_.clear();
}

// ---------------------------------------------------------------------------
// THtMetaReader
// ---------------------------------------------------------------------------

THtMetaReader::THtMetaReader(TStream& stream) : stream_(stream) {
  // Counts from the stream's current position, not its start. A position past the end gives 0
  // instead of a negative budget, so the loading loop does not run.
  remaining_ = std::max<int64_t>(stream.GetSize() - stream.GetPosition(), 0);
}

// Does not return: callers rely on the exception and have no error path of their own after the
// call.
void THtMetaReader::Fail(std::string_view what) const {
  HtRaise<EHtDrawingStreamError>("Invalid drawing stream: {} (record at byte {})", what, recordStart_);
}

// The first check compares with the bytes known to remain; the second catches a stream that
// delivers fewer than it announced. The counters move only after a full read.
void THtMetaReader::Raw(void* p, int64_t n) {
  if (n > remaining_) Fail("the stream ends inside a record");
  if (stream_.Read(p, n) != n) Fail("the stream ends inside a record");
  remaining_ -= n;
  offset_ += n;
}

int16_t THtMetaReader::Tag() { return Value<int16_t>(); }
int32_t THtMetaReader::Int() { return Value<int32_t>(); }
uint32_t THtMetaReader::Color() { return Value<uint32_t>(); }
float THtMetaReader::Float() { return Value<float>(); }
uint8_t THtMetaReader::Byte() { return Value<uint8_t>(); }

TRectF THtMetaReader::Rect() {
  float v[4];
  Raw(v, sizeof v);
  return {v[0], v[1], v[2], v[3]};
}

THtCanvasState THtMetaReader::Matrix() {
  float v[6];
  Raw(v, sizeof v);
  uint8_t kind[4];
  Raw(kind, 4);
  THtCanvasState m;
  m.M11 = v[0], m.M12 = v[1], m.M21 = v[2], m.M22 = v[3], m.DX = v[4], m.DY = v[5];
  // Checked before the cast, so no value outside the enumeration gets into a matrix. The three
  // padding bytes are read and ignored.
  if (kind[0] >= HtEnumCount<THtMatrixKind>()) Fail("enumeration value out of range");
  m.Kind = THtMatrixKind(kind[0]);
  return m;
}

// Validates a count before the caller allocates for it. With 10 bytes left and 4-byte items, 2
// passes (8 bytes) and 3 fails (12 bytes). The product is taken in 64 bits because a count of
// 1,000,000,000 times 4 would overflow 32.
int32_t THtMetaReader::Count(int64_t itemSize, int32_t limit) {
  const int32_t n = Int();
  if (n < 0) Fail("negative count");
  if (n > limit) Fail("count beyond the allowed size");
  if (int64_t(n) * itemSize > remaining_) Fail("count beyond the end of the stream");
  return n;
}

WString THtMetaReader::String() {
  WString s(size_t(Count(2, kMaxStringUnits)), u'\0');
  Raw(s.data(), int64_t(s.size()) * 2);
  return s;
}

std::vector<uint8_t> THtMetaReader::Bytes() {
  std::vector<uint8_t> b(size_t(Count(1, kMaxBlockBytes)));
  Raw(b.data(), int64_t(b.size()));
  return b;
}

std::vector<float> THtMetaReader::Floats() {
  std::vector<float> f(size_t(Count(4, kMaxListItems)));
  Raw(f.data(), int64_t(f.size()) * 4);
  return f;
}

std::vector<uint32_t> THtMetaReader::Colors() {
  std::vector<uint32_t> c(size_t(Count(4, kMaxListItems)));
  Raw(c.data(), int64_t(c.size()) * 4);
  return c;
}

// The font belongs to the collection and the text record keeps a pointer to it, so the collection
// must outlive the loaded records.
THtFont& THtMetaReader::Font(THtFontCollection& fonts) {
  const WString name = String();
  const float size = Float();
  const uint8_t style = Byte();
  // Written as a negated range test so that NaN, which fails every comparison, is rejected too.
  if (!(size >= 0 && size <= kMaxFontSize)) Fail("font size out of range");
  return fonts.GetFont(name, style, size);
}

// All fields are read before the kind is looked at, so the stream stands at the next field even
// when the kind uses only a few of them.
std::unique_ptr<THtBrush> THtMetaReader::Brush(const THtCanvasClass& cls) {
  const uint8_t kind = Byte();
  const uint32_t color = Color();
  float p[7];
  Raw(p, sizeof p);
  const THtCanvasState m = Matrix();
  const float angle = Float();
  const TRectF r1 = Rect(), r2 = Rect();
  const std::vector<uint32_t> colors = Colors();
  const std::vector<float> positions = Floats();
  std::unique_ptr<THtBrush> b;
  // An unknown kind reads as a solid brush; so does an image pattern, whose
  // picture the stream does not carry (its colour, 0, fills nothing).
  switch (THtBrushKind(kind)) {
    case THtBrush::kLinear:
      b = THtBrush::NewLinear(cls.BrushClass(), r1, angle, r2);
      break;
    case THtBrush::kRadial:
      b = THtBrush::NewRadial(cls.BrushClass(), m, p[0], p[1], p[2], p[3], p[4], p[5], p[6]);
      break;
    default:
      // Returns before the stops are set; for a solid brush the gradient fields have been read
      // only to move past them.
      return THtBrush::NewSolid(cls.BrushClass(), color);
  }
  b->SetGradientStops(positions, colors);
  return b;
}

// The fields go into locals first because the pen can be created only once its colour and width
// are known, and the join and cap come before them in the stream.
std::unique_ptr<THtPen> THtMetaReader::Pen(const THtCanvasClass& cls) {
  const auto join = Enumeration<THtLineJoin>();
  const auto cap = Enumeration<THtLineCap>();
  const uint32_t color = Color();
  const float width = Float();
  const auto dash = Enumeration<THtDashStyle>();
  const float offset = Float();
  const uint8_t flag = Byte();
  std::unique_ptr<THtPen> p = cls.PenClass().Create(color, width);
  p->DashArray = Floats();  // already relative to the width
  p->SetDashStyle(dash);
  p->SetLineJoin(join);
  p->SetLineCap(cap);
  p->SetDashOffset(offset);
  p->Reserved = flag;
  return p;
}

// Shared by path and clip records. The flag follows the data in the stream but is needed to create
// the path, so parsing waits until both are read. A parse error is turned into a stream error by
// HtLoadMetaList.
std::unique_ptr<THtPath> THtMetaReader::Path(const THtCanvasClass& cls) {
  const WString data = String();
  const uint8_t flag = Byte();
  const bool winding = Bool();
  std::unique_ptr<THtPath> path = cls.PathClass().Create(flag);
  path->ParseSVGPath(data);
  path->SetWinding(winding);
  return path;
}

// Copies with memcpy from the fixed offsets the writer uses; bytes at the other offsets are
// ignored.
void THtMetaReader::TextStyle(THtTextStyle& s) {
  uint8_t block[52];
  Raw(block, sizeof block);
  auto get = [&](size_t at, void* p, size_t n) { std::memcpy(p, block + at, n); };
  get(0, &s.WordSpacing, 4);
  get(4, &s.LetterSpacing, 4);
  get(8, &s.Opacity, 4);
  s.Text.clear();  // bytes 12..15 are never taken as a reference
  s.TextOverflow = block[16];
  s.RightToLeft = block[18] != 0;
  get(20, &s.Color, 4);
  get(24, &s.Reserved, 4);
  get(28, &s.DecorationColor, 4);
  s.DecorationStyle = block[32];
  s.WritingMode = block[48];
}

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

void THtMetaCanvasRec::SaveToStream(TStream& stream) const {
  // Record classes that do not override this leave only a tag, which loading skips, so their
  // content is not kept.
  THtMetaWriter w(stream);
  w.Tag(HtMetaTag::kNone);
  w.Flush();
}

// THtMetaTextExRec inherits this, so it is saved under the plain text tag without its brush, pen
// and advances and loads as a THtMetaTextRec.
void THtMetaTextRec::SaveToStream(TStream& stream) const {
  THtMetaWriter w(stream);
  w.Tag(HtMetaTag::kText);
  w.String(Text);
  w.Font(Font, FontStyle);
  w.Byte(Reserved[0]);
  w.Byte(Reserved[1]);
  w.Rect(Rect);
  w.Color(DecorationColor);
  w.Float(BaseOpacity);
  w.TextStyle(Style);
  w.Flush();
}

void THtMetaTextRec::ReadFields(THtMetaReader& r, const THtCanvasClass&, THtFontCollection& fonts) {
  Text = r.String();
  Font = &r.Font(fonts);
  // The style is taken from the font the collection returned, so the record agrees with the font
  // it will draw with.
  FontStyle = Font->Style;
  Reserved[0] = r.Byte();
  Reserved[1] = r.Byte();
  Rect = r.Rect();
  DecorationColor = r.Color();
  BaseOpacity = r.Float();
  r.TextStyle(Style);
}

void THtMetaPathRec::SaveToStream(TStream& stream) const {
  THtMetaWriter w(stream);
  w.Tag(HtMetaTag::kPath);
  w.String(Path ? Path->GetSVGPathData() : WString());
  w.Byte(Path ? Path->Flag : 0);
  w.Bool(Path && Path->GetWinding());
  w.Bool(Fill);
  // Fill decides which single object follows; the reader uses the same flag to choose between
  // Brush and Pen.
  if (Fill) w.Brush(Brush ? *Brush : NoBrush());
  else w.Pen(Pen ? *Pen : NoPen());
  w.Flush();
}

void THtMetaPathRec::ReadFields(THtMetaReader& r, const THtCanvasClass& cls, THtFontCollection&) {
  Path = r.Path(cls);
  Fill = r.Bool();
  if (Fill) Brush = r.Brush(cls);
  else Pen = r.Pen(cls);
  // The bounds are not in the stream and have to be worked out again from the parsed path.
  Bounds = Path->GetBoundsRect();
}

void THtMetaLineRec::SaveToStream(TStream& stream) const {
  THtMetaWriter w(stream);
  w.Tag(HtMetaTag::kLine);
  w.Float(X1), w.Float(Y1), w.Float(X2), w.Float(Y2);
  w.Pen(Pen ? *Pen : NoPen());
  w.Flush();
}

void THtMetaLineRec::ReadFields(THtMetaReader& r, const THtCanvasClass& cls, THtFontCollection&) {
  // The comma operator guarantees left-to-right evaluation, which the field order depends on;
  // reads placed in function arguments would have no such guarantee.
  X1 = r.Float(), Y1 = r.Float(), X2 = r.Float(), Y2 = r.Float();
  Pen = r.Pen(cls);
}

void THtMetaImageRec::SaveToStream(TStream& stream) const {
  THtMetaWriter w(stream);
  w.Tag(HtMetaTag::kImage);
  w.Rect(SourceRect);
  w.Rect(DestRect);
  w.Float(Opacity);
  // Stored bytes win over encoding the live image again. With neither bytes nor an image, an empty
  // block keeps the layout intact.
  if (!Data.empty() || !Image) w.Bytes(Data);
  else w.Bytes(Image->SaveToBytes());
  w.Flush();
}

void THtMetaImageRec::ReadFields(THtMetaReader& r, const THtCanvasClass& cls, THtFontCollection&) {
  SourceRect = r.Rect();
  DestRect = r.Rect();
  Opacity = r.Float();
  Data = r.Bytes();
  // Data stays in the record after decoding, so saving it again writes the same encoded bytes.
  SetOwnedImage(THtImage::CreateFromBytes(cls.ImageClass(), Data));
}

void THtMetaMatrixRec::SaveToStream(TStream& stream) const {
  THtMetaWriter w(stream);
  w.Tag(HtMetaTag::kMatrix);
  w.Matrix(Matrix);
  w.Flush();
}

void THtMetaMatrixRec::ReadFields(THtMetaReader& r, const THtCanvasClass&, THtFontCollection&) {
  Matrix = r.Matrix();
}

void THtMetaStateRec::SaveToStream(TStream& stream) const {
  THtMetaWriter w(stream);
  w.Tag(HtMetaTag::kState);
  w.Bool(Save);
  w.Flush();
}

void THtMetaStateRec::ReadFields(THtMetaReader& r, const THtCanvasClass&, THtFontCollection&) { Save = r.Bool(); }

void THtMetaClipRec::SaveToStream(TStream& stream) const {
  THtMetaWriter w(stream);
  w.Tag(HtMetaTag::kClip);
  w.Rect(Rect);
  // The rectangle is written even when a path follows. A false flag leaves Path null on loading,
  // which makes it a rectangle clip.
  w.Bool(Path != nullptr);
  if (Path) {
    w.String(Path->GetSVGPathData());
    w.Byte(Path->Flag);
    w.Bool(Path->GetWinding());
  }
  w.Flush();
}

void THtMetaClipRec::ReadFields(THtMetaReader& r, const THtCanvasClass& cls, THtFontCollection&) {
  Rect = r.Rect();
  if (r.Bool()) Path = r.Path(cls);
}

void THtMetaEllipseRec::SaveToStream(TStream& stream) const {
  THtMetaWriter w(stream);
  w.Tag(HtMetaTag::kEllipse);
  w.Float(X), w.Float(Y), w.Float(W), w.Float(H);
  // This flag tells the reader which object follows. A brush takes precedence; without one a pen
  // block is written, a placeholder if need be.
  w.Bool(Brush != nullptr);
  if (Brush) w.Brush(*Brush);
  else w.Pen(Pen ? *Pen : NoPen());
  w.Flush();
}

void THtMetaEllipseRec::ReadFields(THtMetaReader& r, const THtCanvasClass& cls, THtFontCollection&) {
  X = r.Float(), Y = r.Float(), W = r.Float(), H = r.Float();
  if (r.Bool()) Brush = r.Brush(cls);
  else Pen = r.Pen(cls);
}

void THtMetaRectRec::SaveToStream(TStream& stream) const {
  THtMetaWriter w(stream);
  w.Tag(HtMetaTag::kRect);
  w.Float(X), w.Float(Y), w.Float(W), w.Float(H), w.Float(RX), w.Float(RY);
  w.Bool(Rounded);
  w.Bool(HasBrush);
  // Two flags choose among four layouts: HasBrush picks brush or pen, the next one picks the full
  // object or just its plain values, a colour for a brush and a colour with a width for a pen.
  if (HasBrush) {
    w.Bool(Brush != nullptr);
    if (Brush) w.Brush(*Brush);
    else w.Color(BrushColor);
  } else {
    w.Bool(Pen != nullptr);
    if (Pen) {
      w.Pen(*Pen);
    } else {
      w.Color(PenColor);
      w.Float(PenWidth);
    }
  }
  w.Flush();
}

void THtMetaRectRec::ReadFields(THtMetaReader& r, const THtCanvasClass& cls, THtFontCollection&) {
  X = r.Float(), Y = r.Float(), W = r.Float(), H = r.Float(), RX = r.Float(), RY = r.Float();
  Rounded = r.Bool();
  HasBrush = r.Bool();
  // Not stored: a rectangle in the stream carries either a brush or a pen, so one flag gives the
  // other.
  HasPen = !HasBrush;
  if (HasBrush) {
    if (r.Bool()) {
      Brush = r.Brush(cls);
      // The plain fields are filled from the object too, so they agree with it whichever layout
      // was read.
      BrushColor = Brush->GetColor();
    } else {
      BrushColor = r.Color();
    }
  } else if (r.Bool()) {
    Pen = r.Pen(cls);
    PenColor = Pen->GetColor();
    PenWidth = Pen->GetWidth();
  } else {
    PenColor = r.Color();
    PenWidth = r.Float();
  }
}

std::unique_ptr<THtMetaCanvasRec> THtMetaCanvasRec::CreateFromStream(int16_t tag, THtMetaReader& reader,
                                                                    const THtCanvasClass& canvasClass,
                                                                    THtFontCollection& fonts) {
  std::unique_ptr<THtMetaCanvasRec> rec;
  switch (tag) {
    case HtMetaTag::kNone: return nullptr;
// Expands to one case per entry of the record list, so a new entry gets its tag and its factory
// case together. The class needs a default constructor.
#define HT_META_CREATE_(Name, tag, Class) \
  case HtMetaTag::k##Name: rec = std::make_unique<Class>(); break;
    HT_META_STREAM_RECORDS(HT_META_CREATE_)
#undef HT_META_CREATE_
    default: reader.Fail(fmt::format("unknown record tag {}", tag));
  }
  // rec is set at this point: tag 0 has already returned and an unknown tag has raised through
  // Fail.
  rec->ReadFields(reader, canvasClass, fonts);
  return rec;
}

// ---------------------------------------------------------------------------
// Lists
// ---------------------------------------------------------------------------

void HtSaveMetaList(const THtMetaList& list, TStream& stream) {
  // Records follow each other with no count or end mark, so loading treats everything up to the
  // end of the stream as records.
  for (int32_t i = 0; i < list.GetCount(); ++i) list.GetItem(i).SaveToStream(stream);
}

void HtLoadMetaList(THtMetaList& list, TStream& stream, const THtCanvasClass& canvasClass, THtFontCollection& fonts) {
  THtMetaReader reader(stream);
  // Records gather here first, so an error in a later one leaves the target list as it was.
  std::vector<std::unique_ptr<THtMetaCanvasRec>> records;
  while (reader.Remaining() > 0) {
    // Marked before the tag is read, so that an error in the tag itself is reported at this
    // record. One stray byte at the end fails here, as a tag takes two.
    reader.MarkRecord();
    const int16_t tag = reader.Tag();
    try {
      if (auto rec = THtMetaCanvasRec::CreateFromStream(tag, reader, canvasClass, fonts))
        records.push_back(std::move(rec));
    } catch (const EHtDrawingStreamError&) {
      // Passed on unchanged, since its message already names the record; the handler below would
      // wrap it a second time.
      throw;
    } catch (const EHtException& e) {  // for instance path data that does not parse
      reader.Fail(e.what());
    }
  }
  // Reached only when the whole stream was read. The new records go after those the list already
  // holds.
  for (auto& rec : records) list.Add(std::move(rec));
}

}  // namespace ht
