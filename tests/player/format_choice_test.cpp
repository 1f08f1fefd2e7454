// The choice of the played formats: height classes, codec rank, the cap and its fallback, HDR,
// frame rate and bitrate order with every tie-break, the audio language rules and the HLS
// rendition handed to the proxy, and the heights of the quality menu.
#include "player/controller/FormatChoice.h"

#include <gtest/gtest.h>

namespace kelvarin::player {
namespace {

StreamFormat video(uint32_t w, uint32_t h, std::string codecs = "avc1.4d401f", uint32_t fps = 30, uint64_t bitrate = 1'000'000,
                   std::string url = "") {
  StreamFormat f;
  f.width = w;
  f.height = h;
  f.codecs = std::move(codecs);
  f.fps = fps;
  f.bitrate = bitrate;
  f.url = url.empty() ? std::to_string(w) + "x" + std::to_string(h) + "-" + f.codecs : url;
  return f;
}

StreamFormat audio(std::optional<std::string> name, std::string codecs, uint64_t bitrate, bool is_default = false,
                   std::string lang = "") {
  StreamFormat f;
  f.is_audio = true;
  f.audio_track_name = std::move(name);
  f.codecs = std::move(codecs);
  f.bitrate = bitrate;
  f.audio_is_default = is_default;
  f.quality_label = std::move(lang);
  f.url = (f.audio_track_name ? *f.audio_track_name : "none") + "-" + f.codecs + "-" + std::to_string(bitrate);
  return f;
}

TEST(FormatChoice, HeightClasses) {
  struct Case {
    uint32_t w, h, cls;
  } cases[] = {{1920, 800, 1080}, {1080, 1920, 1080}, {0, 1260, 1080}, {0, 600, 480}, {256, 144, 144},
               {3840, 2160, 2160}, {0, 100, 144},    {7680, 4320, 4320}, {1280, 720, 720}, {0, 0, 144}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    EXPECT_EQ(height_class(video(c.w, c.h)), c.cls);
  }
}

TEST(FormatChoice, CodecRank) {
  struct Case {
    const char* codecs;
    const char* pref;
    int rank;
  } cases[] = {{"av01.0.08M.08", "av1", 3}, {"vp09.00.40.08", "av1", 2}, {"av01.0.08M.08", "vp9", 0},
               {"avc1.4d401f", "vp9", 1},   {"VP9", "vp9", 3},           {"", "h264", 3},
               {"vp9", "VP9", 2}};  // the setting is compared as stored
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.codecs << " / " << c.pref);
    EXPECT_EQ(codec_rank(c.codecs, c.pref), c.rank);
  }
}

