#pragma once
// Upkeep of the program's place in the desktop, after the main window is open: the kelvarin: link
// registration and the icons of the user's shortcuts, which follow the accent colour. Both run on
// one worker thread, one job at a time, so they never race over the same files.
//
// The shortcut job is skipped when the key/value row "shortcut_icon" already holds its stamp
// (executable path | preset colour | version | executable's modification time) and stores the stamp
// only after a successful run. Requests that come while a job runs wait in one slot, and a newer
// request replaces a waiting one: after two quick accent changes only the last preset is applied,
// and the stamp always names the preset that was applied last.
//
// Thread safety: every member may be called from any thread. The worker outlives this object until
// its current job is done; waiting requests are then dropped.

#include "core/Result.h"
#include "platform/Launcher.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kelvarin {
class Store;
}

namespace kelvarin::app {

// The stamp of a shortcut run: the four fields joined by "|", the preset as six lowercase hex digits.
std::string shortcut_stamp(std::string_view exe, uint32_t preset_rgb, std::string_view version, int64_t mtime);

// What the jobs do; the program passes the platform's operations and the store's key/value row.
struct UpkeepActions {
  std::function<Status(const std::filesystem::path& exe)> register_scheme;
  std::function<Status(const std::filesystem::path& exe, const platform::ShortcutIcon& icon)> update_icons;
  std::function<std::optional<std::string>()> read_stamp;
  std::function<void(const std::string& stamp)> write_stamp;
};

// The real operations: the platform's registration and shortcut update, the stamp in `store`'s row
// "shortcut_icon" (the store must outlive the jobs).
UpkeepActions platform_upkeep_actions(Store& store);

struct ShortcutRequest {
  std::filesystem::path exe;
  uint32_t preset_rgb = 0;
  platform::ShortcutIcon icon;
};

class Upkeep {
 public:
  explicit Upkeep(UpkeepActions actions);
  // Drops the jobs that wait and lets the running one end (its store write lands before the
  // program folds the store's log at exit), waiting at most `kStopWait` for it.
  ~Upkeep();
  static constexpr std::chrono::seconds kStopWait{5};
  Upkeep(const Upkeep&) = delete;
  Upkeep& operator=(const Upkeep&) = delete;

  // Registers the link scheme for `exe` (runs before a waiting shortcut job).
  void register_scheme(std::filesystem::path exe);
  // Brings the shortcuts' icons in step; replaces a request that still waits.
  void update_shortcuts(ShortcutRequest request);

  // Blocks until no job runs or waits (tests).
  void wait_idle();

 private:
  struct State;
  std::shared_ptr<State> m_state;
};

}  // namespace kelvarin::app
