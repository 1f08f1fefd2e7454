// The Player's commands (seek, pause, speed, quality, chapters, frame steps, screenshots and the
// held speed-up), its caption and track commands, and the settings it applies to a running engine.
#include "PlayerHarness.h"

#include "TempDir.h"

#include <gtest/gtest.h>

namespace kelvarin::player {
namespace {

using test::PlayerHarness;
using test::test_video;

// The upper limit is the duration less 0.1 s, so with 600 s a seek to 1000 lands on 599.9. A
// duration of 0 means it is unknown and sets no upper limit, so 1000 passes through. With 0.05 s
// the upper limit would be negative, and the floor of 0 wins.
TEST(PlayerCommands, SeekClampsIntoThePlayableRange) {
  struct Case {
    double duration, target, position;
    const char* sent;
  } cases[] = {{600, 1000, 599.9, "599.9"}, {600, -5, 0, "0"}, {600, 12.25, 12.25, "12.25"},
               {0, 1000, 1000, "1000"},     {0, -3, 0, "0"},   {0.05, 1, 0, "0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.duration << " " << c.target);
    PlayerHarness h;
    h.open(test_video("vid00000001", std::nullopt));
    // The video was opened without a duration, so the limit under test is the one the engine
    // reports here.
    h.property("duration", c.duration);
    h.player->seek(c.target);
    EXPECT_DOUBLE_EQ(h.player->position(), c.position);
    EXPECT_EQ(h.engine().commands.back(), (std::vector<std::string>{"seek", c.sent, "absolute+exact"}));
  }
}

TEST(PlayerCommands, PauseSavesAndReportsAndAtTheEndRestarts) {
  PlayerHarness h;
  h.open(test_video("vid00000001"));
  // The position and the playing state set here are what the save and the report below carry.
  h.playing_at(3.0);
  h.player->toggle_pause();
  EXPECT_TRUE(h.player->paused());
  EXPECT_EQ(h.engine().flags["pause"], true);
  // A pause used to wait for its save on the interface thread (up to 5 s); it queues it.
  EXPECT_EQ(h.saves, (std::vector<test::SaveCall>{{"vid00000001", 3, 600, false}}));
  EXPECT_EQ(test::describe_all(h.reports), std::vector<std::string>{"Progress vid00000001 3 paused"});
  h.player->toggle_pause();  // resuming saves nothing
  EXPECT_FALSE(h.player->paused());
  EXPECT_EQ(h.saves.size(), 1u);

  h.engine().doubles["time-pos"] = 599.5;
  h.property("time-pos", 599.5);
  // The end-of-file report is what makes ended() true; being close to the duration is not what the
  // next toggle is meant to test.
  h.property("eof-reached", true);
  ASSERT_TRUE(h.player->ended());
  // Playback was resumed above, so a plain toggle would pause here. At the end of the video the
  // same command seeks to 0 and leaves the pause off.
  h.player->toggle_pause();
  EXPECT_EQ(h.engine().commands.back(), (std::vector<std::string>{"seek", "0", "absolute+exact"}));
  EXPECT_FALSE(h.player->paused());
  EXPECT_EQ(h.engine().flags["pause"], false);
}

// A speed is rounded to two decimals and kept within 0.1 to 5. 1.125 is exact in binary, so it is
// a true tie and shows that halves round up, to 1.13. The engine and the channel's entry get the
// corrected value, not the one asked for.
TEST(PlayerCommands, SpeedIsRoundedClampedAndRememberedPerChannel) {
  struct Case {
    double asked, speed;
  } cases[] = {{1.234, 1.23}, {0.04, 0.1}, {7, 5}, {1.125, 1.13}, {2, 2}};
  for (const auto& c : cases) {
    PlayerHarness h;
    h.open(test_video("vid00000001"));
    h.player->set_speed(c.asked);
    EXPECT_DOUBLE_EQ(h.player->speed(), c.speed) << c.asked;
    EXPECT_DOUBLE_EQ(h.engine().doubles["speed"], c.speed);
    EXPECT_DOUBLE_EQ(h.channel_speeds["UCchannel"], c.speed);
  }
  PlayerHarness h;
  VideoItem v = test_video("vid00000001");
  // Both channel ids have to go, because a stream's details fill the gaps of its video and would
  // supply a channel again.
  v.channel_id.reset();
  auto stream = test::test_stream();
  stream.channel_id.clear();
  h.open(v, std::nullopt, stream);
  h.player->set_speed(1.5);
  EXPECT_TRUE(h.channel_speeds.empty());  // no channel known
}

// A height of 0 is the automatic choice: it becomes the player's limit but leaves the remembered
// default at 1080, while 720 replaces it. Each change loads the stream again at the current
// position with the pause state kept.
TEST(PlayerCommands, QualityReloadsInPlaceAndAutoIsNeverRemembered) {
  PlaybackSettings s = default_playback_settings();
  s.remember_quality = true;
  PlayerHarness h(s);
  h.open(test_video("vid00000001"));
  h.property("pause", false);
  h.player->seek(50);
  h.player->set_quality(0);
  EXPECT_EQ(h.playback->default_quality, 1080u);
  EXPECT_EQ(h.player->max_height(), 0u);
  EXPECT_NE(h.last_loadfile()[3].find("start=50,pause=no"), std::string::npos);
  h.player->set_quality(720);
  EXPECT_EQ(h.playback->default_quality, 720u);
  // One load from opening the video and one from each of the two quality changes.
  EXPECT_EQ(h.engine().commands_named("loadfile").size(), 3u);
}

TEST(PlayerCommands, ChapterJumps) {
  struct Case {
    double position;
    int direction;
    std::optional<double> target;
  } cases[] = {{60, -1, 0},   {60, 1, 120},  {59.995, -1, 0},        {59.995, 1, 120},
               {59.9, 1, 60}, {59.9, -1, 0}, {130, 1, std::nullopt}, {130, -1, 60}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.position << " " << c.direction);
    PlayerHarness h;
    h.open(test_video("vid00000001"));
    // The chapters are given out of order on purpose; the jumps must follow their start times and
    // not their places in the list.
    h.player->set_chapters({Chapter{"c", {}, 120}, Chapter{"a", {}, 0}, Chapter{"b", {}, 60}}, {});
    h.property("time-pos", c.position);
    // Counted after the set-up, so that a jump without a target can be shown to send the engine
    // nothing.
    size_t commands = h.engine().commands.size();
    EXPECT_EQ(h.player->seek_chapter(c.direction), c.target.has_value());
    if (c.target) EXPECT_DOUBLE_EQ(h.player->position(), *c.target);
    else EXPECT_EQ(h.engine().commands.size(), commands);
  }
  PlayerHarness none;
  none.open(test_video("vid00000001"));
  EXPECT_FALSE(none.player->seek_chapter(1));
}

TEST(PlayerCommands, FrameStepsAndTheHeldSpeedUp) {
  PlayerHarness h;
  h.open(test_video("vid00000001"));
  h.player->frame_step(true);
  h.player->frame_step(false);
  auto& c = h.engine().commands;
  EXPECT_EQ(c[c.size() - 2], std::vector<std::string>{"frame-step"});
  EXPECT_EQ(c.back(), std::vector<std::string>{"frame-back-step"});

  h.player->set_speed(1.5);
  // The hold doubles the engine's speed, 1.5 to 3, and starts playback, as a video just opened
  // counts as paused until the engine reports otherwise. speed() keeps the chosen 1.5, which is
  // what the release puts back.
  h.player->begin_speed_hold();
  EXPECT_EQ(h.engine().doubles["speed"], 3);
  EXPECT_FALSE(h.player->paused());
  EXPECT_EQ(h.player->speed(), 1.5);
  h.player->release_space();  // ends the hold, does not pause
  EXPECT_EQ(h.engine().doubles["speed"], 1.5);
  // An empty value here means no hold is active, and that is why the next release pauses instead.
  EXPECT_FALSE(h.player->speed_before_hold());
  EXPECT_FALSE(h.player->paused());
  h.player->release_space();  // now it pauses
  EXPECT_TRUE(h.player->paused());

  h.player->set_speed(2.5);
  h.player->begin_speed_hold();
  // Twice 2.5 would be 5, but a hold stops at 4, below the 5 that set_speed allows.
  EXPECT_EQ(h.engine().doubles["speed"], 4);
}

// A crafted video id walked out of the screenshot folder ("../../x").
TEST(PlayerCommands, ScreenshotsStayInTheirFolder) {
  test::TempDir pictures;
  // An id is used in the name only if it is not empty, has no characters such as "/" or "." and is
  // not too long (65 is refused); otherwise "frame" takes its place. The number is the position in
  // whole seconds, cut and not rounded: 61.9 gives 61. No id stands for a stopped player, whose
  // position is 0.
  struct Case {
    std::optional<std::string> id;
    const char* file;
  } cases[] = {{"vid00000001", "vid00000001-61.png"},
               {"../../../etc/evil", "frame-61.png"},
               {"a/b", "frame-61.png"},
               {std::string(65, 'a'), "frame-61.png"},
               {"", "frame-61.png"},
               {std::nullopt, "frame-0.png"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    PlayerHarness h;
    h.screenshot_base = pictures.path();
    // Without an engine save_screenshot does nothing, so a first video creates one. stop() keeps
    // it, which the case without an id relies on.
    h.open(test_video("vid00000000"));
    if (c.id) {
      // This is the second load on the same engine, hence entry 2; events that carry the first
      // entry's number would not be applied to it.
      h.open(test_video(*c.id), std::nullopt, std::nullopt, 2);
      h.property("time-pos", 61.9);
    } else {
      h.player->stop();
    }
    h.player->save_screenshot();
    auto want = (pictures.path() / "Kelvarin" / c.file).string();
    EXPECT_EQ(h.engine().commands.back(), (std::vector<std::string>{"screenshot-to-file", want, "video"}));
    ASSERT_FALSE(h.toasts.shown.empty());
    EXPECT_EQ(h.toasts.shown.back().message, "Screenshot saved to " + want);
  }
  // The subfolder was not made by the test, so saving a screenshot has to create it.
  EXPECT_TRUE(std::filesystem::is_directory(pictures.path() / "Kelvarin"));
  EXPECT_EQ(screenshot_name_part("a_B-9"), "a_B-9");
}

TEST(PlayerCommands, CaptionChoiceAndItsSettings) {
  PlayerHarness h;
  h.open(test_video("vid00000001"));
  h.player->select_caption(true, 1);
  EXPECT_EQ(h.player->caption_track(), 1u);
  EXPECT_EQ(h.engine().commands_named("sub-add").back()[1], "https://captions/de");
  EXPECT_TRUE(h.playback->captions_enabled);
  EXPECT_EQ(h.playback->captions_lang, "de");

  h.player->toggle_captions();  // off
  EXPECT_FALSE(h.player->caption_track());
  EXPECT_FALSE(h.playback->captions_enabled);
  EXPECT_EQ(h.engine().strings["sid"], "no");

  // toggle_captions picks its track by the stored language, so one that no track has forces the
  // fallback.
  h.set([](PlaybackSettings& s) { s.captions_lang = "ja"; });
  h.player->toggle_captions();  // on: nothing in Japanese, so the first track
  EXPECT_EQ(h.player->caption_track(), 0u);
  EXPECT_TRUE(h.playback->captions_enabled);

  h.player->select_caption(true, 7);  // outside the list: no setting changes
  // This also shows that falling back to the first track did not overwrite the stored language.
  EXPECT_EQ(h.playback->captions_lang, "ja");
  h.player->select_caption(false, 0);
  EXPECT_FALSE(h.playback->captions_enabled);
}

// Only the part before the first hyphen is stored, so "zh-Hant" becomes "zh".
TEST(PlayerCommands, StoredCaptionLanguages) {
  struct Case {
    const char* code;
    const char* stored;
  } cases[] = {{"en-orig", "en"}, {"zh-Hant", "zh"}, {"pt-BR", "pt"}};
  for (const auto& c : cases) {
    PlayerHarness h;
    auto stream = test::test_stream();
    stream.caption_tracks = {CaptionTrack{c.code, "x", "u", true}};
    h.open(test_video("vid00000001"), std::nullopt, stream);
    h.player->select_caption(true, 0);
    EXPECT_EQ(h.playback->captions_lang, c.stored);
  }
}

TEST(PlayerCommands, AudioTrackLabelsAndChoice) {
  PlayerHarness h;
  auto stream = test::test_stream();
  stream.audio_formats.push_back(stream.audio_formats[0]);
  stream.audio_formats.back().audio_track_name = "Deutsch";
  stream.audio_formats.back().url = "https://r1.googlevideo.com/de";
  // A third format without a track name, which must not add a label to the list.
  stream.audio_formats.push_back(stream.audio_formats[0]);
  stream.audio_formats.back().audio_track_name.reset();
  h.open(test_video("vid00000001"), std::nullopt, stream);
  // Deutsch comes first although its format was added second, so the labels do not follow the
  // order of the formats.
  EXPECT_EQ(h.player->audio_track_labels(), (std::vector<std::string>{"Deutsch", "English original"}));
  h.player->select_audio_track("Deutsch");
  // The proxy address carries the stream's own address in its query, so the chosen track can be
  // recognised there.
  EXPECT_NE(h.last_loadfile()[1].find("googlevideo.com/de"), std::string::npos);
}

TEST(PlayerCommands, SettingsAppliedToARunningEngine) {
  PlayerHarness h;
  h.open(test_video("vid00000001"));
  auto& e = h.engine();
  // Opening the video already sent both commands, so only the growth from these counts says what
  // apply_settings did.
  size_t loads = e.commands_named("loadfile").size();
  size_t subs = e.commands_named("sub-remove").size();

  h.set([](PlaybackSettings& s) {
    s.hwdec = false;
    s.loop_video = true;
  });
  h.player->apply_settings();
  EXPECT_EQ(e.strings["hwdec"], "no");
  EXPECT_TRUE(h.player->loop_video());
  EXPECT_EQ(e.commands_named("loadfile").size(), loads);   // no reload
  EXPECT_EQ(e.commands_named("sub-remove").size(), subs);  // the caption choice did not change
  EXPECT_EQ(e.strings["sub-font"], "Segoe UI");            // the look is applied again

  h.set([](PlaybackSettings& s) {
    s.captions_enabled = true;
    s.captions_lang = "de";
  });
  h.player->apply_settings();
  EXPECT_EQ(h.player->caption_track(), 1u);
  EXPECT_EQ(e.commands_named("sub-add").back()[1], "https://captions/de");
  // Unlike toggle_captions, applying the settings does not fall back to the first track: with no
  // Japanese track the captions go off.
  h.set([](PlaybackSettings& s) { s.captions_lang = "ja"; });
  h.player->apply_settings();
  EXPECT_FALSE(h.player->caption_track());
  EXPECT_EQ(e.strings["sid"], "no");

  // The reload that audio only causes must carry on from this state, as start=80,pause=yes.
  h.property("pause", true);
  h.player->seek(80);
  // Puts a picture on screen first, so that its removal by the switch to audio only can be seen.
  h.engine().put_frame(32, 16);
  h.send(FrameReady{});
  h.set([](PlaybackSettings& s) { s.audio_only = true; });
  h.player->apply_settings();
  EXPECT_TRUE(h.player->audio_only());
  EXPECT_FALSE(h.player->frame());
  EXPECT_EQ(e.strings["vid"], "no");
  EXPECT_NE(h.last_loadfile()[3].find("start=80,pause=yes"), std::string::npos);

  h.set([](PlaybackSettings& s) { s.loop_video = false; });
  // Takes the loop choice from the settings again without a call to apply_settings.
  h.player->restore_loop_setting();
  EXPECT_FALSE(h.player->loop_video());
}

// With no video open, applying the settings neither switches the player to audio only nor creates
// an engine.
TEST(PlayerCommands, AudioOnlyChangesWhileIdleWaitForAVideo) {
  PlayerHarness h;
  h.set([](PlaybackSettings& s) { s.audio_only = true; });
  h.player->apply_settings();
  EXPECT_FALSE(h.player->audio_only());
  EXPECT_FALSE(h.player->has_engine());
}

TEST(PlayerCommands, RenderSize) {
  struct Case {
    // The video's size, the element's size in layout pixels, and the device pixels per layout
    // pixel.
    double vw, vh, ew, eh, dpr;
    uint32_t w, h;
  } cases[] = {
      {3840, 2160, 2000, 1200, 1, 1920, 1080},  // fitted into 1920x1080
      {1280, 720, 640, 360, 1, 640, 360},       // the mini player: the displayed size
      {1280, 720, 640, 360, 2, 1280, 720},      // device pixels
      {1280, 720, 3000, 3000, 1, 1280, 720},    // never enlarged
      {1920, 800, 960, 540, 1, 960, 400},       // letterboxed in the element
      {0, 0, 2000, 1000, 1, 1280, 720},         // size unknown: element capped
      {0, 0, 400.7, 300.2, 1.5, 601, 450},
  };
  for (const auto& c : cases) {
    // The video is scaled by the tighter side: 1920x800 in 960x540 gives the smaller of 0.5 and
    // 0.675, so 960x400. With the video size unknown, the element's device pixels are used, each
    // side capped on its own: 2000x1000 becomes 1280x720, and 400.7 times 1.5 gives 601.
    auto [w, hgt] = render_size_for(c.vw, c.vh, c.ew, c.eh, c.dpr);
    EXPECT_EQ(w, c.w) << c.vw << "x" << c.vh << " in " << c.ew << "x" << c.eh;
    EXPECT_EQ(hgt, c.h);
  }
}

}  // namespace
}  // namespace kelvarin::player
