// Showing a file in Explorer with it selected, through the shell's item-id interface: the path is
// handed over as a path, never as part of a command line.
#include "platform/Platform.h"
#include "platform/win32/WinUtil.h"

#include <objbase.h>
#include <shlobj.h>

namespace kelvarin::platform {

Status show_in_file_manager(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return Error(fmt::format("show in folder: not a file: {}", path_to_utf8(file)));
  fs::path absolute = fs::absolute(file, ec).lexically_normal();
  if (ec) return Error(fmt::format("show in folder: {}", ec.message()));

  HRESULT co = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  PIDLIST_ABSOLUTE item = nullptr;
  HRESULT hr = ::SHParseDisplayName(absolute.wstring().c_str(), nullptr, &item, 0, nullptr);
  if (SUCCEEDED(hr)) {
    hr = ::SHOpenFolderAndSelectItems(item, 0, nullptr, 0);
    ::CoTaskMemFree(item);
  }
  if (SUCCEEDED(co)) ::CoUninitialize();
  if (FAILED(hr)) return win::win_error("show in folder", static_cast<DWORD>(hr));
  return {};
}

}  // namespace kelvarin::platform
