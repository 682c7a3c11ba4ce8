// The drawing stream: record sizes, round trips, and damaged input.
#include <gtest/gtest.h>

#include "base/htutils_binary.h"
#include "css/htmlcss_style.h"
#include "tests/canvas/meta_test_util.h"

using namespace ht;
using namespace ht::test;

namespace {

// Saves a single record into a fresh stream. The result begins with the record's 16-bit tag and
// has no list header, so it can also be loaded as a list of one.
std::vector<uint8_t> Bytes(const THtMetaCanvasRec& rec) {
  TMemoryStream s;
  rec.SaveToStream(s);
  return s.Bytes();
}

std::vector<uint8_t> Bytes(const THtMetaList& list) {
  TMemoryStream s;
  HtSaveMetaList(list, s);
  return s.Bytes();
}

// A recording with a record of every kind the stream carries, and two it does not.
class MetaStream : public testing::Test {
 protected:
  // The order of these calls matters to the tests: the text must come first, because
  // RoundTripIsStableAndPlaysTheSame reads it at index 0.
  MetaStream() : canvas_(recorderClass_), fonts_(PlainLogClass(), 0) {
    BeginRecording(canvas_);
    THtCanvas& c = canvas_;
    THtTextStyle style;
    style.Init();
    style.Color = 0xFF112233;
    // Reserved and Text are set so the round trip can tell them apart: 77 must come back, while
    // the text must come back empty.
    style.Reserved = 77;
    style.Text = u"never written";
    c.DrawText(u"Text \u00E9", {1, 2, 30, 14}, fonts_.GetFont(u"Arial", THtFont::fsBold, 13), style);
    auto linear = THtBrush::NewLinear(THtBrush::ClassRef, {0, 0, 10, 10}, 90, {0, 0, 10, 10});
    const float positions[] = {0, 0.25f, 1};
    const uint32_t colors[] = {0xFF000000, 0x80FF0000, 0xFFFFFFFF};
    linear->SetGradientStops(positions, colors);
    THtPen dashed(0xFF0000FF, 2);
    dashed.SetDashStyle(THtPen::kDashCustom);
    const float dashes[] = {4, 2};
    dashed.SetDashArray(dashes);
    c.FillRoundRect(*linear, {5, 5, 50, 40}, 3, 4);
    c.StrokeRect(dashed, 1, 1, 8, 8);
    c.StrokeRect(c.GetPen(0xFF00FF00, 3), 1, 1, 8, 8);
    c.SaveState();
    c.Rotate(30);
    c.IntersectClipRect({0, 0, 100, 100});
    THtCustomPath path;
    path.AddEllipse(10, 10, 20, 30);
    path.SetWinding(true);
    c.ClipPath(path);
    c.FillPath(*linear, path);
    c.StrokePath(dashed, path);
    c.DrawLine(dashed, 0, 0, 9, 9);
    c.FillEllipse(c.GetSolidBrush(0xFFABCDEF), 1, 2, 3, 4);
    c.StrokeEllipse(dashed, 1, 2, 3, 4);
    // The link and the shadow are the two records a loaded list lacks, hence the GetCount() - 2 in
    // the round trip.
    c.AddLink({0, 0, 1, 1}, "https://example.org/", 1);
    c.DrawShadow(nullptr, THtShadowParams());
    // A GIF signature plus four filler bytes, ten in all; the round trip expects the same ten in
    // the image record.
    image_.LoadFromBytes(std::vector<uint8_t>{'G', 'I', 'F', '8', '9', 'a', 9, 9, 9, 9}, false);
    c.DrawImage(image_, {0, 0, 10, 10}, 0.75f);
    // Must stay directly after the image, which the round trip looks up as the last record but
    // one.
    c.RestoreState();
  }

