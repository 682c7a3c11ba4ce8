#include "viewer/htscript_inet.h"

#include <memory>

#include "platform/htinet.h"
#include "script/htscriptparse.h"
#include "tables/httables.h"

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

// What scripts of a page use of its tables: the table's sort column (set:
// the body rows are sorted by it, as a click on a sort header does) and a
// cell's grid column, as the sort headers of report tables use them:
// this.upto('table').SortColumn := this.parent.Col.
void RegisterTableMembers() {
  THtScriptGlobal& g = GetGlobalScript();
  if (g.FindClassByType(&TTableElement::ClassInfo())) return;
  using C = TScriptNativeCall;
  auto self = [](C& c) -> TElement& {
    auto* e = c.Self ? dynamic_cast<TElement*>(c.Self.Object) : nullptr;
    if (!e) c.Parser->RuntimeError("Object instance expected");
    return *e;
  };
  TScriptClass* table = g.RegisterClass({}, {}, TTableElement::ClassInfo());
  table->AddProperty(
      "SortColumn", "integer",
      [self](C& c) { c.Result = TScriptValue::Integer(static_cast<TTableElement&>(self(c)).SortColumn); },
      [self](C& c) {
        auto& t = static_cast<TTableElement&>(self(c));
        const int64_t col = c.Args[0]->Value.ToInt64();
        if (col >= 0 && col < t.ColCount) t.SetSortColumn(int32_t(col));
      });
  TScriptClass* cell = g.RegisterClass({}, {}, TTableCell::ClassInfo());
  cell->AddProperty("Col", "integer",
                    [self](C& c) { c.Result = TScriptValue::Integer(static_cast<TTableCell&>(self(c)).Column); });
}

// The client reaches the network: trusted scripts only.
void StartViewerScriptUnit(IHtHost&) {
  RegisterTableMembers();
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
