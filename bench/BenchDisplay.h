#pragma once
// An X server of the benchmark's own (Xvfb, 1920x1080), started once on the first free display
// from :90 on and ended with the benchmark program; `display` is empty when none could start.
//
// A display is taken while the server named in its lock file runs: a server that was killed leaves
// its lock file and socket behind, which the next server on that display replaces. The server is
// ready once its lock file names it and its socket takes a connection (two benchmark programs
// starting at once may both try a display), and it is ended with a signal it cleans up after.

#include "platform/Platform.h"

#include <fmt/format.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace kelvarin::bench {

struct XServer {
  std::unique_ptr<platform::Process> process;
  std::string display;

  XServer() {
    using namespace std::chrono_literals;
    for (int n = 90; n < 110 && !process; ++n) {
      if (taken(n)) continue;
      platform::SpawnOptions opts;
      opts.program = "Xvfb";
      opts.args = {fmt::format(":{}", n), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"};
      auto started = platform::spawn_process(opts);
      if (!started) continue;
      bool ready = false;
      const long pid = static_cast<long>((*started)->pid());
      for (int i = 0; i < 500 && !ready && !(*started)->wait_for(0ms); ++i) {
        ready = lock_pid(n) == pid && answers(n);
        if (!ready) std::this_thread::sleep_for(10ms);
      }
      if (!ready) continue;  // another server came first, or this one did not start: it is ended
      process = std::move(started).value();
      display = fmt::format(":{}", n);
    }
  }

  ~XServer() {
    using namespace std::chrono_literals;
    if (!process) return;
    ::kill(static_cast<pid_t>(process->pid()), SIGTERM);
    (void)process->wait_for(10s);
  }

 private:
  // The process named in the display's lock file: 0 without one, -1 when it names none.
  static long lock_pid(int n) {
    std::ifstream lock(fmt::format("/tmp/.X{}-lock", n));
    if (!lock) return 0;
    long pid = -1;
    lock >> pid;
    return pid > 0 ? pid : -1;
  }

  static bool taken(int n) {
    const long pid = lock_pid(n);
    if (pid == 0) return std::filesystem::exists(fmt::format("/tmp/.X11-unix/X{}", n));
    return pid < 0 || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
  }

  static bool answers(int n) {
    const std::string path = fmt::format("/tmp/.X11-unix/X{}", n);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return connected;
  }
};

inline XServer& x_server() {
  static XServer server;
  return server;
}

}  // namespace kelvarin::bench
