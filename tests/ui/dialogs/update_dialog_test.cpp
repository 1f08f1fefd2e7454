// The update dialog over a recorded release list in GitHub's documented shape: releases read with
// their installers, the notes filter, the version and detail texts, the progress block, the glow
// colours and the three buttons.
#include "DialogsTestSupport.h"

#include "Fixtures.h"
#include "model/JsonView.h"
#include "ui/dialogs/UpdateDialog.h"
#include "ui/kit/BrandAssets.h"

namespace kelvarin::test {
namespace {

using ui::DialogKind;

// Parses the recorded list into releases, keeping their order and dropping entries that are not
// readable as a release. Tests pick releases by index, so a change to the order of the fixture
// moves what they check.
std::vector<ReleaseInfo> recorded_releases() {
  // Read from disk once and kept for later calls; the parsing is repeated each time, so callers
  // get their own releases to change.
  static const std::string text = read_fixture("github/releases-list.json");
  // The recorded addresses are GitHub's own, whatever hosts the test points at.
  ScopedEndpoints github{Endpoints{}};
  auto doc = JsonDocument::parse(text);
  std::vector<ReleaseInfo> out;
  // The last argument says that a setup program can run here; with false, no installer would be
  // picked.
  for (JsonView r : doc->root().elements())
    if (auto info = read_release_info(r, kReleaseRepository, true)) out.push_back(std::move(*info));
  return out;
}

TEST(UpdateRelease, RecordedListReadWithItsInstallers) {
  auto releases = recorded_releases();
  ASSERT_EQ(releases.size(), 4u);
  const ReleaseInfo& final_release = releases[1];
  EXPECT_EQ(final_release.tag, "v0.8.0");
  EXPECT_EQ(final_release.name, "Kelvarin v0.8.0");
  EXPECT_FALSE(final_release.prerelease);
  EXPECT_EQ(final_release.html_url, "https://github.com/kelvarin-app/kelvarin/releases/tag/v0.8.0");
  ASSERT_TRUE(final_release.setup_asset);
  EXPECT_EQ(final_release.setup_asset->name, "Kelvarin-Setup-0.8.0.exe") << "the portable zip before it is passed over";
  // This is 23 * 1024 * 1024 bytes, which the detail line shows as "23 MB".
  EXPECT_EQ(final_release.setup_asset->size, 24'117'248u);
  EXPECT_EQ(final_release.setup_asset->sha256, "3f0c5a1e9b7d2c84a6e1f0b9c3d5e7a2948b6c1d0e3f5a7b9c2d4e6f8a0b1c3d")
      << "upper-case digest digits are lower-cased";

  const ReleaseInfo& candidate = releases[2];
  EXPECT_EQ(candidate.name, "v0.8.0-rc1") << "an empty name gives the tag";
  EXPECT_TRUE(candidate.prerelease);
  ASSERT_TRUE(candidate.setup_asset) << "the installer outside the repository's downloads is passed over";
  EXPECT_EQ(candidate.setup_asset->name, "kelvarin-setup-0.8.0-rc1.EXE");
  EXPECT_FALSE(candidate.setup_asset->sha256) << "an MD5 digest is no SHA-256";
  // Zero stands for an unknown size, and the detail line then leaves the size out.
  EXPECT_EQ(candidate.setup_asset->size, 0u);

  EXPECT_FALSE(releases[3].setup_asset) << "setup.zip is no setup program";
}

// An installer is taken only if both its name and its address pass. The name must contain "setup",
// end in ".exe" in any letter case, and have no leading dot, backslash or drive colon. The address
// must be https, within the downloads of this very repository, and without dot segments, whether
// plain or percent-encoded.
TEST(UpdateRelease, InstallerNameAndAddressRules) {
  const std::string prefix = "https://github.com/kelvarin-app/kelvarin/releases/download/v1/";
  const struct {
    const char* name;
    std::string url;
    bool taken;
  } cases[] = {
      {"Kelvarin-Setup.EXE", prefix + "Kelvarin-Setup.EXE", true},
      {"setup.zip", prefix + "setup.zip", false},
      {"app.exe", prefix + "app.exe", false},
      {".setup.exe", prefix + ".setup.exe", false},
      {"..\\setup.exe", prefix + "setup.exe", false},
      {"C:setup.exe", prefix + "setup.exe", false},
      {"setup.exe", "https://github.com/kelvarin-app/kelvarin-evil/releases/download/v1/setup.exe", false},
      {"setup.exe", "http://github.com/kelvarin-app/kelvarin/releases/download/v1/setup.exe", false},
      // The prefix alone once let these through to another repository's files.
      {"setup.exe", prefix + "../../../../evil/x/releases/download/v1/setup.exe", false},
      {"setup.exe", prefix + "%2e%2E/%2E%2e/setup.exe", false},
      {"setup.exe", prefix + "..%2fsetup.exe", false},
  };
  for (const auto& c : cases) {
    // The parentheses are needed: c.name and " at " are both plain character pointers, which
    // cannot be added, so the std::string has to be formed first.
    SCOPED_TRACE(c.name + (" at " + c.url));
    // The extra pair of braces makes "assets" an array that holds one object.
    nlohmann::json release{{"tag_name", "v1"}, {"assets", {{{"name", c.name}, {"browser_download_url", c.url}}}}};
    auto doc = JsonDocument::parse(release.dump());
    auto info = read_release_info(doc->root(), kReleaseRepository, true);
    // An installer that is passed over does not cost the release itself: it is still read, just
    // without a setup_asset.
    ASSERT_TRUE(info);
    EXPECT_EQ(info->setup_asset.has_value(), c.taken);
    // Only where a setup program can run.
    EXPECT_FALSE(read_release_info(doc->root(), kReleaseRepository, false)->setup_asset);
  }
  // A tag that is a number and an entry that is a bare string both give no release.
  auto not_a_release = JsonDocument::parse(R"([{"tag_name": 7}, "v1"])");
  for (JsonView r : not_a_release->root().elements()) EXPECT_FALSE(read_release_info(r));
}

// A release's html_url went to the browser whatever it named: only a page under the program's own
// releases opens, anything else opens the releases page.
TEST(UpdateRelease, OnlyPagesOfTheProgramsReleasesOpen) {
  const std::string releases = "https://github.com/kelvarin-app/kelvarin/releases";
  // An address is kept only if it lies below the releases page. Another host, a repository whose
  // name merely starts the same, dot segments and another scheme all fall back to that page, as
  // does an empty address.
  const struct {
    std::string html_url;
    std::string opened;
  } cases[] = {
      {releases + "/tag/v0.8.0", releases + "/tag/v0.8.0"},
      {"", releases},
      {releases, releases},
      {"https://evil.example/kelvarin-app/kelvarin/releases/tag/v0.8.0", releases},
      {"https://github.com/kelvarin-app/kelvarin-evil/releases/tag/v1", releases},
      {"https://github.com/kelvarin-app/kelvarin/releases/../../../evil", releases},
      {"https://github.com/kelvarin-app/kelvarin/releases/%2e%2e/%2e%2e/evil", releases},
      {"javascript:alert(1)", releases},
  };
  for (const auto& c : cases) {
    ReleaseInfo r;
    r.html_url = c.html_url;
    EXPECT_EQ(release_page_to_open(r), c.opened) << c.html_url;
  }
}

// A section is dropped when its level-two heading is exactly "Download", in any letter case and
// with any spaces around it. It runs to the next level-two heading, so headings of level one or
// three inside it go too, and so do blank lines. "##Download" without a space is plain text and
// stays.
TEST(UpdateNotes, DownloadSectionsLeftOut) {
  const struct {
    const char* body;
    const char* shown;
  } cases[] = {
      {"## New\n- a\n## Download\nget it\n\nhere\n## Fixes\n- b", "## New\n- a\n## Fixes\n- b"},
      {"## DOWNLOAD\nx\n## Fixes\ny", "## Fixes\ny"},
      {"##   Download   \nx\n## Fixes\ny", "## Fixes\ny"},
      {"## ## download\nx\n## Fixes\ny", "## ## download\nx\n## Fixes\ny"},
      {"## Download\nx\n## Download\ny\n## Fixes\nz", "## Fixes\nz"},
      {"### Download\nkept\n## Fixes\ny", "### Download\nkept\n## Fixes\ny"},
      {"## Download\nx\n# Title\n### Sub\ny", ""},
      {"## Downloads\nkept", "## Downloads\nkept"},
      {"##Download\nkept", "##Download\nkept"},
      {"\n\n  text  \n\n", "text"},
  };
  for (const auto& c : cases) EXPECT_EQ(ui::release_notes_text(c.body), c.shown) << c.body;

  // CR LF line ends read as LF.
  EXPECT_EQ(ui::release_notes_text("## New\r\n- a\r\n## Download\r\nx\r\n## Fixes\r\n- b\r\n"),
            ui::release_notes_text("## New\n- a\n## Download\nx\n## Fixes\n- b\n"));
  // The recorded release: its Download section, with the level-three heading inside it, is gone.
  const std::string notes = ui::release_notes_text(recorded_releases()[1].body);
  EXPECT_EQ(notes.find("Pick"), std::string::npos);
  EXPECT_EQ(notes.find("Checksums"), std::string::npos);
  // rfind with position 0 can only match at the start, so this tests what the notes begin with.
  EXPECT_EQ(notes.rfind("## What's new\n\n- Tabs", 0), 0u);
  EXPECT_NE(notes.find("## Fixes\n\n- Sign-in"), std::string::npos);
  EXPECT_EQ(notes.find('\r'), std::string::npos);
}

TEST(UpdateNotes, LongNotesCutAtALineBreak) {
  std::string body;
  for (int i = 0; i < 100; ++i) body += "line " + std::to_string(i) + " of the notes\n";  // about 2000 characters
  const std::string shown = ui::release_notes_text(body);
  // The ending takes five bytes: two line breaks and the three UTF-8 bytes of "…". The check also
  // keeps the subtraction below from wrapping around.
  ASSERT_GE(shown.size(), 5u);
  EXPECT_EQ(shown.substr(shown.size() - 5), "\n\n…");
  const std::string kept = shown.substr(0, shown.size() - 5);
  EXPECT_LE(kept.size(), 1400u);
  // The kept text plus a line break must be a prefix of the body, which fails if the cut falls
  // inside a line.
  EXPECT_EQ(body.rfind(kept + "\n", 0), 0u) << "cut at the last line break";

  // Characters, not bytes, are counted: 1400 two-byte letters stay whole, 1401 are cut.
  std::string letters;
  // Gives 2800 bytes for 1400 characters, so a limit counted in bytes would cut this text in half.
  for (int i = 0; i < 1400; ++i) letters += "é";
  EXPECT_EQ(ui::release_notes_text(letters), letters);
  EXPECT_EQ(ui::release_notes_text(letters + "é"), letters + "\n\n…") << "no line break: cut at 1400";
}

TEST(UpdateTexts, VersionDetailProgressAndGlow) {
  // Outer spaces, repeated leading "Kelvarin" and leading small "v" letters are stripped: "  vv2
  // " becomes "2". A capital "V" stays, and a name with nothing else gives an empty version.
  // Characters that control text direction are removed wherever they stand.
  const struct {
    const char* name;
    const char* version;
  } names[] = {{"v0.8.0", "0.8.0"},
               {"Kelvarin v0.8.0", "0.8.0"},
               {"KelvarinKelvarin 1.0", "1.0"},
               {"  vv2  ", "2"},
               {"V1.0", "V1.0"},
               {"Kelvarin", ""},
               // Regression: an override in the name turned it around ("Kelvarin 99 exe.png").
               {"Kelvarin \u202Egnp.exe 99", "gnp.exe 99"},
               {"\u2067Kelvarin v1.0\u2069", "1.0"}};
  for (const auto& n : names) EXPECT_EQ(ui::release_version_text(n.name), n.version) << n.name;

  ReleaseInfo release;
  // The running version is spelled out in these expected texts, so they have to change together
  // with it.
  EXPECT_EQ(ui::release_detail_line(release), "You have 0.7.3-alpha");
  release.prerelease = true;
  release.setup_asset = SetupAsset{"setup.exe", "u", std::nullopt, 24'117'248};
  EXPECT_EQ(ui::release_detail_line(release), "You have 0.7.3-alpha, Pre-release, 23 MB");
  release.setup_asset->size = 0;
  EXPECT_EQ(ui::release_detail_line(release), "You have 0.7.3-alpha, Pre-release");

  // The bar never looks empty: its fill is kept between 0.02 and 1.0, while the percentage still
  // reads 0%. Not-a-number counts as no progress. At 0.9995 the percentage rounds to 100% and the
  // label turns to "Installing…", but the fill keeps its exact value.
  const struct {
    float progress;
    const char* label;
    const char* percent;
    double fill;
  } steps[] = {
      {0.5f, "Downloading…", "50%", 0.5},  {0.9995f, "Installing…", "100%", 0.9995},
      {0.0f, "Downloading…", "0%", 0.02},  {1.7f, "Installing…", "100%", 1.0},
      {-1.0f, "Downloading…", "0%", 0.02}, {std::numeric_limits<float>::quiet_NaN(), "Downloading…", "0%", 0.02},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.progress);
    auto p = ui::update_progress(s.progress);
    EXPECT_EQ(p.label, s.label);
    EXPECT_EQ(p.percent, s.percent);
    // Compared with a tolerance because the steps are floats: 0.9995f widened to double is not
    // exactly 0.9995.
    EXPECT_NEAR(p.fill, s.fill, 1e-6);
  }

