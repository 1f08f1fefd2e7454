// Finding yt-dlp and FFmpeg over stand-in programs in temporary folders: the candidates' order, the
// answer kept per setting, FFmpeg's files and its one PATH probe, the time limit on every probe, the
// settings page's jobs and the numbered detection.
#include "EndedProcess.h"
#include "ToolTestSupport.h"

#include "core/Text.h"
#include "platform/Platform.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace kelvarin::test {
namespace {

TEST(ToolLocation, YtdlpCandidatesInOrder) {
  const struct Case {
    const char* what;
    std::function<void(ToolWorld&)> setup;
    std::function<std::optional<fs::path>(ToolWorld&)> expected;
    const char* runs;  // the stand-ins started, in order
  } cases[] = {
      {"the program folder's copy before the data folder's and PATH's",
       [](ToolWorld& w) {
         w.tool(w.program / "yt-dlp", "program");
         w.tool(w.data / "yt-dlp", "data");
         w.tool(w.bin / "yt-dlp", "path");
       },
       [](ToolWorld& w) { return w.program / "yt-dlp"; }, "program"},
      {"the data folder's copy before PATH's",
       [](ToolWorld& w) {
         w.tool(w.data / "yt-dlp", "data");
         w.tool(w.bin / "yt-dlp", "path");
       },
       [](ToolWorld& w) { return w.data / "yt-dlp"; }, "data"},
      {"an unstartable setting, a failing copy and a hanging copy are passed over",
       [](ToolWorld& w) {
         w.set_ytdlp_path((w.dir / "missing").string());
         w.tool(w.program / "yt-dlp", "program", 1);
         w.hanging(w.data / "yt-dlp");
         w.tool(w.bin / "yt-dlp", "path");
       },
       [](ToolWorld&) { return fs::path("yt-dlp"); }, "program hang path"},
      {"a working setting wins",
       [](ToolWorld& w) {
         w.set_ytdlp_path(w.tool(w.dir / "own yt-dlp", "setting").string());
         w.tool(w.program / "yt-dlp", "program");
       },
       [](ToolWorld& w) { return w.dir / "own yt-dlp"; }, "setting"},
      {"a setting that names a command is found on PATH",
       [](ToolWorld& w) {
         w.set_ytdlp_path("yt-dlp-nightly");
         w.tool(w.bin / "yt-dlp-nightly", "nightly");
       },
       [](ToolWorld&) { return fs::path("yt-dlp-nightly"); }, "nightly"},
      {"a folder of that name is no candidate",
       [](ToolWorld& w) {
         fs::create_directories(w.program / "yt-dlp");
         w.tool(w.data / "yt-dlp", "data");
       },
       [](ToolWorld& w) { return w.data / "yt-dlp"; }, "data"},
      {"nothing anywhere", [](ToolWorld&) {}, [](ToolWorld&) { return std::optional<fs::path>(); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ToolWorld w;
    c.setup(w);
    EXPECT_EQ(w.locator().find_ytdlp(w.ytdlp_path), c.expected(w));
    std::string runs = read_text(w.log);
    std::replace(runs.begin(), runs.end(), '\n', ' ');
    EXPECT_EQ(std::string(trim_ascii(runs)), c.runs);
  }
}

TEST_F(ToolsTest, TheYtdlpAnswerIsKeptPerSetting) {
  set_ytdlp_path((dir / "missing").string());
  EXPECT_EQ(locator().find_ytdlp(ytdlp_path), std::nullopt);
  EXPECT_EQ(locator().cached_ytdlp((dir / "missing").string()), std::optional<std::optional<fs::path>>(std::in_place))
      << "nothing found is an answer too";
  EXPECT_EQ(locator().cached_ytdlp(""), std::nullopt) << "nothing is kept for another value";

  // Put on PATH later: the kept answer stands, and asking again starts nothing.
  tool(bin / "yt-dlp", "path");
  EXPECT_EQ(locator().find_ytdlp(ytdlp_path), std::nullopt);
  EXPECT_EQ(count_lines(log), 0);

  // Another setting value looks again, and keeps its own answer.
  set_ytdlp_path("");
  EXPECT_EQ(locator().find_ytdlp(ytdlp_path), fs::path("yt-dlp"));
  EXPECT_EQ(locator().find_ytdlp(ytdlp_path), fs::path("yt-dlp"));
  EXPECT_EQ(count_lines(log), 1);

  // Forgetting (after a fetch) looks again under the same value.
  tool(data / "yt-dlp", "data");
  EXPECT_EQ(locator().find_ytdlp(ytdlp_path), fs::path("yt-dlp"));
  locator().forget_ytdlp_location();
  EXPECT_EQ(locator().cached_ytdlp(""), std::nullopt);
  EXPECT_EQ(locator().find_ytdlp(ytdlp_path), data / "yt-dlp");
}

TEST(ToolLocation, FfmpegFilesInOrderThenOnePathProbe) {
  const struct Case {
    const char* what;
    std::vector<std::string> files;  // relative to the world's folder
    std::optional<std::string> expected;
  } cases[] = {
      {"the data folder's install before the program folder's",
       {"data/ffmpeg/ffmpeg", "program/ffmpeg/ffmpeg"},
       "data/ffmpeg/ffmpeg"},
      {"beside the program", {"program/ffmpeg"}, "program/ffmpeg"},
      {"in the program's ffmpeg folder", {"program/ffmpeg/ffmpeg"}, "program/ffmpeg/ffmpeg"},
      {"a file in the data folder itself is not looked at", {"data/ffmpeg"}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ToolWorld w;
    for (const auto& f : c.files) w.dir.write(f, "");
    auto found = w.locator().find_ffmpeg();
    if (c.expected) EXPECT_EQ(found, w.dir / *c.expected);
    else EXPECT_EQ(found, std::nullopt);
  }
}

TEST_F(ToolsTest, TheFfmpegPathProbeRunsOnce) {
  tool(bin / "ffmpeg", "ffmpeg");
  EXPECT_EQ(locator().find_ffmpeg(), fs::path("ffmpeg"));
  fs::remove(bin / "ffmpeg");
  EXPECT_EQ(locator().find_ffmpeg(), fs::path("ffmpeg")) << "not asked again, even though it is gone";
  EXPECT_EQ(count_lines(log), 1);
  EXPECT_TRUE(ffmpeg_presence_job(locator()));

  // A file installed later is found at once, before the kept PATH answer.
  dir.write("data/ffmpeg/ffmpeg", "");
  EXPECT_EQ(locator().find_ffmpeg(), data / "ffmpeg" / "ffmpeg");

  // A program that fails or hangs is no FFmpeg (a fresh locator asks again).
  for (bool hang : {false, true}) {
    ToolWorld w;
    if (hang) w.hanging(w.bin / "ffmpeg");
    else w.tool(w.bin / "ffmpeg", "failing", 1);
    EXPECT_EQ(w.locator().find_ffmpeg(), std::nullopt);
    EXPECT_FALSE(ffmpeg_presence_job(w.locator()));
  }
}

// A probe of a program that never ends waited for it forever (and froze whoever asked): it is ended
// after the time limit, with what it started, and counts as failed.
TEST_F(ToolsTest, AHangingProbeIsEndedAtItsLimit) {
  const fs::path pids = dir / "pids";
  write_script(bin / "yt-dlp", "/bin/sleep 1000 &\necho $$ $! > '" + pids.string() + "'\nwait");
  EXPECT_EQ(locator().find_ytdlp(ytdlp_path), std::nullopt);
  EXPECT_TRUE(script_and_child_ended(pids));

  EXPECT_EQ(read_ytdlp_version(locator(), ytdlp_path), std::nullopt);
  EXPECT_EQ(run_ytdlp_update(locator(), ytdlp_path), std::nullopt);
}

TEST_F(ToolsTest, VersionAndUpdateJobs) {
  EXPECT_EQ(read_ytdlp_version(locator(), ytdlp_path), std::nullopt) << "no yt-dlp";
  EXPECT_EQ(run_ytdlp_update(locator(), ytdlp_path), std::nullopt);
  EXPECT_EQ(detect_tools(locator(), ytdlp_path), ToolReport{});

  // --version answers one line with CR LF and spaces; -U two lines; each probe logs its argument.
  write_script(bin / "yt-dlp",
               "case \"$1\" in\n"
               "  --version) printf '  2026.03.01\\r\\n' ;;\n"
               "  -U) printf 'Latest version: stable@2026.03.01\\nyt-dlp is up to date (stable@2026.03.01)\\r\\n' ;;\n"
               "esac");
  locator().forget_ytdlp_location();
  EXPECT_EQ(read_ytdlp_version(locator(), ytdlp_path), "2026.03.01");
  EXPECT_EQ(run_ytdlp_update(locator(), ytdlp_path), "yt-dlp is up to date (stable@2026.03.01)");
  EXPECT_EQ(detect_tools(locator(), ytdlp_path), (ToolReport{"2026.03.01", false}));

  // Silence gives an empty text; a -U that does not end in time gives the error's text.
  write_script(bin / "yt-dlp", "[ \"$1\" = -U ] && exec /bin/sleep 1000\nexit 0");
  EXPECT_EQ(run_ytdlp_update(locator(), ytdlp_path), "run yt-dlp: timed out after 0.5 s");
  write_script(bin / "yt-dlp", "exit 0");
  EXPECT_EQ(run_ytdlp_update(locator(), ytdlp_path), "");
  EXPECT_EQ(read_ytdlp_version(locator(), ytdlp_path), "");
}

TEST(ToolDetection, OnlyTheLatestAnswerIsKept) {
  using P = ToolDetection::Presence;
  ToolDetection d;
  EXPECT_EQ(d.ytdlp(), P::Checking);
  EXPECT_EQ(d.ffmpeg(), P::Checking);
  EXPECT_FALSE(d.running());

  const uint64_t first = d.begin();
  const uint64_t second = d.begin();  // the page's tools changed before the first answered
  EXPECT_TRUE(d.running());
  EXPECT_FALSE(d.finish(first, {"2025.01.01", true}));
  EXPECT_EQ(d.ytdlp(), P::Checking) << "a superseded answer is dropped";
  EXPECT_TRUE(d.finish(second, {std::nullopt, true}));
  EXPECT_FALSE(d.running());
  EXPECT_EQ(d.ytdlp(), P::Absent);
  EXPECT_EQ(d.ffmpeg(), P::Present);

  const uint64_t third = d.begin();
  EXPECT_EQ(d.ytdlp(), P::Absent) << "the last answer shows while the next detection runs";
  EXPECT_TRUE(d.finish(third, {"2026.03.01", false}));
  EXPECT_EQ(d.ytdlp(), P::Present);
  EXPECT_EQ(d.ytdlp_version(), "2026.03.01");
  EXPECT_EQ(d.ffmpeg(), P::Absent);
  EXPECT_FALSE(d.finish(third, {std::nullopt, true})) << "an answer is stored once";
}

TEST(ToolLocation, FirstExistingFile) {
  TempDir dir;
  fs::create_directories(dir / "folder");
  const fs::path file = dir.write("file", "");
  const std::vector<fs::path> candidates{dir / "missing", dir / "folder", file, dir.write("later", "")};
  EXPECT_EQ(first_existing_file(candidates), file);
  EXPECT_EQ(first_existing_file(std::span(candidates).first(2)), std::nullopt);
  EXPECT_EQ(tool_file_name("yt-dlp"), platform::kWindows ? "yt-dlp.exe" : "yt-dlp");
}

}  // namespace
}  // namespace kelvarin::test
