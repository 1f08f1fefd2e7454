// The device account's token record: its stored form, loading, refresh with an injected clock, and
// sign-out.
#include "AccountsTestSupport.h"

#include "api/accounts/TvClient.h"

#include <atomic>

namespace kelvarin::test {
namespace {

using auth::Account;
using auth::Stored;

TEST(StoredJson, WritesMembersInOrderWithNullsForMissingParts) {
  // The refresh token is empty but present, so it is written as an empty string; null is kept for
  // an account or handle that isn't there. The negative expiry shows that the number is signed.
  Stored s{"a", "", -5, std::nullopt};
  EXPECT_EQ(auth::write_stored_json(s), R"({"access_token":"a","refresh_token":"","expires_at":-5,"account":null})");
  s.account = Account{"Name", std::nullopt, "https://x/a.jpg"};
  EXPECT_EQ(auth::write_stored_json(s),
            R"({"access_token":"a","refresh_token":"","expires_at":-5,"account":{"name":"Name","handle":null,)"
            R"("avatar":"https://x/a.jpg"}})");
  // Reading back what was written must give an equal record, including the handle that is null in
  // the text.
  EXPECT_EQ(auth::read_stored_json(auth::write_stored_json(s)), s);
}

TEST(StoredJson, ReaderIsStrictAboutRequiredMembersAndTypes) {
  struct Case {
    const char* text;
    bool readable;
  };
  // The three token members are required, while the account may be missing or null, and unknown
  // members are ignored. An account that is present needs a name. Numbers must be integers that
  // fit 64 signed bits: 18446744073709551615 is 2^64 - 1 and doesn't. A member given twice makes
  // the record unreadable at either level, and after the closing brace only white space may
  // follow.
  const Case cases[] = {
      {R"({"access_token":"a","refresh_token":"r","expires_at":1})", true},  // account missing
      {R"({"access_token":"a","refresh_token":"r","expires_at":1,"account":null,"extra":[1]})", true},
      {R"({"access_token":"a","refresh_token":"r","expires_at":1,"account":{"name":"n"}})", true},
      {"{\"access_token\":\"a\",\"refresh_token\":\"r\",\"expires_at\":1}  \n", true},
      {R"({"access_token":"a","refresh_token":"r"})", false},                   // no expires_at
      {R"({"access_token":"a","refresh_token":"r","expires_at":"1"})", false},  // wrong type
      {R"({"access_token":"a","refresh_token":"r","expires_at":1.5})", false},
      {R"({"access_token":"a","refresh_token":"r","expires_at":18446744073709551615})", false},
      {R"({"access_token":"a","access_token":"b","refresh_token":"r","expires_at":1})", false},  // twice
      {R"({"access_token":"a","refresh_token":"r","expires_at":1,"account":{"handle":"h"}})", false},
      {R"({"access_token":"a","refresh_token":"r","expires_at":1,"account":{"name":"n","name":"m"}})", false},
      {R"({"access_token":"a","refresh_token":"r","expires_at":1,"account":{"name":"n","avatar":3}})", false},
      {R"({"access_token":"a","refresh_token":"r","expires_at":1,"account":"n"})", false},
      {R"({"access_token":"a","refresh_token":"r","expires_at":1} x)", false},
      {"[]", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(auth::read_stored_json(c.text).has_value(), c.readable);
  }
}

// Renewals go through one handler that counts them and returns next_answer. Tests change
// next_answer to steer the outcome, or register their own handler, which then bypasses the
// counter.
class TokenStoreTest : public AccountsTest {
 protected:
  void SetUp() override {
    AccountsTest::SetUp();
    // next_answer is read when the request arrives, not when the handler is registered, so a test
    // may set it at any point before the renewal.
    server.on("POST", "/o/oauth2/token", [this](const FakeRequest&) {
      ++refreshes;
      return next_answer;
    });
  }

  // Writes the row directly, past the token code, so a test can plant plain, protected or broken
  // values.
  void store_row(const std::string& value) { EXPECT_TRUE(db->kv_set("auth", value)); }
  // The refresh token and account are fixed, so tests can recognise them after a renewal. An
  // expires_at of 0 gives a record that has long expired.
  static std::string record_json(int64_t expires_at, const std::string& access = "old-access") {
    return auth::write_stored_json(Stored{access, "refresh-1", expires_at, Account{"Me", "@me", std::nullopt}});
  }

  // Atomic, so that the count stays sound when the handler runs on another thread than the test
  // body.
  std::atomic<int> refreshes{0};
  FakeResponse next_answer = json({{"access_token", "new-access"}, {"expires_in", 1000}});
};

TEST_F(TokenStoreTest, NothingStoredMeansSignedOutAndNoRequest) {
  for (const char* stored : {"", "not json at all", "local:!!!"}) {
    SCOPED_TRACE(stored);
    // Drops what an earlier round left in memory, so that each round starts from the row it stores
    // next.
    reset_accounts_state();
    store_row(stored);
    EXPECT_FALSE(auth::device_signed_in());
    EXPECT_EQ(auth::refresh_access_token(), std::nullopt);
  }
  EXPECT_EQ(refreshes, 0);
}

TEST_F(TokenStoreTest, PlainLegacyValueIsReadAndSavedProtectedAtOnce) {
  // The expiry lies ahead, so the load needs no renewal and the rewritten row can be compared with
  // the original text.
  const std::string plain = record_json(clock.unix_seconds() + 100);
  store_row(plain);
  // This first question loads the record, and the load itself rewrites the row in protected form;
  // no save is asked for.
  EXPECT_TRUE(auth::device_signed_in());
  EXPECT_EQ(auth::device_account()->handle, "@me");
  auto stored = row("auth");
  ASSERT_TRUE(stored);
  EXPECT_TRUE(platform::DataProtector::is_protected(*stored));
  EXPECT_EQ(stored->find("old-access"), std::string::npos) << "the token is no longer in the clear";
  // Only the wrapping changes. The text inside is the same as before, byte for byte.
  EXPECT_EQ(platform::DataProtector::unprotect(*stored).value(), plain);
}

TEST_F(TokenStoreTest, ProtectedValueLoadsAndEverySaveIsProtected) {
  store_row(platform::DataProtector::protect(record_json(clock.unix_seconds() + 100)).value());
  EXPECT_EQ(auth::refresh_access_token(), "old-access");
  EXPECT_EQ(refreshes, 0);
  sign_in_device("second", "rt-2");
  EXPECT_TRUE(platform::DataProtector::is_protected(*row("auth")));
  auth::clear_auth_tokens();
  // Signing out leaves the row in place with an empty value, which the loader reads as nothing
  // stored.
  EXPECT_EQ(row("auth"), "");
}

TEST_F(TokenStoreTest, TokenIsUsedStrictlyBeforeItsExpiry) {
  const int64_t now = clock.unix_seconds();
  // The expiry is one second ahead, the last moment at which the stored token may be handed out
  // without a request.
  store_row(record_json(now + 1));
  EXPECT_EQ(auth::refresh_access_token(), "old-access");
  EXPECT_EQ(refreshes, 0);

  clock.advance(std::chrono::seconds(1));  // now == expires_at: renew
  EXPECT_EQ(auth::refresh_access_token(), "new-access");
  ASSERT_EQ(refreshes, 1);
  auto request = server.requests_to("/o/oauth2/token").at(0);
  EXPECT_EQ(request.header("User-Agent"), auth::kTvUserAgent);
  auto body = body_of(request);
  // Exactly four members are expected, and the iterator below then checks their order as well as
  // their names.
  ASSERT_EQ(body.size(), 4u);
  auto it = body.begin();
  EXPECT_EQ(it.key(), "client_id");
  EXPECT_EQ((++it).key(), "client_secret");
  EXPECT_EQ((++it).key(), "refresh_token");
  EXPECT_EQ((++it).key(), "grant_type");
  EXPECT_EQ(body["refresh_token"], "refresh-1");
  EXPECT_EQ(body["grant_type"], "refresh_token");

  auto held = auth::auth_tokens_snapshot();
  EXPECT_EQ(held->access_token, "new-access");
  // The renewal happens at now + 1 and the answer grants 1000 seconds. 60 are taken off so that
  // the token is renewed ahead of its real end, which gives now + 941.
  EXPECT_EQ(held->expires_at, now + 1 + 1000 - 60);
  // The answer carried no refresh token, so the old one must be kept; without it the next renewal
  // would have nothing to send.
  EXPECT_EQ(held->refresh_token, "refresh-1");
  EXPECT_EQ(held->account->name, "Me") << "the account stays";
  EXPECT_EQ(auth::read_stored_json(platform::DataProtector::unprotect(*row("auth")).value()), held);
}

TEST_F(TokenStoreTest, EmptyAccessTokenIsRenewedEvenBeforeExpiry) {
  // The expiry is 500 seconds away, so the empty access token alone must cause the renewal.
  store_row(record_json(clock.unix_seconds() + 500, ""));
  EXPECT_EQ(auth::refresh_access_token(), "new-access");
  EXPECT_EQ(refreshes, 1);
}

TEST_F(TokenStoreTest, LifetimeOfTheAnswer) {
  struct Case {
    nlohmann::ordered_json expires_in;  // null: member left out
    int64_t expected_lifetime;
  };
  // Only an integer that fits is taken as given: 120 ends up as now + 60 after the margin. A
  // missing member, a fraction, a string or a number too large falls back to 3600. A negative
  // value is accepted, so -30 gives now - 90, a token that is due for renewal at once.
  const Case cases[] = {
      {nullptr, 3600}, {120, 120}, {1.5, 3600}, {"100", 3600}, {-30, -30}, {18446744073709551615ull, 3600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expires_in.dump());
    reset_accounts_state();
    store_row(record_json(0));
    nlohmann::ordered_json answer{{"access_token", "fresh"}};
    // Null in the table means the member is left out of the answer, not sent as null.
    if (!c.expires_in.is_null()) answer["expires_in"] = c.expires_in;
    next_answer = json(answer);
    EXPECT_EQ(auth::refresh_access_token(), "fresh");
    EXPECT_EQ(auth::auth_tokens_snapshot()->expires_at, clock.unix_seconds() + c.expected_lifetime - 60);
  }
}

TEST_F(TokenStoreTest, RefusedRenewalSignsOutOnlyOn400And401) {
  struct Case {
    int status;
    bool signed_out;
  };
  // 400 and 401 mean that the refresh token itself is refused, so the account goes. 403 and 500
  // leave it for a later try. The 200 carries an error body without an access token: it yields no
  // token, but it isn't a refusal either.
  for (auto c : {Case{400, true}, Case{401, true}, Case{403, false}, Case{500, false}, Case{200, false}}) {
    SCOPED_TRACE(c.status);
    reset_accounts_state();
    store_row(record_json(0));
    next_answer = json({{"error", "invalid_grant"}}, c.status);
    EXPECT_EQ(auth::refresh_access_token(), std::nullopt);
    EXPECT_EQ(auth::device_signed_in(), !c.signed_out);
    if (c.signed_out) {
      EXPECT_EQ(row("auth"), "");
    }
  }
}

TEST_F(TokenStoreTest, RenewalWithoutAnAnswerKeepsTheTokens) {
  store_row(record_json(0));
  next_answer = text("", 200);
  // A status of 200 is not enough. The answer is cut and its body is not JSON, so the caller gets
  // no token while the stored record stays for the next attempt.
  next_answer.cut_body = true;
  next_answer.body = std::string(1000, 'x');
  EXPECT_EQ(auth::refresh_access_token(), std::nullopt);
  EXPECT_TRUE(auth::device_signed_in());
}

TEST_F(TokenStoreTest, EmptyRefreshTokenCountsAsSignedOutButItsTokenIsStillUsed) {
  // The two questions differ here: being signed in needs a refresh token, while handing out an
  // access token only needs one that hasn't expired.
  sign_in_device("at", "", 100);
  EXPECT_FALSE(auth::device_signed_in());
  EXPECT_EQ(auth::refresh_access_token(), "at");
  // Moves the clock to the end of the 100 seconds. The renewal is then still tried, with the empty
  // refresh token sent as it is.
  clock.advance(std::chrono::seconds(100));
  EXPECT_EQ(auth::refresh_access_token(), "new-access");
  EXPECT_EQ(body_of(server.requests_to("/o/oauth2/token").at(0))["refresh_token"], "");
}

TEST_F(TokenStoreTest, SignOutDuringRenewalStoresNothingAndStillHandsOutTheToken) {
  store_row(record_json(0));
  // Signing out inside the handler places it exactly between the renewal's request and its answer.
  // The renewal therefore can't hold a lock that clear_auth_tokens needs while it waits, or this
  // test would hang.
  server.on("POST", "/o/oauth2/token", [](const FakeRequest&) {
    auth::clear_auth_tokens();
    return json({{"access_token", "late"}});
  });
  // The caller still receives the token it asked for, but neither memory nor the row may take it,
  // since that would sign the user in again.
  EXPECT_EQ(auth::refresh_access_token(), "late");
  EXPECT_FALSE(auth::auth_tokens_snapshot().has_value());
  EXPECT_EQ(row("auth"), "");
}

TEST_F(TokenStoreTest, LateRenewalForAnEarlierAccountLeavesTheNewAccountAlone) {
  // A refresh begun for account A used to finish after A signed out and B signed in, and wrote A's
  // token into B's record (or, refused, signed B out).
  for (int status : {200, 401}) {
    SCOPED_TRACE(status);
    reset_accounts_state();
    store_row(record_json(0, "a-access"));
    // status is captured by value because the server keeps the handler after this round's variable
    // is gone.
    server.on("POST", "/o/oauth2/token", [&, status](const FakeRequest&) {
      auth::clear_auth_tokens();
      sign_in_device("b-access", "b-refresh");
      // The first outcome would store a token and the second would clear the record. Both belong
      // to account A and must not be applied to B.
      return status == 200 ? json({{"access_token", "a-renewed"}}) : json({{"error", "invalid_grant"}}, 401);
    });
    (void)auth::refresh_access_token();
    auto held = auth::auth_tokens_snapshot();
    ASSERT_TRUE(held) << "B is still signed in";
    EXPECT_EQ(held->access_token, "b-access");
    EXPECT_EQ(held->refresh_token, "b-refresh");
    // The row is checked as well as memory, since a late write to the database alone would show up
    // only after the next load.
    EXPECT_EQ(auth::read_stored_json(platform::DataProtector::unprotect(*row("auth")).value())->access_token,
              "b-access");
  }
}

TEST_F(TokenStoreTest, ConfiguredOAuthClientReplacesTheBuiltInOne) {
  auto built_in = auth::tv_oauth_client();
  // Only the lengths of the built-in values are pinned, which is enough to notice one that was cut
  // or left empty.
  EXPECT_EQ(built_in.id.size(), 72u);
  EXPECT_EQ(built_in.secret.size(), 24u);

  EXPECT_TRUE(db->kv_set("tv_oauth_client", R"({"id":"my-id","secret":"my-secret"})"));
  // The expired record forces a renewal, whose body shows that the configured client is really the
  // one sent.
  store_row(record_json(0));
  ASSERT_TRUE(auth::refresh_access_token());
  auto body = body_of(server.requests_to("/o/oauth2/token").at(0));
  EXPECT_EQ(body["client_id"], "my-id");
  EXPECT_EQ(body["client_secret"], "my-secret");

  // One empty part makes the whole setting unusable, so the id comes from the built-in client and
  // the configured secret is not paired with it.
  EXPECT_TRUE(db->kv_set("tv_oauth_client", R"({"id":"","secret":"s"})"));
  EXPECT_EQ(auth::tv_oauth_client().id, built_in.id) << "an incomplete setting falls back";
}

}  // namespace
}  // namespace kelvarin::test
