// The Player's handling of engine events: one update per batch, the property table, the 500 ms
// coalescing of position updates while frames arrive, frames with their one-late release and the
// ambient colour, and the progress rule with its watch reports and progress map.
#include "PlayerHarness.h"

#include <gtest/gtest.h>

namespace kelvarin::player {
namespace {

using test::PlayerHarness;
using test::test_video;

TEST(PlayerEvents, TwentyQueuedEventsAreOneUpdate) {
  PlayerHarness h;
  h.open(test_video("vid00000001"));
  int before = h.notifies;
  for (int i = 0; i < 20; ++i) h.engine().events->send(PropertyChange{"volume", double(i)});
  EXPECT_EQ(h.ui.pending(), 1u);
  h.ui.run_pending();
  EXPECT_EQ(h.notifies, before + 1);
  EXPECT_EQ(h.player->volume(), 19);
}

TEST(PlayerEvents, PropertyTable) {
  PlayerHarness h;
  h.open(test_video("vid00000001"));
  const Player& p = *h.player;
  struct Case {
    std::string_view name;
    MpvValue value;
    std::function<bool()> applied;
  } cases[] = {
      {"duration", 321.5, [&] { return p.duration() == 321.5; }},
      {"pause", false, [&] { return !p.paused(); }},
      {"paused-for-cache", true, [&] { return p.buffering(); }},
      {"seeking", true, [&] { return p.seeking(); }},
      {"demuxer-cache-time", 55.0, [&] { return p.cache_time() == 55; }},
      {"speed", 1.5, [&] { return p.speed() == 1.5; }},
      {"volume", 42.0, [&] { return p.volume() == 42; }},
      {"mute", true, [&] { return p.muted(); }},
      {"dwidth", 1920.0, [&] { return p.video_width() == 1920; }},
      {"dheight", 800.0, [&] { return p.video_height() == 800; }},
      {"time-pos", 12.5, [&] { return p.position() == 12.5; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int before = h.notifies;
    h.property(c.name, c.value);
    EXPECT_TRUE(c.applied());
    EXPECT_EQ(h.notifies, before + 1);
  }
  // A value of the wrong kind changes nothing but still notifies; core-idle changes no field.
  int before = h.notifies;
  h.property("volume", true);
  h.property("core-idle", true);
  EXPECT_EQ(p.volume(), 42);
  EXPECT_EQ(h.notifies, before + 2);

  h.send(PlaybackRestart{1});
  EXPECT_FALSE(p.seeking());
}

// A report the engine sent just before one of the Player's commands took effect arrived after the
// command and undid it: a quick pause showed playing again, a mute or volume change was lost.
TEST(PlayerEvents, AReportOlderThanACommandDoesNotUndoIt) {
  PlayerHarness h;
  h.open(test_video("vid00000001"));
  Player& p = *h.player;
  h.property("pause", false);
  p.toggle_pause();
  p.toggle_mute();
  p.set_volume(30);
  p.set_speed(1.25);
  // The engine's reports of how it was before, arriving late: the engine holds the commands' values.
  for (auto [name, value] : std::initializer_list<std::pair<std::string_view, MpvValue>>{
           {"pause", false}, {"mute", false}, {"volume", 80.0}, {"speed", 1.0}})
    h.send(PropertyChange{name, value});
  EXPECT_TRUE(p.paused());
  EXPECT_TRUE(p.muted());
  EXPECT_EQ(p.volume(), 30);
  EXPECT_EQ(p.speed(), 1.25);
  // The engine's own changes still come through.
  h.property("pause", false);
  h.property("volume", 55.0);
  EXPECT_FALSE(p.paused());
  EXPECT_EQ(p.volume(), 55);
}

TEST(PlayerEvents, PositionUpdatesWhileFramesArriveNotifyTwiceASecond) {
  PlayerHarness h;
  h.open(test_video("vid00000001"));
  h.property("pause", false);
  h.engine().put_frame(64, 36);
  h.send(FrameReady{});
  ASSERT_TRUE(h.player->frame());
  int before = h.notifies;
  for (int i = 1; i <= 10; ++i) {  // one second of updates, 100 ms apart
    h.clock.advance(std::chrono::milliseconds(100));
    h.property("time-pos", 1.0 + i * 0.1);
  }
  EXPECT_EQ(h.notifies - before, 2);
  EXPECT_DOUBLE_EQ(h.player->position(), 2.0);

  // Paused, or playing audio only, every update notifies.
  h.property("pause", true);
  before = h.notifies;
  for (int i = 1; i <= 5; ++i) {
    h.clock.advance(std::chrono::milliseconds(100));
    h.property("time-pos", 2.0);
  }
  EXPECT_EQ(h.notifies - before, 5);
}

TEST(PlayerEvents, FramesReplaceTheImageAndTheOldOneGoesOneFrameLater) {
  PlayerHarness h;
  h.open(test_video("vid00000001"));
  const Player& p = *h.player;
  h.engine().put_frame(32, 16, 0xFF000000, 1);
  h.send(FrameReady{});
  auto first = p.frame();
  ASSERT_TRUE(first);
  EXPECT_EQ(p.retired_frame_count(), 0u);
  h.engine().put_frame(32, 16, 0xFF000000, 2);
  h.send(FrameReady{});
  EXPECT_NE(p.frame(), first);
  EXPECT_EQ(p.retired_frame_count(), 1u);
  h.engine().put_frame(32, 16, 0xFF000000, 3);
  h.send(FrameReady{});
  EXPECT_EQ(p.retired_frame_count(), 1u);
  EXPECT_EQ(p.frame_count(), 3u);

  // Too little pixel data: dropped, the picture on screen stays.
  auto shown = p.frame();
  auto id = p.frame_image_id();
  h.engine().put_frame(32, 16);
  h.engine().slot->pixels.resize(32 * 15);
  h.send(FrameReady{});
  EXPECT_EQ(p.frame(), shown);
  EXPECT_EQ(p.frame_image_id(), id);
  // No frame in the slot: nothing happens.
  h.send(FrameReady{});
  EXPECT_EQ(p.frame(), shown);
}

TEST(PlayerEvents, AmbientColourOnEveryTwelfthFrame) {
  PlayerHarness h;
  h.open(test_video("vid00000001"));
  const Player& p = *h.player;
  auto frame = [&](uint32_t argb) {
    h.engine().put_frame(64, 36, argb);
    h.send(FrameReady{});
  };
  frame(0xFF808080);  // frame 1: computed
  ASSERT_TRUE(p.ambient_color());
  float grey = std::min(1.0f, 128.0f / 255.0f * 1.25f);
  EXPECT_FLOAT_EQ(p.ambient_color()->r, grey);
  EXPECT_EQ(std::count(h.events.begin(), h.events.end(), PlayerEvent::AmbientChanged), 1);
  for (int i = 2; i <= 12; ++i) frame(0xFFFF0000);  // frames 2 to 12: not looked at
  EXPECT_FLOAT_EQ(p.ambient_color()->r, grey);
  frame(0xFF828282);  // frame 13: a change of 0.03 in all is not enough
  EXPECT_EQ(std::count(h.events.begin(), h.events.end(), PlayerEvent::AmbientChanged), 1);
  for (int i = 14; i <= 24; ++i) frame(0xFF000000);
  frame(0xFFFF0000);  // frame 25
  EXPECT_FLOAT_EQ(p.ambient_color()->r, 1.0f);
  EXPECT_FLOAT_EQ(p.ambient_color()->g, 0.0f);
  EXPECT_EQ(std::count(h.events.begin(), h.events.end(), PlayerEvent::AmbientChanged), 2);

  VideoFrame tiny;
  tiny.width = 3;
  tiny.height = 3;
  tiny.pixels.assign(9, 0xFFFFFFFF);
  EXPECT_FALSE(ambient_color_of(tiny));
}

TEST(PlayerEvents, NoAmbientColourWithAmbientModeOff) {
  PlaybackSettings s = default_playback_settings();
  s.ambient_mode = false;
  PlayerHarness h(s);
  h.open(test_video("vid00000001"));
  h.engine().put_frame(64, 36);
  h.send(FrameReady{});
  EXPECT_FALSE(h.player->ambient_color());
}

TEST(PlayerEvents, ProgressIsSavedEveryFiveSecondsOfMovement) {
  PlayerHarness h;
  h.open(test_video("vid00000001"));
  h.property("pause", false);
  h.reports.clear();
  for (int t = 0; t <= 12; ++t) h.property("time-pos", double(t));
  EXPECT_EQ(h.saves, (std::vector<test::SaveCall>{{"vid00000001", 5, 600, false}, {"vid00000001", 10, 600, false}}));
  EXPECT_EQ(test::describe_all(h.reports),
            (std::vector<std::string>{"Progress vid00000001 5 playing", "Progress vid00000001 10 playing"}));
  EXPECT_EQ(h.progress->get("vid00000001"), (WatchProgress{10, 600}));

  // A seek back from 100 s to 20 s saves 20 s at once.
  h.property("time-pos", 100.0);
  h.saves.clear();
  h.property("time-pos", 20.0);
  EXPECT_EQ(h.saves, (std::vector<test::SaveCall>{{"vid00000001", 20, 600, false}}));

  // A seek to exactly 0 saves nothing but the map shows it.
  h.property("time-pos", 30.0);
  h.saves.clear();
  h.property("time-pos", 0.0);
  EXPECT_TRUE(h.saves.empty());
  EXPECT_EQ(h.progress->get("vid00000001"), (WatchProgress{0, 600}));
}

}  // namespace
}  // namespace kelvarin::player
