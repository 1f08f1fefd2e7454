#pragma once
// The Shorts page's model over fakes: a Player that records what the page asks of it, a manual
// clock, and outside jobs that wait on a manual worker until the test settles them, each answering
// from what the test set for its argument by then (an error when nothing was set).

#include "core/Clock.h"
#include "core/Executor.h"
#include "core/Worker.h"
#include "ui/pages/shorts/ShortsModel.h"

#include <fmt/format.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kelvarin::test {

// An 11-character video id made from a number: "short000042".
inline std::string sid(int n) { return fmt::format("short{:06d}", n); }

inline VideoItem short_video(int n) {
  VideoItem v;
  v.id = sid(n);
  v.title = fmt::format("Short {}", n);
  v.channel_name = "Maker";
  v.channel_id = "UCmaker";
  v.is_short = true;
  return v;
}

inline std::vector<VideoItem> shorts_from(int first, int count) {
  std::vector<VideoItem> out;
  for (int i = 0; i < count; ++i) out.push_back(short_video(first + i));
  return out;
}

inline std::vector<std::string> ids_of(const std::vector<VideoItem>& items) {
  std::vector<std::string> out;
  for (const auto& v : items) out.push_back(v.id);
  return out;
}

inline WatchNext details_of(const std::string& id) {
  WatchNext w;
  w.id = id;
  w.title = "Details of " + id;
  w.views_text = "1.2M views";
  w.date_text = "2 days ago";
  w.channel_id = "UCowner";
  w.channel_name = "Owner";
  w.channel_avatar = "https://yt3.ggpht.com/owner";
  w.subscribers_text = "12K subscribers";
  w.comment_count_text = "345";
  w.comments_continuation = "comments-" + id;
  w.comments_top_token = "top-" + id;
  w.comments_newest_token = "new-" + id;
  w.description = "A long description";
  return w;
}

// The Player as the page sees it: what plays, and every call in order.
class FakeShortsPlayer final : public ui::shorts::ShortsPlayer {
 public:
  const VideoItem* current_video() const override { return video ? &*video : nullptr; }
  void clear_queue() override { calls.push_back("clear_queue"); }
  void set_loop(bool on) override {
    loop = on;
    calls.push_back(on ? "loop on" : "loop off");
  }
  void play_from_start(const VideoItem& v) override {
    video = v;
    played.push_back(v);
    calls.push_back("play " + v.id);
  }
  void mark_current_short() override {
    if (video) video->is_short = true;
    calls.push_back("mark");
  }
  void update_current(const VideoItem& v) override {
    if (video && video->id == v.id) video = v;
    calls.push_back("update " + v.id);
  }

  std::optional<VideoItem> video;
  bool loop = false;
  std::vector<VideoItem> played;
  std::vector<std::string> calls;
};

// One kind of job: its arguments in order, and the answer set for each.
template <typename T>
struct FakeJob {
  std::vector<std::string> args;
  std::map<std::string, std::optional<T>> answers;
  T answer_for(const std::string& arg) {
    std::lock_guard lock(mutex);
    args.push_back(arg);
    auto it = answers.find(arg);
    if (it != answers.end() && it->second) return *it->second;
    return T(Error("no answer for " + arg));
  }
  size_t count(const std::string& arg) const {
    size_t n = 0;
    for (const auto& a : args) n += a == arg;
    return n;
  }
  std::mutex mutex;
};

// Jobs wait until the test runs them: all in order, or the newest first (an answer that overtakes
// an earlier one).
class HeldWorker final : public Worker {
 public:
  void run(std::function<void()> job) override {
    std::lock_guard lock(m_mutex);
    m_jobs.push_back(std::move(job));
  }
  size_t run_pending() {
    size_t ran = 0;
    while (run_one(false)) ++ran;
    return ran;
  }
  bool run_newest() { return run_one(true); }
  size_t waiting() const {
    std::lock_guard lock(m_mutex);
    return m_jobs.size();
  }

 private:
  bool run_one(bool newest) {
    std::function<void()> job;
    {
      std::lock_guard lock(m_mutex);
      if (m_jobs.empty()) return false;
      if (newest) {
        job = std::move(m_jobs.back());
        m_jobs.pop_back();
      } else {
        job = std::move(m_jobs.front());
        m_jobs.erase(m_jobs.begin());
      }
    }
    job();
    return true;
  }
  mutable std::mutex m_mutex;
  std::vector<std::function<void()>> m_jobs;
};

class ShortsRig {
 public:
  ShortsRig() = default;

  ui::shorts::ShortsServices services() {
    ui::shorts::ShortsServices s;
    s.worker = &worker;
    s.executor = &executor;
    s.clock = &clock;
    s.settings = [this] { return settings; };
    s.feed = [this](std::optional<std::string> seed) {
      feed_seeds.push_back(seed.value_or("-"));
      return feed;
    };
    s.more = [this](std::string token, bool from_sequence) {
      return more.answer_for(token + (from_sequence ? "|seq" : "|search"));
    };
    s.details = [this](std::string id) { return details.answer_for(id); };
    s.votes = [this](std::string id) { return votes.answer_for(id); };
    s.comments = [this](std::string token) { return comments.answer_for(token); };
    s.prefetch_streams = [this](std::string id) { prefetched.push_back(id); };
    s.record_history = [this](const VideoItem& v) { recorded.push_back(v); };
    return s;
  }

  // A model over the rig; `settle` false leaves the first feed load waiting.
  std::unique_ptr<ui::shorts::ShortsModel> open(std::optional<std::string> start = std::nullopt,
                                                bool settle_now = true) {
    auto m = std::make_unique<ui::shorts::ShortsModel>(std::move(start), player, services(),
                                                       [this](uint32_t what) { changes |= what; });
    if (settle_now) settle();
    return m;
  }

  // Runs the waiting jobs and their answers, and what they start, until nothing is left.
  void settle() {
    while (worker.run_pending() + executor.run_pending() > 0) {
    }
  }
  // Moves time past the step cooldown.
  void later() { clock.advance(std::chrono::milliseconds(400)); }

  ManualClock clock;
  HeldWorker worker;
  ManualExecutor executor;
  ui::shorts::ShortsSettings settings;  // read by the model each time it asks
  FakeShortsPlayer player;
  ui::shorts::ShortsFeed feed;
  std::vector<std::string> feed_seeds;
  FakeJob<Result<ShortsSequence>> more;
  FakeJob<Result<WatchNext>> details;
  FakeJob<Result<DislikeVotes>> votes;
  FakeJob<Result<CommentsPage>> comments;
  std::vector<std::string> prefetched;
  std::vector<VideoItem> recorded;  // history rows written by the page
  uint32_t changes = 0;
};

}  // namespace kelvarin::test
