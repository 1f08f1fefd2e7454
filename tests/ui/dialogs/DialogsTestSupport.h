#pragma once
// The surroundings of the dialog and task tests: the accounts tests' real store, settings and fake
// server, plus a task context on virtual time (a ManualExecutor for the UI thread and a ManualTimer
// on the test's ManualClock), whose worker runs each job on a real thread, and a fake shell that
// records what the tasks asked of it.

#include "AccountsTestSupport.h"
#include "SettingsKeys.h"
#include "TvTestSupport.h"

#include "core/Executor.h"
#include "core/Worker.h"
#include "store/Sqlite.h"
#include "ui/app/DialogHost.h"
#include "ui/kit/ErrorText.h"
#include "ui/startup/Wiring.h"
#include "ui/tasks/AccountTasks.h"
#include "ui/tasks/TaskContext.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kelvarin::test {

// One thread per job, each joined at the end.
class JoiningWorker final : public Worker {
 public:
  ~JoiningWorker() override { join(); }

  void run(std::function<void()> job) override {
    ++m_outstanding;
    std::lock_guard lock(m_mutex);
    m_threads.emplace_back([this, job = std::move(job)]() mutable {
      job();  // posts its continuation before it returns
      --m_outstanding;
    });
  }

  // Refuses every job while set, as a system that gives no thread would.
  bool try_run(std::function<void()> job) override {
    if (refuse) return false;
    run(std::move(job));
    return true;
  }
  std::atomic<bool> refuse{false};

  // Jobs that have not posted their continuation yet.
  int outstanding() const { return m_outstanding.load(); }

  void join() {
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(m_mutex);
      threads.swap(m_threads);
    }
    for (auto& t : threads) t.join();
  }

 private:
  std::atomic<int> m_outstanding{0};
  std::mutex m_mutex;
  std::vector<std::thread> m_threads;
};

class FakeContext final : public ui::TaskContext {
 public:
  explicit FakeContext(ManualClock& clock) : m_clock(clock), m_timer(clock) {}

  Worker& worker() override { return m_worker; }
  Executor& ui() override { return m_ui; }
  Timer& timer() override { return m_timer; }
  const Clock& clock() override { return m_clock; }
  // The program's own, over the accounts tests' fake server.
  const ui::SharedJobs& jobs() override { return m_jobs; }
  // The jobs the tasks run (the program's, once the test's store is open).
  void set_jobs(ui::SharedJobs jobs) { m_jobs = std::move(jobs); }

  void show_toast(std::string message) override { toasts.push_back(std::move(message)); }
  bool open_external_url(std::string_view url) override {
    opened.emplace_back(url);
    return url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
  }
  void copy_link_to_clipboard(std::string text) override {
    clipboard.push_back(text);
    show_toast("Link copied to clipboard");
  }
  std::string friendly_error_text(std::string_view message, std::string_view service) override {
    return ui::friendly_error_text(message, service);
  }
  void refresh_all_windows() override { ++refreshes; }
  void replace_watch_progress(ProgressMap map) override { progress = std::move(map); }
  void add_watch_progress(ProgressMap map) override { added_progress = std::move(map); }

  // Runs what reaches the UI thread until at most `running` jobs are out (a browser that waits for
  // the user stays out) and nothing is due now: real time for the jobs' threads, while the virtual
  // clock stays.
  void settle(int running = 0) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (;;) {
      const int out = m_worker.outstanding();
      const size_t ran = m_ui.run_pending();
      if (ran == 0 && out <= running) return;
      if (ran == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (std::chrono::steady_clock::now() > give_up) {
        ADD_FAILURE() << "jobs still running";
        return;
      }
    }
  }

  // Moves virtual time in 50 ms steps, settling after each, so a job started by a timer answers
  // before time goes on.
  void advance(std::chrono::milliseconds by, int running = 0) {
    settle(running);
    constexpr std::chrono::milliseconds step{50};
    while (by.count() > 0) {
      const auto now = std::min(by, step);
      m_timer.advance(now);
      settle(running);
      by -= now;
    }
  }

