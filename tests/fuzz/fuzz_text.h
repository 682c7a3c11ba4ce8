// Text of the CSS fuzz targets: the first byte chooses how the rest is
// read: odd as raw UTF-16 units (lone surrogates and U+0000 get in too),
// even as UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/htutils_base.h"

namespace ht::fuzz {

// The mode byte and the text after it; Size must be at least 1.
inline ht::WString ReadFuzzText(const uint8_t* Data, size_t Size, uint8_t& Mode) {
  Mode = Data[0];
  ++Data;
  --Size;
  ht::WString text;
  if (Mode & 1) {
    text.resize(Size / 2);
    std::memcpy(text.data(), Data, text.size() * 2);
  } else {
    text = ht::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(Data), Size));
  }
  return text;
}

}  // namespace ht::fuzz
