// How a document turns a URL into an image: the image cache, data: URLs,
// named image sources, background loading, the host callbacks, local files
// and the URL content; SVG text recorded as a vector image.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/htutils_base64.h"
#include "base/htutils_url.h"
#include "canvas/htcanvas_metacanvas.h"
#include "css/htmlcss_style.h"
#include "document/htmldraw_document.h"

namespace ht {

namespace {

// Two independent 64-bit hashes: FNV-1a, and a multiply-rotate mix with
// its own seed.
void Hash128(std::string_view S, uint64_t& A, uint64_t& B) {
  A = 0xcbf29ce484222325ULL;
  B = 0x9E3779B97F4A7C15ULL ^ S.size();
  for (unsigned char c : S) {
    A = (A ^ c) * 0x100000001b3ULL;
    B = (B ^ c) * 0xff51afd7ed558ccdULL;
    B = (B << 31) | (B >> 33);
  }
  B ^= B >> 33;
  B *= 0xc4ceb9fe1a85ec53ULL;
  B ^= B >> 33;
}

bool StartsWithSVGText(std::string_view S) {
  while (!S.empty() && uint8_t(S.front()) <= 32) S.remove_prefix(1);
  return S.starts_with("<svg") || S.starts_with("<?xml");
}

bool ContainsSvgExtension(const std::string& URL) {
  std::string lower = URL;
  for (char& c : lower) c = AsciiLower(c);
  return lower.find(".svg") != std::string::npos;
}

}  // namespace

bool HtLocalDocumentPath(THtDocument& Doc, std::string Name, std::string& Path) {
  if (!Doc.IsLocalSource()) return false;
  if (Name.starts_with("file://")) Name.erase(0, 7);
  if (Name.empty() || Name.starts_with("//") || Name.starts_with("\\\\")) return false;
  const bool drive = Name.size() > 1 && Name[1] == ':';
  if (Name.find(':') != std::string::npos && !drive) return false;
  if (!drive && Name.front() != '/') {
    std::string base = WideToUtf8(Doc.BasePath);
    if (!base.empty() && base.back() != '/' && base.back() != '\\') base += '/';
    Name = base + Name;
  }
  Path = std::move(Name);
  return true;
}

std::string HtDataURLKey(std::string_view URL) {
  uint64_t a, b;
  Hash128(URL, a, b);
  char buf[64];
  std::snprintf(buf, sizeof buf, "data:%016llx%016llx:%zu", (unsigned long long)a, (unsigned long long)b,
                URL.size());
  return buf;
}

bool HtDecodeDataURL(std::string_view URL, std::string& Bytes, bool& IsSVGText) {
  const size_t comma = URL.find(',');
  if (!URL.starts_with("data:") || comma == std::string_view::npos) return false;
  std::string header(URL.substr(5, comma - 5));
  for (char& c : header) c = AsciiLower(c);
  const std::string_view payload = URL.substr(comma + 1);
  const bool base64 = header.ends_with(";base64") || header.find(";base64;") != std::string::npos;
  if (base64) {
    THtBytes bytes = Base64DecodeBytes(payload);
    Bytes.assign(bytes.begin(), bytes.end());
  } else {
    Bytes = HtPercentDecode(payload);
  }
  IsSVGText = header.starts_with("image/svg") || StartsWithSVGText(Bytes);
  return true;
}

bool IsSVGData(std::string_view Bytes) {
  return Bytes.size() > 5 && Bytes[0] == '<' && (Bytes[1] == '?' || Bytes[1] == 's');
}

std::string THtDocument::LoadImageFile(const std::string& FileName) {
  if (FileName.empty()) return {};
  std::error_code error;
  const auto size = std::filesystem::file_size(FileName, error);
  // Files beyond the decoder's reach are not read at all.
  if (error || size > (uint64_t(1) << 30)) return {};
  std::ifstream in(FileName, std::ios::binary);
  if (!in) return {};
  return std::string(std::istreambuf_iterator<char>(in), {});
}

THtImage* THtDocument::GetImage(const WString& URLText, TElement* Element, bool Deferred) {
  if (!Images) Images = std::make_unique<THtImageCache>();
  auto& items = Images->Items;
  const std::string url = WideToUtf8(URLText);
  const THtImageClass& imageClass = CanvasClass->ImageClass();
  auto store = [&](const std::string& key, std::unique_ptr<THtImage> image) {
    THtImage* p = image.get();
    items[key] = std::move(image);
    return p;
  };
  // Bytes become an image of the canvas class: SVG recorded, anything else
  // decoded; a picture that does not decode is failed, never loaded.
  auto fromBytes = [&](std::string_view bytes, bool svg) {
    std::unique_ptr<THtImage> image = imageClass.Create();
    if (svg) {
      RenderSVGImage(*image, bytes, {});
    } else {
      image->LoadFromBytes(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), false);
    }
    image->State = image->Loaded ? THtImageState::isLoaded : THtImageState::isFailed;
    return image;
  };

