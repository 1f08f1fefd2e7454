// Starting downloads: the folder picker and the folder chosen, the offers of the missing tools, requests waiting for a
// fetch (each for its own tool), batches and their toasts, one fetch per tool at a time. The
// interface's toasts, picker and worker are stand-ins the test drives.
#include "downloads/DownloadStarter.h"

#include "ToolTestSupport.h"

#include "downloads/DownloadFolder.h"
#include "platform/Platform.h"
#include "settings/Settings.h"
#include "settings/SettingsHolder.h"
#include "settings/SettingsJson.h"
#include "store/Store.h"

namespace kelvarin::test {
namespace {

// A toast as the starter handed it to the port. Nothing is shown; a test presses a button by
// calling the handler of one of its actions.
struct Toast {
  std::string message;
  std::vector<ToastAction> actions;
};

VideoItem video(const std::string& id, const std::string& title) {
  VideoItem v;
  v.id = id;
  v.title = title;
  return v;
}

// The order of the members matters. The queue works on the store and the starter on the queue, and
// both use the settings' holder, so each is declared after what it needs and is destroyed before
// it.
struct Starter : ::testing::Test {
  TempDir dir;
  ManualClock clock;
  std::unique_ptr<Store> store = std::move(Store::open(dir / "kelvarin.db", clock).value());
  // Empty until the constructor body has filled in a Settings record to build it from.
  std::optional<ScopedSettings> settings;
  // The lookups below read these flags when they are called, so a test can make a tool appear
  // halfway through.
  bool have_ytdlp = false, have_ffmpeg = false;
  std::map<DownloadTool, Status> fetch_outcome;
  std::vector<Toast> toasts;
  // The answer callbacks of the pickers that are open. None is called until the test does it, with
  // a folder, or with nullopt for a picker that was dismissed.
  std::vector<std::function<void(std::optional<fs::path>)>> pickers;
  std::vector<std::pair<DownloadTool, int32_t>> cells;
  // Runs inside the next fetch, on the worker (here the test's thread), before it answers.
  std::function<void()> during_fetch;
  ManualExecutor ui;
  ManualWorker worker;
  std::unique_ptr<DownloadQueue> queue;
  std::shared_ptr<DownloadStarter> starter;

