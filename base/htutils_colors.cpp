/*
 * Turns colour text into 0xAARRGGBB values and back, and does lightening, opacity, HSV and
 * system-colour arithmetic on them. Both parsers try fixed keywords and '#' notation first, then
 * colour names, then system names, and finally read the text as bare hex digits. System colours
 * come from a replaceable callback held in an atomic pointer. The classic table and platform
 * colours keep red in the low byte, so red and blue are swapped at the border between the two
 * forms.
 */
#include "base/htutils_colors.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>

#include "base/htdictionary.h"
#include "base/htutils_parser.h"

namespace ht {

namespace {

// ---------------------------------------------------------------------------
// Tables
// ---------------------------------------------------------------------------

struct TNamedColor {
  std::u16string_view Name;  // mixed case, as the keyword is usually written
  uint32_t Value;            // $00RRGGBB
};

// The extended colour keywords, alphabetical. The British "grey" spellings
// are kept only for Grey and LightGrey.
constexpr TNamedColor kNamedColors[] = {
    {u"AliceBlue", 0xF0F8FF},       {u"AntiqueWhite", 0xFAEBD7},      {u"Aqua", 0x00FFFF},
    {u"Aquamarine", 0x7FFFD4},      {u"Azure", 0xF0FFFF},             {u"Beige", 0xF5F5DC},
    {u"Bisque", 0xFFE4C4},          {u"Black", 0x000000},             {u"BlanchedAlmond", 0xFFEBCD},
    {u"Blue", 0x0000FF},            {u"BlueViolet", 0x8A2BE2},        {u"Brown", 0xA52A2A},
    {u"BurlyWood", 0xDEB887},       {u"CadetBlue", 0x5F9EA0},         {u"Chartreuse", 0x7FFF00},
    {u"Chocolate", 0xD2691E},       {u"Coral", 0xFF7F50},             {u"CornflowerBlue", 0x6495ED},
    {u"Cornsilk", 0xFFF8DC},        {u"Crimson", 0xDC143C},           {u"Cyan", 0x00FFFF},
    {u"DarkBlue", 0x00008B},        {u"DarkCyan", 0x008B8B},          {u"DarkGoldenrod", 0xB8860B},
    {u"DarkGray", 0xA9A9A9},        {u"DarkGreen", 0x006400},         {u"DarkKhaki", 0xBDB76B},
    {u"DarkMagenta", 0x8B008B},     {u"DarkOliveGreen", 0x556B2F},    {u"DarkOrange", 0xFF8C00},
    {u"DarkOrchid", 0x9932CC},      {u"DarkRed", 0x8B0000},           {u"DarkSalmon", 0xE9967A},
    {u"DarkSeaGreen", 0x8FBC8F},    {u"DarkSlateBlue", 0x483D8B},     {u"DarkSlateGray", 0x2F4F4F},
    {u"DarkTurquoise", 0x00CED1},   {u"DarkViolet", 0x9400D3},        {u"DeepPink", 0xFF1493},
    {u"DeepSkyBlue", 0x00BFFF},     {u"DimGray", 0x696969},           {u"DodgerBlue", 0x1E90FF},
    {u"FireBrick", 0xB22222},       {u"FloralWhite", 0xFFFAF0},       {u"ForestGreen", 0x228B22},
    {u"Fuchsia", 0xFF00FF},         {u"Gainsboro", 0xDCDCDC},         {u"GhostWhite", 0xF8F8FF},
    {u"Gold", 0xFFD700},            {u"Goldenrod", 0xDAA520},         {u"Gray", 0x808080},
    {u"Grey", 0x808080},            {u"Green", 0x008000},             {u"GreenYellow", 0xADFF2F},
    {u"Honeydew", 0xF0FFF0},        {u"HotPink", 0xFF69B4},           {u"IndianRed", 0xCD5C5C},
    {u"Indigo", 0x4B0082},          {u"Ivory", 0xFFFFF0},             {u"Khaki", 0xF0E68C},
    {u"Lavender", 0xE6E6FA},        {u"LavenderBlush", 0xFFF0F5},     {u"LawnGreen", 0x7CFC00},
    {u"LemonChiffon", 0xFFFACD},    {u"LightBlue", 0xADD8E6},         {u"LightCoral", 0xF08080},
    {u"LightCyan", 0xE0FFFF},       {u"LightGoldenrodYellow", 0xFAFAD2}, {u"LightGray", 0xD3D3D3},
    {u"LightGreen", 0x90EE90},      {u"LightGrey", 0xD3D3D3},         {u"LightPink", 0xFFB6C1},
    {u"LightSalmon", 0xFFA07A},     {u"LightSeaGreen", 0x20B2AA},     {u"LightSkyBlue", 0x87CEFA},
    {u"LightSlateGray", 0x778899},  {u"LightSteelBlue", 0xB0C4DE},    {u"LightYellow", 0xFFFFE0},
    {u"Lime", 0x00FF00},            {u"LimeGreen", 0x32CD32},         {u"Linen", 0xFAF0E6},
    {u"Magenta", 0xFF00FF},         {u"Maroon", 0x800000},            {u"MediumAquamarine", 0x66CDAA},
    {u"MediumBlue", 0x0000CD},      {u"MediumOrchid", 0xBA55D3},      {u"MediumPurple", 0x9370DB},
    {u"MediumSeaGreen", 0x3CB371},  {u"MediumSlateBlue", 0x7B68EE},   {u"MediumSpringGreen", 0x00FA9A},
    {u"MediumTurquoise", 0x48D1CC}, {u"MediumVioletRed", 0xC71585},   {u"MidnightBlue", 0x191970},
    {u"MintCream", 0xF5FFFA},       {u"MistyRose", 0xFFE4E1},         {u"Moccasin", 0xFFE4B5},
    {u"NavajoWhite", 0xFFDEAD},     {u"Navy", 0x000080},              {u"OldLace", 0xFDF5E6},
    {u"Olive", 0x808000},           {u"OliveDrab", 0x6B8E23},         {u"Orange", 0xFFA500},
    {u"OrangeRed", 0xFF4500},       {u"Orchid", 0xDA70D6},            {u"PaleGoldenrod", 0xEEE8AA},
    {u"PaleGreen", 0x98FB98},       {u"PaleTurquoise", 0xAFEEEE},     {u"PaleVioletRed", 0xDB7093},
    {u"PapayaWhip", 0xFFEFD5},      {u"PeachPuff", 0xFFDAB9},         {u"Peru", 0xCD853F},
    {u"Pink", 0xFFC0CB},            {u"Plum", 0xDDA0DD},              {u"PowderBlue", 0xB0E0E6},
    {u"Purple", 0x800080},          {u"Red", 0xFF0000},               {u"RosyBrown", 0xBC8F8F},
    {u"RoyalBlue", 0x4169E1},       {u"SaddleBrown", 0x8B4513},       {u"Salmon", 0xFA8072},
    {u"SandyBrown", 0xF4A460},      {u"SeaGreen", 0x2E8B57},          {u"Seashell", 0xFFF5EE},
    {u"Sienna", 0xA0522D},          {u"Silver", 0xC0C0C0},            {u"SkyBlue", 0x87CEEB},
    {u"SlateBlue", 0x6A5ACD},       {u"SlateGray", 0x708090},         {u"Snow", 0xFFFAFA},
    {u"SpringGreen", 0x00FF7F},     {u"SteelBlue", 0x4682B4},         {u"Tan", 0xD2B48C},
    {u"Teal", 0x008080},            {u"Thistle", 0xD8BFD8},           {u"Tomato", 0xFF6347},
    {u"Turquoise", 0x40E0D0},       {u"Violet", 0xEE82EE},            {u"Wheat", 0xF5DEB3},
    {u"White", 0xFFFFFF},           {u"WhiteSmoke", 0xF5F5F5},        {u"Yellow", 0xFFFF00},
    {u"YellowGreen", 0x9ACD32},
};
// Catches an entry lost or added by accident. The registry takes its own size from the table.
static_assert(std::size(kNamedColors) == 142);

// Evaluated at compile time, so the lookup buffer follows the table when a longer name is added.
constexpr size_t MaxNameLength() {
  size_t n = 0;
  for (const auto& c : kNamedColors) n = std::max(n, c.Name.size());
  return n;
}
// Currently 20, from "LightGoldenrodYellow". It sizes the stack buffer of the lookup, and longer
// text is rejected unread.
constexpr size_t kMaxColorName = MaxNameLength();

// Maps a lower-case name to an index. Several names may share one index, as "btnface" and
// "buttonface" do.
struct TSystemColorName {
  std::string_view Name;  // lower case
  int32_t Index;          // classic Windows COLOR_* index
};

// Sorted by name for the binary search.
constexpr TSystemColorName kSystemColors[] = {
    {"activeborder", 10},          {"activecaption", 2},         {"appworkspace", 12},
    {"background", 1},             {"btnface", 15},              {"btnhighlight", 20},
    {"btnshadow", 16},             {"btntext", 18},              {"buttonface", 15},
    {"buttontext", 18},            {"c3ddkshadow", 21},          {"c3dface", 15},
    {"c3dhighlight", 20},          {"c3dhilight", 20},           {"c3dlight", 22},
    {"c3dshadow", 16},             {"canvas", 5},                {"canvastext", 8},
    {"captiontext", 9},            {"desktop", 1},               {"field", 5},
    {"fieldtext", 8},              {"gradientactivecaption", 27}, {"gradientinactivecaption", 28},
    {"graytext", 17},              {"highlight", 13},            {"highlighttext", 14},
    {"hotlight", 26},              {"inactiveborder", 11},       {"inactivecaption", 3},
    {"inactivecaptiontext", 19},   {"infobk", 24},               {"infotext", 23},
    {"menu", 4},                   {"menubar", 30},              {"menuhighlight", 29},
    {"menutext", 7},               {"scrollbar", 0},             {"window", 5},
    {"windowframe", 6},            {"windowtext", 8},
};
static_assert(std::size(kSystemColors) == 41);
// An entry out of order would make the binary search miss names without any other sign, so the
// build stops instead.
static_assert(std::is_sorted(std::begin(kSystemColors), std::end(kSystemColors),
                             [](const TSystemColorName& a, const TSystemColorName& b) { return a.Name < b.Name; }));

constexpr size_t MaxSystemNameLength() {
  size_t n = 0;
  for (const auto& c : kSystemColors) n = std::max(n, c.Name.size());
  return n;
}
// Currently 23, from "gradientinactivecaption". It bounds the stack buffer in
// FindSystemColorIndex.
constexpr size_t kMaxSystemName = MaxSystemNameLength();

// Platform word of r, g, b.
constexpr uint32_t Bgr(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }

// The classic Windows scheme, indexed by COLOR_* number.
constexpr uint32_t kClassicSysColors[] = {
    Bgr(212, 208, 200),  // 0 scrollbar
    Bgr(58, 110, 165),   // 1 background / desktop
    Bgr(10, 36, 106),    // 2 active caption
    Bgr(128, 128, 128),  // 3 inactive caption
    Bgr(212, 208, 200),  // 4 menu
    Bgr(255, 255, 255),  // 5 window
    Bgr(0, 0, 0),        // 6 window frame
    Bgr(0, 0, 0),        // 7 menu text
    Bgr(0, 0, 0),        // 8 window text
    Bgr(255, 255, 255),  // 9 caption text
    Bgr(212, 208, 200),  // 10 active border
    Bgr(212, 208, 200),  // 11 inactive border
    Bgr(128, 128, 128),  // 12 application workspace
    Bgr(10, 36, 106),    // 13 highlight
    Bgr(255, 255, 255),  // 14 highlight text
    Bgr(212, 208, 200),  // 15 button face / 3D face
    Bgr(128, 128, 128),  // 16 button shadow / 3D shadow
    Bgr(128, 128, 128),  // 17 gray text
    Bgr(0, 0, 0),        // 18 button text
    Bgr(212, 208, 200),  // 19 inactive caption text
    Bgr(255, 255, 255),  // 20 button highlight / 3D highlight
    Bgr(64, 64, 64),     // 21 3D dark shadow
    Bgr(212, 208, 200),  // 22 3D light
    Bgr(0, 0, 0),        // 23 info text
    Bgr(255, 255, 225),  // 24 info background
    Bgr(0, 0, 0),        // 25 (unused)
    Bgr(0, 0, 128),      // 26 hot-tracked item
    Bgr(166, 202, 240),  // 27 gradient active caption
    Bgr(192, 192, 192),  // 28 gradient inactive caption
    Bgr(10, 36, 106),    // 29 menu highlight
    Bgr(212, 208, 200),  // 30 menu bar
};

// Never null, because SetSysColorResolver replaces null with the default. Constant initialization
// makes it usable by code that runs during static initialization. Callbacks return 0xAARRGGBB,
// with 0 meaning that there is no such colour.
constinit std::atomic<TSysColorCallback> g_sysColorResolver{&DefaultSysColor};

// ---------------------------------------------------------------------------
// Name lookups
// ---------------------------------------------------------------------------

// The colour-name registry, built on first use from the constant table: an
// RS-hash dictionary over records that carry their lowercased name.
struct TColorNameRegistry {
  struct Entry {
    WString Name;  // lower case
    uint32_t Value;
  };
  // Owns the records that the dictionary points into, so a registry must not be copied or moved.
  // Declared before Dictionary, it is also destroyed after it.
  std::array<Entry, std::size(kNamedColors)> Entries;
  THtPointerDictionary<const Entry, HtMemberKey<&Entry::Name>> Dictionary{int32_t(std::size(kNamedColors)),
                                                                         &RSHash};