  if (url.starts_with("data:")) {
    const std::string key = HtDataURLKey(url);
    if (auto it = items.find(key); it != items.end()) return it->second.get();
    std::string bytes;
    bool svg = false;
    if (!HtDecodeDataURL(url, bytes, svg)) return store(key, nullptr);
    if (svg) {
      std::unique_ptr<THtImage> image = imageClass.Create();
      RenderSVGImage(*image, {}, bytes);
      image->State = image->Loaded ? THtImageState::isLoaded : THtImageState::isFailed;
      return store(key, std::move(image));
    }
    return store(key, fromBytes(bytes, false));
  }

  if (auto it = items.find(url); it != items.end()) return it->second.get();
  if (url.empty()) return nullptr;
  IHtGlobal& global = GetHtGlobal();
  // 1. A named image source ("_resource/NAME").
  if (global.HasImageSource(url)) {
    std::string bytes;
    if (global.LoadSourceImage(this, url, bytes) && !bytes.empty())
      return store(url, fromBytes(bytes, HtDetectImageType(std::span(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                                      bytes.size())) == THtImageType::itSVG));
  }
  // 2. Background loading: an empty image now, filled on the main thread
  // once the loader has the bytes.
  if (BackgroundImageLoading) {
    THtImageLoader::TRequest request;
    request.URL = url;
    request.Document = this;
    request.Fetch = OnGetImage;
    if (!OnGetImage && !OnGetURL) HtLocalDocumentPath(*this, url, request.LocalPath);
    if (OnGetImage || !request.LocalPath.empty()) {
      THtImage* image = store(url, imageClass.Create());
      request.Image = image;
      request.ImageClass = &imageClass;
      if (!ImageLoadLink) {
        ImageLoadLink = std::make_shared<THtImageLoadLink>();
        ImageLoadLink->Owner = this;
      }
      request.Link = ImageLoadLink;
      GetImageLoader().AddRequest(std::move(request));
      return image;
    }
  }
  // 3. An image object of the host.
  if (OnGetImageObject) {
    if (std::unique_ptr<THtImage> image = OnGetImageObject(this, url, Element)) {
      image->State = THtImageState::isLoaded;
      return store(url, std::move(image));
    }
  }
  // 4. Deferred: an empty image that remembers nothing but its key.
  if (Deferred) return store(url, imageClass.Create());
  // 5. The host's bytes.
  if (OnGetImage) {
    std::string bytes;
    if (OnGetImage(this, url, bytes, Element) && !bytes.empty())
      return store(url, fromBytes(bytes, ContainsSvgExtension(url) || IsSVGData(bytes)));
  }
  // 6. Local files, for a local document without URL callbacks.
  if (!OnGetURL && !OnGetImage) {
    std::string path;
    if (HtLocalDocumentPath(*this, url, path)) {
      std::string bytes = LoadImageFile(path);
      if (!bytes.empty()) return store(url, fromBytes(bytes, ContainsSvgExtension(url) || IsSVGData(bytes)));
    }
  }
  // 7. The URL content (the URL hooks; the global resolver keeps to the
  // same local-file rule). That route decodes the addresses it is given,
  // as written in a document; this one came decoded, so its '%' are
  // written as escapes again.
  std::string written;
  for (char c : url) written += c == '%' ? std::string("%25") : std::string(1, c);
  const WString text = GetURLContent(written, Element);
  if (text.empty()) return store(url, nullptr);
  const std::string bytes = WideToUtf8(text);
  if (ContainsSvgExtension(url) || IsSVGData(bytes)) return store(url, fromBytes(bytes, true));
  std::unique_ptr<THtImage> image = imageClass.Create();
  image->LoadFromString(bytes);
  image->State = image->Loaded ? THtImageState::isLoaded : THtImageState::isFailed;
  return store(url, std::move(image));
}

