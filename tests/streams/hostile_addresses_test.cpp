// Addresses from answers that are not plain http(s) never become a stream, playlist or caption
// track: through the resolver against a fake InnerTube, and in yt-dlp's output. Regression test:
// any `url` and `hlsManifestUrl` was kept, so a local file or one of the engine's own schemes
// reached the player.
#include "api/streams/StreamResolver.h"
#include "api/streams/YtdlpExtract.h"

#include "core/Endpoints.h"
#include "core/Utf8.h"
#include "settings/SettingsHolder.h"

#include "FakeServer.h"
#include "HostileAddresses.h"
#include "settings/Settings.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace kelvarin {
namespace {

using test::FakeResponse;
using test::FakeServer;

constexpr const char* kId = "abcdefghijk";

// A player answer whose every address is `url`: a video, an audio and a muxed format, the HLS
// playlist and a caption track.
std::string answer_with(std::string_view url) {
  const std::string u(url);
  nlohmann::json j = {
      {"playabilityStatus", {{"status", "OK"}}},
      {"videoDetails", {{"videoId", kId}, {"title", "T"}, {"lengthSeconds", "6"}}},
      {"streamingData",
       {{"hlsManifestUrl", u},
        {"adaptiveFormats",
         {{{"itag", 247}, {"url", u}, {"mimeType", "video/webm; codecs=\"vp9\""}, {"width", 1280}, {"height", 720}},
          {{"itag", 251}, {"url", u}, {"mimeType", "audio/webm; codecs=\"opus\""}}}},
        {"formats", {{{"itag", 18}, {"url", u}, {"mimeType", "video/mp4; codecs=\"avc1, mp4a\""}, {"height", 360}}}}}},
      {"captions",
       {{"playerCaptionsTracklistRenderer",
         {{"captionTracks", {{{"baseUrl", u}, {"languageCode", "en"}, {"name", {{"simpleText", "English"}}}}}}}}}}};
  return j.dump();
}

class HostileAddresses : public ::testing::Test {
 protected:
  HostileAddresses() : m_endpoints(endpoints_at(m_server.origin())), m_scope(m_holder) {
    m_server.on("POST", "/youtubei/v1/visitor_id", FakeResponse{200, "{}"});
    m_server.on("POST", "/youtubei/v1/player", [this](const test::FakeRequest&) {
      return FakeResponse{200, m_answer};
    });
  }

  Settings settings() {
    Settings s;
    s.stream_backend = "android_vr";
    s.proxy = "";
    return s;
  }

  FakeServer m_server;
  ScopedEndpoints m_endpoints;
  SettingsHolder m_holder{settings()};
  ScopedSettingsHolder m_scope;
  std::string m_answer;
};

TEST_F(HostileAddresses, TheResolverFindsNothingPlayable) {
  m_answer = answer_with(m_server.origin() + "/stream");
  {
    StreamResolver resolver(default_stream_backends(m_holder), m_holder);
    auto fine = resolver.resolve(kId);
    ASSERT_TRUE(fine.ok()) << fine.error().to_string();
    EXPECT_EQ(fine->video_formats.size(), 1u);
    EXPECT_EQ(fine->audio_formats.size(), 1u);
    EXPECT_EQ(fine->muxed_formats.size(), 1u);
    EXPECT_EQ(fine->caption_tracks.size(), 1u);
    EXPECT_TRUE(fine->hls_manifest_url);
  }
  for (std::string_view bad : test::kHostileAddresses) {
    SCOPED_TRACE(bad);
    if (!is_valid_utf8(bad)) continue;  // no JSON answer carries it: the reader refuses the whole text
    m_answer = answer_with(bad);
    StreamResolver resolver(default_stream_backends(m_holder), m_holder);
    auto r = resolver.resolve(kId);
    EXPECT_FALSE(r.ok());
  }
}

TEST(HostileYtdlpOutput, AddressesThatAreNotPlainHttpAreLeftOut) {
  for (std::string_view bad : test::kHostileAddresses) {
    SCOPED_TRACE(bad);
    if (!is_valid_utf8(bad)) continue;
    const std::string u(bad);
    nlohmann::json j = {
        {"title", "T"},
        {"formats",
         {{{"url", u}, {"protocol", "https"}, {"vcodec", "vp9"}, {"acodec", "none"}, {"height", 720}},
          {{"url", u}, {"protocol", "https"}, {"vcodec", "none"}, {"acodec", "opus"}},
          {{"url", u}, {"protocol", "https"}, {"vcodec", "avc1"}, {"acodec", "mp4a"}},
          {{"url", u}, {"manifest_url", u}, {"protocol", "m3u8_native"}, {"vcodec", "avc1"}, {"acodec", "mp4a"}}}},
        {"subtitles", {{"en", {{{"ext", "vtt"}, {"url", u}}}}}}};
    auto set = parse_ytdlp_json(j.dump(), kId);
    ASSERT_TRUE(set.ok());
    EXPECT_TRUE(set->video_formats.empty() && set->audio_formats.empty() && set->muxed_formats.empty());
    EXPECT_FALSE(set->hls_manifest_url);
    ASSERT_EQ(set->caption_tracks.size(), 1u);
    EXPECT_EQ(set->caption_tracks[0].url, "");
  }
}

}  // namespace
}  // namespace kelvarin
