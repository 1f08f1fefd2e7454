// The program's task context over the interface kit: toasts, timers and worker results on the UI
// thread, the link rules, and the hooks it hands on.
#include "UiHarness.h"

#include "ui/kit/Toasts.h"
#include "ui/tasks/AppTaskContext.h"

#include <gtest/gtest.h>

namespace kelvarin::test {
namespace {

using namespace std::chrono_literals;

TEST(AppTaskContext, KitServicesAndHooks) {
  UiHarness h;
  int refreshes = 0;
  std::optional<ProgressMap> installed;
  ui::AppTaskContext cx(h.kit(), thread_worker(), h.clock(), h.context().shared_jobs(),
                        {[&] { ++refreshes; }, [&](ProgressMap m) { installed = std::move(m); }});
  EXPECT_EQ(&cx.clock(), &h.clock()) << "the tasks' time is the clock it was given";

  cx.show_toast("Signed out");
  ASSERT_EQ(h.kit().toasts()->list().list().size(), 1u);
  EXPECT_EQ(h.kit().toasts()->list().list()[0].message, "Signed out");

  bool fired = false;
  cx.timer().post_after(700ms, [&] { fired = true; });
  h.advance(699ms);
  EXPECT_FALSE(fired);
  h.advance(1ms);
  EXPECT_TRUE(fired);

  std::optional<int> answer;
  ui::run_job(
      cx, [] { return 42; }, [&](int v) { answer = v; });
  EXPECT_TRUE(h.run_until([&] { return answer.has_value(); }));
  EXPECT_EQ(answer, 42);

  // Addresses that are not http(s) are refused (and nothing is started for them).
  for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "https://x.test/a b", "\\\\host\\share"})
    EXPECT_FALSE(cx.open_external_url(refused)) << refused;
  EXPECT_EQ(cx.friendly_error_text("HTTP 404: Not Found", "YouTube"), "This page isn't available.");
  EXPECT_EQ(cx.friendly_error_text("GET u: Connection refused", "GitHub"),
            "Couldn't reach GitHub. Check your connection.");

  cx.replace_watch_progress({{"a", {30, 60}}});
  ASSERT_TRUE(installed);
  EXPECT_EQ(installed->at("a").progress, 30);
  cx.refresh_all_windows();
  EXPECT_EQ(refreshes, 2) << "a new progress map redraws every window too";
}

}  // namespace
}  // namespace kelvarin::test
