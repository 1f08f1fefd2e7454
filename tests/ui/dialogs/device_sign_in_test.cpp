// The device sign-in dialog and its polling task against a fake OAuth server on 127.0.0.1, on
// virtual time: the code shown, the poll pace, the errors that end an attempt, the deadline, newer
// attempts, a closed dialog, and what a success does.
#include "DialogsTestSupport.h"

#include "DeadPort.h"
#include "ui/tasks/DeviceSignIn.h"

#include <deque>
#include <future>

namespace kelvarin::test {
namespace {

using namespace std::chrono_literals;
using ui::DeviceSignIn;
using ui::DialogKind;

class DeviceSignInTest : public DialogsTest {
 protected:
  std::shared_ptr<DeviceSignIn> flow;

  // One token request as the server saw it: its virtual time and device code.
  struct Poll {
    std::chrono::milliseconds at;
    std::string device_code;
  };
  std::mutex mutex;
  std::vector<Poll> polls;
  std::deque<FakeResponse> token_answers;  // the last one repeats
  std::shared_future<void> token_gate;     // when set, token answers wait for it
  int code_requests = 0;

  void SetUp() override {
    DialogsTest::SetUp();
    flow = DeviceSignIn::create(cx, parts(), *shell, dialogs);
    answer_code(0, 1800);
    server.on("POST", "/o/oauth2/token", [this](const FakeRequest& r) {
      std::shared_future<void> gate;
      FakeResponse answer;
      {
        std::lock_guard lock(mutex);
        polls.push_back({since_start(), body_of(r)["code"].get<std::string>()});
        answer = token_answers.front();
        if (token_answers.size() > 1) token_answers.pop_front();
        gate = token_gate;
      }
      if (gate.valid()) gate.wait();
      return answer;
    });
    server.on("POST", "/youtubei/v1/account/accounts_list",
              json({{"accountName", {{"simpleText", "Jane Doe"}}}, {"channelHandle", {{"simpleText", "@jane"}}}}));
    // After the approval: the account's subscriptions and history, read as the TV client.
    server.on("POST", "/youtubei/v1/browse", [](const FakeRequest& r) {
      if (body_of(r)["browseId"] == "FEsubscriptions")
        return json(
            subscriptions_page({"UCaaaaaaaaaaaaaaaaaaaaaa", "UCbbbbbbbbbbbbbbbbbbbbbb", "UCcccccccccccccccccccccc"}));
      return json(tv_page({tile({"hist1", "C", {}, "10:00", 50})}));
    });
    token_answers = {pending()};
  }

  void answer_code(uint64_t interval, uint64_t expires_in, std::string url = "https://www.google.com/device") {
    server.on("POST", "/o/oauth2/device/code", [=, this](const FakeRequest&) {
      int n;
      {
        std::lock_guard lock(mutex);
        n = ++code_requests;
      }
      return json({{"device_code", "dev-" + std::to_string(n)},
                   {"user_code", "ABC-DEF-" + std::to_string(n)},
                   {"verification_url", url},
                   {"interval", interval},
                   {"expires_in", expires_in}});
    });
  }

  static FakeResponse pending() { return json({{"error", "authorization_pending"}}, 428); }
  static FakeResponse slow_down() { return json({{"error", "slow_down"}}, 403); }
  static FakeResponse no_token() { return json({{"token_type", "Bearer"}}); }
  static FakeResponse approved() {
    return json({{"access_token", "fresh-at"}, {"refresh_token", "fresh-rt"}, {"expires_in", 3600}});
  }
  void answer_polls(std::deque<FakeResponse> answers) {
    std::lock_guard lock(mutex);
    token_answers = std::move(answers);
  }

