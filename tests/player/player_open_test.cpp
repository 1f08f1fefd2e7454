// Opening, loading and closing videos in the Player over a fake engine: the engine made once with
// the main options, the resume rule, the loads and their generation, the stream address and
// per-file options of a load, the one automatic re-resolution, and events of an earlier file.
#include "player/controller/EngineSetup.h"

#include "HostileAddresses.h"
#include "PlayerHarness.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace kelvarin::player {
namespace {

using namespace std::chrono_literals;
using test::PlayerHarness;
using test::test_stream;
using test::test_video;

TEST(PlayerOpen, BeforeTheFirstVideo) {
  PlayerHarness h;
  const Player& p = *h.player;
  EXPECT_TRUE(p.paused());
  EXPECT_EQ(p.position(), 0);
  EXPECT_EQ(p.duration(), 0);
  // The size starts as 16 by 9 and is replaced when the engine reports dwidth and dheight, so a
  // ratio taken before any video opens has no zero in it.
  EXPECT_EQ(p.video_width(), 16);
  EXPECT_EQ(p.video_height(), 9);
  EXPECT_FALSE(p.has_engine());
  EXPECT_EQ(p.volume(), 80);
  EXPECT_EQ(p.max_height(), 1080u);
  EXPECT_FALSE(p.now_playing_route());
  h.player->save_screenshot();  // no engine: nothing
  EXPECT_TRUE(h.toasts.shown.empty());
  // Quitting has to work with no video open, so this call finds nothing to save and must not
  // record an empty entry.
  h.player->save_on_quit();  // idle: nothing saved
  EXPECT_TRUE(h.saves.empty());
}

TEST(PlayerOpen, OpeningCreatesTheEngineOnceAndLoadsTheStream) {
  PlayerHarness h;
  h.open(test_video("vid00000001"));
  ASSERT_EQ(h.engines.made.size(), 1u);
  auto& e = h.engine();
  EXPECT_EQ(e.options, main_engine_options(default_playback_settings(), std::nullopt));
  EXPECT_EQ(e.options.front().first, "vo");
  EXPECT_EQ(h.history_records, std::vector<std::string>{"vid00000001"});
  EXPECT_EQ(test::describe_all(h.reports), std::vector<std::string>{"Start vid00000001 600"});
  EXPECT_EQ(h.resolved, std::vector<std::string>{"vid00000001"});
  ASSERT_FALSE(e.commands.empty());
  EXPECT_EQ(e.commands[0], std::vector<std::string>{"stop"});
  // libmpv 0.35 refuses the form with an index; the older form went out with a reply token.
  EXPECT_TRUE(e.refuses_loadfile_index.load());
  auto load = h.last_loadfile();
  ASSERT_EQ(load.size(), 4u);
  EXPECT_EQ(load[1],
            "edl://!no_clip;!no_chapters;%45%http://proxy/s?u=https://r1.googlevideo.com/v;!new_stream;!no_clip;"
            "!no_chapters;%45%http://proxy/s?u=https://r1.googlevideo.com/a");
  EXPECT_EQ(load[2], "replace");
  EXPECT_EQ(load[3], "speed=1,pause=no,force-media-title=%5%Title");
  EXPECT_EQ(e.strings["vid"], "auto");
  // The file loaded: tracks applied, the Loaded event.
  const Player& p = *h.player;
  EXPECT_FALSE(p.loading());
  EXPECT_EQ(h.events, std::vector<PlayerEvent>{PlayerEvent::Loaded});
  EXPECT_FALSE(e.commands_named("sub-remove").empty());
  EXPECT_EQ(e.strings["sid"], "no");
  EXPECT_EQ(p.channel_id(), "UCchannel");
  EXPECT_EQ(p.quality_heights(), std::vector<uint32_t>{720});

  // A second video reuses the engine; the first is saved and reported on the way.
  h.player->seek(42);
  h.open(test_video("vid00000002", 300), std::nullopt, std::nullopt, 2);
  EXPECT_EQ(h.engines.made.size(), 1u);
  EXPECT_EQ(h.saves.front(), (test::SaveCall{"vid00000001", 42, 600, true}));
  EXPECT_EQ(test::describe_all(h.reports),
            (std::vector<std::string>{"Start vid00000001 600", "Progress vid00000001 42 paused", "Stop vid00000001 42",
                                      "Start vid00000002 300"}));
  EXPECT_EQ(p.generation(), 2u);
}

TEST(PlayerOpen, ResumeRule) {
  struct Case {
    const char* name;
    std::optional<WatchProgress> stored;
    std::optional<double> explicit_start;
    bool resume;
    std::optional<std::string> start_option;
  } cases[] = {
      {"exactly 10 s does not resume", WatchProgress{10, 600}, std::nullopt, true, std::nullopt},
      {"10.5 s resumes", WatchProgress{10.5, 600}, std::nullopt, true, "start=10.5"},
      {"100 of 110 is too close to the end", WatchProgress{100, 110}, std::nullopt, true, std::nullopt},
      {"an unknown duration resumes", WatchProgress{100, 0}, std::nullopt, true, "start=100"},
      {"an explicit 0 wins", WatchProgress{100, 600}, 0.0, true, std::nullopt},
      {"an explicit start is used", WatchProgress{100, 600}, 33.0, true, "start=33"},
      {"resuming off", WatchProgress{100, 600}, std::nullopt, false, std::nullopt},
      {"no history row", std::nullopt, std::nullopt, true, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlaybackSettings s = default_playback_settings();
    s.resume_playback = c.resume;
    PlayerHarness h(s);
    if (c.stored) h.history["vid00000001"] = *c.stored;
    h.open(test_video("vid00000001"), c.explicit_start);
    std::string options = h.last_loadfile().back();
    if (c.start_option) EXPECT_NE(options.find(*c.start_option + ","), std::string::npos) << options;
    else EXPECT_EQ(options.find("start="), std::string::npos) << options;
    // The lookup reads the one video's row.
    if (c.resume && !c.explicit_start) EXPECT_EQ(h.progress_lookups, std::vector<std::string>{"vid00000001"});
    else EXPECT_TRUE(h.progress_lookups.empty());
  }
}

TEST(PlayerOpen, WithoutTheEngineEveryOpeningShowsWhy) {
  PlayerHarness h;
  h.engines.fail_with = "libmpv.so.2: cannot open shared object file";
  h.player->play_video(test_video("vid00000001"));
  h.run();
  const Player& p = *h.player;
  EXPECT_EQ(p.engine_error(), "Could not start the video engine (libmpv): libmpv.so.2: cannot open shared object file");
  // The video is kept although nothing can play, so the error has a video to stand beside. The
  // failure comes before a load is counted, which leaves the generation at 0 and history,
  // resolving and reports untouched.
  ASSERT_TRUE(p.video());
  EXPECT_EQ(p.video()->id, "vid00000001");
  EXPECT_EQ(p.generation(), 0u);
  EXPECT_TRUE(h.history_records.empty());
  EXPECT_TRUE(h.resolved.empty());
  EXPECT_TRUE(h.reports.empty());

  // A failed start is not final: the next opening tries to create the engine again, and that load
  // is counted as the first.
  h.engines.fail_with.reset();
  h.open(test_video("vid00000002"));
  EXPECT_TRUE(p.has_engine());
  EXPECT_EQ(p.generation(), 1u);
}

// The engine is made on the worker, never while the caller waits: until it is ready the video
// asked for is open and loading but neither recorded, reported nor saved, and then the latest one
// plays, once, however many were asked for meanwhile, keeping the chapters its details gave it.
TEST(PlayerOpen, TheEngineIsMadeOnTheWorkerAndTheLatestVideoAskedForPlaysOnceItIsReady) {
  struct Case {
    const char* name;
    bool prepared = false;  // the start-up asked for the engine first
    int asked = 1;          // videos asked to play before the worker ran
    bool stopped = false;   // then stopped
    std::optional<std::string> failure;
  };
  const Case cases[] = {
      {"the first video asks for the engine"},
      {"a video asked for before the start-up's engine is ready", true},
      {"thousands of videos asked for while it is made", true, 3000},
      {"stopped while it is made", true, 2, true},
      {"prepared with no video asked for", true, 0},
      {"the engine cannot start", false, 2, false, "libmpv.so.2: cannot open shared object file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerHarness h;
    h.engines.fail_with = c.failure;
    if (c.prepared) h.player->prepare_engine();
    std::string last;
    for (int i = 0; i < c.asked; ++i) {
      last = fmt::format("vid{:08d}", i);
      h.streams[last] = test_stream(last);
      VideoItem video = test_video(last);
      video.title = last;
      h.player->play_video(std::move(video));
      h.player->set_chapters({{last, std::nullopt, 0}}, {});  // the page's details came first
    }
    if (c.stopped) h.player->stop();
    const Player& p = *h.player;
    EXPECT_EQ(h.engines.count(), 0u);
    EXPECT_FALSE(p.has_engine());
    const bool open = c.asked > 0 && !c.stopped;
    EXPECT_EQ(p.video() ? p.video()->id : "", open ? last : "");
    EXPECT_EQ(p.loading(), open);
    h.player->save_on_quit();
    EXPECT_TRUE(h.history_records.empty());
    EXPECT_TRUE(h.reports.empty());
    EXPECT_TRUE(h.saves.empty());

    h.run();
    const bool plays = c.asked > 0 && !c.stopped && !c.failure;
    EXPECT_EQ(h.engines.count(), c.failure ? 0u : 1u);
    EXPECT_EQ(p.has_engine(), !c.failure);
    EXPECT_EQ(h.resolved, plays ? std::vector<std::string>{last} : std::vector<std::string>{});
    EXPECT_EQ(h.history_records, plays ? std::vector<std::string>{last} : std::vector<std::string>{});
    EXPECT_EQ(test::describe_all(h.reports),
              plays ? std::vector<std::string>{"Start " + last + " 600"} : std::vector<std::string>{});
    EXPECT_TRUE(h.saves.empty());
    if (!c.failure) {
      const auto loads = h.engine().commands_named("loadfile");
      ASSERT_EQ(loads.size(), plays ? 1u : 0u);
      if (plays) {
        EXPECT_NE(loads[0].back().find("force-media-title=%11%" + last), std::string::npos) << loads[0].back();
      }
    }
    if (plays || c.failure) {
      ASSERT_TRUE(p.video());
      EXPECT_EQ(p.video()->id, last);
      EXPECT_EQ(p.chapters(), (std::vector<Chapter>{{last, std::nullopt, 0}}));
    } else {
      EXPECT_FALSE(p.video());
      EXPECT_FALSE(p.loading());
    }
    EXPECT_EQ(p.engine_error().has_value(), c.failure.has_value());
  }
}

TEST(PlayerOpen, LateResultsOfAnEarlierLoadChangeNothing) {
  PlayerHarness h;
  h.annotations_answer = {Annotation{}};
  h.segments_answer = {SkipSegment{10, 40, "sponsor", "skip", "u1"}};
  h.streams["vid00000001"] = test_stream("vid00000001");
  h.player->play_video(test_video("vid00000001"));
  h.worker.run_pending();  // the answers are on their way back
  // Stopping between the two queues is the point of the test. The worker has already produced its
  // answers, but they reach the Player in the ui run below, when their load is no longer the
  // current one.
  h.player->stop();
  h.ui.run_pending();
  const Player& p = *h.player;
  EXPECT_FALSE(p.stream());
  EXPECT_TRUE(p.segments().empty());
  EXPECT_TRUE(p.annotations()->empty());
  EXPECT_TRUE(h.engine().commands_named("loadfile").empty());

  // A result for the current load is applied; an empty annotation list keeps the ones there.
  h.open(test_video("vid00000002"));
  EXPECT_EQ(p.annotations()->size(), 1u);
  EXPECT_EQ(p.segments().size(), 1u);
  auto before = p.annotations();
  h.annotations_answer.clear();
  h.player->load_stream(0, false);  // no new annotation load; the list stays
  EXPECT_EQ(p.annotations(), before);
}

TEST(PlayerOpen, FailedResolutionShowsItsText) {
  PlayerHarness h;
  h.player->play_video(test_video("vid00000001"));  // no stream answer for it
  // Running the queues carries the failed resolution back to the Player. The resolver's text is
  // then shown without a prefix, and loading ends so the page does not wait on.
  h.run();
  EXPECT_EQ(h.player->error(), "no streams for vid00000001");
  EXPECT_FALSE(h.player->loading());
}

TEST(PlayerOpen, StreamAddressAndOptionsOfALoad) {
  StreamSet live;
  live.is_live = true;
  live.hls_manifest_url = "https://manifest/live.m3u8";
  live.video_formats = test_stream().video_formats;
  StreamSet live_hls = live;
  live_hls.is_hls = true;
  StreamSet hls_vod;
  hls_vod.is_hls = true;
  hls_vod.hls_manifest_url = "https://manifest/vod.m3u8";
  StreamSet hls_without_url = test_stream();
  hls_without_url.is_hls = true;
  StreamSet muxed;
  muxed.muxed_formats = test_stream().video_formats;
  muxed.muxed_formats.push_back(test_stream().video_formats[0]);
  muxed.muxed_formats.back().url = "https://last-muxed";
  muxed.video_formats = test_stream().video_formats;

  struct Case {
    const char* name;
    StreamSet set;
    bool audio_only;
    std::optional<std::string> url;  // none: "No playable stream found"
    std::string options;
  } cases[] = {
      {"live without hls: the playlist as it is", live, false, "https://manifest/live.m3u8",
       "speed=1,pause=no,force-media-title=%5%Title"},
      {"live hls: through the proxy, no analyze option", live_hls, false,
       "http://proxy/h?u=https://manifest/live.m3u8&max=1080", "speed=1,pause=no,force-media-title=%5%Title"},
      {"hls vod: a short analysis", hls_vod, false, "http://proxy/h?u=https://manifest/vod.m3u8&max=1080",
       "speed=1,demuxer-lavf-analyzeduration=0.8,pause=no,force-media-title=%5%Title"},
      {"hls without its address", hls_without_url, false, std::nullopt, ""},
      {"audio only without audio: the last muxed format", muxed, true, "https://last-muxed",
       "speed=1,pause=no,force-media-title=%5%Title"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlaybackSettings s = default_playback_settings();
    s.audio_only = c.audio_only;
    PlayerHarness h(s);
    h.streams["vid00000001"] = c.set;
    h.player->play_video(test_video("vid00000001"));
    h.run();
    if (!c.url) {
      EXPECT_EQ(h.player->error(), "No playable stream found");
      EXPECT_FALSE(h.player->loading());
      EXPECT_TRUE(h.engine().commands_named("loadfile").empty());
      continue;
    }
    auto load = h.last_loadfile();
    ASSERT_EQ(load.size(), 4u);
    EXPECT_EQ(load[1], *c.url);
    EXPECT_EQ(load[3], c.options);
    EXPECT_EQ(h.engine().strings["vid"], c.audio_only ? "no" : "auto");
  }
}

// Regression: a set's addresses reached the engine as they were; "file:///etc/hostname" as the
// playlist made it open a local file and an "av://lavfi:..." one wrote into a file.
TEST(PlayerOpen, AHostileAddressIsRefusedWithNoPlayableStream) {
  PlaybackSettings s = default_playback_settings();
  s.captions_enabled = true;
  s.captions_lang = "en";
  for (std::string_view hostile : test::kHostileAddresses) {
    const std::string bad(hostile);
    SCOPED_TRACE(bad);
    StreamSet live = test_stream();
    live.is_live = true;
    live.hls_manifest_url = bad;
    StreamSet hls = live;
    hls.is_live = false;
    hls.is_hls = true;
    StreamSet video = test_stream();
    video.video_formats[0].url = bad;
    StreamSet audio = test_stream();
    audio.audio_formats[0].url = bad;
    StreamSet muxed;
    muxed.muxed_formats = {test_stream().video_formats[0]};
    muxed.muxed_formats[0].url = bad;
    for (const StreamSet& set : {live, hls, video, audio, muxed}) {
      PlayerHarness h(s);
      h.streams["vid00000001"] = set;
      h.player->play_video(test_video("vid00000001"));
      h.run();
      EXPECT_EQ(h.player->error(), "No playable stream found");
      EXPECT_FALSE(h.player->loading());
      EXPECT_TRUE(h.engine().commands_named("loadfile").empty());
    }

    // A caption track with such an address is never added; the video plays without it.
    StreamSet captions = test_stream();
    captions.caption_tracks[0].url = bad;
    PlayerHarness h(s);
    h.open(test_video("vid00000001"), std::nullopt, captions);
    EXPECT_FALSE(h.player->error());
    EXPECT_TRUE(h.engine().commands_named("sub-add").empty());
    EXPECT_EQ(h.engine().strings["sid"], "no");
  }
}

// Regression: a playlist of endless segments, or a stream that stalls before its first picture,
// left the player loading for ever with no error.
TEST(PlayerOpen, ALoadThatDoesNotStartInTimeEndsInAnError) {
  PlayerHarness h;
  h.open(test_video("vid00000001"));  // the file loaded, nothing played yet
  // The limit is 30 s from the load, checked on both sides: 29,999 ms gives no error and one more
  // millisecond does. FileLoaded does not lift the limit; PlaybackRestart does, as the second half
  // shows. The ui queue is run after each advance so that an expired limit can reach the Player.
  h.timer.advance(29'999ms);
  h.ui.run_pending();
  EXPECT_FALSE(h.player->error());
  h.timer.advance(1ms);
  h.ui.run_pending();
  EXPECT_EQ(h.player->error(), "The video did not start in time");
  EXPECT_FALSE(h.player->loading());
  EXPECT_EQ(h.engine().commands.back(), std::vector<std::string>{"stop"});

  // A load that has started playing is left alone, and the limit of an earlier load does not
  // reach a later one.
  PlayerHarness started;
  started.open(test_video("vid00000001"));
  started.send(PlaybackRestart{1});
  started.timer.advance(10s);
  started.player->set_quality(480);  // a new load with a limit of its own
  // The first load's limit would fall at 30 s and the second's at 10 + 30 = 40 s. This step
  // reaches 35 s, past the first and short of the second, so no error may show; the next 5 s reach
  // 40 and bring it.
  started.timer.advance(25s);
  started.ui.run_pending();
  EXPECT_FALSE(started.player->error());
  started.timer.advance(5s);
  started.ui.run_pending();
  EXPECT_EQ(started.player->error(), "The video did not start in time");
}

// Regression: media that stalled once it had played showed the spinner for 100 s and more with no
// error. Waiting on the stream for as long as a start may take ends in "The video stopped loading";
// a wait that ends in time, and a wait before the start (the start's own limit), do not.
TEST(PlayerOpen, AVideoThatStallsOnceItPlayedEndsInAnErrorAfterTheStartsLimit) {
  struct Step {
    std::optional<bool> waiting;  // paused-for-cache reported, else time moves on
    std::chrono::milliseconds advance{0};
  };
  const struct Case {
    const char* name;
    bool started;
    std::vector<Step> steps;
    const char* error;  // after the steps; null for none
  } cases[] = {
      {"a stall as long as the limit", true, {{true}, {{}, 29'999ms}}, nullptr},
      {"a stall one moment longer", true, {{true}, {{}, 30s}}, "The video stopped loading"},
      {"a stall that ends in time, then another",
       true,
       {{true}, {{}, 20s}, {false}, {{}, 20s}, {true}, {{}, 29s}},
       nullptr},
      {"the second stall as long as the limit",
       true,
       {{true}, {{}, 20s}, {false}, {true}, {{}, 30s}},
       "The video stopped loading"},
      {"a wait that ended", true, {{true}, {false}, {{}, 60s}}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerHarness h;
    h.open(test_video("vid00000001"));
    h.send(PlaybackRestart{1});
    h.property("time-pos", 12.0);
    for (const Step& step : c.steps) {
      if (step.waiting) h.property("paused-for-cache", *step.waiting);
      h.timer.advance(step.advance);
      h.ui.run_pending();
    }
    if (!c.error) {
      EXPECT_FALSE(h.player->error());
      continue;
    }
    EXPECT_EQ(h.player->error(), c.error);
    EXPECT_FALSE(h.player->buffering());
    EXPECT_FALSE(h.player->loading());
    EXPECT_EQ(h.engine().commands.back(), std::vector<std::string>{"stop"});
    EXPECT_EQ(h.player->position(), 12.0);  // where Retry resumes
  }

  // Before its start a load waits under the start's limit alone; a new load starts anew.
  PlayerHarness h;
  h.open(test_video("vid00000001"));
  h.property("paused-for-cache", true);
  h.timer.advance(30s);
  h.ui.run_pending();
  EXPECT_EQ(h.player->error(), "The video did not start in time");
  PlayerHarness reload;
  reload.open(test_video("vid00000001"));
  reload.send(PlaybackRestart{1});
  reload.property("paused-for-cache", true);
  reload.timer.advance(20s);
  reload.player->set_quality(480);  // a new load, which plays at once
  reload.send(PlaybackRestart{2});
  reload.timer.advance(20s);
  reload.ui.run_pending();
  EXPECT_FALSE(reload.player->error());
}

TEST(PlayerOpen, APausedReloadKeepsItsPlaceAndATitleKeepsItsCommas) {
  PlayerHarness h;
  h.open(test_video("vid00000001", 600, "One, two, three"));
  h.property("pause", true);
  h.player->seek(77.5);
  h.player->set_quality(480);
  // The commas in the title would split mpv's option list, so the count of 15 characters covers
  // "One, two, three" as a whole. The start comes from the seek and pause=yes from the paused
  // state, so changing the quality does not set a paused video playing.
  EXPECT_EQ(h.last_loadfile()[3], "speed=1,start=77.5,pause=yes,force-media-title=%15%One, two, three");
}

TEST(PlayerOpen, ARefusedLoadShowsTheEnginesText) {
  PlayerHarness h;
  h.open(test_video("vid00000001"));
  h.engine().refused_commands.insert("loadfile");
  h.player->load_stream(5, false);
  // A refused command shows the engine's text as it is. The "Playback error: " prefix belongs to
  // files that fail after the engine has accepted the load.
  EXPECT_EQ(h.player->error(), "mpv command Some(\"loadfile\"): invalid parameter");
  EXPECT_FALSE(h.player->loading());
}

TEST(PlayerOpen, OneReResolutionBeforeTheFileLoadedThenTheEnginesError) {
  PlayerHarness h;
  h.loading(test_video("vid00000001"));
  // The file has not loaded yet, so this error leads to a second resolution instead of a message.
  // One retry gives two resolutions and two loadfile commands in all.
  h.send(EndFile{1, std::string("loading failed"), false});
  h.run();
  EXPECT_EQ(h.invalidated, std::vector<std::string>{"vid00000001"});
  EXPECT_EQ(h.resolved.size(), 2u);
  EXPECT_TRUE(h.player->retried());
  EXPECT_EQ(h.engine().commands_named("loadfile").size(), 2u);
  EXPECT_EQ(h.last_loadfile()[3].find("start="), std::string::npos);  // position was not above 1 s

  // The retried load is a new playlist entry. The Player has to learn its number first, or it
  // would ignore the EndFile for entry 2 as another file's.
  h.engine().answer_last_load(2);
  h.send(EndFile{2, std::string("loading failed"), false});
  h.run();
  // The count stays at 2 because the one retry is used up; without that bound a dead stream would
  // be resolved over and over.
  EXPECT_EQ(h.resolved.size(), 2u);
  EXPECT_EQ(h.player->error(), "Playback error: loading failed");
  EXPECT_FALSE(h.player->loading());
}

TEST(PlayerOpen, AnErrorAfterTheFileLoadedIsShownAtOnce) {
  PlayerHarness h;
  h.open(test_video("vid00000001"));
  h.send(EndFile{1, std::string("network gone"), false});
  h.run();
  EXPECT_EQ(h.player->error(), "Playback error: network gone");
  // Once the file has loaded there is no automatic retry, so the one resolution is that of the
  // opening.
  EXPECT_EQ(h.resolved.size(), 1u);
}

TEST(PlayerOpen, AFailedReResolutionSaysSo) {
  PlayerHarness h;
  h.loading(test_video("vid00000001"));
  h.player->seek(30);
  // Taking the answer away makes the second resolution fail. The message then gives the resolver's
  // text and not the engine's 403.
  h.streams.erase("vid00000001");
  h.send(EndFile{1, std::string("403"), false});
  h.run();
  EXPECT_EQ(h.player->error(), "Could not play this video: no streams for vid00000001");
}

// The previous file's end (with an error) and its loaded event were still queued when the next
// video opened, and were applied to it: a needless re-resolution, and loading cleared early.
TEST(PlayerOpen, EventsOfTheFileBeforeAreNotAppliedToTheNextVideo) {
  PlayerHarness h;
  h.open(test_video("vid00000001"), std::nullopt, std::nullopt, 1);
  h.streams["vid00000002"] = test_stream("vid00000002");
  h.player->play_video(test_video("vid00000002"));
  // Both events name entry 1 and are sent after play_video but before its results are run, as if
  // they had still been queued when the video changed.
  h.send(EndFile{1, std::string("stream error"), false});
  h.send(FileLoaded{1});
  h.run();
  const Player& p = *h.player;
  EXPECT_TRUE(p.loading());
  EXPECT_FALSE(p.error());
  EXPECT_TRUE(h.invalidated.empty());
  EXPECT_EQ(h.events, std::vector<PlayerEvent>{PlayerEvent::Loaded});  // the first video's only

  // Before the engine names the new entry, nothing is taken as its own either.
  h.send(FileLoaded{2});
  EXPECT_TRUE(p.loading());
  h.engine().answer_last_load(2);
  // A restart of the old entry must not count as the new file's start either. The FileLoaded that
  // follows, now with a known number, is the first event taken as the second video's own.
  h.send(PlaybackRestart{1});
  h.send(FileLoaded{2});
  EXPECT_FALSE(p.loading());
  EXPECT_EQ(h.events.size(), 2u);
}

// The new video's first position update was saved at once: the last save position still held the
// video before's, so the resume point of the new one was overwritten.
TEST(PlayerOpen, TheFirstPositionOfTheNextVideoIsMeasuredFromItsStart) {
  PlayerHarness h;
  // The stored 200 s of 600 pass the resume rule, so the second video starts at 200 and its saves
  // are measured from there.
  h.history["vid00000002"] = WatchProgress{200, 600};
  h.open(test_video("vid00000001"));
  h.property("time-pos", 300.0);
  h.saves.clear();
  h.open(test_video("vid00000002"), std::nullopt, std::nullopt, 2);
  h.saves.clear();
  // From the start at 200 this is a move of 0.4 s, well under the 5 s that trigger a save.
  // Measured from the first video's 300 it would be almost 100 s and would be saved at once.
  h.property("time-pos", 200.4);
  EXPECT_TRUE(h.saves.empty());
  EXPECT_EQ(h.player->last_saved_position(), 200);
}

TEST(PlayerOpen, PositionsOfTheFileBeforeItsReplacementLoadedAreNotTheNewVideos) {
  PlayerHarness h;
  h.open(test_video("vid00000001"));
  h.streams["vid00000002"] = test_stream("vid00000002");
  h.player->play_video(test_video("vid00000002"));
  h.run();
  h.saves.clear();
  // A PropertyChange names no playlist entry, unlike FileLoaded or EndFile. The Player therefore
  // has to ignore positions from the state of the load: the second video has not reported its file
  // as loaded yet.
  h.property("time-pos", 300.0);  // queued by the first file
  EXPECT_EQ(h.player->position(), 0);
  EXPECT_TRUE(h.saves.empty());
}

TEST(PlayerOpen, StopClosesTheVideoAndEmptiesTheQueue) {
  PlayerHarness h;
  h.open(test_video("vid00000001"));
  h.player->enqueue(test_video("vid00000002"));
  h.property("time-pos", 12.0);
  h.reports.clear();
  h.player->stop();
  const Player& p = *h.player;
  EXPECT_FALSE(p.video());
  EXPECT_FALSE(p.stream());
  EXPECT_TRUE(p.queue().empty());
  EXPECT_FALSE(p.queue_position());
  EXPECT_FALSE(p.frame());
  // Stopping closes the video but keeps the engine, so the next opening does not have to create it
  // again.
  EXPECT_TRUE(p.has_engine());
  EXPECT_EQ(test::describe_all(h.reports),
            (std::vector<std::string>{"Progress vid00000001 12 paused", "Stop vid00000001 12"}));
  EXPECT_EQ(h.engine().commands.back(), std::vector<std::string>{"stop"});
}

TEST(PlayerOpen, StreamDetailsFillTheVideosGaps) {
  PlayerHarness h;
  VideoItem bare;
  bare.id = "vid00000001";
  h.open(bare);
  const Player& p = *h.player;
  EXPECT_EQ(p.video()->title, "Stream title");
  EXPECT_EQ(p.video()->channel_name, "Stream author");
  EXPECT_EQ(p.video()->channel_id, "UCstream");
  EXPECT_EQ(p.channel_id(), "UCstream");
  EXPECT_EQ(p.duration(), 600);
}

TEST(PlayerOpen, TheChannelsSpeedAndTheCaptionChoiceComeWithTheStream) {
  PlaybackSettings s = default_playback_settings();
  s.captions_enabled = true;
  s.captions_lang = "de";
  s.default_speed = 1.5;
  PlayerHarness h(s);
  h.channel_speeds["UCchannel"] = 1.75;
  h.open(test_video("vid00000001"));
  EXPECT_EQ(h.player->speed(), 1.75);
  EXPECT_EQ(h.player->caption_track(), 1u);
  EXPECT_EQ(h.engine().commands_named("sub-add").back(),
            (std::vector<std::string>{"sub-add", "https://captions/de", "select", "Deutsch", "de"}));
  EXPECT_EQ(h.last_loadfile()[3].rfind("speed=1.75,", 0), 0u);

  PlayerHarness other(s);
  other.open(test_video("vid00000001"));
  EXPECT_EQ(other.player->speed(), 1.5);
}

TEST(PlayerOpen, NowPlayingRoute) {
  PlaybackSettings s = default_playback_settings();
  PlayerHarness h(s);
  auto shorty = test_video("vid00000001");
  shorty.is_short = true;
  h.open(shorty);
  EXPECT_EQ(h.player->now_playing_route(), (WatchRoute{"vid00000001", std::nullopt, std::nullopt, true}));
  h.set([](PlaybackSettings& x) { x.shorts_in_player = true; });
  EXPECT_EQ(h.player->now_playing_route(), (WatchRoute{"vid00000001", std::nullopt, std::nullopt, false}));
}

TEST(PlayerOpen, QuittingSavesThePlayingVideoOnceMore) {
  PlayerHarness h;
  h.open(test_video("vid00000001"));
  // At 3 s the 5 s step has not been reached, so the one save expected below is the one made on
  // quitting. Quitting sends Progress but no Stop report.
  h.playing_at(3.0);
  h.player->save_on_quit();
  EXPECT_EQ(h.saves, (std::vector<test::SaveCall>{{"vid00000001", 3, 600, true}}));
  EXPECT_EQ(test::describe_all(h.reports), std::vector<std::string>{"Progress vid00000001 3 playing"});
}

TEST(PlayerOpen, AGoneOwnerGetsNoResultsAndNoEvents) {
  PlayerHarness h;
  h.streams["vid00000001"] = test_stream("vid00000001");
  h.player->play_video(test_video("vid00000001"));
  h.worker.run_pending();
  h.ui.run_pending();  // the engine arrived; the loads wait on the worker
  auto engine = h.engines.made.back();
  h.worker.run_pending();
  engine->events->send(FrameReady{});
  h.player.reset();
  EXPECT_NO_FATAL_FAILURE(h.ui.run_pending());
  EXPECT_TRUE(engine->events->closed());

  // An engine made for an owner that went in the meantime sends nothing either.
  PlayerHarness gone;
  gone.player->prepare_engine();
  gone.worker.run_pending();
  gone.player.reset();
  EXPECT_NO_FATAL_FAILURE(gone.ui.run_pending());
  ASSERT_EQ(gone.engines.made.size(), 1u);
  EXPECT_TRUE(gone.engines.last().events->closed());

  // And one whose hand-over is dropped unrun, with the executor it waited in (the window closed
  // during start-up): its channel closed as the Player went, the events the engine sends meanwhile
  // and those of its teardown (the real engine's Shutdown) reach no executor.
  test::FakeEngineFactory engines;
  {
    SettingsHolder holder;
    ManualClock clock;
    ManualWorker worker;
    auto ui = std::make_unique<ManualExecutor>();
    PlayerServices s;
    s.settings = &holder;
    s.ui = ui.get();
    s.worker = &worker;
    s.clock = &clock;
    s.engine_factory = engines.factory();
    auto player = std::make_unique<Player>(std::move(s));
    player->prepare_engine();
    worker.run_pending();
    ASSERT_EQ(engines.made.size(), 1u);
    const size_t handed = ui->pending();
    player.reset();
    EXPECT_TRUE(engines.last().events->closed());
    engines.last().events->send(FrameReady{});
    EXPECT_EQ(ui->pending(), handed);
    ui.reset();
  }
  EXPECT_TRUE(engines.last().events->closed());
}

}  // namespace
}  // namespace kelvarin::player
