// The program's own updates below the interface: versions compared as tags are written, the newest
// release of a list in GitHub's shape, the release list asked of a fake GitHub, and the setup
// program's download with its size and digest checks.
#include "ReleaseServer.h"
#include "TempDir.h"

#include "api/http/Http.h"
#include "downloads/UpdateCheck.h"
#include "model/JsonView.h"

#include <nlohmann/json.hpp>

namespace kelvarin::test {
namespace {

namespace fs = std::filesystem;

TEST(ReleaseVersions, ParsedAsTagsAreWritten) {
  // The expected five values are major, minor, patch, pre_rank and pre_number. The ranks that
  // appear are 0 for dev, 1 for alpha, 2 for beta, 3 for rc and 9 for a tag without a suffix, so a
  // finished release sorts above its own pre-releases. Digits after the hyphen are joined into one
  // number: "beta2.1" gives 21 and "rc10-hotfix-3" gives 103. A part that is no number, or does
  // not fit 64 bits, becomes 0 while its neighbours keep their values.
  const struct {
    const char* text;
    ReleaseVersion v;
  } cases[] = {
      {"0.7.3-alpha", {0, 7, 3, 1, 0}},
      {"1.2.3.4", {1, 2, 3, 9, 0}},
      {"latest", {0, 0, 0, 9, 0}},
      {"V1.0-RC2", {1, 0, 0, 3, 2}},
      {" \t vv2 \n", {2, 0, 0, 9, 0}},
      {"\u00a02.1\u2003", {2, 1, 0, 9, 0}},  // Unicode white space
      {"1.2.3-beta.2", {1, 2, 3, 2, 2}},
      {"1.2.3-beta2.1", {1, 2, 3, 2, 21}},
      {"1.2.3-rc10-hotfix-3", {1, 2, 3, 3, 103}},
      {"1.2.3-dev", {1, 2, 3, 0, 0}},
      {"+1.+2.3", {1, 2, 3, 9, 0}},
      {"1..3", {1, 0, 3, 9, 0}},
      {"1.x.3", {1, 0, 3, 9, 0}},
      {"1.+.3", {1, 0, 3, 9, 0}},
      {"1.2.18446744073709551616", {1, 2, 0, 9, 0}},  // beyond 64 bits
      {"1.2.18446744073709551615", {1, 2, UINT64_MAX, 9, 0}},
      {"1.0-rc99999999999999999999", {1, 0, 0, 3, 0}},
      {"", {0, 0, 0, 9, 0}},
  };
  for (const auto& c : cases) {
    const ReleaseVersion v = parse_version(c.text);
    // Compares the fields directly, so a wrong comparison operator of ReleaseVersion cannot hide a
    // wrong parse; the operators get their own test below.
    EXPECT_EQ(std::tie(v.major, v.minor, v.patch, v.pre_rank, v.pre_number),
              std::tie(c.v.major, c.v.minor, c.v.patch, c.v.pre_rank, c.v.pre_number))
        << c.text;
  }
  // The Arabic-Indic three is a digit in Unicode but not in ASCII, so it is dropped, and the 1 and
  // 2 on either side of it are joined.
  EXPECT_EQ(keep_ascii_digits("rc1.٣-2"), "12");
  EXPECT_EQ(keep_ascii_digits(""), "");
}

TEST(ReleaseVersions, NewerThanTheRunningOne) {
  // The three lists hold only while kCurrentVersion parses like "0.7.3-alpha", that is {0, 7, 3,
  // 1, 0}. Raising the program's version means moving the tags here, and those in the release
  // choice test, along with it.
  const ReleaseVersion current = parse_version(kCurrentVersion);
  for (const char* newer : {"0.7.3-alpha.1", "0.7.3-beta", "0.7.3-rc1", "0.7.3", "0.8", "v1"})
    EXPECT_GT(parse_version(newer), current) << newer;
  for (const char* same : {"v0.7.3-alpha", "0.7.3-alpha", "0.7.3-ALPHA", "0.7.3-alpha-"})
    EXPECT_EQ(parse_version(same), current) << same;
  // "preview9" falls below alpha in spite of its 9, because the rank decides before the number is
  // looked at.
  for (const char* older : {"0.7.3-dev", "0.7.2", "0.7.3-preview9", "0.6.99"})
    EXPECT_LT(parse_version(older), current) << older;
  // Compared as numbers, 2 comes before 10; as text, "10" would come first.
  EXPECT_LT(parse_version("1.0-rc2"), parse_version("1.0-rc10"));
  EXPECT_LT(parse_version("1.0-alpha9"), parse_version("1.0-beta1"));
}

// Builds one list element with the fields of a plain, published release. Entries in `more` are
// written last, so they replace a default of the same key or add a new one.
nlohmann::json release_json(const std::string& tag, nlohmann::json more = nlohmann::json::object()) {
  nlohmann::json r{{"tag_name", tag}, {"name", "Kelvarin " + tag}, {"draft", false}, {"prerelease", false}};
  for (auto& [k, v] : more.items()) r[k] = v;
  return r;
}

TEST(ReleaseChoice, TheNewestCandidateOfTheList) {
  using J = nlohmann::json;
  const struct Case {
    const char* what;
    J list;
    // None stands for a successful call that holds no release, which is different from the error
    // expected for a reply that is no list.
    std::optional<std::string> tag;  // chosen; none: nothing newer
    bool prerelease = false;
  } cases[] = {
      {"the greatest version, wherever it stands",
       J{release_json("v0.7.2"), release_json("v0.8.0"), release_json("v0.7.4")}, "v0.8.0"},
      {"a draft is ignored even when highest", J{release_json("v0.9.0", {{"draft", true}}), release_json("v0.8.0")},
       "v0.8.0"},
      {"a pre-release counts like any other",
       J{release_json("v0.8.0"), release_json("v0.9.0-beta.1", {{"prerelease", true}})}, "v0.9.0-beta.1", true},
      {"equal versions: the later in the list",
       J{release_json("v0.8.0", {{"name", "first"}}), release_json("0.8.0", {{"name", "second"}})}, "0.8.0"},
      {"not newer than the running one", J{release_json("v0.7.3-alpha"), release_json("0.7.2")}, std::nullopt},
      {"an empty list", J::array(), std::nullopt},
      {"elements without a string tag are no candidates",
       J{"v9.0.0", 7, J{{"tag_name", 9}}, J::object(), release_json("v0.8.0")}, "v0.8.0"},
      {"a draft flag that is no boolean does not hide it", J{release_json("v0.8.0", {{"draft", "true"}})}, "v0.8.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The list goes through text and back because choose_newer_release reads a JsonDocument's
    // root, not an nlohmann value.
    auto doc = JsonDocument::parse(c.list.dump());
    ASSERT_TRUE(doc.ok());
    auto chosen = choose_newer_release(doc->root());
    ASSERT_TRUE(chosen.ok()) << chosen.error().to_string();
    // Both sides must agree on whether there is a release before the lines below dereference them.
    ASSERT_EQ(chosen->has_value(), c.tag.has_value());
    if (!c.tag) continue;
    // Tags are compared as written, so "0.8.0" against "v0.8.0" shows which of two equal versions
    // was taken.
    EXPECT_EQ((*chosen)->tag, *c.tag);
    EXPECT_EQ((*chosen)->prerelease, c.prerelease);
  }
  // The braces around a key and a value make an object here, the shape of an error reply. It must
  // give an error, not pass for an empty list.
  auto chosen = choose_newer_release(JsonDocument::parse(J{{"message", "rate limited"}}.dump())->root());
  ASSERT_FALSE(chosen.ok());
  EXPECT_EQ(chosen.error().to_string(), "unexpected reply from GitHub");

  // An empty name gives the tag; the equal-version case took the second one's fields.
  auto named = choose_newer_release(JsonDocument::parse(J{release_json("v0.8.0", {{"name", ""}})}.dump())->root());
  // The parsed document was a temporary and is gone by now, so the name must not point into it.
  EXPECT_EQ((*named)->name, "v0.8.0");
}

TEST(ReleaseChoice, TheListIsAskedOfTheApiHost) {
  ReleaseServer github;
  github.server.on("GET", "/repos/kelvarin-app/kelvarin/releases",
                   FakeResponse{200, nlohmann::json{release_json("v0.8.0")}.dump()});
  auto found = fetch_latest_release();
  ASSERT_TRUE(found.ok()) << found.error().to_string();
  ASSERT_TRUE(found->has_value());
  EXPECT_EQ((*found)->tag, "v0.8.0");
  auto asked = github.server.requests_to("/repos/kelvarin-app/kelvarin/releases");
  // One request has to suffice, with no second page asked for; the check also guards the index
  // below.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].query, "per_page=15");
  EXPECT_FALSE(asked[0].has_header("Authorization"));
  EXPECT_FALSE(asked[0].has_header("Cookie"));

  // Registering the same path again replaces the first answer. The body is valid JSON but no list,
  // so the expected message shows that the status is judged before the body.
  github.server.on("GET", "/repos/kelvarin-app/kelvarin/releases", FakeResponse{503, "{}"});
  auto failed = fetch_latest_release();
  ASSERT_FALSE(failed.ok());
  EXPECT_TRUE(failed.error().to_string().starts_with("HTTP 503 for ")) << failed.error().to_string();
}

class InstallerDownloadTest : public ::testing::Test {
 protected:
  TempDir dir;
  ReleaseServer github;
  // Initialised from dir, so dir must stay declared above it.
  fs::path folder = dir / "update";
  InstallerProgress progress;

  // Publishes the bytes on the fake server and returns an asset that matches them: the address
  // comes from the server's reply, the digest and size from the bytes. Tests then spoil one field
  // at a time. With `endless` the size still states the length of `bytes`, though the body goes on
  // past it.
  SetupAsset asset(const std::string& bytes, bool endless = false) {
    Asset published{.name = "Kelvarin-Setup-0.8.0.exe", .bytes = bytes, .endless = endless};
    auto json = github.publish("kelvarin-app/kelvarin", "v0.8.0", published);
    SetupAsset a;
    a.name = published.name;
    a.url = json["browser_download_url"];
    a.sha256 = sha256_hex(bytes);
    a.size = bytes.size();
    return a;
  }
};

TEST_F(InstallerDownloadTest, ACheckedFileInAnEmptiedFolder) {
  dir.write("update/left-over.exe", "from an earlier attempt");
  const std::string bytes(700'000, 'k');
  auto file = download_installer(asset(bytes), folder, progress);
  ASSERT_TRUE(file.ok()) << file.error().to_string();
  EXPECT_EQ(*file, folder / "Kelvarin-Setup-0.8.0.exe");
  EXPECT_EQ(read_bytes(*file), bytes);
  EXPECT_FLOAT_EQ(progress.load(), 1.0f);
  EXPECT_FALSE(fs::exists(folder / "left-over.exe"));

  SetupAsset unsized = asset("small");
  unsized.size = 0;  // no length test; the digest still applies
  // The 700,000-byte installer of the same name is still in the folder, so this call must also
  // cope with an earlier result.
  EXPECT_TRUE(download_installer(unsized, folder, progress).ok());
}

// Every failure fails its own way and leaves no part of an installer in the folder (a cut one stayed
// there, taking the disk, until the next attempt); a body that never ends stops where the release
// says the file ends, or at the fixed bound when it gives no size.
TEST_F(InstallerDownloadTest, EveryCheckFailsItsOwnWay) {
  HttpLimits limits;
  // 4 << 20 is 4,194,304 bytes, the "4 MB" of the last case's message; the two must change
  // together.
  limits.max_unsized_release_bytes = 4 << 20;
  ScopedHttpLimits scope(limits);
  const struct Case {
    const char* what;
    std::function<void(SetupAsset&)> change;
    std::string error;
    bool endless = false;
  } cases[] = {
      {"a wrong digest", [](SetupAsset& a) { a.sha256 = std::string(64, '0'); },
       "the download doesn't match the release's checksum"},
      {"no digest", [](SetupAsset& a) { a.sha256.reset(); },
       "GitHub gave no checksum for the installer. Download it from the releases page"},
      {"another length", [](SetupAsset& a) { a.size += 1; }, "the download is incomplete"},
      {"a missing file", [&](SetupAsset& a) { a.url += "-gone"; }, "download failed: HTTP 404"},
      {"a body that never ends", [](SetupAsset&) {},
       "download failed: the server sent more than the 17 bytes the release announced", true},
      {"a body that never ends, of no announced size", [](SetupAsset& a) { a.size = 0; },
       "download failed: the server sent more than 4 MB for a release file of no announced size", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetupAsset a = asset("the setup program", c.endless);
    // Changes what the release claims, not what the server sends. With size += 1, for example, 18
    // bytes are announced and 17 arrive with a correct digest, so the length check alone has to
    // catch it.
    c.change(a);
    auto file = download_installer(a, folder, progress);
    ASSERT_FALSE(file.ok());
    EXPECT_EQ(file.error().to_string(), c.error);
    EXPECT_FALSE(fs::exists(folder / a.name));
    // Holds for the unsized body too, where there is no total to measure against; a NaN would fail
    // this comparison as well.
    EXPECT_LE(progress.load(), 1.0f);
  }
}

TEST(InstallerCommand, TheFiveSwitchesInOrder) {
  // Nothing is started here; the test reads the options that a later start would use.
  const auto options = installer_command("/data/update/Kelvarin-Setup.exe");
  EXPECT_EQ(options.program, fs::path("/data/update/Kelvarin-Setup.exe"));
  EXPECT_EQ(options.args, (std::vector<std::string>{"/SILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/CLOSEAPPLICATIONS",
                                                    "/RESTARTAPPLICATIONS"}));
  EXPECT_TRUE(options.detached) << "it outlives the program it replaces";
}

}  // namespace
}  // namespace kelvarin::test
