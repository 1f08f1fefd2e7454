/*
 * Loads libmpv at run time and fills a table of function pointers from it. A call to mpv_library()
 * goes through loaded(), whose one-time initialiser preloads a Vulkan loader, builds the candidate
 * list from the executable's path and passes it to load_mpv_library_from, which opens the
 * candidates in turn and looks the entry points up with resolve_all. The preload comes first so
 * that a loader shipped beside the program is already in the process when a libmpv is opened. The
 * outcome, success or failure, sits in a function-local static that later callers share.
 */
#include "player/mpv/MpvLibrary.h"

#include "core/Utf8.h"
#include "platform/Platform.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <system_error>

namespace kelvarin::player {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> dev_mpv_copy() {
#ifdef KELVARIN_MPV_DEV_LIBRARY
  return fs::path(KELVARIN_MPV_DEV_LIBRARY);
#else
  return std::nullopt;
#endif
}

std::optional<fs::path> dev_vulkan_copy() {
#ifdef KELVARIN_VULKAN_DEV_LIBRARY
  return fs::path(KELVARIN_VULKAN_DEV_LIBRARY);
#else
  return std::nullopt;
#endif
}

// symlink_status does not follow links, so a link gives false even when its target is a regular
// file. A missing path or a failed query lands in ec instead of throwing, and gives false too.
bool is_regular_file_not_link(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() == fs::file_type::regular;
}

// Fn is deduced from the field passed in, so the cast takes the exact signature that libmpv's
// headers declare. The slot is written after the lookup has succeeded, so a failure leaves it
// null.
template <typename Fn>
Status resolve(const platform::RuntimeLibrary& lib, const char* name, Fn& slot) {
  KEL_TRY(void* address, lib.symbol(name));
  slot = reinterpret_cast<Fn>(address);
  return {};
}

// Stops at the first missing name and leaves the slots after it null, so a table from a failed
// call must not be used.
Status resolve_all(const platform::RuntimeLibrary& lib, MpvLibrary& out) {
  KEL_TRY_STATUS(resolve(lib, "mpv_create", out.create));
  KEL_TRY_STATUS(resolve(lib, "mpv_initialize", out.initialize));
  KEL_TRY_STATUS(resolve(lib, "mpv_terminate_destroy", out.terminate_destroy));
  KEL_TRY_STATUS(resolve(lib, "mpv_set_option_string", out.set_option_string));
  KEL_TRY_STATUS(resolve(lib, "mpv_set_property_string", out.set_property_string));
  KEL_TRY_STATUS(resolve(lib, "mpv_set_property", out.set_property));
  KEL_TRY_STATUS(resolve(lib, "mpv_get_property", out.get_property));
  KEL_TRY_STATUS(resolve(lib, "mpv_command", out.command));
  KEL_TRY_STATUS(resolve(lib, "mpv_command_async", out.command_async));
  KEL_TRY_STATUS(resolve(lib, "mpv_observe_property", out.observe_property));
  KEL_TRY_STATUS(resolve(lib, "mpv_wait_event", out.wait_event));
  KEL_TRY_STATUS(resolve(lib, "mpv_wakeup", out.wakeup));
  KEL_TRY_STATUS(resolve(lib, "mpv_free", out.free));
  KEL_TRY_STATUS(resolve(lib, "mpv_error_string", out.error_string));
  KEL_TRY_STATUS(resolve(lib, "mpv_render_context_create", out.render_context_create));
  KEL_TRY_STATUS(resolve(lib, "mpv_render_context_set_update_callback", out.render_context_set_update_callback));
  KEL_TRY_STATUS(resolve(lib, "mpv_render_context_update", out.render_context_update));
  KEL_TRY_STATUS(resolve(lib, "mpv_render_context_render", out.render_context_render));
  KEL_TRY_STATUS(resolve(lib, "mpv_render_context_free", out.render_context_free));
  return {};
}

const Result<MpvLibrary>& loaded() {
  // Allocated and not freed, so no destructor runs for it at exit, and pointers handed out by
  // mpv_library() stay valid while other statics are torn down.
  static const Result<MpvLibrary>* result = [] {
    preload_vulkan_loader();
    return new Result<MpvLibrary>(load_mpv_library_from(
        mpv_library_candidates(platform::executable_path(), dev_mpv_copy()),
        [](const fs::path& p) { return platform::RuntimeLibrary::open(p); }));
  }();
  return *result;
}

}  // namespace

