// The update check and installation over a fake GitHub on 127.0.0.1, on virtual time: the start-up
// check and its setting, one check at a time, the skipped release, the outcomes and their toasts;
// the installer downloaded, checked and started with its switches by a stand-in launcher, the
// failures that put the release back, and the guard that keeps a check or a second installation
// away from a running one.
#include "DeadPort.h"
#include "DialogsTestSupport.h"

#include "ReleaseServer.h"
#include "core/Endpoints.h"
#include "downloads/UpdateCheck.h"
#include "ui/dialogs/UpdateFlow.h"

#include <fstream>

namespace kelvarin::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kSetupName = "Kelvarin-Setup-0.8.0.exe";

class UpdateFlowTest : public DialogsTest {
 protected:
  ui::UpdateStatus status;
  int dialogs_opened = 0;
  int quits = 0;
  std::vector<platform::SpawnOptions> launched;
  std::optional<Error> launch_error;
  std::optional<ui::UpdateFlow> flow;
  // The stand-in installer: records its arguments, one a line.
  std::string installer = "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/../installer-args\"\n";

  void SetUp() override {
    DialogsTest::SetUp();
    ui::UpdateFlow::Hooks hooks = ui::program_update_hooks(dir.path());
    hooks.fetch = [] { return fetch_latest_release(true); };  // the Windows rule: setup programs count
    hooks.open_dialog = [this] {
      ++dialogs_opened;
      dialogs.open(ui::UpdateDialog{});
    };
    hooks.quit = [this] { ++quits; };
    hooks.check_updates = [] { return kelvarin::test::setting<bool>(settings_holder(), "check_updates"); };
    // Starts the downloaded stand-in through the shell, with the arguments it was given.
    hooks.launch = [this](const platform::SpawnOptions& options) -> Status {
      launched.push_back(options);
      if (launch_error) return *launch_error;
      platform::SpawnOptions run{.program = "/bin/sh"};
      run.args.push_back(options.program.string());
      run.args.insert(run.args.end(), options.args.begin(), options.args.end());
      auto ran = platform::run_process(run, 10s);
      if (!ran.ok()) return std::move(ran).error();
      return {};
    };
    flow.emplace(cx, status, *db, std::move(hooks));
  }
  void TearDown() override {
    cx.settle();
    flow.reset();
    DialogsTest::TearDown();
  }

  // The list of the program's releases: v0.8.0 with its setup program (digest as given).
  void publish(std::optional<std::string> digest = std::nullopt, std::string tag = "v0.8.0") {
    const std::string prefix = server.origin() + "/kelvarin-app/kelvarin/releases/download/" + tag + "/";
    server.on("GET", "/kelvarin-app/kelvarin/releases/download/" + tag + "/" + kSetupName,
              FakeResponse{200, installer, "application/octet-stream"});
    nlohmann::json list = nlohmann::json::array();
    list.push_back({{"tag_name", tag},
                    {"name", "Kelvarin " + tag},
                    {"html_url", server.origin() + "/kelvarin-app/kelvarin/releases/tag/" + tag},
                    {"assets",
                     {{{"name", kSetupName},
                       {"browser_download_url", prefix + kSetupName},
                       {"size", installer.size()},
                       {"digest", digest.value_or("sha256:" + sha256_hex(installer))}}}}});
    list.push_back({{"tag_name", "v0.7.0"}});
    server.on("GET", "/repos/kelvarin-app/kelvarin/releases", FakeResponse{200, list.dump()});
  }
  size_t checks_asked() { return server.requests_to("/repos/kelvarin-app/kelvarin/releases").size(); }
  const ReleaseInfo* available() {
    auto* a = std::get_if<UpdateAvailable>(&status.state());
    return a ? &a->release : nullptr;
  }
};

TEST_F(UpdateFlowTest, TheStartupCheckWaitsAndFollowsItsSetting) {
  publish();
  change_settings(R"({"check_updates": false})");
  flow->schedule_check();
  EXPECT_EQ(cx.timers_pending(), 0u);
  cx.advance(10s);
  EXPECT_EQ(checks_asked(), 0u) << "no request with the setting off";

  change_settings(R"({"check_updates": true})");
  flow->schedule_check();
  cx.advance(5900ms);
  EXPECT_EQ(checks_asked(), 0u);
  cx.advance(200ms);
  EXPECT_EQ(checks_asked(), 1u);
  ASSERT_TRUE(available());
  EXPECT_EQ(available()->tag, "v0.8.0");
  ASSERT_TRUE(available()->setup_asset);
  EXPECT_EQ(dialogs_opened, 1);
  EXPECT_EQ(dialogs.kind(), ui::DialogKind::Update);
  EXPECT_TRUE(cx.toasts.empty()) << "an automatic check says nothing";
}

