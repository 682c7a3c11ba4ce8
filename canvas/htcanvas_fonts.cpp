/*
 * Hands out shared fonts for requests and remembers the text widths measured with each. GetFont
 * turns a request into a text key, finds or creates the font under it, then applies the full
 * style. Width lookups and part-wise stores clip their text through the same function, so both
 * reach the same cache key.
 */
#include "canvas/htcanvas_fonts.h"

#include <algorithm>
#include <fstream>

#include "base/htutils_text.h"
#include "canvas/htcanvas_contract.h"
#include "canvas/htcanvas_text.h"

namespace ht {

WStringView HtTextPart(WStringView text, int32_t start, int32_t count) {
  // A start below 1 becomes 1 without shortening count: start -1 with count 3 still gives the
  // first three units.
  if (start < 1) start = 1;
  const size_t from = size_t(start - 1);
  if (from >= text.size()) return {};
  const size_t rest = text.size() - from;
  // For five units, start 4 and count 10, from is 3 and rest is 2, so the last two units are
  // returned.
  return text.substr(from, count < 0 ? rest : std::min(size_t(count), rest));
}

// ---------------------------------------------------------------------------
// THtFont
// ---------------------------------------------------------------------------

const THtFontClass THtFont::ClassRef{
    "THtFont", nullptr, &HtFactory<THtFont, THtFont, THtFontCollection*, WStringView, float, uint8_t>};

THtFont::THtFont(THtFontCollection* collection, WStringView name, float sizePx, uint8_t style)
    : SizePt(sizePx * 72 / 96), SizePx(sizePx), Name(name), Style(style), Collection(collection),
      FamilyName(name) {
  if (collection) collection->CanvasClass->MapGenericFontFamily(FamilyName);
}

bool THtFont::FindCachedWidth(WStringView text, int32_t start, int32_t count, float& width) const {
  auto it = widthCache_.find(HtTextPart(text, start, count));
  if (it == widthCache_.end()) return false;
  width = it->second;
  return true;
}

void THtFont::AddCachedWidth(WStringView text, float width) {
  auto it = widthCache_.find(text);
  if (it != widthCache_.end()) {
    it->second = width;
    return;
  }
  // The limits are checked before inserting, so a single text longer than the unit limit is still
  // stored, in an otherwise empty cache.
  if (widthCache_.size() >= kWidthCacheMaxEntries || cachedUnits_ + text.size() > kWidthCacheMaxUnits)
    ClearWidthCache();
  widthCache_.emplace(WString(text), width);
  cachedUnits_ += text.size();
}

void THtFont::AddCachedWidthPart(WStringView text, int32_t start, int32_t count, float width) {
  AddCachedWidth(HtTextPart(text, start, count), width);
}

void THtFont::ClearWidthCache() {
  widthCache_.clear();
  cachedUnits_ = 0;
}

// ---------------------------------------------------------------------------
// THtFontCollection
// ---------------------------------------------------------------------------

THtFontCollection::THtFontCollection(const THtCanvasClass& canvasClass, uint8_t ownerFlag)
    : CanvasClass(&canvasClass), OwnerFlag(ownerFlag) {
  fonts_.reserve(1024);
  CustomFonts.reserve(16);
}

// Web fonts go first, then the fonts.
THtFontCollection::~THtFontCollection() {
  // Left to implicit destruction, fonts_ would go first, since members are destroyed in reverse
  // order of declaration.
  CustomFonts.clear();
  fonts_.clear();
}

WString THtFontCollection::MakeKey(WStringView name, uint8_t style, float sizePx,
                                   std::span<const WString> features) {
  WString key = HtWideLower(name);
  key += u'|';
  for (char c : FloatToStrDot(2, sizePx)) key += WChar(c);
  key += u'|';
  // The mask drops underline (0x04) and strike-out (0x08): bold with underline, 0x05, is filed as
  // 1. Features follow in the order given, so another order makes another key.
  for (char c : std::to_string(style & 0xF3)) key += WChar(c);
  for (const WString& f : features) {
    key += u'|';
    key += f;
  }
  return key;
}

THtFont& THtFontCollection::GetFont(WStringView name, uint8_t style, float sizePx,
                                    std::span<const WString> features) {
  WString key = MakeKey(name, style, sizePx, features);
  auto it = fonts_.find(key);
  if (it == fonts_.end()) {
    std::unique_ptr<THtFont> font =
        CanvasClass->FontClass().Create(this, name.substr(0, 31), sizePx, uint8_t(style & 0xF3));
    // Must come before the next line, which moves key away.
    font->Key = key;
    it = fonts_.emplace(std::move(key), std::move(font)).first;
  }
  THtFont& font = *it->second;
  // The font is shared, so references returned earlier for this key see the new style too.
  font.SetStyle(style);
  return font;
}

void THtFontCollection::AddFontFile(WStringView name, const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return;
  TMemoryStream stream;
  // The last read usually falls short and fails, but gcount still reports its bytes: 100000 bytes
  // arrive as 65536, then 34464.
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) stream.WriteBuffer(buffer, in.gcount());
  // Reaching the end sets only the eof and fail bits; bad means a real read error, and the partial
  // data is dropped.
  if (in.bad()) return;
  stream.SetPosition(0);
  AddFontStream(name, stream);
}

void THtFontCollection::GetCachedFontNames(std::vector<WString>& list) const {
  for (const auto& [key, font] : fonts_)
    if (std::find(list.begin(), list.end(), font->Name) == list.end()) list.push_back(font->Name);
}

}  // namespace ht
