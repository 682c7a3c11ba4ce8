#include "document/htmldraw_collate.h"

#include <unicode/ucol.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace ht {

namespace {

// "de_DE.UTF-8@euro" -> "de_DE"; the C and POSIX locales give "".
std::string LocaleFromPosix(std::string_view Name) {
  const size_t end = Name.find_first_of(".@");
  std::string_view base = Name.substr(0, end);
  if (base.empty() || base == "C" || base == "POSIX") return {};
  std::string s;
  for (char c : base)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-')
      s += c == '-' ? '_' : c;
  return s;
}

}  // namespace

std::string HtUserCollationLocale() {
  for (const char* var : {"LC_ALL", "LC_COLLATE", "LANG"})
    if (const char* v = std::getenv(var); v && *v) return LocaleFromPosix(v);
  return {};
}

struct THtCollator::TImpl {
  UCollator* Collator = nullptr;
  ~TImpl() {
    if (Collator) ucol_close(Collator);
  }
};

THtCollator::THtCollator(std::string_view Locale) : Impl(std::make_unique<TImpl>()) {
  std::string name = Locale.empty() ? HtUserCollationLocale() : std::string(Locale);
  UErrorCode status = U_ZERO_ERROR;
  // An empty name opens the root collation (the common order of all
  // languages); an unknown locale falls back to its language or the root.
  Impl->Collator = ucol_open(name.c_str(), &status);
  if (U_FAILURE(status)) {
    Impl->Collator = nullptr;
    status = U_ZERO_ERROR;
    Impl->Collator = ucol_open("", &status);
    if (U_FAILURE(status)) Impl->Collator = nullptr;
  }
  if (Impl->Collator) {
    // Canonically equivalent spellings (a precomposed letter, the letter
    // and its combining mark) sort alike.
    status = U_ZERO_ERROR;
    ucol_setAttribute(Impl->Collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
  }
}

THtCollator::~THtCollator() = default;

std::string THtCollator::SortKey(WStringView Text) const {
  if (!Impl->Collator) {
    // No collation data: code units in order, big-endian, so that bytes
    // compare as the units do.
    std::string s;
    s.reserve(Text.size() * 2);
    for (char16_t c : Text) s += char(c >> 8), s += char(c & 0xFF);
    return s;
  }
  const auto* text = reinterpret_cast<const UChar*>(Text.data());
  const int32_t length = int32_t(std::min<size_t>(Text.size(), INT32_MAX / 8));
  // Written in place: a key is rarely longer than three bytes a unit.
  std::string key(size_t(length) * 3 + 16, '\0');
  auto write = [&] {
    return ucol_getSortKey(Impl->Collator, text, length, reinterpret_cast<uint8_t*>(key.data()), int32_t(key.size()));
  };
  int32_t need = write();
  if (need > int32_t(key.size())) {
    key.resize(size_t(need));
    need = write();
  }
  // The key ends with a zero byte, which is not part of the order.
  key.resize(size_t(std::max(need - 1, 0)));
  return key;
}

}  // namespace ht
