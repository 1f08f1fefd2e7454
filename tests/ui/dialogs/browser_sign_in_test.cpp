// The browser sign-in dialog's tasks: the real Chromium of the accounts tests, started headless on
// a local page, and stand-in browsers for the paths that need none; the watch task's cancellation,
// newer attempts, and cookies.txt files picked from the dialog.
#include "DialogsTestSupport.h"

#include "api/web/WebSession.h"
#include "ui/tasks/BrowserSignIn.h"

#include <fmt/format.h>

#include <unistd.h>

namespace kelvarin::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using ui::BrowserSignIn;
using ui::DialogKind;

constexpr const char* kConnected = "Connected as Chromium Tester. What you watch now shows in your YouTube history.";

std::optional<fs::path> installed_chromium() {
  for (const char* candidate : {"/usr/bin/chromium", "/usr/bin/chromium-browser", "/usr/bin/google-chrome"})
    if (fs::exists(candidate)) return fs::path(candidate);
  return std::nullopt;
}

class BrowserSignInTest : public DialogsTest {
 protected:
  std::shared_ptr<BrowserSignIn> flow;
  std::vector<web::BrowserSignInOptions> runs;  // the options of each attempt, in order
  std::atomic<int> started{0};

  void SetUp() override {
    DialogsTest::SetUp();
    server.on("POST", "/youtubei/v1/account/account_menu",
              json({{"activeAccountHeaderRenderer", {{"accountName", {{"simpleText", "Chromium Tester"}}}}}}));
  }

  // The flow whose n-th attempt drives the browser with runs[n].
  void make_flow(std::optional<web::BrowserCandidate> found = web::BrowserCandidate{"Chromium", "/usr/bin/chromium"}) {
    ui::BrowserSignInJobs jobs = ui::program_shared_jobs(*db, settings_scope->holder()).browser_sign_in;
    jobs.find_browser = [found] { return found; };
    jobs.sign_in = [this](ui::CancelFlag flag) {
      const int n = started++;
      return web::browser_sign_in(*flag, runs.at(static_cast<size_t>(n)));
    };
    flow = BrowserSignIn::create(cx, dialogs, jobs);
  }

  // Chromium, headless, on a local page that sets the sign-in cookies only when `signs_in`.
  std::optional<web::BrowserSignInOptions> chromium(bool signs_in) {
    auto browser = installed_chromium();
    if (!browser) return std::nullopt;
    FakeResponse page = text("<html><body>sign in</body></html>", 200, "text/html");
    if (signs_in)
      page.headers = {{"Set-Cookie", "SAPISID=sap-123; Path=/"},
                      {"Set-Cookie", "SID=sid-456; Path=/"},
                      {"Set-Cookie", "LOGIN_INFO=AF:login; Path=/; HttpOnly"}};
    const std::string path = signs_in ? "/signin-page" : "/waiting-page";
    server.on("GET", path, page);
    web::BrowserSignInOptions o;
    o.browser = browser;
    o.page = server.origin() + path;
    o.extra_arguments = {"--headless=new",
                         "--disable-gpu",
                         "--no-first-run",
                         "--disable-background-networking",
                         "--disable-component-update",
                         "--disable-sync"};
    if (::geteuid() == 0) o.extra_arguments.push_back("--no-sandbox");
    o.poll_interval = 300ms;
    o.time_limit = 120'000ms;
    return o;
  }

  // A stand-in browser: a script that runs `then`.
  web::BrowserSignInOptions stand_in(const std::string& name, const std::string& then) {
    auto path = dir.write(name, "#!/bin/sh\n" + then + "\n");
    fs::permissions(path, fs::perms::owner_all);
    web::BrowserSignInOptions o;
    o.browser = path;
    o.poll_interval = 50ms;
    o.reply_timeout = 200ms;
    o.close_checks = 2;
    o.close_check_interval = 10ms;
    return o;
  }

  fs::path cookies_file(const std::string& name, bool signed_in) {
    std::string lines = "127.0.0.1\tFALSE\t/\tTRUE\t0\tPREF\tf6=4\n";
    if (signed_in) lines += "127.0.0.1\tFALSE\t/\tTRUE\t0\tSAPISID\ts\n127.0.0.1\tFALSE\t/\tTRUE\t0\tSID\tt\n";
    return dir.write(name, "# Netscape HTTP Cookie File\n" + lines);
  }
};

TEST_F(BrowserSignInTest, RealChromiumConnectsAndClosesOnlyItsOwnDialog) {
  for (bool replaced : {false, true}) {
    SCOPED_TRACE(replaced ? "another dialog replaced it" : "the sign-in dialog is open");
    auto options = chromium(true);
    if (!options) GTEST_SKIP() << "no Chromium-family browser installed";
    make_flow();
    cx.toasts.clear();
    cx.refreshes = 0;
    started = 0;
    runs = {*options};

    flow->start();
    EXPECT_EQ(dialogs.kind(), DialogKind::BrowserSignIn);
    EXPECT_EQ(flow->view(), BrowserSignIn::View::Waiting);
    EXPECT_EQ(flow->browser_word(), "Chromium");
    ASSERT_TRUE(flow->cancel_flag());
    if (replaced) dialogs.open(ui::ConfirmDialog{"Delete playlist?", "This cannot be undone.", "Delete", nullptr});
    cx.settle();  // the browser runs in real time; the watch task waits on the virtual clock

    EXPECT_EQ(dialogs.kind(), replaced ? DialogKind::Confirm : DialogKind::None);
    EXPECT_EQ(cx.toasts, (std::vector<std::string>{kConnected}));
    EXPECT_EQ(cx.refreshes, 1);
    EXPECT_FALSE(flow->cancel_flag()) << "the shell lets go of the flag";
    EXPECT_FALSE(flow->error());
    EXPECT_EQ(web::web_session_account(), "Chromium Tester");
    web::reset_web_session_for_tests();
  }
}

