// The address the engine opens for a stream set and the per-file options of a load: HLS through the
// proxy, live playlists as they are, EDL joins of the chosen formats, the audio-only and muxed
// fallbacks, the preview's choice, numbers without exponents and titles with any character.
#include "player/controller/StreamAddress.h"

#include "HostileAddresses.h"

#include <gtest/gtest.h>

namespace kelvarin::player {
namespace {

StreamAddresses fake_addresses() {
  return {[](const std::string& url, uint32_t max, const std::optional<std::string>& audio) {
            return "http://proxy/h/" + url + "?max=" + std::to_string(max) + (audio ? "&audio=" + *audio : "");
          },
          [](const std::string& url, std::optional<uint64_t>, const std::string&) { return "http://proxy/s/" + url; }};
}

StreamFormat fmt_of(std::string url, uint32_t h = 0, std::optional<std::string> track = std::nullopt) {
  StreamFormat f;
  f.url = std::move(url);
  f.height = h;
  f.width = h * 16 / 9;
  f.audio_track_name = std::move(track);
  return f;
}

TEST(StreamAddress, PlainDecimals) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {{1, "1"},
               {1.25, "1.25"},
               {599.9, "599.9"},
               {0, "0"},
               {-0.0, "0"},
               {1e-7, "0.0000001"},
               {123456789012.5, "123456789012.5"},
               {0.1 + 0.2, "0.30000000000000004"}};
  for (const auto& c : cases) EXPECT_EQ(plain_decimal(c.v), c.text);
}

TEST(StreamAddress, MainChoice) {
  auto a = fake_addresses();
  FormatPrefs prefs;
  StreamSet hls;
  hls.is_hls = true;
  hls.hls_manifest_url = "http://M";
  hls.video_formats = {fmt_of("v", 720)};
  hls.audio_formats = {fmt_of("", 0, std::string("English"))};
  hls.audio_formats[0].audio_is_default = true;
  EXPECT_EQ(main_stream_url(hls, 720, false, prefs, std::nullopt, a), "http://proxy/h/http://M?max=720&audio=English");
  hls.hls_manifest_url.reset();
  EXPECT_EQ(main_stream_url(hls, 720, false, prefs, std::nullopt, a), std::nullopt);

  StreamSet live;
  live.is_live = true;
  live.hls_manifest_url = "http://L";
  live.video_formats = {fmt_of("v", 720)};
  EXPECT_EQ(main_stream_url(live, 0, false, prefs, std::nullopt, a), "http://L");

  StreamSet adaptive;
  adaptive.video_formats = {fmt_of("http://v/20-bytes-long", 720)};
  adaptive.audio_formats = {fmt_of("http://a/thirty-one-bytes-long!!")};
  auto edl = main_stream_url(adaptive, 0, false, prefs, std::nullopt, a);
  EXPECT_EQ(edl,
            "edl://!no_clip;!no_chapters;%37%http://proxy/s/http://v/20-bytes-long;!new_stream;!no_clip;"
            "!no_chapters;%47%http://proxy/s/http://a/thirty-one-bytes-long!!");
  EXPECT_EQ(main_stream_url(adaptive, 0, true, prefs, std::nullopt, a),
            "http://proxy/s/http://a/thirty-one-bytes-long!!");
  adaptive.audio_formats.clear();
  EXPECT_EQ(main_stream_url(adaptive, 0, false, prefs, std::nullopt, a), "http://proxy/s/http://v/20-bytes-long");

  StreamSet muxed;
  muxed.muxed_formats = {fmt_of("http://m1", 360), fmt_of("http://m2", 720)};
  EXPECT_EQ(main_stream_url(muxed, 0, true, prefs, std::nullopt, a), "http://m2");  // the last one, unproxied
  muxed.video_formats = {fmt_of("http://v", 720)};
  EXPECT_EQ(main_stream_url(muxed, 0, true, prefs, std::nullopt, a), "http://m2");  // audio only without audio
  EXPECT_EQ(main_stream_url(StreamSet{}, 0, false, prefs, std::nullopt, a), std::nullopt);
  StreamSet video_only_audio_only;
  video_only_audio_only.video_formats = {fmt_of("http://v", 720)};
  EXPECT_EQ(main_stream_url(video_only_audio_only, 0, true, prefs, std::nullopt, a), std::nullopt);
}

TEST(StreamAddress, PreviewChoice) {
  auto a = fake_addresses();
  FormatPrefs prefs;
  StreamSet hls;
  hls.is_hls = true;
  hls.hls_manifest_url = "http://M";
  hls.audio_formats = {fmt_of("", 0, std::string("English"))};
  EXPECT_EQ(preview_stream_url(hls, prefs, a), "http://proxy/h/http://M?max=360");
  hls.hls_manifest_url.reset();
  EXPECT_EQ(preview_stream_url(hls, prefs, a), std::nullopt);

  StreamSet live;
  live.is_live = true;
  live.hls_manifest_url = "http://L";
  EXPECT_EQ(preview_stream_url(live, prefs, a), "http://L");

  StreamSet adaptive;
  adaptive.video_formats = {fmt_of("http://v1080", 1080), fmt_of("http://v360", 360), fmt_of("http://v240", 240)};
  adaptive.audio_formats = {fmt_of("http://a")};
  EXPECT_EQ(preview_stream_url(adaptive, prefs, a), "http://proxy/s/http://v360");

  StreamSet muxed;
  muxed.muxed_formats = {fmt_of("http://m1", 360), fmt_of("http://m2", 720)};
  EXPECT_EQ(preview_stream_url(muxed, prefs, a), "http://m1");  // the first one
  EXPECT_EQ(preview_stream_url(StreamSet{}, prefs, a), std::nullopt);
}

// Regression: every address of a set went to the engine as it was, so an answer naming a local file
// or an engine scheme ("av://lavfi:...") made the engine open or write local files.
TEST(StreamAddress, OnlyPlainHttpAddressesReachTheEngine) {
  const auto a = fake_addresses();
  const FormatPrefs prefs;
  for (std::string_view hostile : test::kHostileAddresses) {
    const std::string bad(hostile);
    SCOPED_TRACE(bad);
    StreamSet hls;
    hls.is_hls = true;
    hls.hls_manifest_url = bad;
    StreamSet live;
    live.is_live = true;
    live.hls_manifest_url = bad;
    StreamSet bad_video;
    bad_video.video_formats = {fmt_of(bad, 720)};
    bad_video.audio_formats = {fmt_of("http://a")};
    StreamSet bad_audio;
    bad_audio.video_formats = {fmt_of("http://v", 720)};
    bad_audio.audio_formats = {fmt_of(bad)};
    StreamSet muxed;
    muxed.muxed_formats = {fmt_of(bad, 360)};
    for (const StreamSet* set : {&hls, &live, &bad_video, &muxed}) {
      EXPECT_EQ(main_stream_url(*set, 0, false, prefs, std::nullopt, a), std::nullopt);
      EXPECT_EQ(preview_stream_url(*set, prefs, a), std::nullopt);
    }
    EXPECT_EQ(main_stream_url(bad_audio, 0, false, prefs, std::nullopt, a), std::nullopt);
    EXPECT_EQ(main_stream_url(bad_audio, 0, true, prefs, std::nullopt, a), std::nullopt);

    // What the proxy hands back is checked too.
    StreamAddresses hostile_proxy = {
        [&](const std::string&, uint32_t, const std::optional<std::string>&) { return bad; },
        [&](const std::string&, std::optional<uint64_t>, const std::string&) { return bad; }};
    hls.hls_manifest_url = "http://m";
    EXPECT_EQ(main_stream_url(hls, 0, false, prefs, std::nullopt, hostile_proxy), std::nullopt);
    EXPECT_EQ(main_stream_url(bad_audio, 0, false, prefs, std::nullopt, hostile_proxy), std::nullopt);
    EXPECT_EQ(preview_stream_url(bad_audio, prefs, hostile_proxy), std::nullopt);
  }
}

TEST(StreamAddress, PerFileOptions) {
  EXPECT_EQ(per_file_options({1, false, std::nullopt, false, std::nullopt}), "speed=1,pause=no");
  EXPECT_EQ(per_file_options({1.25, true, 0.0, false, std::nullopt}),
            "speed=1.25,demuxer-lavf-analyzeduration=0.8,pause=no");
  EXPECT_EQ(per_file_options({2, false, 42.5, true, std::string("A, B=C %x")}),
            "speed=2,start=42.5,pause=yes,force-media-title=%9%A, B=C %x");
  EXPECT_EQ(per_file_options({1, false, std::nullopt, false, std::string("Ünï")}),
            "speed=1,pause=no,force-media-title=%5%Ünï");
}

}  // namespace
}  // namespace kelvarin::player
