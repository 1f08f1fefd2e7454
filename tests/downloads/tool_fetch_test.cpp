// Fetching yt-dlp and FFmpeg from a fake GitHub on 127.0.0.1: the release answer's checks (names,
// addresses, digests, sizes), the download with its progress, the digest check that keeps a bad or
// cut file from replacing a working tool, the in-process unpacking that refuses members leaving
// their folder, and the folder swap that never leaves half a tool.
#include "ReleaseServer.h"
#include "ToolTestSupport.h"

#include "api/http/Http.h"
#include "downloads/ToolFetch.h"
#include "model/JsonView.h"
#include "platform/Platform.h"

#include <sys/stat.h>

namespace kelvarin::test {
namespace {

// A fixed asset, independent of the one ytdlp_tool_asset() picks for the platform, so the table
// below reads the same everywhere.
const ToolAsset kAsset{"yt-dlp/yt-dlp", "latest", "yt-dlp.exe"};

// The download address was tested against its prefix byte for byte, so ".../releases/download/../../
// other/..." passed: an address must lie under its repository's release files with a plain path, and
// the digest must be a whole SHA-256 one, or nothing is downloaded.
TEST(ToolAssetCheck, EveryFieldOfTheReleaseAnswer) {
  const std::string prefix = "https://github.com/yt-dlp/yt-dlp/releases/download/2026.03.01/";
  const std::string hex(64, 'a');
  const std::string good = "sha256:" + hex;
  using J = nlohmann::json;
  // Starts from an asset that passes and changes only the named fields; a null removes the field
  // instead of storing a null. A row thus fails for the one thing it names.
  auto asset = [&](J fields) {
    J a{{"name", "yt-dlp.exe"}, {"browser_download_url", prefix + "yt-dlp.exe"}, {"digest", good}, {"size", 123}};
    for (auto& [k, v] : fields.items()) {
      if (v.is_null()) a.erase(k);
      else a[k] = v;
    }
    return a;
  };
  const std::string missing = "yt-dlp.exe is not in the latest release";
  // A refused address gives this same message as a refused digest, so the error alone does not
  // tell which check fired. Rows about the address keep the good digest, and the other way round.
  const std::string no_checksum = "GitHub gave no checksum for yt-dlp.exe";
  const struct Case {
    const char* what;
    J release;
    std::string error;  // "" when accepted
    std::string url = "";
    // A size that is missing, negative, fractional or text does not refuse the asset. It only
    // leaves the size unknown, and the download then falls under the fixed bound for unsized
    // files.
    std::optional<uint64_t> size = 123;
  } cases[] = {
      {"accepted", {{"assets", {asset({})}}}, "", prefix + "yt-dlp.exe"},
      {"no assets", J::object(), missing},
      {"assets not an array", {{"assets", {{"name", "yt-dlp.exe"}}}}, missing},
      {"no asset of that name", {{"assets", {asset({{"name", "yt-dlp_x86.exe"}})}}}, missing},
      {"names compare byte for byte", {{"assets", {asset({{"name", "YT-DLP.exe"}})}}}, missing},
      {"elements that are no objects are passed over",
       {{"assets", {"yt-dlp.exe", 7, asset({})}}},
       "",
       prefix + "yt-dlp.exe"},
      {"the first of that name counts", {{"assets", {asset({{"digest", "md5:x"}}), asset({})}}}, no_checksum},
      {"upper-case digits are lower-cased",
       {{"assets", {asset({{"digest", "sha256:" + std::string(64, 'A')}})}}},
       "",
       prefix + "yt-dlp.exe"},
      {"no digest", {{"assets", {asset({{"digest", nullptr}})}}}, no_checksum},
      {"another algorithm", {{"assets", {asset({{"digest", "sha512:" + hex}})}}}, no_checksum},
      {"a digest of 63 digits", {{"assets", {asset({{"digest", "sha256:" + hex.substr(1)}})}}}, no_checksum},
      {"a digest of 65 digits", {{"assets", {asset({{"digest", good + "a"}})}}}, no_checksum},
      {"a digest with a non-hex digit", {{"assets", {asset({{"digest", "sha256:g" + hex.substr(1)}})}}}, no_checksum},
      {"a bare \"sha256:\"", {{"assets", {asset({{"digest", "sha256:"}})}}}, no_checksum},
      {"no address", {{"assets", {asset({{"browser_download_url", nullptr}})}}}, no_checksum},
      {"another repository",
       {{"assets",
         {asset({{"browser_download_url", "https://github.com/evil/yt-dlp/releases/download/1/yt-dlp.exe"}})}}},
       no_checksum},
      {"a repository whose name begins the same",
       {{"assets",
         {asset({{"browser_download_url", "https://github.com/yt-dlp/yt-dlp-evil/releases/download/1/yt-dlp.exe"}})}}},
       no_checksum},
      {"another host",
       {{"assets",
         {asset({{"browser_download_url", "https://github.com.evil/yt-dlp/yt-dlp/releases/download/1/yt-dlp.exe"}})}}},
       no_checksum},
      {"plain http",
       {{"assets",
         {asset({{"browser_download_url", "http://github.com/yt-dlp/yt-dlp/releases/download/1/yt-dlp.exe"}})}}},
       no_checksum},
      {"dot-dot segments",
       {{"assets", {asset({{"browser_download_url", prefix + "../../../evil/x/yt-dlp.exe"}})}}},
       no_checksum},
      {"a dot segment", {{"assets", {asset({{"browser_download_url", prefix + "./yt-dlp.exe"}})}}}, no_checksum},
      {"percent-encoded dots", {{"assets", {asset({{"browser_download_url", prefix + "%2E%2e/x"}})}}}, no_checksum},
      {"a percent-encoded slash", {{"assets", {asset({{"browser_download_url", prefix + "..%2Fx"}})}}}, no_checksum},
      {"a backslash", {{"assets", {asset({{"browser_download_url", prefix + "..\\x"}})}}}, no_checksum},
      {"no size", {{"assets", {asset({{"size", nullptr}})}}}, "", prefix + "yt-dlp.exe", std::nullopt},
      {"a negative size", {{"assets", {asset({{"size", -5}})}}}, "", prefix + "yt-dlp.exe", std::nullopt},
      {"a fractional size", {{"assets", {asset({{"size", 1.5}})}}}, "", prefix + "yt-dlp.exe", std::nullopt},
      {"a size as text", {{"assets", {asset({{"size", "123"}})}}}, "", prefix + "yt-dlp.exe", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The release is written out as text and parsed again, so the check sees it through the same
    // JSON view as an answer from the network.
    auto doc = JsonDocument::parse(c.release.dump());
    ASSERT_TRUE(doc.ok());
    auto checked = check_tool_asset(doc->root(), kAsset);
    if (!c.error.empty()) {
      ASSERT_FALSE(checked.ok());
      EXPECT_EQ(checked.error().to_string(), c.error);
      // A refused asset has no value to look at, so the checks on address, digest and size are for
      // accepted rows only.
      continue;
    }
    ASSERT_TRUE(checked.ok()) << checked.error().to_string();
    EXPECT_EQ(checked->url, c.url);
    // Bare lower-case digits without the "sha256:" in front. The row with 64 times "A" must come
    // out as 64 times "a", so that a later comparison with a computed digest can be byte for byte.
    EXPECT_EQ(checked->sha256, hex);
    EXPECT_EQ(checked->size, c.size);
  }
}

// The data folder, stand-in tools, a fake GitHub and the two progress cells at their start. The
// stand-ins here all end by themselves: their probes may take as long as a loaded machine needs.
class FetchTest : public ToolsTest {
 protected:
  ToolPlaces patient_places() {
    ToolPlaces p = places();
    p.probe_limit = std::chrono::minutes(5);
    return p;
  }
  // One locator serves the whole test. It remembers what it found, so a fetch has to make it
  // forget before the new tool can be seen.
  ToolLocator patient{patient_places()};
  ToolLocator& locator() { return patient; }
  ReleaseServer github;
  const ToolAsset& ytdlp = ytdlp_tool_asset();
  const ToolAsset& ffmpeg = ffmpeg_tool_asset();

  void SetUp() override {
    // The progress cells are reached through free functions and not owned by the fixture, so a
    // value left by one test would still be there for the next.
    ytdlp_fetch_progress().store(0);
    ffmpeg_fetch_progress().store(0);
  }
  void TearDown() override {
    ytdlp_fetch_progress().store(kToolIdle);
    ffmpeg_fetch_progress().store(kToolIdle);
  }

  // A yt-dlp stand-in that answers --version with its version.
  static std::string ytdlp_program(const std::string& version) {
    // The long run of "#" is a comment to the shell: the file grows to about 300 kB and still
    // runs.
    return "#!/bin/sh\necho " + version + "\n" + std::string(300'000, '#') + "\n";
  }
  // Taken by value, so the name can be filled in here and rows need to state only what is odd
  // about them. Publishing again under the same release replaces the earlier answer, which the
  // tests that fetch repeatedly rely on.
  void publish_ytdlp(Asset asset) {
    asset.name = std::string(ytdlp.asset);
    github.release(std::string(ytdlp.repo), std::string(ytdlp.release), "2026.03.01", {asset});
  }
  void publish_ffmpeg(Asset asset) {
    asset.name = std::string(ffmpeg.asset);
    github.release(std::string(ffmpeg.repo), std::string(ffmpeg.release), "latest", {asset});
  }
  std::string archive_of(const std::vector<Member>& members) {
    const fs::path file = dir / "made-archive";
    // The kind of archive follows the asset's name, because FFmpeg comes as a zip on some
    // platforms and as a tar.xz on others.
    write_archive(file, members, ffmpeg.asset.ends_with(".zip"));
    return read_bytes(file);
  }
  // A working yt-dlp installed before, as a fetch leaves it.
  void install_old_ytdlp() {
    write_script(data / "yt-dlp", "echo old");
    // Checks that the old tool is found before anything is fetched, and leaves the locator
    // remembering it, as in a running program.
    ASSERT_EQ(locator().find_ytdlp(ytdlp_path), data / "yt-dlp");
  }
  std::vector<Member> ffmpeg_build(const std::string& top, const std::string& version) {
    // The order matters to the tests below, which replace, erase and insert by position: 0 is the
    // top folder, 1 is bin/ffmpeg and 2 is bin/ffprobe. The player and the page under doc are
    // there to be left out of the installed folder.
    return {{top + "/", "", Member::Folder},
            exe(top + "/bin/ffmpeg", "#!/bin/sh\necho ffmpeg " + version + "\n"),
            exe(top + "/bin/ffprobe", "probe " + version),
            exe(top + "/bin/ffplay", "player"),
            {top + "/doc/ffmpeg.html", "<html>"}};
  }
};

TEST_F(FetchTest, YtdlpIsInstalledWithProgressAndRuns) {
  EXPECT_EQ(locator().find_ytdlp(ytdlp_path), std::nullopt);  // kept until the fetch forgets it
  publish_ytdlp({.bytes = ytdlp_program("2026.03.01")});
  Status fetched = fetch_ytdlp(locator(), ytdlp_path);
  ASSERT_TRUE(fetched.ok()) << fetched.error().to_string();
  EXPECT_EQ(ytdlp_fetch_progress().load(), 100);
  EXPECT_EQ(locator().find_ytdlp(ytdlp_path), data / "yt-dlp");
  EXPECT_EQ(read_ytdlp_version(locator(), ytdlp_path), "2026.03.01");
  // The download is written under this name and renamed when it has passed, so it must be gone
  // after a success as well.
  EXPECT_FALSE(fs::exists(data / "yt-dlp.part"));
  struct stat st {};
  ASSERT_EQ(::stat((data / "yt-dlp").c_str(), &st), 0);
  // The mask drops the file-type bits that st_mode also carries and leaves the permissions to
  // compare.
  EXPECT_EQ(st.st_mode & 0777, 0700u) << "runnable, by its owner only";
  const auto asked = github.server.requests_to("/repos/yt-dlp/yt-dlp/releases/latest");
  // One request is enough for a fetch; the release answer is not asked for a second time.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].header("Accept"), "application/json");

  // A second fetch replaces it.
  publish_ytdlp({.bytes = ytdlp_program("2026.04.01")});
  ASSERT_TRUE(fetch_ytdlp(locator(), ytdlp_path).ok());
  // The version was already read once above, so an answer remembered from the old file would show
  // here as 2026.03.01.
  EXPECT_EQ(read_ytdlp_version(locator(), ytdlp_path), "2026.04.01");
}

// A corrupted or cut download replaced the working yt-dlp: the file is checked beside it and only
// then renamed over it, so every failure leaves the old one running.
TEST_F(FetchTest, ABadDownloadLeavesTheOldYtdlp) {
  const std::string bytes = ytdlp_program("2026.03.01");
  const struct Case {
    const char* what;
    Asset asset;
    // Empty where the wording is left open, as for the cut body; such a row only has to fail.
    std::string error;
  } cases[] = {
      {"a wrong digest",
       {.bytes = bytes, .digest = "sha256:" + sha256_hex("other")},
       "the downloaded yt-dlp_linux doesn't match its checksum"},
      {"a cut body", {.bytes = bytes, .cut = true}, ""},
      {"no digest",
       {.bytes = bytes, .digest = "md5:" + std::string(32, '0')},
       "GitHub gave no checksum for yt-dlp_linux"},
      {"an address elsewhere",
       {.bytes = bytes, .url = github.server.origin() + "/other/releases/download/1/x"},
       "GitHub gave no checksum for yt-dlp_linux"},
      {"a missing file", {.bytes = bytes, .url = github.file_url("yt-dlp/yt-dlp", "2026.03.01", "gone")}, "HTTP 404"},
  };
  // Installed once, before the loop, and not renewed. Each row must leave it as it was, or the
  // rows after it fail too.
  install_old_ytdlp();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    publish_ytdlp(c.asset);
    // Forgets the requests of earlier rows, so that the count below is that of this fetch alone.
    github.server.clear_requests();
    Status fetched = fetch_ytdlp(locator(), ytdlp_path);
    ASSERT_FALSE(fetched.ok());
    if (!c.error.empty()) {
      EXPECT_EQ(fetched.error().to_string(), c.error);
    }
    // The text of the old script, with the first line and the closing line break that write_script
    // adds.
    EXPECT_EQ(read_text(data / "yt-dlp"), "#!/bin/sh\necho old\n");
    EXPECT_EQ(locator().find_ytdlp(ytdlp_path), data / "yt-dlp");
    // These rows are refused on the release answer itself. One request means that the file was not
    // asked for at all, while a wrong digest can only be noticed after downloading it.
    if (c.error.starts_with("GitHub")) {
      EXPECT_EQ(github.server.requests().size(), 1u) << "nothing downloaded";
    }
    EXPECT_FALSE(fs::exists(data / "yt-dlp.part")) << "a failed fetch leaves no part of its download";
  }
}

// A release file announced as 208 bytes whose body never ended filled the data folder; the ".part"
// of a failed fetch stayed too. The fetch stops where the release says the file ends (past a fixed
// bound when it says nothing), and nothing of it stays on the disk.
TEST_F(FetchTest, AnEndlessDownloadStopsAndLeavesNothing) {
  HttpLimits limits;
  // 4 << 20 is 4,194,304 bytes, the "4 MB" of the message. Lowered for the test, so that an
  // endless body reaches the bound quickly.
  limits.max_unsized_release_bytes = 4 << 20;
  ScopedHttpLimits scope(limits);
  const std::string body(208, 'x');
  const std::string announced = "the server sent more than the 208 bytes the release announced";
  const std::string unsized = "the server sent more than 4 MB for a release file of no announced size";
  const struct Case {
    const char* what;
    bool ffmpeg;
    // Left empty, the release announces the 208 bytes of the body. With -1 the size is no usable
    // one, so the fetch treats it as not announced and the fixed bound applies.
    std::optional<int64_t> size;
    std::string error;
  } cases[] = {
      {"yt-dlp announced as 208 bytes", false, std::nullopt, announced},
      {"yt-dlp of no announced size", false, -1, unsized},
      {"FFmpeg announced as 208 bytes", true, std::nullopt, announced},
      {"FFmpeg of no announced size", true, -1, unsized},
  };
  install_old_ytdlp();
  dir.write("data/ffmpeg/ffmpeg", "old");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The body keeps coming after its 208 bytes, so the fetch has to stop by its own count and
    // cannot wait for the end of the stream.
    const Asset endless{.bytes = body, .size = c.size, .endless = true};
    c.ffmpeg ? publish_ffmpeg(endless) : publish_ytdlp(endless);
    Status fetched = c.ffmpeg ? fetch_ffmpeg(locator()) : fetch_ytdlp(locator(), ytdlp_path);
    ASSERT_FALSE(fetched.ok());
    EXPECT_EQ(fetched.error().to_string(), c.error);
    EXPECT_FALSE(fs::exists(data / "yt-dlp.part"));
    EXPECT_FALSE(fs::exists(data / "ffmpeg-download"));
    // Both old tools are checked in each row, so a fetch of one that damages the other is caught
    // too.
    EXPECT_EQ(read_text(data / "yt-dlp"), "#!/bin/sh\necho old\n");
    EXPECT_EQ(read_text(data / "ffmpeg" / "ffmpeg"), "old");
  }
}

TEST_F(FetchTest, AYtdlpThatDoesNotRunIsReported) {
  // The digest is not overridden, so the download passes its check and only running the file shows
  // that it is useless.
  publish_ytdlp({.bytes = "#!/bin/sh\nexit 3\n"});
  Status fetched = fetch_ytdlp(locator(), ytdlp_path);
  ASSERT_FALSE(fetched.ok());
  EXPECT_EQ(fetched.error().to_string(), "the downloaded yt-dlp does not run");
}

TEST_F(FetchTest, FfmpegReplacesItsFolderWhole) {
  // An old build with a file the new one does not have, and a work folder left by an earlier run.
  // Copying over the old folder would keep left-over.dll, and unpacking into the stale folder
  // would mix two builds.
  dir.write("data/ffmpeg/ffmpeg", "old");
  dir.write("data/ffmpeg/left-over.dll", "old");
  dir.write("data/ffmpeg-download/stale", "from a run that stopped");
  // The name of the archive's top folder is made up, since the fetch must find bin inside it
  // without relying on a fixed name.
  publish_ffmpeg({.bytes = archive_of(ffmpeg_build("some-other-top-folder", "7.1"))});
  Status fetched = fetch_ffmpeg(locator());
  ASSERT_TRUE(fetched.ok()) << fetched.error().to_string();
  // A finished FFmpeg fetch leaves its cell on the unpacking state, unlike yt-dlp, whose cell ends
  // at 100.
  EXPECT_EQ(ffmpeg_fetch_progress().load(), kToolUnpacking);
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(data / "ffmpeg")) files.push_back(e.path().filename().string());
  // A directory iterator gives its entries in no fixed order.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"ffmpeg", "ffprobe"})) << "the old files gone, no ffplay";
  EXPECT_FALSE(fs::exists(data / "ffmpeg-download"));
  EXPECT_FALSE(fs::exists(data / "ffmpeg-old"));
  EXPECT_EQ(locator().find_ffmpeg(), data / "ffmpeg" / "ffmpeg");
  // Started as a process and not merely looked at, which also shows that the unpacked file kept
  // its permission to run.
  auto ran = platform::run_process({.program = data / "ffmpeg" / "ffmpeg"}, std::chrono::seconds(10));
  ASSERT_TRUE(ran.ok());
  EXPECT_EQ(ran->out, "ffmpeg 7.1\n") << "runnable as unpacked";
}

// A failed unpacking or copy left half a tool in the "ffmpeg" folder, which the lookup accepts: the
// build is unpacked beside it and only a complete one takes its place.
TEST_F(FetchTest, AFailedFfmpegFetchLeavesTheOldOne) {
  const std::string top = "ffmpeg-master-latest-linux64-gpl";
  std::vector<Member> escaping = ffmpeg_build(top, "8.0");
  // Goes in between ffmpeg and ffprobe, so a good ffmpeg may already be unpacked when the bad
  // member is met. That half-made build must still not be installed.
  escaping.insert(escaping.begin() + 2, {top + "/../../../escaped", "planted"});
  std::vector<Member> no_program = ffmpeg_build(top, "8.0");
  // Takes out position 1, bin/ffmpeg. The bin folder still has ffprobe, so finding the folder is
  // not enough.
  no_program.erase(no_program.begin() + 1);
  // "bin" a link to the real folder beside it: moved into place it pointed at nothing.
  const std::vector<Member> linked_bin = {{top + "/", "", Member::Folder},
                                          exe(top + "/real/ffmpeg", "#!/bin/sh\necho ffmpeg 8.0\n"),
                                          {top + "/bin", "real", Member::Symlink}};
  std::vector<Member> not_running = ffmpeg_build(top, "8.0");
  // Starts and exits with 1, while the next case has no program in it and cannot even be started.
  // Both must end in the same message.
  not_running[1] = exe(top + "/bin/ffmpeg", "#!/bin/sh\nexit 1\n");
  std::vector<Member> not_runnable = ffmpeg_build(top, "8.0");
  not_runnable[1] = {top + "/bin/ffmpeg", "not a program"};
  const struct Case {
    const char* what;
    Asset asset;
    std::string error;
  } cases[] = {
      {"a \"..\" member",
       {.bytes = archive_of(escaping)},
       "could not unpack FFmpeg: the archive's member \"" + top + "/../../../escaped\" would leave its folder"},
      {"no ffmpeg in bin", {.bytes = archive_of(no_program)}, "ffmpeg not found in the archive"},
      {"a bin that is a link", {.bytes = archive_of(linked_bin)}, "ffmpeg not found in the archive"},
      {"an ffmpeg that fails its probe", {.bytes = archive_of(not_running)}, "the downloaded FFmpeg does not run"},
      {"an ffmpeg that cannot be started", {.bytes = archive_of(not_runnable)}, "the downloaded FFmpeg does not run"},
      {"not an archive", {.bytes = "not an archive at all"}, ""},
      {"a wrong digest",
       {.bytes = archive_of(ffmpeg_build(top, "8.0")), .digest = "sha256:" + std::string(64, '0')},
       "the downloaded " + std::string(ffmpeg.asset) + " doesn't match its checksum"},
  };
  // Written once for all rows, like the old yt-dlp above: a row that damages it makes the
  // following ones fail as well.
  dir.write("data/ffmpeg/ffmpeg", "old");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    publish_ffmpeg(c.asset);
    Status fetched = fetch_ffmpeg(locator());
    ASSERT_FALSE(fetched.ok());
    if (!c.error.empty()) {
      EXPECT_EQ(fetched.error().to_string(), c.error);
    } else {
      // What follows the fixed beginning is the reason given for unreadable data, so its wording
      // is not compared.
      EXPECT_TRUE(fetched.error().to_string().starts_with("could not unpack FFmpeg: ")) << fetched.error().to_string();
    }
    EXPECT_EQ(read_text(data / "ffmpeg" / "ffmpeg"), "old");
    // Exactly one entry, the old ffmpeg. A failed fetch that had copied ffprobe in beside it would
    // pass the check above but not this one.
    EXPECT_EQ(std::distance(fs::directory_iterator(data / "ffmpeg"), fs::directory_iterator()), 1);
    EXPECT_EQ(locator().find_ffmpeg(), data / "ffmpeg" / "ffmpeg");
    // Climbing three levels from the top folder inside data/ffmpeg-download leads to the folder
    // above data. Unpacked one level deeper, the same name would land in data itself, so both
    // places are checked.
    EXPECT_FALSE(fs::exists(dir / "escaped"));
    EXPECT_FALSE(fs::exists(data / "escaped"));
    EXPECT_FALSE(fs::exists(data / "ffmpeg-download")) << "the work folder goes with a failed fetch";
  }
}