  TColorNameRegistry() {
    for (size_t i = 0; i < std::size(kNamedColors); ++i) {
      // The record is filled before it is added, because the dictionary finds it by its Name.
      Entries[i] = {AsciiLowerCopy(kNamedColors[i].Name), kNamedColors[i].Value};
      Dictionary.Add(Entries[i].Name, &Entries[i]);
    }
  }

  // The caller must pass lower-case text, since the stored names are lower case. Returns nullptr
  // when the name is absent.
  const Entry* Find(const WChar* lowerName, size_t length) const {
    const Entry* e = nullptr;
    return Dictionary.TryGetValueBuf(lowerName, length, e) ? e : nullptr;
  }
};

const TColorNameRegistry& ColorNames() {
  // A local static is built once, on the first call, even when several threads arrive together.
  static const TColorNameRegistry registry;
  return registry;
}

// Looks up n characters (any ASCII case) of a colour name.
template <class CharT>
uint32_t LookupColorNameChars(const CharT* s, size_t n) {
  // Must come before the copy: it keeps the loop within buf and turns away long text without
  // hashing it.
  if (n == 0 || n > kMaxColorName) return 0;
  WChar buf[kMaxColorName];
  // Going through the unsigned type stops sign extension: a char 0xE9 becomes U+00E9, not U+FFE9.
  for (size_t i = 0; i < n; ++i) buf[i] = AsciiLower(WChar(std::make_unsigned_t<CharT>(s[i])));
  const auto* e = ColorNames().Find(buf, n);
  // The opaque alpha keeps Black, stored as 0x000000, distinct from the 0 that means not found.
  return e ? (e->Value | 0xFF000000u) : 0;
}

// Index of a system colour name, or -1.
int32_t FindSystemColorIndex(std::string_view s) {
  // Text longer than the longest name cannot match and would overrun buf.
  if (s.empty() || s.size() > kMaxSystemName) return -1;
  char buf[kMaxSystemName];
  for (size_t i = 0; i < s.size(); ++i) buf[i] = AsciiLower(s[i]);
  const std::string_view key(buf, s.size());
  // Finds the first name not less than the key, so equality still has to be tested before the
  // index is used.
  const auto* it = std::lower_bound(std::begin(kSystemColors), std::end(kSystemColors), key,
                                    [](const TSystemColorName& e, std::string_view k) { return e.Name < k; });
  return (it != std::end(kSystemColors) && it->Name == key) ? it->Index : -1;
}

// Reads the callback on every call, so a newly installed resolver applies from the next lookup.
uint32_t ResolveSystemIndex(int32_t index) { return GetSysColorResolver()(index); }

// ---------------------------------------------------------------------------
// Parsing
// ---------------------------------------------------------------------------

// "rgba(colour, a)" may nest another rgba() as its colour; nesting deeper
// than this is not a colour (it would only serve to exhaust the stack).
constexpr int kMaxColorNesting = 4;

// "#" notations; S starts with '#'.
uint32_t ParseHashColor(std::string_view S, bool allowFourDigits) {
  // Every digit is checked before the length is looked at, so one bad character rejects even the
  // digits that would be ignored later.
  for (size_t i = 1; i < S.size(); ++i)
    if (!IsAsciiHexDigit(S[i])) return HtColorInvalid;
  // Digits count from 1, because position 0 holds the '#'.
  auto d = [&](size_t i) { return uint32_t(HexDigitValue(WChar(S[i]))); };
  switch (S.size()) {
    // Lengths include the '#': these are zero, one, two and five digits.
    case 1: case 2: case 3: case 6:
      return HtColorInvalid;
    case 4:
      // Multiplying by 17 repeats a digit, 0xA giving 0xAA, so "#1af" becomes 0xFF11AAFF.
      return 0xFF000000u | (d(1) * 17 << 16) | (d(2) * 17 << 8) | d(3) * 17;
    case 5:
      if (!allowFourDigits) return HtColorInvalid;
      // The fourth digit is alpha and moves to the top: "#f008" becomes 0x88FF0000.
      return (d(4) * 17 << 24) | (d(1) * 17 << 16) | (d(2) * 17 << 8) | d(3) * 17;
    case 7: case 8:
      // With seven digits the last one is ignored and the colour is opaque.
      return 0xFF000000u | (d(1) << 20) | (d(2) << 16) | (d(3) << 12) | (d(4) << 8) | (d(5) << 4) | d(6);
    default:  // 9 and more: rrggbbaa, the rest ignored
      // Alpha comes last in the text but first in the value: "#11223380" becomes 0x80112233.
      return (d(7) << 28) | (d(8) << 24) | (d(1) << 20) | (d(2) << 16) | (d(3) << 12) | (d(4) << 8) |
             (d(5) << 4) | d(6);
  }
}

// Declared ahead because ParseRGBA and ParseColor call each other for nested colours.
uint32_t ParseColor(std::string_view S, int depth);

// Maps 0..1 to 0..255 and limits values outside that range. For 0.5 the product 127.5 rounds to
// the even 128.
uint32_t AlphaByte(double alpha) {
  // Written as a negated comparison because every comparison with NaN is false.
  if (!(alpha > 0)) return 0;  // also NaN
  if (alpha > 1) alpha = 1;
  return uint32_t(RoundEven(alpha * 255));
}

uint32_t ParseRGBA(WStringView S, int depth) {
  TStringParser p{WString(S)};
  // The text before the parenthesis is not examined here, so checking the prefix is up to the
  // caller.
  p.SkipTo(u'(').Advance(1).SkipBlanks();
  const WChar c = p.CurrentChar();
  // The first character after the blanks decides the form: a digit starts the channel list,
  // anything else is read as a colour followed by alpha.
  if (!(c >= u'0' && c <= u'9')) {
    // rgba(colour, alpha)
    if (depth >= kMaxColorNesting) return HtColorInvalid;
    WString colorText;
    p.ReadUntil(u',', colorText, true);
    if (colorText.empty()) return HtColorInvalid;
    // The depth grows with each nested call, and the test above stops the recursion at the limit.
    const uint32_t color = ParseColor(WideToUtf8(colorText), depth + 1);
    if (color == HtColorInvalid) return HtColorInvalid;
    // The given alpha replaces the one of the inner colour: 0xFF112233 with 0.5 becomes
    // 0x80112233.
    return (color & 0x00FFFFFF) | (AlphaByte(p.ReadFloat()) << 24);
  }
  // rgba(r, g, b, a)
  uint32_t channels[3];
  bool hasAlpha = false;
  for (int i = 0; i < 3; ++i) {
    // Limits each channel, so 300 counts as 255 and cannot spill into the neighbouring channel
    // when shifted.
    channels[i] = uint32_t(std::clamp(p.ReadInteger(), 0, 255));
    p.SkipTo(u',');
    // Overwritten on each pass, so the value that counts is the last: whether a comma followed
    // blue. With only three numbers the colour is opaque.
    hasAlpha = !p.Eof();
    p.Advance(1);
  }
  const uint32_t alpha = hasAlpha ? AlphaByte(p.ReadFloat()) : 0xFF;
  return (alpha << 24) | (channels[0] << 16) | (channels[1] << 8) | channels[2];
}

// The name and fallback steps shared by both parsers; 0 when S is none of them.
uint32_t LookupNames(std::string_view S, bool& isSystem) {
  // Colour names come first. A hit has its alpha set, so it is never 0 and the test is reliable.
  if (uint32_t c = LookupColorNameChars(S.data(), S.size())) return c;
  if (int32_t index = FindSystemColorIndex(S); index >= 0) {
    // A resolver may answer 0 for an index it does not know. The search then goes on, and isSystem
    // stays false.
    if (uint32_t c = ResolveSystemIndex(index)) {
      isSystem = true;
      return c;
    }
  }
  // Both words are in the system table, so these two lines matter when the resolver gave 0 for
  // them. They match lower case only.
  if (S == "window") return 0xFFFFFFFF;
  if (S == "windowtext") return HtColorBlack;
  return 0;
}

// Last resort of both parsers: "ff0000" is read as "#ff0000", and a word that is not hex comes
// back as HtColorInvalid. Four digits are accepted for both.
uint32_t BareHex(std::string_view S) {
  std::string hash;
  hash.reserve(S.size() + 1);
  hash += '#';
  hash += S;
  return ParseHashColor(hash, true);
}

uint32_t ParseColor(std::string_view S, int depth) {
  // Tested first, which also makes reading S[0] below valid. Empty text means black, not an
  // invalid colour.
  if (S.empty()) return HtColorBlack;
  if (S == "transparent") return HtColorTransparent;
  if (S == "none") return HtColorNone;
  if (S[0] == '#') return ParseHashColor(S, true);
  // The fixed words and this prefix must match in lower case, whereas colour names ignore ASCII
  // case.
  if (S.starts_with("rgba(")) return ParseRGBA(Utf8ToWide(S), depth);
  bool isSystem = false;
  if (uint32_t c = LookupNames(S, isSystem)) return c;
  return BareHex(S);
}

// Rounds ties-to-even within a range that every caller can use safely; NaN
// gives 0.
int64_t SafeRound(double x) {
  // NaN is the one value that differs from itself. It has to be caught here because clamp would
  // pass it on to the rounding.
  if (!(x == x)) return 0;
  return RoundEven(std::clamp(x, -1e15, 1e15));
}

// Caps a channel at 255, so a brightness above 100 cannot overflow into the next channel.
uint32_t HsvChannel(int64_t v) { return uint32_t(std::min<int64_t>(v, 255)) & 0xFF; }

}  // namespace

// ---------------------------------------------------------------------------
// Text to colour
// ---------------------------------------------------------------------------

uint32_t StrToHTMLColor(std::string_view S) { return ParseColor(S, 0); }

// Differs from StrToHTMLColor in three ways: it reports whether a system colour matched, rejects
// '#' with four digits, and has no step for "rgba(".
uint32_t StrToHTMLColorEx(std::string_view S, bool& IsSystemColor) {
  // Cleared first, so each early return leaves a definite false.
  IsSystemColor = false;
  if (S.empty()) return HtColorBlack;
  if (S == "transparent") return HtColorTransparent;
  if (S == "none") return HtColorNone;
  if (S[0] == '#') return ParseHashColor(S, false);
  if (uint32_t c = LookupNames(S, IsSystemColor)) return c;
  return BareHex(S);
}

uint32_t ParseRGBAColor(WStringView S) { return ParseRGBA(S, 0); }

uint32_t LookupColorName(WStringView S) { return LookupColorNameChars(S.data(), S.size()); }

uint32_t LookupSystemColorName(std::string_view S) {
  const int32_t index = FindSystemColorIndex(S);
  // An unknown name and an index that the resolver answers with 0 both give 0.
  return index >= 0 ? ResolveSystemIndex(index) : 0;
}

// ---------------------------------------------------------------------------
// Colour to text
// ---------------------------------------------------------------------------

namespace {
// Uses just the low eight bits of b, so callers can pass a shifted colour without masking it.
void AppendHexByte(std::string& s, uint32_t b) {
  static constexpr char kDigits[] = "0123456789abcdef";
  s += kDigits[(b >> 4) & 0xF];
  s += kDigits[b & 0xF];
}
}  // namespace

std::string HTMLColortoStr(uint32_t C) {
  std::string s;
  s.reserve(9);
  s += '#';
  AppendHexByte(s, C >> 16);
  AppendHexByte(s, C >> 8);
  AppendHexByte(s, C);
  // Alpha goes last and is left out when opaque: 0x80112233 gives "#11223380", which
  // ParseHashColor reads back to the same value.
  if ((C >> 24) != 0xFF) AppendHexByte(s, C >> 24);
  return s;
}

// Six digits without '#'. Alpha is dropped, so a translucent colour does not survive a round trip.
std::string HTMLColortoHex(uint32_t C) {
  std::string s;
  s.reserve(6);
  AppendHexByte(s, C >> 16);
  AppendHexByte(s, C >> 8);
  AppendHexByte(s, C);
  return s;
}

// ---------------------------------------------------------------------------
// Arithmetic
// ---------------------------------------------------------------------------

uint32_t LightenColor(uint32_t C, int32_t Percent) {
  uint32_t out = C & 0xFF000000u;
  // Visits blue, green and red at shifts 0, 8 and 16. Alpha was copied above and stays as it is.
  for (int shift = 0; shift <= 16; shift += 8) {
    const int32_t c = int32_t((C >> shift) & 0xFF);
    // Moves the channel by Percent of its distance to 255: 100 at 20 percent gains 31 and becomes
    // 131. The clamp covers percentages outside 0..100.
    out |= uint32_t(std::clamp(c + MulDiv(255 - c, Percent, 100), 0, 255)) << shift;
  }
  return out;
}

uint32_t DarkenColor(uint32_t C, int32_t Percent) {
  uint32_t out = C & 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int32_t c = int32_t((C >> shift) & 0xFF);
    // Takes away Percent of the channel itself: 200 at 25 percent loses 50 and becomes 150.
    out |= uint32_t(std::clamp(c - MulDiv(c, Percent, 100), 0, 255)) << shift;
  }
  return out;
}

