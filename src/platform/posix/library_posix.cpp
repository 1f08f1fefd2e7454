#include "platform/PlatformDetail.h"

#include <dlfcn.h>

namespace kelvarin::platform {

namespace {
std::string last_dl_error(const char* fallback) {
  const char* text = ::dlerror();
  return text ? std::string(text) : std::string(fallback);
}
}  // namespace

Result<std::unique_ptr<RuntimeLibrary>> RuntimeLibrary::open(const fs::path& name) {
  if (!is_loadable_library_name(name))
    return Error("only a bare library name or an absolute path is loaded");
  ::dlerror();
  // A name without a slash goes through the dynamic linker's search, which never looks in the
  // current folder; an absolute path is opened as it is.
  void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return Error(last_dl_error("dlopen failed"));
  return std::unique_ptr<RuntimeLibrary>(new RuntimeLibrary(handle));
}

RuntimeLibrary::~RuntimeLibrary() {
  if (m_handle && !m_keep) ::dlclose(m_handle);
}

Result<void*> RuntimeLibrary::symbol(const char* name) const {
  ::dlerror();
  void* address = ::dlsym(m_handle, name);
  if (!address) return Error(last_dl_error("dlsym failed"));
  return address;
}

}  // namespace kelvarin::platform
