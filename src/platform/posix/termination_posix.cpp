/*
 * Turns SIGTERM and SIGINT into a callback on an ordinary thread. The signal handler only writes a
 * byte to a pipe, whose write end it finds in a global; the watch's thread polls that pipe and
 * runs the callback. The destructor puts the old signal actions back, wakes the thread through a
 * second pipe and joins it before closing the descriptors.
 */
#include "platform/Termination.h"

#include "platform/Platform.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace kelvarin::platform {

namespace {

// The write end of the watch's pipe, for the signal handler; -1 without a watch.
volatile sig_atomic_t g_request_fd = -1;

void on_signal(int) {
  // The write may change errno under the code the signal interrupted.
  const int saved = errno;
  const int fd = g_request_fd;
  if (fd >= 0) {
    const char byte = 1;
    (void)::write(fd, &byte, 1);
  }
  errno = saved;
}

}  // namespace

struct TerminationWatch::State {
  std::function<void()> on_request;
  int requests[2] = {-1, -1};  // written by the handler
  int stop[2] = {-1, -1};      // written by the destructor
  struct sigaction old_term {
  }, old_int{};
  std::thread thread;
};

TerminationWatch::TerminationWatch(std::function<void()> on_request) : m_state(std::make_unique<State>()) {
  State& s = *m_state;
  s.on_request = std::move(on_request);
  // Non-blocking, so a full pipe can't stall the handler and the read loop below ends once the
  // pipe is empty. If either pipe fails, no thread starts and no handler is installed.
  if (::pipe2(s.requests, O_CLOEXEC | O_NONBLOCK) != 0 || ::pipe2(s.stop, O_CLOEXEC) != 0) return;
  s.thread = std::thread([&s] {
    set_current_thread_name("termination");
    for (;;) {
      pollfd fds[2] = {{s.requests[0], POLLIN, 0}, {s.stop[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      // Stop wins over a request that arrives with it.
      if (fds[1].revents) return;
      char buf[64];
      // Signals that pile up before this drain lead to one call.
      bool asked = false;
      while (::read(s.requests[0], buf, sizeof buf) > 0) asked = true;
      if (asked && s.on_request) s.on_request();
    }
  });
  // Set before the handlers go in, so the first signal finds the pipe.
  g_request_fd = s.requests[1];
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, &s.old_term);
  ::sigaction(SIGINT, &action, &s.old_int);
}

TerminationWatch::~TerminationWatch() {
  State& s = *m_state;
  if (s.thread.joinable()) {
    ::sigaction(SIGTERM, &s.old_term, nullptr);
    ::sigaction(SIGINT, &s.old_int, nullptr);
    g_request_fd = -1;
    const char byte = 1;
    (void)::write(s.stop[1], &byte, 1);
    s.thread.join();
  }
  for (int fd : {s.requests[0], s.requests[1], s.stop[0], s.stop[1]})
    if (fd >= 0) ::close(fd);
}

}  // namespace kelvarin::platform
