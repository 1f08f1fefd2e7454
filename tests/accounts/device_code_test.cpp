// Device-code sign-in against a fake OAuth and InnerTube server: the code request, each poll
// outcome, and the account stored after approval.
#include "AccountsTestSupport.h"

#include "api/accounts/DeviceCode.h"
#include "api/accounts/TvClient.h"

#include <set>

namespace kelvarin::test {
namespace {

using auth::DeviceCode;
using auth::PollDone;
using auth::PollOutcome;

class DeviceCodeTest : public AccountsTest {
 protected:
  // Tests call this again within one run, so each new answer has to replace the last one for the
  // same path.
  void answer_poll(FakeResponse response) { server.on("POST", "/o/oauth2/token", std::move(response)); }
  void answer_accounts(FakeResponse response) {
    server.on("POST", "/youtubei/v1/account/accounts_list", std::move(response));
  }
  // Makes one request and returns. Waiting for the interval and asking again are left to the
  // caller.
  Result<PollOutcome> poll() { return auth::poll_device_token(DeviceCode{"dev-code", "ABC-DEF", "u", 5, 1800}); }

  static nlohmann::ordered_json account_answer() {
    // The account item sits several levels deep, and its texts come in two forms: the name as
    // simpleText, the handle as runs. Both have to be read.
    return nlohmann::ordered_json::parse(R"({"contents":[{"accountSectionListRenderer":{"contents":[
      {"accountItemSectionRenderer":{"contents":[{"accountItem":{
        "accountName":{"simpleText":"Jane Doe"},
        "accountPhoto":{"thumbnails":[{"url":"https://yt3.ggpht.com/a/photo=s88","width":88,"height":88}]},
        "channelHandle":{"runs":[{"text":"@jane"}]}}}]}}]}}]})");
  }
};

TEST_F(DeviceCodeTest, CodeRequestSendsTheTvIdentityAndAFreshDeviceId) {
  // 7 and 300 differ from the defaults of 5 and 1800, so the checks below show that the server's
  // values are used.
  server.on("POST", "/o/oauth2/device/code",
            json({{"device_code", "d"}, {"user_code", "U"}, {"verification_url", "https://x/activate"},
                  {"interval", 7}, {"expires_in", 300}}));
  auto code = auth::request_device_code();
  ASSERT_TRUE(code.ok()) << code.error().to_string();
  EXPECT_EQ(code->device_code, "d");
  EXPECT_EQ(code->user_code, "U");
  EXPECT_EQ(code->verification_url, "https://x/activate");
  EXPECT_EQ(code->interval, 7u);
  EXPECT_EQ(code->expires_in, 300u);
  ASSERT_TRUE(auth::request_device_code().ok());

  auto requests = server.requests_to("/o/oauth2/device/code");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].header("User-Agent"), auth::kTvUserAgent);
  std::set<std::string> device_ids;
  for (const auto& r : requests) {
    auto body = body_of(r);
    std::vector<std::string> keys;
    for (auto it = body.begin(); it != body.end(); ++it) keys.push_back(it.key());
    // The comparison covers the order of the keys as well as their names, and fails on any
    // additional key.
    EXPECT_EQ(keys, (std::vector<std::string>{"client_id", "scope", "device_id", "device_model"}));
    EXPECT_EQ(body["scope"].get<std::string>().size(), 77u);
    EXPECT_EQ(body["device_model"], "ytlr::");
    std::string id = body["device_id"];
    EXPECT_EQ(id.size(), 32u);
    // Together with the length check, this requires exactly 32 lowercase hex digits.
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    device_ids.insert(id);
  }
  // A set merges equal values, so a repeated id would leave only one entry.
  EXPECT_EQ(device_ids.size(), 2u) << "a new device id every time";
}

