// The player's keys against the real Player over a fake engine.
#include "ui/app/PlayerKeys.h"

#include "Fakes.h"
#include "PlayerHarness.h"
#include "ui/app/PlayerBindings.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>

namespace kelvarin::ui {
namespace {

using fakes::FakePlayerKeysHost;
using kelvarin::test::PlayerHarness;
using kelvarin::test::test_video;

// What a key changed of the Player, as short words: "position 20", "paused", "muted", "stats",
// "audio only", "captions", a frame step's engine command, "video <id>" for another video.
struct Seen {
  // Copies plain values out of the Player, so a snapshot stays as it was while the Player moves
  // on. No video is stored as an empty id and captions only as present or absent. A frame step is
  // seen by the count of its engine commands.
  explicit Seen(PlayerHarness& h)
      : video(h.player->video() ? h.player->video()->id : ""),
        position(h.player->position()),
        paused(h.player->paused()),
        muted(h.player->muted()),
        stats(h.player->show_stats()),
        audio_only(h.player->audio_only()),
        captions(h.player->caption_track().has_value()),
        frame_steps(h.engine().commands_named("frame-step").size()),
        back_steps(h.engine().commands_named("frame-back-step").size()) {}

  // Call it on the earlier snapshot and pass the later one. The words come out in a fixed order,
  // which matters because the callers compare whole vectors.
  std::vector<std::string> changes_to(const Seen& after) const {
    std::vector<std::string> out;
    // Another video brings its own position, so a change of video hides the change of position.
    // Without this, Shift+P in a queue would also report a position.
    if (after.video != video) {
      out.push_back("video " + after.video);
    } else if (after.position != position) {
      out.push_back("position " + fmt::format("{}", after.position));
    }
    // Adds a word only when the flag differs: false to true gives "paused", true to false gives
    // "not paused", and no change gives nothing.
    auto flag = [&](bool before, bool now, const char* name) {
      if (before != now) out.push_back(now ? name : std::string("not ") + name);
    };
    flag(paused, after.paused, "paused");
    flag(muted, after.muted, "muted");
    flag(stats, after.stats, "stats");
    flag(audio_only, after.audio_only, "audio only");
    flag(captions, after.captions, "captions");
    if (after.frame_steps != frame_steps) out.push_back("frame-step");
    if (after.back_steps != back_steps) out.push_back("frame-back-step");
    return out;
  }