// Gives hue in degrees, with saturation and value as 0..100. Alpha is ignored.
THSVColor HTMLColorToHSV(uint32_t C) {
  const int r = int((C >> 16) & 0xFF);
  const int g = int((C >> 8) & 0xFF);
  const int b = int(C & 0xFF);
  const int max = std::max({r, g, b});
  const int min = std::min({r, g, b});
  const double d = max - min;
  // Saturation on a 0..255 scale for now. Black has max 0 and is handled apart to avoid dividing
  // by zero.
  const double s = max == 0 ? 0.0 : d * 255 / max;
  double h;
  // Zero saturation means that max equals min, so this test also protects the divisions by d
  // below.
  if (s == 0)
    h = -1;
  else if (r == max)
    h = (g - b) / d;
  else if (g == max)
    h = (b - r) / d + 2;
  else
    h = (r - g) / d + 4;
  THSVColor hsv;
  hsv.Hue = h * 60;
  // Wraps reds that lean towards blue: 0xFF0080 gives about -30 degrees and becomes about 330. A
  // grey has no hue and ends up at 300, which HSVToHTMLColor does not use when saturation is 0.
  if (hsv.Hue < 0) hsv.Hue += 360;
  hsv.Saturation = s * 100 / 255;
  hsv.Value = max * 100.0 / 255;
  return hsv;
}

