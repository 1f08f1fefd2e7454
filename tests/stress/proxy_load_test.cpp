// The proxy under load: 64 readers of random ranges for 10 s against a local origin while 200 slow
// or garbage connections arrive; every reader gets the right bytes, the garbage is closed, the
// proxy serves on afterwards and its threads are gone again.
#include "player/proxy/StreamProxy.h"

#include "RawClient.h"
#include "TestUpstream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

namespace kelvarin::proxy {
namespace {

using test::TestUpstream;
using test::UpstreamReply;
using test::UpstreamRequest;

size_t thread_count() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

TEST(ProxyLoad, ServesManyReadersCorrectlyWhileGarbageArrives) {
  std::string blob(8u << 20, '\0');
  std::mt19937_64 fill(11);
  for (size_t i = 0; i < blob.size(); i += 8) {
    uint64_t v = fill();
    std::memcpy(&blob[i], &v, 8);
  }
  TestUpstream upstream([&](const UpstreamRequest& req) {
    UpstreamReply r = TestUpstream::serve_bytes(req, blob, "video/webm");
    r.close = true;  // no idle origin connections left behind to count as threads
    return r;
  });
  ProxyOptions options;
  options.settings = [] { return ProxySettings{}; };
  options.head_timeout = std::chrono::milliseconds(2000);
  options.retry_unit = std::chrono::milliseconds(1);
  auto started = StreamProxy::start(options);
  ASSERT_TRUE(started.ok());
  auto proxy = std::move(started).value();
  std::string path = "/" + proxy->token() + "/s/" +
                     std::to_string(proxy->registry().register_stream(upstream.origin() + "/v", blob.size(), "video/webm"));
  const int port = proxy->port();
  const size_t baseline = thread_count();

  std::atomic<bool> stop{false};
  std::atomic<uint64_t> served{0}, wrong{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 64; ++r) {
    readers.emplace_back([&, r] {
      std::mt19937_64 rng(r);
      while (!stop) {
        uint64_t start = rng() % blob.size();
        uint64_t len = 1 + rng() % (2u << 20);
        uint64_t last = std::min<uint64_t>(start + len - 1, blob.size() - 1);
        auto a = test::exchange(port, test::request("GET", path, fmt::format("Range: bytes={}-{}\r\n", start, last)), 30);
        bool ok = a.status == 206 && a.body.size() == last - start + 1 &&
                  std::memcmp(a.body.data(), blob.data() + start, a.body.size()) == 0;
        (ok ? served : wrong)++;
      }
    });
  }

  // 200 connections that never make a proper request, 50 of each kind, all open at once.
  std::atomic<int> closed{0}, forbidden{0}, hung{0};
  std::vector<std::thread> pests;
  for (int t = 0; t < 8; ++t) {
    pests.emplace_back([&, t] {
      std::vector<std::pair<int, int>> fds;  // (fd, kind)
      for (int i = 0; i < 25; ++i) {
        int kind = (t * 25 + i) % 4;
        int fd = test::connect_loopback(port);
        if (fd < 0) continue;
        test::set_receive_timeout(fd, 20);
        switch (kind) {
          case 0: test::send_bytes(fd, "GET /"); break;                       // slow: never finishes
          case 1: test::send_bytes(fd, std::string("\x16\x03\x01\xff\xfe\n\r\n", 8)); break;  // binary garbage
          case 2: test::send_bytes(fd, std::string(9000, 'A')); break;        // endless line
          case 3: test::send_bytes(fd, "GET /" + std::string(48, '0') + "/s/1 HTTP/1.1\r\n\r\n"); break;
        }
        fds.emplace_back(fd, kind);
      }
      for (auto [fd, kind] : fds) {
        bool timed_out = false;
        std::string got = test::read_to_close(fd, &timed_out);
        ::close(fd);
        if (timed_out) hung++;
        else if (kind == 3 && got.rfind("HTTP/1.1 403 Forbidden\r\n", 0) == 0) forbidden++;
        else if (kind != 3 && got.empty()) closed++;
      }
    });
  }
  for (auto& t : pests) t.join();
  std::this_thread::sleep_for(std::chrono::seconds(10));
  stop = true;
  for (auto& t : readers) t.join();

  EXPECT_EQ(hung.load(), 0);
  EXPECT_EQ(closed.load(), 150);
  EXPECT_EQ(forbidden.load(), 50);
  EXPECT_EQ(wrong.load(), 0u);
  EXPECT_GT(served.load(), 64u);
  std::printf("[load] %llu ranged reads served\n", static_cast<unsigned long long>(served.load()));

  auto after = test::exchange(port, test::request("GET", path, "Range: bytes=100-199\r\n"));
  EXPECT_EQ(after.status, 206);
  EXPECT_TRUE(after.body == blob.substr(100, 100));

  // Connection threads end on their own; give the system a bounded moment to reap them.
  for (int i = 0; i < 500 && (proxy->open_connections() != 0 || thread_count() > baseline); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(proxy->open_connections(), 0u);
  EXPECT_LE(thread_count(), baseline);
}

}  // namespace
}  // namespace kelvarin::proxy
