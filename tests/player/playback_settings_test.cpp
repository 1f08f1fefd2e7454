// The playback settings over a real settings holder: what they copy from a snapshot, that every update
// is seen at the next read while a snapshot's struct is made once, and that the write-backs land in the
// holder's record.
#include "player/controller/PlaybackSettings.h"

#include "core/Endpoints.h"
#include "settings/Settings.h"
#include "settings/SettingsHolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace kelvarin {
namespace {

TEST(PlaybackSettings, TheDefaultsAreAFreshRecords) {
  const Settings d = default_settings();
  const PlaybackSettings p = default_playback_settings();
  EXPECT_EQ(p.volume, d.volume);
  EXPECT_EQ(p.default_quality, d.default_quality);
  EXPECT_EQ(p.caption_edge, d.caption_edge);
  EXPECT_EQ(p.sb_actions, d.sb_actions);
  EXPECT_FALSE(p.sb_actions.empty());
  EXPECT_EQ(p.controls_hide_ms, d.controls_hide_ms);
  EXPECT_EQ(p.hover_preview, d.hover_preview);
}

// Each field read from a snapshot: a record changed in that field alone gives a struct that differs
// from the defaults' in it (a field left out, or copied from another, fails its row).
TEST(PlaybackSettings, EachFieldIsTheSnapshots) {
  struct Case {
    const char* name;
    std::function<void(Settings&)> change;
    std::function<bool(const PlaybackSettings&)> seen;
  } cases[] = {
      {"hwdec", [](Settings& s) { s.hwdec = false; }, [](const PlaybackSettings& p) { return !p.hwdec; }},
      {"volume", [](Settings& s) { s.volume = 42; }, [](const PlaybackSettings& p) { return p.volume == 42; }},
      {"proxy", [](Settings& s) { s.proxy = "http://p:1"; },
       [](const PlaybackSettings& p) { return p.proxy == "http://p:1"; }},
      {"caption_size", [](Settings& s) { s.caption_size = 61; },
       [](const PlaybackSettings& p) { return p.caption_size == 61; }},
      {"caption_background", [](Settings& s) { s.caption_background = false; },
       [](const PlaybackSettings& p) { return !p.caption_background; }},
      {"caption_font", [](Settings& s) { s.caption_font = "mono"; },
       [](const PlaybackSettings& p) { return p.caption_font == "mono"; }},
      {"caption_color", [](Settings& s) { s.caption_color = 0x123456; },
       [](const PlaybackSettings& p) { return p.caption_color == 0x123456; }},
      {"caption_opacity", [](Settings& s) { s.caption_opacity = 33; },
       [](const PlaybackSettings& p) { return p.caption_opacity == 33; }},
      {"caption_bg_color", [](Settings& s) { s.caption_bg_color = 0x654321; },
       [](const PlaybackSettings& p) { return p.caption_bg_color == 0x654321; }},
      {"caption_bg_opacity", [](Settings& s) { s.caption_bg_opacity = 12; },
       [](const PlaybackSettings& p) { return p.caption_bg_opacity == 12; }},
      {"caption_edge", [](Settings& s) { s.caption_edge = "none"; },
       [](const PlaybackSettings& p) { return p.caption_edge == "none"; }},
      {"default_quality", [](Settings& s) { s.default_quality = 480; },
       [](const PlaybackSettings& p) { return p.default_quality == 480; }},
      {"default_speed", [](Settings& s) { s.default_speed = 1.75; },
       [](const PlaybackSettings& p) { return p.default_speed == 1.75; }},
      {"remember_speed_per_channel", [](Settings& s) { s.remember_speed_per_channel = false; },
       [](const PlaybackSettings& p) { return !p.remember_speed_per_channel; }},
      {"remember_quality", [](Settings& s) { s.remember_quality = true; },
       [](const PlaybackSettings& p) { return p.remember_quality; }},
      {"resume_playback", [](Settings& s) { s.resume_playback = false; },
       [](const PlaybackSettings& p) { return !p.resume_playback; }},
      {"audio_only", [](Settings& s) { s.audio_only = true; }, [](const PlaybackSettings& p) { return p.audio_only; }},
      {"loop_video", [](Settings& s) { s.loop_video = true; }, [](const PlaybackSettings& p) { return p.loop_video; }},
      {"captions_enabled", [](Settings& s) { s.captions_enabled = true; },
       [](const PlaybackSettings& p) { return p.captions_enabled; }},
      {"captions_lang", [](Settings& s) { s.captions_lang = "ja"; },
       [](const PlaybackSettings& p) { return p.captions_lang == "ja"; }},
      {"annotations", [](Settings& s) { s.annotations = false; },
       [](const PlaybackSettings& p) { return !p.annotations; }},
      {"ambient_mode", [](Settings& s) { s.ambient_mode = false; },
       [](const PlaybackSettings& p) { return !p.ambient_mode; }},
      {"shorts_in_player", [](Settings& s) { s.shorts_in_player = true; },
       [](const PlaybackSettings& p) { return p.shorts_in_player; }},
      {"history_enabled", [](Settings& s) { s.history_enabled = false; },
       [](const PlaybackSettings& p) { return !p.history_enabled; }},
      {"hover_preview", [](Settings& s) { s.hover_preview = false; },
       [](const PlaybackSettings& p) { return !p.hover_preview; }},
      {"codec_pref", [](Settings& s) { s.codec_pref = "av1"; },
       [](const PlaybackSettings& p) { return p.codec_pref == "av1"; }},
      {"enhanced_bitrate", [](Settings& s) { s.enhanced_bitrate = true; },
       [](const PlaybackSettings& p) { return p.enhanced_bitrate; }},
      {"original_audio", [](Settings& s) { s.original_audio = false; },
       [](const PlaybackSettings& p) { return !p.original_audio; }},
      {"language", [](Settings& s) { s.language = "de"; },
       [](const PlaybackSettings& p) { return p.language == "de"; }},
      {"sponsorblock", [](Settings& s) { s.sponsorblock = false; },
       [](const PlaybackSettings& p) { return !p.sponsorblock; }},
      {"sponsorblock_server", [](Settings& s) { s.sponsorblock_server = "https://sb.example"; },
       [](const PlaybackSettings& p) { return p.sponsorblock_server == "https://sb.example"; }},
      {"sb_actions",
       [](Settings& s) {
         s.sb_actions = {{"sponsor", "ask"}};
       },
       [](const PlaybackSettings& p) {
         return p.sb_actions == SbActionMap{{"sponsor", "ask"}};
       }},
      {"sb_min_duration", [](Settings& s) { s.sb_min_duration = 3; },
       [](const PlaybackSettings& p) { return p.sb_min_duration == 3; }},
      {"sb_notify", [](Settings& s) { s.sb_notify = false; }, [](const PlaybackSettings& p) { return !p.sb_notify; }},
      {"sb_user_id", [](Settings& s) { s.sb_user_id = "me"; },
       [](const PlaybackSettings& p) { return p.sb_user_id == "me"; }},
      {"jump_ahead", [](Settings& s) { s.jump_ahead = false; },
       [](const PlaybackSettings& p) { return !p.jump_ahead; }},
      {"hide_chapters", [](Settings& s) { s.hide_chapters = true; },
       [](const PlaybackSettings& p) { return p.hide_chapters; }},
      {"show_heatmap", [](Settings& s) { s.show_heatmap = false; },
       [](const PlaybackSettings& p) { return !p.show_heatmap; }},
      {"show_storyboard", [](Settings& s) { s.show_storyboard = false; },
       [](const PlaybackSettings& p) { return !p.show_storyboard; }},
      {"controls_shade", [](Settings& s) { s.controls_shade = "strong"; },
       [](const PlaybackSettings& p) { return p.controls_shade == "strong"; }},
      {"controls_hide_ms", [](Settings& s) { s.controls_hide_ms = 900; },
       [](const PlaybackSettings& p) { return p.controls_hide_ms == 900; }},
      {"double_click_fullscreen", [](Settings& s) { s.double_click_fullscreen = false; },
       [](const PlaybackSettings& p) { return !p.double_click_fullscreen; }},
      {"seek_step", [](Settings& s) { s.seek_step = 10; }, [](const PlaybackSettings& p) { return p.seek_step == 10; }},
  };
  const PlaybackSettings defaults = default_playback_settings();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsHolder holder;
    const PlaybackSettingsPort port(&holder);
    ASSERT_FALSE(c.seen(*port.current()));
    ASSERT_TRUE(holder.update(c.change));
    const auto read = port.current();
    EXPECT_TRUE(c.seen(*read));
    EXPECT_NE(*read, defaults);
  }
}

