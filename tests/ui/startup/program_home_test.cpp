// The built program's Home page against a fake server: the first start shows the recorded feed and
// stores its first screen; the next start on the same data folder draws that screen before any
// answer has come.
#include "FakeServer.h"
#include "Fixtures.h"
#include "ProgramRun.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace kelvarin {
namespace {

using namespace std::chrono_literals;

// Whether the server was asked for a video thumbnail within a minute (cards ask once drawn).
bool thumbnail_requested(const test::FakeServer& server) {
  const auto until = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < until) {
    for (const auto& r : server.requests())
      if (r.path.starts_with("/vi/")) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

TEST(ProgramHome, TheNextStartOpensOnTheLastFeedsFirstScreen) {
  test::TempDir dir;
  std::mutex mutex;  // before the server, whose handlers use them
  std::condition_variable changed;
  bool held = false;
  test::FakeServer server;
  // The recorded answer with its thumbnails on the fake server too.
  std::string answer = test::read_fixture("innertube/browse/home-web-2023-04-06.json");
  for (size_t at = answer.find("https://i.ytimg.com"); at != std::string::npos;
       at = answer.find("https://i.ytimg.com", at))
    answer.replace(at, std::string_view("https://i.ytimg.com").size(), server.origin());
  server.on("POST", "/youtubei/v1/browse", [&](const test::FakeRequest&) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return !held; });
    return test::FakeResponse{200, answer};
  });
  auto hold = [&](bool on) {
    std::lock_guard lock(mutex);
    held = on;
    changed.notify_all();
  };
  const Env env = {{"KELVARIN_ENDPOINTS", server.origin()}};
  {
    // Signed out with nothing stored: four Explore categories, merged.
    RunningProgram first(dir, {}, env);
    ASSERT_TRUE(first.shows("ms  home feed fetched\n")) << first.err();
    EXPECT_TRUE(thumbnail_requested(server));
    EXPECT_EQ(server.requests_to("/youtubei/v1/browse").size(), 4u);
  }
  server.clear_requests();
  hold(true);
  {
    RunningProgram second(dir, {}, env);
    ASSERT_TRUE(second.shows("ms  first frame\n")) << second.err();
    // The cards of the stored screen are drawn while every browse still waits.
    EXPECT_TRUE(thumbnail_requested(server)) << second.err();
    EXPECT_EQ(second.err().find("home feed fetched"), std::string::npos);
    hold(false);
    EXPECT_TRUE(second.shows("ms  home feed fetched\n")) << second.err();
  }
}

}  // namespace
}  // namespace kelvarin
