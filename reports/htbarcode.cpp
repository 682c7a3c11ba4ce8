/*
 * Turns a text and a barcode kind into an SVG picture through an intermediate pattern string with
 * one character per bar or space. In it '0' to '3' are spaces, '5' to '8' full-height bars and 'A'
 * to 'D' short bars, and the place within a group picks one of the four widths in W. MakeData
 * checks the text, adds what start, stop and check characters the kind calls for and builds the
 * pattern from constant tables; PatternWidth and PatternToSVG read it back through GetModuleWidth.
 * MakeData also sets W for the kind, so it must run on the object before a pattern is measured or
 * drawn.
 */
#include "reports/htbarcode.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <iterator>
#include <vector>

namespace ht {

namespace {

using enum TBarcodeKind;

// --- tables -----------------------------------------------------------------

// 2 of 5: five bits per digit, "1" is wide.
constexpr std::array<std::string_view, 10> kTwoOfFive = {"00110", "10001", "01001", "11000", "00101",
                                                         "10100", "01100", "00011", "10010", "01010"};

// Code 39: character and nine elements (bar first, "1" wide); the value of a
// character is its index.
struct TCode39Entry {
  char C;
  std::string_view Bits;
};
// '*' must stay last: it is the start and stop character, and the lookup in EncodeCode39 stops
// before index 43 so that data can never match it. The check sum uses the indexes too, so the
// order of the other entries is fixed as well.
constexpr std::array<TCode39Entry, 44> kCode39 = {{
    {'0', "000110100"}, {'1', "100100001"}, {'2', "001100001"}, {'3', "101100000"}, {'4', "000110001"},
    {'5', "100110000"}, {'6', "001110000"}, {'7', "000100101"}, {'8', "100100100"}, {'9', "001100100"},
    {'A', "100001001"}, {'B', "001001001"}, {'C', "101001000"}, {'D', "000011001"}, {'E', "100011000"},
    {'F', "001011000"}, {'G', "000001101"}, {'H', "100001100"}, {'I', "001001100"}, {'J', "000011100"},
    {'K', "100000011"}, {'L', "001000011"}, {'M', "101000010"}, {'N', "000010011"}, {'O', "100010010"},
    {'P', "001010010"}, {'Q', "000000111"}, {'R', "100000110"}, {'S', "001000110"}, {'T', "000010110"},
    {'U', "110000001"}, {'V', "011000001"}, {'W', "111000000"}, {'X', "010010001"}, {'Y', "110010000"},
    {'Z', "011010000"}, {'-', "010000101"}, {'.', "110000100"}, {' ', "011000100"}, {'$', "010101000"},
    {'/', "010100010"}, {'+', "010001010"}, {'%', "000101010"}, {'*', "010010100"},
}};

// Full ASCII: the one or two characters that stand for ASCII 0..127. The
// shift characters are "$", "%", "/" and "+" (Code 93 writes its own shift
// characters "[", "]", "{" and "}" in their place).
constexpr std::array<std::string_view, 128> kFullAscii = {
    "%U", "$A", "$B", "$C", "$D", "$E", "$F", "$G", "$H", "$I", "$J", "$K", "$L", "$M", "$N", "$O",
    "$P", "$Q", "$R", "$S", "$T", "$U", "$V", "$W", "$X", "$Y", "$Z", "%A", "%B", "%C", "%D", "%E",
    " ",  "/A", "/B", "/C", "/D", "/E", "/F", "/G", "/H", "/I", "/J", "/K", "/L", "-",  ".",  "/O",
    "0",  "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "/Z", "%F", "%G", "%H", "%I", "%J",
    "%V", "A",  "B",  "C",  "D",  "E",  "F",  "G",  "H",  "I",  "J",  "K",  "L",  "M",  "N",  "O",
    "P",  "Q",  "R",  "S",  "T",  "U",  "V",  "W",  "X",  "Y",  "Z",  "%K", "%L", "%M", "%N", "%O",
    "%W", "+A", "+B", "+C", "+D", "+E", "+F", "+G", "+H", "+I", "+J", "+K", "+L", "+M", "+N", "+O",
    "+P", "+Q", "+R", "+S", "+T", "+U", "+V", "+W", "+X", "+Y", "+Z", "%P", "%Q", "%R", "%S", "%T",
};

// Code 128: the six widths of the values 0..105 (103..105 are the start
// characters of sets A, B and C).
constexpr std::array<std::string_view, 106> kCode128 = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232",
};
// Seven widths instead of six, so that the symbol ends with a bar.
constexpr std::string_view kCode128Stop = "2331112";

// Code 93: 47 characters and their six widths; "[", "]", "{" and "}" are
// the shift characters ($), (%), (/) and (+).
constexpr std::string_view kCode93Chars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%[]{}";
// Runs parallel to kCode93Chars: the position found there is the index here and the value in the
// check sums, so neither can be reordered alone.
constexpr std::array<std::string_view, 47> kCode93 = {
    "131112", "111213", "111312", "111411", "121113", "121212", "121311", "111114", "131211", "141111",
    "211113", "211212", "211311", "221112", "221211", "231111", "112113", "112212", "112311", "122112",
    "132111", "111123", "111222", "111321", "121122", "131121", "212112", "212211", "211122", "211221",
    "221121", "222111", "112122", "112221", "122121", "123111", "121131", "311112", "311211", "321111",
    "112131", "113121", "211131", "121221", "312111", "311121", "122211",
};

// POSTNET: five bars per digit, "1" full.
constexpr std::array<std::string_view, 10> kPostNet = {"11000", "00011", "00101", "00110", "01001",
                                                       "01010", "01100", "10001", "10010", "10100"};

// Codabar: character and seven elements (bar first, "1" wide).
constexpr std::string_view kCodabarChars = "0123456789-$:/.+ABCD";
// Runs parallel to kCodabarChars, whose positions index it.
constexpr std::array<std::string_view, 20> kCodabar = {
    "0000011", "0000110", "0001001", "1100000", "0010010", "1000010", "0100001", "0100100", "0110000", "1001000",
    "0001100", "0011000", "1000101", "1010001", "1010100", "0010101", "0011010", "0101001", "0001011", "0001110",
};

// EAN/UPC digits as four widths: L (space first), R (the same widths, bar
// first) and G (the widths of R reversed, space first).
constexpr std::array<std::string_view, 10> kEanL = {"3211", "2221", "2122", "1411", "1132",
                                                    "1231", "1114", "1312", "1213", "3112"};
// EAN-13 first digit: parity of digits 2..7 ("O" odd = L, "E" even = G).
constexpr std::array<std::string_view, 10> kEan13Parity = {"OOOOOO", "OOEOEE", "OOEEOE", "OOEEEO", "OEOOEE",
                                                           "OEEOOE", "OEEEOO", "OEOEOE", "OEOEEO", "OEEOEO"};
// UPC-E (number system 0) by check digit; also the 5-digit add-on parity
// (positions 2..6).
constexpr std::array<std::string_view, 10> kUpcEParity = {"EEEOOO", "EEOEOO", "EEOOEO", "EEOOOE", "EOEEOO",
                                                          "EOOEEO", "EOOOEE", "EOEOEO", "EOEOOE", "EOOEOE"};

// Callers index tables right after their checks and count on this not returning. They pass the
// text as it was given, so the message shows that and not a padded or expanded form.
[[noreturn]] void RaiseInvalid(WStringView Text) {
  HtRaise<EBarcodeException>("Invalid barcode: {}", WideToUtf8(Text));
}

// Width is 1 to 4 and selects W[Width - 1]: Space(1) is '0' and Space(4) is '3', Bar(1) is '5' and
// Bar(4) is '8'.
char Space(int32_t Width) { return char('0' + Width - 1); }
char Bar(int32_t Width) { return char('5' + Width - 1); }

// A bits text as alternating bars and spaces (bar first), "1" wide.
void AddBits(std::string& Out, std::string_view Bits) {
  // "00110" becomes "50615". With an odd number of bits the result ends in a bar, so the caller
  // has to add a space before the next character.
  for (size_t i = 0; i < Bits.size(); ++i) {
    const bool wide = Bits[i] == '1';
    Out += (i % 2 == 0) ? (wide ? '6' : '5') : (wide ? '1' : '0');
  }
}

// Width digits as alternating bars and spaces (bar first).
void AddWidths(std::string& Out, std::string_view Widths, bool BarFirst = true) {
  for (size_t i = 0; i < Widths.size(); ++i) {
    const int32_t w = Widths[i] - '0';
    // An even number of widths ends on the opposite kind from the one it began with, so characters
    // of four or six widths join without a gap. This is why whole Code 93 and Code 128 symbols can
    // be collected as widths first and converted in one call.
    Out += ((i % 2 == 0) == BarFirst) ? Bar(w) : Space(w);
  }
}

std::string Pad(std::string_view Text, size_t N) {
  std::string r(Text);
  // A text already longer than N is kept whole; EanDigits relies on this to see a supplied check
  // digit.
  if (r.size() < N) r.insert(0, N - r.size(), '0');
  return r;
}

// Digit must be '0' to '9'. Sets L and G begin with a space and end with a bar, R the other way
// round. For '0' the widths 3211 give "2605" as L, "7150" as R and, reversed to 1123, "0517" as G.
void AddEanDigit(std::string& Out, char Digit, char Set) {
  const std::string_view l = kEanL[size_t(Digit - '0')];
  if (Set == 'L') {
    AddWidths(Out, l, false);
  } else if (Set == 'R') {
    AddWidths(Out, l, true);
  } else {
    const std::string g(l.rbegin(), l.rend());
    AddWidths(Out, g, false);
  }
}

// The digits of a check-digit symbology: Text left-padded to Len; with one
// digit more, that digit must be the check digit.
std::string EanDigits(std::string_view Text, size_t Len, WStringView Original) {
  // For EAN-8 (Len 7) "1234567" gets the check digit 0 and becomes "12345670"; that text is also
  // accepted as it is, while "12345671" raises. Shorter input is padded, never read as carrying a
  // check digit.
  if (Text.size() > Len + 1) RaiseInvalid(Original);
  std::string d = Pad(Text, Len);
  const char check = char('0' + BarcodeMod10(std::string_view(d).substr(0, Len)));
  if (d.size() == Len + 1) {
    if (d.back() != check) RaiseInvalid(Original);
  } else {
    d += check;
  }
  return d;
}

// The UPC-A number that a UPC-E number (number system and six digits)
// stands for.
std::string ExpandUpcE(char System, std::string_view D) {
  // Each branch yields eleven digits, the length the UPC-A check digit is computed over. The sixth
  // digit tells where the dropped zeros go: system 0 with "654321" ends in 1 and gives
  // "06510000432", whose check digit is 7. D must hold six digits.
  std::string r(1, System);
  const char last = D[5];
  if (last <= '2') {
    r.append(D.substr(0, 2)).append(1, last).append("0000").append(D.substr(2, 3));
  } else if (last == '3') {
    r.append(D.substr(0, 3)).append("00000").append(D.substr(3, 2));
  } else if (last == '4') {
    r.append(D.substr(0, 4)).append("00000").append(1, D[4]);
  } else {
    r.append(D.substr(0, 5)).append("0000").append(1, last);
  }
  return r;
}

std::string EncodeCode39(std::string_view Text, WStringView Original) {
  std::string out;
  auto add = [&](size_t index) {
    AddBits(out, kCode39[index].Bits);
    // Nine elements end in a bar, so a narrow space has to separate this character from the next.
    out += '0';
  };
  add(43);
  int32_t sum = 0;
  for (char c : Text) {
    size_t i = 0;
    while (i < 43 && kCode39[i].C != c) ++i;
    if (i == 43) RaiseInvalid(Original);
    add(i);
    sum += int32_t(i);
  }
  // The modulo 43 check character is always added, so callers must not append their own. For "AB"
  // the sum is 10 + 11 = 21, which is the character 'L'.
  add(size_t(sum % 43));
  AddBits(out, kCode39[43].Bits);
  return out;
}

// Code 93 widths of Text with the check characters C and K.
std::string EncodeCode93(std::string_view Text, WStringView Original) {
  std::vector<int32_t> values;
  for (char c : Text) {
    const size_t i = kCode93Chars.find(c);
    if (c == 0 || i == std::string_view::npos) RaiseInvalid(Original);
    values.push_back(int32_t(i));
  }
  int32_t c = 0, k = 0;
  const int32_t n = int32_t(values.size());
  for (int32_t i = 0; i < n; ++i) {
    // Weights grow from the right end: for C they run 1 to 20 and start over, for K 1 to 15,
    // beginning at 2 because C itself will stand to the right of the data with weight 1.
    const int32_t fromRight = n - 1 - i;
    c += values[size_t(i)] * (fromRight % 20 + 1);
    k += values[size_t(i)] * ((fromRight + 1) % 15 + 1);
  }
  c %= 47;
  // C must be reduced before it enters K, since K covers the character actually drawn. "TEST93"
  // gives 464 % 47 = 41 ('+') for C and (576 + 41) % 47 = 6 for K.
  k = (k + c) % 47;
  std::string widths = "111141";
  for (int32_t v : values) widths += kCode93[size_t(v)];
  // The stop pattern has a seventh width, which closes the symbol with a bar.
  widths.append(kCode93[size_t(c)]).append(kCode93[size_t(k)]).append("1111411");
  std::string out;
  AddWidths(out, widths);
  return out;
}

std::string FullAscii(WStringView Text, bool Code93) {
  std::string r;
  for (WChar ch : Text) {
    // Keeps the index inside the 128 entries of the table.
    if (ch >= 128) RaiseInvalid(Text);
    std::string_view s = kFullAscii[ch];
    // Only two-character entries begin with a shift; a single '-' or '.' stands for itself. 'a'
    // comes out as "+A" for Code 39 and as "}A" for Code 93, where EncodeCode93 finds '}' as a
    // shift character of its own.
    if (Code93 && s.size() == 2) {
      const char shift = s[0] == '$' ? '[' : s[0] == '%' ? ']' : s[0] == '/' ? '{' : '}';
      r += shift;
      r += s[1];
    } else {
      r.append(s);
    }
  }
  return r;
}

std::string EncodeCode128(TBarcodeKind Kind, WStringView Text) {
  const bool ean = Kind == bkCodeEAN128A || Kind == bkCodeEAN128B || Kind == bkCodeEAN128C;
  const char set = (Kind == bkCode128A || Kind == bkCodeEAN128A)   ? 'A'
                   : (Kind == bkCode128B || Kind == bkCodeEAN128B) ? 'B'
                                                                   : 'C';
  std::vector<int32_t> values;
  values.push_back(set == 'A' ? 103 : set == 'B' ? 104 : 105);
  WString text(Text);
  if (ean) {
    // 102 is FNC1, which right after the start character marks the symbol as EAN-128.
    values.push_back(102);
    std::string digits;
    for (WChar ch : text) {
      if (ch < '0' || ch > '9') RaiseInvalid(Text);
      digits += char(ch);
    }
    // Added before the pairing below, so the check digit counts towards the even length that set C
    // needs. "1234" becomes "12348" and then "012348", giving the values 1, 23 and 48; the leading
    // zero leaves the modulo 10 sum unchanged.
    text += WChar('0' + BarcodeMod10(digits));
  }
  if (set == 'C') {
    if (text.size() % 2) text.insert(text.begin(), u'0');
    for (size_t i = 0; i < text.size(); i += 2) {
      const WChar a = text[i], b = text[i + 1];
      if (a < '0' || a > '9' || b < '0' || b > '9') RaiseInvalid(Text);
      values.push_back((a - '0') * 10 + (b - '0'));
    }
  } else {
    for (WChar ch : text) {
      int32_t v = -1;
      if (ch >= 0xC3 && ch <= 0xCA) {
        v = ch - 100;  // function characters FNC3, FNC2, Shift, Code C/B/A, FNC1
      } else if (ch >= 0x20 && ch <= 0x5F) {
        v = ch - 0x20;
      } else if (set == 'A' && ch < 0x20) {
        // Control characters follow the 64 shared values, so a tab (9) is 73. Set B uses the same
        // values 64 to 95 for 0x60 to 0x7F.
        v = ch + 64;
      } else if (set == 'B' && ch >= 0x60 && ch <= 0x7F) {
        v = ch - 0x20;
      }
      if (v < 0) RaiseInvalid(Text);
      values.push_back(v);
    }
  }
  // The start character and the first value after it both weigh 1. Set C with "1234" gives 105 +
  // 12 * 1 + 34 * 2 = 185, and 185 % 103 = 82. The remainder is below 103, so the check character
  // can never be a start character.
  int64_t sum = values[0];
  for (size_t i = 1; i < values.size(); ++i) sum += int64_t(values[i]) * int64_t(i);
  std::string widths;
  for (int32_t v : values) widths += kCode128[size_t(v)];
  widths += kCode128[size_t(sum % 103)];
  widths += kCode128Stop;
  std::string out;
  AddWidths(out, widths);
  return out;
}

// Returns the modulo 10 check digit for a text of decimal digits. For "1234567" the odd positions
// read 1357, doubled 2714, with digit sum 14; the others add 2 + 4 + 6 = 12, and 26 needs 4 to
// reach the next ten.
int32_t MsiCheck(std::string_view D) {
  // Digits at odd positions from the right, read as one number and doubled.
  std::string odd;
  int32_t sum = 0;
  const size_t n = D.size();
  for (size_t i = 0; i < n; ++i) {
    const size_t fromRight = n - i;  // 1-based
    if (fromRight % 2 == 1) odd += D[i];
    else sum += D[i] - '0';
  }
  // Doubling digit by digit keeps long texts exact.
  std::string doubled;
  int32_t carry = 0;
  for (size_t i = odd.size(); i-- > 0;) {
    const int32_t v = (odd[i] - '0') * 2 + carry;
    doubled.insert(doubled.begin(), char('0' + v % 10));
    carry = v / 10;
  }
  if (carry) doubled.insert(doubled.begin(), char('0' + carry));
  for (char c : doubled) sum += c - '0';
  return (10 - sum % 10) % 10;
}

bool IsDigitKind(TBarcodeKind Kind) {
  switch (Kind) {
    case bkCode25interleaved:
    case bkCode25industrial:
    case bkCode25matrix:
    case bkCodeMSI:
    case bkCodePostNet: return true;
    // Relies on the order of the enumerators: the EAN and UPC kinds must lie between these two.
    // MakeData indexes its tables with their digits without checking again, so a kind moved out of
    // the range would lose its input check.
    default: return Kind >= bkCodeEAN8 && Kind <= bkCodeUPC_Supp5;
  }
}

}  // namespace

