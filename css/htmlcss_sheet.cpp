#include "css/htmlcss_sheet.h"

#include "markup/htutils_crc32.h"

namespace ht {

uint32_t TCSSValue::GetCompoundKey() const {
  uint32_t key = 0;
  for (const TCSSToken& token : Tokens) key ^= CalcStrCrc32(WideToUtf8(token.Text).c_str());
  return key;
}

TCSSSelector::TCSSSelector(std::unique_ptr<TCSSSelector> ANext) : Next(std::move(ANext)) {}

TCSSStyleSheet::TCSSStyleSheet() : Maps(std::make_unique<TCSSStyleMaps>()) {}
TCSSStyleSheet::~TCSSStyleSheet() = default;

}  // namespace ht
