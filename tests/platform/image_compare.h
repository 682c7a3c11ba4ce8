// Pixel comparison of rendered pictures for the golden-image tests.
#pragma once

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

}  // namespace ht::test
