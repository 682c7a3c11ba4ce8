// Pixel comparison of rendered pictures for the golden-image tests.
#pragma once

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace ht::test {

// Channels may differ by this much (anti-aliasing, glyph rendering).
constexpr int kTolerance = 24;

// The pixels of two same-sized pictures whose channels differ by more than
// Tolerance; the first few positions go to Where.
inline int CountDifferentPixels(const QImage& a, const QImage& b, std::vector<std::string>& where,
                                int tolerance = kTolerance) {
  const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
  int different = 0;
  for (int row = 0; row < x.height(); ++row)
    for (int col = 0; col < x.width(); ++col) {
      const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
      const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
      if (d > tolerance && ++different <= 5)
        where.push_back("pixel " + std::to_string(col) + "," + std::to_string(row) + " differs by " + std::to_string(d));
    }
  return different;
}

// Saves Actual into the build tree as Name and expects it to match
// Expected pixel for pixel within Tolerance.
inline void ExpectSamePicture(const QImage& Actual, const QImage& Expected, const std::string& Name,
                              int Tolerance = kTolerance) {
  const std::string out = std::string(HT_OUTPUT_DIR "/") + Name;
  Actual.save(QString::fromStdString(out));
  ASSERT_FALSE(Expected.isNull()) << "nothing to compare with; this run's picture is " << out;
  ASSERT_EQ(Expected.size(), Actual.size()) << out;
  std::vector<std::string> where;
  const int different = CountDifferentPixels(Actual, Expected, where, Tolerance);
  for (const std::string& w : where) ADD_FAILURE() << Name << ": " << w;
  EXPECT_EQ(different, 0) << "see " << out;
}

// The same against the golden picture Name.
inline void ExpectGolden(const QImage& Actual, const std::string& Name) {
  const QImage golden =
      QImage(QString::fromStdString(std::string(HT_GOLDEN_DIR "/") + Name)).convertToFormat(QImage::Format_ARGB32);
  ExpectSamePicture(Actual, golden, Name);
}

}  // namespace ht::test
