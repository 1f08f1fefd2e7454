// The hover preview over a fake engine, with virtual time: the 650 ms delay and its generation,
// the main player's priority, one engine reused and released 20 s after the last hover, the
// loadfile form libmpv 0.35 takes, frames only for the current target and file, and the seek bar.
#include "player/preview/Preview.h"

#include "player/controller/EngineSetup.h"

#include "FakeEngine.h"
#include "HostileAddresses.h"
#include "PlayerHarness.h"

#include <gtest/gtest.h>

namespace kelvarin::player {
namespace {

using namespace std::chrono_literals;

struct PreviewHarness {
  explicit PreviewHarness(PlaybackSettings s = default_playback_settings())
      : settings(std::make_shared<const PlaybackSettings>(std::move(s))) {
    PreviewServices p;
    p.settings = PlaybackSettingsPort([this] { return settings; }, [](const PlaybackChange&) {});
    p.ui = &ui;
    p.worker = &worker;
    p.timer = &timer;
    p.engine_factory = engines.factory();
    p.addresses = {
        [](const std::string& url, uint32_t max, const std::optional<std::string>&) {
          return "http://proxy/h/" + url + "?max=" + std::to_string(max);
        },
        [](const std::string& url, std::optional<uint64_t>, const std::string&) { return "http://proxy/s/" + url; }};
    p.resolve_streams = [this](const std::string& id) -> Result<StreamSet> {
      resolved.push_back(id);
      if (!streams.count(id)) return Error("nothing for " + id);
      return streams[id];
    };
    p.prefetch = [this](const std::string& id) { prefetched.push_back(id); };
    p.main_player_playing = [this] { return main_playing; };
    p.release_engine = [this](std::shared_ptr<Engine> e) { released.push_back(std::move(e)); };
    preview = std::make_unique<Preview>(std::move(p), slot);
    preview->set_change_listener([this] { ++changes; });
    for (const char* id : {"vidAAAAAAAA", "vidBBBBBBBB", "vidCCCCCCCC"}) streams[id] = test::test_stream(id);
  }
  void run() {
    while (worker.run_pending() + ui.run_pending() > 0) {
    }
  }
  void wait(std::chrono::milliseconds d) {
    timer.advance(d);
    run();
  }
  test::FakeEngine& engine() { return engines.last(); }
  void send(EngineEvent e) {
    engine().events->send(std::move(e));
    ui.run_pending();
  }
  // The engine answers the latest load as `entry` and starts playing it.
  void playing(int64_t entry) {
    engine().answer_last_load(entry);
    send(PlaybackRestart{entry});
  }

