/*
 * Turns Windows error codes into UTF-8 text and throws them as exceptions that also carry the
 * numeric code. Both raising functions go through HtSystemErrorText and leave the text out when it
 * comes back empty.
 */
#include "backends/htwinerrors.h"

#include <fmt/format.h>

namespace ht {

std::string HtSystemErrorText(uint32_t code) {
  wchar_t buffer[512];
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer,
                           DWORD(std::size(buffer)), nullptr);
  while (n > 0 && (buffer[n - 1] == L'\n' || buffer[n - 1] == L'\r' || buffer[n - 1] == L' ')) --n;
  if (n == 0) return {};
  // This call only measures; passing n explicitly keeps a terminator out of the count.
  int bytes = WideCharToMultiByte(CP_UTF8, 0, buffer, int(n), nullptr, 0, nullptr, nullptr);
  std::string text(size_t(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, buffer, int(n), text.data(), bytes, nullptr, nullptr);
  return text;
}

void HtRaiseLastOSError() {
  // Read first, because the calls made while building the text can overwrite the thread's last
  // error.
  const DWORD code = GetLastError();
  std::string text = HtSystemErrorText(code);
  throw EOSError(fmt::format("System Error.  Code: {}.{}{}", code, text.empty() ? "" : "\n", text), code);
}

void HtRaiseOleError(HRESULT hr) {
  std::string text = HtSystemErrorText(uint32_t(hr));
  throw EOleSysError(fmt::format("OLE error {:08X}{}{}", uint32_t(hr), text.empty() ? "" : ": ", text), hr);
}

}  // namespace ht
