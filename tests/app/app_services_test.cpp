// The composition root: the services built once over a data folder, loaded at once, and installed as
// the process's own while they live.
#include "api/accounts/AccountsContext.h"
#include "api/http/Http.h"
#include "api/streams/StreamResolver.h"
#include "app/AppServices.h"
#include "player/proxy/StreamProxy.h"
#include "settings/SettingsHolder.h"
#include "store/Store.h"

#include "TempDir.h"
#include "settings/Settings.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdlib>

namespace kelvarin {
namespace {

// Each test runs in its own process, so the data folder can be chosen before its first use.
TEST(AppServices, LoadFromAndSaveToTheDataFolder) {
  test::TempDir dir;
  ASSERT_EQ(::setenv("KELVARIN_DATA_DIR", dir.path().c_str(), 1), 0);
  dir.write("settings.json", R"({"theme":"light","default_quality":900})");

  auto services = app::AppServices::start().value();
  EXPECT_EQ(services->data_dir(), dir.path());
  EXPECT_EQ(services->settings_file(), dir.path() / "settings.json");
  EXPECT_EQ(current_settings()->theme, "light");
  EXPECT_EQ(current_settings()->default_quality, 720u);
  update_settings(services->settings(), [](Settings& s) { s.accent = 0xAB47BC; });
  EXPECT_NE(test::read_text(dir / "settings.json").find("\"accent\": 11225020,"), std::string::npos);
  auto row = services->store().read_settings_row();
  ASSERT_TRUE(row.has_value());
  EXPECT_NE(row->find("\"accent\":11225020,"), std::string::npos);
  EXPECT_NE(row->find("\"default_quality\":720,"), std::string::npos);
  EXPECT_EQ(services->store().kv_get("settings"), std::nullopt) << "the row is not a string literal";
}

TEST(AppServices, ThePiecesAreTheProcesssOwnWhileTheyLive) {
  test::TempDir dir;
  ManualClock clock{1'700'000'000};
  const std::string leftover = fmt::format("yt-dlp-cookies-{}-4.txt", 4'194'304);  // a pid no kernel hands out
  dir.write(leftover, "x");
  dir.write("settings.json", R"({"theme":"light"})");
  SettingsHolder* before = installed<SettingsHolder>();
  {
    app::AppOptions options;
    options.data_dir = dir.path();
    options.clock = &clock;
    options.endpoints = endpoints_at("http://127.0.0.1:9");
    auto services = app::AppServices::start(std::move(options)).value();
    EXPECT_EQ(services->store().path(), dir / "kelvarin.db");
    EXPECT_EQ(&services->clock(), &clock);
    EXPECT_EQ(&auth::accounts_store(), &services->store()) << "the sign-ins work over the root's store";
    EXPECT_EQ(&auth::accounts_settings(), &services->settings());
    EXPECT_EQ(&settings_holder(), &services->settings());
    EXPECT_EQ(services->settings().current()->theme, "light") << "loaded before any read";
    EXPECT_EQ(services->endpoints()->web_origin, "http://127.0.0.1:9");
    EXPECT_EQ(endpoints()->web_origin, "http://127.0.0.1:9");
    EXPECT_FALSE(std::filesystem::exists(dir / leftover)) << "a crashed run's cookie file is removed";
  }
  EXPECT_EQ(installed<SettingsHolder>(), before);
  EXPECT_EQ(endpoints()->web_origin, Endpoints().web_origin);
}

// The store records as the root's settings say, even while another holder is the process's.
TEST(AppServices, TheStoreObeysTheRootsSettings) {
  test::TempDir dir;
  app::AppOptions options;
  options.data_dir = dir.path();
  auto services = app::AppServices::start(std::move(options)).value();
  ASSERT_TRUE(services->settings().update([](Settings& s) { s.history_enabled = false; }));
  ScopedSettings process(default_settings());
  ASSERT_TRUE(current_settings()->history_enabled);
  VideoItem video;
  video.id = "dQw4w9WgXcQ";
  video.title = "Video";
  EXPECT_TRUE(services->store().record_history(video));
  EXPECT_TRUE(services->store().list_history("", 10).value().empty());
  ASSERT_TRUE(services->settings().update([](Settings& s) { s.history_enabled = true; }));
  EXPECT_TRUE(services->store().record_history(video));
  EXPECT_EQ(services->store().list_history("", 10).value().size(), 1u);
}

// The shared HTTP agent takes the proxy and the IPv4 switch of the root's settings as they change,
// even while another holder is the process's, and the previous ones come back after the root.
TEST(AppServices, TheSharedAgentFollowsTheRootsSettings) {
  test::TempDir dir;
  const HttpNetwork before = shared_http_network();
  {
    app::AppOptions options;
    options.data_dir = dir.path();
    auto services = app::AppServices::start(std::move(options)).value();
    ScopedSettings process(default_settings());
    ASSERT_TRUE(services->settings().update([](Settings& s) {
      s.proxy = "http://127.0.0.1:9";
      s.ipv4_only = false;
    }));
    EXPECT_EQ(services->http()->config().proxy, "http://127.0.0.1:9");
    EXPECT_FALSE(services->http()->config().ipv4_only);
    ASSERT_TRUE(services->settings().update([](Settings& s) { s.theme = "light"; }));
    EXPECT_EQ(http_shared_agent()->config().proxy, "http://127.0.0.1:9") << "other keys change nothing";
    ASSERT_TRUE(services->settings().update([](Settings& s) { s.proxy = ""; }));
    EXPECT_EQ(http_shared_agent()->config().proxy, "");
  }
  EXPECT_EQ(shared_http_network(), before);
}

// The endpoints switch used to be saved into the settings: with it set, the SponsorBlock server
// written to settings.json was that run's origin, and it stayed after every later start.
TEST(AppServices, HostsReplacedForOneRunAreNeverSaved) {
  test::TempDir dir;
  const std::string origin = "http://127.0.0.1:9";
  auto start = [&](std::optional<Endpoints> hosts) {
    app::AppOptions options;
    options.data_dir = dir.path();
    options.endpoints = std::move(hosts);
    return app::AppServices::start(std::move(options)).value();
  };
  {
    auto services = start(endpoints_at(origin));
    EXPECT_EQ(sponsorblock_server_of(*current_settings()), origin) << "requests of this run go to its origin";
    update_settings(services->settings(),
                    [](Settings& s) { s.accent = 0xAB47BC; });  // any change saves the whole record
  }
  {
    auto services = start(std::nullopt);
    EXPECT_EQ(current_settings()->sponsorblock_server, "https://sponsor.ajay.app");
    EXPECT_EQ(sponsorblock_server_of(*current_settings()), "https://sponsor.ajay.app");
    EXPECT_NE(
        services->store().read_settings_row().value_or("").find(R"("sponsorblock_server":"https://sponsor.ajay.app")"),
        std::string::npos);
  }
  const std::string file = test::read_text(dir / "settings.json");
  EXPECT_NE(file.find(R"("sponsorblock_server": "https://sponsor.ajay.app")"), std::string::npos) << file;
  EXPECT_EQ(file.find(origin), std::string::npos) << file;

  // A server of the user's own is used as it is, switch or not.
  Settings own = default_settings();
  own.sponsorblock_server = "https://sb.example.org";
  ScopedEndpoints hosts(endpoints_at(origin));
  EXPECT_EQ(sponsorblock_server_of(own), "https://sb.example.org");
}

TEST(AppServices, AStoreThatCannotOpenFailsTheStart) {
  test::TempDir dir;
  app::AppOptions options;
  options.data_dir = dir.write("not-a-folder", "x");
  auto started = app::AppServices::start(std::move(options));
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error().to_string().rfind("open db: ", 0), 0u) << started.error().to_string();
  EXPECT_EQ(installed<SettingsHolder>(), nullptr);
}

// Start-up has the services built on a thread of their own while its own thread goes on: the data
// folder is known at once, the services (or the failure) once taken (which begins them if need be),
// and only once.
TEST(StartingServices, BuildAsideAndAreTakenOnce) {
  test::TempDir dir;
  dir.write("settings.json", R"({"theme":"light"})");
  {
    app::AppOptions options;
    options.data_dir = dir.path();
    app::StartingServices starting(std::move(options));
    EXPECT_EQ(starting.data_dir(), dir.path());
    starting.begin();
    starting.begin();  // once
    auto services = starting.take();
    ASSERT_TRUE(services.ok()) << services.error().to_string();
    EXPECT_EQ(&auth::accounts_store(), &(*services)->store());
    EXPECT_EQ(current_settings()->theme, "light");
    EXPECT_FALSE(starting.take().ok()) << "a second take";
  }
  EXPECT_EQ(installed<SettingsHolder>(), nullptr) << "taken services go when their owner lets them go";

  app::AppOptions broken;
  broken.data_dir = dir.write("not-a-folder", "x");
  app::StartingServices failing(std::move(broken));
  auto started = failing.take();
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error().to_string().rfind("open db: ", 0), 0u) << started.error().to_string();

  // Begun but never taken: the holder waits for the thread and the services go with it.
  {
    app::AppOptions options;
    options.data_dir = dir.path();
    app::StartingServices untaken(std::move(options));
    untaken.begin();
  }
  EXPECT_EQ(installed<SettingsHolder>(), nullptr);
}

}  // namespace
}  // namespace kelvarin
