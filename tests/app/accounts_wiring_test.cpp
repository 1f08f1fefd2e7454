// The sign-ins as the rest of the program reaches them: the InnerTube jobs' signed-in functions and
// stream resolution's signed-in yt-dlp retry.
#include "AccountsTestSupport.h"
#include "TvTestSupport.h"
#include "model/JsonView.h"

#include "api/innertube/SignedIn.h"
#include "api/streams/StreamResolver.h"
#include "app/AccountsWiring.h"
#include "downloads/ToolLocation.h"
#include "settings/Settings.h"
#include "settings/SettingsHolder.h"

namespace kelvarin::test {
namespace {

class AccountsWiringTest : public AccountsTest {
 protected:
  // The services are installed after the base fixture is ready and removed before it is taken
  // down, so they are never installed without the accounts state they work on.
  void SetUp() override {
    AccountsTest::SetUp();
    services_scope.emplace(app::accounts_signed_in_services());
  }
  void TearDown() override {
    services_scope.reset();
    AccountsTest::TearDown();
  }
  // Optional so that its lifetime is tied to SetUp and TearDown; as a plain member it would
  // outlive the base TearDown.
  std::optional<ScopedSignedInServices> services_scope;
};

TEST_F(AccountsWiringTest, SignedInFunctionsFollowTheSignIns) {
  // Fetched once, before any sign-in, and used again after both: the functions must look up the
  // sign-in state at each call.
  auto services = signed_in_services();
  EXPECT_FALSE(services->browser_session_connected());
  EXPECT_FALSE(services->device_signed_in());
  EXPECT_EQ(services->tv_browse_continuation("t").error().to_string(), "not signed in");
  EXPECT_EQ(services->web_home_feed_continuation("t").error().to_string(), "browser sign-in not connected");

  connect_web();
  sign_in_device();
  EXPECT_TRUE(services->browser_session_connected());
  EXPECT_TRUE(services->device_signed_in());
  // Three tiles with two different ids must come back as two items, as the repeated v1 is dropped.
  // The playlist call and the signed post below use this same answer.
  server.on("POST", "/youtubei/v1/browse", json(tv_page({tile({"v1"}), tile({"v1"}), tile({"v2"})}, "more")));
  auto page = services->tv_browse_continuation("t");
  ASSERT_TRUE(page.ok()) << page.error().to_string();
  EXPECT_EQ(page->items.size(), 2u);
  EXPECT_EQ(page->continuation, "more");
  auto playlist = services->tv_browse_playlist("WL");
  ASSERT_TRUE(playlist.ok());
  EXPECT_EQ(playlist->playlist.id, "WL");
  auto signed_post = services->innertube_post_signed_in("browse", nlohmann::ordered_json::object());
  ASSERT_TRUE(signed_post.ok());
  // Looks at the latest request, so it has to follow the signed post directly.
  EXPECT_TRUE(server.requests().back().has_header("Cookie"));
}

TEST_F(AccountsWiringTest, StreamResolutionGetsTheCookieFileAndOwnsIt) {
  SettingsHolder settings(default_settings());
  ToolLocator tools(ToolPlaces{dir.path(), std::nullopt});
  auto backends = app::program_stream_backends(settings, tools);
  EXPECT_FALSE(backends.write_cookie_file()) << "no session, no file";
  EXPECT_FALSE(backends.device_signed_in());

  connect_web();
  sign_in_device();
  auto file = backends.write_cookie_file();
  ASSERT_TRUE(file);
  EXPECT_EQ(file->parent_path(), dir.path());
  EXPECT_TRUE(std::filesystem::exists(*file)) << "handed over, not deleted";
  EXPECT_NE(read_text(*file).find("\tSAPISID\tsapisid-value/A\n"), std::string::npos);
  std::filesystem::remove(*file);
  EXPECT_TRUE(backends.device_signed_in());
}

// Regression: stream resolution ran yt-dlp only through the download folder's lookup; the program's
// backends must hand it the lookup, which honours the ytdlp_path setting. The path, the proxy and
// the IPv4 switch are those of the holder the backends were given, not the process's settings.
TEST_F(AccountsWiringTest, StreamResolutionRunsTheYtdlpTheLookupFinds) {
  const auto log = dir.path() / "args.log";
  auto script = dir.write("stand-in-yt-dlp", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + log.string() +
                                                 "'\necho '{\"id\":\"abcdefghijk\",\"title\":\"From the stand-in\","
                                                 "\"formats\":[]}'\n");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  Settings s = default_settings();
  s.ytdlp_path = script.string();
  s.proxy = "http://127.0.0.1:9";
  s.ipv4_only = true;
  SettingsHolder given(s);
  Settings process = default_settings();
  process.ipv4_only = false;
  use_settings(process);
  ToolLocator tools(ToolPlaces{dir.path(), std::nullopt});
  auto set = app::program_stream_backends(given, tools).ytdlp("abcdefghijk", std::nullopt);
  ASSERT_TRUE(set.ok()) << set.error().to_string();
  EXPECT_EQ(set->title, "From the stand-in");
  const std::string args = read_text(log);
  EXPECT_NE(args.find("--proxy\nhttp://127.0.0.1:9\n"), std::string::npos) << args;
  EXPECT_NE(args.find("--force-ipv4\n"), std::string::npos) << args;
}

// With no ytdlp_path setting the backends run the yt-dlp the lookup they were handed finds: the one
// installed in its data folder, not one of another data folder.
TEST_F(AccountsWiringTest, StreamResolutionFindsYtdlpThroughTheHandedLookup) {
  TempDir data;
  auto script = data.write("yt-dlp",
                           "#!/bin/sh\nif [ \"$1\" = --version ]; then echo 2026.03.01; exit 0; fi\n"
                           "echo '{\"id\":\"abcdefghijk\",\"title\":\"From the handed lookup\",\"formats\":[]}'\n");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  SettingsHolder given(default_settings());
  ToolLocator tools(ToolPlaces{data.path(), std::nullopt});
  auto set = app::program_stream_backends(given, tools).ytdlp("abcdefghijk", std::nullopt);
  ASSERT_TRUE(set.ok()) << set.error().to_string();
  EXPECT_EQ(set->title, "From the handed lookup");
}

// The player requests speak the language and region of the holder the backends were given.
TEST_F(AccountsWiringTest, PlayerRequestsSpeakTheGivenSettingsLocale) {
  Settings s = default_settings();
  s.language = "de";
  s.region = "AT";
  SettingsHolder given(s);
  server.on("POST", "/youtubei/v1/player", json({{"playabilityStatus", {{"status", "OK"}}}}));
  ToolLocator tools(ToolPlaces{dir.path(), std::nullopt});
  auto backends = app::program_stream_backends(given, tools);
  for (const auto& backend : {backends.android_vr, backends.ios, backends.visionos}) {
    server.clear_requests();
    (void)backend("abcdefghijk");
    const auto asked = server.requests_to("/youtubei/v1/player");
    ASSERT_FALSE(asked.empty());
    const auto client = nlohmann::json::parse(asked.front().body)["context"]["client"];
    EXPECT_EQ(client["hl"], "de");
    EXPECT_EQ(client["gl"], "AT");
  }
}

}  // namespace
}  // namespace kelvarin::test
