// The service slots.
#include "document/htservices.h"

namespace ht {

// Built on first use, so modules can fill it in any initialisation order.
std::shared_ptr<IHtSpellChecker>& HtSpellChecker() {
  static std::shared_ptr<IHtSpellChecker> slot;
  return slot;
}

std::shared_ptr<IHtWordCompletion>& HtWordCompletion() {
  static std::shared_ptr<IHtWordCompletion> slot;
  return slot;
}

std::shared_ptr<IHtPrintPreview>& HtPrintPreview() {
  static std::shared_ptr<IHtPrintPreview> slot;
  return slot;
}

// A service still held elsewhere outlives this call; the slots can be filled again.
void HtReleaseServices() {
  HtSpellChecker().reset();
  HtWordCompletion().reset();
  HtPrintPreview().reset();
}

}  // namespace ht
