// A burst of later starts against the real program's window (see WatchProgramFixture.h): two
// thousand watch links sent on two thousand connections at once, while the window is busy, open
// one page, the last link's, with the threads of the process under a fixed bound.
#include "WatchProgramFixture.h"

#include "app/SingleInstance.h"
#include "core/Worker.h"
#include "platform/Socket.h"
#include "ui/app/Navigation.h"

#include <dirent.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <set>
#include <thread>

namespace kelvarin::ui {
namespace {

using namespace std::chrono_literals;

// The threads of this process now.
size_t thread_count() {
  size_t n = 0;
  if (DIR* d = ::opendir("/proc/self/task")) {
    while (dirent* e = ::readdir(d)) n += e->d_name[0] != '.';
    ::closedir(d);
  }
  return n;
}

class HandOffBurst : public test::WatchProgramFixture {
 protected:
  HandOffBurst() {
    // Watch-next answers wait until the test lets them go, so every page that asks holds its
    // request (and its thread) meanwhile, as a slow network would.
    server.on("POST", "/youtubei/v1/next", [this](const test::FakeRequest& r) {
      std::unique_lock lock(m_gate_mutex);
      m_gate.wait_for(lock, 120s, [&] { return m_open; });
      lock.unlock();
      return next_answer(r);
    });
  }
  ~HandOffBurst() override { open_gate(); }

  void open_gate() {
    std::lock_guard lock(m_gate_mutex);
    m_open = true;
    m_gate.notify_all();
  }
  // Watch-next requests for a video's page (not for a comments page).
  size_t page_requests() {
    size_t n = 0;
    for (const auto& r : server.requests_to("/youtubei/v1/next")) n += r.body.find("continuation") == std::string::npos;
    return n;
  }

 private:
  std::mutex m_gate_mutex;
  std::condition_variable m_gate;
  bool m_open = false;
};

// Regression: every link of a burst was handed to the window one by one, each opening its own watch
// page with its own threads: 2,000 links on 2,000 connections made thousands of threads and
// thousands of watch-next requests for four videos, and the window did nothing else for minutes.
// Links that arrive while the window is busy are one link now, the newest.
TEST_F(HandOffBurst, TwoThousandLinksAtOnceOpenOnePage) {
  start();
  auto text = platform::read_file(data_dir() / "instance");
  ASSERT_TRUE(text.ok());
  auto record = app::parse_instance_record(*text);
  ASSERT_TRUE(record);
  const size_t before = thread_count();
  const auto started = std::chrono::steady_clock::now();

  // Four videos in turn, the last hundred links all the fourth (the listener serves several
  // connections at once, so the very last one it reads is one of the last few sent). Every
  // connection is made before any line is sent.
  constexpr size_t kLinks = 2000;
  const std::string ids[] = {"aaaaaaaaaaa", "bbbbbbbbbbb", "ccccccccccc", "ud9d5cMDP_0"};
  std::mutex mutex;
  std::condition_variable answered_all;
  size_t answered = 0, refused = 0;
  std::thread burst([&] {
    std::vector<platform::TcpSocket> sockets;
    sockets.reserve(kLinks);
    for (size_t i = 0; i < kLinks; ++i) {
      auto s = platform::TcpSocket::connect_ipv4("127.0.0.1", record->port, 10s);
      if (s) sockets.push_back(std::move(s).value());
    }
    for (size_t i = 0; i < sockets.size(); ++i) {
      const std::string& id = ids[i + 100 >= kLinks ? 3 : i % 4];
      (void)sockets[i].send_all(app::hand_off_request(record->token, "https://www.youtube.com/watch?v=" + id));
    }
    for (auto& s : sockets) {
      std::string reply;
      char buf[16];
      while (reply.find('\n') == std::string::npos) {
        auto got = s.recv_some(buf, sizeof buf, std::chrono::steady_clock::now() + 60s);
        if (!got || *got == 0) break;
        reply.append(buf, *got);
      }
      std::lock_guard lock(mutex);
      (reply == "ok\n" ? answered : refused) += 1;
      answered_all.notify_all();
    }
  });
  // The window is busy meanwhile: nothing of the interface runs until every link was answered.
  {
    std::unique_lock lock(mutex);
    EXPECT_TRUE(answered_all.wait_for(lock, 120s, [&] { return answered + refused == kLinks; }));
  }
  burst.join();
  EXPECT_EQ(answered, kLinks);

  size_t peak = before;
  auto sample = [&] { peak = std::max(peak, thread_count()); };
  ASSERT_TRUE(h.run_until([&] {
    sample();
    return page_requests() >= 1;
  }));
  // Whatever the window was handed is taken by now: its page asked for its details.
  for (int turn = 0; turn < 20; ++turn) {
    h.process();
    sample();
  }
  open_gate();
  ASSERT_TRUE(page_of(ids[3]));
  EXPECT_TRUE(h.run_until(
      [&] {
        sample();
        return watch_page()->detailsStatus() == 1 && !player().loading();
      },
      60s));
  const auto settled = std::chrono::steady_clock::now();

  // One page, the last link's, opened from Home: one request for its details, and its streams the
  // only ones asked for.
  EXPECT_EQ(session->context().part<ui::AppShell>().navigation().back_stack().size(), 1u);
  EXPECT_EQ(page_requests(), 1u);
  std::set<std::string> played;
  for (const auto& r : server.requests_to("/youtubei/v1/player"))
    played.insert(nlohmann::json::parse(r.body).value("videoId", ""));
  EXPECT_EQ(played, std::set<std::string>{ids[3]});
  EXPECT_LE(peak, before + 48) << "threads before " << before;
  std::fprintf(stderr, "[figures] threads before %zu, peak %zu; watch-next requests %zu; %.2f s to settle\n", before,
               peak, page_requests(), std::chrono::duration<double>(settled - started).count());
}

}  // namespace
}  // namespace kelvarin::ui
