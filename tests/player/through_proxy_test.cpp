// The Player end to end on real parts: a fake InnerTube on 127.0.0.1 answers the player request
// with streams on a local origin serving ffmpeg-made files, the real resolver and the real stream
// proxy hand them to real libmpv (no sound device), and the Player plays them: first frame, seek,
// quality change, captions from a WebVTT file, SponsorBlock from a fake server, and the end of the
// file going on to the next video of the queue.
#include "api/services/ServiceJobs.h"
#include "api/streams/StreamResolver.h"
#include "core/Endpoints.h"
#include "player/controller/Player.h"
#include "player/mpv/Mpv.h"
#include "player/proxy/StreamProxy.h"
#include "settings/Settings.h"
#include "settings/SettingsHolder.h"

#include "EngineHarness.h"
#include "FakeServer.h"
#include "Media.h"
#include "PlayerHarness.h"
#include "QuietServices.h"
#include "TestUpstream.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace kelvarin::player {
namespace {

using test::FakeRequest;
using test::FakeResponse;
using test::FakeServer;
using test::test_media;

std::string read_all(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ThroughProxy : public ::testing::Test {
 protected:
  ThroughProxy()
      : m_files{{"/v240.mp4", read_all(test_media().video_240)},
                {"/v144.mp4", read_all(test_media().video_144)},
                {"/a.m4a", read_all(test_media().audio_only)},
                {"/captions", read_all(test_media().captions)},
                {"/hls/master.m3u8", read_all(test_media().hls_master)},
                {"/hls/media.m3u8", read_all(test_media().hls_media)}},
        m_upstream([this](const test::UpstreamRequest& r) {
          std::string path = r.target.substr(0, r.target.find('?'));
          auto it = m_files.find(path);
          if (it == m_files.end() && path.rfind("/hls/seg", 0) == 0) {
            std::lock_guard lock(m_segments_mutex);
            auto& body = m_segments[path];
            if (body.empty()) body = read_all(test_media().hls_media.parent_path() / path.substr(5));
            return test::TestUpstream::serve_bytes(r, body, "video/mp2t");
          }
          if (it == m_files.end()) return test::TestUpstream::status_only(404, "Not Found");
          bool playlist = path.size() > 5 && path.substr(path.size() - 5) == ".m3u8";
          return test::TestUpstream::serve_bytes(r, it->second,
                                                 path == "/captions" ? "text/vtt"
                                                 : playlist          ? "application/vnd.apple.mpegurl"
                                                                     : "video/mp4");
        }),
        m_hosts(endpoints_at(m_site.origin())),
        m_settings([] {
          Settings s = default_settings();
          s.stream_backend = "android_vr";
          s.captions_enabled = true;
          s.captions_lang = "en";
          s.sponsorblock = true;
          s.sb_notify = true;
          return s;
        }()) {
    m_site.on("POST", "/youtubei/v1/visitor_id", FakeResponse{200, "{}"});
    m_site.on("POST", "/youtubei/v1/player", [this](const FakeRequest& r) {
      auto id = nlohmann::json::parse(r.body).value("videoId", "");
      return FakeResponse{200, player_answer(id).dump()};
    });
    m_site.fallback([](const FakeRequest&) { return FakeResponse{404, "[]"}; });
    update_settings([&](Settings& s) { s.sponsorblock_server = m_site.origin(); });

    auto proxy = proxy::StreamProxy::start();
    EXPECT_TRUE(proxy.ok());
    m_proxy = std::move(proxy).value();

    PlayerServices s = test::quiet_player_services(m_log.ui, m_worker, m_settings.holder());
    s.engine_factory = test::quiet_engine_factory();
    s.addresses = {[this](const std::string& url, uint32_t max, const std::optional<std::string>& audio) {
                     return m_proxy->hls_url(url, max, audio);
                   },
                   [this](const std::string& url, std::optional<uint64_t> length, const std::string& mime) {
                     ++m_proxied;
                     return m_proxy->stream_url(url, length, mime);
                   }};
    s.toasts = &m_toasts;
    s.resolve_streams = [this](const std::string& id) { return m_resolve ? m_resolve(id) : m_resolver.resolve(id); };
    s.skip_segments = skip_segments_for;
    s.vote_segment = sponsorblock_vote_job;
    s.invalidate_streams = [this](const std::string& id) { m_resolver.invalidate(id); };
    s.report_segment_viewed = [](std::string server, std::string uuid) { sponsorblock_report_viewed(server, uuid); };
    m_player = std::make_unique<Player>(std::move(s));
    m_player->set_event_listener([this](PlayerEvent e) { m_events.push_back(e); });
  }

  nlohmann::json player_answer(const std::string& id) {
    auto format = [&](int itag, const char* path, const char* mime, int w, int h, int bitrate) {
      nlohmann::json f = {{"itag", itag},
                          {"url", m_upstream.origin() + path + "?id=" + id},
                          {"mimeType", mime},
                          {"bitrate", bitrate},
                          {"contentLength", std::to_string(m_files.at(path).size())}};
      if (w) f.update({{"width", w}, {"height", h}, {"fps", 25}});
      return f;
    };
    nlohmann::json answer;
    answer["playabilityStatus"] = {{"status", "OK"}};
    answer["videoDetails"] = {{"videoId", id},
                              {"title", "Clip " + id},
                              {"author", "Tester"},
                              {"channelId", "UCtest"},
                              {"lengthSeconds", "6"}};
    answer["streamingData"]["adaptiveFormats"] = {
        format(134, "/v240.mp4", "video/mp4; codecs=\"avc1.42c00d\"", 320, 240, 400000),
        format(160, "/v144.mp4", "video/mp4; codecs=\"avc1.42c00b\"", 192, 144, 100000),
        format(140, "/a.m4a", "audio/mp4; codecs=\"mp4a.40.2\"", 0, 0, 128000)};
    nlohmann::json track = {{"baseUrl", m_upstream.origin() + "/captions?lang=en"},
                            {"languageCode", "en"},
                            {"name", {{"simpleText", "English"}}}};
    answer["captions"]["playerCaptionsTracklistRenderer"]["captionTracks"] = nlohmann::json::array({track});
    return answer;
  }

  bool run_until(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(40)) {
    return m_log.wait_for(done, limit);
  }
  Engine& engine() { return *m_player->engine(); }

  std::map<std::string, std::string> m_files;
  std::mutex m_segments_mutex;
  std::map<std::string, std::string> m_segments;                   // HLS segments, read on first request
  std::function<Result<StreamSet>(const std::string&)> m_resolve;  // instead of the resolver
  test::TestUpstream m_upstream;
  FakeServer m_site;
  ScopedEndpoints m_hosts;
  ScopedSettings m_settings;
  std::unique_ptr<proxy::StreamProxy> m_proxy;
  StreamResolver m_resolver{default_stream_backends(m_settings.holder()), m_settings.holder()};
  test::EventLog m_log;  // only its executor: the Player has its own channel
  test::RecordingToasts m_toasts;
  std::vector<PlayerEvent> m_events;
  int m_proxied = 0;
  test::JoinedWorker m_worker;  // after the executor and servers its jobs use: waits for them first
  std::unique_ptr<Player> m_player;
};

bool not_black(const VideoFrame& f) {
  uint64_t sum = 0;
  for (size_t i = 0; i < size_t(f.width) * f.height; ++i) {
    if ((f.pixels[i] >> 24) != 0xFF) return false;
    sum += (f.pixels[i] & 0xFF) + ((f.pixels[i] >> 8) & 0xFF) + ((f.pixels[i] >> 16) & 0xFF);
  }
  return sum > uint64_t(f.width) * f.height * 60;
}

TEST_F(ThroughProxy, PlaysSeeksChangesQualityShowsCaptionsAndGoesOnThroughTheQueue) {
  Player& p = *m_player;
  p.play_video(test::test_video("vidAAAAAAAA", 6));
  p.enqueue(test::test_video("vidBBBBBBBB", 6));
  ASSERT_TRUE(run_until([&] { return p.frame() && !p.loading(); })) << p.error().value_or("");
  EXPECT_EQ(m_events.front(), PlayerEvent::Loaded);
  EXPECT_EQ(m_proxied, 2);  // video and audio, joined
  EXPECT_TRUE(not_black(*p.frame()));
  ASSERT_TRUE(p.stream());
  EXPECT_EQ(p.quality_heights(), (std::vector<uint32_t>{240, 144}));

  // The view asks for the picture's own size.
  ASSERT_TRUE(run_until([&] { return p.video_width() == 320; }));
  auto [w, h] = render_size_for(p.video_width(), p.video_height(), 640, 480, 1);
  p.set_render_size(w, h);
  ASSERT_TRUE(run_until([&] { return p.frame()->width == 320 && p.frame()->height == 240; }));

  // Captions from the WebVTT file were added and selected.
  ASSERT_TRUE(run_until([&] { return engine().get_string("current-tracks/sub/external") == "yes"; }));
  EXPECT_EQ(engine().get_string("current-tracks/sub/lang"), "en");

  p.seek(3);
  ASSERT_TRUE(run_until([&] { return p.position() >= 3 && !p.seeking(); }));

  p.set_quality(144);
  ASSERT_TRUE(run_until([&] { return p.video_width() == 192 && !p.loading(); })) << p.error().value_or("");
  EXPECT_GE(p.position(), 2.9);  // the reload went on where it was
  EXPECT_EQ(m_proxied, 4);

  // The end of the file goes on to the next entry of the queue.
  p.seek(5.7);
  ASSERT_TRUE(run_until([&] { return p.video() && p.video()->id == "vidBBBBBBBB"; })) << p.error().value_or("");
  EXPECT_EQ(p.queue_position(), 1u);
  ASSERT_TRUE(run_until([&] { return p.frame() && !p.loading(); }));
  EXPECT_FALSE(p.error());

  // The last entry's end is the end: one Ended, though not always the last event. Frames of the
  // file's last moments may still be drawn after it under load, and one may change the ambient colour.
  p.seek(5.8);
  ASSERT_TRUE(run_until([&] { return std::count(m_events.begin(), m_events.end(), PlayerEvent::Ended) == 1; }));
  EXPECT_TRUE(p.ended());
  EXPECT_EQ(p.queue_position(), 1u);
}

TEST_F(ThroughProxy, SponsorBlockSkipsMutesAndVotesAgainstTheServer) {
  std::string uuid = "skip-uuid";
  m_site.fallback([&](const FakeRequest& r) {
    if (r.path.rfind("/api/skipSegments/", 0) == 0) {
      nlohmann::json segments = {
          {{"segment", {1.0, 3.0}}, {"category", "sponsor"}, {"actionType", "skip"}, {"UUID", uuid}},
          {{"segment", {3.5, 5.0}}, {"category", "sponsor"}, {"actionType", "mute"}, {"UUID", "mute-uuid"}}};
      return FakeResponse{200, nlohmann::json::array({{{"videoID", "vidAAAAAAAA"}, {"segments", segments}}}).dump()};
    }
    if (r.path == "/api/viewedVideoSponsorTime" || r.path == "/api/voteOnSponsorTime") return FakeResponse{200, "OK"};
    return FakeResponse{404, ""};
  });
  update_settings([](Settings& s) { s.sb_user_id = "private-user"; });
  Player& p = *m_player;
  p.play_video(test::test_video("vidAAAAAAAA", 6));
  ASSERT_TRUE(run_until([&] { return p.segments().size() == 2 && p.frame(); }));

  // Past 1 s the segment is skipped to its end, and the server hears of it.
  ASSERT_TRUE(run_until([&] { return !m_toasts.shown.empty(); }));
  EXPECT_EQ(m_toasts.shown[0].message, "Skipped Sponsor");
  EXPECT_EQ(m_toasts.shown[0].labels(), (std::vector<std::string>{"Unskip", "Upvote", "Downvote"}));
  ASSERT_TRUE(run_until([&] { return p.position() >= 2.9; }));
  ASSERT_TRUE(run_until([&] { return !m_site.requests_to("/api/viewedVideoSponsorTime").empty(); }));
  EXPECT_EQ(m_site.requests_to("/api/viewedVideoSponsorTime")[0].param("UUID"), uuid);

  // The mute segment mutes the engine while it plays, and not after.
  ASSERT_TRUE(run_until([&] { return p.sb_muted(); }));
  EXPECT_EQ(engine().get_string("mute"), "yes");
  ASSERT_TRUE(run_until([&] { return p.position() > 5.0 && !p.sb_muted(); }));
  EXPECT_EQ(engine().get_string("mute"), "no");

  m_toasts.shown[0].actions[1].handler();  // Upvote
  ASSERT_TRUE(run_until([&] { return m_toasts.shown.size() == 2; }));
  EXPECT_EQ(m_toasts.shown[1].message, "Thanks for voting");
  auto votes = m_site.requests_to("/api/voteOnSponsorTime");
  ASSERT_EQ(votes.size(), 1u);
  EXPECT_EQ(votes[0].param("UUID"), uuid);
  EXPECT_EQ(votes[0].param("userID"), "private-user");
  EXPECT_EQ(votes[0].param("type"), "1");

  m_toasts.shown[0].actions[0].handler();  // Unskip: back to the segment's start, which then plays
  ASSERT_TRUE(run_until([&] { return p.position() > 1.2 && p.position() < 2.9; }));
}

TEST_F(ThroughProxy, PlaysAnHlsSetThroughTheProxysPlaylists) {
  m_resolve = [this](const std::string& id) -> Result<StreamSet> {
    StreamSet set;
    set.video_id = id;
    set.title = "HLS";
    set.length_seconds = 6;
    set.is_hls = true;
    set.hls_manifest_url = m_upstream.origin() + "/hls/master.m3u8";
    StreamFormat variant;
    variant.url = m_upstream.origin() + "/hls/media.m3u8";
    variant.width = 320;
    variant.height = 240;
    set.video_formats = {variant};
    return set;
  };
  Player& p = *m_player;
  p.play_video(test::test_video("vidHHHHHHHH", 6));
  ASSERT_TRUE(run_until([&] { return p.frame() && !p.loading(); })) << p.error().value_or("");
  EXPECT_TRUE(not_black(*p.frame()));
  EXPECT_NE(m_upstream.request_count(), 0u);
  // Every request reached the origin through the proxy's rewritten playlists.
  for (const auto& r : m_upstream.requests()) EXPECT_EQ(r.target.rfind("/hls/", 0), 0u) << r.target;
}

TEST_F(ThroughProxy, SwitchingToAudioOnlyGoesOnWithoutThePicture) {
  Player& p = *m_player;
  p.play_video(test::test_video("vidAAAAAAAA", 6));
  ASSERT_TRUE(run_until([&] { return p.frame() && !p.loading() && p.position() > 1; })) << p.error().value_or("");
  double before = p.position();
  update_settings([](Settings& s) { s.audio_only = true; });
  p.apply_settings();
  EXPECT_FALSE(p.frame());
  ASSERT_TRUE(run_until([&] { return !p.loading() && p.position() > before + 0.5; })) << p.error().value_or("");
  EXPECT_EQ(engine().get_string("vid"), "no");
  EXPECT_FALSE(p.frame() && not_black(*p.frame()));
  EXPECT_EQ(m_proxied, 3);  // video and audio, then the audio stream alone
}

}  // namespace
}  // namespace kelvarin::player
