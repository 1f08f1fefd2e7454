// The yt-dlp download runner: its command line, its progress and error lines, and runs of stand-in
// yt-dlp scripts (progress, a line that is not UTF-8, a hang with a child, a failure, no path); plus
// the real Debian yt-dlp accepting every option it knows.
#include "downloads/YtdlpRunner.h"

#include "TestUpstream.h"
#include "ToolTestSupport.h"

#include "core/Text.h"
#include "core/Utf8.h"
#include "platform/Platform.h"

#include <thread>

namespace kelvarin::test {
namespace {

using Strings = std::vector<std::string>;

YtdlpDownload plain_run() {
  YtdlpDownload r;
  r.program = "/opt/yt-dlp";
  r.folder = "/home/u/Downloads";
  r.source = "https://www.youtube.com/watch?v=abcdefghijk";
  r.selector = "bv*+ba/b";
  return r;
}

Strings args_of(const YtdlpDownload& r) {
  auto cmd = ytdlp_download_command(r);
  EXPECT_TRUE(cmd.ok()) << (cmd.ok() ? "" : cmd.error().to_string());
  return cmd.ok() ? cmd->args : Strings{};
}

const Strings kFixed = {"--newline",
                        "--no-warnings",
                        "--no-playlist",
                        "--progress",
                        "--progress-delta",
                        "0.4",
                        "--progress-template",
                        "download:[dl] %(progress._percent_str)s|%(progress._speed_str)s|%(progress._eta_str)s",
                        "-N",
                        "8",
                        "--http-chunk-size",
                        "10M",
                        "-f"};

Strings joined(std::initializer_list<Strings> parts) {
  Strings out;
  for (const Strings& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(YtdlpCommand, ArgumentsInOrder) {
  const Strings tail = {"--print", "after_move:filepath"};
  const Strings source = {"--", "https://www.youtube.com/watch?v=abcdefghijk"};
  EXPECT_EQ(args_of(plain_run()),
            joined({kFixed, {"bv*+ba/b", "-o", "/home/u/Downloads/%(title).150B [%(id)s].%(ext)s"}, tail, source}));

  YtdlpDownload r = plain_run();
  r.extra_arguments = {"--extractor-args", "youtube:player_client=ios;formats=missing_pot"};
  r.proxy = " socks5://127.0.0.1:9050 ";
  r.ffmpeg = "/data/ffmpeg/ffmpeg";
  r.force_ipv4 = true;
  r.sponsorblock = true;
  // The stem and the folder are taken literally: their "%" doubled.
  r.folder = "/home/u/100% music";
  r.stem = "50% off... [abcdefghijk]";
  EXPECT_EQ(
      args_of(r),
      joined({r.extra_arguments,
              {"--proxy", " socks5://127.0.0.1:9050 ", "--ffmpeg-location", "/data/ffmpeg/ffmpeg", "--force-ipv4"},
              kFixed,
              {"bv*+ba/b", "-o", "/home/u/100%% music/50%% off... [abcdefghijk].%(ext)s"},
              tail,
              {"--sponsorblock-mark", "all"},
              source}));
}

TEST(YtdlpCommand, SponsorBlockMarksAndFfmpegLocationFollowTheLookup) {
  const struct Case {
    std::optional<fs::path> ffmpeg;
    bool mark, location;
  } cases[] = {{std::nullopt, false, false}, {fs::path("ffmpeg"), true, false}, {fs::path("/x/ffmpeg"), true, true}};
  for (const Case& c : cases) {
    YtdlpDownload r = plain_run();
    r.sponsorblock = true;
    r.ffmpeg = c.ffmpeg;
    const Strings a = args_of(r);
    EXPECT_EQ(std::count(a.begin(), a.end(), "--sponsorblock-mark"), c.mark);
    EXPECT_EQ(std::count(a.begin(), a.end(), "--ffmpeg-location"), c.location);
  }
}

TEST(YtdlpCommand, AProxyWithCredentialsGoesOnlyIntoTheEnvironment) {
  // Regression: a proxy's user name and password showed on yt-dlp's command line, where every user
  // of the computer can read them.
  YtdlpDownload r = plain_run();
  r.proxy = "http://user:secret@proxy.example:3128";
  auto cmd = ytdlp_download_command(r);
  ASSERT_TRUE(cmd.ok());
  for (const std::string& a : cmd->args) EXPECT_EQ(a.find("secret"), std::string::npos) << a;
  EXPECT_EQ(std::count(cmd->args.begin(), cmd->args.end(), "--proxy"), 0);
  std::map<std::string, std::string> env(cmd->env.begin(), cmd->env.end());
  for (const char* name : {"ALL_PROXY", "HTTPS_PROXY", "HTTP_PROXY", "all_proxy", "https_proxy", "http_proxy"})
    EXPECT_EQ(env[name], "http://user:secret@proxy.example:3128/") << name;
  EXPECT_EQ(env["PYTHONUTF8"], "1");
}

TEST(YtdlpCommand, OnlyHttpsOrLoopbackSourcesAfterTheEndOfOptions) {
  // Regression: an HLS address from a player answer went to yt-dlp as a plain argument, so one that
  // began with "-" was read as an option ("--exec" runs a command).
  const struct Case {
    const char* source;
    bool accepted;
  } cases[] = {
      {"https://www.youtube.com/watch?v=abcdefghijk", true},
      {"https://manifest.googlevideo.com/api/manifest/hls_variant/x/index.m3u8", true},
      {"http://127.0.0.1:8123/tok/h/1?max=1080", true},
      {"http://localhost:8080/watch?v=abcdefghijk", true},
      {"http://[::1]:80/x", true},
      {"--exec=touch /tmp/owned", false},
      {"-o/etc/x", false},
      {"http://www.youtube.com/watch?v=abcdefghijk", false},
      {"http://127.0.0.1@evil.example/x", false},
      {"https://host/a\nb", false},
      {"https://", false},
      {"file:///etc/passwd", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(accepted_ytdlp_source(c.source), c.accepted);
    YtdlpDownload r = plain_run();
    r.source = c.source;
    auto cmd = ytdlp_download_command(r);
    EXPECT_EQ(cmd.ok(), c.accepted);
    if (cmd.ok()) {
      EXPECT_EQ(Strings(cmd->args.end() - 2, cmd->args.end()), (Strings{"--", c.source}));
    }
  }
}

TEST(YtdlpProgress, ReadsPercentSpeedAndTimeLeftOverTwoParts) {
  const struct Step {
    const char* line;
    float fraction;
    const char* status;
  } steps[] = {
      {" 45.3%|2.50MiB/s|00:12", 0.4077f, "45%, 2.50MiB/s, 00:12 left"},
      {"99.6%|1MiB/s|00:00", 0.8964f, "100%, 1MiB/s, 00:00 left"},
      {"100%|1MiB/s|00:00", 0.9f, "Finishing\xE2\x80\xA6"},
      // A fall of more than 20 points starts the audio part.
      {"3.0%|1.0MiB/s|00:01|extra", 0.903f, "Audio, 3%, 1.0MiB/s, 00:01 left"},
      {"80%|x|y", 0.98f, "Audio, 80%, x, y left"},
      // A fall of exactly 20 stays in the part.
      {"60%|x|y", 0.96f, "Audio, 60%, x, y left"},
      {"100.0%%|x|y", 0.99f, "Finishing\xE2\x80\xA6"},
  };
  YtdlpProgress progress;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.line);
    auto r = progress.line(s.line);
    EXPECT_NEAR(r.fraction, s.fraction, 1e-4);
    EXPECT_EQ(r.status, s.status);
  }
  YtdlpProgress fresh;
  auto empty = fresh.line("");
  EXPECT_EQ(empty.fraction, 0.0f);
  EXPECT_EQ(empty.status, "0%, ,  left");
  EXPECT_EQ(fresh.line("N/A|?|?").fraction, 0.0f);
}

TEST(YtdlpFailure, PicksTheLastErrorLine) {
  const struct Case {
    const char* what;
    std::string err;
    std::string message;
  } cases[] = {
      {"no output", "", "yt-dlp failed"},
      {"blank lines", "\n \r\n", "yt-dlp failed"},
      {"the later of two ERROR lines",
       "WARNING: a\nERROR: [youtube] x: first\r\nERROR: ERROR: second  \nsomething after\n", "second"},
      {"no ERROR line: the last line", "usage: yt-dlp\nyt-dlp: error: no such option: --bad\n",
       "yt-dlp: error: no such option: --bad"},
      {"the bot check", "ERROR: [youtube] x: Sign in to confirm you\xE2\x80\x99re not a bot.\n",
       "YouTube asked for a bot check. Turn on \"Use IPv4 only\" in Settings \xE2\x86\x92 Network, or update yt-dlp."},
      {"confirm your age is no bot check", "ERROR: Sign in to confirm your age\n", "Sign in to confirm your age"},
      {"bytes that are not UTF-8 are replaced", "ERROR: bad \xFF byte\n", "bad \xEF\xBF\xBD byte"},
  };
  for (const Case& c : cases) EXPECT_EQ(ytdlp_failure_message(c.err), c.message) << c.what;
}

// A stand-in yt-dlp in a temporary folder that records its arguments and environment.
struct Runs : ::testing::Test {
  TempDir dir;
  fs::path folder = dir / "out";

  fs::path stand_in(const std::string& body) {
    fs::create_directories(folder);
    return write_script(dir / "yt-dlp", "printf '%s\\n' \"$@\" > '" + (dir / "args").string() + "'\nenv > '" +
                                            (dir / "env").string() + "'\n" + body);
  }
  YtdlpDownload run_of(const fs::path& program) {
    YtdlpDownload r = plain_run();
    r.program = program;
    r.folder = folder;
    return r;
  }
  struct Outcome {
    Result<std::string> result = Error("not run");
    std::vector<std::pair<float, std::string>> reports;
  };
  Outcome run(const YtdlpDownload& r, std::atomic<bool>& cancel, const std::function<void(size_t)>& on_report = {}) {
    Outcome o;
    o.result = run_ytdlp(r, cancel, [&](float f, const std::string& s) {
      o.reports.emplace_back(f, s);
      if (on_report) on_report(o.reports.size());
    });
    return o;
  }
};

TEST_F(Runs, ReportsProgressAndReturnsThePrintedPath) {
  auto program = stand_in(
      "echo '[youtube] abcdefghijk: Downloading webpage'\n"
      "printf '[dl]  45.3%%|2.50MiB/s|00:12\\r\\n'\n"
      "printf '[info] \\377\\376 not text\\n'\n"
      "echo '[dl] 100%|3MiB/s|00:00'\n"
      "echo '/out/First [abcdefghijk].mp4'\n"
      "printf '  /out/Title [abcdefghijk].mp4  '\n");
  std::atomic<bool> cancel{false};
  auto o = run(run_of(program), cancel);
  ASSERT_TRUE(o.result.ok()) << o.result.error().to_string();
  EXPECT_EQ(*o.result, "/out/Title [abcdefghijk].mp4");
  ASSERT_EQ(o.reports.size(), 3u);
  EXPECT_EQ(o.reports[0], (std::pair<float, std::string>{0.0f, "Getting video info\xE2\x80\xA6"}));
  EXPECT_NEAR(o.reports[1].first, 0.4077f, 1e-4);
  EXPECT_EQ(o.reports[1].second, "45%, 2.50MiB/s, 00:12 left");
  EXPECT_EQ(o.reports[2].second, "Finishing\xE2\x80\xA6");
  // Started with the command line built for it, UTF-8 asked for.
  EXPECT_EQ(read_text(dir / "args"), [&] {
    std::string s;
    const auto cmd = ytdlp_download_command(run_of(program));
    for (const std::string& a : cmd->args) s += a + "\n";
    return s;
  }());
  EXPECT_NE(read_text(dir / "env").find("PYTHONUTF8=1\n"), std::string::npos);
}

TEST_F(Runs, KeepsReadingPastOutputThatIsNotUtf8) {
  // Regression: after one line that was not valid UTF-8 the runner stopped reading yt-dlp's output
  // and waited for its end forever; cancelling did nothing any more.
  auto program = stand_in(
      "printf 'caf\\351 \\377\\n'\n"
      "echo '[dl] 10%|1MiB/s|00:09'\n"
      "printf '/out/\\351t\\351 [abcdefghijk].mp4\\n'\n");
  std::atomic<bool> cancel{false};
  auto o = run(run_of(program), cancel);
  ASSERT_TRUE(o.result.ok()) << o.result.error().to_string();
  EXPECT_TRUE(is_valid_utf8(*o.result));
  EXPECT_EQ(*o.result, "/out/\xEF\xBF\xBDt\xEF\xBF\xBD [abcdefghijk].mp4");
  ASSERT_EQ(o.reports.size(), 2u);
  EXPECT_EQ(o.reports[1].second, "10%, 1MiB/s, 00:09 left");
}

TEST_F(Runs, CancellingEndsAHungRunAndWhatItStarted) {
  // Regression: cancelling ended only yt-dlp and left the FFmpeg it had started running; and a run
  // that printed nothing could not be cancelled at all.
  const fs::path child_pid = dir / "child.pid";
  auto program = stand_in("/bin/sleep 1000 &\necho $! > '" + child_pid.string() +
                          "'\necho '[dl] 5%|1MiB/s|01:00'\nexec /bin/sleep 1000\n");
  std::atomic<bool> cancel{false};
  auto o = run(run_of(program), cancel, [&](size_t n) {
    if (n == 2) cancel = true;  // after the progress line, while nothing more comes
  });
  ASSERT_FALSE(o.result.ok());
  EXPECT_EQ(o.result.error().to_string(), "cancelled");
  EXPECT_EQ(o.reports.size(), 2u) << "nothing reported after the cancel";
  const std::string pid_text(trim_ascii(read_text(child_pid)));
  ASSERT_FALSE(pid_text.empty());
  const pid_t child = static_cast<pid_t>(std::stol(pid_text));
  // Ended: gone, or a zombie its new parent has not collected yet.
  auto ended = [&] {
    const std::string stat = read_text(fs::path("/proc") / std::to_string(child) / "stat");
    const size_t paren = stat.rfind(')');
    return stat.empty() || (paren != std::string::npos && stat.substr(paren + 2, 1) == "Z");
  };
  bool gone = false;
  for (int i = 0; i < 100 && !(gone = ended()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(gone) << "the child yt-dlp started still runs";
}

TEST_F(Runs, FailuresAndTheFolderWithoutAPath) {
  std::atomic<bool> cancel{false};
  auto failed = run(run_of(stand_in("echo 'ERROR: [youtube] abcdefghijk: Video unavailable' >&2\nexit 1")), cancel);
  ASSERT_FALSE(failed.result.ok());
  EXPECT_EQ(failed.result.error().to_string(), "[youtube] abcdefghijk: Video unavailable");

  auto silent = run(run_of(stand_in("exit 3")), cancel);
  ASSERT_FALSE(silent.result.ok());
  EXPECT_EQ(silent.result.error().to_string(), "yt-dlp failed");

  auto no_path = run(run_of(stand_in("echo '[download] Destination: x'\nexit 0")), cancel);
  ASSERT_TRUE(no_path.result.ok());
  EXPECT_EQ(*no_path.result, platform::path_to_utf8(folder));

  auto missing = run(run_of(dir / "no-such-yt-dlp"), cancel);
  ASSERT_FALSE(missing.result.ok());
  EXPECT_TRUE(missing.reports.empty());
  EXPECT_NE(missing.result.error().to_string().find("No such file"), std::string::npos)
      << missing.result.error().to_string();
}

TEST_F(Runs, AnOlderYtdlpWithoutProgressDeltaRunsWithoutIt) {
  auto program = stand_in(
      "for a in \"$@\"; do [ \"$a\" = --progress-delta ] && { echo 'yt-dlp: error: no such option: "
      "--progress-delta' >&2; exit 2; }; done\necho '/out/x [abcdefghijk].mp4'");
  std::atomic<bool> cancel{false};
  auto o = run(run_of(program), cancel);
  ASSERT_TRUE(o.result.ok()) << o.result.error().to_string();
  EXPECT_EQ(*o.result, "/out/x [abcdefghijk].mp4");
  const std::string args = read_text(dir / "args");
  EXPECT_EQ(args.find("--progress-delta"), std::string::npos) << "the second run's arguments";
  EXPECT_NE(args.find("--progress-template"), std::string::npos);
}

// The Debian yt-dlp downloads a file from a server on 127.0.0.1 with our command line: its
// progress lines are read, the file lands under the output template and its printed path is the
// result.
TEST(RealYtdlp, DownloadsFromALoopbackServer) {
  if (!fs::exists("/usr/bin/yt-dlp")) GTEST_SKIP() << "no yt-dlp installed";
  const std::string body(3'000'000, 'v');
  TestUpstream server([&](const UpstreamRequest& req) {
    return req.target == "/clip.mp4" ? TestUpstream::serve_bytes(req, body, "video/mp4")
                                     : TestUpstream::status_only(404, "Not Found");
  });
  TempDir dir;
  YtdlpDownload r = plain_run();
  r.program = "/usr/bin/yt-dlp";
  r.folder = dir / "out";
  r.source = server.origin() + "/clip.mp4";
  r.stem = "Clip [abcdefghijk]";
  r.force_ipv4 = true;
  std::atomic<bool> cancel{false};
  std::vector<std::string> statuses;
  auto result = run_ytdlp(r, cancel, [&](float, const std::string& s) { statuses.push_back(s); });
  ASSERT_TRUE(result.ok()) << result.error().to_string();
  EXPECT_EQ(*result, platform::path_to_utf8(dir / "out" / "Clip [abcdefghijk].mp4"));
  EXPECT_EQ(read_text(dir / "out" / "Clip [abcdefghijk].mp4").size(), body.size());
  ASSERT_GE(statuses.size(), 2u);
  EXPECT_EQ(statuses.back(), "Finishing\xE2\x80\xA6");
}

// The Debian yt-dlp reads our command line: every option it knows. It predates "--progress-delta"
// (which the releases the program fetches have), so that one pair is left out here. With
// "--dump-user-agent" it parses everything, prints its agent and stops before any network use.
TEST(RealYtdlp, AcceptsTheDownloadCommandLine) {
  if (!fs::exists("/usr/bin/yt-dlp")) GTEST_SKIP() << "no yt-dlp installed";
  YtdlpDownload r = plain_run();
  r.extra_arguments = {"--extractor-args", "youtube:player_client=ios;formats=missing_pot"};
  r.proxy = "http://127.0.0.1:9";
  r.ffmpeg = "/usr/bin/ffmpeg";
  r.force_ipv4 = true;
  r.sponsorblock = true;
  r.stem = "a [abcdefghijk]";
  Strings args = args_of(r);
  auto delta = std::find(args.begin(), args.end(), "--progress-delta");
  ASSERT_NE(delta, args.end());
  args.erase(delta, delta + 2);
  args.insert(args.end() - 2, "--dump-user-agent");
  platform::SpawnOptions o;
  o.program = "/usr/bin/yt-dlp";
  o.args = args;
  auto out = platform::run_process(o, std::chrono::seconds(60));
  ASSERT_TRUE(out.ok()) << out.error().to_string();
  EXPECT_EQ(out->exit_code, 0) << out->err;
  EXPECT_NE(out->out.find("Mozilla/"), std::string::npos);
}

}  // namespace
}  // namespace kelvarin::test
