// The integer properties element libraries publish (document/htmldraw_published.h)
// as members of their classes' script classes.
#include "document/htmldraw_published.h"
#include "render/htmldraw.h"
#include "script/htscriptparse.h"
#include "script/htscriptparse_libutil.h"

namespace ht {

// Gives script classes an integer property for each usable published element property, registering
// a script class first where the element class has none. Names already present are skipped, so a
// second call adds nothing.
void HtRegisterPublishedElementProperties(THtScriptGlobal& Global) {
  using C = TScriptNativeCall;
  for (const THtPublishedProperty& p : HtPublishedElementProperties()) {
    if (!p.Class || !p.Name || !p.Get) continue;
    TScriptClass* cls = Global.FindClassByType(p.Class);
    if (!cls) cls = Global.RegisterClass({}, {}, *p.Class);
    if (cls->Properties.Find(p.Name)) continue;
    auto self = [](C& c) -> TElement& {
      auto* e = c.Self ? dynamic_cast<TElement*>(c.Self.Object) : nullptr;
      if (!e) c.Parser->RuntimeError("Object instance expected");
      return *e;
    };
    // The lambdas outlive the loop, so they capture copies of these and not p.
    const auto get = p.Get;
    const auto set = p.Set;
    // Left empty for a read-only property; AddProperty then creates no setter method.
    TScriptNativeCode setter;
    if (set) setter = [self, set](C& c) { set(self(c), c.Args[0]->Value.ToInt64()); };
    cls->AddProperty(p.Name, "integer", [self, get](C& c) { c.Result = TScriptValue::Integer(get(self(c))); },
                     std::move(setter));
  }
}

}  // namespace ht
