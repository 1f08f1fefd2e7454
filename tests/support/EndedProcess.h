#pragma once
// The id of a process that has ended (for records naming a dead process). POSIX, header-only.

#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <cstdint>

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

}  // namespace kelvarin::test
