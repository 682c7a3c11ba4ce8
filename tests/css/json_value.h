// A small JSON reader for the test corpora (UTF-8 text; strings come out
// as UTF-16). Malformed input raises std::runtime_error.
#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/htutils_base.h"

namespace ht::csstest {

struct TJson {
  enum class TKind { Null, Bool, Number, String, Array, Object } Kind = TKind::Null;
  bool Bool = false;
  double Number = 0;
  WString String;
  std::vector<TJson> Items;                   // array items
  std::vector<std::pair<WString, TJson>> Members;  // object members in order

  bool IsString() const { return Kind == TKind::String; }
  bool IsArray() const { return Kind == TKind::Array; }
  const TJson* Member(WStringView Name) const {
    for (const auto& m : Members)
      if (m.first == Name) return &m.second;
    return nullptr;
  }
};

TJson ParseJson(std::string_view Text);
TJson ReadJsonFile(const std::string& Path);

}  // namespace ht::csstest
