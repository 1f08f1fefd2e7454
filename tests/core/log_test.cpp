// The log: records reach the installed sink with their level and category, debug records only
// while debug logging is on, and a scope puts the previous sink back.
#include "core/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvarin {
namespace {

// Owns its text, so records can be compared after the log call has returned. The defaulted == lets
// whole vectors be compared.
struct Collected {
  LogLevel level;
  std::string category, message;
  bool operator==(const Collected&) const = default;
};

class LogTest : public ::testing::Test {
 protected:
  // The debug switch lives outside the fixture, so a test that turns it on would otherwise affect
  // the tests that run after it.
  void TearDown() override { set_debug_logging(false); }

  std::vector<Collected> seen;
  // The sink captures this fixture. Each test holds it in a local ScopedLogSink, which is gone
  // before the fixture and its vector are destroyed.
  LogSink collect() {
    return [this](const LogRecord& r) { seen.push_back({r.level, std::string(r.category), std::string(r.message)}); };
  }
};

// Only one trailing line feed is removed: "main\n\n" arrives as "main\n", and the inner spacing
// stays.
TEST_F(LogTest, RecordsReachTheSinkWithoutTheirLineFeed) {
  ScopedLogSink sink(collect());
  log_error("store", "kelvarin: list_history: no such table\n");
  write_log(LogLevel::Warning, "proxy", "{} of {}", 3, "5");
  log_info("perf", "[startup]    1.0 ms  main\n\n");
  EXPECT_EQ(seen, (std::vector<Collected>{{LogLevel::Error, "store", "kelvarin: list_history: no such table"},
                                         {LogLevel::Warning, "proxy", "3 of 5"},
                                         {LogLevel::Info, "perf", "[startup]    1.0 ms  main\n"}}));
}

TEST_F(LogTest, DebugRecordsOnlyWhileDebugLoggingIsOn) {
  ScopedLogSink sink(collect());
  // Set explicitly so the result does not depend on the starting state. Both the formatting call
  // and the plain one must drop the record before it reaches the sink.
  set_debug_logging(false);
  write_log(LogLevel::Debug, "streams", "[streams] {}", 1);
  log_debug("proxy", "[proxy] GET /s/1");
  EXPECT_TRUE(seen.empty());
  EXPECT_FALSE(log_enabled(LogLevel::Debug));
  EXPECT_TRUE(log_enabled(LogLevel::Info));

  set_debug_logging(true);
  log_debug("streams", "[streams] resolve dQw4w9WgXcQ\n");
  EXPECT_EQ(seen, (std::vector<Collected>{{LogLevel::Debug, "streams", "[streams] resolve dQw4w9WgXcQ"}}));
}

TEST_F(LogTest, AScopePutsThePreviousSinkBack) {
  ScopedLogSink outer(collect());
  std::vector<std::string> inner_seen;
  {
    // The inner sink replaces the outer one instead of adding to it, so "inside" must be missing
    // from seen. Leaving the block restores the outer sink for "outside".
    ScopedLogSink inner([&](const LogRecord& r) { inner_seen.emplace_back(r.message); });
    log_info("ui", "inside");
  }
  log_info("ui", "outside");
  EXPECT_EQ(inner_seen, std::vector<std::string>{"inside"});
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, "outside");
}

}  // namespace
}  // namespace kelvarin