// The public server stands for the process's SponsorBlock host; a server of the user's own is kept.
TEST(PlaybackSettings, ThePublicSponsorBlockServerIsTheProcesssHost) {
  Endpoints hosts;
  hosts.sponsorblock = "http://127.0.0.1:9";
  ScopedEndpoints scope(hosts);
  SettingsHolder holder;
  const PlaybackSettingsPort port(&holder);
  EXPECT_EQ(port.current()->sponsorblock_server, "http://127.0.0.1:9");
  ASSERT_TRUE(holder.update([](Settings& s) { s.sponsorblock_server = "https://mine.example"; }));
  EXPECT_EQ(port.current()->sponsorblock_server, "https://mine.example");
}

// Read at every position report: one struct per snapshot however often it is read, and the next
// read after an update is the new snapshot's, for the port and each of its copies.
TEST(PlaybackSettings, ASnapshotsStructIsMadeOnceAndEveryUpdateIsSeen) {
  SettingsHolder holder;
  const PlaybackSettingsPort port(&holder);
  const PlaybackSettingsPort copy = port;
  const auto first = port.current();
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(port.current().get(), first.get()) << i;
  ASSERT_EQ(copy.current().get(), first.get());
  for (int i = 1; i <= 2000; ++i) {
    ASSERT_TRUE(holder.update([i](Settings& s) { s.seek_step = i; }));
    ASSERT_EQ(copy.current()->seek_step, i);
    ASSERT_EQ(port.current()->seek_step, i);
  }
  EXPECT_EQ(first->seek_step, default_settings().seek_step);  // a struct handed out never changes
}