TEST_F(UpdateFlowTest, ASkippedReleaseOpensNoDialogOnItsOwn) {
  publish();
  flow->check(false);
  cx.settle();
  ASSERT_EQ(dialogs_opened, 1);
  ui::skip_update_version(status, *db, dialogs);  // "Skip this version"
  EXPECT_EQ(db->kv_get("update_skip"), "v0.8.0");
  EXPECT_EQ(dialogs.kind(), ui::DialogKind::None);

  flow->check(false);
  cx.settle();
  EXPECT_TRUE(available()) << "still shown as available (the About section)";
  EXPECT_EQ(dialogs_opened, 1);
  flow->check(true);  // by hand: shown anyway
  cx.settle();
  EXPECT_EQ(dialogs_opened, 2);
}

TEST_F(UpdateFlowTest, AFailedCheckNamesGitHubAsTheServiceThatFailed) {
  // Regression: a release list that could not be fetched read "Couldn't reach YouTube".
  struct Case {
    int status;  // 0: nothing listens
    std::string message;
  } cases[] = {
      {503, "GitHub had a problem (HTTP 503). Try again."},
      {429, "GitHub is rate limiting requests. Try again in a minute."},
      {403, "GitHub rejected the request (HTTP 403)."},
      {0, "Couldn't reach GitHub. Check your connection."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    DeadPort dead;
    std::optional<ScopedEndpoints> nowhere;
    if (c.status == 0) nowhere.emplace(endpoints_at(dead.origin()));
    else server.on("GET", "/repos/kelvarin-app/kelvarin/releases", FakeResponse{c.status, "{}"});
    flow->check(true);
    cx.settle();
    ASSERT_TRUE(std::holds_alternative<UpdateFailed>(status.state()));
    EXPECT_EQ(std::get<UpdateFailed>(status.state()).message, c.message);
    EXPECT_EQ(cx.toasts.back(), "Could not check for updates: " + c.message);
  }
}

TEST_F(UpdateFlowTest, OutcomesOfManualAndAutomaticChecks) {
  server.on("GET", "/repos/kelvarin-app/kelvarin/releases", FakeResponse{200, R"([{"tag_name": "v0.7.3-alpha"}])"});
  flow->check(true);
  EXPECT_TRUE(std::holds_alternative<UpdateChecking>(status.state()));
  cx.settle();
  EXPECT_TRUE(std::holds_alternative<UpdateUpToDate>(status.state()));
  EXPECT_EQ(cx.toasts, (std::vector<std::string>{"Kelvarin 0.7.3-alpha is the latest version"}));

  server.on("GET", "/repos/kelvarin-app/kelvarin/releases", FakeResponse{200, R"({"message": "Not Found"})"});
  flow->check(true);
  cx.settle();
  ASSERT_TRUE(std::holds_alternative<UpdateFailed>(status.state()));
  EXPECT_EQ(std::get<UpdateFailed>(status.state()).message, "unexpected reply from GitHub");
  EXPECT_EQ(cx.toasts.back(), "Could not check for updates: unexpected reply from GitHub");

  cx.toasts.clear();
  flow->check(false);
  cx.settle();
  EXPECT_TRUE(std::holds_alternative<UpdateIdle>(status.state()));
  EXPECT_TRUE(cx.toasts.empty());
  EXPECT_EQ(dialogs_opened, 0);
}

TEST_F(UpdateFlowTest, OneCheckAtATime) {
  publish();
  ASSERT_TRUE(db->kv_set("update_skip", "v0.8.0"));
  flow->check(false);
  flow->check(true);  // while the automatic one runs: nothing
  EXPECT_TRUE(flow->checking());
  cx.settle();
  EXPECT_FALSE(flow->checking());
  EXPECT_EQ(checks_asked(), 1u);
  EXPECT_EQ(dialogs_opened, 0) << "it finished as the automatic check it was";
  EXPECT_TRUE(cx.toasts.empty());
}

TEST_F(UpdateFlowTest, TheInstallerIsCheckedStartedWithItsSwitchesAndTheProgramQuits) {
  publish();
  ASSERT_TRUE(db->kv_set("update_skip", "v0.6.0"));
  flow->check(true);
  cx.settle();
  ASSERT_TRUE(available());
  ASSERT_TRUE(ui::installs_in_place(status, *available()));
  ui::start_update_install(status, dialogs, cx);  // "Update now"
  ASSERT_TRUE(std::holds_alternative<UpdateDownloading>(status.state()));
  EXPECT_EQ(dialogs.kind(), ui::DialogKind::Update) << "the dialog follows the download";
  cx.advance(250ms);

  ASSERT_EQ(launched.size(), 1u);
  EXPECT_EQ(launched[0].program, dir / "update" / kSetupName);
  EXPECT_TRUE(launched[0].detached);
  EXPECT_EQ(read_text(dir / "installer-args"),
            "/SILENT\n/SUPPRESSMSGBOXES\n/NORESTART\n/CLOSEAPPLICATIONS\n/RESTARTAPPLICATIONS\n");
  EXPECT_EQ(db->kv_get("update_skip"), "") << "no release stays skipped";
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(cx.toasts, std::vector<std::string>{});
}

// After a failed start the state stayed "Downloading… 100%" with no way to try again: every failure
// puts the release back as available, after its toast.
TEST_F(UpdateFlowTest, AFailureMakesTheReleaseAvailableAgain) {
  publish("sha256:" + std::string(64, '0'));
  flow->check(true);
  cx.settle();
  ASSERT_TRUE(available());
  ui::install_update(status, cx);
  cx.advance(250ms);
  EXPECT_TRUE(available());
  EXPECT_FALSE(flow->installing());
  EXPECT_EQ(cx.toasts.back(), "Update failed: the download doesn't match the release's checksum");
  EXPECT_FALSE(fs::exists(dir / "update" / kSetupName));
  EXPECT_TRUE(launched.empty());

  publish();
  flow->check(true);
  cx.settle();
  ASSERT_TRUE(db->kv_set("update_skip", "v0.8.0"));
  launch_error = Error("start Kelvarin-Setup-0.8.0.exe", Error("Access is denied."));
  ui::install_update(status, cx);
  cx.advance(250ms);
  ASSERT_EQ(launched.size(), 1u);
  EXPECT_TRUE(available());
  EXPECT_EQ(cx.toasts.back(), "Could not start the installer: start Kelvarin-Setup-0.8.0.exe: Access is denied.");
  EXPECT_EQ(db->kv_get("update_skip"), "v0.8.0") << "kept when nothing started";
  EXPECT_EQ(quits, 0);

  launch_error.reset();
  ui::install_update(status, cx);  // the user tries again
  cx.advance(250ms);
  EXPECT_EQ(launched.size(), 2u);
  EXPECT_EQ(quits, 1);
}

// Regression: when no thread could be had for the download, the dialog showed the download at 0 %
// for ever. The installation fails at once and the release is offered again.
TEST_F(UpdateFlowTest, AnInstallationWithoutAThreadFailsAtOnce) {
  publish();
  flow->check(true);
  cx.settle();
  ASSERT_TRUE(available());
  cx.worker_of_jobs().refuse = true;
  ui::install_update(status, cx);
  cx.advance(250ms);
  EXPECT_TRUE(available());
  EXPECT_FALSE(flow->installing());
  EXPECT_EQ(cx.toasts.back(), "Update failed: worker thread could not start");
  EXPECT_TRUE(server.requests_to("/kelvarin-app/kelvarin/releases/download/v0.8.0/" + kSetupName).empty());
  cx.worker_of_jobs().refuse = false;
}

// A manual check during an installation set the state back to Available, and a second "Update now"
// then emptied the folder the first download was writing into: while an installation runs, a check
// leaves the state alone and a second installation is refused.
TEST_F(UpdateFlowTest, AnInstallationIsLeftAloneWhileItRuns) {
  publish();
  flow->check(true);
  cx.settle();
  const ReleaseInfo release = *available();
  // The setup program arrives slowly, so the installation is still running below.
  server.on("GET", "/kelvarin-app/kelvarin/releases/download/v0.8.0/" + kSetupName,
            FakeResponse{200, installer, "application/octet-stream", {}, 400ms});
  ui::install_update(status, cx);
  ASSERT_TRUE(flow->installing());
  flow->check(true);
  EXPECT_TRUE(std::holds_alternative<UpdateDownloading>(status.state()));
  EXPECT_EQ(checks_asked(), 1u);
  flow->install(release);  // a second installation of the same release
  cx.advance(250ms);
  EXPECT_EQ(server.requests_to("/kelvarin-app/kelvarin/releases/download/v0.8.0/" + kSetupName).size(), 1u);
  EXPECT_EQ(launched.size(), 1u);
  EXPECT_EQ(quits, 1);
}

}  // namespace
}  // namespace kelvarin::test
