// The token cursor with which style readers walk a declaration's value
// tokens, and the colour reader that nearly every colour property uses.
#pragma once

#include <cstdint>

#include "css/htmlcss_tokenizer.h"

namespace ht {

struct TCSSTokenSequence {
  int32_t Index = 0;               // position of Current
  TCSSTokens* Tokens = nullptr;    // the array walked (not copied)
  int32_t Count = 0;               // its length when the cursor started
  TCSSToken* Current = nullptr;    // null past the end
  bool AtEnd = true;

  TCSSTokenSequence() = default;
  explicit TCSSTokenSequence(TCSSTokens& ATokens) { Init(ATokens); }

  void Init(TCSSTokens& ATokens);
  // Moves N tokens; true while the cursor stands on a token.
  bool Advance(int32_t N);
  // The index of Current; past the end the array's last index (-1 when
  // it is empty).
  int32_t GetIndex() const;
  // Reads a colour at Current into Color (see the definition for what each
  // token gives). May move the cursor (rgb() arguments) and caches looked-up
  // names in the token's Code.
  bool ReadColor(uint32_t& Color);
};

}  // namespace ht