  // Declared before canvas_ because members are built in declaration order and canvas_ is
  // constructed from it.
  TTestMetaClass recorderClass_{PlainLogClass()};
  THtMetaCanvas canvas_;
  THtFontCollection fonts_;
  TStreamImage image_;
};

TEST_F(MetaStream, RecordSizes) {
  TMemoryStream s;
  THtMetaWriter w(s);
  w.Brush(*THtBrush::NewSolid(THtBrush::ClassRef, 0xFF000000));
  w.Flush();
  EXPECT_EQ(s.GetSize(), 105);
  // The second writer appends to the same stream, so the pen's 20 bytes show as growth from 105 to
  // 125.
  THtMetaWriter p(s);
  p.Pen(THtPen(0xFF000000, 1));
  p.Flush();
  EXPECT_EQ(s.GetSize(), 105 + 20);

  THtMetaRectRec filled;
  filled.HasBrush = true;
  THtMetaRectRec stroked;
  stroked.HasPen = true;
  THtMetaTextRec emptyText;
  const THtMetaStateRec state(true);
  const THtMetaMatrixRec matrix;
  const THtMetaLinkRec link;
  const THtMetaShadowRec shadow;
  // The 2 that opens the sums is the record tag: a state record adds one byte to it, while link
  // and shadow records add nothing. The stroked sum is 37, four more than the filled one, and the
  // empty text comes to 93. The references keep each record's dynamic type, which typeid prints on
  // failure.
  const struct {
    const THtMetaCanvasRec& rec;
    size_t size;
  } cases[] = {
      {filled, 33},
      {stroked, 2 + 24 + 3 + 4 + 4},
      {state, 3},
      {matrix, 30},
      {link, 2},
      {shadow, 2},
      {emptyText, 2 + 4 + (4 + 4 + 1) + 2 + 16 + 4 + 4 + 52},
  };
  for (const auto& k : cases) EXPECT_EQ(Bytes(k.rec).size(), k.size) << typeid(k.rec).name();

  // Read back, a filled rectangle fills and a stroked one strokes.
  for (THtMetaRectRec* rec : {&filled, &stroked}) {
    TMemoryStream in;
    rec->SaveToStream(in);
    // Writing leaves the position at the end, so without this rewind the loader would find no
    // record.
    in.SetPosition(0);
    THtMetaList list;
    HtLoadMetaList(list, in, PlainLogClass(), fonts_);
    auto& back = static_cast<THtMetaRectRec&>(list.GetItem(0));
    EXPECT_EQ(back.HasBrush, rec->HasBrush);
    EXPECT_EQ(back.HasPen, rec->HasPen);
  }
}

TEST_F(MetaStream, RoundTripIsStableAndPlaysTheSame) {
  const THtMetaList& list = *canvas_.MetaList;
  const std::vector<uint8_t> first = Bytes(list);
  TMemoryStream in;
  in.WriteBuffer(first.data(), int64_t(first.size()));
  in.SetPosition(0);
  THtMetaList back;
  // Loaded for a different canvas class than the one recorded with; both play logs below therefore
  // come from OtherLogClass canvases.
  HtLoadMetaList(back, in, OtherLogClass(), fonts_);
  EXPECT_EQ(back.GetCount(), list.GetCount() - 2);  // the link and the shadow stay behind
  // Path data written again after reading can hold zero-length joins that
  // the first writing lacked; from then on the bytes stay the same.
  const std::vector<uint8_t> second = Bytes(back);
  EXPECT_GE(second.size(), first.size());
  // Reads straight from the memory of second, which must stay alive and unchanged until the load
  // is done.
  TPointerStream again(const_cast<uint8_t*>(second.data()), int64_t(second.size()));
  THtMetaList back2;
  HtLoadMetaList(back2, again, OtherLogClass(), fonts_);
  EXPECT_EQ(Bytes(back2), second);

  auto& text = static_cast<THtMetaTextRec&>(back.GetItem(0));
  EXPECT_EQ(text.Text, u"Text \u00E9");
  EXPECT_EQ(text.Font->Style, THtFont::fsBold);
  EXPECT_EQ(text.Style.Reserved, 77);
  EXPECT_TRUE(text.Style.Text.empty());
  auto& image = static_cast<THtMetaImageRec&>(back.GetItem(back.GetCount() - 2));
  EXPECT_TRUE(image.OwnsImage());
  EXPECT_EQ(image.Data.size(), 10u);

  // The read-back list draws what the recording draws without the records
  // streams do not carry.
  THtMetaList carried(false);
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    THtMetaCanvasRec& rec = list.GetItem(i);
    // Filters by record type and keeps the recorded order, so the two logs can be compared entry
    // by entry.
    if (!dynamic_cast<THtMetaLinkRec*>(&rec) && !dynamic_cast<THtMetaShadowRec*>(&rec)) carried.AddShared(rec);
  }
  auto a = NewLogCanvas(OtherLogClass()), b = NewLogCanvas(OtherLogClass());
  carried.Play(*a, 1);
  back.Play(*b, 1);
  EXPECT_EQ(a->Log, b->Log);
  // Ten matches the constructor's drawing calls: text, round rectangle, two stroked rectangles,
  // path fill and stroke, line, two ellipses and image.
  EXPECT_EQ(a->Log.size(), 10u);
}

