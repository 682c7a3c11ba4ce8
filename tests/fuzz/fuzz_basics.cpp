// Small readers of outside text and bytes: colour texts, scanner number
// readers, Base64 and compressed data. The first byte picks the reader.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/htutils_base64.h"
#include "base/htutils_colors.h"
#include "base/htutils_parser.h"
#include "base/htutils_zip.h"

using namespace ht;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Larger inputs than the build declares for this target are skipped.
  if (size == 0 || size > HT_FUZZ_MAX_INPUT) return 0;
  const uint8_t which = data[0];
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (which % 4) {
    case 0: {
      bool isSystem = false;
      (void)StrToHTMLColor(text);
      (void)StrToHTMLColorEx(text, isSystem);
      break;
    }
    case 1: {
      TStringParser p(Utf8ToWide(text));
      p.SetStrict((which & 4) != 0);
      try {
        while (!p.Eof()) {
          const auto* before = p.CurrentPtr();
          switch ((which >> 3) % 5) {
            case 0: (void)p.ReadNumber(); break;
            case 1: (void)p.ReadInteger(); break;
            case 2: (void)p.ReadFloat(); break;
            case 3: { int64_t i; long double f; (void)p.ReadIntOrFloat(i, f); break; }
            default: { WString w; p.ReadWord(w); break; }
          }
          if (p.CurrentPtr() == before) p.Advance(1);
        }
      } catch (const EConvertError&) {
      }
      break;
    }
    case 2:
      (void)Base64Decode(text);
      break;
    default:
      try {
        (void)THtZIP::Implementation()->Decompress(
            std::span<const uint8_t>(data + 1, size - 1));
      } catch (const EHtZipException&) {
      }
      break;
  }
  return 0;
}
