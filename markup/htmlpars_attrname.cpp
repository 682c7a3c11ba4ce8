#include "markup/htmlpars_attrname.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <cstring>
#include <stdexcept>

#include "base/htutils_pool.h"

namespace ht {

namespace {

// The names kept once per process: the attributes of HTML, the common ones
// of SVG and MathML (lower-cased as the HTML parser delivers them, and in
// their own case as an XML document keeps them) and ARIA.
constexpr const char16_t* kSharedNames[] = {
    // HTML
    u"abbr", u"accept", u"accept-charset", u"accesskey", u"action", u"align", u"alink", u"allow",
    u"allowfullscreen", u"alt", u"as", u"async", u"autocapitalize", u"autocomplete", u"autofocus",
    u"autoplay", u"axis", u"background", u"bgcolor", u"border", u"bordercolor", u"cellpadding",
    u"cellspacing", u"char", u"charoff", u"charset", u"checked", u"cite", u"class", u"clear",
    u"code", u"codebase", u"color", u"cols", u"colspan", u"compact", u"content",
    u"contenteditable", u"controls", u"coords", u"crossorigin", u"data", u"datetime",
    u"decoding", u"default", u"defer", u"dir", u"dirname", u"disabled", u"download",
    u"draggable", u"enctype", u"enterkeyhint", u"face", u"fetchpriority", u"for", u"form",
    u"formaction", u"formenctype", u"formmethod", u"formnovalidate", u"formtarget", u"frame",
    u"frameborder", u"headers", u"height", u"hidden", u"high", u"href", u"hreflang", u"hspace",
    u"http-equiv", u"id", u"inert", u"inputmode", u"integrity", u"is", u"ismap", u"itemid",
    u"itemprop", u"itemref", u"itemscope", u"itemtype", u"kind", u"label", u"lang",
    u"language", u"link", u"list", u"loading", u"longdesc", u"loop", u"low", u"marginheight",
    u"marginwidth", u"max", u"maxlength", u"media", u"method", u"min", u"minlength",
    u"multiple", u"muted", u"name", u"nomodule", u"nonce", u"noshade", u"novalidate",
    u"nowrap", u"onblur", u"onchange", u"onclick", u"onerror", u"onfocus", u"oninput",
    u"onkeydown", u"onkeyup", u"onload", u"onmousedown", u"onmouseout", u"onmouseover",
    u"onmouseup", u"onsubmit", u"open", u"optimum", u"pattern", u"ping", u"placeholder",
    u"playsinline", u"popover", u"poster", u"preload", u"property", u"readonly",
    u"referrerpolicy", u"rel", u"required", u"rev", u"reversed", u"role", u"rows",
    u"rowspan", u"rules", u"sandbox", u"scope", u"scrolling", u"selected", u"shape", u"size",
    u"sizes", u"slot", u"span", u"spellcheck", u"src", u"srcdoc", u"srclang", u"srcset",
    u"start", u"step", u"style", u"summary", u"tabindex", u"target", u"text", u"title",
    u"translate", u"type", u"usemap", u"valign", u"value", u"valuetype", u"version",
    u"vlink", u"vspace", u"width", u"wrap", u"xmlns", u"xmlns:xlink", u"xml:lang",
    u"xml:space", u"xlink:href",
    // ARIA
    u"aria-activedescendant", u"aria-atomic", u"aria-busy", u"aria-checked",
    u"aria-controls", u"aria-current", u"aria-describedby", u"aria-disabled",
    u"aria-expanded", u"aria-haspopup", u"aria-hidden", u"aria-label", u"aria-labelledby",
    u"aria-level", u"aria-live", u"aria-modal", u"aria-orientation", u"aria-owns",
    u"aria-pressed", u"aria-selected", u"aria-valuemax", u"aria-valuemin", u"aria-valuenow",
    // SVG and MathML
    u"clip-path", u"clip-rule", u"cx", u"cy", u"d", u"dx", u"dy", u"fill", u"fill-opacity",
    u"fill-rule", u"filter", u"font-family", u"font-size", u"font-weight", u"fx", u"fy",
    u"gradienttransform", u"gradientunits", u"mask", u"offset", u"opacity", u"points",
    u"preserveaspectratio", u"r", u"rx", u"ry", u"stop-color", u"stop-opacity", u"stroke",
    u"stroke-dasharray", u"stroke-linecap", u"stroke-linejoin", u"stroke-miterlimit",
    u"stroke-opacity", u"stroke-width", u"text-anchor", u"transform", u"viewbox",
    u"visibility", u"x", u"x1", u"x2", u"y", u"y1", u"y2", u"display", u"mathvariant",
    u"encoding", u"definitionurl", u"viewBox", u"preserveAspectRatio", u"gradientTransform",
    u"gradientUnits", u"definitionURL", u"standalone",
};

// The names pages use most, whose blocks come first in the table's arena,
// a few to a line: a parse looks each of them up once and touches few
// lines for them.
constexpr const char16_t* kCommonNames[] = {
    u"class", u"id",   u"href", u"type",  u"name",   u"value",   u"style",  u"title",
    u"src",   u"alt",  u"rel",  u"for",   u"width",  u"height",  u"lang",   u"content",
    u"role",  u"action", u"method", u"target", u"colspan", u"charset", u"tabindex", u"onclick",
};

constexpr size_t kSlots = 1024;  // a power of two, well above the names' count with the kept ones
// The names outside the built-in set that the parser reads are kept in the
// same table while there is room (see TSharedNames).
constexpr size_t kMaxKept = 256;
constexpr size_t kKeptChars = 64;
static_assert(std::size(kSharedNames) + std::size(kCommonNames) + kMaxKept < kSlots * 3 / 4);

// FNV-1a over the characters, lower-cased when Lower is set.
uint32_t NameHash(WStringView s, bool lower) {
  uint32_t h = 2166136261u;
  for (WChar c : s) h = (h ^ uint32_t(lower ? AsciiLower(c) : c)) * 16777619u;
  return h;
}

bool SameName(const THtAttrName::TBlock& block, WStringView s, bool lower) {
  if (block.Size != s.size()) return false;
  const WChar* chars = block.Chars();
  if (!lower) return std::memcmp(chars, s.data(), s.size() * sizeof(WChar)) == 0;
  return AsciiLowerEquals(s, WStringView(chars, s.size()));
}

// Whole 4-byte words for a block of N characters and the NUL.
constexpr size_t BlockWords(size_t n) { return (sizeof(THtAttrName::TBlock) + (n + 1) * sizeof(WChar) + 3) / 4; }

// The built-in names, and the names of pages' own that the parser met,
// kept for the process: a page built from templates repeats its own names
// ("data-popup", "innerclass") in every copy, and a kept name costs a
// lookup and no block, neither made with the attribute nor freed with it.
// Kept names are added until kMaxKept of them are (each of at most
// kKeptChars characters): hostile input can make the process keep no
// more than that; past it, names get blocks of their own as before.
//
// A kept name goes into the same slots and arena as the built-in ones, so
// that finding it reads the slot a lookup of the built-in names reads
// anyway, and the page's few names lie on few lines of the arena: that is
// what they cost when the caches are cold. The table never moves or frees
// what it holds (attributes anywhere in the process may point into it);
// lookups take no lock (a slot is published by a release store after its
// block is written), adding takes Lock and looks again under it.
struct TSharedNames {
  // The name blocks one after another: the built-in ones (words below
  // SharedWords), then the kept ones.
  std::unique_ptr<uint32_t[]> Arena;
  size_t SharedWords = 0;
  // Open addressing by the names' hash. A slot holds the word where the
  // name's block starts in the arena (low half) and the high half of the
  // name's hash; 0 marks a free slot (no block starts at word 0, which is
  // left unused). The probes compare the halves of the hash, so a lookup
  // reads the block of the name it finds and no other.
  std::atomic<uint32_t> Slots[kSlots] = {};
  std::mutex Lock;
  size_t KeptWords = 0;  // under Lock: the arena's words in use
  size_t Kept = 0;       // under Lock
  std::atomic<bool> Full{false};

