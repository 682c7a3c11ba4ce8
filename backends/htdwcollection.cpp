// Web fonts handed to DirectWrite: the registry (TDXCustomFonts), the custom
// collection of one batch (TDXCustomFontCollection), its loaders and the
// font-file stream. The loaders refer to fonts by 8-byte keys holding an
// index into their batch, and keep the batch's bytes themselves: DirectWrite
// may ask for a stream as long as it holds the collection, which can outlive
// the registry.
#include "backends/htdwfonts.h"

#include <algorithm>
#include <cstring>

#include "backends/htcomobject.h"
#include "backends/htdirect2d.h"
#include "base/htutils_case.h"

namespace ht {

namespace {

using TFontBytes = std::shared_ptr<const std::vector<uint8_t>>;

class TDWriteFontResource : public THtComObject<IDWriteFontFileStream> {
 public:
  explicit TDWriteFontResource(TFontBytes data) : data_(std::move(data)) {}

  // Only fragments that lie wholly inside the data are handed out.
  HRESULT STDMETHODCALLTYPE ReadFileFragment(const void** start, UINT64 offset, UINT64 size,
                                             void** context) override {
    if (!start || !context) return E_POINTER;
    *start = nullptr;
    *context = nullptr;
    const UINT64 length = data_ ? data_->size() : 0;
    if (offset >= length || size > length - offset) return E_FAIL;
    *start = data_->data() + offset;
    *context = const_cast<uint8_t*>(data_->data() + offset);
    return S_OK;
  }
  void STDMETHODCALLTYPE ReleaseFileFragment(void*) override {}
  HRESULT STDMETHODCALLTYPE GetFileSize(UINT64* size) override {
    if (!size) return E_POINTER;
    if (!data_) return E_FAIL;
    *size = data_->size();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetLastWriteTime(UINT64* time) override {
    if (!time) return E_POINTER;
    *time = 0;
    return S_OK;
  }

 private:
  TFontBytes data_;
};

// The key of a font file: its index in the batch, as 8 bytes.
bool ReadKey(const void* key, UINT32 size, uint64_t& index) {
  if (!key || size != sizeof(uint64_t)) return false;
  std::memcpy(&index, key, sizeof index);
  return true;
}

class TDWriteFontFileLoader : public THtComObject<IDWriteFontFileLoader> {
 public:
  explicit TDWriteFontFileLoader(std::vector<TFontBytes> files) : files_(std::move(files)) {}

  HRESULT STDMETHODCALLTYPE CreateStreamFromKey(const void* key, UINT32 size,
                                                IDWriteFontFileStream** stream) override {
    if (!stream) return E_POINTER;
    *stream = nullptr;
    uint64_t index = 0;
    if (!ReadKey(key, size, index) || index >= files_.size()) return E_INVALIDARG;
    TComPtr<IDWriteFontFileStream> s = HtCreateFontFileStream(files_[size_t(index)]);
    *stream = s.Get();
    (*stream)->AddRef();
    return S_OK;
  }
  size_t Count() const { return files_.size(); }

 private:
  std::vector<TFontBytes> files_;
};

class TDWriteFontFileEnumerator : public THtComObject<IDWriteFontFileEnumerator> {
 public:
  TDWriteFontFileEnumerator(IDWriteFactory* factory, TComPtr<IDWriteFontFileLoader> loader, size_t count)
      : factory_(HtShareCom(factory)), loader_(std::move(loader)), count_(count) {}

  // A file that cannot be referenced ends the enumeration with the error.
  HRESULT STDMETHODCALLTYPE MoveNext(BOOL* hasCurrent) override {
    if (!hasCurrent) return E_POINTER;
    *hasCurrent = FALSE;
    current_.Reset();
    if (next_ >= count_) return S_OK;
    const uint64_t key = next_++;
    const HRESULT hr = factory_->CreateCustomFontFileReference(&key, sizeof key, loader_.Get(), current_.Put());
    if (FAILED(hr)) return hr;
    *hasCurrent = current_ ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetCurrentFontFile(IDWriteFontFile** file) override {
    if (!file) return E_POINTER;
    *file = current_.Get();
    if (!*file) return E_FAIL;
    (*file)->AddRef();
    return S_OK;
  }

 private:
  TComPtr<IDWriteFactory> factory_;
  TComPtr<IDWriteFontFileLoader> loader_;
  size_t count_;
  uint64_t next_ = 0;
  TComPtr<IDWriteFontFile> current_;
};

class TDWriteFontCollectionLoader : public THtComObject<IDWriteFontCollectionLoader> {
 public:
  explicit TDWriteFontCollectionLoader(TComPtr<IDWriteFontFileLoader> files) : files_(std::move(files)) {}