std::vector<fs::path> mpv_library_candidates(const fs::path& executable, const std::optional<fs::path>& dev_copy) {
  std::vector<fs::path> out;
  // A bare program name such as "player" has no parent path; joining onto an empty parent would
  // give a bare library name here, ahead of the development copy.
  if (!executable.empty() && executable.has_parent_path()) {
    out.push_back(executable.parent_path() / "libmpv-2.dll");
    out.push_back(executable.parent_path() / "mpv-2.dll");
  }
  if (dev_copy) out.push_back(*dev_copy);
  for (const char* bare : {"libmpv-2.dll", "mpv-2.dll", "libmpv.so.2", "libmpv.so.1", "libmpv.so", "libmpv.2.dylib"})
    out.emplace_back(bare);
  return out;
}

Result<MpvLibrary> load_mpv_library_from(const std::vector<fs::path>& candidates, const LibraryOpener& open) {
  // This text is the result when the candidate list is empty.
  std::string error = "libmpv not found";
  std::optional<std::string> preferred;
  for (const auto& candidate : candidates) {
    auto lib = open(candidate);
    if (!lib.ok()) {
      error = platform::path_to_utf8(candidate) + ": " + lib.error().to_string();
      // Bare names are not absolute, so a failed system search cannot take this place, and neither
      // can a symbolic link.
      if (!preferred && candidate.is_absolute() && is_regular_file_not_link(candidate)) preferred = error;
      continue;
    }
    MpvLibrary out;
    if (auto resolved = resolve_all(**lib, out); !resolved.ok()) return std::move(resolved).error();
    (*lib)->keep_loaded();
    // lib is destroyed on return. keep_loaded() has to run before that, because the pointers in
    // out lead into the library's code.
    return out;
  }
  return Error(preferred ? *preferred : error);
}

Result<const MpvLibrary*> mpv_library() {
  const auto& lib = loaded();
  if (!lib.ok()) return lib.error();
  return &lib.value();
}

// May itself trigger the one load attempt, since it goes through mpv_library(). A null text from
// the library also falls back to the number, so -5 becomes "-5".
std::string mpv_error_text(int code) {
  auto lib = mpv_library();
  if (!lib.ok()) return std::to_string(code);
  const char* text = (*lib)->error_string(code);
  return text ? utf8_lossy(text) : std::to_string(code);
}

void preload_vulkan_loader() {
  static std::atomic<bool> done{false};
  // The first caller to swap the flag does the work. Others return at once, even while it is still
  // running, and a failed attempt is not repeated.
  if (done.exchange(true)) return;
  if (const char* root = std::getenv("SystemRoot")) {
    if (is_regular_file_not_link(fs::path(root) / "System32" / "vulkan-1.dll")) return;
  }
  fs::path exe = platform::executable_path();
  if (exe.empty() || !exe.has_parent_path()) return;
  std::vector<fs::path> candidates{exe.parent_path() / "vulkan" / "vulkan-1.dll"};
  if (auto dev = dev_vulkan_copy()) candidates.push_back(*dev);
  for (const auto& candidate : candidates) {
    std::error_code ec;
    // Unlike the System32 check, this follows links, so the copy may be a link to a regular file.
    // A missing candidate, or one that fails to open, gives way to the next.
    if (fs::status(candidate, ec).type() != fs::file_type::regular) continue;
    if (auto lib = platform::RuntimeLibrary::open(candidate); lib.ok()) {
      (*lib)->keep_loaded();
      return;
    }
  }
}

}  // namespace kelvarin::player