  TSharedNames() {
    // Room for both lists whole (the common names are counted again), so
    // that a common name missing from kSharedNames still has its place.
    size_t words = 1;
    for (const char16_t* name : kCommonNames) words += BlockWords(WStringView(name).size());
    for (const char16_t* name : kSharedNames) words += BlockWords(WStringView(name).size());
    const size_t total = words + kMaxKept * BlockWords(kKeptChars);
    if (total > 0xFFFF) throw std::length_error("THtAttrName: too many shared names");
    // Only the built-in names' words are written now; the kept names' are
    // written as names come.
    Arena.reset(new uint32_t[total]);
    std::fill_n(Arena.get(), words, 0u);
    size_t at = 1;
    const auto add = [&](const char16_t* name) {
      const WStringView s(name);
      const uint32_t hash = NameHash(s, false);
      if (Find(s, hash, false, at)) return;
      Put(s, hash, false, at);
      at += BlockWords(s.size());
    };
    for (const char16_t* name : kCommonNames) add(name);
    for (const char16_t* name : kSharedNames) add(name);
    SharedWords = at;
    KeptWords = at;
  }

  // Writes the block of s (lower-cased when lower is set) at word at and
  // publishes it in its slot.
  void Put(WStringView s, uint32_t hash, bool lower, size_t at) {
    auto* block = reinterpret_cast<THtAttrName::TBlock*>(&Arena[at]);
    block->Size = uint32_t(s.size());
    block->Refs = 0;
    WChar* chars = block->Chars();
    for (size_t i = 0; i < s.size(); ++i) chars[i] = lower ? AsciiLower(s[i]) : s[i];
    chars[s.size()] = 0;
    size_t slot = hash & (kSlots - 1);
    while (Slots[slot].load(std::memory_order_relaxed)) slot = (slot + 1) & (kSlots - 1);
    Slots[slot].store((hash & 0xFFFF0000u) | uint32_t(at), std::memory_order_release);
  }

