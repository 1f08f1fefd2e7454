// The sign-ins work over the store and the settings they are handed, not over another store or
// holder the process has at hand: the rows of the tokens, the browser session, the avatar cache and
// the OAuth client, and the language and region of every signed request.
#include "AccountsTestSupport.h"

#include "api/accounts/AvatarCache.h"
#include "api/accounts/TvClient.h"
#include "api/web/SignedRequests.h"
#include "model/JsonView.h"
#include "settings/Settings.h"

#include <fmt/format.h>

namespace kelvarin::test {
namespace {

using Json = nlohmann::ordered_json;

class AccountsContextTest : public AccountsTest {
 protected:
  void SetUp() override {
    AccountsTest::SetUp();
    // The process's own settings say one thing, the handed ones another.
    Settings process = default_settings();
    process.language = "de";
    process.region = "DE";
    use_settings(process);
    Settings mine = default_settings();
    mine.language = "fr";
    mine.region = "BE";
    handed_settings = std::make_unique<SettingsHolder>(std::move(mine));
    auto opened = Store::open(dir / "handed.db", clock);
    ASSERT_TRUE(opened.ok()) << opened.error().to_string();
    handed_store = std::move(opened).value();
    handed.emplace(clock, dir.path(), *handed_store, *handed_settings);
    server.fallback([](const FakeRequest&) { return json(Json::object()); });
  }
  void TearDown() override {
    reset_accounts_state();
    handed.reset();
    AccountsTest::TearDown();
  }

  std::unique_ptr<SettingsHolder> handed_settings;
  std::unique_ptr<Store> handed_store;
  std::optional<auth::ScopedAccountsContext> handed;
};

TEST_F(AccountsContextTest, EverySignedRequestSpeaksTheHandedLanguageAndRegion) {
  connect_web();
  sign_in_device();
  struct Case {
    const char* name;
    std::function<void()> send;
  };
  const Case cases[] = {
      {"browser session", [] { (void)web::innertube_post_signed_in("browse", Json::object()); }},
      {"device account", [] { (void)auth::tv_innertube_post("browse", Json::object()); }},
      {"avatar lookup",
       [] {
         ItemPage page;
         VideoItem v;
         v.id = "vid";
         v.channel_name = "Someone";
         v.channel_id = "UCsomeone";
         page.items.emplace_back(std::move(v));
         (void)auth::fill_channel_avatars(std::move(page));
       }},
  };
  for (const Case& c : cases) {
    const size_t before = server.requests().size();
    c.send();
    const auto requests = server.requests();
    ASSERT_GT(requests.size(), before) << c.name;
    const Json client = body_of(requests.back())["context"]["client"];
    EXPECT_EQ(client.value("hl", ""), "fr") << c.name;
    EXPECT_EQ(client.value("gl", ""), "BE") << c.name;
  }
}

TEST_F(AccountsContextTest, TheSignInRowsLiveInTheHandedStore) {
  sign_in_device();
  connect_web();
  ASSERT_TRUE(handed_store->upsert_subscription("UCfollowed", "Followed", std::string("https://a/followed")));
  ASSERT_TRUE(handed_store->kv_set("tv_oauth_client", R"({"id":"my-id","secret":"my-secret"})"));
  ASSERT_TRUE(handed_store->kv_set("channel_avatar_cache", R"({"id:UCcached":"https://a/cached"})"));

  ItemPage page;
  VideoItem v;
  v.id = "vid";
  v.channel_name = "Followed";
  v.channel_id = "UCfollowed";
  page.items.emplace_back(v);
  v.id = "other";
  v.channel_name = "Cached";
  v.channel_id = "UCcached";
  page.items.emplace_back(std::move(v));
  const size_t before = server.requests().size();
  auto filled = auth::fill_channel_avatars(std::move(page));
  ASSERT_EQ(filled.videos.size(), 2u);
  EXPECT_EQ(filled.videos[0].channel_avatar.value_or(""), "https://a/followed")
      << "the handed store's subscriptions seed the cache";
  EXPECT_EQ(filled.videos[1].channel_avatar.value_or(""), "https://a/cached") << "the handed store's cache row";
  EXPECT_EQ(server.requests().size(), before) << "nothing was looked up";
  EXPECT_EQ(auth::tv_oauth_client().id, "my-id");

  for (const char* key : {"auth", "web_session"}) {
    EXPECT_TRUE(handed_store->kv_get(key).has_value()) << key;
    EXPECT_FALSE(db->kv_get(key).has_value()) << key << " went to another store";
  }
}

TEST(AccountsWithoutAContext, ReachingTheStoreOrTheSettingsEndsTheProcessSayingWhich) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT((void)auth::accounts_store(), testing::ExitedWithCode(1), "the sign-ins were handed no store");
  EXPECT_EXIT((void)auth::accounts_settings(), testing::ExitedWithCode(1), "the sign-ins were handed no settings");
}

}  // namespace
}  // namespace kelvarin::test
