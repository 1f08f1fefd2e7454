#pragma once
// An X server of the benchmark's own (Xvfb, 1920x1080), started once on the first free display
// from :90 on and ended with the benchmark program; `display` is empty when none could start.

#include "platform/Platform.h"

#include <fmt/format.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace kelvarin::bench {

struct XServer {
  std::unique_ptr<platform::Process> process;
  std::string display;

  XServer() {
    using namespace std::chrono_literals;
    namespace fs = std::filesystem;
    for (int n = 90; n < 110 && !process; ++n) {
      if (fs::exists(fmt::format("/tmp/.X11-unix/X{}", n)) || fs::exists(fmt::format("/tmp/.X{}-lock", n))) continue;
      platform::SpawnOptions opts;
      opts.program = "Xvfb";
      opts.args = {fmt::format(":{}", n), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"};
      auto started = platform::spawn_process(opts);
      if (!started) continue;
      for (int i = 0; i < 500 && !fs::exists(fmt::format("/tmp/.X11-unix/X{}", n)); ++i)
        std::this_thread::sleep_for(10ms);
      process = std::move(started).value();
      display = fmt::format(":{}", n);
    }
  }
};

inline XServer& x_server() {
  static XServer server;
  return server;
}

}  // namespace kelvarin::bench
