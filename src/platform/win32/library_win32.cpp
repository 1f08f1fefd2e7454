#include "platform/PlatformDetail.h"
#include "platform/win32/WinUtil.h"

namespace kelvarin::platform {

namespace {

// Runs the load with the system's error dialogs (a missing dependency, a bad image) turned off for
// this thread, and puts the thread's previous mode back afterwards.
HMODULE load_quietly(const std::wstring& wide, DWORD flags, DWORD& error) {
  DWORD previous = 0;
  bool changed = ::SetThreadErrorMode(SEM_FAILCRITICALERRORS, &previous) != 0;
  HMODULE module = ::LoadLibraryExW(wide.c_str(), nullptr, flags);
  error = module ? 0 : ::GetLastError();
  if (changed) ::SetThreadErrorMode(previous, nullptr);
  return module;
}

}  // namespace

Result<std::unique_ptr<RuntimeLibrary>> RuntimeLibrary::open(const fs::path& name) {
  if (!is_loadable_library_name(name))
    return Error("only a bare library name or an absolute path is loaded");
  // Never the current folder or PATH: a bare name is looked up beside the program and in System32;
  // an absolute path may also pull its own dependencies from its folder.
  DWORD flags = LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;
  if (name.is_absolute()) flags |= LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR;
  DWORD error = 0;
  HMODULE module = load_quietly(name.wstring(), flags, error);
  if (!module)
    return Error(error ? "LoadLibraryExW failed" : "LoadLibraryExW failed, but system did not report the error");
  return std::unique_ptr<RuntimeLibrary>(new RuntimeLibrary(reinterpret_cast<void*>(module)));
}

RuntimeLibrary::~RuntimeLibrary() {
  if (m_handle && !m_keep) ::FreeLibrary(reinterpret_cast<HMODULE>(m_handle));
}

Result<void*> RuntimeLibrary::symbol(const char* name) const {
  ::SetLastError(0);
  FARPROC address = ::GetProcAddress(reinterpret_cast<HMODULE>(m_handle), name);
  if (!address)
    return Error(::GetLastError() ? "GetProcAddress failed" : "GetProcAddress failed, but system did not report the error");
  return reinterpret_cast<void*>(address);
}

namespace detail {

void apply_thread_keep_awake(KeepAwake what) {
  EXECUTION_STATE state = ES_CONTINUOUS;
  if (what == KeepAwake::System) state |= ES_SYSTEM_REQUIRED;
  if (what == KeepAwake::SystemAndDisplay) state |= ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED;
  ::SetThreadExecutionState(state);
}

}  // namespace detail

}  // namespace kelvarin::platform
