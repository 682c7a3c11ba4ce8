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
  for (auto& entry : sheets_) entry.second->ShareCount = 0;
}

TCSSStyleSheet* TSelfStyles::TryGetSheet(const WString& Text) const {
  std::lock_guard guard(lock_);
  auto it = sheets_.find(Text);
  return it == sheets_.end() ? nullptr : it->second.get();
}

TCSSStyleSheet* TSelfStyles::AddSheet(const WString& Text, std::unique_ptr<TCSSStyleSheet> Sheet) {
  std::lock_guard guard(lock_);
  auto [it, added] = sheets_.try_emplace(Text, std::move(Sheet));
  if (added) keys_[it->second.get()] = &it->first;
  return it->second.get();
}

TCSSStyleSheet* TSelfStyles::Acquire(WStringView Text,
                                     const std::function<std::unique_ptr<TCSSStyleSheet>()>& Parse) {
  {
    std::lock_guard guard(lock_);
    auto it = sheets_.find(Text);
    if (it != sheets_.end()) {
      ++it->second->ShareCount;
      return it->second.get();
    }
  }
  std::unique_ptr<TCSSStyleSheet> parsed = Parse();
  std::lock_guard guard(lock_);
  auto [it, added] = sheets_.try_emplace(WString(Text), std::move(parsed));
  if (added) keys_[it->second.get()] = &it->first;
  ++it->second->ShareCount;
  return it->second.get();
}

void TSelfStyles::Release(TCSSStyleSheet* Sheet) {
  std::lock_guard guard(lock_);
  auto key = keys_.find(Sheet);
  if (key == keys_.end()) return;
  if (Sheet->ShareCount > 0) --Sheet->ShareCount;
  if (Sheet->ShareCount > 0) return;
  const WString* text = key->second;
  keys_.erase(key);
  sheets_.erase(*text);
}

void TSelfStyles::ReleaseUnused() {
  std::lock_guard guard(lock_);
  for (auto it = sheets_.begin(); it != sheets_.end();) {
    if (it->second->ShareCount > 0) {
      ++it;
      continue;
    }
    keys_.erase(it->second.get());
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

bool HtReleaseCachedSheet(TCSSStyleSheet* Sheet) {
  for (std::unique_ptr<TSelfStyles>* cache : {&AttrCache(), &TextCache()})
    if (*cache && (*cache)->Holds(Sheet)) {
      (*cache)->Release(Sheet);
      return true;
    }
  return false;
}

}  // namespace ht