  // This accent has a fixed pair of colours, whereas the one below gets its pair from shift_hsl.
  // 0x3DA5FE is one step off 0x3EA6FF in each channel, so that is its nearest preset.
  EXPECT_EQ(ui::update_glow_colours(0xF0307E), (std::pair<uint32_t, uint32_t>{0xFF5A5F, 0x7A3CF5}));
  // A custom accent takes its nearest preset's colours.
  EXPECT_EQ(ui::update_glow_colours(0x3DA5FE), ui::update_glow_colours(0x3EA6FF));
  EXPECT_EQ(ui::update_glow_colours(0x3EA6FF).first, ui::shift_hsl(0x3EA6FF, -12, 1.0, 1.18));
  EXPECT_EQ(ui::update_glow_colours(0x3EA6FF).second, ui::shift_hsl(0x3EA6FF, 32, 0.95, 0.72));
}

class UpdateDialogTest : public DialogsTest {
 protected:
  // Shared by the functions under test: they read the available release from it, and the installer
  // callback moves it on.
  ui::UpdateStatus status;

  // Gives the recorded v0.8.0, with its installer taken out on request to force the way through
  // the browser.
  ReleaseInfo release(bool with_installer) {
    ReleaseInfo r = recorded_releases()[1];
    if (!with_installer) r.setup_asset.reset();
    // recorded_releases switches to GitHub's own hosts only while it parses. The page is therefore
    // rebuilt for the hosts in force now, so that it counts as one of the program's releases when
    // it is opened.
    r.html_url = releases_page_url(kReleaseRepository) + "/tag/v0.8.0";  // on the test's web host
    return r;
  }
};

// Three scenarios run in turn on the same status, dialogs and cx, so each one sets the state and
// opens the dialog anew.
TEST_F(UpdateDialogTest, SkipLaterAndInstall) {
  status.set(UpdateAvailable{release(true)});
  dialogs.open(ui::UpdateDialog{});
  ui::skip_update_version(status, *db, dialogs);
  EXPECT_EQ(db->kv_get("update_skip"), "v0.8.0");
  EXPECT_EQ(dialogs.kind(), DialogKind::None);

  // Skipping while nothing is available writes nothing.
  EXPECT_TRUE(db->kv_set("update_skip", ""));
  status.set(UpdateUpToDate{});
  dialogs.open(ui::UpdateDialog{});
  ui::skip_update_version(status, *db, dialogs);
  // The key was blanked beforehand, so a tag left from the first skip cannot hide a new write.
  EXPECT_EQ(db->kv_get("update_skip"), "");
  EXPECT_FALSE(ui::shown_release(status.state()));

  // With an installer and the updater: the dialog stays and follows the download.
  std::vector<std::string> installed;
  // Plays the updater: it notes the tag and moves the status to downloading within the call, which
  // is what makes the second start below do nothing.
  status.set_installer([&](const ReleaseInfo& r) {
    installed.push_back(r.tag);
    status.set(UpdateDownloading{r, 0});
  });
  status.set(UpdateAvailable{release(true)});
  dialogs.open(ui::UpdateDialog{});
  ASSERT_TRUE(ui::installs_in_place(status, release(true)));
  ui::start_update_install(status, dialogs, cx);
  EXPECT_EQ(installed, (std::vector<std::string>{"v0.8.0"}));
  EXPECT_EQ(dialogs.kind(), DialogKind::Update);
  // The release must still be found while downloading, since the open dialog goes on showing it.
  ASSERT_TRUE(ui::shown_release(status.state()));
  EXPECT_TRUE(cx.opened.empty());
  ui::start_update_install(status, dialogs, cx);  // while downloading: nothing more
  EXPECT_EQ(installed.size(), 1u);

  // Without an installer: the dialog closes and the release page opens through the link opener.
  status.set(UpdateAvailable{release(false)});
  // The installer callback is still set here, so the missing setup_asset alone decides against
  // installing in place.
  EXPECT_FALSE(ui::installs_in_place(status, release(false)));
  ui::start_update_install(status, dialogs, cx);
  EXPECT_EQ(dialogs.kind(), DialogKind::None);
  // Nothing was opened before this point, so the full comparison also proves that the page opened
  // only once.
  EXPECT_EQ(cx.opened, (std::vector<std::string>{release(false).html_url}));
}

}  // namespace
}  // namespace kelvarin::test
