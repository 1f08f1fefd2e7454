// The account's background tasks against a fake TV client and a real local store: when the
// start-up synchronisation runs, what each task shows, and the reload of the resume positions.
#include "DialogsTestSupport.h"

#include "DeadPort.h"
#include "Fixtures.h"
#include "store/Store.h"
#include "ui/tasks/AccountTasks.h"

namespace kelvarin::test {
namespace {

using namespace std::chrono_literals;

// The channels the fake account follows. "Added 3 subscriptions" below counts them, and one of
// them is unfollowed by index, so a change of length changes the expected toasts.
const std::vector<std::string> kThree = {"UCaaaaaaaaaaaaaaaaaaaaaa", "UCbbbbbbbbbbbbbbbbbbbbbb",
                                         "UCcccccccccccccccccccccc"};

class AccountTasksTest : public DialogsTest {
 protected:
  // The base set-up comes first because signing in writes to the store it opens. The browse
  // handler then gives the three channels for FEsubscriptions and one history tile for any other
  // id. That tile is 10:00 long and watched to 50 percent, so its resume position is 600 s * 0.5 =
  // 300 s.
  void SetUp() override {
    DialogsTest::SetUp();
    sign_in_device();
    server.on("POST", "/youtubei/v1/browse", [](const FakeRequest& r) {
      if (body_of(r).value("browseId", "") == "FEsubscriptions") return json(subscriptions_page(kThree));
      return json(tv_page({tile({"hist1", "C", {}, "10:00", 50})}));
    });
  }
  // How often a page was browsed as the TV client.
  int browsed(const std::string& id) const {
    int n = 0;
    // Each comparison adds 0 or 1, so this counts requests since the last clear_requests().
    for (const auto& r : server.requests_to("/youtubei/v1/browse")) n += body_of(r).value("browseId", "") == id;
    return n;
  }
};

// The list is synchronised when it is empty, however recent the stamp, or when the stamp is
// missing or more than a day old. The limit is strict: 86400 seconds gives no sync, 86401 gives
// one.
TEST_F(AccountTasksTest, StartUpSynchronisation) {
  const struct {
    const char* label;
    bool signed_in;
    bool followed_before;
    std::optional<std::string> synced_at;  // seconds before now, as text; or a raw text
    int syncs;
  } cases[] = {
      {"empty list, synced a minute ago", true, false, "60", 1}, {"synced exactly a day ago", true, true, "86400", 0},
      {"synced a day and a second ago", true, true, "86401", 1}, {"never synced", true, true, std::nullopt, 1},
      {"not signed in", false, false, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The cases share one server and one store, so requests and followed channels left by the
    // previous case are removed first. A sync in the first case, for example, leaves channels that
    // would spoil a later count.
    server.clear_requests();
    const auto followed = db->list_subscriptions().value();
    for (const auto& s : followed) EXPECT_TRUE(db->unsubscribe_channel(s.channel_id));
    if (c.followed_before) {
      EXPECT_TRUE(db->upsert_subscription("UCdddddddddddddddddddddd", "Followed", std::nullopt));
    }
    // The table holds an age, the store a point in time: an age of 60 becomes the clock's seconds
    // minus 60.
    const int64_t old_stamp = c.synced_at ? clock.unix_seconds() - std::stoll(*c.synced_at) : 0;
    EXPECT_TRUE(db->kv_set("subs_synced_at", c.synced_at ? std::to_string(old_stamp) : ""));
    if (!c.signed_in) auth::clear_auth_tokens();

    ui::start_account_tasks(cx, parts());
    cx.settle();
    EXPECT_EQ(browsed("FEsubscriptions"), c.syncs);
    EXPECT_EQ(browsed("FEhistory"), c.signed_in ? 1 : 0) << "the resume positions come with the sign-in";
    // settle() leaves the virtual clock still, so a sync's stamp equals the current second
    // exactly. Without a sync the old value must survive.
    const std::string expected =
        c.syncs ? std::to_string(clock.unix_seconds()) : (c.synced_at ? std::to_string(old_stamp) : "");
    EXPECT_EQ(db->kv_get("subs_synced_at"), expected);
    // SetUp signs in once per test, not per case, so a signed-out case restores the account for
    // any row after it.
    if (!c.signed_in) sign_in_device();
  }
  EXPECT_TRUE(cx.toasts.empty()) << "the start-up synchronisation is silent";
}

TEST_F(AccountTasksTest, FailedStartUpSyncKeepsTheDateAndShowsNothing) {
  EXPECT_TRUE(db->kv_set("subs_synced_at", "123"));
  server.on("POST", "/youtubei/v1/browse", text("down", 500));
  // Called directly, so the outcome depends on the subscriptions request alone and not on the
  // reload of resume positions.
  ui::subscription_sync_task(cx, *db);
  cx.settle();
  EXPECT_EQ(db->kv_get("subs_synced_at"), "123");
  EXPECT_TRUE(cx.toasts.empty());
}

TEST_F(AccountTasksTest, SyncSubscriptionsReportsEveryOutcome) {
  // Each import settles before the next starts, since the second and third toasts depend on what
  // the earlier imports stored.
  ui::import_account_subscriptions_task(cx);
  cx.settle();
  ui::import_account_subscriptions_task(cx);
  cx.settle();
  // One channel unfollowed here comes back alone: "1 subscription", not "1 subscriptions".
  EXPECT_TRUE(db->unsubscribe_channel(kThree[0]));
  ui::import_account_subscriptions_task(cx);
  cx.settle();
  EXPECT_EQ(cx.toasts, (std::vector<std::string>{"Added 3 subscriptions", "Subscriptions are up to date",
                                                 "Added 1 subscription"}));
  EXPECT_FALSE(db->kv_get("subs_synced_at")) << "a manual sync does not move the start-up date";

  // Offline: one toast, the sentence for no connection.
  DeadPort dead;
  hosts.reset();
  // From here requests go to the dead port instead of the fake server, so the failure is a refused
  // connection and not an HTTP status.
  hosts.emplace(endpoints_at(dead.origin()));
  cx.toasts.clear();
  ui::import_account_subscriptions_task(cx);
  cx.settle();
  EXPECT_EQ(cx.toasts, (std::vector<std::string>{"Couldn't reach YouTube. Check your connection."}));
}

TEST_F(AccountTasksTest, YourChannel) {
  const struct {
    const char* answer;
    int status;
    // Routes expected through navigate_to(), which the fake shell records apart from navigate().
    std::vector<ui::Route> opened;
    std::vector<std::string> toasts;
  } cases[] = {
      {"innertube/resolve_url/resolve-handle-thedailyshow-2026-01.json",
       200,
       {ui::route::Channel{"UCwWhs_6x42TyRM4Wstoq8HA"}},
       {}},
      {"innertube/resolve_url/error-resolve-unknown-handle-404-2026-01.json", 404, {}, {"Could not open your channel"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    shell->clicked.clear();
    cx.toasts.clear();
    server.on("POST", "/youtubei/v1/navigation/resolve_url", text(read_fixture(c.answer), c.status));
    ui::open_my_channel_task(cx, shell, "https://www.youtube.com/@TheDailyShow");
    cx.settle();
    // Whole lists are compared, so a second navigation or an extra toast fails too.
    EXPECT_EQ(shell->clicked, c.opened);
    EXPECT_EQ(cx.toasts, c.toasts);
  }
  // A handle that leads to a video is no channel.
  cx.toasts.clear();
  // The lookup itself succeeds here, yet the answer holds a watchEndpoint, so the user sees the
  // same toast as for an unknown handle.
  server.on("POST", "/youtubei/v1/navigation/resolve_url",
            json({{"endpoint", {{"watchEndpoint", {{"videoId", "dQw4w9WgXcQ"}}}}}}));
  ui::open_my_channel_task(cx, shell, "https://www.youtube.com/@x");
  cx.settle();
  EXPECT_EQ(cx.toasts, (std::vector<std::string>{"Could not open your channel"}));
}

TEST_F(AccountTasksTest, ResumePositionsReloadDespiteAFailedSearchImport) {
  // Only the search import fails; browse still answers, so the map must arrive.
  server.on("GET", "/complete/search", text("", 500));
  ui::reload_watch_progress(cx, parts());
  cx.settle();
  // An assertion that ends the test, because the next line reads the optional.
  ASSERT_TRUE(cx.progress);
  EXPECT_DOUBLE_EQ(cx.progress->at("hist1").progress, 300);

  // The history step failing keeps the map as it was.
  cx.progress.reset();
  // The map was reset just before, so a value found afterwards could only come from this second
  // reload.
  server.on("POST", "/youtubei/v1/browse", text("down", 500));
  ui::reload_watch_progress(cx, parts());
  cx.settle();
  EXPECT_FALSE(cx.progress);

  // With history off nothing runs.
  change_settings(R"({"history_enabled": false})");
  // Drops the requests of the two earlier reloads. The check below covers every path, so the
  // search import must stay quiet as well as the history.
  server.clear_requests();
  ui::reload_watch_progress(cx, parts());
  cx.settle();
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace kelvarin::test