// Expects the scales that HTMLColorToHSV produces. The top byte of the result is 0, so a caller
// that wants an opaque colour must add the alpha.
uint32_t HSVToHTMLColor(const THSVColor& HSV) {
  const double h = HSV.Hue;
  const double s = HSV.Saturation;
  const double v = HSV.Value;
  const uint32_t vb = HsvChannel(SafeRound(v * 255 / 100));
  // Without saturation all three channels equal the value, and the hue is not used.
  if (s == 0) return (vb << 16) | (vb << 8) | vb;
  // Value on a 0..255 scale, left unrounded so that p, q and t are rounded just once.
  const double vf = v * 2.55;
  const uint32_t p = HsvChannel(SafeRound(vf * (100 - s) / 100));
  // Keep the sector arithmetic in range for absurd hues (NaN gives 0).
  const int64_t o = SafeRound(std::clamp(h * 6, -1e12, 1e12));
  // The hue is counted in sixths of a degree, so a 60-degree sector spans 360 steps: f is the
  // position inside it and o / 360 its number. Hue 20 gives o = 120, sector 0 and f = 120.
  const int64_t f = o % 360;
  const uint32_t q = HsvChannel(SafeRound((100 - s * double(f) / 360) * vf / 100));
  // The rising channel, while q is the falling one. Hue 20 with full saturation and value gives t
  // = 85, hence 0x00FF5500.
  const uint32_t t = HsvChannel(SafeRound((100 - s * double(360 - f) / 360) * vf / 100));
  uint32_t r, g, b;
  switch (o / 360) {
    case 0: r = vb; g = t; b = p; break;
    case 1: r = q; g = vb; b = p; break;
    case 2: r = p; g = vb; b = t; break;
    case 3: r = p; g = q; b = vb; break;
    case 4: r = t; g = p; b = vb; break;
    default: r = vb; g = p; b = q; break;
  }
  return (r << 16) | (g << 8) | b;
}

