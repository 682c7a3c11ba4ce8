// Failures of Windows calls: EOSError carries the thread's last error code
// (GDI and other Win32 calls), EOleSysError a failing HRESULT (COM, Direct2D,
// DirectWrite, DXGI). ENotSupportedException reports a missing capability.
#pragma once

#include "backends/htwindows.h"

#include <cstdint>

#include "base/htutils_base.h"

namespace ht {

class EOSError : public EHtException {
 public:
  EOSError(std::string message, uint32_t code) : EHtException(std::move(message)), ErrorCode(code) {}
  uint32_t ErrorCode;
};

class EOleSysError : public EHtException {
 public:
  EOleSysError(std::string message, HRESULT code) : EHtException(std::move(message)), ErrorCode(code) {}
  HRESULT ErrorCode;
};

HT_DECLARE_EXCEPTION(ENotSupportedException, EHtException)

// The system's text for an error code (Win32 code or HRESULT), without the
// trailing line break; empty when the system has none.
std::string HtSystemErrorText(uint32_t code);

// Raises EOSError with GetLastError() (a code of 0 still raises).
[[noreturn]] void HtRaiseLastOSError();
// Raises EOleSysError with the HRESULT.
[[noreturn]] void HtRaiseOleError(HRESULT hr);
// Raises EOleSysError when hr is a failure; returns hr otherwise.
inline HRESULT HtOleCheck(HRESULT hr) {
  if (FAILED(hr)) HtRaiseOleError(hr);
  return hr;
}

}  // namespace ht
