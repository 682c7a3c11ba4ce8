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

constexpr TTagEntry kTags[] = {
#define X_ID(name, Id, flags) {u"" #name, ti##Id, flags},
#define X_TAG(name, flags) {u"" #name, tiOther, flags},
    HT_HTML_TAGS(X_ID, X_TAG)
#undef X_ID
#undef X_TAG
};

constexpr int kTagCount = int(std::size(kTags));

// Open addressing on the names' RSHash (the hash every node keeps of its
// lower-cased tag), so a node's tag is classified without hashing it again.
class TTagTable {
 public:
  static constexpr uint32_t kSlots = 256;  // power of two, well above kTagCount

  constexpr TTagTable() {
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
  constexpr const TTagEntry* Find(WStringView tag, uint32_t hash) const {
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

// Built by the compiler: classifying a tag needs no start-up check.
constexpr TTagTable kTagTable;

constexpr const TTagTable& Tags() { return kTagTable; }

const TTagEntry* FindTag(WStringView tag) {
  if (tag.empty() || tag.size() > 13) return nullptr;
  return Tags().Find(tag, RSHash(tag));
}

}  // namespace

uint32_t HtmlTagFlags(WStringView Tag) {
  const TTagEntry* e = FindTag(Tag);
  return e ? e->Flags : 0;
}

uint32_t HtmlTagFlags(const THtNode& Node) { return Node.Tag.Info().Flags; }

namespace htmltags {

TTagInfo TagInfo(WStringView tag) {
  const TTagEntry* e = FindTag(tag);
  return e ? TTagInfo{e->Id, e->Flags} : TTagInfo{};
}

TTagInfo TagInfo(WStringView tag, uint32_t hash) {
  if (tag.empty() || tag.size() > 13) return TTagInfo{};
  const TTagEntry* e = Tags().Find(tag, hash);
  return e ? TTagInfo{e->Id, e->Flags} : TTagInfo{};
}

}  // namespace htmltags

}  // namespace ht
