// The image loader thread: fetches and decodes the bytes of queued
// requests, one at a time, oldest first. Its results reach the main thread
// through the document's load link: the first result of a batch posts one
// apply request to the main-thread dispatcher; the apply fills the cached
// images, notifies the host and asks it once to repaint.
#include <chrono>

#include "base/htinit.h"
#include "base/htutils_base64.h"
#include "document/htmldraw_document.h"

namespace ht {

namespace {

struct TLoaderState {
  std::mutex Lock;
  std::unique_ptr<THtImageLoader> Loader;
};

TLoaderState& LoaderState() {
  static TLoaderState state;
  return state;
}

// Posts the apply request of Link's document unless one is on its way.
void PostApply(const std::shared_ptr<THtImageLoadLink>& Link) {
  {
    std::lock_guard guard(Link->Lock);
    if (Link->Posted || !Link->Owner) return;
    Link->Posted = true;
  }
  std::weak_ptr<THtImageLoadLink> weak = Link;
  // Without a dispatcher the results wait for ApplyLoadedImages.
  if (!HtDispatchToMainThread([weak] {
        if (auto link = weak.lock()) {
          THtDocument* owner;
          {
            std::lock_guard guard(link->Lock);
            owner = link->Owner;
          }
          if (owner) owner->ApplyLoadedImages();
        }
      })) {
    std::lock_guard guard(Link->Lock);
    Link->Posted = false;
  }
}

}  // namespace

THtImageLoader::THtImageLoader() { Thread = std::thread([this] { Execute(); }); }

THtImageLoader::~THtImageLoader() {
  Terminate();
  if (Thread.joinable()) Thread.join();
}

void THtImageLoader::Terminate() {
  {
    std::lock_guard guard(QueueLock);
    Terminated = true;
  }
  Wake.notify_all();
}

int32_t THtImageLoader::QueueLength() {
  std::lock_guard guard(QueueLock);
  return int32_t(Queue.size());
}

void THtImageLoader::AddRequest(TRequest Request) {
  if (!Request.Image) return;
  {
    std::lock_guard guard(QueueLock);
    if (Terminated) return;
    Request.Image->State = THtImageState::isLoading;
    Queue.push_back(std::make_unique<TRequest>(std::move(Request)));
  }
  Wake.notify_one();
}

void THtImageLoader::CancelRequests(THtDocument* Document) {
  {
    std::lock_guard guard(QueueLock);
    for (auto it = Queue.begin(); it != Queue.end();) {
      if ((*it)->Document == Document) {
        (*it)->Image->State = THtImageState::isNone;
        it = Queue.erase(it);
      } else {
        ++it;
      }
    }
  }
  // A request in progress finishes first; then it is dropped.
  std::lock_guard guard(RequestLock);
  if (Current && Current->Document == Document) {
    Current->Image->State = THtImageState::isNone;
    Current.reset();
  }
}

void THtImageLoader::Execute() {
  for (;;) {
    {
      std::unique_lock lock(QueueLock);
      Wake.wait(lock, [this] { return Terminated || !Queue.empty(); });
      if (Terminated) return;
    }
    // The request becomes current under RequestLock, so that a cancelling
    // document either still finds it queued or waits for it.
    std::lock_guard request(RequestLock);
    {
      std::lock_guard lock(QueueLock);
      if (Terminated) return;
      if (Queue.empty()) continue;
      Current = std::move(Queue.front());
      Queue.pop_front();
    }
    try {
      THtImageLoadResult result;
      result.Target = Current->Image;
      std::string bytes;
      if (Current->IsDataURL) {
        THtBytes decoded = Base64DecodeBytes(Current->URL);
        bytes.assign(decoded.begin(), decoded.end());
      } else if (Current->Fetch) {
        if (!Current->Fetch(Current->Document, Current->URL, bytes, nullptr)) bytes.clear();
      } else if (!Current->LocalPath.empty()) {
        bytes = THtDocument::LoadImageFile(Current->LocalPath);
      }
      if (!bytes.empty()) {
        // SVG builds a document: that is main-thread work.
        std::string lower = Current->URL;
        for (char& c : lower) c = AsciiLower(c);
        if (IsSVGData(bytes) || lower.find(".svg") != std::string::npos) {
          result.SVGText = std::move(bytes);
        } else {
          result.Decoded = Current->ImageClass->Create();
          result.Decoded->LoadFromBytes(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                                        false);
        }
      }
      Finish(*Current, std::move(result));
    } catch (const std::exception& e) {
      HtHost().DebugOutput(std::string("HtImageLoader: ") + e.what());
      Finish(*Current, {Current->Image, nullptr, {}});
    }
    Current.reset();
  }
}

void THtImageLoader::Finish(TRequest& Request, THtImageLoadResult Result) {
  {
    std::lock_guard guard(Request.Link->Lock);
    if (!Request.Link->Owner) return;
    Request.Link->Done.push_back(std::move(Result));
  }
  PostApply(Request.Link);
}

THtImageLoader& GetImageLoader() {
  TLoaderState& state = LoaderState();
  std::lock_guard guard(state.Lock);
  if (!state.Loader) state.Loader = std::make_unique<THtImageLoader>();
  return *state.Loader;
}

THtImageLoader* HtImageLoaderIfAny() {
  TLoaderState& state = LoaderState();
  std::lock_guard guard(state.Lock);
  return state.Loader.get();
}

void HtFreeImageLoader() {
  std::unique_ptr<THtImageLoader> loader;
  {
    TLoaderState& state = LoaderState();
    std::lock_guard guard(state.Lock);
    loader = std::move(state.Loader);
  }
  loader.reset();  // joins, outside the lock
}

// ---- The document's side -----------------------------------------------------

void THtDocument::CancelImageLoads() {
  if (THtImageLoader* loader = HtImageLoaderIfAny()) loader->CancelRequests(this);
  if (ImageLoadLink) {
    std::lock_guard guard(ImageLoadLink->Lock);
    ImageLoadLink->Owner = nullptr;
    // Results that had not reached the document are dropped with it.
    for (THtImageLoadResult& r : ImageLoadLink->Done)
      if (r.Target->State == THtImageState::isLoading) r.Target->State = THtImageState::isNone;
    ImageLoadLink->Done.clear();
  }
}

void THtDocument::ApplyLoadedImages() {
  if (!ImageLoadLink) return;
  std::vector<THtImageLoadResult> done;
  {
    std::lock_guard guard(ImageLoadLink->Lock);
    done.swap(ImageLoadLink->Done);
    ImageLoadLink->Posted = false;
  }
  if (done.empty()) return;
  for (THtImageLoadResult& r : done) {
    THtImage& image = *r.Target;
    // A request cancelled meanwhile left its image at none.
    if (image.State != THtImageState::isLoading) continue;
    if (!r.SVGText.empty()) RenderSVGImage(image, r.SVGText, {});
    else if (r.Decoded) image.TakeContent(*r.Decoded);
    const bool ok = image.Loaded;
    image.State = ok ? THtImageState::isLoaded : THtImageState::isFailed;
    if (ok && OnAfterImageLoaded) OnAfterImageLoaded(this, &image);
    if (!ok && OnImageLoadFailed) OnImageLoadFailed(this, &image);
  }
  // The pictures' sizes may change the layout.
  NeedRelayout = true;
  ++LayoutChanges;
  NeedRepaint = true;
  if (OnRepaintRequest) OnRepaintRequest(this);
}

}  // namespace ht