TBarcodeKind ParseBarcodeKind(std::string_view TypeText) {
  // A keyword that is not recognised falls back to Code 128 set A instead of raising.
  return HtEnumFromKeyword<TBarcodeKind>(TypeText, "bk").value_or(bkCode128A);
}

// Weights alternate 3, 1, 3 from the rightmost digit, so leading zeros do not matter. The
// characters must already be known to be digits. The outer modulo turns 10 into 0 when the sum is
// a multiple of ten; an empty text gives 0 too.
int32_t BarcodeMod10(std::string_view Digits) {
  int32_t sum = 0;
  int32_t weight = 3;
  for (size_t i = Digits.size(); i-- > 0;) {
    sum += (Digits[i] - '0') * weight;
    weight = 4 - weight;
  }
  return (10 - sum % 10) % 10;
}

void TBarCode::ComputeWidths(TBarcodeKind Kind) {
  switch (Kind) {
    case bkCode25interleaved:
    case bkCode25industrial:
    case bkCode39:
    case bkCode39Extended:
    // The clamped value is stored back in Ratio, so it stays in force for later calls on the same
    // object.
    case bkCodeCodabar: Ratio = std::clamp(Ratio, 2.0f, 3.0f); break;
    case bkCode25matrix: Ratio = std::clamp(Ratio, 2.25f, 3.0f); break;
    default:
      if (Kind >= bkCodeEAN8 && Kind <= bkCodeUPC_Supp5) Ratio = std::clamp(Ratio, 2.0f, 3.0f);
      break;
  }
  // With Ratio 2 the four widths are 1, 2, 3 and 4 modules, as the width-coded symbologies expect.
  // Module 2 with Ratio 2.5 gives 2, 5, 7 and 10, the third cut down by the integer division.
  const int32_t w1 = int32_t(RoundEven(double(Module) * double(Ratio)));
  W[0] = uint8_t(Module);
  W[1] = uint8_t(w1);
  W[2] = uint8_t(w1 * 3 / 2);
  W[3] = uint8_t(2 * w1);
}

