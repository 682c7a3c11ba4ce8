// Documents and the script engine: the adapter a document makes for its
// scripts once the script unit is started. It runs the document's script
// elements as one program, the handler texts of on-attributes with the
// element as "this", and the functions the document calls by name (sort
// comparisons) or as event listeners. Document scripts run with the
// restricted library and within the document budget (steps, time, memory).
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/htmldraw_document.h"
#include "script/htscriptparse.h"

namespace ht {

class THtDocumentScriptAdapter : public THtScriptAdapter {
 public:
  // The scripts see Document as the variable "document" (the context of
  // $('selector')).
  explicit THtDocumentScriptAdapter(THtDocument* Document);
  ~THtDocumentScriptAdapter() override;
  // The adapter class the script unit installs (IHtGlobal).
  static std::unique_ptr<THtScriptAdapter> Create(THtDocument* Document);

  // A script element's text: kept until the document is parsed, then run
  // in document order; a script added later runs at once, or, when a
  // script of the document is running (one that set some inner HTML
  // holding a script element), once that script has returned, within what
  // is left of its budget. Only the engine's
  // own language runs: a type that is empty or names "passcript" (as
  // "passcript" or "text/passcript"); others (JavaScript, JSON data) are
  // passed over.
  void AddScript(const WString& Text, const WString& Kind) override;
  void AfterParse() override;
  // Runs the "onload" handler of the body, as the page is laid out.
  void DocumentReady(THtDocument* Document) override;
  // Compiles Handler as a procedure (once per text and element class) and
  // runs it with "this" the element.
  void ExecuteHandler(TElement* Element, std::string_view Name, const WString& Handler) override;
  int64_t CallFunction(TElement* Element, const THtScriptFunction& Func, std::span<THtNode* const> Args) override;

  // Told each error a script of the document raises; without it the error
  // goes to the host's debug output. Script errors never leave the adapter:
  // the mouse action that ran the handler goes on.
  std::function<void(const std::string& Message)> OnError;
  // The last error (empty: none so far).
  const std::string& LastError() const { return lastError_; }
  THtScriptParser& Script() { return *script_; }

 private:
  void Report(const std::exception& E);
  void SetThis(TElement* Element);
  void RunPending();

  struct TPendingScript {
    WString Text;
    // Added while a script ran: it goes on with that run's budget.
    bool Chained = false;
  };

  THtDocument* document_;
  std::unique_ptr<THtScriptParser> script_;
  std::deque<TPendingScript> pending_;  // texts waiting for their turn
  bool draining_ = false;               // RunPending is under way
  // Script elements made by scripts since the queue was last empty: a
  // script that makes itself again (setting the HTML of its parent) would
  // otherwise run for ever.
  int32_t chained_ = 0;
  bool parsed_ = false;           // the document's tree is built
  bool ran_ = false;              // some text has been parsed into the script
  int64_t pageBudget_ = 0;        // the memory budget the page's size gave
  std::map<std::pair<WString, const THtClassInfo*>, std::unique_ptr<TScriptFunc>> handlers_;
  std::string lastError_;
};

// Script elements that scripts may make, one after the other, before the
// queue runs empty again; more are passed over with a script error.
inline constexpr int32_t HtDocumentScriptChainLimit = 100;

// The bytes a page's scripts may hold at once: HtPageScriptMemoryBase plus
// HtPageScriptMemoryPerChar for each character of the page's text and
// HtPageScriptMemoryPerNode for each node made so far.
int64_t HtPageScriptMemory(const THtDocument* Document);

// Whether Kind (a script element's "type") names the engine's language.
bool HtIsDocumentScriptKind(WStringView Kind);

// Installs THtDocumentScriptAdapter as the process-wide adapter class and
// registers what document scripts use of elements ("addEventListener");
// the script unit's start does it, its stop puts the base adapter back.
void HtInstallDocumentScripts();
void HtRemoveDocumentScripts();

}  // namespace ht
