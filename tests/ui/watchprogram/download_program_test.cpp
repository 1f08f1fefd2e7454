// Downloads in the real program's window against the fake web host (WatchProgramFixture.h): the
// Watch page's download menu saves the ffmpeg-made clip through the built-in download and through a
// stand-in yt-dlp, the downloads page shows the progress and Done, Open and Show in folder reach a
// stand-in xdg-open; a playlist's "Download all" saves every video and the shell's pop-over lists
// and opens them; and "Open in external player" starts a stand-in player with the local stream
// proxy's address.
#include "WatchProgramFixture.h"

#include "ScopedEnv.h"
#include "api/http/Http.h"
#include "core/Crypto.h"
#include "downloads/DownloadList.h"
#include "downloads/ToolFetch.h"
#include "store/Store.h"
#include "ui/cards/CardContext.h"
#include "ui/cards/Menus.h"
#include "ui/kit/Toasts.h"
#include "ui/kit/Worker.h"
#include "ui/pages/downloads/DownloadsPage.h"
#include "ui/pages/downloads/DownloadsUi.h"

#include <sys/stat.h>

namespace kelvarin::ui {
namespace {

using namespace std::chrono_literals;
using test::FakeRequest;
using test::FakeResponse;

const std::string kVideo = "ud9d5cMDP_0";

// The clip with picture and sound in one file, as a single-stream format serves it.
const std::string& muxed_clip() {
  static const std::string bytes = [] {
    test::TempDir dir;
    auto out = dir / "muxed.mp4";
    test::run_ffmpeg({"-f",         "lavfi",     "-i",        "testsrc=size=320x240:rate=25",
                      "-f",         "lavfi",     "-i",        "sine=frequency=440",
                      "-t",         "3",         "-c:v",      "libx264",
                      "-preset",    "ultrafast", "-pix_fmt",  "yuv420p",
                      "-c:a",       "aac",       "-shortest", "-movflags",
                      "+faststart", out.string()});
    return test::read_file_bytes(out);
  }();
  return bytes;
}

// The combined clip as an HLS media playlist ("v.m3u8") and its segments, by file name.
const std::map<std::string, std::string>& hls_clip() {
  static const std::map<std::string, std::string> files = [] {
    test::TempDir dir;
    std::ofstream(dir / "muxed.mp4", std::ios::binary) << muxed_clip();
    test::run_ffmpeg({"-i", (dir / "muxed.mp4").string(), "-c", "copy", "-f", "hls", "-hls_time", "1",
                      "-hls_playlist_type", "vod", "-hls_segment_filename", (dir / "s%d.ts").string(),
                      (dir / "v.m3u8").string()});
    std::map<std::string, std::string> out;
    for (const auto& file : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = file.path().filename().string();
      if (name != "muxed.mp4") out[name] = test::read_file_bytes(file.path());
    }
    return out;
  }();
  return files;
}

std::filesystem::path script(const std::filesystem::path& path, const std::string& body) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  ::chmod(path.c_str(), 0755);
  return path;
}

std::vector<std::string> lines_of(const std::filesystem::path& file) {
  std::vector<std::string> out;
  std::istringstream in(test::read_text(file));
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

class DownloadProgram : public test::WatchProgramFixture {
 protected:
  DownloadProgram() {
    extra.on("GET", "/muxed.mp4", FakeResponse{200, muxed_clip(), "video/mp4"});
    extra.on("GET", "/live.m3u8",
             FakeResponse{200, "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=400000,RESOLUTION=320x240\n/v.m3u8\n",
                          "application/vnd.apple.mpegurl"});
    // Every player answer also has the clip as one stream with picture and sound.
    spoil_player_answer = [this](nlohmann::json& answer) {
      answer["streamingData"]["formats"] = {{{"itag", 18},
                                             {"url", extra.origin() + "/muxed.mp4"},
                                             {"mimeType", "video/mp4; codecs=\"avc1.42001E, mp4a.40.2\""},
                                             {"width", 320},
                                             {"height", 240},
                                             {"bitrate", 500000},
                                             {"contentLength", std::to_string(muxed_clip().size())}}};
    };
    EXPECT_TRUE(test::set_settings(services->settings(), R"({"download_dir": )" +
                                                             test::json_text(platform::path_to_utf8(folder)) +
                                                             R"(, "download_dir_chosen": true})"));
    // Programs the downloads start are found here only: a stand-in xdg-open records what it was
    // asked to open; no yt-dlp and no FFmpeg unless a test puts one here.
    script(bin / "xdg-open", "printf '%s\\n' \"$1\" >> '" + (dir / "opened").string() + "'");
  }

  // The iOS and visionOS clients get an answer with the HLS playlist "/hls.m3u8" of the combined
  // clip (which the Watch page plays) and no formats; Android VR the clip's formats, the combined one
  // among them. Set before start().
  void answer_hls_to_apple_clients() {
    for (const auto& [name, bytes] : hls_clip())
      extra.on("GET", "/" + name,
               FakeResponse{200, bytes, name.ends_with(".ts") ? "video/mp2t" : "application/vnd.apple.mpegurl"});
    extra.on("GET", "/hls.m3u8",
             FakeResponse{200,
                          "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=400000,RESOLUTION=320x240,CODECS=\"avc1.42001e,"
                          "mp4a.40.2\"\n/v.m3u8\n",
                          "application/vnd.apple.mpegurl"});
    server.on("POST", "/youtubei/v1/player", [this](const FakeRequest& r) {
      const auto body = nlohmann::json::parse(r.body);
      nlohmann::json answer = player_answer(body.value("videoId", ""));
      const std::string client = body["context"]["client"].value("clientName", "");
      if (client == "IOS" || client == "VISIONOS") {
        answer["streamingData"] = {{"hlsManifestUrl", extra.origin() + "/hls.m3u8"}, {"expiresInSeconds", "21540"}};
      } else if (spoil_player_answer) {
        spoil_player_answer(answer);
      }
      return FakeResponse{200, answer.dump()};
    });
  }

  downloads::DownloadsUi& downloads() { return session->context().part<ui::downloads::DownloadsUi>(); }
  DownloadList& list() { return downloads().list(); }
  // Picks an entry of the watch page's download menu.
  void download_from_menu(watch::WatchPage& page, const std::string& label) {
    page.openDownloadMenu(10, 10);
    const auto items = h.kit().menu()->items();
    for (const auto& item : items)
      if (item.label == label) {
        h.kit().menu()->close();
        (*item.handler)();
        return;
      }
    ADD_FAILURE() << "no menu entry " << label;
  }
  // The page follows the list on the kit's scheduler, which runs on the harness's virtual time: each
  // turn moves it by the page's wait.
  bool line_becomes(uint64_t id, const std::function<bool(const QString&)>& ok) {
    return h.run_until(
        [&] {
          h.advance(std::chrono::milliseconds(downloads::DownloadsPage::kUpdateMs));
          return ok(text_of(QString("dl-line-%1").arg(id)));
        },
        30s);
  }
  std::vector<std::string> toast_messages() {
    std::vector<std::string> out;
    for (const auto& t : h.kit().toasts()->list().list()) out.push_back(t.message);
    return out;
  }
  // The downloads page, opened as a user does: the top bar's button, then "Open downloads page".
  downloads::DownloadsPage* open_downloads_page() {
    click("dl");
    click("dlp-page");
    downloads::DownloadsPage* page = nullptr;
    EXPECT_TRUE(h.run_until([&] {
      page = qobject_cast<downloads::DownloadsPage*>(
          page_object(session->context().part<ui::AppShell>().navigation().page()));
      return page && item("page-downloads");
    }));
    return page;
  }

  // Made with the FFmpeg of the search path before the tests narrow it.
  bool media_made = (test::short_clip(), !muxed_clip().empty(), !hls_clip().empty());
  test::FakeServer extra;
  std::filesystem::path folder = dir / "Downloads";
  std::filesystem::path bin = dir / "bin";
  test::ScopedEnv path_env{"PATH", bin.string()};
  test::ScopedEnv no_bus{"DBUS_SESSION_BUS_ADDRESS", std::nullopt};
};

TEST_F(DownloadProgram, TheBuiltInDownloadSavesTheClipAndTheDownloadsPageOpensIt) {
  start();
  hand_over("https://www.youtube.com/watch?v=" + kVideo);
  watch::WatchPage* page = page_of(kVideo);
  ASSERT_TRUE(page);
  ASSERT_TRUE(h.run_until([&] { return page->details_status() == watch::DetailsStatus::Loaded; }));

  // Without yt-dlp a 720p download is offered as the single-stream download.
  download_from_menu(*page, "Up to 720p");
  ASSERT_TRUE(h.run_until([&] {
    const auto t = toast_messages();
    return std::find(t.begin(), t.end(), "Higher quality downloads use yt-dlp") != t.end();
  }));
  EXPECT_TRUE(list().snapshot().empty());
  const auto& shown = h.kit().toasts()->list().list();
  const auto offer = std::find_if(shown.begin(), shown.end(),
                                  [](const auto& t) { return t.message == "Higher quality downloads use yt-dlp"; });
  ASSERT_NE(offer, shown.end());
  h.kit().toasts()->click(offer->id, 1);  // "Download 360p"

  downloads::DownloadsPage* downloads_page = open_downloads_page();
  ASSERT_TRUE(downloads_page);
  ASSERT_TRUE(h.run_until([&] { return !list().snapshot().empty() && !list().any_active(); }, 30s));
  const Download done = list().snapshot().front();
  ASSERT_EQ(done.state, DownloadState::Done) << done.result;
  EXPECT_EQ(done.format, "single");
  const std::filesystem::path file = folder / ("Clip " + kVideo + " [" + kVideo + "].mp4");
  EXPECT_EQ(done.result, platform::path_to_utf8(file));
  EXPECT_TRUE(test::read_file_bytes(file) == muxed_clip()) << "the clip as served";
  ASSERT_TRUE(line_becomes(done.id, [](const QString& t) { return t.startsWith("Saved to "); }));
  screenshot("downloads-program-done");

  // Open and Show in folder go through the platform layer (here to the stand-in xdg-open).
  click(QString("dlo-%1").arg(done.id));
  click(QString("dlf-%1").arg(done.id));
  ASSERT_TRUE(h.run_until([&] { return lines_of(dir / "opened").size() == 2; }));
  EXPECT_EQ(lines_of(dir / "opened"),
            (std::vector<std::string>{platform::path_to_utf8(file), platform::path_to_utf8(folder)}));
}

// With the default playback client ("Auto") the first clients asked (visionOS, iOS) answer with an
// HLS playlist, which has neither a combined nor an audio stream to save: "Download 360p" ended
// "Failed: no combined stream" and "Audio only" "Failed: no audio stream". The downloads ask Android
// VR, whose answer has direct addresses, and save the files as served.
TEST_F(DownloadProgram, TheBuiltInDownloadSavesWhenTheFirstClientsAnswerHlsOnly) {
  answer_hls_to_apple_clients();
  start();
  hand_over("https://www.youtube.com/watch?v=" + kVideo);
  watch::WatchPage* page = page_of(kVideo);
  ASSERT_TRUE(page);
  ASSERT_TRUE(h.run_until([&] { return page->details_status() == watch::DetailsStatus::Loaded; }));

  download_from_menu(*page, "Audio only");
  download_from_menu(*page, "Up to 720p");
  ASSERT_TRUE(h.run_until([&] {
    const auto t = toast_messages();
    return std::find(t.begin(), t.end(), "Higher quality downloads use yt-dlp") != t.end();
  }));
  const auto& shown = h.kit().toasts()->list().list();
  const auto offer = std::find_if(shown.begin(), shown.end(),
                                  [](const auto& t) { return t.message == "Higher quality downloads use yt-dlp"; });
  ASSERT_NE(offer, shown.end());
  h.kit().toasts()->click(offer->id, 1);  // "Download 360p"
  ASSERT_TRUE(h.run_until([&] { return list().snapshot().size() == 2 && !list().any_active(); }, 60s));
  const std::vector<Download> done = list().snapshot();
  ASSERT_EQ(done[0].state, DownloadState::Done) << done[0].result;
  ASSERT_EQ(done[1].state, DownloadState::Done) << done[1].result;
  EXPECT_EQ(done[0].format, "audio");
  EXPECT_EQ(done[1].format, "single");
  EXPECT_TRUE(test::read_file_bytes(done[0].result) == test::short_clip().audio) << "the sound as served";
  EXPECT_TRUE(test::read_file_bytes(done[1].result) == muxed_clip()) << "the clip as served";
  EXPECT_EQ(done[1].result, platform::path_to_utf8(folder / ("Clip " + kVideo + " [" + kVideo + "].mp4")));
  EXPECT_FALSE(server.requests_to("/youtubei/v1/player").empty());
  EXPECT_FALSE(extra.requests_to("/hls.m3u8").empty()) << "the first answer was the HLS one";
  EXPECT_TRUE(plays(kVideo)) << "the Watch page plays the HLS stream it was given";
}

// The first download's folder picker opened in the folder the program was started from, in light
// colours over the dark theme: it opens in the proposed folder, in the program's colours.
TEST_F(DownloadProgram, TheFirstDownloadsPickerOpensInTheProposedFolderInTheProgramsTheme) {
  test::QtDialogsOpen dialogs;
  const std::filesystem::path proposed = dir / "Downloads" / "Kelvarin";
  EXPECT_TRUE(test::set_settings(services->settings(), R"({"download_dir": )" +
                                                           test::json_text(platform::path_to_utf8(proposed)) +
                                                           R"(, "download_dir_chosen": false})"));
  start();
  hand_over("https://www.youtube.com/watch?v=" + kVideo);
  watch::WatchPage* page = page_of(kVideo);
  ASSERT_TRUE(page);
  ASSERT_TRUE(h.run_until([&] { return page->details_status() == watch::DetailsStatus::Loaded; }));
  download_from_menu(*page, "Audio only");
  QObject* picker = nullptr;
  ASSERT_TRUE(h.run_until([&] {
    for (QObject* o : window().contentItem()->findChildren<QObject*>())
      if (o->inherits("QQuickFolderDialog") && o->property("visible").toBool()) picker = o;
    return picker != nullptr;
  }));
  EXPECT_EQ(picker->property("currentFolder").toUrl(),
            QUrl::fromLocalFile(QString::fromStdString(platform::path_to_utf8(proposed))));
  EXPECT_TRUE(std::filesystem::is_directory(proposed)) << "made, so the dialog can show it";
  // The dialog's own item, as drawn: its face is the theme's dark background, not the style's grey.
  QQuickItem* face = nullptr;
  for (QObject* o : window().findChildren<QObject*>())
    if (o->inherits("QQuickPopupItem") && o->parent() && o->parent()->inherits("QQuickFolderDialogImpl"))
      face = qobject_cast<QQuickItem*>(o);
  ASSERT_TRUE(face);
  ASSERT_TRUE(h.run_until([&] { return face->isVisible() && face->width() > 100 && face->height() > 100; }));
  const QImage drawn = test::save_screenshot(window(), "downloads-program-folder-picker");
  // The list, and the path bar (which Qt's dialog draws white whatever the palette) at its end.
  QQuickItem* bar = nullptr;
  for (QObject* o : window().findChildren<QObject*>())
    if (o->inherits("QQuickFolderBreadcrumbBar")) bar = qobject_cast<QQuickItem*>(o);
  ASSERT_TRUE(bar);
  for (const QPointF inside : {face->mapToScene({face->width() / 2, face->height() - 60}),
                               bar->mapToScene({bar->width() - 4, bar->height() / 2})}) {
    const QColor seen = drawn.pixelColor((inside * drawn.devicePixelRatio()).toPoint());
    EXPECT_LT(seen.lightness(), 60) << "drawn " << seen.name().toStdString() << " at " << inside.x() << ","
                                    << inside.y();
  }
  QMetaObject::invokeMethod(picker, "reject");
  ASSERT_TRUE(h.run_until([&] { return list().snapshot().empty() && !picker->property("visible").toBool(); }));
}

// "Get yt-dlp" against a release whose file, announced as 208 bytes, never ends: the fetch filled the
// data folder at the network's speed and left its ".part". It stops where the release says the file
// ends, says why, and leaves nothing in the data folder.
TEST_F(DownloadProgram, AToolFetchWhoseFileNeverEndsStopsAndLeavesNothing) {
  const ToolAsset& tool = ytdlp_tool_asset();
  const std::string bytes(208, 'y');
  const std::string path = "/" + std::string(tool.repo) + "/releases/download/2026.03.01/" + std::string(tool.asset);
  nlohmann::json asset{{"name", tool.asset},
                       {"browser_download_url", server.origin() + path},
                       {"digest", "sha256:" + sha256_hex(bytes)},
                       {"size", bytes.size()}};
  server.on("GET", "/repos/" + std::string(tool.repo) + "/releases/" + std::string(tool.release),
            FakeResponse{200, nlohmann::json{{"tag_name", "2026.03.01"}, {"assets", {asset}}}.dump()});
  FakeResponse endless{200, bytes, "application/octet-stream"};
  endless.endless = true;
  server.on("GET", path, endless);
  start();
  hand_over("https://www.youtube.com/watch?v=" + kVideo);
  watch::WatchPage* page = page_of(kVideo);
  ASSERT_TRUE(page);
  ASSERT_TRUE(h.run_until([&] { return page->details_status() == watch::DetailsStatus::Loaded; }));
  download_from_menu(*page, "Up to 720p");
  ASSERT_TRUE(h.run_until([&] {
    const auto t = toast_messages();
    return std::find(t.begin(), t.end(), "Higher quality downloads use yt-dlp") != t.end();
  }));
  const auto& shown = h.kit().toasts()->list().list();
  const auto offer = std::find_if(shown.begin(), shown.end(),
                                  [](const auto& t) { return t.message == "Higher quality downloads use yt-dlp"; });
  ASSERT_NE(offer, shown.end());
  h.kit().toasts()->click(offer->id, 0);  // "Get yt-dlp (24 MB)"
  const std::string failed = "yt-dlp download failed: the server sent more than the 208 bytes the release announced";
  ASSERT_TRUE(h.run_until(
      [&] {
        const auto t = toast_messages();
        return std::find(t.begin(), t.end(), failed) != t.end();
      },
      60s));
  EXPECT_FALSE(server.requests_to(path).empty());
  for (const auto& entry : std::filesystem::directory_iterator(data_dir()))
    EXPECT_FALSE(entry.path().filename().string().starts_with("yt-dlp")) << entry.path();
  EXPECT_TRUE(list().snapshot().empty()) << "the download that waited for the tool is dropped";
}

TEST_F(DownloadProgram, AStandInYtdlpDownloadsWithProgressOnThePage) {
  // yt-dlp answers --version; a download reports 40 %, waits for the test, then writes the clip
  // where the output template says and prints its path. FFmpeg answers -version.
  const std::filesystem::path release = dir / "release";
  const std::filesystem::path args = dir / "ytdlp-args";
  script(bin / "ffmpeg", "exit 0");
  const auto ytdlp =
      script(dir / "tools" / "yt-dlp",
             "[ \"$1\" = --version ] && { echo 2026.01.01; exit 0; }\n"
             "printf '%s\\n' \"$@\" > '" +
                 args.string() +
                 "'\n"
                 "out=''; prev=''; for a in \"$@\"; do [ \"$prev\" = -o ] && out=\"$a\"; prev=\"$a\"; done\n"
                 "file=$(printf '%s' \"$out\" | /bin/sed 's/%(title).150B/Clip/; s/%(id)s/" +
                 kVideo +
                 "/; s/%(ext)s/mp4/')\n"
                 "echo '[youtube] " +
                 kVideo +
                 ": Downloading webpage'\n"
                 "echo '[dl]  40.0%|1.00MiB/s|00:03'\n"
                 "while [ ! -f '" +
                 release.string() +
                 "' ]; do /bin/sleep 0.05; done\n"
                 "/bin/cp '" +
                 (dir / "clip.mp4").string() +
                 "' \"$file\"\n"
                 "echo '[dl] 100%|1.00MiB/s|00:00'\n"
                 "echo \"$file\"\n");
  dir.write("clip.mp4", muxed_clip());
  EXPECT_TRUE(test::set_settings(services->settings(), R"({"ytdlp_path": )" + test::json_text(ytdlp.string()) + "}"));
  start();
  hand_over("https://www.youtube.com/watch?v=" + kVideo);
  watch::WatchPage* page = page_of(kVideo);
  ASSERT_TRUE(page);
  ASSERT_TRUE(h.run_until([&] { return page->details_status() == watch::DetailsStatus::Loaded; }));
  download_from_menu(*page, "1080p (recommended)");
  downloads::DownloadsPage* downloads_page = open_downloads_page();
  ASSERT_TRUE(downloads_page);

  // Running at 40 % of the video part: 0.36 of the bar, the status line as yt-dlp reported it.
  ASSERT_TRUE(h.run_until([&] { return !list().snapshot().empty(); }, 30s));
  const uint64_t id = list().snapshot().front().id;
  ASSERT_TRUE(line_becomes(id, [](const QString& t) { return t == "40%, 1.00MiB/s, 00:03 left"; }));
  QQuickItem* track = item(QString("dl-track-%1").arg(id));
  QQuickItem* fill = item(QString("dl-fill-%1").arg(id));
  ASSERT_TRUE(track && fill);
  EXPECT_NEAR(fill->width() / track->width(), 0.36, 0.01);
  screenshot("downloads-program-running");

  dir.write("release", "");
  ASSERT_TRUE(h.run_until([&] { return !list().any_active(); }, 30s));
  const Download done = list().snapshot().front();
  ASSERT_EQ(done.state, DownloadState::Done) << done.result;
  const std::filesystem::path file = folder / ("Clip [" + kVideo + "].mp4");
  EXPECT_EQ(done.result, platform::path_to_utf8(file));
  EXPECT_TRUE(test::read_file_bytes(file) == muxed_clip()) << "the clip as saved";
  ASSERT_TRUE(line_becomes(id, [](const QString& t) { return t.startsWith("Saved to "); }));
  screenshot("downloads-program-done-ytdlp");
  // The command line: the format of 1080p, FFmpeg only on the search path, the watch address last.
  const auto a = lines_of(args);
  ASSERT_GE(a.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(a.end() - 2, a.end()),
            (std::vector<std::string>{"--", server.origin() + "/watch?v=" + kVideo}));
  EXPECT_NE(std::find(a.begin(), a.end(), "bv*[height<=1080]+ba/b[height<=1080]/b"), a.end());
  EXPECT_EQ(std::find(a.begin(), a.end(), "--ffmpeg-location"), a.end());
}

TEST_F(DownloadProgram, AnExternalPlayerGetsTheProxysAddress) {
  // The video is live here: the player is handed the proxy's address of its HLS playlist.
  spoil_player_answer = [this](nlohmann::json& answer) {
    answer["videoDetails"]["isLive"] = true;
    answer["streamingData"]["hlsManifestUrl"] = extra.origin() + "/live.m3u8";
  };
  const std::filesystem::path args = dir / "player-args";
  const auto player =
      script(dir / "players" / "mpv", "printf '%s\\n' \"$@\" > '" + args.string() + ".tmp' && /bin/mv '" +
                                          args.string() + ".tmp' '" + args.string() + "'");
  EXPECT_TRUE(
      test::set_settings(services->settings(), R"({"external_player": )" + test::json_text(player.string()) + "}"));
  start();
  VideoItem v;
  v.id = kVideo;
  v.title = "Clip";
  // A card's "Open in external player".
  for (const auto& entry : video_context_menu(card_context(session->context()), v))
    if (entry.label == "Open in external player") (*entry.handler)();
  ASSERT_TRUE(h.run_until([&] { return std::filesystem::exists(args); }, 30s)) << [&] {
    std::string all;
    for (const auto& t : toast_messages()) all += t + "\n";
    return all;
  }();
  const auto a = lines_of(args);
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0], "--force-media-title=Clip " + kVideo);
  EXPECT_EQ(a[1], "--");
  EXPECT_EQ(a[2].rfind("http://127.0.0.1:", 0), 0u) << a[2];
  EXPECT_NE(a[2].find("/h/"), std::string::npos) << a[2];
  ASSERT_TRUE(h.run_until([&] {
    const auto t = toast_messages();
    return std::find(t.begin(), t.end(), "Playing in mpv. Keep Kelvarin open while it plays") != t.end();
  }));
  // The address plays through the proxy: it serves the playlist it was given.
  auto fetched = http_get_text(a[2]);
  ASSERT_TRUE(fetched.ok()) << fetched.error().to_string();
  EXPECT_NE(fetched->find("#EXTM3U"), std::string::npos) << *fetched;
}