TEST_F(DeviceCodeTest, CodeAnswerDefaultsAndFailures) {
  struct Case {
    const char* answer;
    uint64_t interval;
    uint64_t expires_in;
    const char* error;  // nullptr: success
  };
  // Only a whole number of zero or more is accepted for the two times. "6" as text, 2.5 and -1 all
  // fall back to 5 or 1800, while 0 is kept as 0. A device code that is a number counts as
  // missing, and an answer that isn't JSON ends in that same error. The times in the failing rows
  // aren't checked.
  const Case cases[] = {
      {R"({"device_code":"d","user_code":"u"})", 5, 1800, nullptr},
      {R"({"device_code":"d","user_code":"u","interval":"6","expires_in":"60"})", 5, 1800, nullptr},
      {R"({"device_code":"d","user_code":"u","interval":2.5,"expires_in":-1})", 5, 1800, nullptr},
      {R"({"device_code":"d","user_code":"u","interval":0,"expires_in":0})", 0, 0, nullptr},
      {R"({"error":"invalid_client","error_description":"The OAuth client was not found."})", 0, 0,
       "no device code"},
      {R"({"device_code":7,"user_code":"u"})", 0, 0, "no device code"},
      {R"({"device_code":"d"})", 0, 0, "no user code"},
      {"<html>down</html>", 0, 0, "no device code"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    server.on("POST", "/o/oauth2/device/code", text(c.answer, 200, "application/json"));
    auto code = auth::request_device_code();
    if (c.error) {
      ASSERT_FALSE(code.ok());
      EXPECT_EQ(code.error().to_string(), c.error);
      continue;
    }
    ASSERT_TRUE(code.ok()) << code.error().to_string();
    // No row sends an address, so each success has to show the default one.
    EXPECT_EQ(code->verification_url, "https://www.google.com/device");
    EXPECT_EQ(code->interval, c.interval);
    EXPECT_EQ(code->expires_in, c.expires_in);
  }
}

TEST_F(DeviceCodeTest, PollOutcomes) {
  // The first three follow the order of the alternatives in PollOutcome, because the test compares
  // them with index(): Pending is 0, SlowDown 1 and Done 2. Reordering either side breaks the
  // check. Failed has no alternative; it stands for an error result.
  enum Kind { Pending, SlowDown, Done, Failed };
  struct Case {
    const char* answer;
    int status;
    Kind kind;
    const char* error;
  };
  // The body decides, not the HTTP status: a 200 with a pending error is still pending. Only an
  // error given as text counts, so the row with an error object goes on to its access token and is
  // done.
  const Case cases[] = {
      {R"({"error":"authorization_pending"})", 428, Pending, nullptr},
      {R"({"error":"slow_down"})", 403, SlowDown, nullptr},
      {R"({"error":"expired_token"})", 400, Failed, "The code expired. Try again."},
      {R"({"error":"access_denied"})", 403, Failed, "Sign-in was cancelled."},
      {R"({"error":"invalid_grant"})", 400, Failed, "Sign-in failed: invalid_grant"},
      {R"({"error":"authorization_pending","access_token":"t"})", 200, Pending, nullptr},  // the error decides
      {R"({"error":{"code":1},"access_token":"t"})", 200, Done, nullptr},
      {R"({"token_type":"Bearer"})", 200, Failed, "no access token"},
      {"not json", 200, Failed, "no access token"},
  };
  // The row that ends in Done goes on to look up the account, so that answer must be ready before
  // the loop.
  answer_accounts(json(account_answer()));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    answer_poll(text(c.answer, c.status, "application/json"));
    auto outcome = poll();
    if (c.kind == Failed) {
      ASSERT_FALSE(outcome.ok());
      EXPECT_EQ(outcome.error().to_string(), c.error);
      continue;
    }
    ASSERT_TRUE(outcome.ok()) << outcome.error().to_string();
    EXPECT_EQ(outcome->index(), static_cast<size_t>(c.kind));
  }
  // Every row polls with the same device code, so checking the first request is enough.
  auto body = body_of(server.requests_to("/o/oauth2/token").at(0));
  EXPECT_EQ(body["code"], "dev-code");
  EXPECT_EQ(body["grant_type"], "http://oauth.net/grant_type/device/1.0");
  EXPECT_TRUE(body.contains("client_secret"));
}

TEST_F(DeviceCodeTest, ApprovalStoresTokensThenTheAccount) {
  answer_poll(json({{"access_token", "fresh-at"}, {"refresh_token", "fresh-rt"}, {"expires_in", 3600}}));
  answer_accounts(json(account_answer()));
  auto outcome = poll();
  ASSERT_TRUE(outcome.ok()) << outcome.error().to_string();
  // std::get throws if the outcome is any other alternative, which also fails the test.
  auto& account = std::get<PollDone>(*outcome).account;
  EXPECT_EQ(account.name, "Jane Doe");
  EXPECT_EQ(account.handle, "@jane");
  EXPECT_EQ(account.avatar, "https://yt3.ggpht.com/a/photo=s88");

  auto held = auth::auth_tokens_snapshot();
  ASSERT_TRUE(held);
  EXPECT_EQ(held->access_token, "fresh-at");
  EXPECT_EQ(held->refresh_token, "fresh-rt");
  // The stored expiry lies a minute before the server's: 3600 - 60 = 3540 seconds from now. A
  // token is thus treated as expired while it still has a little time left.
  EXPECT_EQ(held->expires_at, clock.unix_seconds() + 3540);
  // The account is kept in the same record as the tokens, so it has to be added after the lookup
  // without losing them.
  EXPECT_EQ(held->account, account);
  EXPECT_TRUE(auth::device_signed_in());

  // The lookup went out as the TV client with the token just installed.
  auto lookup = server.requests_to("/youtubei/v1/account/accounts_list").at(0);
  EXPECT_EQ(lookup.header("Authorization"), "Bearer fresh-at");
  EXPECT_EQ(lookup.header("X-YouTube-Client-Name"), "7");
  EXPECT_EQ(lookup.header("User-Agent"), auth::kTvUserAgent);
  EXPECT_EQ(lookup.query, "prettyPrint=false");
  // The text is compared whole, so an additional field or a changed key order fails here too.
  EXPECT_EQ(body_of(lookup).dump(),
            R"({"accountReadMask":{"returnOwner":true},"context":{"client":{"clientName":"TVHTML5",)"
            R"("clientVersion":"7.20251120.13.00","hl":"en","gl":"US"}}})");
}

