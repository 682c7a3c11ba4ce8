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

TCSSStyleSheet* TSelfStyles::Find(const WString& Text) const {
  auto it = sheets_.find(Text);
  return it == sheets_.end() ? nullptr : it->second.get();
}

TCSSStyleSheet* TSelfStyles::AddSheet(const WString& Text, std::unique_ptr<TCSSStyleSheet> Sheet) {
  auto [it, added] = sheets_.try_emplace(Text, std::move(Sheet));
  return it->second.get();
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
  AttrCache().reset();
  TextCache().reset();
}

}  // namespace ht
