/*
 * Translates control-word names, language identifiers and character sets into the values the
 * converter works with. The three lookups are independent, and input they do not list yields
 * wUnknown or 0 instead of an error. The word table comes from HT_RTF_WORDS, which also generates
 * the enum, so a new word is added to that list alone.
 */
#include "convert/htrtf_words.h"

#include <string>
#include <unordered_map>

namespace ht {

TRTFWord RtfWordOf(std::string_view Word) {
  // Built once, on the first call. The keys are views of string literals made by the macro, so
  // they stay valid for the whole run.
  static const std::unordered_map<std::string_view, TRTFWord> kWords = [] {
    std::unordered_map<std::string_view, TRTFWord> m;
#define HT_RTF_WORD_ENTRY(n) m.emplace(#n, TRTFWord::w_##n);
    HT_RTF_WORDS(HT_RTF_WORD_ENTRY)
#undef HT_RTF_WORD_ENTRY
    return m;
  }();
  // The match is exact and case-sensitive: "clwWidth" is found, "clwwidth" is not.
  const auto it = kWords.find(Word);
  return it == kWords.end() ? TRTFWord::wUnknown : it->second;
}

int32_t RtfLanguageCodePage(int32_t Lang) {
  if (Lang <= 0 || Lang > 0xFFFF) return 0;
  // Languages whose sub-languages use different pages.
  switch (Lang) {
    case 1028: case 3076: case 5124: return 950;  // Chinese: Taiwan, Hong Kong, Macau
    // RtfEffectiveCodePage later turns 20936 into 936.
    case 2052: return 20936;                      // Chinese: PRC
    case 4100: return 936;                        // Chinese: Singapore
    // These share primary language 0x1A with the Cyrillic group below. No primary language handled
    // in this switch appears in kPrimary, so a sub-language missing here gives 0.
    case 1050: case 2074: case 4122: case 5146: case 6170: case 9242: case 11290: return 1250;
    case 3098: case 7194: case 8218: case 10266: case 12314: return 1251;  // Cyrillic Serbian, Bosnian
    case 1068: case 1091: return 1254;  // Azeri and Uzbek in Latin script
    case 2092: case 2115: return 1251;  // the same in Cyrillic
    default: break;
  }
  struct TPrimary {
    uint16_t Id;
    uint16_t CodePage;
  };
  static constexpr TPrimary kPrimary[] = {
      {0x01, 1256}, {0x02, 1251}, {0x03, 1252}, {0x05, 1250}, {0x06, 1252}, {0x07, 1252},
      {0x08, 1253}, {0x09, 1252}, {0x0A, 1252}, {0x0B, 1252}, {0x0C, 1252}, {0x0D, 1255},
      {0x0E, 1250}, {0x0F, 1252}, {0x10, 1252}, {0x11, 932},  {0x12, 949},  {0x13, 1252},
      {0x14, 1252}, {0x15, 1250}, {0x16, 1252}, {0x17, 1252}, {0x18, 1250}, {0x19, 1251},
      {0x1B, 1250}, {0x1C, 1250}, {0x1D, 1252}, {0x1E, 874},  {0x1F, 1254}, {0x20, 1256},
      {0x21, 1252}, {0x22, 1251}, {0x23, 1251}, {0x24, 1250}, {0x25, 1257}, {0x26, 1257},
      {0x27, 1257}, {0x29, 1256}, {0x2A, 1258}, {0x2D, 1252}, {0x2E, 1252}, {0x2F, 1251},
      {0x32, 1252}, {0x34, 1252}, {0x35, 1252}, {0x36, 1252}, {0x38, 1252}, {0x3B, 1252},
      {0x3C, 1252}, {0x3E, 1252}, {0x3F, 1251}, {0x40, 1251}, {0x41, 1252}, {0x42, 1250},
      {0x44, 1251}, {0x50, 1251}, {0x52, 1252}, {0x56, 1252}, {0x62, 1252}, {0x64, 1252},
      {0x68, 1252}, {0x6A, 1252}, {0x6B, 1252}, {0x6C, 1252}, {0x6D, 1251}, {0x6E, 1252},
      {0x70, 1252}, {0x7A, 1252}, {0x7C, 1252}, {0x7E, 1252}, {0x80, 1256}, {0x83, 1252},
      {0x84, 1252}, {0x85, 1251}, {0x86, 1252}, {0x87, 1252}, {0x88, 1252}, {0x8C, 1256},
      {0x92, 1256},
  };
  // The low ten bits are the primary language: 1031 is 0x407, which gives 0x07 and page 1252.
  const int32_t primary = Lang & 0x3FF;
  for (const TPrimary& p : kPrimary)
    if (p.Id == primary) return p.CodePage;
  return 0;
}

int32_t RtfCharsetCodePage(int32_t Charset) {
  switch (Charset) {
    case 0: return 1252;
    // Answered with 2 so that it differs from an unknown character set, which gives 0.
    case 2: return 2;
    case 77: return 10000;
    // RtfEffectiveCodePage decodes this page as 932.
    case 78: return 10001;
    case 79: return 10003;
    case 80: return 10008;
    case 81: return 10002;
    case 83: return 10005;
    case 84: return 10004;
    case 85: return 10006;
    case 86: return 10081;
    case 87: return 10021;
    case 88: return 10029;
    case 89: return 10007;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    default: return 0;
  }
}

}  // namespace ht