  std::string video;
  double position;
  bool paused, muted, stats, audio_only, captions;
  size_t frame_steps, back_steps;
};

// A video 600 s long playing at 30 s.
void playing(PlayerHarness& h) {
  // The video is opened first, since the duration and position belong to it. The expected seeks
  // build on these numbers: "j" gives 30 - 10 = 20, and "5" gives half of 600, which is 300.
  h.open(test_video("vid00000001"));
  h.property("duration", 600.0);
  h.playing_at(30);
}

TEST(PlayerKeys, KeyTable) {
  struct Case {
    const char* key;
    bool shift;
    // Runs after playing(), so it adjusts a video that is already at 30 s.
    std::function<void(PlayerHarness&)> setup;
    // The expected return value of on_player_key. It is separate from the changes because a key
    // can be taken and still change nothing.
    bool taken;
    std::vector<std::string> changes;
  };
  auto none = [](PlayerHarness&) {};
  auto paused = [](PlayerHarness& h) { h.property("pause", true); };
  // Builds a setup step that installs four videos with the one at the given index current. The
  // inner lambda copies the index, because it runs long after this call has returned.
  auto queue_at = [](size_t position) {
    return [=](PlayerHarness& h) {
      std::vector<VideoItem> queue;
      for (int i = 0; i < 4; ++i) {
        queue.push_back(test_video("queue00000" + std::to_string(i)));
        // Each queued id gets a stream before the queue is handed over, so whichever entry the key
        // moves to has one.
        h.streams[queue.back().id] = kelvarin::test::test_stream(queue.back().id);
      }
      h.player->replace_queue(std::move(queue), position);
    };
  };
  // Each row starts from 30 s of 600. "end" stops one second short, at 599, and a digit seeks to
  // that many tenths. With the queue at index 3, Shift+P goes to index 2, so "queue000002"; at
  // index 0 there is no earlier entry and nothing changes.
  const Case cases[] = {
      {"k", false, none, true, {"paused"}},
      {"k", true, none, false, {}},
      {"j", false, none, true, {"position 20"}},
      {"l", false, none, true, {"position 40"}},
      {"left", true, none, true, {"position 25"}},  // the seek step, Shift or not
      {"right", false, none, true, {"position 35"}},
      {"home", false, none, true, {"position 0"}},
      {"end", false, none, true, {"position 599"}},
      {"5", false, none, true, {"position 300"}},
      {"0", false, none, true, {"position 0"}},
      {"5", true, none, false, {}},
      {"m", false, none, true, {"muted"}},
      {"a", false, none, true, {"audio only"}},
      {"c", false, none, true, {"captions"}},
      {",", false, none, false, {}},  // playing: no frame steps
      {".", false, none, false, {}},
      {",", false, paused, true, {"frame-back-step"}},
      {".", false, paused, true, {"frame-step"}},
      {"i", true, none, true, {"stats"}},
      {"i", false, none, false, {}},
      {"p", true, none, true, {}},  // no active queue: taken, nothing
      {"p", true, queue_at(0), true, {}},
      {"p", true, queue_at(3), true, {"video queue000002"}},
      {"a", true, none, false, {}},
      {"t", false, none, false, {}},
      {"f", false, none, false, {}},
      {"escape", false, none, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + (c.shift ? " with shift" : ""));
    // A new harness for each row keeps a pause, a mute or a queue from one row out of the next.
    PlayerHarness h;
    playing(h);
    c.setup(h);
    PlayerBindings player(h.player.get());
    FakePlayerKeysHost host;
    // Taken after the setup and before the key, so the setup's own pause or queue is not counted
    // as the key's doing.
    const Seen before(h);
    EXPECT_EQ(on_player_key(player, host, c.key, c.shift, false, 5), c.taken);
    // The second snapshot comes only after this run, so changes that finish here count as well as
    // those made inside the key call.
    h.run();
    EXPECT_EQ(before.changes_to(Seen(h)), c.changes);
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
  // A step is 0.25 and the result stays within 0.1 and 5.0: 1.0 + 0.25 = 1.25, while 0.3 - 0.25 =
  // 0.05 is raised to 0.1. The key may arrive as ">" or as "." with Shift, and both have to work.
  // At a bound the toast still appears, with the unchanged speed.
  const Case cases[] = {
      {1.0, ">", false, 1.25, "Speed 1.25x"}, {1.0, ".", true, 1.25, "Speed 1.25x"},
      {5.0, ">", false, 5.0, "Speed 5.00x"},  {0.3, "<", false, 0.1, "Speed 0.10x"},
      {0.1, ",", true, 0.1, "Speed 0.10x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " " + c.key);
    PlayerHarness h;
    playing(h);
    h.property("speed", c.from);
    PlayerBindings player(h.player.get());
    FakePlayerKeysHost host;
    EXPECT_TRUE(on_player_key(player, host, c.key, c.shift, false, 5));
    EXPECT_DOUBLE_EQ(h.player->speed(), c.to);
    EXPECT_DOUBLE_EQ(h.engine().doubles["speed"], c.to);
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
  // The played and the saved volume have separate limits: 148 + 5 = 153 plays at 150 but is saved
  // as 100. Downwards, 3 - 5 stops at 0, and 50 + 5 = 55 is saved as it is.
  const Case cases[] = {{148, "up", 150, 100}, {150, "up", 150, 100}, {3, "down", 0, 0}, {50, "up", 55, 55}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " " + c.key);
    PlayerHarness h;
    playing(h);
    h.property("volume", c.from);
    PlayerBindings player(h.player.get());
    FakePlayerKeysHost host;
    EXPECT_TRUE(on_player_key(player, host, c.key, false, false, 5));
    EXPECT_EQ(h.player->volume(), c.to);
    EXPECT_EQ(h.engine().doubles["volume"], c.to);
    EXPECT_EQ(host.saved_volume, c.saved);
    // Unlike a speed step, a volume step asks the host for no toast.
    EXPECT_TRUE(host.toasts.empty());
  }
}

TEST(PlayerKeys, SpaceTapTogglesOnReleaseAndAHoldPlaysFasterUntilReleased) {
  PlayerHarness h;
  playing(h);
  PlayerBindings player(h.player.get());
  FakePlayerKeysHost host;
  EXPECT_TRUE(on_player_key(player, host, "space", true, false, 5));  // Shift+Space works alike
  EXPECT_FALSE(h.player->paused());                                   // the press only arms the release
  on_player_space_release(player);
  EXPECT_TRUE(h.player->paused());

  // The tap above left the player paused, so the hold below starts from a pause and has to unpause
  // by itself.
  h.property("speed", 1.25);
  on_player_key(player, host, "space", false, false, 5);
  on_player_key(player, host, "space", false, true, 5);
  // This second repeat must not store the speed again. It would take 2.5 as the speed before the
  // hold, and the release would then never return to 1.25.
  on_player_key(player, host, "space", false, true, 5);  // a hold runs already
  EXPECT_EQ(h.player->speed_before_hold(), 1.25);
  EXPECT_EQ(h.engine().doubles["speed"], 2.5);
  on_player_space_release(player);
  EXPECT_EQ(h.engine().doubles["speed"], 1.25);
  EXPECT_FALSE(h.player->paused());  // the hold unpaused it and the release does not pause again
}

TEST(MinimizeWatcher, PausesOnlyWhatItResumes) {
  struct Case {
    const char* what;
    bool paused_before;
    MinimizeWatcher::Conditions conditions;
    // Covers the minimised period only; once the window is restored, every row expects the pause
    // state it began with.
    bool paused_while_minimised;
  };
  // The two condition flags are background play and picture in picture, in that order, and either
  // one alone keeps the video playing. In the second row the player is paused while minimised, but
  // not by the watcher.
  const Case cases[] = {
      {"playing", false, {}, true},
      {"paused by the user", true, {}, true},
      {"background play", false, {true, false}, false},
      {"picture in picture", false, {false, true}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerHarness h;
    playing(h);
    h.property("pause", c.paused_before);
    PlayerBindings player(h.player.get());
    MinimizeWatcher watcher;
    watcher.on_window_state(player, true, c.conditions);
    // By now the watcher's own pause may be in effect. Treating this report as a new minimise
    // would mistake that pause for the user's, and the video would stay paused after the restore.
    watcher.on_window_state(player, true, c.conditions);  // a repeated report does nothing more
    EXPECT_EQ(h.player->paused(), c.paused_while_minimised);
    // True only if the watcher caused the pause: the playing row gives true, while the row paused
    // by the user gives false although the player is paused.
    EXPECT_EQ(watcher.paused_by_minimize(), c.paused_while_minimised && !c.paused_before);
    watcher.on_window_state(player, false, c.conditions);
    watcher.on_window_state(player, false, c.conditions);
    // A player the user had paused must stay paused after the restore, and one that was playing
    // must play again.
    EXPECT_EQ(h.player->paused(), c.paused_before);
  }
  // Without a video, or without a Player, nothing pauses.
  PlayerHarness idle;
  // This harness never opens a video, and the next bindings wrap a null Player. Both go through
  // the full minimise and restore, so the watcher has to cope with either.
  PlayerBindings idle_player(idle.player.get());
  PlayerBindings no_player(nullptr);
  for (PlayerBindings* player : {&idle_player, &no_player}) {
    MinimizeWatcher watcher;
    watcher.on_window_state(*player, true, {});
    EXPECT_FALSE(watcher.paused_by_minimize());
    watcher.on_window_state(*player, false, {});
  }
}

}  // namespace
}  // namespace kelvarin::ui