std::string TBarCode::MakeData(TBarcodeKind Kind, WStringView Text) {
  if (static_cast<int>(Kind) >= HtEnumCount<TBarcodeKind>()) HtRaise<EBarcodeException>("Invalid barcode type");
  ComputeWidths(Kind);
  std::string digits;
  // For these kinds the digits variable holds the whole text; for the others it stays empty and
  // the case reads Text itself.
  if (IsDigitKind(Kind)) {
    for (WChar ch : Text) {
      if (ch < '0' || ch > '9') RaiseInvalid(Text);
      digits += char(ch);
    }
  }
  std::string out;
  switch (Kind) {
    case bkCode25interleaved:
      // Digits are drawn in pairs, the first in the bars and the second in the spaces between
      // them, so an odd count cannot be encoded. "12" gives "6051505061".
      if (digits.size() % 2) RaiseInvalid(Text);
      out = "5050";
      for (size_t i = 0; i < digits.size(); i += 2) {
        const std::string_view a = kTwoOfFive[size_t(digits[i] - '0')];
        const std::string_view b = kTwoOfFive[size_t(digits[i + 1] - '0')];
        for (size_t j = 0; j < 5; ++j) {
          out += a[j] == '1' ? '6' : '5';
          out += b[j] == '1' ? '1' : '0';
        }
      }
      out += "605";
      return out;
    case bkCode25industrial:
      out = "606050";
      for (char d : digits)
        for (char bit : kTwoOfFive[size_t(d - '0')]) out += bit == '1' ? "60" : "50";
      out += "605060";
      return out;
    case bkCode25matrix:
      // The '7' is W[2], one and a half times a wide bar, and sets the start and stop patterns
      // apart from digits.
      out = "705050";
      for (char d : digits) {
        AddBits(out, kTwoOfFive[size_t(d - '0')]);
        out += '0';
      }
      out += "70505";
      return out;
    case bkCode39:
    case bkCode39Extended: {
      std::string text;
      if (Kind == bkCode39Extended) {
        text = FullAscii(Text, false);
      } else {
        for (WChar ch : Text) {
          // '*' is refused because it would read as the stop character; the extended kind can take
          // it, as FullAscii writes it as "/J".
          if (ch >= 128 || ch == '*') RaiseInvalid(Text);
          text += char(ch);
        }
      }
      return EncodeCode39(text, Text);
    }
    case bkCode128A:
    case bkCode128B:
    case bkCode128C:
    case bkCodeEAN128A:
    case bkCodeEAN128B:
    case bkCodeEAN128C: return EncodeCode128(Kind, Text);
    case bkCode93:
    case bkCode93Extended: {
      std::string text;
      if (Kind == bkCode93Extended) {
        text = FullAscii(Text, true);
      } else {
        for (WChar ch : Text) {
          if (ch >= 128) RaiseInvalid(Text);
          text += char(ch);
        }
      }
      return EncodeCode93(text, Text);
    }
    case bkCodeMSI:
      out = "60";
      for (char d : digits + char('0' + MsiCheck(digits))) {
        const int32_t v = d - '0';
        // Four bits per digit, highest first: a one is a wide bar and narrow space, a zero a
        // narrow bar and wide space. 5 is 0101 and gives "51605160".
        for (int32_t bit = 3; bit >= 0; --bit) out += (v >> bit) & 1 ? "60" : "51";
      }
      out += "515";
      return out;
    case bkCodePostNet:
      out = "51";
      for (char d : digits)
        for (char bit : kPostNet[size_t(d - '0')]) {
          // Height carries the data here: '5' is a full bar and 'A' a short one of the same width.
          // The digits are drawn as given, with no check digit added.
          out += bit == '1' ? '5' : 'A';
          out += '1';
        }
      out += '5';
      return out;
    case bkCodeCodabar: {
      auto add = [&](char c) {
        const size_t i = kCodabarChars.find(c);
        if (c == 0 || i == std::string_view::npos) RaiseInvalid(Text);
        AddBits(out, kCodabar[i]);
      };
      add('A');
      out += '0';
      for (WChar ch : Text) {
        // Characters beyond ASCII are passed as 0, which add refuses; a plain cast could turn them
        // into a valid character.
        add(ch < 128 ? char(ch) : char(0));
        out += '0';
      }
      add('B');
      return out;
    }
    case bkCodeEAN8: {
      const std::string d = EanDigits(digits, 7, Text);
      out = "505";
      for (size_t i = 0; i < 4; ++i) AddEanDigit(out, d[i], 'L');
      // The left digits end in a bar and the right ones begin with one, so the middle guard has to
      // start and end with a space.
      out += "05050";
      for (size_t i = 4; i < 8; ++i) AddEanDigit(out, d[i], 'R');
      out += "505";
      return out;
    }
    case bkCodeEAN13: {
      const std::string d = EanDigits(digits, 12, Text);
      // The first digit is not drawn; it shows only in the choice of sets for the next six. A
      // leading 4 has the parity OEOOEE, so they use L, G, L, L, G, G.
      const std::string_view parity = kEan13Parity[size_t(d[0] - '0')];
      out = "505";
      for (size_t i = 1; i < 7; ++i) AddEanDigit(out, d[i], parity[i - 1] == 'O' ? 'L' : 'G');
      out += "05050";
      for (size_t i = 7; i < 13; ++i) AddEanDigit(out, d[i], 'R');
      out += "505";
      return out;
    }
    case bkCodeUPC_A: {
      const std::string d = EanDigits(digits, 11, Text);
      out = "505";
      for (size_t i = 0; i < 6; ++i) AddEanDigit(out, d[i], 'L');
      out += "05050";
      for (size_t i = 6; i < 12; ++i) AddEanDigit(out, d[i], 'R');
      out += "505";
      return out;
    }
    case bkCodeUPC_E0:
    case bkCodeUPC_E1: {
      // Six digits, optionally led by the number system (0 or 1 as the kind
      // says) and followed by the check digit.
      const char system = Kind == bkCodeUPC_E0 ? '0' : '1';
      std::string d = digits;
      // Seven digits are read as number system plus six, not as six plus check digit. After the
      // erase, a seventh digit remaining can only be the check digit of an eight-digit input.
      if (d.size() > 6 && d.size() <= 8) {
        if (d[0] != system) RaiseInvalid(Text);
        d.erase(0, 1);
      } else if (d.size() > 8) {
        RaiseInvalid(Text);
      }
      const std::string six = Pad(std::string_view(d).substr(0, std::min<size_t>(d.size(), 6)), 6);
      const int32_t check = BarcodeMod10(ExpandUpcE(system, six));
      if (d.size() == 7 && d[6] - '0' != check) RaiseInvalid(Text);
      const std::string_view row = kUpcEParity[size_t(check)];
      out = "505";
      for (size_t i = 0; i < 6; ++i) {
        // The check digit is not drawn but carried by the parity row; number system 1 uses the
        // same row with even and odd swapped.
        const bool even = (row[i] == 'E') == (Kind == bkCodeUPC_E0);
        AddEanDigit(out, six[i], even ? 'G' : 'L');
      }
      out += "050505";
      return out;
    }
    case bkCodeUPC_Supp5: {
      if (digits.size() > 5) RaiseInvalid(Text);
      const std::string d = Pad(digits, 5);
      // Weights 3, 9, 3, 9, 3: "52495" gives 3 * 14 + 9 * 11 = 141, so row 1 applies.
      const int32_t c = (3 * (d[0] + d[2] + d[4] - 3 * '0') + 9 * (d[1] + d[3] - 2 * '0')) % 10;
      const std::string_view row = kUpcEParity[size_t(c)];
      out = "506";
      for (size_t i = 0; i < 5; ++i) {
        if (i) out += "05";
        // Every row begins with 'E', so that place is skipped and the other five choose the sets:
        // row 1 leaves EOEOO, or G, L, G, L, L.
        AddEanDigit(out, d[i], row[i + 1] == 'E' ? 'G' : 'L');
      }
      return out;
    }
    case bkCodeUPC_Supp2: {
      if (digits.size() > 2) RaiseInvalid(Text);
      const std::string d = Pad(digits, 2);
      // The number modulo 4 picks the sets, the high bit for the first digit and the low bit for
      // the second: 34 leaves 2, so G then L.
      const int32_t v = ((d[0] - '0') * 10 + (d[1] - '0')) % 4;
      out = "506";
      AddEanDigit(out, d[0], (v & 2) ? 'G' : 'L');
      out += "05";
      AddEanDigit(out, d[1], (v & 1) ? 'G' : 'L');
      return out;
    }
  }
  HtRaise<EBarcodeException>("Invalid barcode type");
}

