#include "markup/htmlpars_tags.h"

#include <array>

#include "markup/htmlpars_node.h"

namespace ht {

// ---------------------------------------------------------------------------
// Tag table
// ---------------------------------------------------------------------------

namespace {

using namespace htmltags;

struct TTagEntry {
  WStringView Name;
  TTagId Id;
  uint32_t Flags;
};

constexpr uint32_t V = htfVoid, F = htfFormatting, P = htfClosesP, H = htfHeadContent, R = htfRowContent,
                   B = htfFormatBlock, T = htfTextBreak, L = htfPlainBlock;

// Every name that a rule of the builder or of a writer mentions.
constexpr TTagEntry kTags[] = {
    {u"a", tiA, F},
    {u"address", tiOther, P | B},
    {u"article", tiOther, P},
    {u"aside", tiOther, P},
    {u"b", tiOther, F},
    {u"base", tiOther, H},
    {u"basefont", tiOther, H},
    {u"bgsound", tiOther, H},
    {u"big", tiOther, F},
    {u"blockquote", tiOther, P | B | T | L},
    {u"body", tiBody, B},
    {u"br", tiBr, V},
    {u"caption", tiOther, R | B},
    {u"center", tiOther, P | B},
    {u"code", tiOther, F},
    {u"col", tiOther, V | B},
    {u"colgroup", tiOther, B},
    {u"datapacket", tiOther, B},
    {u"dd", tiDd, B},
    {u"details", tiOther, P},
    {u"dir", tiOther, P | B},
    {u"div", tiDiv, P | B | T | L},
    {u"dl", tiDl, P | B},
    {u"dt", tiDt, B},
    {u"em", tiOther, F},
    {u"fieldset", tiOther, P | B},
    {u"figcaption", tiOther, P},
    {u"figure", tiOther, P},
    {u"font", tiOther, F | R},
    {u"footer", tiOther, P},
    {u"foreignobject", tiOther, B},
    {u"form", tiOther, B},
    {u"frame", tiOther, V | B},
    {u"frameset", tiOther, B},
    {u"h1", tiOther, P | B | T | L},
    {u"h2", tiOther, P | B | T | L},
    {u"h3", tiOther, P | B | T | L},
    {u"h4", tiOther, P | B | T | L},
    {u"h5", tiOther, P | B | T | L},
    {u"h6", tiOther, P | B},
    {u"head", tiHead, B},
    {u"header", tiOther, P},
    {u"hgroup", tiOther, P},
    {u"hr", tiOther, V | B},
    {u"html", tiHtml, B},
    {u"i", tiOther, F},
    {u"img", tiImg, V},
    {u"input", tiOther, V},
    {u"li", tiLi, B | T | L},
    {u"link", tiOther, V | H | B},
    {u"menu", tiOther, P | B},
    {u"meta", tiMeta, V | H | B},
    {u"nav", tiOther, P},
    {u"nobr", tiOther, F},
    {u"noframes", tiOther, B},
    {u"noscript", tiNoscript, H},
    {u"ol", tiOl, P | B},
    {u"p", tiP, P | B | T | L},
    {u"pre", tiOther, P | B | T | L},
    {u"s", tiOther, F},
    {u"script", tiScript, H},
    {u"section", tiOther, P},
    {u"small", tiOther, F},
    {u"span", tiSpan, 0},
    {u"strike", tiOther, F},
    {u"strong", tiOther, F},
    {u"style", tiStyle, H},
    {u"summary", tiOther, P},
    {u"table", tiTable, B},
    {u"tbody", tiTbody, R | B},
    {u"td", tiTd, R | B | T},
    {u"text", tiText, T},
    {u"tfoot", tiTfoot, R | B},
    {u"th", tiTh, R | B | T},
    {u"thead", tiThead, R | B},
    {u"title", tiOther, H | B},
    {u"tr", tiTr, R | B | T | L},
    {u"tt", tiOther, F},
    {u"u", tiOther, F},
    {u"ul", tiUl, P | B},
    {u"wbr", tiOther, V},
    {u"xbody", tiXbody, B},
    {u"xhtml", tiOther, B},
};

constexpr int kTagCount = int(std::size(kTags));

// Open addressing on the names' RSHash (the hash every node keeps of its
// lower-cased tag), so a node's tag is classified without hashing it again.
class TTagTable {
 public:
  static constexpr uint32_t kSlots = 256;  // power of two, well above kTagCount

  TTagTable() {
    slots_.fill(-1);
    for (int i = 0; i < kTagCount; ++i) {
      const uint32_t h = RSHash(kTags[i].Name);
      hashes_[size_t(i)] = h;
      uint32_t s = h & (kSlots - 1);
      while (slots_[s] >= 0) s = (s + 1) & (kSlots - 1);
      slots_[s] = int16_t(i);
    }
  }

  // The entry whose name equals Tag exactly, or null.
  const TTagEntry* Find(WStringView tag, uint32_t hash) const {
    for (uint32_t s = hash & (kSlots - 1);; s = (s + 1) & (kSlots - 1)) {
      const int i = slots_[s];
      if (i < 0) return nullptr;
      if (hashes_[size_t(i)] == hash && kTags[i].Name == tag) return &kTags[i];
    }
  }

 private:
  std::array<int16_t, kSlots> slots_{};
  std::array<uint32_t, kTagCount> hashes_{};
};

const TTagTable& Tags() {
  static const TTagTable table;
  return table;
}

const TTagEntry* FindTag(WStringView tag) {
  if (tag.empty() || tag.size() > 13) return nullptr;
  return Tags().Find(tag, RSHash(tag));
}

const TTagEntry* FindTag(const THtNode& node) {
  if (node.Tag.empty() || node.Tag.size() > 13) return nullptr;
  return Tags().Find(node.Tag, node.TagHash);
}

}  // namespace

uint32_t HtmlTagFlags(WStringView Tag) {
  const TTagEntry* e = FindTag(Tag);
  return e ? e->Flags : 0;
}

uint32_t HtmlTagFlags(const THtNode& Node) {
  const TTagEntry* e = FindTag(Node);
  return e ? e->Flags : 0;
}

namespace htmltags {

TTagInfo TagInfo(WStringView tag) {
  const TTagEntry* e = FindTag(tag);
  return e ? TTagInfo{e->Id, e->Flags} : TTagInfo{};
}

TTagInfo TagInfo(const THtNode& node) {
  const TTagEntry* e = FindTag(node);
  return e ? TTagInfo{e->Id, e->Flags} : TTagInfo{};
}

}  // namespace htmltags

}  // namespace ht