uint32_t HSBtoRGBColor(double Hue, double Saturation, double Brightness) {
  return HSVToHTMLColor(THSVColor{Hue, Saturation, Brightness});
}

uint32_t ApplyOpacity(uint32_t C, float Opacity) {
  // An opacity within 0.0001 of 1 leaves the colour untouched and skips the rounding.
  if (std::fabs(double(Opacity) - 1.0) < 1e-4) return C;
  double o = Opacity;
  if (!(o > 0)) o = 0;  // also NaN
  if (o > 1) o = 1;
  // Scales the alpha already present instead of replacing it: 128 at opacity 0.5 becomes 64.
  const uint32_t alpha = uint32_t(RoundEven(o * double(C >> 24)));
  return (C & 0x00FFFFFF) | (alpha << 24);
}

// ---------------------------------------------------------------------------
// System colours
// ---------------------------------------------------------------------------

uint32_t ClassicSysColor(int32_t Index) {
  // An index outside the table gives 0, which in this form is the same as black, so callers cannot
  // tell the two apart.
  if (Index < 0 || size_t(Index) >= std::size(kClassicSysColors)) return 0;
  return kClassicSysColors[Index];
}

// Swaps to the parser's byte order and makes the colour opaque: index 1 gives 0xFF3A6EA5. An
// unknown index gives opaque black, never 0.
uint32_t DefaultSysColor(int32_t Index) { return SwapRedBlue(ClassicSysColor(Index)) | 0xFF000000u; }

void SetSysColorResolver(TSysColorCallback Callback) {
  // The release store pairs with the acquire load in the getter, so data prepared before
  // installing a callback is visible to the threads that then call it.
  g_sysColorResolver.store(Callback ? Callback : &DefaultSysColor, std::memory_order_release);
}

TSysColorCallback GetSysColorResolver() { return g_sysColorResolver.load(std::memory_order_acquire); }

int32_t ResolveSysColor(int32_t PlatformColor) {
  // Nonnegative values are plain platform colours and pass through unchanged. A negative one names
  // a system colour by its low byte: 0xFF00000F is index 15.
  if (PlatformColor >= 0) return PlatformColor;
  return int32_t(SwapRedBlue(ResolveSystemIndex(PlatformColor & 0xFF)));
}

uint32_t ColorToHTMLColor(int32_t PlatformColor) {
  // A plain platform colour 0x00A56E3A becomes 0xFF3A6EA5. For a system colour this swap undoes
  // the one in ResolveSysColor, so index 15 gives 0xFFD4D0C8 with the default resolver.
  return SwapRedBlue(uint32_t(ResolveSysColor(PlatformColor))) | 0xFF000000u;
}

}  // namespace ht
