// The Player over real libmpv playing an ffmpeg-made clip, commanded faster than the engine reports:
// what it holds is always the last command, never an earlier state the engine reported late, and the
// engine's own changes still reach it.
#include "core/Perf.h"
#include "player/controller/Player.h"

#include "EngineHarness.h"
#include "Media.h"
#include "PerfCounting.h"
#include "QuietServices.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

namespace kelvarin::player {
namespace {

class PlayerOverMpv : public ::testing::Test {
 protected:
  PlayerOverMpv() {
    PlayerServices s = test::quiet_player_services(m_log.ui, m_worker, m_settings);
    s.engine_factory = test::quiet_engine_factory();
    s.resolve_streams = [](const std::string& id) -> Result<StreamSet> {
      return test::clip_streams(id, test::served_media_url(test::test_media().clip), 320, 240);
    };
    m_player = std::make_unique<Player>(std::move(s));
  }

  // Plays the clip until the engine has reported it running.
  void play() {
    VideoItem v;
    v.id = "vidAAAAAAAA";
    v.title = "Clip";
    v.duration_secs = 6;
    m_player->play_video(v, 0.0);
    ASSERT_TRUE(
        m_log.wait_for([&] { return !m_player->loading() && !m_player->paused() && m_player->position() > 0; }));
    m_player->set_loop_video(true);
  }

  std::optional<std::string> engine_value(std::string_view name) { return m_player->engine_text(name); }

  SettingsHolder m_settings;
  test::EventLog m_log;  // only its executor: the Player has its own channel
  test::JoinedWorker m_worker;
  std::unique_ptr<Player> m_player;
};

// The engine's report of a state from just before a command reached the Player after the command
// and put that state back: a quick pause toggle showed playing again for a moment (and the next
// click paused instead of playing), a mute undone by the report of the mute before.
TEST_F(PlayerOverMpv, QuickCommandsAreNotUndoneByTheEnginesEarlierReports) {
  play();
  Player& p = *m_player;
  std::mt19937 random(20261227);
  bool paused = p.paused(), muted = p.muted();
  double volume = p.volume();
  for (int i = 0; i < 400; ++i) {
    switch (i % 3) {
      case 0:
        p.toggle_pause();
        paused = !paused;
        break;
      case 1:
        p.toggle_mute();
        muted = !muted;
        break;
      default: volume = double(random() % 101); p.set_volume(volume);
    }
    // Whatever the engine reported meanwhile, of this command or the ones before, comes in: at once,
    // and after a moment.
    for (auto pause : {0u, unsigned(random() % 600)}) {
      std::this_thread::sleep_for(std::chrono::microseconds(pause));
      m_log.ui.run_pending();
      ASSERT_EQ(p.paused(), paused) << "after command " << i;
      ASSERT_EQ(p.muted(), muted) << "after command " << i;
      ASSERT_EQ(p.volume(), volume) << "after command " << i;
    }
  }
  // And the engine ends where the Player is.
  EXPECT_EQ(engine_value("pause"), paused ? "yes" : "no");
  EXPECT_EQ(engine_value("mute"), muted ? "yes" : "no");
  ASSERT_TRUE(m_log.wait_for([&] { return engine_value("pause") == (paused ? "yes" : "no"); }));
  EXPECT_EQ(p.paused(), paused);
}

// The engine's own changes still reach the Player: a pause and speed set on the engine directly.
TEST_F(PlayerOverMpv, TheEnginesOwnChangesStillCome) {
  play();
  m_player->engine()->set_flag("pause", true);
  m_player->engine()->set_double("speed", 1.25);
  EXPECT_TRUE(m_log.wait_for([&] { return m_player->paused() && m_player->speed() == 1.25; }));
}

// The diagnostics line showed 0 for the engine's frame rate and render time and for the interface's
// frames: the engine counted into counters of its own, which the reporter never read.
TEST_F(PlayerOverMpv, PlaybackCountsIntoTheCountersTheReportReads) {
  const test::PerfCounting counting;
  play();
  std::array<uint64_t, kPerfCounterCount> counts{};
  auto count = [&](PerfCounter c) { return counts[size_t(c)]; };
  ASSERT_TRUE(m_log.wait_for([&] {
    auto taken = perf_take_counters();
    for (size_t i = 0; i < counts.size(); ++i) counts[i] += taken[i];
    return count(PerfCounter::MpvFrames) >= 10 && count(PerfCounter::UiFrames) >= 10;
  }));
  EXPECT_GT(count(PerfCounter::MpvRenderMicros), 0u) << "the render time of those frames";
  EXPECT_GT(count(PerfCounter::UiHandleMicros), 0u) << "the time of handling the engine's events";
  EXPECT_EQ(perf_report_line(counts).find("mpv 0.0 fps"), std::string::npos) << perf_report_line(counts);
}

}  // namespace
}  // namespace kelvarin::player
