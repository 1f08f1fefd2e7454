// Opening links and files with their default program, and DPAPI for secrets, on Windows.
#include "platform/PlatformDetail.h"
#include "platform/win32/WinUtil.h"

#include "core/Crypto.h"

#include <objbase.h>
#include <shellapi.h>
#include <wincrypt.h>
#include <dpapi.h>

namespace kelvarin::platform {

Status open_external(std::string_view link_or_path) {
  // Rejects unsuitable targets before anything reaches the shell, and decides whether the text is
  // a link or a path.
  KEL_TRY(auto target, detail::check_external_target(link_or_path));
  std::wstring what;
  if (target.is_link) {
    KEL_TRY(auto w, win::to_wide(target.link));
    what = std::move(w);
  } else {
    what = target.path.wstring();
  }
  // The shell may use COM for the hand-off; callers come from any thread.
  HRESULT co = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  auto result = reinterpret_cast<INT_PTR>(::ShellExecuteW(nullptr, L"open", what.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // Read before CoUninitialize, which may overwrite the thread's last error.
  DWORD err = ::GetLastError();
  // Only a successful initialization is balanced, including the case where COM was already set up
  // in this mode; on a thread with another mode the call fails and must not be undone.
  if (SUCCEEDED(co)) ::CoUninitialize();
  // ShellExecuteW signals success with a value above 32; it is not a real handle.
  if (result <= 32) return win::win_error("open with the default program", err);
  return {};
}

// Returns the DPAPI prefix followed by base64, so the result is plain text and unprotect can tell
// its kind. Forbidding UI makes the call fail instead of prompting.
Result<std::string> DataProtector::protect(std::string_view secret) {
  DATA_BLOB in{static_cast<DWORD>(secret.size()), reinterpret_cast<BYTE*>(const_cast<char*>(secret.data()))};
  DATA_BLOB out{};
  if (!::CryptProtectData(&in, L"Kelvarin", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
    return win::win_error("protect");
  std::string stored = std::string(detail::kDpapiPrefix) +
                       base64_encode(std::string_view(reinterpret_cast<const char*>(out.pbData), out.cbData));
  ::LocalFree(out.pbData);
  return stored;
}

// The prefix decides the way back: local values go to unprotect_local, DPAPI values are decoded
// here, others are refused.
Result<std::string> DataProtector::unprotect(std::string_view stored) {
  if (stored.substr(0, detail::kLocalPrefix.size()) == detail::kLocalPrefix) return detail::unprotect_local(stored);
  if (stored.substr(0, detail::kDpapiPrefix.size()) != detail::kDpapiPrefix)
    return Error("unprotect: not a protected value");
  auto bytes = base64_decode(stored.substr(detail::kDpapiPrefix.size()));
  if (!bytes) return Error("unprotect: damaged stored value");
  DATA_BLOB in{static_cast<DWORD>(bytes->size()), reinterpret_cast<BYTE*>(bytes->data())};
  DATA_BLOB out{};
  if (!::CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
    return win::win_error("unprotect");
  std::string secret(reinterpret_cast<const char*>(out.pbData), out.cbData);
  ::SecureZeroMemory(out.pbData, out.cbData);
  ::LocalFree(out.pbData);
  return secret;
}

}  // namespace kelvarin::platform
