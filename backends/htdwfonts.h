// Fonts of the Direct2D back-end. THtFontDX resolves a CSS family, weight and
// style into a DirectWrite text format, looking in the collection's web fonts
// before the system fonts, and reads the metrics layout needs.
// THtDXFontCollection keeps the web fonts (TDXCustomFonts): font-file bytes
// registered under a family name and handed to DirectWrite through custom
// collections, one per batch of fonts added between two lookups.
#pragma once

#include "backends/htwindows.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "backends/htcomptr.h"
#include "canvas/htcanvas_contract.h"

namespace ht {

class THtFontDX : public THtFont {
 public:
  static const THtFontClass ClassRef;
  const THtFontClass& ClassType() const override { return ClassRef; }

  THtFontDX(THtFontCollection* collection, WStringView name, float sizePx, uint8_t style);

  TComPtr<IDWriteTextFormat> TextFormat;  // null when DirectWrite is not available
  float UnderlineOffset = 0;              // the underline's centre below the baseline, px
  float StrikeoutOffset = 0;
  float LineSpacing = 0;
  int32_t UnderlineThickness = 1;  // px, at least 1
  bool IsTimes = false;            // the family name starts with "times"
  // OpenType features of font-feature-settings, "tag=value" or "tag".
  std::vector<WString> Features;
  // What the format was made with: the family asked of DirectWrite, weight,
  // stretch, and whether it came from a web-font collection.
  WString ResolvedFamily;
  DWRITE_FONT_WEIGHT Weight = DWRITE_FONT_WEIGHT_NORMAL;
  DWRITE_FONT_STRETCH Stretch = DWRITE_FONT_STRETCH_NORMAL;
  bool FromWebFont = false;

 private:
  void CreateTextFormat();
  void ReadMetrics();
};

// Splits a style suffix (" Bold", " Light", " Narrow", ...; any case) off
// Name, adjusting Weight or Stretch; only the first listed suffix found is
// taken.
// The characters of S for the platform\'s wide-string calls.
inline const wchar_t* HtWideChars(const WString& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

void HtSplitFontSuffix(WString& name, DWRITE_FONT_WEIGHT& weight, DWRITE_FONT_STRETCH& stretch);
// The system font collection, fetched once.
IDWriteFontCollection* HtSystemFontCollection();

class TDXCustomFontCollection;

// One registered web font. Its bytes are shared (and never changed), so a
// stream DirectWrite still reads keeps them alive after the entry is replaced.
class TDXCustomFont {
 public:
  WString Key;   // the family name lower-cased
  WString Name;  // as registered
  std::shared_ptr<const std::vector<uint8_t>> Data;
  TDXCustomFontCollection* Collection = nullptr;  // the batch it went into; null until then
  // The family DirectWrite found in the bytes; empty when it found none (the
  // font is refused: lookups of its name fail).
  WString FaceFamily;
};

// The DirectWrite collection of one batch of web fonts, with the loaders
// registered for it with the factory from creation to destruction.
class TDXCustomFontCollection {
 public:
  // Makes and registers the loaders; raises EOleSysError when the factory refuses.
  TDXCustomFontCollection();
  ~TDXCustomFontCollection();
  TDXCustomFontCollection(const TDXCustomFontCollection&) = delete;
  TDXCustomFontCollection& operator=(const TDXCustomFontCollection&) = delete;

  // Hands the fonts to DirectWrite (once): creates Collection and finds
  // every font's family in it.
  void Build(std::vector<std::shared_ptr<TDXCustomFont>> fonts);

  TComPtr<IDWriteFontCollection> Collection;
  TComPtr<IDWriteFontFileLoader> FileLoader;
  TComPtr<IDWriteFontCollectionLoader> CollectionLoader;
  std::vector<std::shared_ptr<TDXCustomFont>> Fonts;  // in key order: the file key is the index

 private:
  TComPtr<IDWriteFactory> factory_;  // the one the loaders are registered with
};

// The web-font registry of a font collection.
class TDXCustomFonts {
 public:
  TDXCustomFonts() = default;
  TDXCustomFonts(const TDXCustomFonts&) = delete;
  TDXCustomFonts& operator=(const TDXCustomFonts&) = delete;

  // Registers the stream's bytes from its position to its end under Name.
  // False when the bytes are no font file (too short or no font header) or
  // the same bytes are registered under Name already.
  bool AddFont(WStringView name, TStream& stream);
  bool AddFontData(WStringView name, std::vector<uint8_t> data);
  // The DirectWrite collection holding the family Name (any case) and the
  // family's name inside it. Fonts added since the last lookup are first
  // made into a new collection.
  bool FindCollection(WStringView name, TComPtr<IDWriteFontCollection>& collection, WString& face);
  // The registered bytes of Name; null when there are none.
  std::shared_ptr<const std::vector<uint8_t>> FontData(WStringView name) const;

  bool Dirty = false;
  std::vector<std::shared_ptr<TDXCustomFont>> Fonts;  // in order of registration
  std::vector<std::unique_ptr<TDXCustomFontCollection>> Collections;

 private:
  TDXCustomFont* Find(WStringView key) const;
};

// A font-file stream over shared bytes; reads stay inside them.
TComPtr<IDWriteFontFileStream> HtCreateFontFileStream(std::shared_ptr<const std::vector<uint8_t>> data);

class THtDXFontCollection : public THtFontCollection {
 public:
  using THtFontCollection::THtFontCollection;
  ~THtDXFontCollection() override;

  // Fonts with features keep them (THtFontDX::Features).
  THtFont& GetFont(WStringView name, uint8_t style, float sizePx, std::span<const WString> features = {}) override;
  void AddFontStream(WStringView name, TStream& stream) override;
  void CopyCustomFonts(const THtFontCollection& source) override;
  std::vector<uint8_t> GetFontData(WStringView name) const override;

  // Null until the first web font.
  std::unique_ptr<TDXCustomFonts> Registry;
};

}  // namespace ht
