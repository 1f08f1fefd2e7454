// yt-dlp extraction: the command line, reading -J output, and runs of a stand-in program that
// prints recorded output and failure lines; plus the real Debian yt-dlp accepting our options.
#include "api/streams/YtdlpExtract.h"

#include "platform/Platform.h"

#include "EndedProcess.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The options of a run with the given proxy setting and IPv4-only switch.
YtdlpOptions network(std::string proxy, bool force_ipv4) {
  YtdlpOptions options;
  options.proxy = std::move(proxy);
  options.force_ipv4 = force_ipv4;
  return options;
}

TEST(YtdlpArguments, FollowTheSettingsAndTheRun) {
  const std::string watch = "https://www.youtube.com/watch?v=abcdefghijk";
  EXPECT_EQ(ytdlp_arguments("abcdefghijk", std::nullopt, false, network("", false)),
            (std::vector<std::string>{"-J", "--no-warnings", "--no-playlist", watch}));
  EXPECT_EQ(ytdlp_arguments("abcdefghijk", std::nullopt, false, network("  ", false)),
            (std::vector<std::string>{"-J", "--no-warnings", "--no-playlist", watch}))
      << "a proxy of white space only is none";
  EXPECT_EQ(
      ytdlp_arguments("abcdefghijk", fs::path("/tmp/c o o k.txt"), true, network(" socks5://127.0.0.1:9050 ", true)),
      (std::vector<std::string>{"-J", "--no-warnings", "--no-playlist", "--cookies", "/tmp/c o o k.txt", "--proxy",
                                " socks5://127.0.0.1:9050 ", "--force-ipv4", watch, "--extractor-args",
                                "youtube:player_client=ios;formats=missing_pot"}));
}

TEST(YtdlpArguments, LeaveOutAProxyThatIsNoAddressOrHoldsCredentials) {
  for (const char* proxy : {"--exec rm -rf ~", "ftp://host:21", "http://", "::::", "http://u:hunter2@proxy:3128"}) {
    SCOPED_TRACE(proxy);
    auto args = ytdlp_arguments("abcdefghijk", std::nullopt, false, network(proxy, false));
    EXPECT_EQ(std::count(args.begin(), args.end(), "--proxy"), 0);
    EXPECT_EQ(args.size(), 4u);
  }
}

TEST(VideoIds, OnlyElevenSafeCharacters) {
  for (const char* ok : {"dQw4w9WgXcQ", "a-b_c-d_e-f", "00000000000"}) EXPECT_TRUE(is_valid_video_id(ok)) << ok;
  for (const char* bad :
       {"", "dQw4w9WgXc", "dQw4w9WgXcQQ", "--exec=x123", "dQw4w9 gXcQ", "dQw4w9WgXc\n", "dQw4w9WgX%Q", "dQw4w9WgXcé"})
    EXPECT_FALSE(is_valid_video_id(bad)) << bad;
}

