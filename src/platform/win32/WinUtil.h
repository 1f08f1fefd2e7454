#pragma once
// Text conversion and error messages for the Windows implementation; not for use outside win32/.

#include "core/Result.h"

#include <windows.h>

#include <string>
#include <string_view>

namespace kelvarin::platform::win {

// UTF-8 to UTF-16. Fails on bytes that are not UTF-8, so nothing is silently replaced.
inline Result<std::wstring> to_wide(std::string_view utf8) {
  if (utf8.empty()) return std::wstring();
  int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (n <= 0) return Error("text is not valid UTF-8");
  std::wstring out(static_cast<size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

// UTF-16 to UTF-8 (an unpaired surrogate becomes U+FFFD).
inline std::string to_utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// The system's text for an error code (a Win32 error or an HRESULT).
inline std::string error_text(DWORD code) {
  wchar_t* buf = nullptr;
  DWORD n =
      ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::wstring text = n > 0 && buf ? std::wstring(buf, n) : std::wstring();
  if (buf) ::LocalFree(buf);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' || text.back() == L'.'))
    text.pop_back();
  if (text.empty()) return fmt::format("error {:#x}", code);
  return to_utf8(text);
}

// "what: <system text>" for the given code, by default the calling thread's last error.
inline Error win_error(std::string what, DWORD code = ::GetLastError()) {
  Error cause(error_text(code));
  if (code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL)
    cause = Error("the disk is full", std::move(cause));  // kDiskFull
  return Error(std::move(what), std::move(cause));
}

}  // namespace kelvarin::platform::win