  Starter() {
    Settings s;
    s.download_dir = platform::path_to_utf8(dir / "first");
    // This is the format of a request that names none, so start_download(A, nullopt) shows up in
    // titles() as "A 1080".
    s.download_format = "1080";
    settings.emplace(s);
    DownloadServices services;
    services.settings = &settings->holder();
    // Present tools that cannot run, so that a started download ends at once.
    services.find_ytdlp = [this]() -> std::optional<fs::path> {
      if (have_ytdlp) return dir / "no-such-yt-dlp";
      return std::nullopt;
    };
    services.find_ffmpeg = [this]() -> std::optional<fs::path> {
      if (have_ffmpeg) return fs::path("ffmpeg");
      return std::nullopt;
    };
    // With both stream sources offline, a download that does without yt-dlp has nothing to fetch.
    // The tests look only at which entries were added, not at how they ended.
    services.resolve_streams = [](const std::string&) -> Result<StreamSet> { return Error("offline"); };
    services.ios_hls_manifest = [](const std::string&) -> Result<std::string> { return Error("offline"); };
    queue = std::make_unique<DownloadQueue>(*store, services);
    DownloadStartPorts ports;
    ports.settings = &settings->holder();
    ports.ui = &ui;
    ports.worker = &worker;
    ports.toast = [this](std::string m, std::vector<ToastAction> a) { toasts.push_back({std::move(m), std::move(a)}); };
    ports.pick_folder = [this](auto chosen) { pickers.push_back(std::move(chosen)); };
    ports.set_download_dir = [this](const fs::path& folder) { choose_download_dir(settings->holder(), folder); };
    ports.fetch_tool = [this](DownloadTool t) {
      // The exchange empties the hook before running it, so it runs for one fetch only, and a hook
      // that runs the worker again cannot call itself.
      if (auto then = std::exchange(during_fetch, {})) then();
      // A tool without an entry in fetch_outcome is fetched successfully; a test enters only the
      // failures.
      return fetch_outcome.count(t) ? fetch_outcome[t] : Status();
    };
    ports.set_fetch_progress = [this](DownloadTool t, int32_t v) { cells.emplace_back(t, v); };
    starter = DownloadStarter::make(*queue, std::move(ports));
  }
  void choose_folder_once() {
    update_settings([&](Settings& s) { s.download_dir_chosen = true; });
  }
  // Runs the worker's jobs and the answers they post, until nothing is left.
  void settle() {
    // A lookup on the worker posts its answer to the interface, and that answer may give the
    // worker a new job. The loop therefore ends only after a pass in which neither had anything to
    // run. The order of the two calls within a pass does not matter.
    while (worker.run_pending() + ui.run_pending() > 0) {
    }
  }
  // Entries count whatever their state, since the downloads here are bound to fail soon after they
  // start.
  std::vector<std::string> titles() {
    std::vector<std::string> out;
    for (const Download& d : queue->list().snapshot()) out.push_back(d.video.title + " " + d.format);
    return out;
  }
  std::vector<std::string> messages() {
    std::vector<std::string> out;
    for (const Toast& t : toasts) out.push_back(t.message);
    return out;
  }
};

TEST_F(Starter, TheFirstDownloadAsksForAFolder) {
  starter->start_download(video("aaaaaaaaaaa", "A"), std::string("single"));
  starter->start_download(video("bbbbbbbbbbb", "B"), std::string("audio"));
  ASSERT_EQ(pickers.size(), 2u) << "each request asks on its own";
  // Dismissing the first picker drops request A alone; B's picker is still open and can be
  // answered afterwards.
  pickers[0](std::nullopt);
  EXPECT_EQ(messages(), std::vector<std::string>{"Download cancelled"});
  EXPECT_TRUE(titles().empty());
  pickers[1](dir / "chosen");
  settle();
  EXPECT_EQ(current_settings()->download_dir, platform::path_to_utf8(dir / "chosen"));
  EXPECT_TRUE(current_settings()->download_dir_chosen);
  EXPECT_EQ(titles(), std::vector<std::string>{"B audio"});
  // The text is split after the opening quotation mark because B is a hexadecimal digit: written
  // together, "\x9CB" would be read as one escape. The same goes for the titles A, C and D below.
  EXPECT_EQ(messages().back(),
            "Downloading \xE2\x80\x9C"
            "B\xE2\x80\x9D");
  // The folder is known now: the next download asks nothing.
  starter->start_download(video("ccccccccccc", "C"), std::nullopt);
  EXPECT_EQ(pickers.size(), 2u);
}

TEST_F(Starter, SingleAndAudioNeedNoTool) {
  choose_folder_once();
  starter->start_download(video("aaaaaaaaaaa", "A"), std::string("single"));
  starter->start_download(video("bbbbbbbbbbb", "B"), std::string("audio"));
  // Checked without settle(): both entries must be in the list as soon as the calls return.
  EXPECT_EQ(worker.pending(), 0u) << "no lookup for them";
  EXPECT_EQ(titles(), (std::vector<std::string>{"A single", "B audio"}));
}

TEST_F(Starter, AMissingYtdlpIsOfferedFetchedAndThenTheDownloadStarts) {
  choose_folder_once();
  starter->start_download(video("aaaaaaaaaaa", "A"), std::nullopt);
  settle();
  EXPECT_TRUE(titles().empty());
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0].message, "Higher quality downloads use yt-dlp");
  ASSERT_EQ(toasts[0].actions.size(), 2u);
  EXPECT_EQ(toasts[0].actions[0].label, "Get yt-dlp (24 MB)");
  EXPECT_EQ(toasts[0].actions[1].label, "Download 360p");

  // The 360p button needs no tool, so its entry is there without settling.
  toasts[0].actions[1].handler();
  EXPECT_EQ(titles(), std::vector<std::string>{"A single"});

  toasts[0].actions[0].handler();  // parks the 1080 download and starts the fetch
  EXPECT_TRUE(starter->fetch_running(DownloadTool::Ytdlp));
  EXPECT_EQ(starter->waiting(DownloadTool::Ytdlp), 1u);
  // B asked for while the fetch runs (its lookup answers before the fetch ends): it waits
  // silently, and asking for the fetch again starts no second one.
  starter->start_download(video("bbbbbbbbbbb", "B"), std::nullopt);
  // The fetch is still only a job of the worker at this point, not yet run, and must already count
  // as running.
  starter->start_fetch(DownloadTool::Ytdlp);
  // B's lookup has to run and be answered while both flags are still false, or it would find the
  // tools and B would not wait. The flags turn true only then, so the tools are there when the
  // fetch ends and the waiting requests go on.
  during_fetch = [this] {
    worker.run_pending();
    ui.run_pending();
    have_ytdlp = have_ffmpeg = true;
  };
  settle();
  // The 360p download was started from its button before the fetch; the two that waited follow in
  // the order they were asked for.
  EXPECT_EQ(titles(), (std::vector<std::string>{"A single", "A 1080", "B 1080"}));
  const auto shown = messages();
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "Downloading yt-dlp\xE2\x80\xA6"), 1);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "Higher quality downloads use yt-dlp"), 1) << "B was not offered";
  EXPECT_NE(std::find(shown.begin(), shown.end(), "yt-dlp is ready"), shown.end());
  EXPECT_FALSE(starter->fetch_running(DownloadTool::Ytdlp));
  EXPECT_EQ(starter->tools_generation(), 1u);
  // The progress is set to 0 when the fetch starts and to -1 when it is over. A second fetch would
  // have added another pair.
  EXPECT_EQ(cells,
            (std::vector<std::pair<DownloadTool, int32_t>>{{DownloadTool::Ytdlp, 0}, {DownloadTool::Ytdlp, -1}}));
}

