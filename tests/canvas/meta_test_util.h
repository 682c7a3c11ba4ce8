// Back-ends for the recording-canvas tests: the logging canvas as playback
// class of a recording canvas, and a second logging back-end with value
// classes of its own, on which recorded objects must be rebuilt.
#pragma once

#include "canvas/htcanvas_metacanvas.h"
#include "canvas/htcanvas_metastream.h"
#include "tests/canvas/logging_canvas.h"

namespace ht::test {

// Logs images and ellipses too.
class TMetaLogCanvas : public TLogCanvas {
 public:
  using TLogCanvas::TLogCanvas;
  // The log line names the image's class, so a test can tell whether an image was rebuilt as
  // TStreamImage or stayed a THtImage. The size is the image's own; of the target rectangle only
  // the left and top show, so stretching leaves no trace in the log.
  void DrawImage(THtImage& image, const TRectF& r, float opacity) override {
    Log.push_back(fmt::format("image {} {}x{} at {},{} o{}", image.ClassType().ClassName(), image.Width,
                              image.Height, r.Left, r.Top, opacity));
  }
};

// An image that keeps its encoded bytes.
class TStreamImage : public THtImage {
 public:
  static const THtImageClass ClassRef;
  const THtImageClass& ClassType() const override { return ClassRef; }
  // The bytes are copied into Source after the base class has had them. Clearing first makes a
  // second load replace the earlier bytes instead of adding to them.
  void LoadFromBytes(std::span<const uint8_t> data, bool option) override {
    THtImage::LoadFromBytes(data, option);
    Source.Clear();
    Source.WriteBuffer(data.data(), int64_t(data.size()));
    Loaded = true;
  }
  // Null until some bytes have been loaded, and also after loading an empty span. The stream stays
  // a member of the image, so the pointer must not outlive it.
  TStream* GetSourceStream() override { return Source.GetSize() ? &Source : nullptr; }
  TMemoryStream Source;
};
// Defined after the class because the factory creates a TStreamImage, which must be a complete
// type by then; inline lets several test sources include this header.
inline const THtImageClass TStreamImage::ClassRef{"TStreamImage", &THtImage::ClassRef,
                                                  &HtFactory<THtImage, TStreamImage>};

class TOtherPath : public THtCustomPath {
 public:
  static const THtPathClass ClassRef;
  const THtPathClass& ClassType() const override { return ClassRef; }
  using THtCustomPath::THtCustomPath;
};
// The extra uint8_t is the constructor argument that the factory passes on, which the inherited
// constructors accept.
inline const THtPathClass TOtherPath::ClassRef{"TOtherPath", &THtCustomPath::ClassRef,
                                               &HtFactory<THtPath, TOtherPath, uint8_t>};

class TOtherBrush : public THtBrush {
 public:
  static const THtBrushClass ClassRef;
  const THtBrushClass& ClassType() const override { return ClassRef; }
};
inline const THtBrushClass TOtherBrush::ClassRef{"TOtherBrush", &THtBrush::ClassRef,
                                                 &HtFactory<THtBrush, TOtherBrush>};

// The logging back-end with its own caps; Other: its own path, brush and image classes.
class TMetaLogClass : public TLogCanvasClass {
 public:
  explicit TMetaLogClass(bool other, uint16_t caps = 7) : other_(other), caps_(caps) {}
  // Must create a TMetaLogCanvas, not the TLogCanvas of the base class: NewLogCanvas casts to that
  // type.
  std::unique_ptr<THtCanvas> Create() const override { return std::make_unique<TMetaLogCanvas>(*this); }
  uint16_t Capabilities() const override { return caps_; }
  const THtPathClass& PathClass() const override { return other_ ? TOtherPath::ClassRef : THtCustomPath::ClassRef; }
  const THtBrushClass& BrushClass() const override { return other_ ? TOtherBrush::ClassRef : THtBrush::ClassRef; }
  const THtImageClass& ImageClass() const override { return other_ ? TStreamImage::ClassRef : THtImage::ClassRef; }

 private:
  bool other_;
  uint16_t caps_;
};

// One instance, built on the first call, so every caller gets the same class object and may
// compare or keep its address.
inline const TMetaLogClass& PlainLogClass() {
  static const TMetaLogClass cls(false);
  return cls;
}
inline const TMetaLogClass& OtherLogClass() {
  static const TMetaLogClass cls(true);
  return cls;
}

// A recording canvas class that plays on Playback.
class TTestMetaClass : public THtMetaCanvasClass {
 public:
  // Only a reference is kept, so the playback class must outlive this object; the function-local
  // statics above do.
  explicit TTestMetaClass(const THtCanvasClass& playback) : playback_(playback) {}
  const THtCanvasClass& PlaybackCanvasClass() const override { return playback_; }

 private:
  const THtCanvasClass& playback_;
};

// The class passed in must create TMetaLogCanvas objects, since the static_cast checks nothing.
// Ownership passes from the released pointer to the returned one, and the canvas comes back with
// drawing already begun.
inline std::unique_ptr<TMetaLogCanvas> NewLogCanvas(const THtCanvasClass& cls, const TRect& bounds = {0, 0, 1000, 1000}) {
  std::unique_ptr<THtCanvas> c = cls.Create();
  THtCanvasScene scene;
  scene.Init(bounds, 0);
  c->BeginDraw(scene);
  return std::unique_ptr<TMetaLogCanvas>(static_cast<TMetaLogCanvas*>(c.release()));
}

inline void BeginRecording(THtCanvas& canvas, const TRect& bounds = {0, 0, 1000, 1000}, float zoom = 1) {
  THtCanvasScene scene;
  scene.Init(bounds, 0);
  // Set before BeginDraw, which is where the canvas receives the scene.
  scene.Zoom = zoom;
  canvas.BeginDraw(scene);
}

}  // namespace ht::test
