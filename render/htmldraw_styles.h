// Process-wide caches of parsed style texts: each distinct CSS text is
// parsed once and the sheet shared by every element and document that uses
// it. One cache serves "<style>" texts, the other the texts of style
// attributes.
//
// A sheet is filed under its text as the sheet's own parse keeps it (the
// store its tokens point into), not under a copy: a style element's text
// would otherwise be held once more for the cache's key.
//
// Users on several threads may hold one sheet, and only read it: a style
// text's sheet is copied into each document's sheet (the copies make the
// members of their shorthands when first matched, the cached rules never),
// and a style attribute's rule is expanded before it is cached. The lookups
// and use counts are under the cache's lock.
//
// A cached sheet's ShareCount is the number of its current users. Every
// taker releases what it took (an element when it drops its inline sheet, a
// document when it goes), and a sheet nobody uses any more is freed, so an
// editor that sees ever new style texts does not keep them all.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "base/htutils_base.h"
#include "css/htmlcss_sheet.h"

namespace ht {

class TSelfStyles {
 public:
  // Frees the cached sheets; those still in use are left to their users'
  // releases (see HtFreeStyleCaches).
  ~TSelfStyles();

  // The sheet cached under Text, or null; its use count is not changed.
  TCSSStyleSheet* TryGetSheet(const WString& Text) const;
  // Stores Sheet under Text and returns it; when Text is cached already,
  // Sheet is dropped and the cached one returned. Not counted as a use.
  TCSSStyleSheet* AddSheet(const WString& Text, std::unique_ptr<TCSSStyleSheet> Sheet);
  // What Parse hands back: the sheet, and where its parse keeps Text (a
  // view of the text held by Store, equal to Text). Without a store (a
  // text the parser did not keep) the cache keeps a copy of Text.
  struct TParsed {
    std::unique_ptr<TCSSStyleSheet> Sheet;
    TCSSTextStorePtr Store;
    WStringView Key;
  };
  // The sheet for Text with one more use: the cached one, else the one
  // Parse builds (outside the cache's lock) and stores.
  TCSSStyleSheet* Acquire(WStringView Text, const std::function<TParsed()>& Parse);
  // One use of Sheet less; at none the sheet is freed. A sheet the cache
  // does not hold is left alone.
  void Release(TCSSStyleSheet* Sheet);
  // Frees every sheet without users.
  void ReleaseUnused();
  size_t Count() const;
  // Whether Sheet is one of the sheets cached here.
  bool Holds(const TCSSStyleSheet* Sheet) const;

 private:
  // Looked up by a view of the text, so that a style attribute is not
  // copied to be found.
  struct TTextHash {
    using is_transparent = void;
    size_t operator()(WStringView Text) const noexcept { return std::hash<WStringView>{}(Text); }
  };

  // A cached sheet and what keeps its key's characters: the parse's store,
  // or a copy of the text of its own.
  struct TEntry {
    std::unique_ptr<TCSSStyleSheet> Sheet;
    TCSSTextStorePtr Store;
    std::unique_ptr<WString> Text;
  };
  // Files Entry under Key (characters that Entry keeps) unless Key is
  // filed already; answers the filed sheet. Under the lock.
  TCSSStyleSheet* File(WStringView Key, TEntry&& Entry);

  mutable std::mutex lock_;
  std::unordered_map<WStringView, TEntry, TTextHash, std::equal_to<>> sheets_;
  // Each cached sheet's key, for releases by sheet.
  std::unordered_map<const TCSSStyleSheet*, WStringView> keys_;
};

// The caches; created on first use.
TSelfStyles& HtStyleTextCache();
TSelfStyles& HtStyleAttrCache();
// Frees the unused sheets of both caches, and a cache once it is empty. A
// cache whose sheets are still in use (elements that outlive the unit) stays
// until they are released.
void HtFreeStyleCaches();
// Releases Sheet to whichever cache holds it; false when neither does.
bool HtReleaseCachedSheet(TCSSStyleSheet* Sheet);

}  // namespace ht
