#include "viewer/htscript_inet.h"

#include <memory>

#include "platform/htinet.h"
#include "script/htscriptparse.h"

namespace ht {

namespace {

// The HTTP client as scripts hold it.
class THtScriptInetClient : public THtObject {
 public:
  static const THtClassInfo& ClassInfo() {
    static const THtClassInfo info("THtInetClient", &HtScriptRootClass());
    return info;
  }
  THtInetClient Client;
};

// The client reaches the network: trusted scripts only.
void StartViewerScriptUnit(IHtHost&) {
  HtRegisterTrustedClass("Create()", [](TScriptNativeCall& c) {
    c.Result = ObjectToVariant(c.Parser->AddOwnedObject(std::make_unique<THtScriptInetClient>()),
                               THtScriptInetClient::ClassInfo());
  }, THtScriptInetClient::ClassInfo());
}

void StopViewerScriptUnit() {}

}  // namespace

const THtUnit& HtViewerScriptUnit() {
  static constexpr THtUnit unit{"viewer-script", 21, &StartViewerScriptUnit, &StopViewerScriptUnit};
  return unit;
}

}  // namespace ht