  std::shared_ptr<const PlaybackSettings> settings;
  ManualClock clock;
  ManualTimer timer{clock};
  ManualExecutor ui;
  ManualWorker worker;
  test::FakeEngineFactory engines;
  std::map<std::string, StreamSet> streams;
  std::vector<std::string> resolved, prefetched;
  std::vector<std::shared_ptr<Engine>> released;
  bool main_playing = false;
  int changes = 0;
  std::shared_ptr<PreviewSlot> slot = std::make_shared<PreviewSlot>();
  std::unique_ptr<Preview> preview;
};

TEST(Preview, OnlyTheCardThePointerStaysOnIsResolvedAndPlayed) {
  PreviewHarness h;
  h.preview->on_card_hover("vidAAAAAAAA", true);
  h.wait(300ms);
  h.preview->on_card_hover("vidAAAAAAAA", false);
  h.preview->on_card_hover("vidBBBBBBBB", true);
  h.wait(300ms);
  h.preview->on_card_hover("vidBBBBBBBB", false);
  h.preview->on_card_hover("vidCCCCCCCC", true);
  h.wait(650ms);
  EXPECT_EQ(h.prefetched, (std::vector<std::string>{"vidAAAAAAAA", "vidBBBBBBBB", "vidCCCCCCCC"}));
  EXPECT_EQ(h.resolved, std::vector<std::string>{"vidCCCCCCCC"});
  ASSERT_EQ(h.engines.made.size(), 1u);
  auto& e = h.engine();
  EXPECT_EQ(e.options, preview_engine_options(default_playback_settings()));
  EXPECT_EQ(e.render_size, (std::pair<uint32_t, uint32_t>{640, 360}));
  // The form with an index is refused by libmpv 0.35; the preview falls back to the older one.
  EXPECT_EQ(
      e.commands_named("loadfile").back(),
      (std::vector<std::string>{"loadfile", "http://proxy/s/https://r1.googlevideo.com/v", "replace", "pause=no"}));
  EXPECT_TRUE(e.refuses_loadfile_index.load());
}

// Previews never played: libmpv 0.35 refuses "loadfile" with an insertion index, and nothing retried.
TEST(Preview, ALoadRefusedInItsIndexFormGoesOutInTheOlderFormFromThenOn) {
  PreviewHarness h;
  h.preview->on_card_hover("vidAAAAAAAA", true);
  h.wait(650ms);
  ASSERT_EQ(h.engine().commands_named("loadfile").size(), 1u);
  h.engine().refuse_index_form = false;  // a refusal once is remembered
  h.preview->on_card_hover("vidBBBBBBBB", true);
  h.wait(650ms);
  auto loads = h.engine().commands_named("loadfile");
  ASSERT_EQ(loads.size(), 2u);
  EXPECT_EQ(loads[1].size(), 4u);

  test::FakeEngine newer;
  newer.refuse_index_form = false;
  ASSERT_TRUE(load_file(newer, "u", "pause=no", 1).ok());
  EXPECT_EQ(newer.commands.back(), (std::vector<std::string>{"loadfile", "u", "replace", "-1", "pause=no"}));
}

TEST(Preview, NoPreviewWhileTheMainPlayerPlaysOrWhenTurnedOff) {
  PreviewHarness h;
  h.main_playing = true;
  h.preview->on_card_hover("vidAAAAAAAA", true);
  h.wait(1s);
  EXPECT_FALSE(h.preview->video_id());
  EXPECT_TRUE(h.resolved.empty());
  h.main_playing = false;
  h.preview->on_card_hover("vidAAAAAAAA", true);
  h.wait(1s);
  EXPECT_EQ(h.resolved.size(), 1u);

  PlaybackSettings off = default_playback_settings();
  off.hover_preview = false;
  PreviewHarness quiet(off);
  quiet.preview->on_card_hover("vidAAAAAAAA", true);
  quiet.wait(1s);
  EXPECT_EQ(quiet.prefetched, std::vector<std::string>{"vidAAAAAAAA"});  // the prefetch only
  EXPECT_TRUE(quiet.resolved.empty());
}

TEST(Preview, LeavingBeforeTheStreamsArriveLoadsNothing) {
  PreviewHarness h;
  h.preview->on_card_hover("vidAAAAAAAA", true);
  h.timer.advance(650ms);
  h.worker.run_pending();  // resolved, the answer on its way
  h.preview->on_card_hover("vidAAAAAAAA", false);
  h.run();
  EXPECT_TRUE(h.engines.made.empty());
  EXPECT_FALSE(h.slot->bounds);
}

TEST(Preview, FramesFlowForTheCurrentTargetAndFile) {
  PreviewHarness h;
  h.preview->on_card_hover("vidAAAAAAAA", true);
  h.wait(650ms);
  auto& e = h.engine();
  e.put_frame(640, 360);
  h.send(FrameReady{});
  EXPECT_FALSE(h.preview->frame());  // not playing yet
  h.playing(1);
  EXPECT_TRUE(h.preview->playing());
  e.doubles["time-pos"] = 3;
  e.doubles["duration"] = 60;
  e.put_frame(640, 360);
  h.send(FrameReady{});
  ASSERT_TRUE(h.preview->frame());
  EXPECT_EQ(h.changes, 1);
  EXPECT_EQ(h.preview->position(), 3);
  EXPECT_EQ(h.preview->duration(), 60);

  // Another card: the old picture goes at once; the old file's restart does not start the new one.
  h.slot->bounds = PreviewBounds{1, 2, 3, 4};
  h.preview->on_card_hover("vidBBBBBBBB", true);
  EXPECT_FALSE(h.slot->bounds);
  EXPECT_FALSE(h.preview->frame());
  EXPECT_EQ(h.changes, 2);
  EXPECT_EQ(e.commands.back(), std::vector<std::string>{"stop"});
  h.wait(650ms);
  EXPECT_EQ(h.engines.made.size(), 1u);  // reused: only the load is sent
  e.answer_last_load(2);
  h.send(PlaybackRestart{1});
  EXPECT_FALSE(h.preview->playing());
  h.send(PlaybackRestart{2});
  EXPECT_TRUE(h.preview->playing());

  // After the end of hover, frames and restarts change nothing.
  h.preview->on_card_hover("vidBBBBBBBB", false);
  e.put_frame(640, 360);
  h.send(PlaybackRestart{2});
  h.send(FrameReady{});
  EXPECT_FALSE(h.preview->playing());
  EXPECT_FALSE(h.preview->frame());
}

TEST(Preview, ReEnteringTheTargetKeepsItPlayingAndLoadsItAgain) {
  PreviewHarness h;
  h.preview->on_card_hover("vidAAAAAAAA", true);
  h.wait(650ms);
  h.playing(1);
  h.engine().put_frame(640, 360);
  h.send(FrameReady{});
  size_t stops = h.engine().commands_named("stop").size();
  h.preview->on_card_hover("vidAAAAAAAA", true);
  EXPECT_TRUE(h.preview->frame());
  EXPECT_EQ(h.engine().commands_named("stop").size(), stops);
  h.wait(650ms);
  EXPECT_EQ(h.engine().commands_named("loadfile").size(), 2u);
}

TEST(Preview, TheIdleEngineIsReleasedTwentySecondsAfterTheLastHover) {
  PreviewHarness h;
  h.preview->on_card_hover("vidAAAAAAAA", true);
  h.wait(650ms);
  h.preview->on_card_hover("vidAAAAAAAA", false);
  h.wait(10s);
  h.preview->on_card_hover("vidBBBBBBBB", true);  // within the time: reused
  h.wait(650ms);
  EXPECT_EQ(h.engines.made.size(), 1u);
  h.preview->on_card_hover("vidBBBBBBBB", false);
  h.wait(19s);
  EXPECT_TRUE(h.preview->has_engine());
  h.wait(1s);
  EXPECT_FALSE(h.preview->has_engine());
  EXPECT_EQ(h.released.size(), 1u);
  EXPECT_TRUE(h.engines.made[0]->events->closed());
  h.preview->on_card_hover("vidCCCCCCCC", true);
  h.wait(650ms);
  EXPECT_EQ(h.engines.made.size(), 2u);
}

TEST(Preview, NothingPlayableOrNoEngineShowsNothing) {
  PreviewHarness h;
  StreamSet hls;
  hls.is_hls = true;
  h.streams["vidAAAAAAAA"] = hls;  // no playlist address
  h.preview->on_card_hover("vidAAAAAAAA", true);
  h.wait(650ms);
  EXPECT_TRUE(h.engines.made.empty());

  h.engines.fail_with = "no libmpv";
  h.preview->on_card_hover("vidBBBBBBBB", true);
  h.wait(650ms);
  EXPECT_FALSE(h.preview->has_engine());
  h.engines.fail_with.reset();
  h.preview->on_card_hover("vidCCCCCCCC", true);  // the next hover tries again
  h.wait(650ms);
  EXPECT_TRUE(h.preview->has_engine());
}

// Regression: resting the pointer on a thumbnail loaded whatever address the answer named, a local
// file or an engine scheme that writes one included.
TEST(Preview, AHostileAddressIsNeverLoaded) {
  PreviewHarness h;
  for (std::string_view hostile : test::kHostileAddresses) {
    StreamSet live;
    live.is_live = true;
    live.hls_manifest_url = std::string(hostile);
    StreamSet video = test::test_stream();
    video.video_formats[0].url = std::string(hostile);
    StreamSet muxed;
    muxed.muxed_formats = video.video_formats;
    for (const StreamSet& set : {live, video, muxed}) {
      h.streams["vidAAAAAAAA"] = set;
      h.preview->on_card_hover("vidAAAAAAAA", true);
      h.wait(650ms);
      h.preview->on_card_hover("vidAAAAAAAA", false);
    }
  }
  EXPECT_TRUE(h.engines.made.empty());
  EXPECT_EQ(h.resolved.size(), 3 * std::size(test::kHostileAddresses));
}

TEST(Preview, SeekBarFractions) {
  PreviewHarness h;
  h.preview->seek_fraction(0.5);  // no engine: nothing
  h.preview->on_card_hover("vidAAAAAAAA", true);
  h.wait(650ms);
  h.playing(1);
  h.engine().doubles["duration"] = 80;
  h.engine().put_frame(640, 360);
  h.send(FrameReady{});
  struct Case {
    double fraction, position;
    const char* sent;
  } cases[] = {
      {1.0, 79.5, "79.50"}, {2.0, 79.5, "79.50"}, {-1, 0, "0.00"}, {0.25, 20, "20.00"}, {0.123456, 9.87648, "9.88"}};
  for (const auto& c : cases) {
    h.preview->seek_fraction(c.fraction);
    EXPECT_DOUBLE_EQ(h.preview->position(), c.position);
    EXPECT_EQ(h.engine().commands.back(), (std::vector<std::string>{"seek", c.sent, "absolute+keyframes"}));
  }
}

}  // namespace
}  // namespace kelvarin::player