TEST(FormatChoice, VideoWithinTheCapAndItsTieBreaks) {
  FormatPrefs prefs;
  struct Case {
    const char* name;
    std::vector<StreamFormat> formats;
    uint32_t cap;
    bool enhanced;
    std::string want;
  } cases[] = {
      {"the cap picks the 720 class", {video(1920, 1080), video(1280, 720), video(854, 480)}, 720, false, "1280x720-avc1.4d401f"},
      {"codec rank decides equal classes", {video(1280, 720, "avc1", 30, 5'000'000), video(1280, 720, "vp9", 30, 1'000'000)}, 720, false, "1280x720-vp9"},
      {"bitrate first with enhanced bitrate", {video(1280, 720, "avc1", 30, 5'000'000), video(1280, 720, "vp9", 30, 1'000'000)}, 720, true, "1280x720-avc1"},
      {"a full tie goes to the later entry", {video(1280, 720, "vp9", 30, 1'000'000, "a"), video(1280, 720, "vp9", 30, 1'000'400, "b")}, 0, false, "b"},
      {"nothing fits: the lowest class", {video(1920, 1080), video(1280, 720)}, 360, false, "1280x720-avc1.4d401f"},
      {"a single entry above the cap", {video(1920, 1080)}, 360, false, "1920x1080-avc1.4d401f"},
      {"60 fps beats 30 fps whatever the codec", {video(1280, 720, "vp9", 30, 9'000'000), video(1280, 720, "avc1", 60, 100)}, 0, false, "1280x720-avc1"},
      {"SDR beats HDR whatever the rate", {video(1280, 720, "vp09.02.10.10", 60), video(1280, 720, "avc1", 30)}, 0, false, "1280x720-avc1"},
      {"a higher class beats everything", {video(1280, 720, "vp9", 60), video(1920, 1080, "vp09.02.10.10", 24)}, 0, false, "1920x1080-vp09.02.10.10"},
      {"the first fitting entry starts the walk", {video(3840, 2160), video(854, 480), video(1280, 720)}, 1080, false, "1280x720-avc1.4d401f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StreamSet set;
    set.video_formats = c.formats;
    prefs.enhanced_bitrate = c.enhanced;
    auto chosen = select_av_formats(set, c.cap, prefs, std::nullopt);
    ASSERT_NE(chosen.video, nullptr);
    EXPECT_EQ(chosen.video->url, c.want);
  }
  EXPECT_EQ(select_av_formats(StreamSet{}, 0, prefs, std::nullopt).video, nullptr);
}

TEST(FormatChoice, AudioByWantedNameLanguageAndDefault) {
  std::vector<StreamFormat> tracks = {audio("English original", "mp4a", 128'000, true),
                                      audio("English original", "opus", 96'000, true),
                                      audio("German", "opus", 64'000), audio("German", "opus", 128'000),
                                      audio(std::nullopt, "opus", 256'000)};
  struct Case {
    const char* name;
    std::optional<std::string> wanted;
    bool original_audio;
    std::string language;
    std::string want;
  } cases[] = {
      {"wanted name", std::string("German"), true, "en", "German-opus-128000"},
      {"unknown wanted name: all, opus and bitrate", std::string("French"), true, "en", "none-opus-256000"},
      {"original audio: the default tracks, opus first", std::nullopt, true, "de", "English original-opus-96000"},
      {"content language prefix", std::nullopt, false, "Ger", "German-opus-128000"},
      {"no track in the language: the default", std::nullopt, false, "fr", "English original-opus-96000"},
      {"empty language: every named track", std::nullopt, false, "", "German-opus-128000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StreamSet set;
    set.audio_formats = tracks;
    FormatPrefs prefs;
    prefs.original_audio = c.original_audio;
    prefs.language = c.language;
    auto chosen = select_av_formats(set, 0, prefs, c.wanted);
    ASSERT_NE(chosen.audio, nullptr);
    EXPECT_EQ(chosen.audio->url, c.want);
  }
  StreamSet none_default;
  none_default.audio_formats = {audio("A", "mp4a", 1), audio("B", "mp4a", 2)};
  EXPECT_EQ(select_av_formats(none_default, 0, FormatPrefs{}, std::nullopt).audio->url, "B-mp4a-2");
}

TEST(FormatChoice, HlsRendition) {
  StreamSet set;
  set.audio_formats = {audio("English", "mp4a", 1, true, "en"), audio(std::nullopt, "mp4a", 1, false, "pt-BR"),
                       audio("Deutsch", "mp4a", 1, false, "de-DE")};
  struct Case {
    std::optional<std::string> wanted;
    bool original_audio;
    std::string language;
    std::optional<std::string> want;
  } cases[] = {{std::string("X"), false, "de", std::string("X")},
               {std::nullopt, true, "de", std::string("English")},
               {std::nullopt, false, "DE", std::string("Deutsch")},
               {std::nullopt, false, "pt", std::nullopt},  // that rendition has no name
               {std::nullopt, false, "", std::string("English")},
               {std::nullopt, false, "fr", std::string("English")}};
  for (const auto& c : cases) {
    FormatPrefs prefs;
    prefs.original_audio = c.original_audio;
    prefs.language = c.language;
    EXPECT_EQ(choose_audio_track(set, prefs, c.wanted), c.want) << c.language;
  }
  EXPECT_EQ(choose_audio_track(StreamSet{}, FormatPrefs{}, std::string("X")), std::nullopt);
}

TEST(FormatChoice, QualityClassesSkipFormatsWithoutHeight) {
  EXPECT_EQ(quality_classes({video(1920, 1080), video(0, 0), video(1280, 720), video(1920, 1080)}),
            (std::vector<uint32_t>{1080, 720, 1080}));
}

}  // namespace
}  // namespace kelvarin::player