TEST(YtdlpErrors, ClassifiesFailuresWorthASecondRun) {
  struct Case {
    const char* text;
    bool retry;
  } cases[] = {
      {"ERROR: [youtube] x: Video unavailable", true},
      {"ERROR: Requested format is not available", true},
      {"The page needs to be RELOADED.", true},
      {"ERROR: Requested format is not available (download cancelled)", false},
      {"Sign in to confirm you're not a bot", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(classify_ytdlp_error(c.text), c.retry) << c.text;
}

const char* kJson = R"({
  "id": "abcdefghijk", "title": "T", "uploader": "Up", "channel_id": "UC1", "duration": 129.9,
  "view_count": 42, "description": "D", "is_live": false,
  "formats": [
    {"format_id": "hls-1080p", "url": "https://m/1.m3u8", "manifest_url": "https://m/master.m3u8", "protocol": "m3u8_native", "vcodec": "avc1"},
    {"format_id": "hls-720p", "url": "https://m/2.m3u8", "protocol": "m3u8_native"},
    {"format_id": "251-drc", "url": "https://a/251", "protocol": "https", "vcodec": "none", "acodec": "opus", "ext": "webm",
     "tbr": 129.5, "language": "de", "language_preference": -1, "filesize": 1000},
    {"format_id": "140", "url": "https://a/140", "protocol": "https", "vcodec": "none", "acodec": "mp4a.40.2", "ext": "m4a",
     "tbr": 130, "language": "en", "language_preference": 10},
    {"format_id": "137", "url": "https://v/137", "protocol": "https", "vcodec": "avc1.640028", "acodec": "none", "ext": "mp4",
     "width": 1920, "height": 1080, "fps": 29.97, "tbr": -5, "filesize": 1.5},
    {"format_id": "18", "url": "https://m/18", "protocol": "http", "vcodec": "avc1.42001E", "acodec": "mp4a.40.2", "ext": "mp4",
     "height": 360},
    {"format_id": "dash", "url": "https://d/x", "protocol": "http_dash_segments", "vcodec": "vp9", "acodec": "none"},
    {"format_id": "sb0", "protocol": "mhtml", "vcodec": "none", "acodec": "none"},
    {"format_id": "nourl", "protocol": "https", "vcodec": "none", "acodec": "opus", "language": "fr", "language_preference": 99}
  ],
  "subtitles": {"de": [{"ext": "json3", "url": "https://s/de.json3"}, {"ext": "vtt", "url": "https://s/de.vtt", "name": "Deutsch"}],
                "xx": [{"ext": "srv3"}], "bad": 5},
  "automatic_captions": {"de": [{"ext": "vtt", "url": "https://a/de"}], "en": [{"ext": "vtt", "url": "https://a/en"}],
                         "en-orig": [{"ext": "vtt", "url": "https://a/en-orig"}]}
})";

TEST(YtdlpJson, ReadsDetailsFormatsAndCaptions) {
  auto parsed = parse_ytdlp_json(kJson, "abcdefghijk");
  ASSERT_TRUE(parsed.ok()) << parsed.error().to_string();
  const StreamSet& s = *parsed;
  EXPECT_STREQ(s.source, "yt-dlp");
  EXPECT_EQ(s.video_id, "abcdefghijk");
  EXPECT_EQ(s.author, "Up");
  EXPECT_EQ(s.length_seconds, 129u);
  EXPECT_EQ(s.view_count, 42u);
  EXPECT_EQ(s.hls_manifest_url, "https://m/master.m3u8");
  EXPECT_FALSE(s.is_hls);
  EXPECT_FALSE(s.storyboard);
  EXPECT_FALSE(s.default_caption_index);

  ASSERT_EQ(s.audio_formats.size(), 2u);
  const StreamFormat& a140 = s.audio_formats[0];  // 130 kbit/s sorts first
  EXPECT_EQ(a140.itag, 140u);
  EXPECT_EQ(a140.mime_type, "audio/m4a");
  EXPECT_EQ(a140.codecs, "mp4a.40.2");
  EXPECT_TRUE(a140.is_audio && a140.audio_is_default);
  const StreamFormat& a251 = s.audio_formats[1];
  EXPECT_EQ(a251.itag, 251u);
  EXPECT_EQ(a251.bitrate, 129'500u);
  EXPECT_EQ(a251.audio_track_name, "de");
  EXPECT_FALSE(a251.audio_is_default);
  EXPECT_EQ(a251.content_length, 1000u);

  ASSERT_EQ(s.video_formats.size(), 1u);
  const StreamFormat& v = s.video_formats[0];
  EXPECT_EQ(v.mime_type, "video/mp4");
  EXPECT_EQ(v.codecs, "avc1.640028");
  EXPECT_EQ(std::tie(v.width, v.height, v.fps, v.bitrate), std::make_tuple(1920u, 1080u, 29u, uint64_t{0}));
  EXPECT_EQ(v.quality_label, "1080p");
  EXPECT_EQ(v.content_length, std::nullopt);
  ASSERT_EQ(s.muxed_formats.size(), 1u);
  EXPECT_TRUE(s.muxed_formats[0].is_muxed);
  EXPECT_EQ(s.muxed_formats[0].itag, 18u);

  ASSERT_EQ(s.caption_tracks.size(), 2u);
  EXPECT_EQ(s.caption_tracks[0].language, "de");
  EXPECT_EQ(s.caption_tracks[0].name, "Deutsch");
  EXPECT_FALSE(s.caption_tracks[0].is_auto);
  EXPECT_EQ(s.caption_tracks[1].language, "en-orig");
  EXPECT_EQ(s.caption_tracks[1].name, "en-orig");
  EXPECT_TRUE(s.caption_tracks[1].is_auto);
  // No top-level language: the audio format of the highest preference (en at 10; fr has no url
  // but counts, being read straight from the list).
  EXPECT_EQ(s.original_audio_language, "fr");
}

TEST(YtdlpJson, ReadsEdgeValues) {
  struct Case {
    const char* json;
    uint64_t length;
    std::optional<std::string> original;
    size_t auto_tracks;
  } cases[] = {
      {R"({"duration": -3, "language": "pt-BR"})", 0, "pt-BR", 0},
      {R"({"duration": 1e30, "language": "und",
           "formats": [{"vcodec": "none", "language": "en", "language_preference": 10},
                       {"vcodec": "none", "language": "de", "language_preference": -1}]})",
       UINT64_MAX, "en", 0},
      {R"({"duration": "12", "formats": [{"vcodec": "none", "language": "en", "language_preference": 1.5},
                                          {"vcodec": "none", "language": "de"}]})",
       0, "de", 0},
      {R"({"automatic_captions": {"de": [{"ext": "srv1"}], "en": [{"ext": "vtt"}], "fr": [{"ext": "vtt"}]}})", 0,
       std::nullopt, 1},
      {R"({"automatic_captions": {"ja-orig": [{"ext": "vtt"}]}})", 0, "ja", 1},
      {"[1, 2]", 0, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto s = parse_ytdlp_json(c.json, "abcdefghijk");
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s->length_seconds, c.length);
    EXPECT_EQ(s->original_audio_language, c.original);
    EXPECT_EQ(s->caption_tracks.size(), c.auto_tracks);
  }
  auto first_auto = parse_ytdlp_json(cases[3].json, "abcdefghijk");
  EXPECT_EQ(first_auto->caption_tracks[0].language, "en");
  EXPECT_FALSE(parse_ytdlp_json("not json", "abcdefghijk").ok());
}

