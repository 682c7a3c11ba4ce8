/*
 * Keeps one process-wide list of property records behind a mutex that filing, withdrawal and
 * reading each hold throughout.
 */
#include "document/htmldraw_published.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace ht {

namespace {

struct TPublishedList {
  std::mutex Lock;
  std::vector<THtPublishedProperty> Items;
};

// Built on first call, so static initialisers of other units can file properties in any order.
TPublishedList& Published() {
  static TPublishedList list;
  return list;
}

}  // namespace

void HtPublishElementProperty(const THtPublishedProperty& Property) {
  TPublishedList& p = Published();
  std::lock_guard guard(p.Lock);
  for (THtPublishedProperty& item : p.Items) {
    // Names match by text but are stored as pointers, so the string must outlive its record.
    if (item.Class == Property.Class && std::strcmp(item.Name, Property.Name) == 0) {
      item = Property;
      return;
    }
  }
  p.Items.push_back(Property);
}

void HtUnpublishElementProperties(const THtClassInfo& Class) {
  TPublishedList& p = Published();
  std::lock_guard guard(p.Lock);
  std::erase_if(p.Items, [&](const THtPublishedProperty& item) { return item.Class == &Class; });
}

std::vector<THtPublishedProperty> HtPublishedElementProperties() {
  TPublishedList& p = Published();
  std::lock_guard guard(p.Lock);
  // Copied under the lock; later filings don't reach the caller's copy.
  return p.Items;
}

}  // namespace ht