  void join() { m_worker.join(); }
  JoiningWorker& worker_of_jobs() { return m_worker; }
  // Moves the timer without waiting for the jobs its tasks start.
  void fire(std::chrono::milliseconds by) {
    m_timer.advance(by);
    m_ui.run_pending();
  }
  size_t run_ui() { return m_ui.run_pending(); }
  size_t timers_pending() const { return m_timer.pending(); }

  std::vector<std::string> toasts;
  std::vector<std::string> opened;
  std::vector<std::string> clipboard;
  int refreshes = 0;
  std::optional<ProgressMap> progress;
  std::optional<ProgressMap> added_progress;  // what add_watch_progress was given last

 private:
  ManualClock& m_clock;
  ManualExecutor m_ui;
  ManualTimer m_timer;
  JoiningWorker m_worker;
  ui::SharedJobs m_jobs;
};

class FakeShell final : public ui::ShellPort {
 public:
  void navigate(const ui::Route& route) override { navigated.push_back(route); }
  void navigate_to(const ui::Route& route) override { clicked.push_back(route); }
  bool suggestions_query_is_current(uint64_t g) const override { return g == generation; }
  void store_remote_suggestions(std::vector<std::string> s, uint64_t g) override {
    if (g != generation) return;
    remote = std::move(s);
    ++stores;
  }
  void mark_account_pages_stale() override { ++stale_marks; }

  std::vector<ui::Route> navigated;  // in the active tab
  std::vector<ui::Route> clicked;    // as a click (Ctrl decides the tab)
  uint64_t generation = 0;
  std::vector<std::string> remote;
  int stores = 0;
  int stale_marks = 0;
};

// A TV subscriptions answer with one channel tab per id.
inline Json subscriptions_page(const std::vector<std::string>& channel_ids) {
  Json tabs = Json::array();
  for (const auto& id : channel_ids)
    tabs.push_back(
        {{"tabRenderer",
          {{"title", {{"simpleText", "Channel " + id}}}, {"endpoint", {{"browseEndpoint", {{"browseId", id}}}}}}}});
  return {{"contents",
           {{"tvSecondaryNavRenderer", {{"sections", {{{"tvSecondaryNavSectionRenderer", {{"tabs", tabs}}}}}}}}}}};
}

class DialogsTest : public AccountsTest {
 protected:
  FakeContext cx{clock};
  std::shared_ptr<FakeShell> shell = std::make_shared<FakeShell>();
  ui::DialogHost dialogs;
  // The token store over the test's store file (sign_in_device()).
  auth::TokenStoreAccount account;

  // The store, the settings and the account the account tasks are given.
  ui::AccountParts parts() { return {*db, settings_scope->holder(), account}; }
  // Writes settings.json keys into those settings (SettingsKeys.h).
  void change_settings(std::string_view keys) {
    EXPECT_TRUE(kelvarin::test::set_settings(settings_scope->holder(), keys));
  }

  // The program's jobs over the test's store, speaking the default settings' language.
  void SetUp() override {
    AccountsTest::SetUp();
    cx.set_jobs(ui::program_shared_jobs(*db, m_job_settings));
  }

 private:
  SettingsHolder m_job_settings;

 protected:
  // Makes the library refuse a kind of write from now on ("INSERT", "UPDATE", "DELETE" on a
  // table), as a full disk would, through a second connection to the same file.
  void refuse(const std::string& op, const std::string& table) {
    auto conn = sqlite::Connection::open(dir / "kelvarin.db");
    ASSERT_TRUE(conn.ok()) << conn.error().to_string();
    auto done =
        conn->exec(fmt::format("CREATE TRIGGER refuse_{0}_{1} BEFORE {0} ON {1} BEGIN SELECT RAISE(ABORT, "
                               "'database or disk is full'); END;",
                               op, table));
    ASSERT_TRUE(done.ok()) << done.error().to_string();
  }

  void TearDown() override {
    // Every job ends before the store and the server go.
    cx.settle();
    cx.join();
    AccountsTest::TearDown();
  }
};

}  // namespace kelvarin::test
