#include "markup/htmlpars_tagname.h"

#include <atomic>
#include <cstring>
#include <new>
#include <type_traits>


#include "base/htdictionary.h"
#include "base/htutils_pool.h"
#include "markup/htmlpars_intern.h"
#include "markup/htmlpars_tags.h"

namespace ht {

namespace {

// The names kept once per process: the elements of HTML, the common ones of
// SVG and MathML as the HTML parser delivers them (lower-cased), and the
// pseudo tags of comments, processing instructions and generated content.
constexpr const char16_t* kSharedTagNames[] = {
    u"!", u"?", u"::before", u"::after",
    u"a", u"abbr", u"acronym", u"address", u"applet", u"area", u"article", u"aside", u"audio",
    u"b", u"base", u"basefont", u"bdi", u"bdo", u"bgsound", u"big", u"blink", u"blockquote",
    u"body", u"br", u"button", u"canvas", u"caption", u"center", u"cite", u"code", u"col",
    u"colgroup", u"data", u"datalist", u"datapacket", u"dd", u"del", u"details", u"dfn",
    u"dialog", u"dir", u"div", u"dl", u"dt", u"em", u"embed", u"fieldset", u"figcaption",
    u"figure", u"font", u"footer", u"form", u"frame", u"frameset", u"h1", u"h2", u"h3", u"h4",
    u"h5", u"h6", u"head", u"header", u"hgroup", u"hr", u"html", u"i", u"iframe", u"image",
    u"img", u"input", u"ins", u"isindex", u"kbd", u"keygen", u"label", u"legend", u"li",
    u"link", u"listing", u"main", u"map", u"mark", u"marquee", u"menu", u"menuitem", u"meta",
    u"meter", u"nav", u"nobr", u"noembed", u"noframes", u"noscript", u"object", u"ol",
    u"optgroup", u"option", u"output", u"p", u"param", u"picture", u"plaintext", u"pre",
    u"progress", u"q", u"rb", u"rp", u"rt", u"rtc", u"ruby", u"s", u"samp", u"script",
    u"search", u"section", u"select", u"slot", u"small", u"source", u"span", u"strike",
    u"strong", u"style", u"sub", u"summary", u"sup", u"table", u"tbody", u"td", u"template",
    u"textarea", u"tfoot", u"th", u"thead", u"time", u"title", u"tr", u"track", u"tt", u"u",
    u"ul", u"var", u"video", u"wbr", u"xbody", u"xhtml", u"xmp",
    // SVG and MathML
    u"svg", u"g", u"path", u"rect", u"circle", u"ellipse", u"line", u"polyline", u"polygon",
    u"text", u"tspan", u"defs", u"use", u"symbol", u"clippath", u"lineargradient",
    u"radialgradient", u"stop", u"mask", u"pattern", u"foreignobject", u"desc", u"math", u"mi",
    u"mo", u"mn", u"ms", u"mtext", u"mrow", u"mfrac", u"msup", u"msub", u"msqrt",
    u"annotation-xml",
};

// The tags the builder's and writers' rules name are always among them, so
// a tag of a node's own never needs classifying.
constexpr const char16_t* kRuleNames[] = {
#define X_ID(name, Id, flags) u"" #name,
#define X_TAG(name, flags) u"" #name,
    HT_HTML_TAGS(X_ID, X_TAG)
#undef X_ID
#undef X_TAG
};

constexpr size_t kMaxTagNames = std::size(kSharedTagNames) + std::size(kRuleNames);
constexpr size_t kTagSlots = 1024;  // a power of two, well above the names' count
static_assert(kMaxTagNames < kTagSlots / 2);

using tagname_internal::kPackedMax;
using tagname_internal::kPackedSlots;
using tagname_internal::PackedSlot;
static_assert(kMaxTagNames < kPackedSlots);  // counts the names found twice as well

struct TSharedTagNames {
  THtSharedTagName Names[kMaxTagNames];
  size_t Count = 0;
  // Open addressing by the names' hash; null marks a free slot.
  const WString* Slots[kTagSlots] = {};