// A stand-in for yt-dlp: a shell script in a TempDir that logs its arguments and then does what
// the test wrote for the first and for the second run.
class YtdlpRunTest : public ::testing::Test {
 protected:
  void SetUp() override { m_json = m_dir.write("out.json", kJson); }

  void script(const std::string& first_run, const std::string& second_run = "exit 1") {
    m_program = m_dir.write("yt-dlp",
                            "#!/bin/sh\n"
                            "printf '%s\\n' \"$@\" >> '" +
                                (m_dir / "args.log").string() +
                                "'\n"
                                "echo --- >> '" +
                                (m_dir / "args.log").string() +
                                "'\n"
                                "case \"$*\" in *--extractor-args*) " +
                                second_run + ";; esac\n" + first_run + "\n");
    fs::permissions(m_program, fs::perms::owner_all);
  }

  Result<StreamSet> run(const std::string& id = "abcdefghijk") {
    YtdlpOptions options;
    options.find = [this]() -> std::optional<fs::path> { return m_program; };
    options.time_limit = m_limit;
    return ytdlp_extract(id, std::nullopt, options);
  }

  int runs() const {
    std::string log = test::read_text(m_dir / "args.log");
    int n = 0;
    for (size_t p = 0; (p = log.find("---\n", p)) != std::string::npos; p += 4) ++n;
    return n;
  }

