#pragma once
// Real processes of the built program for the tests: offscreen, with their own data folder and
// desktop folders, no session bus and the timing marks on (the tests read the error stream).
// "No session bus" is an address that refuses at once: without any address libdbus (which SDL's
// sound output asks while libmpv looks for a sound device) forks to launch a bus, and in a
// sanitized build the forked child can hang for good on an allocator lock another thread held at
// the fork, so the video would never get past opening its sound output.

#include "TempDir.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace kelvarin {

using Env = std::vector<std::pair<std::string, std::string>>;

// The environment of every start, and `extra` on top (KELVARIN_ENDPOINTS, ...).
inline Env program_env(const test::TempDir& dir, const Env& extra = {}) {
  Env env = {{"KELVARIN_DATA_DIR", (dir / "data").string()},
             {"KELVARIN_PERF", ""},
             {"QT_QPA_PLATFORM", "offscreen"},
             {"HOME", (dir / "home").string()},
             {"XDG_DATA_HOME", (dir / "home/share").string()},
             {"XDG_CONFIG_HOME", (dir / "home/config").string()},
             {"XDG_RUNTIME_DIR", dir.path().string()},
             {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir / "no-bus").string()}};
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// A running program whose error stream is collected.
class RunningProgram {
 public:
  explicit RunningProgram(const test::TempDir& dir, std::vector<std::string> args = {}, const Env& extra = {}) {
    platform::SpawnOptions opts;
    opts.program = KELVARIN_PROGRAM;
    opts.args = std::move(args);
    opts.env = program_env(dir, extra);
    auto proc = platform::spawn_process(opts, {}, [this](std::string_view chunk) {
      std::lock_guard lock(m_mutex);
      m_err.append(chunk);
      m_changed.notify_all();
    });
    EXPECT_TRUE(proc.ok()) << (proc.ok() ? "" : proc.error().to_string());
    if (proc) m_process = std::move(proc).value();
  }

  // Waits until the error stream holds `text` (60 s at most).
  bool shows(const std::string& text) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_err.find(text) != std::string::npos; });
  }
  std::string err() {
    std::lock_guard lock(m_mutex);
    return m_err;
  }
  uint32_t pid() const { return m_process ? m_process->pid() : 0; }
  // Sends the signal and waits for the end (60 s at most): the exit code, negative for a signal that
  // ended it; none when it still runs.
  // A program that has drawn its first frame is ended once its player's engine, made on a worker
  // after that frame, is there: ended while libmpv starts, it would leave that start unfinished.
  std::optional<int> end_by(int signal) {
    if (!m_process) return std::nullopt;
    if (err().find("ms  first frame\n") != std::string::npos) (void)shows("ms  player engine");
    ::kill(static_cast<pid_t>(m_process->pid()), signal);
    return m_process->wait_for(std::chrono::seconds(60));
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::string m_err;
  std::unique_ptr<platform::Process> m_process;  // ended with the test
};

// A later start with a link; its exit status.
inline int second_start(const test::TempDir& dir, std::vector<std::string> args, const Env& extra = {}) {
  platform::SpawnOptions opts;
  opts.program = KELVARIN_PROGRAM;
  opts.args = std::move(args);
  opts.env = program_env(dir, extra);
  auto out = platform::run_process(opts, std::chrono::seconds(60));
  EXPECT_TRUE(out.ok()) << (out.ok() ? "" : out.error().to_string());
  if (out && out->err.find("first frame") != std::string::npos) ADD_FAILURE() << "the later start opened a window";
  return out ? out->exit_code : -1;
}

}  // namespace kelvarin
