// External players: finding one over temporary folders and PATH, the argument style of each, the
// start rule, the play list of the default-player road, the Windows command line of odd titles, and
// launches over stand-in streams, proxy and players.
#include "downloads/ExternalPlayer.h"

#include "ToolTestSupport.h"
#include "WindowsArgs.h"

#include "platform/Platform.h"

#include <thread>

namespace kelvarin::test {
namespace {

using Strings = std::vector<std::string>;

// Rows list more than one candidate so that order decides: the second row has VLC in two install
// folders, mpv under LOCALAPPDATA and mpv on PATH, and only the first may come back. The last row
// writes a file below "vlc.exe", which makes vlc.exe itself a folder, so a check for mere
// existence would wrongly accept it.
TEST(ExternalPlayers, DetectionOrderOverFoldersAndPath) {
  const struct Case {
    const char* what;
    std::vector<std::string> files;                            // made under the temporary folder
    std::optional<std::pair<std::string, std::string>> found;  // name and path below the folder
  } cases[] = {
      {"nothing installed", {}, std::nullopt},
      {"VLC under ProgramFiles before everything",
       {"pf/VideoLAN/VLC/vlc.exe", "x86/VideoLAN/VLC/vlc.exe", "local/Programs/mpv/mpv.exe", "bin/mpv"},
       std::pair{"VLC", "pf/VideoLAN/VLC/vlc.exe"}},
      {"then ProgramFiles(x86)",
       {"x86/VideoLAN/VLC/vlc.exe", "w64/VideoLAN/VLC/vlc.exe"},
       std::pair{"VLC", "x86/VideoLAN/VLC/vlc.exe"}},
      {"then ProgramW6432",
       {"w64/VideoLAN/VLC/vlc.exe", "local/Programs/mpv/mpv.exe"},
       std::pair{"VLC", "w64/VideoLAN/VLC/vlc.exe"}},
      {"mpv under LOCALAPPDATA before PATH",
       {"local/Programs/mpv/mpv.exe", "bin/vlc"},
       std::pair{"mpv", "local/Programs/mpv/mpv.exe"}},
      {"vlc, then mpv, then celluloid on PATH", {"bin/mpv", "bin/celluloid"}, std::pair{"mpv", "bin/mpv"}},
      {"celluloid alone", {"bin/celluloid"}, std::pair{"Celluloid", "bin/celluloid"}},
      {"a folder named like the player is none", {"pf/VideoLAN/VLC/vlc.exe/readme"}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // Made for rows without a PATH player too, so PATH names a real folder and a miss there comes
    // from its contents.
    fs::create_directories(dir / "bin");
    for (const std::string& f : c.files) {
      // Players on PATH are written as scripts, while those in install folders are empty files, so
      // finding the latter cannot depend on running them or on what they hold.
      if (f.starts_with("bin/")) write_script(dir / f, "exit 0");
      else dir.write(f, "");
    }
    // All four folder variables are set in each row, also to folders that were not made, so that
    // players installed on the machine running the test cannot answer instead.
    ScopedEnv pf("ProgramFiles", (dir / "pf").string());
    ScopedEnv x86("ProgramFiles(x86)", (dir / "x86").string());
    ScopedEnv w64("ProgramW6432", (dir / "w64").string());
    ScopedEnv local("LOCALAPPDATA", (dir / "local").string());
    // Relative entries (the current folder) are never searched.
    ScopedEnv path("PATH", ".::" + (dir / "bin").string());
    const auto found = detect_players();
    if (!c.found) {
      EXPECT_EQ(found, std::nullopt);
      continue;
    }
    // Stops here on a miss, because the next lines read through the optional.
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, c.found->first);
    EXPECT_EQ(found->path, (dir / c.found->second).string());
  }
  // The second half puts a real vlc script in the current folder, so an empty result shows that
  // the folder was passed over and not that there was nothing to find.
  TempDir cwd;
  write_script(cwd / "vlc", "exit 0");
  // The current folder belongs to the whole process, so it is put back at the end. The check in
  // between must stay an EXPECT: an ASSERT would return first and leave later tests in a folder
  // that is about to be removed.
  const fs::path before = fs::current_path();
  fs::current_path(cwd.path());
  // Holds two entries, an empty one before the colon and a dot. A POSIX PATH search takes both for
  // the current folder.
  ScopedEnv path("PATH", ":.");
  ScopedEnv pf("ProgramFiles", std::nullopt);
  ScopedEnv local("LOCALAPPDATA", std::nullopt);
  EXPECT_EQ(detect_players(), std::nullopt) << "the current folder is no place to find a program";
  fs::current_path(before);
}

// The style is read from the whole path, not just the file name, and VLC is tried before mpv:
// "VLC-portable\mpv.exe" comes out as Vlc. A path with none of the known names, like
// MyPlayer64.exe, is Generic.
TEST(ExternalPlayers, ArgumentStyles) {
  const struct Case {
    const char* executable;
    PlayerStyle style;
  } styles[] = {
      {"C:\\Tools\\VLC-portable\\mpv.exe", PlayerStyle::Vlc},
      {"/usr/bin/celluloid", PlayerStyle::Celluloid},
      {"/opt/MPV/mpv", PlayerStyle::Mpv},
      {"D:\\Apps\\Player\\MyPlayer64.exe", PlayerStyle::Generic},
  };
  for (const Case& c : styles) EXPECT_EQ(player_style(c.executable), c.style) << c.executable;

  // In order: the main address, the separate sound, the start in seconds, the title and the
  // combined stream. Only Generic uses the last, /3, since it is given a lone address with no
  // options for sound, start or title.
  PlayerStart full{"http://127.0.0.1:9/t/s/1", "http://127.0.0.1:9/t/s/2", 100, "Two\nlines",
                   "http://127.0.0.1:9/t/s/3"};
  // With no sound, start or combined stream, their options must vanish rather than appear empty,
  // and Generic falls back to the main address.
  PlayerStart bare{"http://127.0.0.1:9/t/h/1?max=1080", std::nullopt, std::nullopt, "T", std::nullopt};
  const struct Args {
    PlayerStyle style;
    const PlayerStart& start;
    Strings args;
  } args[] = {
      {PlayerStyle::Vlc,
       full,
       {"--input-slave=http://127.0.0.1:9/t/s/2", "--start-time=100", "--meta-title=Two\nlines",
        "http://127.0.0.1:9/t/s/1"}},
      {PlayerStyle::Vlc, bare, {"--meta-title=T", "http://127.0.0.1:9/t/h/1?max=1080"}},
      // Celluloid never gets a title.
      {PlayerStyle::Celluloid,
       full,
       {"--mpv-audio-file=http://127.0.0.1:9/t/s/2", "--mpv-start=100", "--", "http://127.0.0.1:9/t/s/1"}},
      {PlayerStyle::Mpv,
       full,
       {"--audio-file=http://127.0.0.1:9/t/s/2", "--start=100", "--force-media-title=Two\nlines", "--",
        "http://127.0.0.1:9/t/s/1"}},
      {PlayerStyle::Mpv, bare, {"--force-media-title=T", "--", "http://127.0.0.1:9/t/h/1?max=1080"}},
      {PlayerStyle::Generic, full, {"http://127.0.0.1:9/t/s/3"}},
      {PlayerStyle::Generic, bare, {"http://127.0.0.1:9/t/h/1?max=1080"}},
  };
  // The lists are compared in order, which matters: options come first and the address last, and
  // for mpv and Celluloid a "--" between them ends the options.
  for (const Args& a : args) EXPECT_EQ(player_arguments(a.style, a.start), a.args);
}

// A start is cut to whole seconds and dropped when it is too small, not a number, or too near the
// end. 100.7 of 106 seconds leaves 5.3 and passes 100, while 100.7 of 104 leaves 3.3 and passes
// nothing. A length of 0 means unknown, so the end check does not apply and 100.7 passes 100.
TEST(ExternalPlayers, StartSecondsAndDisplayNames) {
  const struct Case {
    double start;
    uint64_t length;
    std::optional<uint64_t> passed;
  } starts[] = {{1.0, 0, std::nullopt}, {0.2, 100, std::nullopt},        {100.7, 104, std::nullopt}, {100.7, 0, 100},
                {100.7, 106, 100},      {std::nan(""), 0, std::nullopt}, {-5, 0, std::nullopt}};
  for (const Case& c : starts) EXPECT_EQ(player_start_seconds(c.start, c.length), c.passed) << c.start;
  // The name is the file name without its last extension. A leading dot does not start an
  // extension, so ".hidden" stays whole, and a path ending in a slash has no file name and is
  // returned as it is.
  EXPECT_EQ(player_display_name("/opt/players/MyPlayer64.exe"), "MyPlayer64");
  EXPECT_EQ(player_display_name("vlc"), "vlc");
  EXPECT_EQ(player_display_name("/opt/.hidden"), ".hidden");
  EXPECT_EQ(player_display_name("/opt/players/"), "/opt/players/");
}

TEST(ExternalPlayers, OnlyWebAddressesReachAPlayer) {
  // Regression: a raw stream address reached the player as a plain argument, so one beginning
  // with "-" became an option of the player.
  for (const char* ok : {"https://r1.googlevideo.com/videoplayback?x=1", "http://127.0.0.1:8123/t/s/4"})
    EXPECT_TRUE(accepted_player_address(ok)) << ok;
  for (const char* bad : {"--input-slave=/etc/passwd", "-x", "file:///etc/passwd", "https://a/b\r\nc", "http://", "",
                          "javascript:alert(1)"})
    EXPECT_FALSE(accepted_player_address(bad)) << bad;
}

TEST(ExternalPlayers, ThePlayList) {
  auto text = play_list_text(212, "A title\r\nwith a break", 42, "http://127.0.0.1:9/t/s/1");
  ASSERT_TRUE(text.ok());
  // The play list is read line by line, so a break in the title would start a line of its own. CR
  // and LF each become one space, which is why two spaces stand between "title" and "with".
  EXPECT_EQ(*text, "#EXTM3U\n#EXTINF:212,A title  with a break\n#EXTVLCOPT:start-time=42\nhttp://127.0.0.1:9/t/s/1\n");
  // Without a start the EXTVLCOPT line is left out altogether, and an unknown length is written as
  // 0.
  EXPECT_EQ(*play_list_text(0, "T", std::nullopt, "https://x/y"), "#EXTM3U\n#EXTINF:0,T\nhttps://x/y\n");
  // An address is refused rather than cleaned: replacing the break would yield a different
  // address, and keeping it would add a directive to the list.
  EXPECT_FALSE(play_list_text(0, "T", std::nullopt, "https://x/y\n#EXTVLCOPT:x").ok());
}

TEST(ExternalPlayers, OddTitlesSurviveTheWindowsCommandLine) {
  // Each argument of a player must come back whole from the command line Windows programs split.
  for (const std::string title :
       {"plain", "with \"quotes\" inside", "ends with a backslash\\", "C:\\dir\\\"quoted\\\\\"", "two\nlines\r\n",
        "tab\there", "\\\\\"\\", "", " leading and trailing "}) {
    PlayerStart s{"http://127.0.0.1:9/t/s/1", "http://127.0.0.1:9/t/s/2", 5, title, std::nullopt};
    // These two styles carry the title on the command line; Celluloid and Generic leave it out, so
    // odd titles would not be exercised there.
    for (PlayerStyle style : {PlayerStyle::Vlc, PlayerStyle::Mpv}) {
      const Strings args = player_arguments(style, s);
      const std::string line = platform::windows_command_line("C:\\Program Files\\VideoLAN\\VLC\\vlc.exe", args);
      // The program path contains spaces and is therefore quoted, so the first quote followed by a
      // space is its end. Skipping those two characters leaves the arguments alone, which must
      // split back into the same list.
      EXPECT_EQ(msvcrt_split_args(line.substr(line.find("\" ") + 2)), args) << line;
    }
  }
}

// A launch over stand-ins: a resolved set of the test's making, a proxy that names what it was
// given, and a player script that writes its arguments down. The settings are the launch's own,
// never the process's.
struct Launch : ::testing::Test {
  TempDir dir;
  std::shared_ptr<const DownloadSettings> settings;
  StreamSet set;
  ExternalPlayerServices services;
  std::vector<fs::path> opened;
  std::optional<DetectedPlayer> detected;

