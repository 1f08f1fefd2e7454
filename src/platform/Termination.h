#pragma once
// The system's requests that the program end: SIGTERM and SIGINT on POSIX (what logging out, a
// service manager or Ctrl+C send), the console's Ctrl+C, close and log-off events on Windows. While
// a TerminationWatch lives, such a request calls its function instead of ending the process at
// once, so the program can leave the way it does when its window is closed.
//
// Thread safety: the function runs on a thread of the watch's own (POSIX) or the system's (Windows);
// one watch at a time per process.

#include <functional>
#include <memory>

namespace kelvarin::platform {

class TerminationWatch {
 public:
  explicit TerminationWatch(std::function<void()> on_request);
  // Gives the requests their usual effect back.
  ~TerminationWatch();
  TerminationWatch(const TerminationWatch&) = delete;
  TerminationWatch& operator=(const TerminationWatch&) = delete;

  struct State;

 private:
  std::unique_ptr<State> m_state;
};

}  // namespace kelvarin::platform
