// Integer properties that element classes of a higher library publish to
// page scripts. A library of elements (tables, forms) and the script engine
// stand side by side: the element library files its properties here when
// its unit starts, and the script engine gives every filed property to the
// script class of the element class, whatever other units the host starts.
#pragma once

#include <cstdint>
#include <vector>

#include "base/htutils_base.h"

namespace ht {

class TElement;

struct THtPublishedProperty {
  // The element class; scripts see the property on it and its descendants.
  const THtClassInfo* Class = nullptr;
  const char* Name = nullptr;
  int64_t (*Get)(TElement& Element) = nullptr;
  // Null: the property is read-only.
  void (*Set)(TElement& Element, int64_t Value) = nullptr;
};

// Files Property; a property of the same class and name filed before is
// replaced.
void HtPublishElementProperty(const THtPublishedProperty& Property);
// Takes back every property filed for Class.
void HtUnpublishElementProperties(const THtClassInfo& Class);
// The filed properties, in filing order.
std::vector<THtPublishedProperty> HtPublishedElementProperties();

}  // namespace ht