void THtDocument::RenderSVGImage(THtImage& Image, std::string_view Bytes, std::string_view Text) {
  Image.Loaded = false;
  const std::string_view source = Text.empty() ? Bytes : Text;
  // Pictures inside pictures nest as deeply as frames do, no deeper.
  if (source.empty() || FrameDepth >= 8) return;
  try {
    auto doc = std::make_unique<THtDocument>(&HtMetaCanvasClass(), false);
    doc->FrameDepth = FrameDepth + 1;
    // A picture runs no script.
    doc->DisableScripts();
    doc->Parse(Utf8ToWide(source));
    doc->DoubleBuffered = false;
    doc->DoLayout(TRect{0, 0, 300, 150});
    // The picture's size: the svg element's box when there is one, else
    // what the document's content reaches.
    float w = float(doc->ExtentWidth), h = float(doc->ExtentHeight);
    if (auto* svg = dynamic_cast<TElement*>(doc->FindElement(u"svg"))) {
      w = svg->ContentWidth;
      h = svg->ContentHeight;
    }
    const int32_t iw = int32_t(RoundEven(std::clamp(w, 0.0f, 1e5f)));
    const int32_t ih = int32_t(RoundEven(std::clamp(h, 0.0f, 1e5f)));
    const TRect rect{0, 0, iw == 0 ? 1000 : iw, ih == 0 ? 1000 : ih};
    Image.IsVector = true;
    doc->BackgroundColor = 0;
    doc->Transparent = true;
    THtMetaCanvas canvas;
    THtCanvasScene scene;
    scene.Init(rect, 0);
    canvas.BeginDraw(scene);
    doc->PaintToCanvas(scene, canvas);
    canvas.EndDraw();
    std::unique_ptr<THtMetaList> list = canvas.TakeMetaList();
    if (!list) return;
    Image.SetSource(std::move(list));
    Image.Width = iw;
    Image.Height = ih;
    Image.ImageType = THtImageType::itSVG;
    Image.Loaded = true;
  } catch (const std::exception& e) {
    Image.Loaded = false;
  }
}

void THtDocument::DropImages() {
  if (!Images) return;
  CancelImageLoads();
  ImageLoadLink.reset();
  for (THtNode* n = this; n; n = n->GetNextNode())
    if (auto* e = dynamic_cast<TElement*>(n); e && e->Style && e->Style->Background) {
      e->Style->Background->Image = nullptr;
      e->Style->Background->PreviousImage = nullptr;
      e->Style->Background->LoadedURL.clear();
    }
  Images.reset();
}

bool THtDocument::AllImagesLoaded() {
  if (!Images || !HtImageLoaderIfAny()) return true;
  for (const auto& [key, image] : Images->Items)
    if (image && image->State == THtImageState::isLoading) return false;
  return true;
}

}  // namespace ht