// LineKind is 0 for a space, 1 for a full-height bar and 2 for a short bar. Width comes from W as
// the last ComputeWidths left it.
void TBarCode::GetModuleWidth(char C, int32_t& Width, int32_t& LineKind) const {
  if (C >= '0' && C <= '3') {
    Width = W[C - '0'];
    LineKind = 0;
  } else if (C >= '5' && C <= '8') {
    Width = W[C - '5'];
    LineKind = 1;
  } else if (C >= 'A' && C <= 'D') {
    Width = W[C - 'A'];
    LineKind = 2;
  } else {
    HtRaise<EBarcodeException>("Invalid barcode");
  }
}

int32_t TBarCode::PatternWidth(std::string_view Pattern) const {
  int32_t total = 0;
  for (char c : Pattern) {
    int32_t w = 0, kind = 0;
    GetModuleWidth(c, w, kind);
    total += w;
  }
  return total;
}

int32_t TBarCode::GetTotalWidth(TBarcodeKind Kind, WStringView Text) { return PatternWidth(MakeData(Kind, Text)); }

std::string TBarCode::GetSVG(TBarcodeKind Kind, WStringView Text, int32_t Height) {
  // Must come before PatternWidth, which reads the widths that MakeData sets.
  const std::string pattern = MakeData(Kind, Text);
  return PatternToSVG(pattern, PatternWidth(pattern), Height);
}

std::string TBarCode::PatternToSVG(std::string_view Pattern, int32_t Width, int32_t Height) const {
  std::string r = fmt::format(
      "<svg width=\"{0}\" height=\"{1}\" viewBox=\"0 0 {0} {1}\" shape-rendering=\"crispEdges\">"
      "<path fill=\"black\" stroke=\"none\" d=\"",
      Width, Height);
  int32_t x = 0;
  // Short bars start three fifths down and reach the bottom: with Height 50 they begin at 30 and
  // are 20 high.
  const int32_t shortTop = (3 * Height) / 5;
  for (char c : Pattern) {
    int32_t w = 0, kind = 0;
    GetModuleWidth(c, w, kind);
    if (kind != 0) {
      const int32_t y = kind == 1 ? 0 : shortTop;
      // Draws three sides of the rectangle; filling a path closes it without an explicit close
      // command.
      fmt::format_to(std::back_inserter(r), "M{} {} h{} v{} h{} ", x, y, w, Height - y, -w);
    }
    // Spaces draw nothing but still move the position, so x ends at the pattern width.
    x += w;
  }
  r += "\"/></svg>";
  return r;
}

}  // namespace ht
