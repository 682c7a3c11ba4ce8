#include "css/htmlcss_cursor.h"

#include <string>

#include "base/htutils_colors.h"

namespace ht {

namespace {

// The colour of a name token; remembers in the token whether it named a
// system colour.
uint32_t LookUpNamedColor(TCSSToken& token) {
  bool isSystem = false;
  // Names are short ASCII words: they are read without building a string.
  char buf[64];
  const WStringView text = token.Text;
  bool ascii = text.size() <= sizeof(buf);
  for (size_t i = 0; ascii && i < text.size(); ++i) {
    ascii = text[i] < 0x80;
    buf[i] = char(text[i]);
  }
  const uint32_t color = ascii ? StrToHTMLColorEx(std::string_view(buf, text.size()), isSystem)
                               : StrToHTMLColorEx(WideToUtf8(text), isSystem);
  token.SystemColor = isSystem ? 1 : 0;
  return color;
}

uint32_t ByteOf(double x) { return uint32_t(RoundEven(x)) & 0xFF; }

}  // namespace

void TCSSTokenSequence::Init(TCSSTokens& ATokens) {
  Tokens = &ATokens;
  Count = int32_t(ATokens.size());
  Index = 0;
  Current = Count > 0 ? &ATokens[0] : nullptr;
  AtEnd = Count < 1;
}

bool TCSSTokenSequence::Advance(int32_t N) {
  Index += N;
  // The array may have shrunk since Init; never point past its end.
  const bool inside = Tokens && Index >= 0 && Index < Count && size_t(Index) < Tokens->size();
  Current = inside ? &(*Tokens)[size_t(Index)] : nullptr;
  AtEnd = !inside;
  return inside;
}

int32_t TCSSTokenSequence::GetIndex() const {
  if (Current) return Index;
  return Tokens ? int32_t(Tokens->size()) - 1 : -1;
}

bool TCSSTokenSequence::ReadColor(uint32_t& Color) {
  if (!Current) return false;
  TCSSToken& token = *Current;
  switch (token.TokenType) {
    case TCSSTokenType::ctIdent: {
      uint32_t color;
      if (token.Code != 0 && token.SystemColor != 1) {
        color = token.Code;
      } else {
        // System colours are looked up on every read so that they follow
        // the platform.
        if (token.Code == 0 && token.Text == u"inherit") return false;
        color = LookUpNamedColor(token);
        token.Code = color;
      }
      if (color != HtColorInvalid) Color = color;
      return true;
    }
    case TCSSTokenType::ctHash:
      if (token.Code == 0) return false;
      Color = token.Code;
      return true;
    case TCSSTokenType::ctNumber: {
      const uint32_t color = StrToHTMLColor("#" + WideToUtf8(token.Text));
      if (color != HtColorInvalid) Color = color;
      return false;
    }
    case TCSSTokenType::ctFunction:
      break;
    default:
      return false;
  }
  if (!WStringView(token.Text).starts_with(u"rgb")) return WStringView(token.Text).starts_with(u"var");
  if (Count == 1) {
    // The parser folded the whole function into this one token.
    Color = token.Code;
    return true;
  }
  Color = 0;
  int i = 0;
  bool hasAlpha = false;
  while (Advance(1)) {
    const TCSSToken& arg = *Current;
    switch (arg.TokenType) {
      case TCSSTokenType::ctIdent:
      case TCSSTokenType::ctHash:
        Color = arg.Code;  // rgba(colour, alpha)
        hasAlpha = true;
        break;
      case TCSSTokenType::ctNumber:
        if (i == 3 || hasAlpha)
          Color |= uint32_t(RoundEven(255.0 * arg.Number)) << 24;
        else
          Color = (Color << 8) + ByteOf(arg.Number);
        ++i;
        break;
      case TCSSTokenType::ctPercentage:
        if (i == 3)
          Color |= uint32_t(RoundEven(255.0 * arg.Number / 100.0)) << 24;
        else
          Color = (Color << 8) + ByteOf(255.0 * arg.Number / 100.0);
        ++i;
        break;
      default:
        break;
    }
    if (arg.TokenType == TCSSTokenType::ctClosePar) break;
  }
  if (i == 3) Color |= 0xFF000000u;
  return true;
}

}  // namespace ht
