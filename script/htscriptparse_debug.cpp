// The debugger hook: the step check with stepping, breakpoints and the
// wait while paused; evaluation for the debugger; the visualizers.
#include "script/htscriptparse_debug.h"

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "markup/htmlpars_entities.h"
#include "script/htscriptparse_enum.h"
#include "script/htscriptparse_expr.h"

namespace ht {

// Handing out a reference to the pointer lets a caller install a debugger by assignment. Parsers
// without a debugger of their own share this one through ActiveDebugger.
THtScriptDebugger*& DefaultScriptDebugger() {
  static THtScriptDebugger* debugger = nullptr;
  return debugger;
}

namespace {

std::atomic<std::thread::id>& MainThreadId() {
  static std::atomic<std::thread::id> id{};
  return id;
}

// ASCII letters, digits and underscores only, with no digit in front: "a1" passes, while "1a",
// "a.b" and an empty text do not, so EvaluateText compiles those instead of looking them up.
bool IsScriptIdentifier(const WString& Text) {
  if (Text.empty()) return false;
  for (size_t i = 0; i < Text.size(); ++i) {
    const char16_t c = Text[i];
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
    if (!letter && !(i > 0 && c >= u'0' && c <= u'9')) return false;
  }
  return true;
}

}  // namespace

void SetScriptMainThread() { MainThreadId().store(std::this_thread::get_id()); }

bool IsScriptMainThread() {
  std::thread::id none{};
  // The first thread that asks is taken when no one said otherwise.
  MainThreadId().compare_exchange_strong(none, std::this_thread::get_id());
  return MainThreadId().load() == std::this_thread::get_id();
}

THtScriptDebugger* THtScriptParser::ActiveDebugger() const { return Debugger ? Debugger : DefaultScriptDebugger(); }

// The exchange yields the former state in one step, so the debugger hears of real changes only.
// Going from paused to stepping calls Resumed; going from running to stepping calls neither
// method.
uint8_t THtScriptParser::SetState(uint8_t S) {
  const uint8_t old = State.exchange(S);
  if (old == S) return old;
  if (THtScriptDebugger* d = ActiveDebugger()) {
    if (S == HtScriptPaused) d->Paused(*this);
    else if (old == HtScriptPaused) d->Resumed(*this);
  }
  return old;
}

// Recomputed over all units, so the flag also drops back to false once the last breakpoint is
// gone.
void THtScriptParser::BreakpointsChanged() {
  bool any = false;
  for (const auto& [key, unit] : Units) any = any || !unit->Breakpoints.empty();
  hasBreakpoints_.store(any);
}

void THtScriptParser::DoStepCheck() {
  const uint8_t state = State;
  // Evaluate sets this state. Without the early return, a breakpoint condition or a watched
  // expression could pause inside itself.
  if (state == HtScriptEvaluating) return;
  THtScriptDebugger* debugger = ActiveDebugger();
  // Without a debugger nothing could resume the script: it never pauses.
  if (!debugger) return;
  const int32_t L = CurrentLine();
  THtScriptUnit* U = CurrentUnit();
  const int32_t D = int32_t(CallStackFuncs.size());
  // Steps and breakpoints stop where a statement starts: the expressions of
  // one statement run out of source order (the value before the target), so
  // stopping at each would stop twice on one line.
  const bool arrival = StatementStarted;
  // Clearing the mark makes only the first check after a statement's start count as an arrival.
  StatementStarted = false;
  bool pause = false;
  switch (state) {
    // With StepDepth 2, a statement at depth 3 (inside a called function) runs on and one at depth
    // 2 or 1 pauses; -1 pauses at any depth.
    case HtScriptStepOver: pause = arrival && (StepDepth == -1 || D <= StepDepth); break;
    case HtScriptStepInto: pause = arrival; break;
    case HtScriptRunToCursor: pause = arrival && L == RunToLine && U == RunToUnit; break;
    // A pause request does not wait for an arrival, so it can stop in the middle of a statement.
    case HtScriptPauseRequest: pause = true; break;
    case HtScriptStepOut: pause = arrival && D < StepDepth; break;
    default: break;
  }
  // Looked up only when stepping has not already decided to pause, so a step that lands on a
  // breakpoint does not raise its HitCount.
  if (!pause && arrival && state != HtScriptPaused && U && !U->Breakpoints.empty())
    if (auto* bp = dynamic_cast<THtScriptBreakpoint*>(U->FindBreakpoint(L))) pause = BreakpointHit(*bp);
  if (pause) SetState(HtScriptPaused);
  WaitWhilePaused();
}

void THtScriptParser::ReportException(const std::exception& E) {
  if (State == HtScriptEvaluating || dynamic_cast<const EHtScriptAbort*>(&E)) return;
  THtScriptDebugger* d = ActiveDebugger();
  // Compared by address: the exception object the debugger already holds as its last one is not
  // raised to it a second time.
  if (!d || d->LastException == &E) return;
  d->ExceptionRaised(*this, E);
  WaitWhilePaused();
}

void THtScriptParser::WaitWhilePaused() {
  // State, Terminated and the debugger are read again on each pass, since the debugger's work or
  // another thread may change them. Termination ends the wait even if the state is still paused.
  while (State == HtScriptPaused && !Terminated) {
    THtScriptDebugger* d = ActiveDebugger();
    if (!d) {
      // The debugger went away: nothing can resume the script any more.
      SetState(HtScriptRunning);
      break;
    }
    if (IsScriptMainThread())
      d->ProcessPaused(*this);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool THtScriptParser::BreakpointHit(THtScriptBreakpoint& Bp) {
  // Counted before the condition is tried, so hits whose condition fails count too. With PassCount
  // 3 the first two hits run on, and from the third on the condition decides.
  ++Bp.HitCount;
  if (Bp.HitCount < Bp.PassCount) return false;
  if (Bp.Condition.empty()) return true;
  try {
    TScriptValue v;
    Evaluate(Bp.Condition, v);
    // Only a boolean result can stop the script; an integer 1 does not.
    return v.VarType() == varBoolean && v.ToBoolean();
  } catch (const EHtScriptAbort&) {
    // An abort must pass through: the handler below would turn it into a condition that is merely
    // false.
    throw;
  } catch (const std::exception&) {
    // A condition that cannot be evaluated does not stop the script.
    return false;
  }
}

void THtScriptParser::EvaluateText(const WString& Text, TScriptValue& V) {
  struct TRestore {
    THtScriptParser& p;
    TScriptFunc* eval;
    // Runs on every way out, including a thrown error, so a nested evaluation gives the outer one
    // its function back.
    ~TRestore() { p.EvalFunc = eval; }
  } restore{*this, EvalFunc};
  TScriptFrame* frame = CurrentScriptFrame();
  EvalFunc = frame ? frame->Func : nullptr;
  // A plain name that resolves is read straight from its cell without compiling anything; an
  // unknown one falls through to the compiler.
  if (IsScriptIdentifier(Text)) {
    const TScriptVarRef r = FindVariableRef(Text, false, false);
    if (r) {
      TExVariable* cell = r.Resolve();
      cell->GetValue(V);
      return;
    }
  }
  std::unique_ptr<TScriptFunc> f = CompileAnonymous(u"result := " + Text, "variant");
  if (!f) RuntimeError("Error in expression");
  CallScriptFunction(*this, *f, {}, {}, V);
}

void THtScriptParser::Evaluate(const WString& Text, TScriptValue& V) {
  // Exchanged directly and not through SetState, which would tell the debugger Resumed and then
  // Paused each time it evaluates something while paused.
  const uint8_t saved = State.exchange(HtScriptEvaluating);
  struct TRestore {
    THtScriptParser& p;
    uint8_t state;
    bool started;
    ~TRestore() {
      p.State = state;
      p.StatementStarted = started;
    }
  } restore{*this, saved, StatementStarted};
  EvaluateText(Text, V);
}

THtScriptBreakpoint& AddScriptBreakpoint(THtScriptParser& Parser, THtScriptUnit& Unit, int32_t Line,
                                         int32_t PassCount, WString Condition) {
  auto bp = std::make_unique<THtScriptBreakpoint>();
  bp->PassCount = PassCount;
  bp->Condition = std::move(Condition);
  THtScriptBreakpoint& out = *bp;
  // A breakpoint already on this line is replaced and destroyed, so references to it become
  // invalid. The new object stays where it is when its pointer moves, which keeps the returned
  // reference good.
  Unit.Breakpoints[Line] = std::move(bp);
  Parser.BreakpointsChanged();
  return out;
}

// ---------------------------------------------------------------------------
// Visualizers
// ---------------------------------------------------------------------------

void THtScriptDebuggerVisualizer::Visualize(TExVariable& Variable, WString& Html) {
  const TScriptValue v = Variable.GetValue();
  WString text;
  if (!v.IsEmpty() && !v.IsNull()) {
    text = v.ToWideString();
    if (text.size() > 255) text.resize(255);
    if (text.size() > 200) text.resize(200);
  }
  // Encoding comes after the cut, so shortening cannot split an entity.
  Html = u"<b>" + HTMLEncode(Variable.Name) + u"</b>: " + HTMLEncode(text);
}

void THtScriptDebuggerObjectVisualizer::Visualize(TExVariable& Variable, WString& Html) {
  const TScriptValue v = Variable.GetValue();
  // Html is written only for nil; for a live object it keeps what the caller put there.
  if (v.IsEmpty() || v.IsNull() || (v.VarType() == varObject && v.IntValue() == 0)) Html = u"nil";
}

void THtScriptDebuggerStringListVisualizer::Visualize(TExVariable& Variable, WString& Html) {
  const TScriptValue v = Variable.GetValue();
  const TScriptObjectRef ref = VariantToObjectOrNil(v);
  if (!ref) {
    Html = u"nil";
    return;
  }
  auto* list = VariantToObjectAs<THtScriptStringList>(v, THtScriptStringList::ClassInfo());
  Html.clear();
  // At most 21 items are shown, numbered 0 to 20.
  const size_t n = std::min<size_t>(list->Items.size(), 21);
  for (size_t i = 0; i < n; ++i)
    Html += u"<span style=\"color: blue\">" + Utf8ToWide(std::to_string(i)) + u" </span>" +
            HTMLEncode(Utf8ToWide(list->Items[i])) + u"<br>";
}

namespace {

std::map<std::string, std::unique_ptr<THtScriptDebuggerVisualizer>>& Visualizers() {
  static std::map<std::string, std::unique_ptr<THtScriptDebuggerVisualizer>> map = [] {
    std::map<std::string, std::unique_ptr<THtScriptDebuggerVisualizer>> m;
    // These keys must have the form ScriptKey produces, because registering and finding both go
    // through it.
    m["tobject"] = std::make_unique<THtScriptDebuggerObjectVisualizer>();
    m["tstringlist"] = std::make_unique<THtScriptDebuggerStringListVisualizer>();
    return m;
  }();
  return map;
}

}  // namespace

void RegisterScriptVisualizer(std::string_view ClassName, std::unique_ptr<THtScriptDebuggerVisualizer> Visualizer) {
  // Registering a class again destroys its earlier visualizer, and with it the target of pointers
  // FindScriptVisualizer returned; the map stays the owner.
  Visualizers()[ScriptKey(ClassName)] = std::move(Visualizer);
}

THtScriptDebuggerVisualizer* FindScriptVisualizer(std::string_view ClassName) {
  auto found = Visualizers().find(ScriptKey(ClassName));
  return found == Visualizers().end() ? nullptr : found->second.get();
}

}  // namespace ht