  std::chrono::milliseconds start_time{};
  std::chrono::milliseconds since_start() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock.steady_now().time_since_epoch()) - start_time;
  }
  // Starts an attempt (its polls are timed from here) and lets its code arrive.
  void start_unsettled() {
    start_time = std::chrono::duration_cast<std::chrono::milliseconds>(clock.steady_now().time_since_epoch());
    flow->start();
  }
  void start() {
    start_unsettled();
    cx.settle();
  }
  std::vector<Poll> seen() {
    std::lock_guard lock(mutex);
    return polls;
  }
  std::vector<int64_t> poll_seconds() {
    std::vector<int64_t> out;
    for (const auto& p : seen()) out.push_back(p.at.count() / 1000);
    return out;
  }
};

TEST_F(DeviceSignInTest, ServerIntervalBelowThreeSecondsPollsEveryThree) {
  const struct {
    uint64_t interval;
    std::vector<int64_t> polls;  // seconds after the code arrived, within 21 s
  } cases[] = {
      {0, {3, 6, 9, 12, 15, 18, 21}},
      {2, {3, 6, 9, 12, 15, 18, 21}},
      {3, {3, 6, 9, 12, 15, 18, 21}},
      {10, {10, 20}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.interval);
    {
      std::lock_guard lock(mutex);
      polls.clear();
    }
    answer_code(c.interval, 1800);
    start();
    EXPECT_EQ(flow->view(), DeviceSignIn::View::CodeShown);
    cx.advance(21s);
    EXPECT_EQ(poll_seconds(), c.polls);
    flow->cancel();
    cx.advance(10s);  // the task notices the closed dialog and ends
  }
}

TEST_F(DeviceSignInTest, CodeShownThenApprovalSignsInAndImports) {
  start_unsettled();
  EXPECT_EQ(dialogs.kind(), DialogKind::DeviceSignIn);
  EXPECT_EQ(flow->view(), DeviceSignIn::View::GettingCode);
  cx.settle();
  ASSERT_EQ(flow->view(), DeviceSignIn::View::CodeShown);
  EXPECT_EQ(flow->code()->user_code, "ABC-DEF-1");
  EXPECT_EQ(ui::display_sign_in_address(flow->code()->verification_url), "google.com/device");

  // Two slow-downs make every later wait 4 seconds longer; they do not count as errors.
  answer_polls({pending(), slow_down(), slow_down(), no_token(), pending(), approved()});
  cx.advance(60s);
  EXPECT_EQ(poll_seconds(), (std::vector<int64_t>{3, 6, 11, 18, 25, 32}));

  EXPECT_EQ(dialogs.kind(), DialogKind::None);
  EXPECT_FALSE(flow->code());
  EXPECT_FALSE(flow->error());
  EXPECT_TRUE(auth::device_signed_in());
  EXPECT_EQ(cx.toasts, (std::vector<std::string>{"Signed in as Jane Doe", "Added 3 subscriptions from your account"}));
  EXPECT_EQ(shell->stale_marks, 2);
  ASSERT_TRUE(cx.progress) << "the resume positions were reloaded";
  EXPECT_DOUBLE_EQ(cx.progress->at("hist1").progress, 300);
}

TEST_F(DeviceSignInTest, ImportThatAddsNothingShowsOnlyTheGreeting) {
  for (const char* id : {"UCaaaaaaaaaaaaaaaaaaaaaa", "UCbbbbbbbbbbbbbbbbbbbbbb", "UCcccccccccccccccccccccc"})
    EXPECT_TRUE(db->upsert_subscription(id, "followed", std::nullopt));
  start();
  answer_polls({approved()});
  cx.advance(3s);
  EXPECT_EQ(cx.toasts, (std::vector<std::string>{"Signed in as Jane Doe"}));
  EXPECT_EQ(shell->stale_marks, 1);
}