  // One collection per loader: the key is not read.
  HRESULT STDMETHODCALLTYPE CreateEnumeratorFromKey(IDWriteFactory* factory, const void*, UINT32,
                                                    IDWriteFontFileEnumerator** enumerator) override {
    if (!enumerator || !factory) return E_POINTER;
    const size_t count = static_cast<TDWriteFontFileLoader*>(files_.Get())->Count();
    TComPtr<IDWriteFontFileEnumerator> e = HtMakeCom<TDWriteFontFileEnumerator>(factory, files_, count);
    *enumerator = e.Get();
    (*enumerator)->AddRef();
    return S_OK;
  }

 private:
  TComPtr<IDWriteFontFileLoader> files_;
};

// The index key of the file a font of a custom collection was made from.
bool FontFileIndex(IDWriteFont* font, uint64_t& index) {
  TComPtr<IDWriteFontFace> face;
  if (FAILED(font->CreateFontFace(face.Put()))) return false;
  UINT32 count = 0;
  if (FAILED(face->GetFiles(&count, nullptr)) || count != 1) return false;
  TComPtr<IDWriteFontFile> file;
  if (FAILED(face->GetFiles(&count, file.Put()))) return false;
  const void* key = nullptr;
  UINT32 size = 0;
  if (FAILED(file->GetReferenceKey(&key, &size))) return false;
  return ReadKey(key, size, index);
}

WString LocalizedFamilyName(IDWriteFontFamily* family) {
  TComPtr<IDWriteLocalizedStrings> names;
  if (FAILED(family->GetFamilyNames(names.Put()))) return {};
  UINT32 index = 0;
  BOOL exists = FALSE;
  if (FAILED(names->FindLocaleName(L"en-us", &index, &exists)) || !exists) index = 0;
  UINT32 length = 0;
  if (FAILED(names->GetStringLength(index, &length))) return {};
  std::wstring buffer(size_t(length) + 1, L'\0');
  if (FAILED(names->GetString(index, buffer.data(), length + 1))) return {};
  return WString(buffer.begin(), buffer.begin() + length);
}

// A font file starts with an sfnt version (TrueType, OpenType with CFF, the
// old Apple tag) or a collection header, and is at least one table
// directory long.
bool LooksLikeFontFile(const std::vector<uint8_t>& data) {
  if (data.size() < 12) return false;
  static constexpr uint8_t kTags[][4] = {{0, 1, 0, 0}, {'O', 'T', 'T', 'O'}, {'t', 'r', 'u', 'e'}, {'t', 't', 'c', 'f'}};
  return std::any_of(std::begin(kTags), std::end(kTags),
                     [&](const uint8_t(&tag)[4]) { return std::memcmp(data.data(), tag, 4) == 0; });
}

}  // namespace

TComPtr<IDWriteFontFileStream> HtCreateFontFileStream(std::shared_ptr<const std::vector<uint8_t>> data) {
  return HtMakeCom<TDWriteFontResource>(std::move(data));
}

// ---------------------------------------------------------------------------
// TDXCustomFontCollection
// ---------------------------------------------------------------------------

TDXCustomFontCollection::TDXCustomFontCollection() : factory_(HtShareCom(GetDWriteFactory())) {}

void TDXCustomFontCollection::Build(std::vector<std::shared_ptr<TDXCustomFont>> fonts) {
  Fonts = std::move(fonts);
  std::vector<TFontBytes> files;
  files.reserve(Fonts.size());
  for (const auto& f : Fonts) files.push_back(f->Data);
  FileLoader = HtMakeCom<TDWriteFontFileLoader>(std::move(files));
  CollectionLoader = HtMakeCom<TDWriteFontCollectionLoader>(FileLoader);
  HtOleCheck(factory_->RegisterFontFileLoader(FileLoader.Get()));
  if (const HRESULT hr = factory_->RegisterFontCollectionLoader(CollectionLoader.Get()); FAILED(hr)) {
    factory_->UnregisterFontFileLoader(FileLoader.Get());
    FileLoader.Reset();
    HtOleCheck(hr);
  }
  const uint64_t key = 0;  // one collection per loader
  HtOleCheck(factory_->CreateCustomFontCollection(CollectionLoader.Get(), &key, sizeof key, Collection.Put()));
  // Which family each font file became: the registered name need not be the
  // family inside the file, and a file DirectWrite could not read is in none.
  for (UINT32 i = 0, n = Collection->GetFontFamilyCount(); i < n; ++i) {
    TComPtr<IDWriteFontFamily> family;
    if (FAILED(Collection->GetFontFamily(i, family.Put()))) continue;
    const WString name = LocalizedFamilyName(family.Get());
    for (UINT32 j = 0, m = family->GetFontCount(); j < m; ++j) {
      TComPtr<IDWriteFont> font;
      uint64_t index = 0;
      if (SUCCEEDED(family->GetFont(j, font.Put())) && FontFileIndex(font.Get(), index) && index < Fonts.size() &&
          Fonts[size_t(index)]->FaceFamily.empty())
        Fonts[size_t(index)]->FaceFamily = name;
    }
  }
}

TDXCustomFontCollection::~TDXCustomFontCollection() {
  // Unregistering cannot usefully fail here; a destructor must not raise.
  if (CollectionLoader) factory_->UnregisterFontCollectionLoader(CollectionLoader.Get());
  if (FileLoader) factory_->UnregisterFontFileLoader(FileLoader.Get());
}

// ---------------------------------------------------------------------------
// TDXCustomFonts
// ---------------------------------------------------------------------------

TDXCustomFont* TDXCustomFonts::Find(WStringView key) const {
  for (const auto& f : Fonts)
    if (f->Key == key) return f.get();
  return nullptr;
}

bool TDXCustomFonts::AddFont(WStringView name, TStream& stream) {
  const int64_t position = stream.GetPosition();
  const int64_t size = stream.GetSize();
  std::vector<uint8_t> data(size_t(std::max<int64_t>(size - position, 0)));
  if (!data.empty()) stream.ReadBuffer(data.data(), int64_t(data.size()));
  return AddFontData(name, std::move(data));
}

bool TDXCustomFonts::AddFontData(WStringView name, std::vector<uint8_t> data) {
  if (!LooksLikeFontFile(data)) return false;
  TFontBytes bytes;
  for (const auto& f : Fonts) {
    if (*f->Data != data) continue;
    if (f->Name == name) return false;  // the same bytes under the same name
    bytes = f->Data;  // the same bytes under another name: shared
    break;
  }
  if (!bytes) bytes = std::make_shared<const std::vector<uint8_t>>(std::move(data));
  auto font = std::make_shared<TDXCustomFont>();
  font->Name = WString(name);
  font->Key = HtWideLower(name);
  font->Data = std::move(bytes);
  // An entry with the same key is replaced in place; the batch that holds the
  // old one keeps it.
  auto same = std::find_if(Fonts.begin(), Fonts.end(), [&](const auto& f) { return f->Key == font->Key; });
  if (same != Fonts.end())
    *same = std::move(font);
  else
    Fonts.push_back(std::move(font));
  Dirty = true;
  return true;
}

bool TDXCustomFonts::FindCollection(WStringView name, TComPtr<IDWriteFontCollection>& collection, WString& face) {
  if (Dirty) {
    Dirty = false;
    std::vector<std::shared_ptr<TDXCustomFont>> batch;
    for (const auto& f : Fonts)
      if (!f->Collection) batch.push_back(f);
    if (!batch.empty()) {
      auto made = std::make_unique<TDXCustomFontCollection>();
      for (const auto& f : batch) f->Collection = made.get();
      Collections.push_back(std::move(made));
      Collections.back()->Build(std::move(batch));
    }
  }
  const TDXCustomFont* font = Find(HtWideLower(name));
  if (!font || !font->Collection || font->FaceFamily.empty()) return false;
  collection = font->Collection->Collection;
  face = font->FaceFamily;
  return bool(collection);
}

std::shared_ptr<const std::vector<uint8_t>> TDXCustomFonts::FontData(WStringView name) const {
  const TDXCustomFont* font = Find(HtWideLower(name));
  return font ? font->Data : nullptr;
}

}  // namespace ht
