// The download worker and the queue: format selectors, file stems, finding a file again by its id,
// the retry chain through stand-in yt-dlp scripts (every attempt's command line), the built-in
// download through the HTTP client from a fake server, and three download threads for any number of
// downloads.
#include "downloads/DownloadHistory.h"
#include "downloads/DownloadQueue.h"
#include "downloads/DownloadWorker.h"

#include "FakeServer.h"
#include "ToolTestSupport.h"

#include "model/ItemsJson.h"
#include "platform/Platform.h"
#include "settings/SettingsHolder.h"
#include "store/Store.h"

#include <fmt/format.h>

#include <thread>

namespace kelvarin::test {
namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

// After a 403 the selector is tried with its leading bv* limited to m3u8 streams, followed by the
// unchanged selector as a fallback. "audio" and "single" have no bv* to limit, so theirs is simply
// the same selector twice: "b" becomes "b/b".
TEST(DownloadFormats, SelectorsOfEveryFormat) {
  const struct Case {
    const char* format;
    const char* selector;
    const char* after_403;
  } cases[] = {
      {"best", "bv*+ba/b", "bv*[protocol^=m3u8]+ba/b/bv*+ba/b"},
      {"audio", "bestaudio[ext=m4a]/bestaudio", "bestaudio[ext=m4a]/bestaudio/bestaudio[ext=m4a]/bestaudio"},
      {"single", "b", "b/b"},
      {"720", "bv*[height<=720]+ba/b[height<=720]/b",
       "bv*[protocol^=m3u8][height<=720]+ba/b[height<=720]/b/bv*[height<=720]+ba/b[height<=720]/b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_selector(c.format), c.selector) << c.format;
    EXPECT_EQ(hls_first_selector(c.selector), c.after_403) << c.format;
  }
}

TEST(DownloadFormats, TitleStems) {
  const std::string long_title(200, 'x');
  // 160 characters of three bytes each. The expected stem is the first 450 bytes, which are 150
  // whole characters: the limit counts characters, not bytes, and never cuts one in half.
  const std::string cjk = [] {
    std::string s;
    for (int i = 0; i < 160; ++i) s += "\xE6\x97\xA5";  // 日
    return s;
  }();
  // Outer spaces go, and each reserved or control character becomes one underscore: the ">|*\" at
  // the end of the first title gives four. A name that Windows reserves for a device, such as CON,
  // gets an underscore in front. Dots and percent signs stay, so a caller that builds a yt-dlp
  // template has to escape the percent sign itself.
  const struct Case {
    std::string title, stem;
  } cases[] = {
      {"  A/B: C? \"D\" <E>|*\\  ", "A_B_ C_ _D_ _E____"},
      {"Wait for it...", "Wait for it..."},
      {"tab\there\x01"
       "bell",
       "tab_here_bell"},
      {"..", ".."},
      {"100% real", "100% real"},
      {"CON", "_CON"},
      {"", ""},
      {long_title, std::string(150, 'x')},
      {cjk, cjk.substr(0, 150 * 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(clean_title_stem(c.title), c.stem) << c.title;
}

// The first error says why the download was refused, so it wins over that of the retry. A
// cancellation during the retry is the exception, because the user ended the download then.
TEST(DownloadFormats, TheRetryErrorIsTheEarlierUnlessCancelled) {
  EXPECT_EQ(pick_retry_error(Error("HTTP Error 403"), Error("hls failed")).to_string(), "HTTP Error 403");
  EXPECT_EQ(pick_retry_error(Error("HTTP Error 403"), Error("cancelled")).to_string(), "cancelled");
}

TEST(FindDownload, FindsTheFileByTheIdInItsName) {
  TempDir dir;
  const std::string id = "abcdefghijk";
  const fs::path stored = dir / "Old name [abcdefghijk].mp4";
  EXPECT_FALSE(find_download_by_id(stored, id)) << "nothing there yet";
  // The partial files and the file of another video are made far larger, 5000 bytes against 100.
  // As the largest match wins, a search that failed to leave them out would return one of them.
  dir.write("Renamed [abcdefghijk].mp4", std::string(100, 'v'));
  dir.write("Renamed [abcdefghijk].mp4.part", std::string(5000, 'p'));
  dir.write("x [abcdefghijk].webm.ytdl", std::string(5000, 'p'));
  dir.write("other [bbbbbbbbbbb].mp4", std::string(5000, 'o'));
  EXPECT_EQ(find_download_by_id(stored, id), dir / "Renamed [abcdefghijk].mp4");
  // Two files now carry the id, and the one of 200 bytes is chosen over the one of 100.
  dir.write("Bigger copy [abcdefghijk].mkv", std::string(200, 'v'));
  EXPECT_EQ(find_download_by_id(stored, id), dir / "Bigger copy [abcdefghijk].mkv");
  EXPECT_EQ(find_download_by_id(dir.path(), id), dir / "Bigger copy [abcdefghijk].mkv") << "a folder is searched";
  // This file exists but carries another id. The path is returned all the same: the id matters
  // only once the path itself is not a file.
  const fs::path exact = dir / "other [bbbbbbbbbbb].mp4";
  EXPECT_EQ(find_download_by_id(exact, id), exact) << "an existing file is itself";
  EXPECT_FALSE(find_download_by_id(dir / "gone" / "x [abcdefghijk].mp4", id)) << "a folder that is not there";
  EXPECT_FALSE(find_download_by_id("x [abcdefghijk].mp4", id)) << "no folder";
}

VideoItem video(const std::string& id, const std::string& title = "Clip") {
  VideoItem v;
  v.id = id;
  v.title = title;
  v.channel_name = "Tester";
  return v;
}

// A queue entry made by hand, so that download_worker can run on the test's thread without a
// queue.
Download entry_of(const VideoItem& v, const std::string& format) {
  Download d;
  d.id = 1;
  d.video = v;
  d.format = format;
  d.cancel = std::make_shared<std::atomic<bool>>(false);
  return d;
}

// A download folder and settings of its own, with a stand-in yt-dlp whose runs follow a script of
// outcomes, one per run, each recording its arguments.
struct WorkerRuns : ::testing::Test {
  TempDir dir;
  fs::path folder = dir / "downloads";
  fs::path runs = dir / "runs";
  ScopedSettings installed;  // the process's, for the texts
  std::shared_ptr<const DownloadSettings> settings;
  DownloadServices services;

  // Without changes by a test there is no tool and no stream source, so every download fails until
  // the test supplies what it needs.
  WorkerRuns() {
    fs::create_directories(runs);
    DownloadSettings s = default_download_settings();
    s.download_dir = platform::path_to_utf8(folder);
    s.download_dir_chosen = true;
    s.sponsorblock = false;
    s.ipv4_only = false;
    settings = std::make_shared<const DownloadSettings>(std::move(s));
    // The port is given a function instead of a holder, so the worker reads exactly this struct,
    // apart from the process's settings.
    services.settings = DownloadSettingsPort([this] { return settings; });
    services.find_ytdlp = [] { return std::nullopt; };
    services.find_ffmpeg = [] { return std::nullopt; };
    services.resolve_streams = [](const std::string&) -> Result<StreamSet> { return Error("offline"); };
    services.ios_hls_manifest = [](const std::string&) -> Result<std::string> { return Error("no manifest"); };
    services.ytdlp.poll = 20ms;
  }

  // Run n (from 1) prints run n's lines to the error stream and exits with its code; 0 prints the
  // output line (a path) instead.
  void stand_in_ytdlp(const std::vector<std::pair<int, std::string>>& outcomes) {
    // A run finds its number by counting the files already there, before it writes its own: with
    // two files present it is run 3. This holds only while runs follow one another, as two at the
    // same time could take the same number.
    std::string body = "n=$(ls '" + runs.string() + "' | wc -l)\nn=$((n+1))\nprintf '%s\\n' \"$@\" > '" +
                       runs.string() + "'/$n\ncase $n in\n";
    // The outcome {1, "ERROR: x"} in first place becomes the branch 1) echo 'ERROR: x' >&2; exit
    // 1;; of the script. The text stands in single quotes, so it must not contain one.
    for (size_t i = 0; i < outcomes.size(); ++i)
      body += std::to_string(i + 1) + ") " +
              (outcomes[i].first == 0
                   ? "echo '" + outcomes[i].second + "'; exit 0"
                   : "echo '" + outcomes[i].second + "' >&2; exit " + std::to_string(outcomes[i].first)) +
              ";;\n";
    // A run beyond the listed outcomes fails with code 9. The check of run_count() then shows that
    // there was one attempt too many.
    body += "esac\nexit 9";
    const fs::path program = write_script(dir / "yt-dlp", body);
    services.find_ytdlp = [program] { return program; };
  }
  Strings run_args(int n) {
    Strings out;
    std::istringstream in(read_text(runs / std::to_string(n)));
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  // The number of files is the number of runs, since each run writes exactly one.
  int run_count() { return static_cast<int>(std::distance(fs::directory_iterator(runs), fs::directory_iterator())); }

  struct Outcome {
    Result<std::string> result = Error("not run");
    Strings statuses;
  };
  // Without a flag from the caller the download gets one of its own that stays false. The texts of
  // the progress reports are kept in order, and their fractions are dropped.
  Outcome download(const VideoItem& v, const std::string& format, std::atomic<bool>* cancel = nullptr) {
    std::atomic<bool> own{false};
    Outcome o;
    o.result = download_worker(
        entry_of(v, format), cancel ? *cancel : own, [&](float, const std::string& s) { o.statuses.push_back(s); },
        services);
    return o;
  }
};

// The selector, the output template and the source of one attempt's command line.
struct Attempt {
  std::string selector, output, source;
  bool ios_client = false;
};
// An option's value is the argument after it, so the loop stops one before the last. The last
// argument is the source, a watch address or a playlist. The iOS client is recognised only if its
// option comes first on the command line.
Attempt attempt_of(const Strings& args) {
  Attempt a;
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == "-f") a.selector = args[i + 1];
    if (args[i] == "-o") a.output = args[i + 1];
  }
  if (!args.empty()) a.source = args.back();
  a.ios_client =
      args.size() > 1 && args[0] == "--extractor-args" && args[1] == "youtube:player_client=ios;formats=missing_pot";
  return a;
}

// Each case lists what the runs of yt-dlp answer and which command lines that must lead to. The
// longest chain goes from the plain selector to the HLS-first one after a 403, then to the iOS
// client with the plain selector again, and last to the HLS playlist in place of the watch
// address.
TEST_F(WorkerRuns, TheRetryChainOfARefusedDownload) {
  const std::string watch = "https://www.youtube.com/watch?v=abcdefghijk";
  const std::string manifest = "https://manifest.googlevideo.com/api/manifest/hls_variant/index.m3u8";
  // While the source is the watch address, yt-dlp fills in the title and the id itself. The
  // playlist's address cannot supply them, so that attempt has both written into its template.
  const std::string yt_template = platform::path_to_utf8(folder) + "/%(title).150B [%(id)s].%(ext)s";
  const std::string sel = "bv*[height<=1080]+ba/b[height<=1080]/b";
  const std::string sel_403 = hls_first_selector(sel);
  const struct Case {
    const char* what;
    std::vector<std::pair<int, std::string>> outcomes;
    bool manifest_ok;
    std::vector<Attempt> attempts;
    std::string result;  // the path, or "error: " and the message
    int retrying;        // "Retrying…" reports
  } cases[] = {
      {"the first attempt succeeds",
       {{0, "/d/Clip [abcdefghijk].mp4"}},
       true,
       {{sel, yt_template, watch}},
       "/d/Clip [abcdefghijk].mp4",
       0},
      {"a 403, then the HLS-first selector succeeds",
       {{1, "ERROR: unable to download video data: HTTP Error 403: Forbidden"}, {0, "/d/x.mp4"}},
       true,
       {{sel, yt_template, watch}, {sel_403, yt_template, watch}},
       "/d/x.mp4",
       1},
      {"every attempt refused: the error of the second",
       {{1, "ERROR: HTTP Error 403: Forbidden"},
        {1, "ERROR: [youtube] abcdefghijk: Requested Format Is Not Available"},
        {1, "ERROR: [youtube] abcdefghijk: Video unavailable"},
        {1, "ERROR: hls refused"}},
       true,
       {{sel, yt_template, watch},
        {sel_403, yt_template, watch},
        {sel, yt_template, watch, true},
        {sel, platform::path_to_utf8(folder) + "/Sale 50%% off [abcdefghijk].%(ext)s", manifest}},
       "error: [youtube] abcdefghijk: Requested Format Is Not Available",
       2},
      {"an error not worth a retry ends at once",
       {{1, "ERROR: Private video"}},
       true,
       {{sel, yt_template, watch}},
       "error: Private video",
       0},
      {"the iOS client's error is not shown when the playlist is missing",
       {{1, "ERROR: Video unavailable"}, {1, "ERROR: still unavailable"}},
       false,
       {{sel, yt_template, watch}, {sel, yt_template, watch, true}},
       "error: Video unavailable",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(runs);
    fs::create_directories(runs);
    stand_in_ytdlp(c.outcomes);
    services.ios_hls_manifest = [&](const std::string&) -> Result<std::string> {
      if (c.manifest_ok) return manifest;
      return Error("iOS: no HLS manifest");
    };
    // In the playlist attempt this title becomes part of a yt-dlp template, so "Sale 50% off..."
    // has to arrive as "Sale 50%% off": a single percent sign would start a field. The dots at the
    // end are dropped too.
    auto o = download(video("abcdefghijk", "Sale 50% off..."), "1080");
    EXPECT_EQ(o.result.ok() ? *o.result : "error: " + o.result.error().to_string(), c.result);
    // An ASSERT, because the loop below reads one file per expected attempt and needs them all to
    // be there.
    ASSERT_EQ(run_count(), static_cast<int>(c.attempts.size()));
    for (size_t i = 0; i < c.attempts.size(); ++i) {
      SCOPED_TRACE(i + 1);
      const Attempt a = attempt_of(run_args(static_cast<int>(i + 1)));
      EXPECT_EQ(a.selector, c.attempts[i].selector);
      EXPECT_EQ(a.output, c.attempts[i].output);
      EXPECT_EQ(a.source, c.attempts[i].source);
      EXPECT_EQ(a.ios_client, c.attempts[i].ios_client);
    }
    // Not every further run is reported. The chain of four runs reports two retries, and the one
    // of two runs reports one.
    EXPECT_EQ(std::count(o.statuses.begin(), o.statuses.end(), "Retrying\xE2\x80\xA6"), c.retrying);
  }
}

// Three refusals are needed to get as far as the playlist, which makes it run 4. There the "b" of
// a single download, which takes only a combined stream, is replaced by a selector that joins
// picture and sound and keeps "b" as its last choice.
TEST_F(WorkerRuns, TheHlsAttemptOfASingleDownloadAsksForPictureAndSound) {
  stand_in_ytdlp({{1, "ERROR: 403"}, {1, "ERROR: unavailable"}, {1, "ERROR: unavailable"}, {0, "/d/x.mp4"}});
  services.ios_hls_manifest = [](const std::string&) -> Result<std::string> {
    return std::string("https://manifest.googlevideo.com/x.m3u8");
  };
  auto o = download(video("abcdefghijk"), "single");
  ASSERT_TRUE(o.result.ok());
  EXPECT_EQ(attempt_of(run_args(1)).selector, "b");
  EXPECT_EQ(attempt_of(run_args(4)).selector, "bv*+ba/b");
}

TEST_F(WorkerRuns, AnIdOutsideTheIdAlphabetNamesNoFile) {
  // Regression: the video id named the file and the watch address unchecked, so "/", ".." or
  // "%(...)s" in it wrote outside the download folder or expanded in yt-dlp's template.
  stand_in_ytdlp({{0, "/d/x.mp4"}});
  for (const char* id : {"../../../../x", "%(title)s12", "abc/defghij", "-exec=rm -r"}) {
    auto o = download(video(id), "best");
    EXPECT_FALSE(o.result.ok()) << id;
  }
  // The refusal comes before yt-dlp is started at all.
  EXPECT_EQ(run_count(), 0);
}

// The built-in download: streams served by a fake server on 127.0.0.1.
struct Builtin : WorkerRuns {
  FakeServer server;
  std::string url(const std::string& path) { return server.origin() + path; }
  StreamFormat muxed(uint32_t height, const std::string& path) {
    StreamFormat f;
    f.url = url(path);
    f.mime_type = "video/mp4";
    f.height = height;
    f.is_muxed = true;
    return f;
  }
  StreamFormat audio(const std::string& mime, const std::string& path) {
    StreamFormat f;
    f.url = url(path);
    f.mime_type = mime;
    f.is_audio = true;
    return f;
  }
  // The set is copied into the function. A test that changes its set afterwards has to call this
  // again for the change to be seen.
  void resolves_to(StreamSet set) {
    services.resolve_streams = [set](const std::string&) -> Result<StreamSet> { return set; };
  }
};

TEST_F(Builtin, SavesTheHighestCombinedStreamOrTheAudio) {
  server.on("GET", "/360", FakeResponse{200, "low", "video/mp4"});
  server.on("GET", "/720a", FakeResponse{200, "first of two", "video/mp4"});
  // The two streams of 720 lines differ in length, so the size of the saved file tells which of
  // them was taken.
  server.on("GET", "/720b", FakeResponse{200, std::string(300'000, 'v'), "video/mp4"});
  server.on("GET", "/webm", FakeResponse{200, "opus", "audio/webm"});
  StreamSet set;
  set.title = "A: clip?";
  set.muxed_formats = {muxed(360, "/360"), muxed(720, "/720a"), muxed(720, "/720b")};
  set.audio_formats = {audio("audio/webm", "/webm")};
  resolves_to(set);
  // Whatever the format asks for, the highest combined stream (the later of equals).
  auto o = download(video("abcdefghijk"), "480");
  ASSERT_TRUE(o.result.ok()) << o.result.error().to_string();
  // The name comes from the title of the resolved streams, "A: clip?", and not from the "Clip" of
  // the video that was asked for.
  const fs::path file = folder / "A_ clip_ [abcdefghijk].mp4";
  EXPECT_EQ(*o.result, platform::path_to_utf8(file));
  EXPECT_EQ(read_text(file).size(), 300'000u);
  EXPECT_EQ(o.statuses.back(), "0.3 MB");

  auto a = download(video("abcdefghijk"), "audio");
  ASSERT_TRUE(a.result.ok()) << a.result.error().to_string();
  // The extension follows the stream's type: audio/webm is saved as .webm, next to the .mp4 of the
  // same id.
  EXPECT_EQ(read_text(folder / "A_ clip_ [abcdefghijk].webm"), "opus");

  set.muxed_formats.clear();
  set.audio_formats.clear();
  resolves_to(set);
  // Without yt-dlp there is nothing to fall back on, so a missing stream ends the download, and
  // the message for video names the tool that would help.
  EXPECT_EQ(download(video("abcdefghijk"), "best").result.error().to_string(),
            "no combined stream (install yt-dlp for high quality downloads)");
  EXPECT_EQ(download(video("abcdefghijk"), "audio").result.error().to_string(), "no audio stream");
  services.resolve_streams = [](const std::string&) -> Result<StreamSet> { return Error("Video unavailable"); };
  EXPECT_EQ(download(video("abcdefghijk"), "best").result.error().to_string(), "Video unavailable");
}

TEST_F(Builtin, AFailedOrCancelledDownloadKeepsTheEarlierFile) {
  // Regression: a download wrote over an earlier good file at once and left a partial file under
  // the final name when it failed.
  server.on("GET", "/gone", FakeResponse{404, "no", "text/plain"});
  // The answer starts as a good 200 and its body is cut, so this failure comes after the transfer
  // began, unlike the 404 above.
  server.on("GET", "/slow", [](const FakeRequest&) {
    FakeResponse r{200, std::string(4'000'000, 'x'), "video/mp4"};
    r.cut_body = true;
    return r;
  });
  StreamSet set;
  set.title = "Clip";
  set.muxed_formats = {muxed(360, "/gone")};
  resolves_to(set);
  const fs::path file = folder / "Clip [abcdefghijk].mp4";
  // Written to the very path that the downloads below would save to, as their title is "Clip" and
  // the id is the same.
  dir.write("downloads/Clip [abcdefghijk].mp4", "the good one");
  EXPECT_EQ(download(video("abcdefghijk"), "best").result.error().to_string(), "HTTP 404");
  set.muxed_formats = {muxed(360, "/slow")};
  resolves_to(set);
  EXPECT_FALSE(download(video("abcdefghijk"), "best").result.ok());
  // Set before the download begins, so the result must be "cancelled" and not the error of the cut
  // body.
  std::atomic<bool> cancel{true};
  EXPECT_EQ(download(video("abcdefghijk"), "best", &cancel).result.error().to_string(), "cancelled");
  EXPECT_EQ(read_text(file), "the good one");
  // The earlier file must be the only one in the folder: a temporary file left by any of the three
  // attempts would fail here, whatever its name.
  for (const auto& e : fs::directory_iterator(folder)) EXPECT_EQ(e.path(), file) << "left behind";
}

// The queue over a stand-in yt-dlp that waits until the test lets it finish.
struct Queue : WorkerRuns {
  ManualClock clock;
  std::unique_ptr<Store> store = std::move(Store::open(dir / "kelvarin.db", clock).value());

  void stand_in_waiting() {
    // The sed command keeps what follows the last "v=" of the arguments, which is the id, as the
    // watch address comes last. The script notes the id in "started", waits for the file
    // "release", creates "Clip [id].mp4" in the download folder and ends without printing a path.
    const fs::path program = write_script(
        dir / "yt-dlp", "id=\"$(echo \"$@\" | sed 's/.*v=//')\"\necho \"$id\" >> '" + (dir / "started").string() +
                            "'\nwhile [ ! -f '" + (dir / "release").string() + "' ]; do sleep 0.05; done\ntouch '" +
                            platform::path_to_utf8(folder) + "/Clip ['\"$id\"'].mp4'\nexit 0");
    services.find_ytdlp = [program] { return program; };
  }
  // Waits for the state (up to five minutes, so a fault still ends the test; a loaded machine runs
  // the stand-ins slowly).
  bool eventually(const std::function<bool()>& ok) {
    for (int i = 0; i < 12000; ++i) {
      if (ok()) return true;
      std::this_thread::sleep_for(25ms);
    }
    // One more look after the last wait, so that a state reached during it still counts.
    return ok();
  }
};

TEST_F(Queue, ThreeRunAtOnceAndTheRestWaitTheirTurn) {
  // Regression: "Download all" on a playlist of thousands started a thread per video, and a failed
  // thread start ended the program.
  stand_in_waiting();
  fs::create_directories(folder);
  std::vector<uint64_t> ids;
  {
    // The queue has a scope of its own, so it is gone, and its threads with it, before the log and
    // the history are read.
    DownloadQueue queue(*store, services);
    for (const char* id : {"aaaaaaaaaaa", "bbbbbbbbbbb", "ccccccccccc", "ddddddddddd", "eeeeeeeeeee"})
      ids.push_back(queue.add(video(id), "best"));
    auto count = [&](DownloadState s) {
      auto list = queue.list().snapshot();
      return std::count_if(list.begin(), list.end(), [s](const Download& d) { return d.state == s; });
    };
    ASSERT_TRUE(eventually([&] { return count(DownloadState::Running) == 3; }));
    // The wait above ends as soon as three are running. This pause gives a fourth the time to
    // start, if it were going to.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(count(DownloadState::Running), 3);
    EXPECT_EQ(count(DownloadState::Queued), 2);
    // A waiting download cancelled: Cancelled at once, and never started.
    queue.cancel(ids[4]);
    // Read directly after cancel() without waiting, as there is no process to end for a download
    // that has not started.
    EXPECT_EQ(queue.list().find(ids[4])->state, DownloadState::Cancelled);
    dir.write("release", "");
    ASSERT_TRUE(eventually([&] { return !queue.list().any_active(); }));
    EXPECT_EQ(count(DownloadState::Done), 4);
    // No path printed: the file of the folder with the id in its name.
    EXPECT_EQ(queue.list().find(ids[3])->result, platform::path_to_utf8(folder / "Clip [ddddddddddd].mp4"));
  }
  Strings started;
  std::istringstream in(read_text(dir / "started"));
  for (std::string line; std::getline(in, line);) started.push_back(line);
  // The threads reach the script in no fixed order, so the ids are sorted before comparing. The
  // missing fifth id shows that the cancelled download never ran.
  std::sort(started.begin(), started.end());
  EXPECT_EQ(started, (Strings{"aaaaaaaaaaa", "bbbbbbbbbbb", "ccccccccccc", "ddddddddddd"}));
  // Each finished download was written to the history as it finished.
  DownloadList restored;
  load_download_history(restored, *store);
  // Four and not five: the cancelled download is left out of the history.
  EXPECT_EQ(restored.snapshot().size(), 4u);
}

// Regression: each ending download saved the list as it saw it, unordered with the others' saves,
// so two ending together could write the older list last and lose the other's entry. A long history
// makes each save take a while, and sixteen downloads end at once.
TEST_F(Queue, DownloadsEndingTogetherAllReachTheHistory) {
  stand_in_waiting();
  fs::create_directories(folder);
  constexpr int kEarlier = 5000, kDownloads = 16;
  {
    DownloadList earlier;
    for (int i = 0; i < kEarlier; ++i) {
      // A letter and ten digits, such as e0000000042, make eleven characters, so the made-up ids
      // have the form the worker accepts.
      const uint64_t id = earlier.add(video(fmt::format("e{:010}", i)), "best");
      earlier.start(id);
      earlier.finish(id, DownloadState::Done, fmt::format("/videos/{}.mp4", i));
    }
    ASSERT_TRUE(save_download_history(earlier, *store).ok());
  }
  {
    // As many slots as downloads, so that all sixteen can wait in the script at the same time and
    // be released together.
    DownloadQueue queue(*store, services, kDownloads);
    // Loaded before anything is added, so the list that the queue saves holds the 5,000 earlier
    // entries along with the new ones.
    queue.load_history();
    for (int i = 0; i < kDownloads; ++i) queue.add(video(fmt::format("v{:010}", i)), "best");
    // Each run adds its id and a line end to the log, 12 bytes. At 16 × 12 = 192 bytes all sixteen
    // have started, and one "release" file then ends them together.
    ASSERT_TRUE(eventually([&] { return read_text(dir / "started").size() == kDownloads * 12u; }));
    dir.write("release", "");
    ASSERT_TRUE(eventually([&] { return !queue.list().any_active(); }));
  }
  DownloadList restored;
  load_download_history(restored, *store);
  // 5,000 earlier entries and 16 new ones: 5,016. A save that overtook a newer one would leave
  // fewer.
  EXPECT_EQ(restored.snapshot().size(), static_cast<size_t>(kEarlier + kDownloads));
}

TEST_F(Queue, ARefusedThreadFailsTheDownloadInsteadOfTheProgram) {
  stand_in_waiting();
  dir.write("release", "");
  int allowed = 0;
  auto start_thread = [&allowed](std::function<void()> f) {
    // The number of threads still granted, counted down at each request. At 0 the very first
    // request throws, with the kind of error std::thread itself throws when the system has no
    // thread to give.
    if (allowed-- <= 0) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    return std::thread(std::move(f));
  };
  {
    DownloadQueue none(*store, services, DownloadQueue::kSlots, start_thread);
    const uint64_t id = none.add(video("aaaaaaaaaaa"), "best");
    // Checked without waiting: with no thread to run it, the download has failed by the time add()
    // returns.
    EXPECT_EQ(none.list().find(id)->state, DownloadState::Failed);
    EXPECT_EQ(none.list().find(id)->result.rfind("could not start a download thread: ", 0), 0u);
  }
  // With one thread granted, every download still runs, one after the other.
  allowed = 1;
  // The counter is captured by reference, so this queue gets its one thread and every later
  // request is refused. A refusal must not fail a download while another thread is there to take
  // it.
  DownloadQueue one(*store, services, DownloadQueue::kSlots, start_thread);
  for (const char* id : {"aaaaaaaaaaa", "bbbbbbbbbbb", "ccccccccccc"}) one.add(video(id), "best");
  ASSERT_TRUE(eventually([&] { return !one.list().any_active(); }));
  for (const Download& d : one.list().snapshot()) EXPECT_EQ(d.state, DownloadState::Done) << d.result;
}

TEST_F(Queue, EndingTheProgramCancelsWhatRuns) {
  stand_in_waiting();
  fs::create_directories(folder);
  auto queue = std::make_unique<DownloadQueue>(*store, services);
  queue->add(video("aaaaaaaaaaa"), "best");
  // The run must have begun before the queue is destroyed, otherwise only a waiting download would
  // be cancelled. No "release" is ever written here, so the script cannot end by itself.
  ASSERT_TRUE(eventually([&] { return queue->list().running() == 1; }));
  queue.reset();  // returns once the run was ended
  DownloadList restored;
  load_download_history(restored, *store);
  EXPECT_TRUE(restored.snapshot().empty()) << "a cancelled download is not kept";
}

}  // namespace
}  // namespace kelvarin::test