TEST(Unpacking, MembersThatLeaveTheFolderAreRefused) {
  const struct Case {
    const char* what;
    // The second field is the content of a file but the target of a link. A symlink's target
    // counts from the link's own folder, as "libx.so.7" does, while a hard link names a member
    // from the top of the archive. In the row with two links, "a/.." reads as staying in top, but
    // a points to top itself, so following it ends one level higher.
    std::vector<Member> members;
    bool ok;
  } cases[] = {
      {"plain files and folders, a link beside its file",
       {{"top/", "", Member::Folder},
        {"top/lib/libx.so.7", "lib"},
        {"top/lib/libx.so", "libx.so.7", Member::Symlink},
        {"top/lib/copy", "top/lib/libx.so.7", Member::Hardlink},
        {"./top/./b", "b"}},
       true},
      {"an absolute name", {{"/tmp/kelvarin-escaped", "x"}}, false},
      {"a \"..\" name", {{"../escaped", "x"}}, false},
      {"a \"..\" inside the name", {{"top/../../escaped", "x"}}, false},
      {"a backslash \"..\"", {{"top\\..\\..\\escaped", "x"}}, false},
      {"a drive", {{"C:escaped", "x"}}, false},
      {"a link to an absolute path", {{"top/etc", "/etc", Member::Symlink}}, false},
      {"a link up", {{"top/up", "../..", Member::Symlink}}, false},
      {"a link up and down again", {{"top/l", "a/../..", Member::Symlink}}, false},
      {"a link through a link", {{"top/a", ".", Member::Symlink}, {"top/b", "a/..", Member::Symlink}}, false},
      {"a hard link outside", {{"top/h", "../../etc/passwd", Member::Hardlink}}, false},
  };
  // The same members go through both formats, so a name refused in a tar.xz cannot slip through in
  // a zip.
  for (bool zip : {false, true}) {
    for (const Case& c : cases) {
      // A zip has no hard links (its writer stores an empty file instead).
      if (zip && !c.ok && c.members.back().kind == Member::Hardlink) continue;
      SCOPED_TRACE(std::string(c.what) + (zip ? " (zip)" : " (tar.xz)"));
      TempDir dir;
      // One level below the temporary folder, so that "../escaped" would land in dir, where the
      // test can see it and where it is removed with the rest.
      const fs::path folder = dir / "out";
      fs::create_directories(folder);
      write_archive(dir / "a", c.members, zip);
      Status unpacked = unpack_archive(dir / "a", folder);
      EXPECT_EQ(unpacked.ok(), c.ok) << (unpacked.ok() ? "" : unpacked.error().to_string());
      // If a bad archive was accepted, the EXPECT above has already failed and there is no error
      // to read, so the rest is skipped.
      if (!c.ok && !unpacked.ok()) {
        // The wording is compared as well, because an archive that failed for another reason, such
        // as being unreadable, would also count as refused.
        EXPECT_TRUE(unpacked.error().to_string().ends_with("would leave its folder")) << unpacked.error().to_string();
        EXPECT_FALSE(fs::exists(dir / "escaped"));
        EXPECT_FALSE(fs::exists("/tmp/kelvarin-escaped"));
      }
    }
  }
  // What the safe archive made.
  TempDir dir;
  // Written as a tar.xz, because in a zip the hard link "copy" would be an empty file and the
  // check of its content would fail.
  write_archive(dir / "a", cases[0].members, false);
  ASSERT_TRUE(unpack_archive(dir / "a", dir.path()).ok());
  EXPECT_EQ(read_text(dir / "top" / "lib" / "libx.so"), "lib") << "through its link";
  EXPECT_EQ(read_text(dir / "top" / "lib" / "copy"), "lib");
  // The member was named "./top/./b": the dot parts are harmless and drop out of the path, unlike
  // the ".." ones.
  EXPECT_EQ(read_text(dir / "top" / "b"), "b");
  // Reading through the name gives "lib" for a copied file too, so this line is what shows that
  // the link was kept as a link.
  EXPECT_TRUE(fs::is_symlink(dir / "top" / "lib" / "libx.so"));
}

}  // namespace
}  // namespace kelvarin::test
