// Pictures in documents: the callbacks a host gives a document to fetch
// images, the image cache, the process-wide image loader thread, and the
// element classes that show pictures and nested documents ("img",
// "iframe").
//
// Threads: the loader thread only fetches bytes and decodes them into a
// detached image. Everything that touches a document (filling the cached
// image, its state, the host's notifications, SVG rendering, repaint
// requests) runs on the main thread, through the main-thread dispatcher
// (HtSetMainThreadDispatcher) or THtDocument::ApplyLoadedImages.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "canvas/htcanvas_images.h"
#include "render/htmldraw.h"

namespace ht {

class THtDocument;
class THtCanvasClass;
class TFastString;

// The bytes of URL for a document (Element null on the loader thread);
// false or empty bytes when there are none. Called on the loader thread
// for background loads: it must be thread-safe there, and Document is
// only valid for the call (destroying the document waits for it).
using TGetImageEvent =
    std::function<bool(THtDocument* Document, const std::string& URL, std::string& Bytes, TElement* Element)>;
// An image object the host made for URL (the cache takes it), or null.
using TGetImageObjectEvent =
    std::function<std::unique_ptr<THtImage>(THtDocument* Document, const std::string& URL, TElement* Element)>;
using TImageNotifyEvent = std::function<void(THtDocument* Document, THtImage* Image)>;

// A document's images by key: a data: URL by a 128-bit hash of its whole
// text, any other URL as given. A key may map to null: nothing answered,
// and the sources are not asked again.
struct THtImageCache {
  std::unordered_map<std::string, std::unique_ptr<THtImage>> Items;
};

// A local name the document may read: its own folder's files for a
// document read from the local file system; false for any other document
// (a page from elsewhere must not reach into this machine's files) or for a
// URL that is not a local name.
bool HtLocalDocumentPath(THtDocument& Doc, std::string Name, std::string& Path);
// The key of a data: URL: "data:" and 32 hex digits of two independent
// 64-bit hashes of the whole text, and its length.
std::string HtDataURLKey(std::string_view URL);
// A data: URL taken apart: its bytes, and whether it is SVG text. False
// for a URL without a comma after its header.
bool HtDecodeDataURL(std::string_view URL, std::string& Bytes, bool& IsSVGText);
// More than 5 bytes, the first "<" and the second "?" or "s".
bool IsSVGData(std::string_view Bytes);

// What a finished background load hands to the main thread.
struct THtImageLoadResult {
  THtImage* Target = nullptr;          // the cached image, main thread only
  std::unique_ptr<THtImage> Decoded;   // null when no bytes came
  std::string SVGText;                 // bytes that are SVG, rendered on the main thread
};

// Shared by a document and the loader: results wait here until the main
// thread applies them; Owner becomes null when the document goes, so late
// work does nothing.
struct THtImageLoadLink {
  std::mutex Lock;
  THtDocument* Owner = nullptr;
  std::vector<THtImageLoadResult> Done;
  bool Posted = false;  // one apply request is on its way to the main thread
};

// The process-wide image loader: one thread, one request at a time, oldest
// first. Created by the first background request; freed at document unit
// stop (HtFreeImageLoader).
class THtImageLoader {
 public:
  struct TRequest {
    std::string URL;
    THtDocument* Document = nullptr;  // only passed to Fetch
    THtImage* Image = nullptr;        // never touched on the loader thread
    bool IsDataURL = false;
    TGetImageEvent Fetch;             // copied at request time
    std::string LocalPath;            // a file to read when there is no Fetch
    const THtImageClass* ImageClass = nullptr;
    std::shared_ptr<THtImageLoadLink> Link;
  };

  THtImageLoader();
  ~THtImageLoader();  // terminates and joins
  THtImageLoader(const THtImageLoader&) = delete;
  THtImageLoader& operator=(const THtImageLoader&) = delete;

  // Main thread: the image's state becomes loading and the request is
  // queued. Ignored once the loader is terminating.
  void AddRequest(TRequest Request);
  // Main thread: drops the queued requests of Document (their images go
  // back to none) and waits for a request of Document in progress, which
  // is then not continued.
  void CancelRequests(THtDocument* Document);
  void Terminate();
  int32_t QueueLength();

