#include "platform/PlatformDetail.h"

namespace kelvarin::platform {

bool is_loadable_library_name(const fs::path& name) {
  if (name.empty()) return false;
  if (name.is_absolute()) return true;
  // A bare file name: nothing but the name itself, and not one of the folder shorthands.
  return !name.has_parent_path() && !name.has_root_path() && name != "." && name != "..";
}

namespace {
thread_local KeepAwake t_keep_awake = KeepAwake::Nothing;
}

void set_thread_keep_awake(KeepAwake what) {
  t_keep_awake = what;
  detail::apply_thread_keep_awake(what);
}

KeepAwake thread_keep_awake() { return t_keep_awake; }

}  // namespace kelvarin::platform
