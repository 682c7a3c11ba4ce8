#include "script/htscriptparse_document.h"

#include <algorithm>
#include <exception>

#include "base/htinit.h"
#include "base/htutils_ascii.h"
#include "script/htscriptparse_libutil.h"
#include "script/htscriptparse_objects.h"

namespace ht {

namespace {

TScriptValue NodeArg(THtNode* Node) {
  return Node ? ObjectToVariant(Node, Node->ClassType()) : ObjectToVariant(nullptr, THtNode::ClassInfo());
}

int64_t ResultNumber(const TScriptValue& V) {
  if (IsEmptyOrNull(V)) return 0;
  try {
    return V.ToInt64();
  } catch (const std::exception&) {
    return 0;  // an answer that is no number
  }
}

}  // namespace

int64_t HtPageScriptMemory(const THtDocument* Document) {
  if (!Document) return HtPageScriptMemoryBase;
  const int64_t chars = std::max<int64_t>(Document->SourceLength, 0),
                nodes = std::max<int64_t>(Document->NodeCounter - 1, 0);
  return HtPageScriptMemoryBase + HtPageScriptMemoryPerChar * chars + HtPageScriptMemoryPerNode * nodes;
}

bool HtIsDocumentScriptKind(WStringView Kind) {
  WString k = AsciiLowerCopy(Kind);
  const size_t b = k.find_first_not_of(u" \t\r\n"), e = k.find_last_not_of(u" \t\r\n");
  k = b == WString::npos ? WString() : k.substr(b, e - b + 1);
  return k.empty() || k == u"passcript" || k == u"text/passcript";
}

THtDocumentScriptAdapter::THtDocumentScriptAdapter(THtDocument* Document)
    : document_(Document), script_(std::make_unique<THtScriptParser>(WString())) {
  script_->Profile = HtProfileRestricted;
  pageBudget_ = HtPageScriptMemory(document_);
  script_->SetBudget(HtDocumentScriptStepLimit, HtDocumentScriptTimeLimitMs, pageBudget_);
  // The viewer lays out and paints the tree without the script's lock: no
  // code of the document's scripts runs on another thread.
  script_->AsyncInWorkers = false;
  if (document_) script_->AddObject(u"document", document_, document_->ClassType());
  // Script elements made while a script ran wait for it to return.
  script_->OnRunEnd = [this] {
    if (parsed_ && !pending_.empty()) RunPending();
    else if (pending_.empty() && !draining_) chained_ = 0;
  };
}

THtDocumentScriptAdapter::~THtDocumentScriptAdapter() {
  handlers_.clear();
  try {
    script_->ShutdownAsync();
  } catch (...) {
  }
}

std::unique_ptr<THtScriptAdapter> THtDocumentScriptAdapter::Create(THtDocument* Document) {
  return std::make_unique<THtDocumentScriptAdapter>(Document);
}

void THtDocumentScriptAdapter::Report(const std::exception& E) {
  lastError_ = E.what();
  if (OnError)
    OnError(lastError_);
  else
    HtHost().DebugOutput("script error: " + lastError_);
}

void THtDocumentScriptAdapter::SetThis(TElement* Element) {
  script_->AddObject(u"this", Element, Element ? Element->ClassType() : THtNode::ClassInfo());
}

void THtDocumentScriptAdapter::AddScript(const WString& Text, const WString& Kind) {
  if (!HtIsDocumentScriptKind(Kind)) return;
  // Never run while a script runs: parsing the new text would drop the code
  // being run. The script's return (OnRunEnd) runs it.
  const bool running = script_->RunDepth() > 0;
  if (running && ++chained_ > HtDocumentScriptChainLimit) {
    if (chained_ == HtDocumentScriptChainLimit + 1)
      Report(EHtScriptException(fmt::format("More than {} script elements made by scripts", HtDocumentScriptChainLimit)));
    return;
  }
  pending_.push_back({Text, running});
  if (parsed_ && !running) RunPending();
}

void THtDocumentScriptAdapter::RunPending() {
  // One drain at a time; a script may add scripts of its own, which join
  // the queue and run after it.
  if (draining_) return;
  draining_ = true;
  while (!pending_.empty() && script_->RunDepth() == 0) {
    TPendingScript next = std::move(pending_.front());
    pending_.pop_front();
    ran_ = true;
    try {
      script_->RunText(next.Text, !next.Chained);
    } catch (const std::exception& e) {
      Report(e);
    }
  }
  draining_ = false;
  if (pending_.empty()) chained_ = 0;
}

void THtDocumentScriptAdapter::AfterParse() {
  parsed_ = true;
  // An adapter made while (or before) the text was read got the budget of
  // what was read then: the whole page is known now (unless the host set
  // another budget).
  if (script_->Memory->Limit == pageBudget_) script_->Memory->Limit = pageBudget_ = HtPageScriptMemory(document_);
  RunPending();
}

void THtDocumentScriptAdapter::DocumentReady(THtDocument* Document) {
  if (!Document) return;
  TElement* body = Document->Body ? Document->Body : Document;
  const WString handler(body->GetAttribute(u"onload"));
  if (!handler.empty()) ExecuteHandler(body, "load", handler);
}

void THtDocumentScriptAdapter::ExecuteHandler(TElement* Element, std::string_view, const WString& Handler) {
  if (Handler.empty()) return;
  // Handlers run on a built tree: an adapter made by the first handler of
  // a page without script elements got no AfterParse.
  parsed_ = true;
  try {
    // The scripts' routines and variables are in scope: the script counts
    // as parsed from the first handler on, also without script elements.
    if (!ran_ && script_->RunDepth() == 0) {
      ran_ = true;
      script_->RunText(WString());
    }
    const auto key = std::make_pair(Handler, Element ? static_cast<const THtClassInfo*>(&Element->ClassType()) : nullptr);
    auto it = handlers_.find(key);
    if (it == handlers_.end()) {
      SetThis(Element);
      it = handlers_.emplace(key, script_->CompileAnonymous(Handler, {})).first;
    }
    if (!it->second) return;
    SetThis(Element);
    TScriptValue result;
    script_->CallFunctionObject(*it->second, {}, result);
  } catch (const std::exception& e) {
    Report(e);
    // Script elements the handler made before its error still run.
    if (parsed_ && script_->RunDepth() == 0 && !pending_.empty()) RunPending();
  }
}

int64_t THtDocumentScriptAdapter::CallFunction(TElement* Element, const THtScriptFunction& Func,
                                               std::span<THtNode* const> Args) {
  parsed_ = true;
  std::vector<TScriptValue> args;
  args.reserve(Args.size());
  for (THtNode* n : Args) args.push_back(NodeArg(n));
  try {
    TScriptValue result;
    SetThis(Element);
    if (Func.Object) {
      auto* f = dynamic_cast<TScriptFunc*>(Func.Object);
      if (!f) return 0;
      script_->CallFunctionObject(*f, args, result);
    } else {
      // Named functions are the scripts' own: none before a script ran.
      if (!ran_ || Func.Name.empty()) return 0;
      script_->CallFunction(WideToUtf8(Func.Name), args, result);
    }
    return ResultNumber(result);
  } catch (const std::exception& e) {
    Report(e);
    if (parsed_ && script_->RunDepth() == 0 && !pending_.empty()) RunPending();
    return 0;
  }
}

void HtInstallDocumentScripts() {
  GetHtGlobal().SetScriptAdapterClass(&THtDocumentScriptAdapter::Create);
  THtScriptGlobal& g = GetGlobalScript();
  TScriptClass* node = g.FindClassByType(&THtNode::ClassInfo());
  if (!node || node->Methods.Find("addEventListener")) return;
  // An element's listener: Func (a function reference) is called with the
  // element after the element's own handler text, for each event Name.
  node->AddMethod("addEventListener(EventName: string; Func: TObject)", [](TScriptNativeCall& c) {
    auto* element = c.Self ? dynamic_cast<TElement*>(c.Self.Object) : nullptr;
    if (!element) c.Parser->RuntimeError("Object instance expected");
    auto* func = dynamic_cast<TScriptFunc*>(VariantToObject(c.Args[1]->Value).Object);
    if (!func) c.Parser->RuntimeError("Function expected");
    auto* document = dynamic_cast<THtDocument*>(element->Document);
    if (!document) return;
    document->AddEventListener(element, WideToUtf8(AsciiLowerCopy(c.Args[0]->Value.ToWideString())), func);
  });
}

void HtRemoveDocumentScripts() { GetHtGlobal().SetScriptAdapterClass(&THtScriptAdapter::Create); }

}  // namespace ht
