// The search box's tasks on virtual time against a fake suggestion service and link resolver that
// give recorded answers: the 150 ms pause, stale answers, and links resolved by the server.
#include "DialogsTestSupport.h"

#include "Fixtures.h"
#include "ui/tasks/SearchTasks.h"

#include <future>

namespace kelvarin::test {
namespace {

using namespace std::chrono_literals;

// Checks how typed text becomes suggestion requests and how a submitted link becomes a page.
// type() raises the shell's generation and starts a task; moving cx's virtual clock sends the
// request to the fake server, and the answer ends in shell->remote, with shell->stores counting
// the writes. Answers for texts other than "hello" are built from the query, so a result shows
// which text it belongs to. The server's handler runs beside the test body, so a gate must be in
// place before its query is sent and opened before the test settles.
class SearchTasksTest : public DialogsTest {
 protected:
  std::mutex mutex;
  std::map<std::string, std::shared_future<void>> gates;  // a query's answer waits for its gate

  void SetUp() override {
    DialogsTest::SetUp();
    server.on("GET", "/complete/search", [this](const FakeRequest& r) {
      // The gate is copied out under the lock and waited for after the lock is let go; waiting
      // with it held would block the handlers of other queries. Without an entry the gate stays
      // invalid, and wait() may not be called on it.
      std::shared_future<void> gate;
      {
        std::lock_guard lock(mutex);
        if (auto it = gates.find(r.param("q")); it != gates.end()) gate = it->second;
      }
      if (gate.valid()) gate.wait();
      if (r.param("q") == "hello") return text(read_fixture("innertube/suggestions/suggestqueries-hello-2026-01.json"));
      return json({r.param("q"), {r.param("q") + " one", r.param("q") + " two"}});
    });
  }

