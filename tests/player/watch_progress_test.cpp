// The positions the cards draw: the history's rows read at start-up join what the Player set
// meanwhile without overwriting it.
#include "player/controller/WatchProgressMap.h"

#include <gtest/gtest.h>

namespace kelvarin::player {
namespace {

TEST(WatchProgressMap, RowsReadAtStartJoinWithoutOverwritingNewerPositions) {
  WatchProgressMap map;
  map.set("opened", 42, 100);  // the video the Player opened before the rows arrived
  map.set("also-stored", 7, 50);
  const uint64_t before = map.revision();

  ProgressMap rows;
  rows["opened"] = WatchProgress{10, 100};
  rows["also-stored"] = WatchProgress{1, 50};
  rows["only-stored"] = WatchProgress{30, 60};
  map.add_missing(std::move(rows));

  EXPECT_GT(map.revision(), before);
  EXPECT_EQ(map.size(), 3u);
  struct Case {
    const char* id;
    double progress;
  };
  for (const auto& [id, progress] : {Case{"opened", 42}, Case{"also-stored", 7}, Case{"only-stored", 30}}) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(map.get(id));
    EXPECT_EQ(map.get(id)->progress, progress);
  }

  // Nothing held yet: the rows are taken as they are.
  WatchProgressMap empty;
  ProgressMap one;
  one["x"] = WatchProgress{5, 9};
  empty.add_missing(std::move(one));
  ASSERT_TRUE(empty.get("x"));
  EXPECT_EQ(empty.get("x")->duration, 9);
}

}  // namespace
}  // namespace kelvarin::player
