#include "markup/htmlpars_sniff.h"

#if HT_CHARSET_DETECTOR
#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>
#endif

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>

#include "base/htutils_ascii.h"
#include "base/htutils_charset.h"
#include "base/htutils_codepage.h"

namespace ht {

namespace {

template <class Char>
bool IsXmlBlank(Char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The code page of a charset label given in either width; 0 when unknown,
// not ASCII, or not a page this system converts.
template <class Char>
uint32_t SupportedCodePage(std::basic_string_view<Char> Label) {
  if (Label.empty() || Label.size() > 40) return 0;
  std::string name(Label.size(), '\0');
  for (size_t i = 0; i < Label.size(); ++i) {
    if (static_cast<std::make_unsigned_t<Char>>(Label[i]) >= 0x80) return 0;
    name[i] = char(Label[i]);
  }
  const uint32_t cp = CharsetToCodePage(std::string_view(name));
  return cp != 0 && IsCodePageSupported(int(cp)) ? cp : 0;
}

template <class Char>
bool FindXmlEncodingOf(std::basic_string_view<Char> Body, size_t& Start, size_t& End) {
  // "xml" and a blank: a processing instruction named "xml-stylesheet" or
  // "xmlfoo" is no declaration.
  if (Body.size() < 4 || Body[0] != 'x' || Body[1] != 'm' || Body[2] != 'l' || !IsXmlBlank(Body[3])) return false;
  constexpr std::string_view kEncoding = "encoding";
  for (size_t i = 4; i + kEncoding.size() <= Body.size(); ++i) {
    if (!std::equal(kEncoding.begin(), kEncoding.end(), Body.begin() + ptrdiff_t(i))) continue;
    size_t p = i + kEncoding.size();
    while (p < Body.size() && IsXmlBlank(Body[p])) ++p;
    if (p >= Body.size() || Body[p] != '=') continue;
    ++p;
    while (p < Body.size() && IsXmlBlank(Body[p])) ++p;
    if (p >= Body.size() || (Body[p] != '"' && Body[p] != '\'')) return false;
    const Char quote = Body[p++];
    size_t end = p;
    while (end < Body.size() && Body[end] != quote) ++end;
    if (end >= Body.size()) return false;
    Start = p;
    End = end;
    return true;
  }
  return false;
}

template <class Char>
uint32_t XmlDeclarationCodePageOf(std::basic_string_view<Char> Body) {
  size_t start = 0, end = 0;
  return FindXmlEncodingOf(Body, start, end) ? SupportedCodePage(Body.substr(start, end - start)) : 0;
}

std::atomic<uint64_t> gSniffSteps{0};

bool StartsWithIgnoreCase(std::string_view S, size_t At, std::string_view Lower) {
  if (At + Lower.size() > S.size()) return false;
  for (size_t i = 0; i < Lower.size(); ++i)
    if (AsciiLower(S[At + i]) != Lower[i]) return false;
  return true;
}

// Whether a meta tag's text (from after "<meta" up to its ">") names a
// charset this system reads, as its charset attribute or in its content.
// Steps: the bytes read.
bool MetaNamesCharset(std::string_view Tag, uint64_t& Steps) {
  constexpr std::string_view kCharset = "charset";
  Steps += Tag.size();
  for (size_t i = 0; i + kCharset.size() <= Tag.size(); ++i) {
    if (!StartsWithIgnoreCase(Tag, i, kCharset)) continue;
    size_t p = i + kCharset.size();
    while (p < Tag.size() && IsXmlBlank(Tag[p])) ++p;
    if (p >= Tag.size() || Tag[p] != '=') continue;
    ++p;
    while (p < Tag.size() && (IsXmlBlank(Tag[p]) || Tag[p] == '"' || Tag[p] == '\'')) ++p;
    // A label is at most 40 characters (SupportedCodePage): a longer run
    // is read no further.
    const size_t limit = std::min(Tag.size(), p + 41);
    size_t end = p;
    while (end < limit && !IsXmlBlank(Tag[end]) && Tag[end] != '"' && Tag[end] != '\'' && Tag[end] != ';' &&
           Tag[end] != '/')
      ++end;
    Steps += end - i;
    if (SupportedCodePage(Tag.substr(p, end - p)) != 0) return true;
    // The search goes on after the label read ("charset=charset=..." is
    // read once).
    i = end - 1;
  }
  return false;
}

#if HT_CHARSET_DETECTOR
// The detector reads this much of a document: enough for any guess.
constexpr size_t kSampleBytes = 64 * 1024;
// ICU gives every multi-byte charset this confidence for the mere absence
// of invalid sequences: it is no evidence.
constexpr int32_t kNoEvidence = 10;

struct TDetectorCloser {
  void operator()(UCharsetDetector* D) const { ucsdet_close(D); }
};

bool IsLatin1Name(std::string_view Name) { return Name == "ISO-8859-1" || Name == "windows-1252"; }

struct TConverterCloser {
  void operator()(UConverter* C) const { ucnv_close(C); }
};

// Whether every byte of a sample is a character of the charset ICU names
// Name: no invalid sequence, no byte the charset leaves undefined (the
// surest sign of a wrong guess). Truncated: the sample was cut, and may
// end inside a character.
bool DecodesStrictly(const char* Name, std::string_view Sample, bool Truncated) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, TConverterCloser> converter(ucnv_open(Name, &status));
  if (U_FAILURE(status)) return false;
  ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  if (U_FAILURE(status)) return false;
  const char* source = Sample.data();
  const char* const end = source + Sample.size();
  UChar buffer[1024];
  for (;;) {
    UChar* target = buffer;
    status = U_ZERO_ERROR;
    ucnv_toUnicode(converter.get(), &target, buffer + std::size(buffer), &source, end, nullptr, !Truncated, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR) return U_SUCCESS(status);
  }
}

// Whether decoded text holds a replacement character (an invalid
// sequence) or a C1 control (a byte the page leaves undefined).
bool DecodesCleanly(WStringView Text, bool Truncated) {
  const size_t checked = Truncated && Text.size() > 4 ? Text.size() - 4 : Text.size();
  for (size_t i = 0; i < checked; ++i) {
    const WChar c = Text[i];
    if (c == 0xFFFD || (c >= 0x80 && c <= 0x9F)) return false;
  }
  return true;
}

#endif

}  // namespace

uint32_t XmlDeclarationCodePage(WStringView Body) { return XmlDeclarationCodePageOf(Body); }
uint32_t XmlDeclarationCodePage(std::string_view Body) { return XmlDeclarationCodePageOf(Body); }

bool FindXmlEncoding(std::string_view Body, size_t& Start, size_t& End) { return FindXmlEncodingOf(Body, Start, End); }

bool DeclaresCharset(std::string_view Bytes) {
  if (Bytes.starts_with("<?")) {
    const size_t end = Bytes.find('>');
    std::string_view body = Bytes.substr(2, end == std::string_view::npos ? std::string_view::npos : end - 2);
    if (body.ends_with('?')) body.remove_suffix(1);
    if (XmlDeclarationCodePage(body) != 0) return true;
  }
  // A tag's text ends at its ">", else at the next "<": the texts read do
  // not overlap, so that many "<meta " without a ">" cost their bytes once
  // and not each the rest of the input.
  for (size_t at = Bytes.find('<'), next; at != std::string_view::npos; at = next) {
    next = Bytes.find('<', at + 1);
    if (!StartsWithIgnoreCase(Bytes, at + 1, "meta")) continue;
    const size_t after = at + 5;
    if (after >= Bytes.size() || !(IsXmlBlank(Bytes[after]) || Bytes[after] == '/')) continue;
    std::string_view tag = Bytes.substr(after, next == std::string_view::npos ? std::string_view::npos : next - after);
    tag = tag.substr(0, tag.find('>'));
    uint64_t steps = 0;
    const bool named = MetaNamesCharset(tag, steps);
    gSniffSteps.fetch_add(steps, std::memory_order_relaxed);
    if (named) return true;
  }
  return false;
}

uint64_t CharsetSniffSteps() { return gSniffSteps.load(std::memory_order_relaxed); }

#if HT_CHARSET_DETECTOR
uint32_t GuessLegacyCodePage(std::string_view Bytes) {
  // Bytes of ASCII read alike in every candidate; an escape may start a
  // 7-bit ISO-2022 sequence.
  if (std::none_of(Bytes.begin(), Bytes.end(), [](char c) { return uint8_t(c) >= 0x80 || c == '\x1B'; })) return 0;
  std::string_view sample = Bytes;
  bool truncated = false;
  if (sample.size() > kSampleBytes) {
    // Cut after an ASCII byte: a character boundary in the candidates.
    size_t cut = kSampleBytes;
    while (cut > kSampleBytes / 2 && uint8_t(sample[cut - 1]) >= 0x80) --cut;
    sample = sample.substr(0, cut);
    truncated = true;
  }
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UCharsetDetector, TDetectorCloser> detector(ucsdet_open(&status));
  if (U_FAILURE(status)) return 0;
  // Tags and their attributes are no text of any language.
  ucsdet_enableInputFilter(detector.get(), true);
  ucsdet_setText(detector.get(), sample.data(), int32_t(sample.size()), &status);
  int32_t count = 0;
  const UCharsetMatch** matches = ucsdet_detectAll(detector.get(), &count, &status);
  if (U_FAILURE(status) || !matches) return 0;
  // How sure the detector is of Latin-1 text: a guess must beat it.
  int32_t latin = 0;
  for (int32_t i = 0; i < count; ++i) {
    UErrorCode s = U_ZERO_ERROR;
    const char* name = ucsdet_getName(matches[i], &s);
    if (U_SUCCESS(s) && name && IsLatin1Name(name)) latin = std::max(latin, ucsdet_getConfidence(matches[i], &s));
  }
  WString latinText;
  for (int32_t i = 0; i < count; ++i) {
    UErrorCode s = U_ZERO_ERROR;
    const char* name = ucsdet_getName(matches[i], &s);
    const int32_t confidence = ucsdet_getConfidence(matches[i], &s);
    if (U_FAILURE(s) || !name) continue;
    // The matches come most likely first.
    if (confidence <= kNoEvidence || confidence <= latin) break;
    const std::string_view n(name);
    // Unicode forms are settled before a guess is needed (a byte-order
    // mark, well-formed UTF-8); EBCDIC pages are not read here.
    if (IsLatin1Name(n) || n.starts_with("UTF-") || n.starts_with("IBM")) continue;
    const uint32_t cp = SupportedCodePage(n);
    if (cp == 0 || cp == kCodePageWindows1252) continue;
    if (!DecodesStrictly(name, sample, truncated)) continue;
    const WString text = CodePageToWide(sample, int(cp));
    if (text.empty() || !DecodesCleanly(text, truncated)) continue;
    // A guess that reads the text as Windows-1252 does changes nothing.
    if (latinText.empty()) latinText = CodePageToWide(sample, int(kCodePageWindows1252));
    if (text == latinText) return 0;
    return cp;
  }
  return 0;
}
#else
// (the Windows build has no charset detector: undeclared text stays
// Windows-1252 there)
uint32_t GuessLegacyCodePage(std::string_view) { return 0; }
#endif

}  // namespace ht
