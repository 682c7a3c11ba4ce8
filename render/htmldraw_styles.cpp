/*
 * Shares parsed style sheets through two process-wide caches, each with a map from text to entry
 * and a reverse map from sheet to key. Both maps change together under the lock, since a key is a
 * view of characters its entry keeps alive. Acquire looks a text up, parses it on a miss and
 * counts a use; Release takes one use back and erases the entry at none.
 */
#include "render/htmldraw_styles.h"

namespace ht {

namespace {

std::unique_ptr<TSelfStyles>& TextCache() {
  static std::unique_ptr<TSelfStyles> cache;
  return cache;
}

std::unique_ptr<TSelfStyles>& AttrCache() {
  static std::unique_ptr<TSelfStyles> cache;
  return cache;
}

}  // namespace

TSelfStyles::~TSelfStyles() {
  // Users that remain would own their sheet now; none may remain when the
  // cache goes (HtFreeStyleCaches keeps a cache with users).
  for (auto& entry : sheets_) entry.second.Sheet->ShareCount = 0;
}

TCSSStyleSheet* TSelfStyles::TryGetSheet(const WString& Text) const {
  std::lock_guard guard(lock_);
  auto it = sheets_.find(WStringView(Text));
  return it == sheets_.end() ? nullptr : it->second.Sheet.get();
}

// The caller holds the lock. When Key is already filed, Entry is not moved from and goes with the
// caller, along with Key's characters.
TCSSStyleSheet* TSelfStyles::File(WStringView Key, TEntry&& Entry) {
  auto it = sheets_.find(Key);
  if (it != sheets_.end()) return it->second.Sheet.get();
  TCSSStyleSheet* sheet = Entry.Sheet.get();
  sheets_.emplace(Key, std::move(Entry));
  keys_[sheet] = Key;
  return sheet;
}

TCSSStyleSheet* TSelfStyles::AddSheet(const WString& Text, std::unique_ptr<TCSSStyleSheet> Sheet) {
  // On the heap, so that the characters the key views stay put when the entry moves into the map;
  // a short WString moved by value could take them elsewhere.
  auto text = std::make_unique<WString>(Text);
  const WStringView key = *text;
  std::lock_guard guard(lock_);
  return File(key, TEntry{std::move(Sheet), nullptr, std::move(text)});
}

TCSSStyleSheet* TSelfStyles::Acquire(WStringView Text, const std::function<TParsed()>& Parse) {
  {
    std::lock_guard guard(lock_);
    auto it = sheets_.find(Text);
    if (it != sheets_.end()) {
      ++it->second.Sheet->ShareCount;
      return it->second.Sheet.get();
    }
  }
  // No lock is held here, so a long parse does not hold up other threads.
  TParsed parsed = Parse();
  TEntry entry{std::move(parsed.Sheet), std::move(parsed.Store), nullptr};
  WStringView key = parsed.Key;
  // The key must be the text, in characters the entry keeps; otherwise the
  // text is copied.
  const WString* kept = entry.Store ? &entry.Store->Source.Text() : nullptr;
  // With 50 characters kept, a key of 20 starting at 5 passes, as 25 is within 50; an equal text
  // lying elsewhere is copied.
  if (!kept || key != Text || key.data() < kept->data() || key.data() + key.size() > kept->data() + kept->size()) {
    entry.Store.reset();
    entry.Text = std::make_unique<WString>(Text);
    key = *entry.Text;
  }
  std::lock_guard guard(lock_);
  // Another thread may have filed the text meanwhile: its sheet is taken,
  // and this parse dropped.
  TCSSStyleSheet* sheet = File(key, std::move(entry));
  // Counted under the same lock as the filing, or ReleaseUnused could free the sheet in between.
  ++sheet->ShareCount;
  return sheet;
}

void TSelfStyles::Release(TCSSStyleSheet* Sheet) {
  std::lock_guard guard(lock_);
  auto key = keys_.find(Sheet);
  if (key == keys_.end()) return;
  // From 2 uses the count drops to 1 and the sheet stays; from 1 or 0 the entry is erased.
  if (Sheet->ShareCount > 0) --Sheet->ShareCount;
  if (Sheet->ShareCount > 0) return;
  // The key's characters go with the entry: erased by position.
  auto entry = sheets_.find(key->second);
  keys_.erase(key);
  if (entry != sheets_.end()) sheets_.erase(entry);
}

void TSelfStyles::ReleaseUnused() {
  std::lock_guard guard(lock_);
  for (auto it = sheets_.begin(); it != sheets_.end();) {
    if (it->second.Sheet->ShareCount > 0) {
      ++it;
      continue;
    }
    // Before the entry goes, as its sheet's address is the key here.
    keys_.erase(it->second.Sheet.get());
    it = sheets_.erase(it);
  }
}

size_t TSelfStyles::Count() const {
  std::lock_guard guard(lock_);
  return sheets_.size();
}

bool TSelfStyles::Holds(const TCSSStyleSheet* Sheet) const {
  std::lock_guard guard(lock_);
  return keys_.count(Sheet) != 0;
}

TSelfStyles& HtStyleTextCache() {
  if (!TextCache()) TextCache() = std::make_unique<TSelfStyles>();
  return *TextCache();
}

TSelfStyles& HtStyleAttrCache() {
  if (!AttrCache()) AttrCache() = std::make_unique<TSelfStyles>();
  return *AttrCache();
}

void HtFreeStyleCaches() {
  for (std::unique_ptr<TSelfStyles>* cache : {&AttrCache(), &TextCache()}) {
    if (!*cache) continue;
    (*cache)->ReleaseUnused();
    if ((*cache)->Count() == 0) cache->reset();
  }
}

// The search goes by address alone and creates no cache.
bool HtReleaseCachedSheet(TCSSStyleSheet* Sheet) {
  for (std::unique_ptr<TSelfStyles>* cache : {&AttrCache(), &TextCache()})
    if (*cache && (*cache)->Holds(Sheet)) {
      (*cache)->Release(Sheet);
      return true;
    }
  return false;
}

}  // namespace ht
