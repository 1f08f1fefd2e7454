#pragma once
// A watch page over the real Player (with a fake engine), a store in a temporary folder, virtual
// time, and fake outside jobs whose answers the test gives: at once when one is preset for the
// argument, otherwise the job waits until the test answers that call, so tests choose the order in
// which answers arrive.

#include "player/controller/Player.h"
#include "settings/SettingsHolder.h"
#include "store/Store.h"
#include "ui/kit/ToastList.h"
#include "ui/kit/Toasts.h"
#include "ui/pages/watch/WatchPage.h"
#include "ui/player/PlayerEntity.h"
#include "ui/startup/Wiring.h"

#include "FakeEngine.h"
#include "PlayerHarness.h"
#include "QuietServices.h"
#include "TempDir.h"
#include "UiHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <mutex>

namespace kelvarin::test {

// One fake job: calls are recorded; preset answers return at once, others wait for answer().
template <typename T>
class FakeCalls {
 public:
  std::function<T(std::string)> job() {
    return [this](std::string arg) {
      std::shared_ptr<Call> call;
      {
        std::lock_guard lock(m_mutex);
        m_args.push_back(arg);
        auto ready = m_ready.find(arg);
        if (ready != m_ready.end()) return ready->second;
        if (m_over) return m_over();
        call = std::make_shared<Call>();
        call->arg = arg;
        m_waiting.push_back(call);
      }
      m_arrived.notify_all();
      return call->answer.get_future().get();
    };
  }
  void preset(const std::string& arg, T value) {
    std::lock_guard lock(m_mutex);
    m_ready.insert_or_assign(arg, std::move(value));
  }
  std::vector<std::string> args() const {
    std::lock_guard lock(m_mutex);
    return m_args;
  }
  size_t count() const { return args().size(); }
  // Whether the latest call so far had this argument (a job comes in on its own thread).
  bool last_is(const std::string& arg) const {
    std::lock_guard lock(m_mutex);
    return !m_args.empty() && m_args.back() == arg;
  }
  size_t waiting() const {
    std::lock_guard lock(m_mutex);
    return m_waiting.size();
  }
  // Answers the oldest waiting call with this argument, once it has come in.
  void answer(const std::string& arg, T value) {
    std::shared_ptr<Call> call;
    {
      std::unique_lock lock(m_mutex);
      m_arrived.wait_for(lock, std::chrono::seconds(10), [&] {
        return std::any_of(m_waiting.begin(), m_waiting.end(), [&](const auto& c) { return c->arg == arg; });
      });
      for (auto it = m_waiting.begin(); it != m_waiting.end(); ++it)
        if ((*it)->arg == arg) {
          call = *it;
          m_waiting.erase(it);
          break;
        }
    }
    ASSERT_TRUE(call) << "no waiting call for " << arg;
    call->answer.set_value(std::move(value));
  }
  // Answers every waiting call and every later one at once (the end of a test: a job its last
  // events start must not wait for an answer no one gives).
  void answer_all(const std::function<T()>& make) {
    std::deque<std::shared_ptr<Call>> calls;
    {
      std::lock_guard lock(m_mutex);
      calls.swap(m_waiting);
      m_over = make;
    }
    for (auto& c : calls) c->answer.set_value(make());
  }