TEST_F(Starter, AMissingFfmpegIsOfferedWhenYtdlpIsThere) {
  choose_folder_once();
  have_ytdlp = true;
  starter->start_download(video("aaaaaaaaaaa", "A"), std::string("best"));
  settle();
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0].message, "Videos above 360p need FFmpeg to join video and audio");
  EXPECT_EQ(toasts[0].actions[0].label, "Get FFmpeg (91 MB)");
  EXPECT_TRUE(titles().empty());
}

TEST_F(Starter, AFailedFetchDropsOnlyTheRequestsWaitingForThatTool) {
  // Regression: a failed fetch of one tool also forgot the downloads waiting for the other tool.
  choose_folder_once();
  // Parking a request also starts the fetch of its tool: there is no start_fetch call here, yet
  // settle() runs both fetches.
  starter->queue_for_tool(DownloadTool::Ytdlp, video("aaaaaaaaaaa", "A"), "1080");
  starter->queue_for_tool(DownloadTool::Ffmpeg, video("bbbbbbbbbbb", "B"), "best");
  EXPECT_EQ(starter->waiting(DownloadTool::Ytdlp), 1u);
  EXPECT_EQ(starter->waiting(DownloadTool::Ffmpeg), 1u);
  fetch_outcome[DownloadTool::Ytdlp] = Status(Error("HTTP 404"));
  // Both tools can be found from here on, so if A does not start, it was dropped by the failed
  // fetch and not held back by a missing tool.
  have_ytdlp = have_ffmpeg = true;
  settle();
  EXPECT_EQ(starter->waiting(DownloadTool::Ytdlp), 0u);
  EXPECT_EQ(starter->waiting(DownloadTool::Ffmpeg), 0u);
  EXPECT_EQ(titles(), std::vector<std::string>{"B best"});
  const auto shown = messages();
  EXPECT_NE(std::find(shown.begin(), shown.end(), "yt-dlp download failed: HTTP 404"), shown.end());
  EXPECT_NE(std::find(shown.begin(), shown.end(), "FFmpeg is ready"), shown.end());
  // The failed fetch counts as well: two fetches ended, one of them badly, and the generation is
  // 2.
  EXPECT_EQ(starter->tools_generation(), 2u);
}

TEST_F(Starter, BatchesStartEveryVideoAndSayHowMany) {
  choose_folder_once();
  starter->start_batch_download({});
  EXPECT_TRUE(toasts.empty());
  have_ytdlp = have_ffmpeg = true;
  starter->start_batch_download({video("aaaaaaaaaaa", "A"), video("bbbbbbbbbbb", "B"), video("ccccccccccc", "C")});
  settle();
  EXPECT_EQ(titles(), (std::vector<std::string>{"A 1080", "B 1080", "C 1080"}));
  // Each video has its own toast, and the number comes last. A batch of one, below, gets no such
  // summary.
  EXPECT_EQ(messages(), (std::vector<std::string>{"Downloading \xE2\x80\x9C"
                                                  "A\xE2\x80\x9D",
                                                  "Downloading \xE2\x80\x9C"
                                                  "B\xE2\x80\x9D",
                                                  "Downloading \xE2\x80\x9C"
                                                  "C\xE2\x80\x9D",
                                                  "Downloading 3 videos"}));
  toasts.clear();
  starter->start_batch_download({video("ddddddddddd", "D")});
  settle();
  EXPECT_EQ(messages(), std::vector<std::string>{"Downloading \xE2\x80\x9C"
                                                 "D\xE2\x80\x9D"});
}

TEST(ChosenDownloadFolder, IsStoredReadablyEvenWhenItsNameIsNotUnicodeAndMarkedChosen) {
  TempDir dir;
  SettingsHolder holder(default_settings(), {dir / "settings.json", nullptr});
  // The byte FF cannot occur in UTF-8, so the stored text has U+FFFD in its place (the bytes EF BF
  // BD). "bad" is a literal of its own because its letters are hexadecimal digits and would
  // lengthen the escape.
  choose_download_dir(holder, fs::path("/media/\xFF"
                                       "bad"));
  EXPECT_EQ(holder.current()->download_dir,
            "/media/\xEF\xBF\xBD"
            "bad");
  EXPECT_TRUE(holder.current()->download_dir_chosen);
  // Read back from the disk, the whole record must equal the one in memory, so the file was
  // written by the time choose_download_dir returned.
  EXPECT_EQ(load_settings(dir / "settings.json", nullptr), *holder.current());
}

}  // namespace
}  // namespace kelvarin::test
