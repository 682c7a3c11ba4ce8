// Process-wide caches of parsed style texts: each distinct CSS text is
// parsed once and the sheet shared by every document that uses it. One
// cache serves "<style>" texts, the other the texts of style attributes.
#pragma once

#include <memory>
#include <unordered_map>

#include "css/htmlcss_sheet.h"
#include "markup/htutils_base.h"

namespace ht {

class TSelfStyles {
 public:
  // The sheet parsed from Text, or null.
  TCSSStyleSheet* Find(const WString& Text) const;
  // Stores Sheet under Text and returns it; when Text is cached already,
  // Sheet is dropped and the cached one returned.
  TCSSStyleSheet* AddSheet(const WString& Text, std::unique_ptr<TCSSStyleSheet> Sheet);
  size_t Count() const { return sheets_.size(); }

 private:
  std::unordered_map<WString, std::unique_ptr<TCSSStyleSheet>> sheets_;
};

// The caches; created on first use, freed by HtFreeStyleCaches (main thread).
TSelfStyles& HtStyleTextCache();
TSelfStyles& HtStyleAttrCache();
void HtFreeStyleCaches();

}  // namespace ht