TEST_F(DownloadProgram, APlaylistsDownloadAllSavesEveryVideo) {
  // "Download all" of a playlist's page: one download per video in the format the settings name
  // (here sound only, which the built-in download saves), then the pop-over over the same list.
  EXPECT_TRUE(test::set_settings(services->settings(), R"({"download_format": "audio"})"));
  const int64_t playlist = store->create_playlist("Road trip").value();
  const std::vector<std::string> ids = {kVideo, "aaaaaaaaaa1"};
  for (const std::string& id : ids) {
    VideoItem v;
    v.id = id;
    v.title = "Stop " + id;
    v.channel_name = "Maps";
    ASSERT_TRUE(store->add_to_playlist(playlist, v));
  }
  start();
  click("s-pl");
  const QString tile = QStringLiteral("lp-%1").arg(playlist);
  ASSERT_TRUE(h.run_until([&] { return item(tile) != nullptr; }));
  click(tile);
  ASSERT_TRUE(h.run_until([&] { return item("pl-dl") && item("rm-1"); }));
  click("pl-dl");
  ASSERT_TRUE(h.run_until([&] {
    const auto t = toast_messages();
    return std::find(t.begin(), t.end(), "Downloading 2 videos") != t.end();
  }));
  ASSERT_TRUE(h.run_until([&] { return list().snapshot().size() == 2 && !list().any_active(); }, 30s));
  std::vector<std::string> saved;
  for (const Download& d : list().snapshot()) {
    EXPECT_EQ(d.state, DownloadState::Done) << d.result;
    EXPECT_EQ(d.format, "audio");
    const std::filesystem::path file = folder / ("Clip " + d.video.id + " [" + d.video.id + "].m4a");
    EXPECT_EQ(d.result, platform::path_to_utf8(file));
    EXPECT_TRUE(test::read_file_bytes(file) == test::short_clip().audio) << "the sound as served";
    saved.push_back(d.video.id);
  }
  EXPECT_EQ(saved, ids);

  // The pop-over lists both, newest first, and opens a file through the platform layer.
  QTest::mouseMove(&window(), QPoint(window().width() - 5, window().height() - 5));
  ASSERT_TRUE(h.run_until([] { return card_lane().running() == 0; }));
  click("dl");
  const Download newest = list().snapshot().back();
  const QString row = QStringLiteral("dlp-%1").arg(newest.id);
  ASSERT_TRUE(h.run_until([&] { return item(row) != nullptr; }));
  screenshot("downloads-program-popover");
  EXPECT_LT(item(row)->mapToScene({0, 0}).y(),
            item(QStringLiteral("dlp-%1").arg(list().snapshot().front().id))->mapToScene({0, 0}).y());
  // A saved row opens its file.
  click(row);
  ASSERT_TRUE(h.run_until([&] { return lines_of(dir / "opened").size() == 1; }));
  EXPECT_EQ(lines_of(dir / "opened"), std::vector<std::string>{newest.result});
}

}  // namespace
}  // namespace kelvarin::ui
