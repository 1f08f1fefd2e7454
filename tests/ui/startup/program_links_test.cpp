// The built program, offscreen, with every remote host at a fake server: links from the command line
// and from later starts (watch, search and channel links, plain or in the program's own scheme) open
// their pages (the shell leaves a "route" timing mark for each page it
// shows); links with crafted ids open nothing.
#include "FakeServer.h"
#include "ProgramRun.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvarin {
namespace {

// The routes the program showed, in order.
std::vector<std::string> routes_shown(const std::string& err) {
  std::vector<std::string> routes;
  const std::string mark = "ms  route ";
  for (size_t at = err.find(mark); at != std::string::npos; at = err.find(mark, at + 1)) {
    size_t start = at + mark.size();
    routes.push_back(err.substr(start, err.find('\n', start) - start));
  }
  return routes;
}

TEST(ProgramLinks, HandedOverLinksOpenTheirPagesAndCraftedIdsNothing) {
  test::TempDir dir;
  test::FakeServer server;  // nothing reaches the real hosts
  const Env env = {{"KELVARIN_ENDPOINTS", server.origin()}};
  RunningProgram primary(dir, {"kelvarin:https://www.youtube.com/results?search_query=lo-fi+beats"}, env);
  ASSERT_TRUE(primary.shows("ms  first frame\n")) << primary.err();

  EXPECT_EQ(second_start(dir, {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=42"}, env), 0);
  ASSERT_TRUE(primary.shows("ms  route Watch(dQw4w9WgXcQ start=42)\n")) << primary.err();
  for (const char* crafted : {"kelvarin:open?v=--exec=x", "kelvarin:open?v=../x", "--exec=x",
                              "https://www.youtube.com/channel/../../x", "kelvarin:open?url=file%3A%2F%2F%2Fetc"}) {
    EXPECT_EQ(second_start(dir, {crafted}, env), 0);
    EXPECT_TRUE(primary.shows(std::string("ms  hand-off ") + crafted + "\n")) << primary.err();
  }
  EXPECT_EQ(second_start(dir, {"kelvarin:open?v=jNQXAC9IVRw"}, env), 0);
  ASSERT_TRUE(primary.shows("ms  route Watch(jNQXAC9IVRw)\n")) << primary.err();
  EXPECT_EQ(second_start(dir, {"kelvarin://www.youtube.com/results?search_query=jazz%20piano"}, env), 0);
  ASSERT_TRUE(primary.shows("ms  route Search(jazz piano)\n")) << primary.err();
  EXPECT_EQ(second_start(dir, {"https://www.youtube.com/channel/UC_x5XG1OV2P6uZZ5FSM9Ttw"}, env), 0);
  ASSERT_TRUE(primary.shows("ms  route Channel(UC_x5XG1OV2P6uZZ5FSM9Ttw)\n")) << primary.err();

  EXPECT_EQ(routes_shown(primary.err()),
            (std::vector<std::string>{"Search(lo-fi beats)", "Watch(dQw4w9WgXcQ start=42)", "Watch(jNQXAC9IVRw)",
                                      "Search(jazz piano)", "Channel(UC_x5XG1OV2P6uZZ5FSM9Ttw)"}));
}

}  // namespace
}  // namespace kelvarin
