// The end of a file and what follows it: the early-stop check and its tolerance, live streams,
// looping, the queue going on, the Ended event, adding to the queue, the next-video action and
// playlist starts.
#include "PlayerHarness.h"

#include <gtest/gtest.h>

namespace kelvarin::player {
namespace {

using test::PlayerHarness;
using test::test_video;

TEST(PlayerQueue, EarlyStopTolerance) {
  struct Case {
    // The pairs bracket the allowed gap before the end: between 1.5 and 2.5 s for a 600 s video,
    // 1.4 and 1.6 s for 75 s, and 0.9 and 1.1 s for 30 s. It grows with the length, but not in
    // proportion. A duration of 0 is unknown and cannot count as early.
    double duration, end;
    bool early;
  } cases[] = {{600, 597.5, true}, {600, 598.5, false}, {30, 28.9, true}, {30, 29.1, false},
               {75, 73.4, true},   {75, 73.6, false},   {0, 3, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.duration << " ended at " << c.end);
    PlayerHarness h;
    h.open(test_video("vid00000001", std::nullopt));
    h.property("duration", c.duration);
    // No time-pos event is sent. The Player reads the position from the engine when the file ends,
    // so the check does not depend on the last update, which may be a little old.
    h.engine().doubles["time-pos"] = c.end;
    h.saves.clear();
    h.property("eof-reached", true);
    const Player& p = *h.player;
    if (c.early) {
      EXPECT_EQ(p.error(), "Playback stopped before the end of the video.");
      EXPECT_FALSE(p.ended());
      EXPECT_DOUBLE_EQ(p.position(), c.end);
      EXPECT_TRUE(h.events.size() == 1);  // Loaded only
    } else {
      EXPECT_FALSE(p.error());
      EXPECT_TRUE(p.ended());
      EXPECT_EQ(h.events.back(), PlayerEvent::Ended);
    }
    ASSERT_EQ(h.saves.size(), 1u);
    // The closing save waits in both outcomes, so an early stop keeps the place for a later
    // attempt too.
    EXPECT_TRUE(h.saves[0].wait);
    // Both end signals: one end.
    h.send(EndFile{1, std::nullopt, true});
    EXPECT_EQ(h.saves.size(), 1u);
  }
}

TEST(PlayerQueue, LiveStreamsEndWhereverTheyEnd) {
  PlayerHarness h;
  auto live = test_video("vid00000001");
  live.is_live = true;
  h.open(live);
  h.property("duration", 600.0);
  // For an ordinary video, 100 s of 600 would be an early stop. A live stream has no fixed end, so
  // the check is skipped.
  h.engine().doubles["time-pos"] = 100;
  h.property("eof-reached", true);
  EXPECT_TRUE(h.player->ended());
  EXPECT_FALSE(h.player->error());
}

TEST(PlayerQueue, LoopingSeeksBackAndGoesOn) {
  PlaybackSettings s = default_playback_settings();
  s.loop_video = true;
  PlayerHarness h(s);
  h.open(test_video("vid00000001"));
  h.player->enqueue(test_video("vid00000002"));
  h.engine().doubles["time-pos"] = 599.8;
  h.send(EndFile{1, std::nullopt, true});
  EXPECT_EQ(h.engine().commands.back(), (std::vector<std::string>{"seek", "0", "absolute+exact"}));
  EXPECT_FALSE(h.player->paused());
  EXPECT_EQ(h.player->queue_position(), 0u);
  EXPECT_EQ(h.events, std::vector<PlayerEvent>{PlayerEvent::Loaded});
  h.property("eof-reached", false);
  EXPECT_FALSE(h.player->ended());
}

TEST(PlayerQueue, TheQueueGoesOnThenEnds) {
  PlayerHarness h;
  h.streams["vid0000000B"] = test::test_stream("vid0000000B");
  h.streams["vid0000000C"] = test::test_stream("vid0000000C");
  h.open(test_video("vid0000000A"));
  h.player->enqueue(test_video("vid0000000B"));
  h.player->enqueue(test_video("vid0000000C"));
  // Two videos were added but three are queued: the open video becomes the first entry, so the
  // queue has a current position to go on from.
  ASSERT_EQ(h.player->queue().size(), 3u);
  EXPECT_EQ(h.player->queue_position(), 0u);
  EXPECT_EQ(h.player->video()->id, "vid0000000A");  // the open video keeps playing

  h.engine().doubles["time-pos"] = 600;
  h.send(EndFile{1, std::nullopt, true});
  h.run();
  EXPECT_EQ(h.player->video()->id, "vid0000000B");
  EXPECT_EQ(h.player->queue_position(), 1u);
  EXPECT_EQ(h.replaced_watch, std::vector<std::string>{"vid0000000B"});

  // The callback fails the test if it is called. While the queue has a next entry it is played
  // directly, without navigating.
  EXPECT_TRUE(play_next(*h.player, std::nullopt, [](const WatchRoute&) { FAIL(); }));
  h.run();
  EXPECT_EQ(h.player->video()->id, "vid0000000C");
  // C is the third load, so its events must carry entry 3. The engine still reads 600 s from
  // above, which makes this a full end, and with no entry left the Ended event follows.
  h.engine().answer_last_load(3);
  h.send(FileLoaded{3});
  h.send(EndFile{3, std::nullopt, true});
  EXPECT_EQ(h.events.back(), PlayerEvent::Ended);

  // At the queue's end the watch page's pick is navigated to.
  std::vector<WatchRoute> routes;
  EXPECT_TRUE(play_next(*h.player, test_video("vid0000000D"), [&](const WatchRoute& r) { routes.push_back(r); }));
  EXPECT_EQ(routes, (std::vector<WatchRoute>{{"vid0000000D", std::nullopt, std::nullopt, false}}));
  // With neither a queue entry nor a pick from the page there is nothing to play, and the result
  // says so.
  EXPECT_FALSE(play_next(*h.player, std::nullopt, [](const WatchRoute&) { FAIL(); }));
  h.player->play_queue_index(9);  // out of range: nothing
  EXPECT_EQ(h.player->video()->id, "vid0000000C");
}

TEST(PlayerQueue, AddingWithNothingOpenPlaysAtOnce) {
  PlayerHarness h;
  h.streams["vid00000001"] = test::test_stream("vid00000001");
  h.player->enqueue(test_video("vid00000001"));
  h.run();
  EXPECT_EQ(h.player->video()->id, "vid00000001");
  EXPECT_EQ(h.player->queue_position(), 0u);
  EXPECT_EQ(h.engine().commands_named("loadfile").size(), 1u);
}

TEST(PlayerQueue, PlaylistStarts) {
  PlayerHarness h;
  std::vector<VideoItem> list = {test_video("vid0000000A"), test_video("vid0000000B"), test_video("vid0000000C")};
  auto route = start_playlist_at(*h.player, list, 1, "vid0000000B", local_playlist_id(7));
  EXPECT_EQ(route, (WatchRoute{"vid0000000B", std::string("local:7"), std::nullopt, false}));
  EXPECT_EQ(h.player->queue_position(), 1u);
  EXPECT_FALSE(h.player->video());  // nothing plays until the watch page opens it

  auto all = start_playlist_all(*h.player, list, "PLx", false);
  EXPECT_EQ(all, (WatchRoute{"vid0000000A", std::string("PLx"), std::nullopt, false}));
  EXPECT_EQ(h.player->queue_position(), 0u);

  // The list of one keeps the outcome of a shuffle predictable. The route carries no playlist id
  // when shuffled, while the ordered start above keeps "PLx".
  auto one = start_playlist_all(*h.player, {test_video("vid0000000Z")}, "PLx", true);
  EXPECT_EQ(one, (WatchRoute{"vid0000000Z", std::nullopt, std::nullopt, false}));
  auto shuffled = start_playlist_all(*h.player, list, "PLx", true);
  ASSERT_TRUE(shuffled);
  EXPECT_FALSE(shuffled->playlist_id);
  EXPECT_EQ(h.player->queue().size(), 3u);
  // An empty list has no first video, so no route is returned.
  EXPECT_FALSE(start_playlist_all(*h.player, {}, "PLx", false));
}

TEST(PlayerQueue, ShuffleKeepsThePlayingVideoCurrentAndClearingKeepsItPlaying) {
  PlayerHarness h;
  h.open(test_video("vid00000003"));
  std::vector<VideoItem> queue;
  for (int i = 1; i <= 8; ++i) queue.push_back(test_video("vid0000000" + std::to_string(i)));
  // Index 2 is the open video, since the ids count from 1 and the index from 0.
  h.player->replace_queue(queue, 2);
  // One shuffle of eight could leave the right entry current by chance, about one time in eight.
  // Twenty rounds make such a lucky pass practically impossible.
  for (int round = 0; round < 20; ++round) {
    h.player->shuffle_queue();
    ASSERT_EQ(h.player->queue().size(), 8u);
    ASSERT_TRUE(h.player->queue_position());
    EXPECT_EQ(h.player->queue()[*h.player->queue_position()].id, "vid00000003");
  }
  // Without a current entry only the order changes; a queue of one stays as it is.
  h.player->set_queue_position(std::nullopt);
  h.player->shuffle_queue();
  EXPECT_FALSE(h.player->queue_position());
  h.player->replace_queue({test_video("vid00000009")}, 0);
  h.player->shuffle_queue();
  EXPECT_EQ(h.player->queue_position(), std::optional<size_t>(0));
  // A position past the end is no position.
  h.player->replace_queue(queue, 8);
  EXPECT_FALSE(h.player->queue_position());

  h.player->clear_queue();
  EXPECT_TRUE(h.player->queue().empty());
  EXPECT_FALSE(h.player->queue_position());
  EXPECT_EQ(h.player->video()->id, "vid00000003");
}

TEST(PlayerQueue, DetailsReplaceTheCurrentItemOnlyForTheSameVideo) {
  PlayerHarness h;
  VideoItem placeholder = test_video("vid00000001");
  // Without a channel of its own the video takes the one from the stream, which the last check
  // relies on.
  placeholder.channel_id.reset();
  h.open(placeholder);
  VideoItem other = test_video("vid00000002", 60, "Other");
  // Details that arrive for another video are refused by id, so a slow answer cannot rename the
  // one that is open.
  EXPECT_FALSE(h.player->update_current_item(other));
  EXPECT_EQ(h.player->video()->title, "Title");
  VideoItem details = test_video("vid00000001", 60, "Full title");
  details.channel_id = "UCdetails";
  EXPECT_TRUE(h.player->update_current_item(details));
  EXPECT_EQ(h.player->video()->title, "Full title");
  EXPECT_EQ(h.player->channel_id(), "UCstream");  // the stream named the channel first
}

}  // namespace
}  // namespace kelvarin::player
