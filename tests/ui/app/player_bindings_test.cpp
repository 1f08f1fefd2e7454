// The key bindings against the real Player over a fake engine.
#include "ui/app/PlayerBindings.h"

#include "Fakes.h"
#include "PlayerHarness.h"
#include "ui/app/PlayerKeys.h"

#include <gtest/gtest.h>

namespace kelvarin::ui {
namespace {

using kelvarin::test::PlayerHarness;
using kelvarin::test::test_video;

TEST(PlayerBindings, SpaceHeldPlaysFasterAndTheReleaseRestoresTheSpeed) {
  PlayerHarness h;
  h.open(test_video("vid00000001"));
  // The engine reports a paused video at 1.25 first, so the test can tell restoring the old speed
  // from falling back to 1.
  h.property("pause", true);
  h.property("speed", 1.25);
  // The bindings get a raw pointer from the harness; declared after it, they are destroyed before
  // it.
  PlayerBindings player(h.player.get());
  fakes::FakePlayerKeysHost host;
  on_player_key(player, host, "space", false, false, 5);
  // The second call for the same key press stands for the hold: the speed goes from 1.25 to 2.5,
  // twice as fast.
  on_player_key(player, host, "space", false, true, 5);
  EXPECT_EQ(h.engine().doubles["speed"], 2.5);
  EXPECT_FALSE(h.engine().flags["pause"]);
  on_player_space_release(player);
  EXPECT_EQ(h.engine().doubles["speed"], 1.25);
  EXPECT_FALSE(h.player->paused());  // the hold unpaused it; the release does not pause again
}

TEST(PlayerBindings, AVolumeStepAboveSilenceUnmutesTheEngine) {
  PlayerHarness h;
  h.open(test_video("vid00000001"));
  h.property("mute", true);
  // Muted and at zero, so one step up has to change both: the volume goes from 0 to 5 and the mute
  // flag clears.
  h.property("volume", 0.0);
  PlayerBindings player(h.player.get());
  fakes::FakePlayerKeysHost host;
  on_player_key(player, host, "up", false, false, 5);
  EXPECT_EQ(h.engine().doubles["volume"], 5);
  EXPECT_FALSE(h.engine().flags["mute"]);
  EXPECT_EQ(host.saved_volume, 5);
}

TEST(PlayerBindings, AudioOnlyIsStoredAndTheStreamReloaded) {
  PlayerHarness h;
  h.open(test_video("vid00000001"));
  // Counted after the open, so only a load caused by the key makes the count rise by one.
  size_t loads = h.engine().commands_named("loadfile").size();
  PlayerBindings player(h.player.get());
  fakes::FakePlayerKeysHost host;
  on_player_key(player, host, "a", false, false, 5);
  EXPECT_TRUE(h.playback->audio_only);
  ASSERT_EQ(h.writes.size(), 1u);
  // The expected change names audio_only alone; its other fields keep their defaults.
  EXPECT_EQ(h.writes[0], PlaybackChange{.audio_only = true});
  EXPECT_TRUE(h.player->audio_only());
  EXPECT_EQ(h.engine().commands_named("loadfile").size(), loads + 1);
}

TEST(PlayerBindings, MinimisingPausesWithTheProgressSavedAndRestoringResumes) {
  PlayerHarness h;
  h.open(test_video("vid00000001"));
  h.property("pause", false);
  h.property("time-pos", 42.0);
  // Saves made before this point are dropped, so the one checked below comes from minimising.
  h.saves.clear();
  PlayerBindings player(h.player.get());
  MinimizeWatcher watcher;
  watcher.on_window_state(player, true, {});
  EXPECT_TRUE(h.player->paused());
  ASSERT_FALSE(h.saves.empty());
  EXPECT_FALSE(h.saves.back().wait);  // queued: the interface thread never waits for the save
  watcher.on_window_state(player, false, {});
  EXPECT_FALSE(h.player->paused());
}

TEST(PlayerBindings, NextGoesThroughTheQueueElseToTheAutoplayVideo) {
  PlayerHarness h;
  std::vector<Route> opened;
  // The first callback supplies the autoplay video; the second records the route in `opened`,
  // which is declared first because the lambda holds a reference to it.
  PlayerBindings player(h.player.get(), {[] { return std::optional<VideoItem>(test_video("next0000001")); },
                                         [&](const Route& r) { opened.push_back(r); }});
  h.open(test_video("vid00000001"));
  player.play_next();
  ASSERT_EQ(opened.size(), 1u);
  // The route carries the video id alone, with no playlist and no start position.
  EXPECT_EQ(opened[0], Route(route::Watch{"next0000001", std::nullopt, std::nullopt}));
}

}  // namespace
}  // namespace kelvarin::ui