 private:
  void Execute();
  void Finish(TRequest& Request, THtImageLoadResult Result);

  std::mutex QueueLock;
  std::condition_variable Wake;
  std::deque<std::unique_ptr<TRequest>> Queue;
  // Held while the current request is fetched and decoded.
  std::mutex RequestLock;
  std::unique_ptr<TRequest> Current;
  std::atomic<bool> Terminated = false;
  std::thread Thread;
};

// The loader, created on first call.
THtImageLoader& GetImageLoader();
THtImageLoader* HtImageLoaderIfAny();
void HtFreeImageLoader();

// ---- Element classes ----------------------------------------------------------

// "img": a replaced element showing the image of its source.
class TImageElement : public TElement {
  HT_DECLARE_NODE_CLASS(TImageElement)
 public:
  bool BorderPass = false;
  WString Src;
  THtImage* Image = nullptr;  // owned by the document's image cache
  std::string DataPrefix;     // "data:...," of a data source, else empty
  std::string DataSource;     // the whole data: text, written back on save

  void SetSrc(const WString& Text);
  virtual void LoadSource();
  virtual void UpdateIntrinsicSize();
  virtual void PaintPlaceholder(const TRectF& R, THtCanvas& Canvas);
  virtual void PaintImage(const TRectF& Rect, const TPaintContext& P);
  virtual bool HasImage();
  void PaintResizePreview(const TPaintContext& P);

  bool IsReplaced() override { return true; }
  void* GetImage() override { return Image; }
  int32_t GetTextLength() override { return 1; }
  int32_t GetLastCaretIndex() override { return 1; }
  WString GetInnerText() override { return u" "; }
  void ClearCache() override { Image = nullptr; }
  bool CalculateStyle(TCSSStyleSheet* Sheet) override;
  bool GetIntrinsicSize(float& Width, float& Height, bool& KeepRatio) override;
  void PaintContent(TFlow* F, const TPaintContext& P) override;
  void PaintBlock(TFlow* F, const TPaintContext& P) override;
  void PaintInline(TFlow* F, const TPaintContext& P) override;
  void PaintBorders(const TPaintContext& P) override;
  void AttributeChanged(std::string_view Name, const WString& Value) override;
  // Ends an interactive resize: crops (CropOnResize) or writes the new
  // size into the inline style and the width and height attributes.
  void CommitResize() override;
  // The "src" attribute holds the whole data: URL while the element is
  // written out.
  void WriteHTML(TFastString& Out) override;
  void WriteFormattedHTML(TFastString& Out, int32_t Level, bool& Block, int32_t IndentSize) override;

 protected:
  bool IgnoreSrcChange = false;  // the element itself writes "src"
  bool IsFailed() const { return Image && Image->State == THtImageState::isFailed; }
  bool IsLoaded() const { return Image && Image->Loaded && Image->State != THtImageState::isFailed; }
};

// The base path of a frame's document: for a web page (whose base path is
// its own address) the frame's resolved address, for a local document the
// folder of the frame's file.
std::string FrameBasePath(const std::string& ParentBase, const std::string& Src);

// "iframe": a nested document built from the text of its source, painted
// as the frame's content.
class TIFrameElement : public TImageElement {
  HT_DECLARE_NODE_CLASS(TIFrameElement)
 public:
  TIFrameElement();
  ~TIFrameElement() override;
  std::unique_ptr<THtDocument> NestedDocument;
  // The source NestedDocument was built from: a size query does not
  // build it again.
  WString LoadedSrc;

  void LoadSource() override;
  void UpdateIntrinsicSize() override;
  // The nested document is laid out on its own.
  bool PlacedByBoxes() override { return false; }
  void PaintImage(const TRectF& Rect, const TPaintContext& P) override;
  bool HasImage() override { return NestedDocument != nullptr; }
  bool GetIntrinsicSize(float& Width, float& Height, bool& KeepRatio) override;
};

}  // namespace ht