 private:
  struct Call {
    std::string arg;
    std::promise<T> answer;
  };
  mutable std::mutex m_mutex;
  std::function<T()> m_over;
  std::condition_variable m_arrived;
  std::map<std::string, T> m_ready;
  std::deque<std::shared_ptr<Call>> m_waiting;
  std::vector<std::string> m_args;
};

inline VideoItem related_video(std::string id, std::string title = "") {
  VideoItem v;
  v.id = std::move(id);
  v.title = title.empty() ? "Video " + v.id : std::move(title);
  v.channel_name = "Someone";
  v.channel_id = "UCsomeone";
  v.duration_text = "4:20";
  return v;
}

inline WatchNext watch_next_of(std::string id, std::string title = "") {
  WatchNext w;
  w.id = std::move(id);
  w.title = title.empty() ? "Title of " + w.id : std::move(title);
  w.views_text = "1,234 views";
  w.date_text = "Dec 1, 2026";
  w.like_text = "1,234";
  w.channel_id = "UCowner";
  w.channel_name = "Owner";
  w.subscribers_text = "12K subscribers";
  w.description = "Line one\nLine two\nLine three\nLine four";
  w.related = {related_video("next" + w.id.substr(0, 7)), related_video("more" + w.id.substr(0, 7))};
  w.related_continuation = "related-2";
  w.comments_continuation = "comments-" + w.id;
  w.comments_top_token = "top-" + w.id;
  w.comments_newest_token = "new-" + w.id;
  return w;
}

inline Comment comment_of(std::string id, std::string author = "Author", std::string text = "Nice") {
  Comment c;
  c.id = std::move(id);
  c.author = std::move(author);
  c.text = std::move(text);
  c.published_text = "2 days ago";
  c.like_count_text = "12";
  return c;
}

inline CommentsPage comments_page(std::vector<std::string> ids,
                                  std::optional<std::string> continuation = std::nullopt) {
  CommentsPage p;
  for (auto& id : ids) p.comments.push_back(comment_of(id));
  p.continuation = std::move(continuation);
  return p;
}

class WatchFixture : public ::testing::Test {
 protected:
  WatchFixture() {
    player::PlayerServices s = quiet_player_services(h.kit().executor(), player_worker, settings);
    s.engine_factory = engines.factory();
    s.resolve_streams = [](const std::string& id) -> Result<StreamSet> { return test_stream(id); };
    s.replace_watch_video = [this](const std::string& id) { replaced.push_back(id); };
    entity = std::make_unique<ui::PlayerEntity>(std::move(s));
    h.context().set_part<ui::PlayerEntity>(entity.get());
    h.use_store(*db);
    h.use_settings(settings);
  }
  ~WatchFixture() override {
    next.answer_all([] { return Result<WatchNext>(Error("test over")); });
    comments.answer_all([] { return Result<CommentsPage>(Error("test over")); });
    chat.answer_all([] { return Result<LiveChatBatch>(Error("test over")); });
    related.answer_all([] { return Result<ItemPage>(Error("test over")); });
    votes.answer_all([] { return Result<DislikeVotes>(Error("test over")); });
    rates.answer_all([] { return Status(); });
    sends.answer_all([] { return Status(); });
    pages.clear();
    h.run_until([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(h.binding_loops(), std::vector<std::string>{});
  }

  ui::watch::WatchJobs jobs() {
    ui::watch::WatchJobs j;
    j.watch_next = [job = next.job()](std::string id, std::optional<std::string> list) {
      return job(list ? id + "|" + *list : id);
    };
    j.related_page = related.job();
    j.comments = comments.job();
    j.live_chat = chat.job();
    j.votes = votes.job();
    j.rate = [job = rates.job()](std::string id, std::string endpoint) { return job(id + ":" + endpoint); };
    j.send_chat = [job = sends.job()](std::string channel, std::string id, std::string text) {
      return job(channel + "|" + id + "|" + text);
    };
    j.prefetch_streams = [this](std::string id) {
      std::lock_guard lock(prefetch_mutex);
      prefetched.push_back(id);
    };
    j.record_history = [this](const VideoItem& v) { history.push_back(v); };
    j.navigate = [this](const ui::Route& r) { navigated.push_back(r); };
    j.signed_in = [this] { return signed_in; };
    return j;
  }

  // A new page for the route, kept by the test.
  // A new page for the route, kept by the test; returns once its details request went out.
  ui::watch::WatchPage& open(ui::route::Watch route) {
    size_t before = next.count();
    pages.push_back(std::make_unique<ui::watch::WatchPage>(route, ui::watch_parts(h.context()), jobs()));
    EXPECT_TRUE(h.run_until([&] { return next.count() > before; }));
    return *pages.back();
  }
  ui::watch::WatchPage& open(std::string id) {
    return open(ui::route::Watch{std::move(id), std::nullopt, std::nullopt});
  }

  // The player's stream loads and the engine's load reply and file: the open video plays.
  void play_loaded(int64_t entry) {
    for (int i = 0; i < 3; ++i) {
      player_worker.run_pending();
      h.process();
    }
    engines.last().answer_last_load(entry);
    engines.last().events->send(player::FileLoaded{entry});
    h.process();
  }
  // The engine reports the end of the open file.
  void play_to_end() {
    engines.last().events->send(player::PropertyChange{"duration", player::MpvValue(10.0)});
    engines.last().doubles["time-pos"] = 10;
    engines.last().events->send(player::PropertyChange{"eof-reached", player::MpvValue(true)});
    h.process();
  }
  bool until(const std::function<bool()>& done) { return h.run_until(done); }

  std::vector<std::string> toast_messages() {
    std::vector<std::string> out;
    for (const auto& t : h.kit().toasts()->list().list()) out.push_back(t.message);
    return out;
  }
  player::Player& player() { return entity->player(); }

  TempDir dir;
  ManualClock store_clock;
  std::unique_ptr<Store> db = std::move(Store::open(dir / "kelvarin.db", store_clock).value());
  SettingsHolder settings;
  ScopedSettingsHolder settings_scope{settings};
  UiHarness h;
  FakeEngineFactory engines;
  ManualWorker player_worker;
  std::unique_ptr<ui::PlayerEntity> entity;

  FakeCalls<Result<WatchNext>> next;
  FakeCalls<Result<ItemPage>> related;
  FakeCalls<Result<CommentsPage>> comments;
  FakeCalls<Result<LiveChatBatch>> chat;
  FakeCalls<Result<DislikeVotes>> votes;
  FakeCalls<Status> rates;
  FakeCalls<Status> sends;
  std::mutex prefetch_mutex;
  std::vector<std::string> prefetched;
  std::vector<VideoItem> history;
  std::vector<ui::Route> navigated;
  std::vector<std::string> replaced;
  bool signed_in = false;
  std::vector<std::unique_ptr<ui::watch::WatchPage>> pages;
};

}  // namespace kelvarin::test
