#pragma once
// The id of a process that has ended (for records naming a dead process), and whether a stand-in
// program and the program it started are gone. POSIX, header-only.

#include "TempDir.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <thread>

namespace kelvarin::test {

// Starts `true`, waits for its end and returns its id; 0 when it could not be started.
inline uint32_t ended_process_id() {
  platform::SpawnOptions opts;
  opts.program = "true";
  auto child = platform::spawn_process(opts);
  EXPECT_TRUE(child.ok());
  if (!child) return 0;
  const uint32_t pid = (*child)->pid();
  (*child)->wait();
  child->reset();
  EXPECT_FALSE(platform::process_alive(pid));
  return pid;
}

// A stand-in script that started a child wrote "<its pid> <the child's pid>" into `pids` (`echo $$ $!`):
// whether both have ended, within a bounded wait for the system to reap them.
inline ::testing::AssertionResult script_and_child_ended(const std::filesystem::path& pids) {
  std::istringstream in(read_text(pids));
  int shell = 0, child = 0;
  in >> shell >> child;
  if (shell <= 0 || child <= 0) return ::testing::AssertionFailure() << "no pids in " << pids;
  for (int i = 0; i < 200 && (::kill(child, 0) == 0 || ::kill(shell, 0) == 0); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (::kill(shell, 0) == 0) return ::testing::AssertionFailure() << "the script " << shell << " still runs";
  if (::kill(child, 0) == 0) return ::testing::AssertionFailure() << "its child " << child << " still runs";
  return ::testing::AssertionSuccess();
}

}  // namespace kelvarin::test
