// Fonts and font collections. A THtFont is one face at one size and style,
// with a cache of measured text widths so that layout does not measure the
// same word twice. A THtFontCollection caches the fonts of a canvas class by
// family, size, style and features, and registers web fonts. Back-ends derive
// both to attach native fonts.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/htutils_base.h"
#include "base/htutils_stream.h"

namespace ht {

class THtCanvasClass;
class THtFont;
class THtFontCollection;

// Hash and equality that let maps keyed by WString be searched with a view.
struct THtWStringHash {
  using is_transparent = void;
  size_t operator()(WStringView s) const noexcept { return std::hash<WStringView>()(s); }
};
template <class T>
using THtWStringMap = std::unordered_map<WString, T, THtWStringHash, std::equal_to<>>;

// The count units of text from the 1-based start (pos1), count -1 meaning to
// the end; the part is clipped to the text, so out-of-range arguments give
// a shorter or empty part.
WStringView HtTextPart(WStringView text, int32_t start, int32_t count);

// Class reference: (collection, requested name, size in CSS px, style bits).
using THtFontClass = THtClassRef<THtFont, THtFontCollection*, WStringView, float, uint8_t>;

class THtFont {
 public:
  // Style bits.
  static constexpr uint8_t fsBold = 0x01, fsItalic = 0x02, fsUnderline = 0x04, fsStrikeOut = 0x08,
                           fsLighter = 0x10,  // weight below 400
                           fsLight = 0x20;    // weight below 300

  // Bounds of the width cache. A long-running editor measures ever new text,
  // so a full cache is emptied and starts again instead of growing without limit.
  static constexpr size_t kWidthCacheMaxEntries = 32768;
  static constexpr size_t kWidthCacheMaxUnits = size_t(1) << 21;  // UTF-16 units of all keys

  static const THtFontClass ClassRef;
  virtual const THtFontClass& ClassType() const { return ClassRef; }

  // FamilyName is name mapped through the generic-family map of the
  // collection's canvas class (unchanged without a collection).
  THtFont(THtFontCollection* collection, WStringView name, float sizePx, uint8_t style);
  THtFont(const THtFont&) = delete;
  THtFont& operator=(const THtFont&) = delete;
  virtual ~THtFont() = default;

  virtual void SetScale(float value) { Scale = value; }
  virtual void SetStyle(uint8_t value) { Style = value; }
  // Looks up the count units of text from the 1-based start without building
  // the substring.
  virtual bool FindCachedWidth(WStringView text, int32_t start, int32_t count, float& width) const;
  // Stores (or replaces) the width of text.
  virtual void AddCachedWidth(WStringView text, float width);
  virtual void AddCachedWidthPart(WStringView text, int32_t start, int32_t count, float width);

  size_t CachedWidthCount() const { return widthCache_.size(); }
  void ClearWidthCache();

  WString Key;         // the collection key (set by GetFont)
  float SizePt = 0;    // SizePx * 72 / 96
  float SizePx = 0;    // as requested
  WString Name;        // as requested
  float Scale = 1;
  uint8_t Style = 0;
  THtFontCollection* Collection = nullptr;  // the maker; not owned
  WString FamilyName;
  // Metrics, filled by a back-end when it makes its native font.
  float Ascent = 0, Descent = 0, LineHeight = 0, SpaceWidth = 0, AverageCharWidth = 0;
  bool Monospace = false;

 private:
  THtWStringMap<float> widthCache_;
  size_t cachedUnits_ = 0;
};

// A registered web font: the data of a font file under a family name.
class THtCustomFont {
 public:
  WString Key;                // lower-cased family name
  WString Name;               // as registered
  std::vector<uint8_t> Data;  // the font file, for back-ends that need it again
};

class THtFontCollection {
 public:
  // The creating canvas class supplies FontClass and MapGenericFontFamily.
  THtFontCollection(const THtCanvasClass& canvasClass, uint8_t ownerFlag);
  THtFontCollection(const THtFontCollection&) = delete;
  THtFontCollection& operator=(const THtFontCollection&) = delete;
  virtual ~THtFontCollection();

  // The shared font for the request; the collection keeps it. Underline and
  // strike-out do not take part in the key but are set on the font returned.
  virtual THtFont& GetFont(WStringView name, uint8_t style, float sizePx,
                           std::span<const WString> features = {});
  // Reads the file (a UTF-8 path) and hands it to AddFontStream; a missing
  // or unreadable file is ignored.
  virtual void AddFontFile(WStringView name, const std::string& fileName);
  // Empty in the base; back-ends register the data under name in CustomFonts.
  virtual void AddFontStream(WStringView name, TStream& stream) { (void)name, (void)stream; }
  // Empty in the base; back-ends take over the web fonts of source they lack.
  virtual void CopyCustomFonts(const THtFontCollection& source) { (void)source; }
  // Empty in the base; back-ends return the stored font file.
  virtual std::vector<uint8_t> GetFontData(WStringView name) const {
    (void)name;
    return {};
  }

  // Adds the Name of every cached font that list does not hold yet.
  void GetCachedFontNames(std::vector<WString>& list) const;
  int32_t Count() const { return int32_t(fonts_.size()); }
  // The key GetFont files a request under.
  static WString MakeKey(WStringView name, uint8_t style, float sizePx, std::span<const WString> features);

  const THtCanvasClass* const CanvasClass;
  const uint8_t OwnerFlag;
  THtWStringMap<std::unique_ptr<THtCustomFont>> CustomFonts;  // lower-cased family name to font

 private:
  THtWStringMap<std::unique_ptr<THtFont>> fonts_;
};

}  // namespace ht
