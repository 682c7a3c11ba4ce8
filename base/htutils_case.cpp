#include "base/htutils_case.h"

namespace ht {

namespace {

// Latin Extended-A pairs start on even codes, except 0x139..0x148 and
// 0x179..0x17E where they start on odd ones; 0x130, 0x138, 0x149 and 0x17F
// have no partner in this block.
bool IsLatinExtendedAPair(WChar c) {
  return c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F;
}
bool LatinExtendedAOddUpper(WChar c) { return (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E); }

// Blocks where upper and lower case alternate, the upper letter on even codes.
bool InEvenUpperBlock(WChar c) {
  return (c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F) ||
         (c >= 0x1E00 && c <= 0x1E95) || (c >= 0x1EA0 && c <= 0x1EFF);
}
bool InOddUpperBlock(WChar c) { return c >= 0x4C1 && c <= 0x4CE; }

}  // namespace

WChar HtWideUpperChar(WChar c) {
  if (c < 0x80) return AsciiUpper(c);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return WChar(c - 0x20);  // Latin-1
  if (c == 0xFF) return 0x178;
  if (IsLatinExtendedAPair(c)) {
    if (LatinExtendedAOddUpper(c) ? (c % 2 == 0) : (c % 2 == 1)) return WChar(c - 1);
    return c;
  }
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return WChar(c - 0x20);  // Greek
  if (c >= 0x430 && c <= 0x44F) return WChar(c - 0x20);                  // Cyrillic
  if (c >= 0x450 && c <= 0x45F) return WChar(c - 0x50);
  if (((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F)) && c % 2 == 1)
    return WChar(c - 1);
  return c;
}

WChar HtWideLowerChar(WChar c) {
  if (c < 0x80) return AsciiLower(c);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return WChar(c + 0x20);  // Latin-1
  if (c == 0x178) return 0xFF;
  if (IsLatinExtendedAPair(c)) {
    if (LatinExtendedAOddUpper(c) ? (c % 2 == 1) : (c % 2 == 0)) return WChar(c + 1);
    return c;
  }
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return WChar(c + 0x20);  // Greek
  if (c == 0x386) return 0x3AC;
  if (c >= 0x388 && c <= 0x38A) return WChar(c + 37);
  if (c == 0x38C) return 0x3CC;
  if (c == 0x38E || c == 0x38F) return WChar(c + 63);
  if (c >= 0x410 && c <= 0x42F) return WChar(c + 0x20);  // Cyrillic
  if (c >= 0x400 && c <= 0x40F) return WChar(c + 0x50);
  if (c >= 0x531 && c <= 0x556) return WChar(c + 0x30);    // Armenian
  if (c >= 0xFF21 && c <= 0xFF3A) return WChar(c + 0x20);  // full-width Latin
  if (InEvenUpperBlock(c)) return (c % 2 == 0) ? WChar(c + 1) : c;
  if (InOddUpperBlock(c)) return (c % 2 == 1) ? WChar(c + 1) : c;
  return c;
}

WString HtWideUpper(WStringView s) {
  WString r(s);
  for (WChar& c : r) c = HtWideUpperChar(c);
  return r;
}

WString HtWideLower(WStringView s) {
  WString r(s);
  for (WChar& c : r) c = HtWideLowerChar(c);
  return r;
}

}  // namespace ht