  TSharedTagNames() {
    for (const char16_t* name : kSharedTagNames) Add(name);
    for (const char16_t* name : kRuleNames) Add(name);
  }

  void Add(WStringView name) {
    const uint32_t hash = RSHash(name);
    if (Find(name, hash)) return;
    Names[Count].Name = name;
    Names[Count].Info = htmltags::TagInfo(name);
    size_t s = hash & (kTagSlots - 1);
    while (Slots[s]) s = (s + 1) & (kTagSlots - 1);
    Slots[s] = &Names[Count].Name;
    if (name.size() <= kPackedMax) {
      uint64_t key = 0;
      bool packable = true;
      for (size_t i = 0; i < name.size(); ++i) {
        packable = packable && name[i] > 0 && name[i] < 0x80;
        key |= uint64_t(name[i] & 0xFF) << (8 * i);
      }
      if (packable) {
        THtPackedTagName* packed = tagname_internal::gPackedNames;
        size_t p = PackedSlot(key);
        while (packed[p].Key) p = (p + 1) & (kPackedSlots - 1);
        packed[p] = {key, &Names[Count].Name, hash};
      }
    }
    ++Count;
  }

  const WString* Find(WStringView name, uint32_t hash) const {
    for (size_t s = hash & (kTagSlots - 1); Slots[s]; s = (s + 1) & (kTagSlots - 1))
      if (WStringView(*Slots[s]) == name) return Slots[s];
    return nullptr;
  }
};

const TSharedTagNames& SharedTagNames() {
  // Never freed: nodes destroyed late in the process still point into it.
  static const TSharedTagNames* names = new TSharedTagNames;
  return *names;
}

}  // namespace

namespace tagname_internal {
constinit THtPackedTagName gPackedNames[kPackedSlots] = {};
TEmptyTagName gEmptyName;
}  // namespace tagname_internal

namespace {

// The names of a page's own that the parser met, kept for the process
// (THtInternTable): classified as none of the shared names, as a name of
// a node's own is. The characters follow the entry as well, so that a
// lookup compares them on the entry's own line, not the string's.
struct TKeptTagName {
  THtSharedTagName Shared;  // first: its name's address is the entry's
  uint32_t Hash;
  uint32_t Size;
  const WChar* Chars() const noexcept { return reinterpret_cast<const WChar*>(this + 1); }
};
constexpr size_t kKeptTagChars = 64;
using TKeptTagNames = THtInternTable<TKeptTagName, 512, 256>;
TKeptTagNames& KeptTagNames() {
  // Never freed: nodes destroyed late in the process still point into it.
  static TKeptTagNames* names = new TKeptTagNames;
  return *names;
}

// The kept name equal to S (Hash as for AssignOwn), added when new; null
// when S is too long to keep or the table is full.
const WString* KeptTagName(WStringView S, uint32_t Hash) {
  if (S.empty() || S.size() > kKeptTagChars) return nullptr;
  const auto same = [S, Hash](const TKeptTagName& e) {
    return e.Hash == Hash && e.Size == S.size() && std::memcmp(e.Chars(), S.data(), S.size() * sizeof(WChar)) == 0;
  };
  TKeptTagNames& names = KeptTagNames();
  const TKeptTagName* kept = names.Find(Hash, same);
  if (!kept) {
    kept = names.Add(Hash, same, [&](auto Allot) {
      auto* e = ::new (Allot(sizeof(TKeptTagName) + S.size() * sizeof(WChar)))
          TKeptTagName{{WString(S), {}}, Hash, uint32_t(S.size())};
      std::memcpy(const_cast<WChar*>(e->Chars()), S.data(), S.size() * sizeof(WChar));
      return e;
    });
  }
  return kept ? &kept->Shared.Name : nullptr;
}

}  // namespace


namespace {

// A new string of a name's own holding S, as the name's bits point at it
// (Own is the name's private block type, Flag its mark of an own string).
template <class Own, uintptr_t Flag>
uintptr_t NewOwnNameOf(WStringView S) {
  void* block = THtPool::Allocate(sizeof(Own));
  try {
    return reinterpret_cast<uintptr_t>(&(new (block) Own{WString(S), 1})->Name) | Flag;
  } catch (...) {
    THtPool::Free(block, sizeof(Own));
    throw;
  }
}

}  // namespace

void THtTagName::Assign(WStringView S, uint32_t Hash) {
  const TSharedTagNames& shared = SharedTagNames();
  uintptr_t bits;
  if (S.empty()) {
    bits = reinterpret_cast<uintptr_t>(&tagname_internal::gEmptyName.Value.Name);
  } else if (const WString* name = shared.Find(S, Hash)) {
    bits = reinterpret_cast<uintptr_t>(name);
  } else {
    bits = NewOwnNameOf<TOwnName, kOwned>(S);
  }
  // S may be this very name: the old one goes only now.
  if (Owned()) Release();
  bits_ = bits;
}

[[gnu::hot]] void THtTagName::AssignOwn(WStringView S, uint32_t Hash, THtTagName& Recent) {
  if (const WString* kept = KeptTagName(S, Hash)) {
    AssignShared(kept);
    return;
  }
  // Compared as memory: the string's own comparison goes unit by unit, and
  // a page's own names (prefixed, custom) are long.
  if (Recent.Owned() && Recent.Ptr()->size() == S.size() &&
      std::memcmp(Recent.Ptr()->data(), S.data(), S.size() * sizeof(WChar)) == 0) {
    if (this == &Recent) return;
    auto* own = reinterpret_cast<TOwnName*>(const_cast<WString*>(Recent.Ptr()));
    std::atomic_ref<uint32_t>(own->Refs).fetch_add(1, std::memory_order_relaxed);
    if (Owned()) Release();
    bits_ = Recent.bits_;
    return;
  }
  if (S.empty()) {
    Assign(S, Hash);
    return;
  }
  // No shared name equals S: a string of the name's own, without looking
  // for one.
  const uintptr_t bits = NewOwnNameOf<TOwnName, kOwned>(S);
  if (Owned()) Release();
  bits_ = bits;
  if (this == &Recent) return;
  auto* own = reinterpret_cast<TOwnName*>(const_cast<WString*>(Ptr()));
  std::atomic_ref<uint32_t>(own->Refs).fetch_add(1, std::memory_order_relaxed);
  if (Recent.Owned()) Recent.Release();
  Recent.bits_ = bits_;
}

const WString* THtTagName::FindShared(WStringView S, uint32_t Hash) noexcept {
  return S.empty() ? nullptr : SharedTagNames().Find(S, Hash);
}

[[gnu::hot]] const WString* THtTagName::Resolve(WStringView Name, bool KeepCase, WString& Out, uint32_t& Hash) {
  const size_t n = Name.size();
  Out.resize(n);
  WChar* out = Out.data();
  uint32_t h = 0, a = 63689;
  for (size_t i = 0; i < n; ++i) {
    const WChar lower = AsciiLower(Name[i]);
    out[i] = KeepCase ? Name[i] : lower;
    h = h * a + uint32_t(lower);
    a *= 378551u;
  }
  Hash = h;
  return FindShared(Out, h);
}

size_t THtTagName::SharedCount() noexcept { return SharedTagNames().Count; }

const WString& THtTagName::SharedName(size_t Index) noexcept { return SharedTagNames().Names[Index].Name; }

void THtTagName::Release() noexcept {
  static_assert(std::is_standard_layout_v<TOwnName>);
  auto* own = reinterpret_cast<TOwnName*>(const_cast<WString*>(Ptr()));
  // A sole holder needs no atomic step: nobody else can share the name now.
  std::atomic_ref<uint32_t> refs(own->Refs);
  if (refs.load(std::memory_order_acquire) != 1 && refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  own->~TOwnName();
  THtPool::Free(own, sizeof(TOwnName));
}

}  // namespace ht
