// The device sign-in from the shell's root view down to the fake OAuth server: the shell with the
// program's task context (thread worker, the kit's executor and toasts), its root view with the
// dialog layer, the code shown, the approval, and the dialog gone.
#include "DialogsTestSupport.h"

#include "StubPages.h"
#include "UiHarness.h"
#include "ui/dialogs/UpdateFlow.h"
#include "ui/kit/Toasts.h"
#include "ui/kit/UiApp.h"
#include "ui/shell/AppShell.h"
#include "ui/tasks/AppTaskContext.h"

#include <atomic>

namespace kelvarin::test {
namespace {

using namespace std::chrono_literals;

class ShellSignInTest : public AccountsTest {};

TEST_F(ShellSignInTest, DeviceSignInFromTheRootView) {
  UiHarness h;
  h.use_store(*db);
  h.use_settings(settings_scope->holder());
  auth::TokenStoreAccount account;
  h.context().set_account(&account);
  std::atomic<int> progress_reloads{0};
  // The program's account calls, over the accounts tests' fake server.
  const ui::SharedJobs jobs = ui::program_shared_jobs(*db, settings_scope->holder());
  h.context().set_shared_jobs(&jobs);
  ui::AppTaskContext tasks(h.kit(), thread_worker(), h.clock(), jobs, {{}, [&](ProgressMap) { ++progress_reloads; }});
  ui::UpdateStatus update_status;
  ui::UpdateFlow updates(tasks, update_status, *db, {});
  h.context().set_part<ui::UpdateFlow>(&updates);
  ui::PageFactory pages = test::stub_pages();
  ui::AppShell::Deps deps;
  deps.tasks = &tasks;
  deps.pages = &pages;
  deps.ui = &h.context();
  deps.worker = &thread_worker();
  auto shell = std::make_unique<ui::AppShell>("", std::move(deps));

  server.on("POST", "/o/oauth2/device/code",
            json({{"device_code", "d"},
                  {"user_code", "WXYZ-1234"},
                  {"verification_url", "https://www.google.com/device"},
                  {"interval", 3},
                  {"expires_in", 1800}}));
  server.on("POST", "/o/oauth2/token", json({{"access_token", "at"}, {"refresh_token", "rt"}, {"expires_in", 3600}}));
  server.on("POST", "/youtubei/v1/account/accounts_list", json({{"accountName", {{"simpleText", "Jane Doe"}}}}));
  server.on("POST", "/youtubei/v1/browse", [](const FakeRequest& r) {
    if (body_of(r)["browseId"] == "FEsubscriptions") return json(subscriptions_page({"UCaaaaaaaaaaaaaaaaaaaaaa"}));
    return json(tv_page({}));
  });

  ASSERT_TRUE(
      h.load("ShellRoot", {{"width", 1100}, {"height", 720}, {"dialogLayerSource", ui::module_url("DialogLayer")}}));
  shell->attach_window(&h.window());
  shell->start_device_sign_in();
  ASSERT_TRUE(h.run_until([&] {
    QQuickItem* code = h.find("si-code");
    return code && code->isVisible();
  }));
  auto* dialog = h.find("dialog");
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(h.run_until([&] { return h.find("dialog-in")->property("progress").toDouble() >= 1.0; }));
  h.screenshot("shell-device-sign-in");

  h.advance(3000ms);  // the first poll, answered with the tokens
  auto toasts = [&] {
    std::vector<std::string> out;
    for (const auto& t : h.kit().toasts()->list().list()) out.push_back(t.message);
    return out;
  };
  ASSERT_TRUE(h.run_until([&] { return toasts().size() == 2 && progress_reloads == 1; }));
  EXPECT_EQ(toasts(), (std::vector<std::string>{"Signed in as Jane Doe", "Added 1 subscription from your account"}));
  EXPECT_EQ(shell->dialogs().kind(), ui::DialogKind::None);
  EXPECT_FALSE(h.find("dialog-backdrop")->isVisible());
  EXPECT_TRUE(auth::device_signed_in());

  // Escape drops the open dialog without running its action, also from inside the prompt's field.
  bool created = false;
  shell->open_dialog(ui::make_prompt("New playlist", "Playlist name", [&](std::string) { created = true; }));
  ASSERT_TRUE(h.run_until([&] {
    QQuickItem* input = h.find("dlg-input");
    return input && input->hasActiveFocus();
  }));
  h.key(Qt::Key_A);
  h.key(Qt::Key_Escape);
  EXPECT_EQ(shell->dialogs().kind(), ui::DialogKind::None);
  EXPECT_FALSE(created);
  h.root()->setParentItem(nullptr);
  shell.reset();
}

}  // namespace
}  // namespace kelvarin::test
