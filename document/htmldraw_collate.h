// Texts ordered as a person of the user's language sorts them: by the
// collation of the user's locale (LC_ALL, else LC_COLLATE, else LANG), so
// that "Äpfel" sorts beside "Apfel" in German and after "Zucker" in
// Swedish. Letters decide first, then accents, then case; two texts
// compare equal only when they are the same text (or canonically
// equivalent spellings of it).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/htutils_base.h"

namespace ht {

// The locale whose collation sorts the user's texts, as an ICU locale
// name ("de_DE", "sv_SE"); empty for the C and POSIX locales.
std::string HtUserCollationLocale();

class THtCollator {
 public:
  // Locale: an ICU locale name; empty takes the user's (HtUserCollationLocale).
  explicit THtCollator(std::string_view Locale = {});
  ~THtCollator();
  THtCollator(const THtCollator&) = delete;
  THtCollator& operator=(const THtCollator&) = delete;

  // A key whose bytes compare as the text does: sorting many texts reads
  // each once.
  std::string SortKey(WStringView Text) const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> Impl;
};

}  // namespace ht