  // What the search box does for every change of its text: a new number, and a task for a text
  // that is not blank.
  void type(const std::string& text) {
    // Raised for blank text too, so clearing the box outdates a task still in its pause.
    ++shell->generation;
    if (text.find_first_not_of(' ') != std::string::npos)
      ui::search_suggestions_task(cx, shell, text, shell->generation);
  }
  std::vector<std::string> queries() {
    std::vector<std::string> out;
    for (const auto& r : server.requests_to("/complete/search")) out.push_back(r.param("q"));
    return out;
  }
};

// With "a" typed at 0 ms, "ab" at 50 and "abc" at 150, the pauses end at 150, 200 and 300. A newer
// text is there by the end of the first two, so nothing is sent at 299 ms and one query at 300.
TEST_F(SearchTasksTest, OneRequestPerPauseForTheLatestText) {
  type("a");
  cx.advance(50ms);
  type("ab");
  cx.advance(100ms);
  type("abc");
  cx.advance(149ms);
  EXPECT_TRUE(queries().empty());
  cx.advance(1ms);
  EXPECT_EQ(queries(), (std::vector<std::string>{"abc"}));
  EXPECT_EQ(shell->remote, (std::vector<std::string>{"abc one", "abc two"}));

  // Typed and cleared within the pause: nothing is sent.
  type("x");
  cx.advance(100ms);
  type("");
  cx.advance(500ms);
  EXPECT_EQ(queries().size(), 1u);
  EXPECT_EQ(shell->stores, 1);
}

TEST_F(SearchTasksTest, RecordedAnswerInTheServicesOrder) {
  type("hello");
  cx.advance(150ms);
  ASSERT_EQ(shell->remote.size(), 14u);
  EXPECT_EQ(shell->remote[0], "hello");
  EXPECT_EQ(shell->remote[1], "hello kitty");
  EXPECT_EQ(shell->remote[8], "hello song for kıds");
}

TEST_F(SearchTasksTest, AnswerForAnOlderTextIsDropped) {
  std::promise<void> release;
  {
    std::lock_guard lock(mutex);
    gates["ab"] = release.get_future().share();
  }
  type("ab");
  cx.fire(150ms);  // the request for "ab" goes out and waits at the server
  while (queries().empty()) std::this_thread::sleep_for(1ms);
  // Typed before the gate opens, so the answer for "ab" arrives with an outdated generation.
  type("abc");
  release.set_value();
  cx.settle();
  EXPECT_EQ(shell->stores, 0) << "the answer for \"ab\" came after \"abc\" was typed";
  cx.advance(150ms);
  EXPECT_EQ(shell->remote, (std::vector<std::string>{"abc one", "abc two"}));
  EXPECT_EQ(shell->stores, 1);
}

TEST_F(SearchTasksTest, ServiceDownEmptiesTheRemoteRowsQuietly) {
  // A leftover row shows that the failed answer overwrote the list; it counts as a store like a
  // good one.
  shell->remote = {"old"};
  server.on("GET", "/complete/search", text("down", 503));
  type("abc");
  cx.advance(150ms);
  EXPECT_EQ(shell->stores, 1);
  EXPECT_TRUE(shell->remote.empty());
  EXPECT_TRUE(cx.toasts.empty());
}

// The submitted link is the same in every case, so the resolver's answer alone decides the page. A
// browseId of VL followed by a playlist id opens that playlist without the VL.
TEST_F(SearchTasksTest, LinksResolvedByTheServer) {
  const struct {
    std::string answer;  // recorded resolver answers, and two written in their shape
    int status;
    std::optional<ui::Route> opened;
    const char* toast;
  } cases[] = {
      {read_fixture("innertube/resolve_url/resolve-handle-thedailyshow-2026-01.json"), 200,
       ui::route::Channel{"UCwWhs_6x42TyRM4Wstoq8HA"}, nullptr},
      {read_fixture("innertube/resolve_url/resolve-c-jeffgeerling-2026-05.json"), 200,
       ui::route::Channel{"UCR-DXc1voovS8nhAvccRZhg"}, nullptr},
      {R"({"endpoint":{"watchEndpoint":{"videoId":"dQw4w9WgXcQ"}}})", 200,
       ui::route::Watch{"dQw4w9WgXcQ", std::nullopt, std::nullopt}, nullptr},
      {R"({"endpoint":{"browseEndpoint":{"browseId":"VLPLx0sYbCqOb8TBPRdmBHs5Iftvv9TPboYG"}}})", 200,
       ui::route::Playlist{"PLx0sYbCqOb8TBPRdmBHs5Iftvv9TPboYG"}, nullptr},
      {read_fixture("innertube/resolve_url/error-resolve-unknown-handle-404-2026-01.json"), 404, std::nullopt,
       "Could not open link: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer.substr(0, 80));
    shell->navigated.clear();
    cx.toasts.clear();
    server.on("POST", "/youtubei/v1/navigation/resolve_url", text(c.answer, c.status));
    ui::search_submit_task(cx, shell, "https://www.youtube.com/@TheDailyShow");
    cx.settle();
    if (c.opened) {
      EXPECT_EQ(shell->navigated, (std::vector<ui::Route>{*c.opened}));
      EXPECT_TRUE(cx.toasts.empty());
    } else {
      EXPECT_TRUE(shell->navigated.empty());
      ASSERT_EQ(cx.toasts.size(), 1u);
      EXPECT_EQ(cx.toasts[0].rfind(c.toast, 0), 0u) << cx.toasts[0];
    }
  }
  EXPECT_EQ(body_of(server.requests_to("/youtubei/v1/navigation/resolve_url").at(0))["url"],
            "https://www.youtube.com/@TheDailyShow");
}

TEST_F(SearchTasksTest, ShellGoneBeforeTheAnswerShowsNothing) {
  server.on("POST", "/youtubei/v1/navigation/resolve_url", text("{}", 200));
  ui::search_submit_task(cx, shell, "https://www.youtube.com/@x");
  type("abc");
  // Taken before the reset to see whether a pending task keeps the shell alive: with the test's
  // own reference gone, both tasks must let it expire.
  auto held = std::weak_ptr<FakeShell>(shell);
  shell.reset();
  cx.advance(150ms);
  EXPECT_TRUE(cx.toasts.empty()) << "\"unresolvable url\" is dropped with its shell";
  EXPECT_TRUE(held.expired());
}

}  // namespace
}  // namespace kelvarin::test