TEST_F(MetaStream, BackgroundImagesTravelAsImageRecords) {
  THtMetaCanvas c(recorderClass_);
  BeginRecording(c);
  TElementBackground bg;
  bg.Repeat = TBackgroundRepeat::brRepeatX;
  c.FillImage({1, 2, 30, 40}, image_, 5, 6, bg, 0.75f, 0);
  // Same image, rectangle and opacity as the fill above, so equal lengths show that the repeat
  // mode and the 5, 6 offset add no bytes.
  c.DrawImage(image_, {1, 2, 30, 40}, 0.75f);
  const std::vector<uint8_t> fill = Bytes(c.MetaList->GetItem(0));
  ASSERT_EQ(fill.size(), Bytes(c.MetaList->GetItem(1)).size());

  TMemoryStream in;
  in.WriteBuffer(fill.data(), int64_t(fill.size()));
  in.SetPosition(0);
  THtMetaList back;
  HtLoadMetaList(back, in, PlainLogClass(), fonts_);
  ASSERT_EQ(back.GetCount(), 1);
  const THtMetaCanvasRec& rec = back.GetItem(0);
  // Compares the exact dynamic type, and stops the test on a mismatch because the static_cast
  // below is unchecked.
  ASSERT_EQ(typeid(rec), typeid(THtMetaImageRec));
  const auto& image = static_cast<const THtMetaImageRec&>(rec);
  EXPECT_EQ(image.SourceRect, TRectF());
  EXPECT_EQ(image.DestRect, (TRectF{1, 2, 30, 40}));
  EXPECT_EQ(image.Opacity, 0.75f);
  EXPECT_EQ(image.Data, image_.SaveToBytes());
}

TEST_F(MetaStream, DamagedStreamsFailWithoutPartialLists) {
  const std::vector<uint8_t> good = Bytes(*canvas_.MetaList);
  // Every truncation inside a record fails; the target list stays as it was.
  size_t failures = 0;
  // A cut that falls exactly between two records leaves a shorter but valid stream, so a given n
  // need not throw; the loop counts failures and later requires at least one.
  for (size_t n = 1; n < good.size(); n += 7) {
    TPointerStream in(const_cast<uint8_t*>(good.data()), int64_t(n));
    THtMetaList list;
    try {
      HtLoadMetaList(list, in, PlainLogClass(), fonts_);
    } catch (const EHtDrawingStreamError& e) {
      ++failures;
      EXPECT_EQ(list.GetCount(), 0);
      EXPECT_NE(std::string(e.what()).find("Invalid drawing stream"), std::string::npos);
    }
  }
  EXPECT_GT(failures, 0u);

  // Passes when loading throws EHtDrawingStreamError with the given text in its message; a load
  // that succeeds is reported without stopping the remaining cases.
  auto expectFailure = [&](std::vector<uint8_t> bytes, const char* what) {
    TPointerStream in(bytes.data(), int64_t(bytes.size()));
    THtMetaList list;
    try {
      HtLoadMetaList(list, in, PlainLogClass(), fonts_);
      ADD_FAILURE() << "accepted: " << what;
    } catch (const EHtDrawingStreamError& e) {
      EXPECT_NE(std::string(e.what()).find(what), std::string::npos) << e.what();
    }
  };
  expectFailure({10, 0}, "unknown record tag 10");
  // Tags are read as signed little-endian 16-bit numbers, so FF FF is -1.
  expectFailure({0xFF, 0xFF}, "unknown record tag -1");
  expectFailure({1, 0, 0xFF, 0xFF, 0xFF, 0xFF}, "negative count");
  // After the tag comes a signed 32-bit count, low byte first: FF FF FF FF above is -1, and FF FF
  // FF 7F here is 2147483647.
  expectFailure({1, 0, 0xFF, 0xFF, 0xFF, 0x7F}, "count beyond the allowed size");
  // The count claims 16 but two bytes follow it.
  expectFailure({1, 0, 0x10, 0, 0, 0, 'a', 0}, "count beyond the end of the stream");
  // The count is valid here; the failure comes from parsing the path data, where X is no command.
  expectFailure({2, 0, 1, 0, 0, 0, 'X', 0, 0, 0, 0}, "Unknown path command");
  // One byte is half a tag.
  expectFailure({6}, "ends inside a record");
  // A line record whose pen names a line join that does not exist.
  std::vector<uint8_t> badJoin(2 + 16, 0);
  // Tag 3 sits in the first of 18 zeroed bytes, the tag and 16 more, so the 9 pushed next lands at
  // offset 18, where the pen's line join is read.
  badJoin[0] = 3;
  badJoin.push_back(9);
  expectFailure(badJoin, "enumeration value out of range");
}

}  // namespace