TEST_F(DeviceCodeTest, AccountFallbacks) {
  struct Case {
    FakeResponse lookup;
    auth::Account expected;
  };
  // The approval already holds at this point, so a failed or unreadable lookup must not undo it:
  // the poll still ends in Done with a general name. An empty name counts as missing, and so does
  // an accountItem that isn't an object.
  const Case cases[] = {
      {json({{"error", "boom"}}, 500), {"YouTube account", std::nullopt, std::nullopt}},
      // No accountItem: the answer's own top level is read.
      {json({{"accountName", {{"simpleText", "Top"}}}, {"channelHandle", {{"simpleText", "@top"}}}}),
       {"Top", "@top", std::nullopt}},
      {json({{"accountItemRenderer", {{"accountName", {{"simpleText", ""}}}, {"channelHandle", {{"runs", {}}}}}}}),
       {"YouTube account", std::nullopt, std::nullopt}},
      {json({{"accountItem", "not an object"}}), {"YouTube account", std::nullopt, std::nullopt}},
  };
  // This answer has no expires_in, and the sign-in has to succeed without it.
  answer_poll(json({{"access_token", "a"}, {"refresh_token", "r"}}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lookup.body);
    answer_accounts(c.lookup);
    auto outcome = poll();
    ASSERT_TRUE(outcome.ok()) << outcome.error().to_string();
    EXPECT_EQ(std::get<PollDone>(*outcome).account, c.expected);
    // The fallback is stored as well as returned, so later reads of the account agree with what
    // the poll reported.
    EXPECT_EQ(auth::device_account(), c.expected);
  }
}

TEST_F(DeviceCodeTest, ApprovalWithoutRefreshTokenIsDoneButSignedOut) {
  answer_poll(json({{"access_token", "a"}}));
  answer_accounts(json(account_answer()));
  auto outcome = poll();
  ASSERT_TRUE(outcome.ok());
  EXPECT_TRUE(std::holds_alternative<PollDone>(*outcome));
  EXPECT_EQ(auth::auth_tokens_snapshot()->refresh_token, "");
  // Holding an access token isn't enough: without a refresh token it couldn't be renewed, so the
  // device doesn't count as signed in, even though the poll itself reports success.
  EXPECT_FALSE(auth::device_signed_in());
}

TEST_F(DeviceCodeTest, SignOutDuringTheLookupStoresNoAccount) {
  answer_poll(json({{"access_token", "a"}, {"refresh_token", "r"}}));
  // The handler signs out while the poll is waiting for this very answer. Before storing the
  // account, the poll has to check that the tokens are still there, or a finished sign-out would
  // be partly reversed. The caller still receives the account that was found.
  server.on("POST", "/youtubei/v1/account/accounts_list", [](const FakeRequest&) {
    auth::clear_auth_tokens();
    return json(account_answer());
  });
  auto outcome = poll();
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(std::get<PollDone>(*outcome).account.name, "Jane Doe");
  EXPECT_FALSE(auth::auth_tokens_snapshot());
  EXPECT_EQ(row("auth"), "");
}

TEST_F(DeviceCodeTest, TransportFailureIsTheHttpError) {
  // Nothing is expected to listen on port 1, so the connection itself fails and there is no answer
  // to read.
  ScopedEndpoints nowhere(endpoints_at("http://127.0.0.1:1"));
  auto outcome = poll();
  ASSERT_FALSE(outcome.ok());
  // Only the start of the message is compared, the method and the address, because the reason
  // after it can differ between systems.
  EXPECT_EQ(outcome.error().message().rfind("POST http://127.0.0.1:1/o/oauth2/token", 0), 0u)
      << outcome.error().to_string();
}

}  // namespace
}  // namespace kelvarin::test
