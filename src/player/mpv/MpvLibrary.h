#pragma once
// The player library (libmpv), loaded the first time an engine needs it and kept for the life of
// the process. Only the library's types come from its headers: the program is never linked
// against it, and every call goes through the entry points held here.
//
// Thread safety: mpv_library() may be called from any thread; concurrent first callers wait for the
// one load attempt, later calls return its outcome at once. The outcome never changes.

#include "core/Result.h"

#include <mpv/client.h>
#include <mpv/render.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin::platform {
class RuntimeLibrary;
}

namespace kelvarin::player {

// The 19 entry points, in the order they are looked up.
struct MpvLibrary {
  decltype(&::mpv_create) create = nullptr;
  decltype(&::mpv_initialize) initialize = nullptr;
  decltype(&::mpv_terminate_destroy) terminate_destroy = nullptr;
  decltype(&::mpv_set_option_string) set_option_string = nullptr;
  decltype(&::mpv_set_property_string) set_property_string = nullptr;
  decltype(&::mpv_set_property) set_property = nullptr;
  decltype(&::mpv_get_property) get_property = nullptr;
  decltype(&::mpv_command) command = nullptr;
  decltype(&::mpv_command_async) command_async = nullptr;
  decltype(&::mpv_observe_property) observe_property = nullptr;
  decltype(&::mpv_wait_event) wait_event = nullptr;
  decltype(&::mpv_wakeup) wakeup = nullptr;
  decltype(&::mpv_free) free = nullptr;
  decltype(&::mpv_error_string) error_string = nullptr;
  decltype(&::mpv_render_context_create) render_context_create = nullptr;
  decltype(&::mpv_render_context_set_update_callback) render_context_set_update_callback = nullptr;
  decltype(&::mpv_render_context_update) render_context_update = nullptr;
  decltype(&::mpv_render_context_render) render_context_render = nullptr;
  decltype(&::mpv_render_context_free) render_context_free = nullptr;
};

// The process's library, or the one-line reason it could not be loaded. The first call loads it
// (after the Vulkan loader preload); there is no retry.
Result<const MpvLibrary*> mpv_library();

// The library's text for an error code; the code in decimal when the library is not loaded.
std::string mpv_error_text(int code);

// Where the library is looked for, in order: "libmpv-2.dll" and "mpv-2.dll" beside the program,
// the development copy when the build names one, then the bare names left to the system's search.
std::vector<std::filesystem::path> mpv_library_candidates(const std::filesystem::path& executable,
                                                          const std::optional<std::filesystem::path>& dev_copy);

using LibraryOpener =
    std::function<Result<std::unique_ptr<platform::RuntimeLibrary>>(const std::filesystem::path&)>;

// Opens the first candidate that loads and resolves the entry points in it. Every failed
// candidate's message is "{path}: {reason}"; when all fail, the result is the message of the
// first absolute path that names an existing regular file (a library that is there but broken
// says more than "not found"), else the last message. A library without one of the entry points
// is released and fails with that lookup's reason; later candidates are not tried. A loaded
// library stays loaded for good.
Result<MpvLibrary> load_mpv_library_from(const std::vector<std::filesystem::path>& candidates,
                                         const LibraryOpener& open);

// Loads a Vulkan loader shipped beside the program ("vulkan/vulkan-1.dll", or the development copy)
// when the system has none in %SystemRoot%\System32. At most once per process; silent.
void preload_vulkan_loader();

}  // namespace kelvarin::player