TEST_F(DeviceSignInTest, ErrorsInARowAndErrorsThatEndAtOnce) {
  const struct {
    std::deque<FakeResponse> answers;
    size_t polls;
    const char* error;
  } cases[] = {
      // Three retryable errors, then a pending answer resets the count; the fourth in a row ends it.
      {{no_token(), no_token(), no_token(), pending(), no_token(), no_token(), no_token(), no_token()},
       8,
       "no access token"},
      {{json({{"error", "expired_token"}}, 400)}, 1, "The code expired. Try again."},
      {{json({{"error", "access_denied"}}, 403)}, 1, "Sign-in was cancelled."},
      {{pending(), json({{"error", "invalid_grant"}}, 400)}, 2, "Sign-in failed: invalid_grant"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    {
      std::lock_guard lock(mutex);
      polls.clear();
    }
    start();
    answer_polls(c.answers);
    cx.advance(60s);
    EXPECT_EQ(seen().size(), c.polls);
    EXPECT_EQ(flow->view(), DeviceSignIn::View::Failed);
    EXPECT_EQ(flow->error(), c.error);
    EXPECT_TRUE(flow->code()) << "the code stays stored, no longer shown";
    EXPECT_EQ(dialogs.kind(), DialogKind::DeviceSignIn) << "the dialog stays open with the error";
  }
  EXPECT_FALSE(auth::device_signed_in());
}

TEST_F(DeviceSignInTest, DeadlinePollsAtItsLastSecondThenExpires) {
  answer_code(3, 6);
  start();
  cx.advance(30s);
  EXPECT_EQ(poll_seconds(), (std::vector<int64_t>{3, 6})) << "now equal to the deadline still polls";
  EXPECT_EQ(flow->error(), "The code expired. Try again.");
}

TEST_F(DeviceSignInTest, NoConnectionIsSaidInWordsAndPollsAreRetried) {
  // Bug: the failed request's own message, its address, was shown instead of why it failed.
  DeadPort dead;
  hosts.reset();
  hosts.emplace(endpoints_at(dead.origin()));
  start();
  EXPECT_EQ(flow->error(), "Couldn't reach YouTube. Check your connection.");

  // A code, then the token endpoint unreachable: four tries, then the same sentence.
  hosts.reset();
  hosts.emplace(endpoints_at(server.origin()));
  start();
  ASSERT_EQ(flow->view(), DeviceSignIn::View::CodeShown);
  hosts.reset();
  hosts.emplace(endpoints_at(dead.origin()));
  cx.advance(11s);
  EXPECT_FALSE(flow->error()) << "three failed polls are retried";
  cx.advance(3s);
  EXPECT_EQ(flow->error(), "Couldn't reach YouTube. Check your connection.");
}

TEST_F(DeviceSignInTest, CodeRequestFailureShowsWhyAndTryAgainStartsAfresh) {
  server.on("POST", "/o/oauth2/device/code", json({{"error", "invalid_client"}}, 200));
  start();
  EXPECT_EQ(flow->view(), DeviceSignIn::View::Failed);
  EXPECT_EQ(flow->error(), "no device code");

  answer_code(5, 1800);
  flow->start();  // "Try again"
  EXPECT_EQ(flow->view(), DeviceSignIn::View::GettingCode) << "the spinner shows at once";
  EXPECT_EQ(flow->generation(), 2u);
  cx.settle();
  EXPECT_EQ(flow->view(), DeviceSignIn::View::CodeShown);
}

TEST_F(DeviceSignInTest, NewerAttemptKeepsTheOlderOnesCodeAndPollsOut) {
  // The first code request answers late, after a second attempt has started.
  std::promise<void> release;
  std::shared_future<void> late = release.get_future().share();
  server.on("POST", "/o/oauth2/device/code", [&, late](const FakeRequest&) {
    int n;
    {
      std::lock_guard lock(mutex);
      n = ++code_requests;
    }
    if (n == 1) late.wait();
    return json({{"device_code", "dev-" + std::to_string(n)}, {"user_code", "CODE-" + std::to_string(n)}});
  });
  flow->start();
  while (server.requests_to("/o/oauth2/device/code").empty()) std::this_thread::sleep_for(1ms);
  flow->start();
  while (flow->view() == DeviceSignIn::View::GettingCode) cx.run_ui();
  release.set_value();
  cx.settle();
  EXPECT_EQ(flow->code()->user_code, "CODE-2");
  cx.advance(20s);
  ASSERT_FALSE(seen().empty());
  for (const auto& p : seen()) EXPECT_EQ(p.device_code, "dev-2");
}

TEST_F(DeviceSignInTest, ClosedOrReplacedDialog) {
  // Closed while waiting: the next check ends the task without a poll.
  start();
  flow->cancel();
  cx.advance(20s);
  EXPECT_TRUE(seen().empty());
  EXPECT_EQ(cx.timers_pending(), 0u);

  // Closed while a poll is in flight: a pending answer ends it at the next check; a fatal error is
  // still written; a success completes but closes only its own dialog.
  const struct {
    FakeResponse answer;
    size_t polls;
    std::optional<std::string> error;
    bool signed_in;
  } cases[] = {
      {pending(), 1, std::nullopt, false},
      {json({{"error", "access_denied"}}, 403), 1, "Sign-in was cancelled.", false},
      {approved(), 1, std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer.body);
    {
      std::lock_guard lock(mutex);
      polls.clear();
    }
    cx.toasts.clear();
    start();
    std::promise<void> release;
    {
      std::lock_guard lock(mutex);
      token_answers = {c.answer};
      token_gate = release.get_future().share();
    }
    cx.fire(3s);  // the poll goes out and waits at the server
    while (seen().empty()) std::this_thread::sleep_for(1ms);
    bool submitted = false;
    dialogs.open(ui::make_prompt("New playlist", "Playlist name", [&](std::string) { submitted = true; }));
    dialogs.set_prompt_text("half-typed");
    release.set_value();
    cx.advance(20s);
    {
      std::lock_guard lock(mutex);
      token_gate = {};
    }
    EXPECT_EQ(seen().size(), c.polls);
    EXPECT_EQ(flow->error(), c.error);
    EXPECT_EQ(auth::device_signed_in(), c.signed_in);
    EXPECT_EQ(dialogs.kind(), DialogKind::Prompt) << "the prompt opened meanwhile stays";
    EXPECT_EQ(dialogs.prompt_text(), "half-typed");
    EXPECT_FALSE(submitted);
    if (c.signed_in) {
      EXPECT_EQ(cx.toasts.at(0), "Signed in as Jane Doe");
    }
  }
}

TEST(SignInAddress, ShownWithoutSchemeAndWww) {
  const struct {
    const char* url;
    const char* shown;
  } cases[] = {
      {"https://www.google.com/device", "google.com/device"},
      {"http://google.com/device", "google.com/device"},
      {"https://https://www.www.x.test/a", "x.test/a"},
      {"www.https://x.test", "https://x.test"},
      {"google.com/device", "google.com/device"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ui::display_sign_in_address(c.url), c.shown) << c.url;
}

TEST_F(DeviceSignInTest, CopyAndOpenUseTheFullAddressThroughTheLinkOpener) {
  start();
  flow->copy_code_and_open();
  EXPECT_EQ(cx.clipboard, (std::vector<std::string>{"ABC-DEF-1"}));
  EXPECT_EQ(cx.toasts, (std::vector<std::string>{"Link copied to clipboard"}));
  EXPECT_EQ(cx.opened, (std::vector<std::string>{"https://www.google.com/device"}));

  // An address from the server that is not http(s) is refused by the opener; the dialog still
  // shows it and the code.
  answer_code(5, 1800, "file:///etc/passwd");
  start();
  flow->open_address();
  EXPECT_EQ(cx.opened.back(), "file:///etc/passwd");
  EXPECT_EQ(flow->view(), DeviceSignIn::View::CodeShown);
  EXPECT_EQ(ui::display_sign_in_address(flow->code()->verification_url), "file:///etc/passwd");
  EXPECT_EQ(flow->code()->user_code, "ABC-DEF-2");
}

}  // namespace
}  // namespace kelvarin::test
