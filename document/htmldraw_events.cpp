// The document's event queue and its script adapter: elements queue DOM
// events while the mouse routing works; the drain afterwards runs each
// event's on-attribute handler through the adapter, hands the event to the
// host's listener and reports clicks.
#include <algorithm>

#include "base/htutils_ascii.h"
#include "document/htmldraw_document.h"

namespace ht {

// ---- Script adapter --------------------------------------------------------------

void THtScriptAdapter::RegisterHandler(const std::string& Name, THandler Handler) {
  // A name that is already registered gets its handler replaced in place, so Handlers holds one
  // entry per name and ExecuteHandler cannot meet an older handler first.
  for (auto& [name, handler] : Handlers)
    if (name == Name) {
      handler = std::move(Handler);
      return;
    }
  Handlers.emplace_back(Name, std::move(Handler));
}

// The size test drops a bare "form." as well as anything shorter. Text without the prefix is
// ignored silently.
void THtScriptAdapter::ExecuteHandler(TElement* Element, std::string_view, const WString& Handler) {
  // "form.Name": the prefix in any case, the name as written.
  if (Handler.size() <= 5) return;
  for (size_t i = 0; i < 5; ++i)
    if (AsciiLower(Handler[i]) != u"form."[i]) return;
  // With a handler registered as "Save", the attribute text "FORM.Save" finds it but "form.save"
  // does not, because only the prefix is compared without case.
  const std::string name = WideToUtf8(Handler.substr(5));
  for (auto& [registered, handler] : Handlers)
    if (registered == name && handler) {
      handler(Element);
      // At most one handler runs per call. An entry whose handler is empty is passed over like an
      // unknown name.
      return;
    }
}

std::unique_ptr<THtScriptAdapter> THtScriptAdapter::Create(THtDocument*) { return std::make_unique<THtScriptAdapter>(); }

// The base adapter runs no script functions: with it, listeners and CallScriptFunction do nothing
// and yield 0. Only registered "form." handlers work.
int64_t THtScriptAdapter::CallFunction(TElement*, const THtScriptFunction&, std::span<THtNode* const>) { return 0; }

// The adapter is made on first use, by whatever class the global registry holds at that moment.
// One set through SetScriptAdapter takes precedence; after a null was set, the next call here
// makes a fresh one. The result stays null when no class is registered.
THtScriptAdapter* THtDocument::GetScriptAdapter() {
  if (!ScriptAdapter)
    if (THtScriptAdapterClass make = GetHtGlobal().GetScriptAdapterClass()) {
      OwnedScriptAdapter = make(this);
      ScriptAdapter = OwnedScriptAdapter.get();
    }
  return ScriptAdapter;
}

void THtDocument::SetScriptAdapter(THtScriptAdapter* Adapter) {
  // The listeners are functions of the scripts the old adapter ran.
  EventListeners.clear();
  // The pointer moves to the new adapter before the owned one is destroyed. The document does not
  // take ownership of Adapter.
  ScriptAdapter = Adapter;
  OwnedScriptAdapter.reset();
  ScriptsDisabled = false;
}

void THtDocument::DisableScripts() {
  SetScriptAdapter(nullptr);
  // Must follow SetScriptAdapter, which resets the flag to false.
  ScriptsDisabled = true;
  // The base class is created directly, not through the registered class. As ScriptAdapter is then
  // not null, GetScriptAdapter will not bring back the host's own adapter.
  OwnedScriptAdapter = THtScriptAdapter::Create(this);
  ScriptAdapter = OwnedScriptAdapter.get();
}

int64_t THtDocument::CallScriptFunction(TElement* Element, const WString& Name, std::span<THtNode* const> Args) {
  THtScriptAdapter* adapter = GetScriptAdapter();
  // A call by name carries a null function object; CallEventListeners does the reverse, with an
  // empty name and the object.
  return adapter ? adapter->CallFunction(Element, {Name, nullptr}, Args) : 0;
}

// The same function is kept once per element and event name, but may listen to several names.
// Listeners are stored in the order they were added, which is also the order they are called in.
void THtDocument::AddEventListener(TElement* Element, std::string_view Name, THtObject* Function) {
  if (!Element || !Function) return;
  std::vector<THtEventListener>& listeners = EventListeners[Element];
  // Counted before the scan, so a duplicate that returns early still adds the full length of the
  // list.
  ListenerEntriesWalked += int64_t(listeners.size());
  for (const THtEventListener& l : listeners)
    if (l.Function == Function && l.Name == Name) return;
  listeners.push_back({Element, std::string(Name), Function});
}

void THtDocument::ExecuteHandler(TElement* Element, std::string_view Name, const WString& Handler) {
  if (THtScriptAdapter* adapter = GetScriptAdapter()) adapter->ExecuteHandler(Element, Name, Handler);
}

// ---- The queue ------------------------------------------------------------------------

void THtDocument::QueueEvent(TElement* Element, std::string_view Name, uint32_t Shift) {
  std::lock_guard<std::recursive_mutex> lock(EventLock);
  // The mouse target is saved with the event because the drain runs later and puts it back into
  // Mouse.Event.Target for the handlers.
  EventQueue.push_back({Element, Mouse.Event.Target, std::string(Name), Shift});
}

void THtDocument::DoElementClick(TElement* Element, uint32_t Shift) {
  if (!Element) return;
  Element->FireEvent("click", Shift);
  // A double click fires both events, click first.
  if (Shift & HtShift::ssDouble) Element->FireEvent("dblclick", Shift);
}

void THtDocument::DoElementEnter(TElement* Element) {
  // The host's callback runs here, ahead of the mouseover event.
  if (OnElementEnter) OnElementEnter(Element);
  Element->FireEvent("mouseover", 0);
}

void THtDocument::DoElementExit(TElement* Element) {
  if (OnElementExit) OnElementExit(Element);
  Element->FireEvent("mouseout", 0);
}

void THtDocument::DoURLEnter(TElement* Element) {
  if (OnURLEnter) OnURLEnter(Element);
}

void THtDocument::DoURLExit(TElement* Element) {
  if (OnURLExit) OnURLExit(Element);
}

// Takes the index into DrainingEvents instead of the element, so that each step can see whether
// the element still exists.
void THtDocument::CallEventListeners(size_t Index, const std::string& Name) {
  THtScriptAdapter* adapter = GetScriptAdapter();
  if (!adapter) return;
  // By copy: a listener may add listeners or free elements.
  std::vector<THtObject*> functions;
  if (auto found = EventListeners.find(DrainingEvents[Index].Element); found != EventListeners.end())
    for (const THtEventListener& l : found->second)
      if (l.Name == Name) functions.push_back(l.Function);
  for (THtObject* f : functions) {
    // Read again before each call: an earlier listener may have destroyed the element, which ends
    // the round.
    TElement* e = DrainingEvents[Index].Element;
    if (!e) return;
    THtNode* self = e;
    // The element goes in twice, as the object the function is called on and as its single
    // argument.
    adapter->CallFunction(e, {WString(), f}, std::span<THtNode* const>(&self, 1));
  }
}

// Returns at once when called from inside a handler. Without an adapter the events stay queued.
void THtDocument::ProcessEvents() {
  if (ProcessingEvents || !GetScriptAdapter()) return;
  {
    std::lock_guard<std::recursive_mutex> lock(EventLock);
    if (EventQueue.empty()) return;
    // DrainingEvents is empty here because TClear emptied it after the last drain, so the queue
    // restarts empty. The lock covers only the swap; handlers run without it and QueueEvent can
    // fill the new queue meanwhile.
    DrainingEvents.swap(EventQueue);
  }
  THtFlagScope guard(ProcessingEvents);
  // Events queued while draining wait for the next drain; an element a
  // handler destroys leaves DrainingEvents too (MouseElementDestroyed).
  struct TClear {
    std::vector<THtElementEvent>& Events;
    // Runs on every way out, exceptions included. Being declared after guard, it is destroyed
    // first, so the list is already empty when ProcessingEvents is released.
    ~TClear() { Events.clear(); }
  } clear{DrainingEvents};
  std::vector<THtElementEvent>& events = DrainingEvents;
  // Events left over when StopProcessing ends the loop are discarded by TClear, not kept for the
  // next drain.
  for (size_t i = 0; i < events.size() && !Mouse.Event.StopProcessing; ++i) {
    // A copy keeps name, shift and target steady, but its Element is not cleared when the element
    // dies. The checks below therefore look at events[i].
    const THtElementEvent ev = events[i];
    TElement* e = ev.Element;
    if (!e) continue;
    // A click on a link is the last event of the drain: its own handling is finished, later ones
    // are dropped. The flag is set before the disabled test, so a disabled link ends the drain
    // too.
    if (e->Tag == u"a" && ev.Name == "click") Mouse.Event.StopProcessing = true;
    // Events of disabled elements are not handed out.
    if (e->HasAttribute(u"disabled") && !e->AttributeIs(u"disabled", u"false")) continue;
    const uint32_t shift = ev.Shift;
    // Left wins over right, and right over middle: left and right together give 1, right alone 3,
    // middle alone 2. Events fired with shift 0, such as mouseover, give 0.
    Mouse.Event.Button = shift & HtShift::ssLeft ? 1 : shift & HtShift::ssRight ? 3 : shift & HtShift::ssMiddle ? 2 : 0;
    Mouse.Event.Shift = shift;
    Mouse.Event.Target = ev.Target;
    e->HandleEvent(ev.Name);
    if (!events[i].Element) continue;  // the handler freed it
    CallEventListeners(i, ev.Name);
    if (!events[i].Element) continue;
    if (OnElementEvent) OnElementEvent(ev);
    // Tested once more because OnElementEvent may have destroyed the element.
    if ((ev.Name == "click" || ev.Name == "dblclick") && OnElementClick && events[i].Element) OnElementClick(e);
  }
}

}  // namespace ht
