// Service slots: optional services other modules plug into the engine. The
// editor asks a slot when it needs the service and does without it while the
// slot is empty. Slots hold shared references; HtReleaseServices empties
// them (also done when the process ends).
#pragma once

#include <memory>
#include <vector>

#include "base/htutils_base.h"

namespace ht {

class THtDocument;

class IHtSpellChecker {
 public:
  virtual ~IHtSpellChecker() = default;
  // True when Word is spelled correctly; an empty Language means the
  // checker's default.
  virtual bool CheckWord(const WString& Word, const WString& Language) = 0;
  virtual void Suggest(const WString& Word, const WString& Language, std::vector<WString>& Suggestions) = 0;
  // True when a replacement exists.
  virtual bool AutoCorrect(const WString& Word, WString& Replacement, const WString& Language) = 0;
  // Adds Word to the user's word list.
  virtual void AddWord(const WString& Word) = 0;
};

class IHtWordCompletion {
 public:
  virtual ~IHtWordCompletion() = default;
  // Completion of Word, given the paragraph text before it; empty for none.
  virtual void GetCompletion(const WString& Paragraph, const WString& Word, WString& Completion) = 0;
};

class IHtPrintPreview {
 public:
  virtual ~IHtPrintPreview() = default;
  virtual void Preview(THtDocument* Document, int32_t Width, int32_t Height, const WString& Caption) = 0;
};

// The three slots, empty at start. Filled during module initialisation and
// read on the main thread.
std::shared_ptr<IHtSpellChecker>& HtSpellChecker();
std::shared_ptr<IHtWordCompletion>& HtWordCompletion();
std::shared_ptr<IHtPrintPreview>& HtPrintPreview();
// Releases the three services (spell checker, word completion, print
// preview, in that order).
void HtReleaseServices();

}  // namespace ht
