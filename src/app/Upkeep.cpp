/*
 * Runs desktop upkeep jobs on one detached thread that shares ownership of its state with the
 * Upkeep object. Public calls put a request into a slot under the mutex and signal the worker,
 * which empties the slot and runs the job with the mutex released. The same condition variable
 * reports back when the worker goes idle, which wait_idle() and the destructor wait for.
 */
#include "app/Upkeep.h"

#include "core/Version.h"
#include "platform/Platform.h"
#include "store/Store.h"

#include <fmt/format.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace kelvarin::app {

namespace fs = std::filesystem;

// The mutex guards the slots and flags; `actions` is filled before the thread starts and is then
// read without it.
struct Upkeep::State {
  UpkeepActions actions;
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<fs::path> scheme;
  std::optional<ShortcutRequest> shortcuts;
  bool busy = false;
  bool stopped = false;

  void run_shortcuts(const ShortcutRequest& request) {
    const std::string exe = platform::path_to_utf8(request.exe);
    auto mtime = platform::file_mtime_unix(request.exe);
    // An unreadable or non-positive modification time counts as 0, so the stamp can still be
    // compared.
    const std::string stamp = shortcut_stamp(exe, request.preset_rgb, kAppVersion, mtime && *mtime > 0 ? *mtime : 0);
    if (actions.read_stamp() == stamp) return;
    // A failed update leaves the old stamp, so the next request tries again.
    if (actions.update_icons(request.exe, request.icon)) actions.write_stamp(stamp);
  }

  void loop() {
    std::unique_lock lock(mutex);
    for (;;) {
      // If a request already waits, wait() returns without releasing the mutex, so no waiter sees
      // `busy` false between two jobs.
      busy = false;
      changed.notify_all();
      changed.wait(lock, [&] { return stopped || scheme || shortcuts; });
      if (stopped) return;
      busy = true;
      // Emptying the slot before unlocking lets a request that arrives during the job wait there
      // for the next round.
      if (auto exe = std::exchange(scheme, std::nullopt)) {
        lock.unlock();
        (void)actions.register_scheme(*exe);  // failures are silent; the next start tries again
        lock.lock();
      } else if (auto request = std::exchange(shortcuts, std::nullopt)) {
        lock.unlock();
        run_shortcuts(*request);
        lock.lock();
      }
    }
  }
};

std::string shortcut_stamp(std::string_view exe, uint32_t preset_rgb, std::string_view version, int64_t mtime) {
  // The mask drops the top byte: 0xFF00A0C8 gives "00a0c8".
  return fmt::format("{}|{:06x}|{}|{}", exe, preset_rgb & 0xFFFFFF, version, mtime);
}

UpkeepActions platform_upkeep_actions(Store& store) {
  return {
      [](const fs::path& exe) { return platform::register_url_scheme(exe); },
      [](const fs::path& exe, const platform::ShortcutIcon& icon) {
        return platform::update_shortcut_icons(exe, icon);
      },
      [&store] { return store.kv_get("shortcut_icon"); },
      [&store](const std::string& stamp) {
        (void)report_if_failed("kv_set", store.kv_set("shortcut_icon", stamp));  // a failure is logged
      },
  };
}

Upkeep::Upkeep(UpkeepActions actions) : m_state(std::make_shared<State>()) {
  m_state->actions = std::move(actions);
  m_state->busy = true;  // until the worker waits for its first job
  std::thread([state = m_state] { state->loop(); }).detach();
}

Upkeep::~Upkeep() {
  std::unique_lock lock(m_state->mutex);
  m_state->stopped = true;
  m_state->scheme.reset();
  m_state->shortcuts.reset();
  m_state->changed.notify_all();
  // A job still running writes its stamp into the store; the thread itself stays detached, so a
  // job that hangs (a shell that never returns) cannot hold up the end of the program for long.
  m_state->changed.wait_for(lock, kStopWait, [&] { return !m_state->busy; });
}

void Upkeep::register_scheme(fs::path exe) {
  std::lock_guard lock(m_state->mutex);
  m_state->scheme = std::move(exe);
  // Worker and idle waiters share this condition variable, so waking just one could miss the
  // worker.
  m_state->changed.notify_all();
}

void Upkeep::update_shortcuts(ShortcutRequest request) {
  std::lock_guard lock(m_state->mutex);
  m_state->shortcuts = std::move(request);
  m_state->changed.notify_all();
}

void Upkeep::wait_idle() {
  std::unique_lock lock(m_state->mutex);
  m_state->changed.wait(lock, [&] { return !m_state->busy && !m_state->scheme && !m_state->shortcuts; });
}

}  // namespace kelvarin::app