TEST(PlaybackSettings, WriteBacksLandInTheHoldersRecord) {
  SettingsHolder holder;
  const PlaybackSettingsPort port(&holder);
  int heard = 0;
  auto sub = holder.observe([&](const SettingsChange&) { ++heard; });

  PlaybackChange change;
  change.volume = 35;
  change.default_quality = 720;
  change.captions_enabled = true;
  change.captions_lang = "de";
  change.audio_only = true;
  change.ambient_mode = false;
  change.annotations = false;
  change.toggle_theater_mode = true;
  port.write(change);
  EXPECT_EQ(heard, 1) << "one update for the whole change";
  const auto s = holder.current();
  EXPECT_EQ(s->volume, 35);
  EXPECT_EQ(s->default_quality, 720u);
  EXPECT_TRUE(s->captions_enabled);
  EXPECT_EQ(s->captions_lang, "de");
  EXPECT_TRUE(s->audio_only);
  EXPECT_FALSE(s->ambient_mode);
  EXPECT_FALSE(s->annotations);
  EXPECT_TRUE(s->theater_mode);
  EXPECT_EQ(port.current()->volume, 35);

  // What is not set stays: the captions turned off keep their language; the theater switch turns back.
  port.write({.captions_enabled = false, .toggle_theater_mode = true});
  EXPECT_FALSE(holder.current()->captions_enabled);
  EXPECT_EQ(holder.current()->captions_lang, "de");
  EXPECT_EQ(holder.current()->volume, 35);
  EXPECT_FALSE(holder.current()->theater_mode);
}

TEST(PlaybackSettings, APortWithoutSettingsEndsTheProcessSayingSo) {
  EXPECT_DEATH((void)PlaybackSettingsPort().current(), "handed no settings");
}

}  // namespace
}  // namespace kelvarin
