// The desktop's colour scheme on Windows: AppsUseLightTheme under the current user's
// Themes\Personalize key, followed through the registry's change notification.
#include "platform/Appearance.h"

#include "platform/Socket.h"

#include <windows.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace kelvarin::platform {

namespace {

constexpr const wchar_t* kPersonalize = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

}  // namespace

// A missing or unreadable value counts as light.
bool system_prefers_dark() {
  DWORD value = 1;
  DWORD size = sizeof value;
  if (::RegGetValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size) !=
      ERROR_SUCCESS)
    return false;
  return value == 0;
}

// Shared by the watcher and its detached thread; whichever lets go last frees it, so the stop
// event stays open while the thread can still wait on it.
struct AppearanceWatcher::State {
  std::function<void(bool)> on_change;
  HANDLE stop = nullptr;
  std::mutex callback;
  std::atomic<bool> stopped{false};

  ~State() {
    if (stop) ::CloseHandle(stop);
  }

  void run() {
    set_current_thread_name("appearance");
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, kPersonalize, 0, KEY_NOTIFY | KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
      return;
    // Auto-reset: the wait that sees a change also clears it for the next round.
    HANDLE changed = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    bool last = system_prefers_dark();
    while (changed && !stopped) {
      // One registration reports one change, so each round registers again before it waits.
      if (::RegNotifyChangeKeyValue(key, FALSE, REG_NOTIFY_CHANGE_LAST_SET, changed, TRUE) != ERROR_SUCCESS) break;
      HANDLE waits[] = {changed, stop};
      // The stop event, or a failed wait, ends the loop.
      if (::WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) break;
      bool dark = system_prefers_dark();
      if (dark == last) continue;  // another value of the key changed
      last = dark;
      std::lock_guard lock(callback);
      // Tested again under the lock, because the watcher may have been destroyed since the wait
      // returned.
      if (!stopped) on_change(dark);
    }
    if (changed) ::CloseHandle(changed);
    ::RegCloseKey(key);
  }
};

AppearanceWatcher::AppearanceWatcher(std::function<void(bool dark)> on_change) : m_state(std::make_shared<State>()) {
  m_state->on_change = std::move(on_change);
  // Manual-reset, so it stays set however late the thread gets to wait on it.
  m_state->stop = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!m_state->stop) return;
  std::thread([state = m_state] { state->run(); }).detach();
}

// Waits for a running callback but not for the thread; once this returns, no callback starts. The
// callback must not destroy its own watcher, since it runs with this mutex held.
AppearanceWatcher::~AppearanceWatcher() {
  std::lock_guard lock(m_state->callback);
  m_state->stopped = true;
  if (m_state->stop) ::SetEvent(m_state->stop);
}

}  // namespace kelvarin::platform
