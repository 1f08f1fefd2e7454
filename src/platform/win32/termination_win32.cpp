/*
 * Turns console events such as Ctrl+C, closing, logoff and shutdown into a call of the callback
 * held by the current TerminationWatch, which the handler finds through a global pointer guarded
 * by a mutex.
 */
#include "platform/Termination.h"

#include <windows.h>

#include <atomic>
#include <mutex>

namespace kelvarin::platform {

namespace {

std::mutex g_mutex;
std::function<void()>* g_on_request = nullptr;

BOOL WINAPI on_console_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: {
      // Held during the callback, so the destructor waits for it; the callback must therefore not
      // destroy the watch.
      std::lock_guard lock(g_mutex);
      if (!g_on_request) return FALSE;
      (*g_on_request)();
      return TRUE;
    }
    default: return FALSE;
  }
}

}  // namespace

struct TerminationWatch::State {
  std::function<void()> on_request;
};

TerminationWatch::TerminationWatch(std::function<void()> on_request) : m_state(std::make_unique<State>()) {
  m_state->on_request = std::move(on_request);
  std::lock_guard lock(g_mutex);
  g_on_request = &m_state->on_request;
  ::SetConsoleCtrlHandler(on_console_event, TRUE);
}

TerminationWatch::~TerminationWatch() {
  ::SetConsoleCtrlHandler(on_console_event, FALSE);
  std::lock_guard lock(g_mutex);
  g_on_request = nullptr;
}

}  // namespace kelvarin::platform
