// The user's known folders on Windows.
#include "platform/Platform.h"
#include "platform/win32/WinUtil.h"

#include <initguid.h>
#include <knownfolders.h>
#include <shlobj.h>

namespace kelvarin::platform {

Result<fs::path> known_folder(KnownFolder folder) {
  const KNOWNFOLDERID* id = nullptr;
  switch (folder) {
    case KnownFolder::RoamingAppData: id = &FOLDERID_RoamingAppData; break;
    case KnownFolder::LocalAppData: id = &FOLDERID_LocalAppData; break;
    case KnownFolder::Downloads: id = &FOLDERID_Downloads; break;
    case KnownFolder::Documents: id = &FOLDERID_Documents; break;
    case KnownFolder::Pictures: id = &FOLDERID_Pictures; break;
  }
  if (id == nullptr) return Error("unknown folder kind");
  PWSTR raw = nullptr;
  HRESULT hr = ::SHGetKnownFolderPath(*id, KF_FLAG_DEFAULT, nullptr, &raw);
  if (FAILED(hr)) {
    ::CoTaskMemFree(raw);
    return win::win_error("find the user's folder", static_cast<DWORD>(hr));
  }
  // The path keeps the UTF-16 text as Windows gave it, so no character is lost on the way.
  fs::path path(raw);
  ::CoTaskMemFree(raw);
  return path;
}

}  // namespace kelvarin::platform