  Launch() {
    DownloadSettings s = default_download_settings();
    // Reappears as "max=720" in the playlist address of the live test, which shows that the launch
    // passes the quality setting on.
    s.default_quality = 720;
    settings = std::make_shared<const DownloadSettings>(std::move(s));
    // The port reads the member when it is asked, so a test can put new settings in place after
    // this constructor has run.
    services.settings = DownloadSettingsPort([this] { return settings; });
    set.title = "Clip";
    set.length_seconds = 100;
    // Hands out the set as it is at the time of the call, so tests fill it in after construction.
    services.resolve_streams = [this](const std::string&) -> Result<StreamSet> { return set; };
    // Takes the first format of each kind and ignores the quality. Combined formats are not
    // offered here, so a launch that plays one has picked it from the set itself.
    services.select_formats = [](const StreamSet& set, uint32_t) {
      std::pair<std::optional<StreamFormat>, std::optional<StreamFormat>> out;
      if (!set.video_formats.empty()) out.first = set.video_formats.front();
      if (!set.audio_formats.empty()) out.second = set.audio_formats.front();
      return out;
    };
    // The length of the address stands in for its identity: the 41 characters of the live test's
    // manifest address give "/t/h/41".
    services.proxied_hls_url = [](const std::string& url, uint32_t max) -> std::optional<std::string> {
      return "http://127.0.0.1:9/t/h/" + std::to_string(url.size()) + "?max=" + std::to_string(max);
    };
    // As the proxy does without a proxy: other addresses come back as they are.
    services.proxy_stream_url = [](const StreamFormat& f) -> std::optional<std::string> {
      return f.url.starts_with("https://") ? "http://127.0.0.1:9/t/s/" + std::to_string(f.itag) : f.url;
    };
    // Empty unless a test sets it, so a launch with no configured player falls through to the
    // default-player road.
    services.detect_players = [this] { return detected; };
    // This one really starts a process, and does not wait for it. What the player received can
    // therefore only be read later, from the file it writes.
    services.start_player = [](const fs::path& p, std::vector<std::string> a) {
      return start_detached_program(p, std::move(a));
    };
    // Only notes the path, so no real program opens during the tests.
    services.open_file = [this](const fs::path& f) -> Status {
      opened.push_back(f);
      return {};
    };
    services.data_dir = dir.path();
  }
  static StreamFormat format(uint32_t itag, bool audio, const std::string& url = "https://r1.googlevideo.com/x") {
    StreamFormat f;
    f.itag = itag;
    f.url = url;
    f.is_audio = audio;
    return f;
  }
  // A player at `name` below the folder that writes its arguments to "<name>.args".
  fs::path player(const std::string& name) {
    const fs::path p = dir / name;
    // The arguments go to a temporary name first and are then renamed, so args_of, which waits for
    // the final name to exist, cannot read a half-written list.
    write_script(p, "printf '%s\\n' \"$@\" > '" + p.string() + ".args.tmp' && mv '" + p.string() + ".args.tmp' '" +
                        p.string() + ".args'");
    return p;
  }
  // Waits at most 200 times 25 ms, five seconds, for the detached player. Arguments are split at
  // line breaks, so a title holding one would come back as two entries; the launches read through
  // here use titles of one line.
  Strings args_of(const fs::path& p) {
    const fs::path file = p.string() + ".args";
    for (int i = 0; i < 200 && !fs::exists(file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    Strings out;
    std::istringstream in(read_text(file));
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
};

TEST_F(Launch, AConfiguredPlayerGetsTheProxiedStreams) {
  // The itag ends up as the last part of the proxied address, so the arguments tell which stream
  // went where: 136 is the picture, 140 the sound and 18 the combined stream.
  set.video_formats = {format(136, false)};
  set.audio_formats = {format(140, true)};
  set.muxed_formats = {format(18, false)};
  const fs::path mpv = player("players/mpv");
  auto name = launch_external_player("abcdefghijk", 12.5, mpv.string(), services);
  ASSERT_TRUE(name.ok()) << name.error().to_string();
  EXPECT_EQ(*name, "mpv");
  EXPECT_EQ(args_of(mpv), (Strings{"--audio-file=http://127.0.0.1:9/t/s/140", "--start=12", "--force-media-title=Clip",
                                   "--", "http://127.0.0.1:9/t/s/136"}));

  // A plain player plays the best combined stream whole.
  const fs::path mine = player("MyPlayer64.exe");
  // The separate streams are still in the set, yet the plain player must get 18: with 136 it would
  // have a picture without sound. A start of 0 adds nothing either.
  name = launch_external_player("abcdefghijk", 0, mine.string(), services);
  ASSERT_TRUE(name.ok());
  EXPECT_EQ(*name, "MyPlayer64");
  EXPECT_EQ(args_of(mine), Strings{"http://127.0.0.1:9/t/s/18"});
}

TEST_F(Launch, LiveVideosGoThroughTheProxiedPlaylist) {
  set.is_live = true;
  set.video_formats = {format(136, false)};
  set.hls_manifest_url = "https://manifest.googlevideo.com/hls.m3u8";
  detected = DetectedPlayer{"VLC", player("vlc").string()};
  // An empty configured path means the detected player is used. The set also holds format 136,
  // which must lose to the playlist because the video is live.
  auto name = launch_external_player("abcdefghijk", 30, "", services);
  ASSERT_TRUE(name.ok()) << name.error().to_string();
  EXPECT_EQ(*name, "VLC");
  EXPECT_EQ(args_of(dir / "vlc"),
            (Strings{"--start-time=30", "--meta-title=Clip", "http://127.0.0.1:9/t/h/41?max=720"}));
  // Format 136 is still there but does not stand in for the missing playlist of a live video.
  set.hls_manifest_url.reset();
  EXPECT_EQ(launch_external_player("abcdefghijk", 30, "", services).error().to_string(), "no stream for this video");
}

TEST_F(Launch, AnAddressThatIsNoWebAddressStartsNoPlayer) {
  set.video_formats = {format(136, false, "--input-slave=/etc/passwd")};
  const fs::path mpv = player("mpv");
  auto name = launch_external_player("abcdefghijk", 0, mpv.string(), services);
  EXPECT_FALSE(name.ok());
  // The player would run detached, so a missing file proves nothing at once. The pause gives a
  // wrongly started player time to write its arguments.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(fs::exists(mpv.string() + ".args"));
}

TEST_F(Launch, APlayerThatCannotStartIsReportedNotReplaced) {
  set.muxed_formats = {format(18, false)};
  detected = DetectedPlayer{"VLC", player("vlc").string()};
  // The configured path does not exist while a working VLC is detected. Falling back to VLC would
  // hide the user's bad setting.
  auto name = launch_external_player("abcdefghijk", 0, (dir / "missing" / "Tool.exe").string(), services);
  ASSERT_FALSE(name.ok());
  // The display name, with ".exe" dropped, followed by the system's own text for the failure.
  EXPECT_EQ(name.error().to_string(), "Tool: No such file or directory");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(fs::exists(dir / "vlc.args"));
}

TEST_F(Launch, TheDefaultPlayerGetsAPlayList) {
  set.title = "Line\nbreak";
  set.muxed_formats = {format(18, false), format(22, false)};
  // Neither a configured nor a detected player, so the combined stream goes into a play list file.
  // Of the two, 22 is taken although 18 is listed first.
  auto name = launch_external_player("abcdefghijk", 42, "", services);
  ASSERT_TRUE(name.ok()) << name.error().to_string();
  EXPECT_EQ(*name, "your default player");
  ASSERT_EQ(opened, std::vector<fs::path>{dir / "kelvarin-play.m3u"});
  EXPECT_EQ(read_text(dir / "kelvarin-play.m3u"),
            "#EXTM3U\n#EXTINF:100,Line break\n#EXTVLCOPT:start-time=42\nhttp://127.0.0.1:9/t/s/22\n");
  // Separate picture and sound are no road for a default player, even with a playlist address.
  set.muxed_formats.clear();
  set.video_formats = {format(136, false)};
  set.audio_formats = {format(140, true)};
  set.hls_manifest_url = "https://manifest.googlevideo.com/hls.m3u8";
  EXPECT_EQ(launch_external_player("abcdefghijk", 0, "", services).error().to_string(),
            "this video has no stream a default player can open. Install VLC or mpv");
}

TEST_F(Launch, TheOutcomeIsAToast) {
  set.muxed_formats = {format(18, false)};
  // Both run their tasks only when told to, so the test can look at the first toast before any
  // work has been done.
  ManualExecutor ui;
  ManualWorker worker;
  std::vector<std::string> toasts;
  ExternalPlayerPorts ports{&worker, &ui, [&](std::string m) { toasts.push_back(std::move(m)); }};
  DownloadSettings changed = *settings;
  // The spaces around the path must be trimmed, or no such file would be found. Nothing is
  // detected in this test, so the launch can only come from this setting.
  changed.external_player = "  " + player("celluloid").string() + " ";
  settings = std::make_shared<const DownloadSettings>(std::move(changed));
  open_in_external_player("abcdefghijk", 0, services, ports);
  EXPECT_EQ(toasts, Strings{"Opening in your video player\xE2\x80\xA6"});
  // The worker goes first: its launch yields the outcome, which the interface executor then shows.
  // In the other order the last toast would still be the opening one.
  worker.run_pending();
  ui.run_pending();
  // Lower case, because the name comes from the configured file. A detected player would carry its
  // display name, "Celluloid".
  EXPECT_EQ(toasts.back(), "Playing in celluloid. Keep Kelvarin open while it plays");
  EXPECT_EQ(args_of(dir / "celluloid"), (Strings{"--", "http://127.0.0.1:9/t/s/18"}));
  services.resolve_streams = [](const std::string&) -> Result<StreamSet> { return Error("Video unavailable"); };
  open_in_external_player("abcdefghijk", 0, services, ports);
  worker.run_pending();
  ui.run_pending();
  EXPECT_EQ(toasts.back(), "Couldn't open a video player: Video unavailable");
}

}  // namespace
}  // namespace kelvarin::test
