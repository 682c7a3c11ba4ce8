// The charset of a response and the decoding of its body by that name.
#include <iconv.h>

#include <cerrno>

#include "base/htutils_ascii.h"
#include "base/htutils_charset.h"
#include "base/htutils_codepage.h"
#include "platform/htinet.h"

namespace ht {

namespace {

// Bytes to text through iconv by charset name; false when iconv does not
// know the name. Bytes that do not decode become U+FFFD.
bool DecodeWithIconv(std::string_view Bytes, const std::string& Charset, WString& Out) {
  iconv_t cd = iconv_open("UTF-16LE", Charset.c_str());
  if (cd == iconv_t(-1)) return false;
  Out.clear();
  char* in = const_cast<char*>(Bytes.data());
  size_t inLeft = Bytes.size();
  std::string buffer(4096, '\0');
  while (inLeft > 0) {
    char* out = buffer.data();
    size_t outLeft = buffer.size();
    const size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
    const size_t produced = buffer.size() - outLeft;
    for (size_t i = 0; i + 1 < produced; i += 2)
      Out.push_back(char16_t(uint8_t(buffer[i]) | (uint8_t(buffer[i + 1]) << 8)));
    if (rc == size_t(-1) && errno != E2BIG) {
      // An invalid or incomplete sequence: one replacement, one byte on.
      Out.push_back(u'\uFFFD');
      ++in;
      --inLeft;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return true;
}

}  // namespace

std::string ExtractCharset(std::string_view ContentType) {
  const std::string lower = AsciiLowerCopy(ContentType);
  const size_t at = lower.find("charset=");
  if (at == std::string::npos) return {};
  std::string name = lower.substr(at + 8);
  if (const size_t semi = name.find(';'); semi != std::string::npos) name.resize(semi);
  auto blank = [](char c) { return uint8_t(c) < 33 || c == '"' || c == '\''; };
  while (!name.empty() && blank(name.back())) name.pop_back();
  size_t start = 0;
  while (start < name.size() && blank(name[start])) ++start;
  return name.substr(start);
}

WString DecodeCharsetBytes(std::string_view Bytes, std::string_view Charset) {
  if (Bytes.starts_with("\xEF\xBB\xBF")) return DecodeUTF8(Bytes.substr(3));
  if (Bytes.starts_with("\xFF\xFE")) return DecodeUTF16(Bytes.substr(2), false);
  if (Bytes.starts_with("\xFE\xFF")) return DecodeUTF16(Bytes.substr(2), true);
  const std::string name = AsciiLowerCopy(Charset);
  if (name.empty() || name == "utf-8" || name == "utf8") return DecodeUTF8(Bytes);
  const uint32_t cp = CharsetToCodePage(std::string_view(name));
  if (cp == kCodePageUTF8) return DecodeUTF8(Bytes);
  if (cp != 0 && IsCodePageSupported(int(cp))) return CodePageToWide(Bytes, int(cp));
  // A name the table does not list: iconv may still know it. Names are
  // short; anything longer is not a charset.
  WString text;
  if (name.size() <= 64 && DecodeWithIconv(Bytes, name, text)) return text;
  return DecodeUTF8(Bytes);
}

}  // namespace ht