TEST_F(BrowserSignInTest, ClosingTheDialogEndsTheBrowserWithoutAnError) {
  auto options = chromium(false);
  if (!options) GTEST_SKIP() << "no Chromium-family browser installed";
  runs = {*options, stand_in("exits", "exit 0")};
  make_flow();
  flow->start();
  const ui::CancelFlag flag = flow->cancel_flag();
  dialogs.close();  // the backdrop, or Escape
  cx.advance(600ms, 1);
  EXPECT_FALSE(flag->load()) << "the first check comes 700 ms after the start";
  cx.advance(100ms, 1);
  EXPECT_TRUE(flag->load());
  cx.settle();  // the browser is closed and the attempt returns "cancelled"
  EXPECT_FALSE(flow->error()) << "a cancelled attempt shows nothing";
  EXPECT_FALSE(flow->cancel_flag());
  EXPECT_TRUE(cx.toasts.empty());

  // The next attempt starts from a clean dialog and shows its own failure.
  flow->start();
  EXPECT_EQ(flow->view(), BrowserSignIn::View::Waiting);
  cx.settle();
  EXPECT_EQ(flow->error(), "The browser was closed before sign-in finished.");
  EXPECT_EQ(dialogs.kind(), DialogKind::BrowserSignIn) << "the failed view stays open";
}

TEST_F(BrowserSignInTest, CancelButtonAndNewerAttempt) {
  runs = {stand_in("waits-1", "exec sleep 60"), stand_in("waits-2", "exec sleep 60"), stand_in("exits", "exit 0")};
  make_flow();
  flow->start();
  const ui::CancelFlag first = flow->cancel_flag();
  flow->start();  // "Try again" while the first browser is still open
  EXPECT_TRUE(first->load()) << "the older attempt's flag is raised at once";
  const ui::CancelFlag second = flow->cancel_flag();
  ASSERT_NE(first, second);
  EXPECT_EQ(flow->generation(), 2u);
  cx.settle(1);  // the first attempt's "cancelled" never reaches the shell
  EXPECT_EQ(flow->cancel_flag(), second);
  EXPECT_FALSE(flow->error());

  flow->cancel();  // "Cancel"
  EXPECT_TRUE(second->load());
  EXPECT_EQ(dialogs.kind(), DialogKind::None);
  cx.settle();
  EXPECT_FALSE(flow->error());

  flow->start();
  cx.settle();
  EXPECT_EQ(flow->error(), "The browser was closed before sign-in finished.");
  EXPECT_EQ(started, 3);
}

TEST_F(BrowserSignInTest, NoBrowserFoundStillOpensTheDialogAndShowsTheFailure) {
  runs = {stand_in("unused", "exit 0")};
  runs[0].browser = dir / "no-such-browser";
  make_flow(std::nullopt);
  flow->start();
  EXPECT_EQ(flow->browser_word(), "browser");
  EXPECT_FALSE(flow->browser_name());
  cx.settle();
  EXPECT_EQ(flow->view(), BrowserSignIn::View::Failed);
  ASSERT_TRUE(flow->error());
  EXPECT_EQ(flow->error()->rfind("couldn't start the browser: ", 0), 0u)
      << "the message with its causes: " << *flow->error();
}

TEST_F(BrowserSignInTest, CookiesFileFromTheDialog) {
  runs = {stand_in("waits", "exec sleep 60"), stand_in("waits-2", "exec sleep 60")};
  make_flow();
  flow->start();
  const ui::CancelFlag flag = flow->cancel_flag();

  // The picker cancelled: nothing changes, the browser attempt goes on.
  flow->cookies_file_chosen(std::nullopt);
  cx.settle(1);
  EXPECT_EQ(dialogs.kind(), DialogKind::BrowserSignIn);
  EXPECT_FALSE(flag->load());

  // Cookies of no signed-in session: the dialog closes, the browser is cancelled, the toast says why.
  flow->cookies_file_chosen(cookies_file("plain.txt", false));
  cx.settle();
  EXPECT_EQ(dialogs.kind(), DialogKind::None);
  EXPECT_TRUE(flag->load());
  EXPECT_FALSE(flow->cancel_flag());
  EXPECT_EQ(cx.toasts, (std::vector<std::string>{"These cookies aren't from a signed-in YouTube session."}));
  EXPECT_EQ(cx.refreshes, 1);
  EXPECT_FALSE(flow->error()) << "the cancelled browser attempt shows nothing";

  // A good file imported after the dialog was closed and another opened: no dialog is touched.
  flow->start();
  dialogs.open(ui::make_prompt("New playlist", "Playlist name", [](std::string) {}));
  flow->cookies_file_chosen(cookies_file("good.txt", true));
  cx.settle(1);
  EXPECT_EQ(dialogs.kind(), DialogKind::Prompt);
  EXPECT_EQ(cx.toasts.back(), kConnected);
  EXPECT_EQ(cx.refreshes, 2);
  EXPECT_EQ(web::web_session_account(), "Chromium Tester");
  cx.advance(700ms, 1);  // the watch task sees the replaced dialog and ends the browser
}

}  // namespace
}  // namespace kelvarin::test
