#include "ui/app/PlayerKeys.h"

#include "Fakes.h"

#include <gtest/gtest.h>

#include <functional>

namespace kelvarin::ui {
namespace {

using fakes::FakePlayer;
using fakes::FakePlayerKeysHost;

TEST(PlayerKeys, KeyTable) {
  struct Case {
    const char* key;
    bool shift;
    std::function<void(FakePlayer&)> setup;
    bool taken;
    std::vector<std::string> log;
  };
  auto at = [](double pos, double dur) {
    return [=](FakePlayer& p) {
      p.pos = pos;
      p.dur = dur;
    };
  };
  auto paused = [](FakePlayer& p) { p.is_paused = true; };
  auto none = [](FakePlayer&) {};
  const Case cases[] = {
      {"k", false, none, true, {"toggle_pause"}},
      {"k", true, none, false, {}},
      {"j", false, at(30, 600), true, {"seek 20"}},
      {"l", false, at(30, 600), true, {"seek 40"}},
      {"left", true, at(30, 600), true, {"seek 25"}},  // the seek step, Shift or not
      {"right", false, at(30, 600), true, {"seek 35"}},
      {"home", false, at(30, 600), true, {"seek 0"}},
      {"end", false, at(30, 600), true, {"seek 599"}},
      {"5", false, at(30, 600), true, {"seek 300"}},
      {"0", false, at(30, 600), true, {"seek 0"}},
      {"5", true, at(30, 600), false, {}},
      {"m", false, none, true, {"toggle_mute"}},
      {"a", false, none, true, {"toggle_audio_only"}},
      {"c", false, none, true, {"toggle_captions"}},
      {",", false, none, false, {}},  // playing: no frame steps
      {".", false, none, false, {}},
      {",", false, paused, true, {"frame_step -1"}},
      {".", false, paused, true, {"frame_step +1"}},
      {"i", true, none, true, {"toggle_stats"}},
      {"i", false, none, false, {}},
      {"p", true, none, true, {}},  // no active queue: taken, nothing
      {"p", true, [](FakePlayer& p) { p.queue_on = true; }, true, {}},
      {"p",
       true,
       [](FakePlayer& p) {
         p.queue_on = true;
         p.queue_index = 3;
       },
       true,
       {"play_queue_index 2"}},
      {"a", true, none, false, {}},
      {"t", false, none, false, {}},
      {"f", false, none, false, {}},
      {"escape", false, none, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + (c.shift ? " with shift" : ""));
    FakePlayer player;
    player.open("dQw4w9WgXcQ");
    c.setup(player);
    FakePlayerKeysHost host;
    EXPECT_EQ(on_player_key(player, host, c.key, c.shift, false, 5), c.taken);
    EXPECT_EQ(player.log, c.log);
    EXPECT_EQ(player.redraws, 1);  // taken or not
  }
}

TEST(PlayerKeys, SpeedStepsStayInBoundsAndNameTheSpeed) {
  struct Case {
    double from;
    const char* key;
    bool shift;
    double to;
    const char* toast;
  };
  const Case cases[] = {
      {1.0, ">", false, 1.25, "Speed 1.25x"}, {1.0, ".", true, 1.25, "Speed 1.25x"},
      {5.0, ">", false, 5.0, "Speed 5.00x"},  {0.3, "<", false, 0.1, "Speed 0.10x"},
      {0.1, ",", true, 0.1, "Speed 0.10x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " " + c.key);
    FakePlayer player;
    player.open("dQw4w9WgXcQ");
    player.spd = c.from;
    FakePlayerKeysHost host;
    EXPECT_TRUE(on_player_key(player, host, c.key, c.shift, false, 5));
    EXPECT_DOUBLE_EQ(player.spd, c.to);
    EXPECT_EQ(host.toasts, std::vector<std::string>{c.toast});
  }
}

TEST(PlayerKeys, VolumeStepsUpTo150SavingAtMost100) {
  struct Case {
    double from;
    const char* key;
    double to;
    double saved;
  };
  const Case cases[] = {{148, "up", 150, 100}, {150, "up", 150, 100}, {3, "down", 0, 0}, {50, "up", 55, 55}};
  for (const auto& c : cases) {
    FakePlayer player;
    player.open("dQw4w9WgXcQ");
    player.vol = c.from;
    FakePlayerKeysHost host;
    EXPECT_TRUE(on_player_key(player, host, c.key, false, false, 5));
    EXPECT_EQ(player.vol, c.to);
    EXPECT_EQ(host.saved_volume, c.saved);
    EXPECT_TRUE(host.toasts.empty());
  }
}

TEST(PlayerKeys, SpaceTapTogglesOnReleaseAndAHoldPlaysFasterUntilReleased) {
  FakePlayer player;
  player.open("dQw4w9WgXcQ");
  FakePlayerKeysHost host;
  EXPECT_TRUE(on_player_key(player, host, "space", true, false, 5));  // Shift+Space works alike
  EXPECT_TRUE(player.log.empty());
  on_player_space_release(player);
  EXPECT_EQ(player.log, std::vector<std::string>{"toggle_pause"});

  player.log.clear();
  player.is_paused = true;
  player.spd = 1.25;
  on_player_key(player, host, "space", false, false, 5);
  on_player_key(player, host, "space", false, true, 5);
  on_player_key(player, host, "space", false, true, 5);  // a hold runs already
  on_player_space_release(player);
  EXPECT_EQ(player.log, (std::vector<std::string>{"start_hold_speed", "end_hold_speed"}));
  EXPECT_FALSE(player.is_paused);  // the hold unpaused it and the release does not pause again
}

TEST(MinimizeWatcher, PausesOnlyWhatItResumes) {
  struct Case {
    const char* what;
    bool paused_before;
    MinimizeWatcher::Conditions conditions;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"playing", false, {}, {"pause_and_save", "resume"}},
      {"paused by the user", true, {}, {}},
      {"background play", false, {true, false}, {}},
      {"picture in picture", false, {false, true}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlayer player;
    player.open("dQw4w9WgXcQ");
    player.is_paused = c.paused_before;
    MinimizeWatcher watcher;
    watcher.on_window_state(player, true, c.conditions);
    watcher.on_window_state(player, true, c.conditions);  // a repeated report does nothing more
    watcher.on_window_state(player, false, c.conditions);
    watcher.on_window_state(player, false, c.conditions);
    EXPECT_EQ(player.log, c.log);
    EXPECT_EQ(player.is_paused, c.paused_before);
  }
  FakePlayer idle;
  MinimizeWatcher watcher;
  watcher.on_window_state(idle, true, {});
  watcher.on_window_state(idle, false, {});
  EXPECT_TRUE(idle.log.empty());
}

}  // namespace
}  // namespace kelvarin::ui
