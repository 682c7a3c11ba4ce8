// Pictures held in memory that documents shown in a THtPanel reach by URL:
// an image list is a numbered row of pictures. The panel's own list
// (THtPanel::Images) answers image URLs that are whole numbers; any list or
// label in the panel's window answers "/form/Name/Index", Name being its
// object name.
#pragma once

#include <QImage>
#include <QObject>

#include <cstdint>
#include <string>
#include <vector>

namespace ht {

class THtImageList : public QObject {
 public:
  explicit THtImageList(QObject* Parent = nullptr) : QObject(Parent) {}

  // The pictures, entry 0 first. Change them on the main thread only while
  // no background image load of a panel that shows them runs.
  std::vector<QImage> Pictures;

  int32_t Count() const { return int32_t(Pictures.size()); }
  // The entry as PNG bytes; empty when Index is outside the list or the
  // entry holds no picture.
  std::string PngBytes(int32_t Index) const;
};

// The PNG bytes of Image; empty for a null image.
std::string HtImageToPng(const QImage& Image);

}  // namespace ht