  // The block of the name s (lower-cased when lower is set), among the
  // blocks below word limit: SharedWords for the built-in names alone,
  // the arena's size for the kept ones too.
  const THtAttrName::TBlock* Find(WStringView s, uint32_t hash, bool lower, size_t limit) const {
    const uint32_t high = hash & 0xFFFF0000u;
    for (size_t slot = hash & (kSlots - 1);; slot = (slot + 1) & (kSlots - 1)) {
      const uint32_t v = Slots[slot].load(std::memory_order_acquire);
      if (!v) return nullptr;
      if ((v & 0xFFFF0000u) != high || (v & 0xFFFFu) >= limit) continue;
      const auto* block = reinterpret_cast<const THtAttrName::TBlock*>(&Arena[v & 0xFFFFu]);
      if (SameName(*block, s, lower)) return block;
    }
  }
  const THtAttrName::TBlock* FindShared(WStringView s, uint32_t hash, bool lower) const {
    return Find(s, hash, lower, SharedWords);
  }
  const THtAttrName::TBlock* FindAny(WStringView s, uint32_t hash, bool lower) const {
    return Find(s, hash, lower, 0x10000);
  }

  // The kept block of s, added when new; null when s is too long to keep
  // or the table is full.
  const THtAttrName::TBlock* Keep(WStringView s, uint32_t hash, bool lower) {
    if (s.size() > kKeptChars || Full.load(std::memory_order_relaxed)) return nullptr;
    std::lock_guard<std::mutex> hold(Lock);
    if (const THtAttrName::TBlock* block = FindAny(s, hash, lower)) return block;
    if (Kept == kMaxKept) return nullptr;
    const size_t at = KeptWords;
    Put(s, hash, lower, at);
    KeptWords += BlockWords(s.size());
    if (++Kept == kMaxKept) Full.store(true, std::memory_order_relaxed);
    return reinterpret_cast<const THtAttrName::TBlock*>(&Arena[at]);
  }
};

TSharedNames& SharedNames() {
  // Never freed: attributes destroyed late in the process still point into it.
  static TSharedNames* names = new TSharedNames;
  return *names;
}

size_t BlockBytes(size_t n) { return sizeof(THtAttrName::TBlock) + (n + 1) * sizeof(WChar); }

}  // namespace

const THtAttrName::TEmpty THtAttrName::kEmpty;

THtAttrName::THtAttrName(const THtAttrName& Other) : bits_(Share(Other.bits_)) {}

THtAttrName& THtAttrName::AssignCounted(const THtAttrName& Other) {
  if (this == &Other) return *this;
  const uintptr_t bits = Share(Other.bits_);
  if (Owned()) Release();
  bits_ = bits;
  return *this;
}

uintptr_t THtAttrName::Share(uintptr_t Bits) noexcept {
  if (Bits & kOwned) {
    auto* block = reinterpret_cast<TBlock*>(Bits & ~kOwned);
    std::atomic_ref<uint32_t>(block->Refs).fetch_add(1, std::memory_order_relaxed);
  }
  return Bits;
}

[[gnu::hot]] uintptr_t THtAttrName::OwnBlock(WStringView S, bool Lower) {
  if (S.size() > UINT32_MAX - 8) throw std::length_error("THtAttrName: name too long");
  auto* block = static_cast<TBlock*>(THtPool::Allocate(BlockBytes(S.size())));
  block->Size = uint32_t(S.size());
  block->Refs = 1;
  WChar* chars = block->Chars();
  if (Lower)
    for (size_t i = 0; i < S.size(); ++i) chars[i] = AsciiLower(S[i]);
  else
    std::memcpy(chars, S.data(), S.size() * sizeof(WChar));
  chars[S.size()] = 0;
  return reinterpret_cast<uintptr_t>(block) | kOwned;
}

[[gnu::hot]] void THtAttrName::Assign(WStringView S, bool Lower) {
  uintptr_t bits;
  if (S.empty()) {
    bits = EmptyBits();
  } else if (const TBlock* shared = SharedNames().FindShared(S, NameHash(S, Lower), Lower)) {
    bits = reinterpret_cast<uintptr_t>(shared);
  } else {
    bits = OwnBlock(S, Lower);
  }
  // S may be this very name: the old one goes only now.
  if (Owned()) Release();
  bits_ = bits;
}

[[gnu::hot]] void THtAttrName::AssignRead(WStringView S, bool Lower) {
  uintptr_t bits;
  if (S.empty()) {
    bits = EmptyBits();
  } else {
    const uint32_t hash = NameHash(S, Lower);
    TSharedNames& names = SharedNames();
    if (const TBlock* found = names.FindAny(S, hash, Lower))
      bits = reinterpret_cast<uintptr_t>(found);
    else if (const TBlock* kept = names.Keep(S, hash, Lower))
      bits = reinterpret_cast<uintptr_t>(kept);
    else
      bits = OwnBlock(S, Lower);
  }
  if (Owned()) Release();
  bits_ = bits;
}

void THtAttrName::Release() noexcept {
  auto* block = const_cast<TBlock*>(Block());
  // A sole holder needs no atomic step: nobody else can copy the name now.
  std::atomic_ref<uint32_t> refs(block->Refs);
  if (refs.load(std::memory_order_acquire) != 1 && refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  THtPool::Free(block, BlockBytes(block->Size));
}

}  // namespace ht