  TempDir m_dir;
  fs::path m_json;
  fs::path m_program;
  std::chrono::milliseconds m_limit{60'000};
};

TEST_F(YtdlpRunTest, ReadsTheOutputOfASuccessfulRun) {
  script("cat '" + m_json.string() + "'");
  auto s = run();
  ASSERT_TRUE(s.ok()) << s.error().to_string();
  EXPECT_EQ(s->title, "T");
  EXPECT_EQ(runs(), 1);
  EXPECT_EQ(test::read_text(m_dir / "args.log"),
            "-J\n--no-warnings\n--no-playlist\nhttps://www.youtube.com/watch?v=abcdefghijk\n---\n");
}

TEST_F(YtdlpRunTest, RunsOnceMoreWhenTheFailureSuggestsIt) {
  const std::string fail = "echo 'WARNING: something' >&2; echo 'ERROR: Requested format is not available' >&2; exit 1";
  struct Case {
    const char* name;
    std::string first, second;
    bool ok;
    int runs;
    const char* error;
  } cases[] = {
      {"second run succeeds", fail, "cat '" + m_json.string() + "'; exit 0", true, 2, ""},
      {"second run fails too", fail, "echo 'ERROR: other' >&2; exit 1", false, 2,
       "ERROR: Requested format is not available"},
      {"cancelled: no second run", "echo 'Requested format unavailable, cancelled' >&2; exit 1", "exit 0", false, 1,
       "Requested format unavailable, cancelled"},
      {"other failure", "printf 'ERROR: Sign in to confirm\\r\\n\\n' >&2; exit 2", "exit 0", false, 1,
       "ERROR: Sign in to confirm"},
      {"silent failure", "exit 3", "exit 0", false, 1, "yt-dlp failed"},
      {"not JSON", "echo '{oops'", "exit 0", false, 1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(m_dir / "args.log");
    script(c.first, c.second);
    auto s = run();
    EXPECT_EQ(s.ok(), c.ok);
    EXPECT_EQ(runs(), c.runs);
    if (!s.ok() && c.error) {
      EXPECT_EQ(s.error().to_string(), c.error);
    }
  }
}

TEST_F(YtdlpRunTest, RefusesBadIdsAndAMissingProgram) {
  script("cat '" + m_json.string() + "'");
  auto bad = run("--exec=sh x");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(runs(), 0);
  YtdlpOptions none;
  none.find = [] { return std::optional<fs::path>(); };
  auto missing = ytdlp_extract("abcdefghijk", std::nullopt, none);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().to_string(), "yt-dlp not found (install it or set its path in Settings)");
}

// Regression: a hung run had no time limit and held the video's resolution for good.
TEST_F(YtdlpRunTest, StopsARunThatTakesTooLong) {
  fs::path pids = m_dir / "pids";
  script("sleep 60 & echo $$ $! > '" + pids.string() + "'; wait");
  m_limit = std::chrono::milliseconds(500);
  auto s = run();
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().to_string(), "yt-dlp did not finish within 0.5 s and was stopped");
  // The program and what it started are gone.
  EXPECT_TRUE(test::script_and_child_ended(pids));
}

// The Debian yt-dlp reads our command line: every option we pass is known to it. With
// "--dump-user-agent" last it parses everything, prints its agent and stops before any network use.
TEST(RealYtdlp, AcceptsOurCommandLine) {
  if (!fs::exists("/usr/bin/yt-dlp")) GTEST_SKIP() << "no yt-dlp installed";
  TempDir dir;
  fs::path cookies = dir.write("cookies.txt", "# Netscape HTTP Cookie File\n");
  auto run = [](std::vector<std::string> args) {
    platform::SpawnOptions o;
    o.program = "/usr/bin/yt-dlp";
    o.args = std::move(args);
    return platform::run_process(o, std::chrono::seconds(60));
  };
  auto version = run({"--version"});
  ASSERT_TRUE(version.ok()) << version.error().to_string();
  EXPECT_EQ(version->exit_code, 0);
  auto args = ytdlp_arguments("abcdefghijk", cookies, true, network("http://127.0.0.1:9", true));
  args.emplace_back("--dump-user-agent");
  auto out = run(args);
  ASSERT_TRUE(out.ok()) << out.error().to_string();
  EXPECT_EQ(out->exit_code, 0) << out->err;
  EXPECT_NE(out->out.find("Mozilla/"), std::string::npos);
  auto unknown = run({"--no-such-option-here", "--dump-user-agent"});
  ASSERT_TRUE(unknown.ok());
  EXPECT_NE(unknown->exit_code, 0);
  EXPECT_NE(unknown->err.find("no such option"), std::string::npos);
}

}  // namespace
}  // namespace kelvarin
