// The proxy server over real loopback sockets against a local origin: token check, routes, ranged
// relay, pass-through, playlists and the request-head limits.
#include "player/proxy/StreamProxy.h"

#include "HostileAddresses.h"
#include "RawClient.h"
#include "TestUpstream.h"
#include "settings/Settings.h"
#include "settings/SettingsHolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace kelvarin::proxy {
namespace {

using test::exchange;
using test::request;
using test::TestUpstream;
using test::UpstreamReply;
using test::UpstreamRequest;

// The fixed seed yields the same bytes on every run, so a mismatch can be reproduced. Because the
// bytes don't follow a repeating pattern, a body read from the wrong offset shows up as different
// from the expected slice.
std::string make_blob(size_t n) {
  std::mt19937 rng(7);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng() & 0xFF);
  return s;
}

// Runs one proxy and one origin per test. A test registers an address, asks for it with get(), and
// the proxy fetches it from the origin, whose threads answer through handle(). Tests then compare
// the client's bytes, the requests the origin saw and the lines the proxy logged.
class StreamProxyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Filled before the origin starts and not changed afterwards, because the origin's threads
    // read it without a lock.
    m_blob = make_blob(300'000);
    m_upstream = std::make_unique<TestUpstream>([this](const UpstreamRequest& req) { return handle(req); });
    ProxyOptions options;
    options.retry_unit = std::chrono::milliseconds(1);
    options.head_timeout = std::chrono::milliseconds(1500);
    // Windows this small make short bodies span several upstream requests. A client range of
    // 0-9999 is fetched as 0-4095 first and the rest from 4096 on, so tests reach the second
    // window with only a few kilobytes.
    options.first_window = 4096;
    options.later_window = 32768;
    options.settings = [] { return ProxySettings{}; };
    // Plain objects, not the fixture: a test may log while the process is out of descriptors, where
    // the sanitizer's check of a polymorphic object's type cannot run.
    options.log = [log = &m_log](std::string_view line) {
      std::lock_guard lock(log->mutex);
      log->lines.emplace_back(line);
    };
    // Runs after the defaults are set and before start() takes the options, so an override can
    // replace any of them. Being called from SetUp rather than a constructor, it reaches the
    // derived class's version, with that class's members already built.
    configure(options);
    auto started = StreamProxy::start(std::move(options));
    ASSERT_TRUE(started.ok()) << started.error().to_string();
    m_proxy = std::move(started).value();
  }

  // The proxy and the origin stop before anything their threads use goes, a test's locals and a
  // derived fixture's members included.
  void TearDown() override {
    m_proxy.reset();
    m_upstream.reset();
  }

  virtual void configure(ProxyOptions&) {}

  // The origin: routes by path; a test can replace the behaviour of /blob.
  UpstreamReply handle(const UpstreamRequest& req) {
    // The handler is copied under the lock and called outside it. A slow handler therefore doesn't
    // hold up the origin's other threads or on_upstream(), and replacing it doesn't destroy the
    // function object a running request is using.
    std::function<UpstreamReply(const UpstreamRequest&)> custom;
    {
      std::lock_guard lock(m_handler_mutex);
      custom = m_custom;
    }
    // An installed handler sees every path, not just /blob. A test that installs one has to serve
    // the blob itself if it still needs it.
    if (custom) return custom(req);
    if (req.target.rfind("/blob", 0) == 0) return TestUpstream::serve_bytes(req, m_blob, "video/mp4");
    return TestUpstream::status_only(404, "Not Found");
  }

  // Takes effect for requests that reach the origin afterwards and stays until the next call.
  // Tests use this to change the origin's behaviour halfway through.
  void on_upstream(std::function<UpstreamReply(const UpstreamRequest&)> fn) {
    std::lock_guard lock(m_handler_mutex);
    m_custom = std::move(fn);
  }

  std::string path(std::string_view route) const { return "/" + m_proxy->token() + std::string(route); }
  std::string blob_url() const { return m_upstream->origin() + "/blob"; }
  // Opens a new connection for each call and puts the valid token in front of the route. The text
  // in extra goes in as raw header lines, so each line in it must end with \r\n.
  test::RawAnswer get(std::string_view route, std::string_view extra = {}, std::string_view method = "GET") {
    return exchange(m_proxy->port(), request(method, path(route), extra));
  }
  // Each call gives a new id, even for the same address. Passing no length makes the proxy find it
  // out from the origin on first use.
  uint64_t register_blob(std::optional<uint64_t> length) {
    return m_proxy->registry().register_stream(blob_url(), length, "video/mp4");
  }
  // Compares the header's exact text, so "bytes=0-0" picks out the one-byte request the proxy
  // sends to learn a stream's length.
  size_t upstream_requests_with_range(const std::string& range) const {
    size_t n = 0;
    for (const auto& r : m_upstream->requests()) n += r.header("range") == range;
    return n;
  }
  // Returns a copy, so the caller can walk the lines while connection threads are still adding
  // more.
  std::vector<std::string> log_lines() {
    std::lock_guard lock(m_log.mutex);
    return m_log.lines;
  }

  std::string m_blob;
  std::mutex m_handler_mutex;
  std::function<UpstreamReply(const UpstreamRequest&)> m_custom;
  struct Log {
    std::mutex mutex;
    std::vector<std::string> lines;
  } m_log;
  // Declared last, so destroyed first: the proxy's connection threads log and reach the origin, and
  // the origin's threads read the handler and the blob, until each of them has stopped.
  std::unique_ptr<TestUpstream> m_upstream;
  std::unique_ptr<StreamProxy> m_proxy;
};

// These are whole answers compared byte for byte, so an extra header or a different header order
// fails the tests too.
constexpr const char* k403 = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
constexpr const char* k404 = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
constexpr const char* k502 = "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

TEST_F(StreamProxyTest, RefusesRequestsWithoutTheToken) {
  uint64_t id = register_blob(m_blob.size());
  std::string token = m_proxy->token();
  // The cases below cut the token at 47 and change its character at index 47, which is only
  // meaningful for a token of exactly 48 characters.
  ASSERT_EQ(token.size(), 48u);
  // Changes one character and keeps the length: 'a' becomes 'b' and anything else becomes 'a', so
  // the result always differs from the token. Using the first, a middle and the last position
  // shows that the whole token is compared.
  auto flip = [&](size_t i) {
    std::string t = token;
    t[i] = t[i] == 'a' ? 'b' : 'a';
    return t;
  };
  std::string s = "/s/" + std::to_string(id);
  std::vector<std::string> requests = {
      "GET\r\n\r\n",
      request("GET", "relative" + token + s),
      request("GET", "/" + token.substr(0, 47)),
      request("GET", "/" + token),
      request("GET", "/" + token + "x" + s),
      request("GET", "/" + flip(0) + s),
      request("GET", "/" + flip(23) + s),
      request("GET", "/" + flip(47) + s),
  };
  for (const auto& r : requests) {
    SCOPED_TRACE(r);
    EXPECT_EQ(exchange(m_proxy->port(), r).raw, k403);
  }
  // A refused request must not cause any traffic to the origin.
  EXPECT_EQ(m_upstream->request_count(), 0u);
}

TEST_F(StreamProxyTest, AnswersUnknownRoutesAndIdsWith404) {
  uint64_t id = register_blob(m_blob.size());
  std::string n = std::to_string(id);
  // The routes get the valid token from get(), so they pass the token check and fail later. The
  // route "/" is sent as "/{token}/" and gets 404, while a bare "/{token}" counts as a failed
  // check and gets 403 in the test above.
  for (std::string route :
       std::vector<std::string>{"/", "/s", "/q/" + n, "/s/abc", "/s/" + n + "?x=1", "/s/999", "/p/999", "/h/x?max=1"}) {
    SCOPED_TRACE(route);
    EXPECT_EQ(get(route).raw, k404);
  }
  // The query is part of the id on /s/ only.
  EXPECT_EQ(get("/p/" + n + "?x=1").status, 200);
}

TEST_F(StreamProxyTest, ServesByteRangesOfAStream) {
  const uint64_t n = m_blob.size();
  uint64_t id = register_blob(n);
  // first and last are the inclusive bytes expected back. An end past the file is cut to its last
  // byte, so 10-99999999 becomes 10-299999. A suffix range such as -500 is answered as if there
  // were no range, and a list of ranges as one open range from the first start, here 0.
  struct Case {
    std::string header;
    int status;
    uint64_t first, last;
  } cases[] = {
      {"", 200, 0, n - 1},
      {"Range: bytes=100-\r\n", 206, 100, n - 1},
      {"Range: bytes=0-0\r\n", 206, 0, 0},
      {"Range: bytes=-500\r\n", 200, 0, n - 1},
      {"Range: bytes=0-99,200-299\r\n", 206, 0, n - 1},
      {"Range: bytes=10-99999999\r\n", 206, 10, n - 1},
      {"RANGE: bytes=5-9\r\n", 206, 5, 9},
      {"range: items=0-9\r\n", 200, 0, n - 1},
      {"Range: bytes=1-2\r\nRange: bytes=4095-40000\r\n", 206, 4095, 40000},  // the last one counts
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    auto a = get("/s/" + std::to_string(id), c.header);
    // Both ends are inclusive, hence the added one: bytes 5-9 are five bytes. The last case gives
    // 40000 - 4095 + 1 = 35906 bytes, more than the first window holds, so it also checks that
    // windows join without a gap.
    uint64_t len = c.last - c.first + 1;
    if (c.status == 200) {
      EXPECT_EQ(a.head, fmt::format("HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nAccept-Ranges: bytes\r\n"
                                    "Content-Length: {}\r\nConnection: close\r\n\r\n",
                                    n));
    } else {
      EXPECT_EQ(a.head, fmt::format("HTTP/1.1 206 Partial Content\r\nContent-Type: video/mp4\r\nAccept-Ranges: "
                                    "bytes\r\nContent-Range: bytes {}-{}/{}\r\nContent-Length: {}\r\nConnection: "
                                    "close\r\n\r\n",
                                    c.first, c.last, n, len));
    }
    EXPECT_TRUE(a.body == m_blob.substr(c.first, len)) << "body of " << a.body.size() << " bytes differs";
  }
}

// Regression: a range whose end lies before its start underflowed the length.
TEST_F(StreamProxyTest, AnswersUnsatisfiableRangesWith416) {
  uint64_t id = register_blob(m_blob.size());
  std::string want = fmt::format(
      "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */{}\r\nContent-Length: 0\r\nConnection: "
      "close\r\n\r\n",
      m_blob.size());
  // The blob's last byte is 299999, so a start of 300000 is already one past the end. In 50-10
  // both ends lie inside the file, but the end comes before the start. The third range lies wholly
  // beyond the file.
  for (std::string range : std::vector<std::string>{fmt::format("bytes={}-", m_blob.size()), std::string("bytes=50-10"),
                                                    fmt::format("bytes={}-{}", m_blob.size() + 5, m_blob.size() + 9)}) {
    SCOPED_TRACE(range);
    EXPECT_EQ(get("/s/" + std::to_string(id), "Range: " + range + "\r\n").raw, want);
  }
  // A stream known to be empty has no byte to serve, so even a request without a Range header gets
  // 416, with a total of 0.
  uint64_t empty = m_proxy->registry().register_stream(blob_url(), 0, "video/mp4");
  EXPECT_EQ(get("/s/" + std::to_string(empty)).raw,
            "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */0\r\nContent-Length: 0\r\nConnection: "
            "close\r\n\r\n");
}

TEST_F(StreamProxyTest, HeadRequestsGetTheHeadOnly) {
  uint64_t id = register_blob(m_blob.size());
  auto whole = get("/s/" + std::to_string(id), "", "HEAD");
  EXPECT_EQ(whole.status, 200);
  EXPECT_EQ(whole.header("content-length"), std::to_string(m_blob.size()));
  EXPECT_EQ(whole.body, "");
  auto part = get("/s/" + std::to_string(id), "Range: bytes=10-19\r\n", "HEAD");
  EXPECT_EQ(part.status, 206);
  EXPECT_EQ(part.body, "");
  // With a stored length and type the proxy can build the head by itself, so neither HEAD request
  // goes to the origin.
  EXPECT_EQ(m_upstream->request_count(), 0u);

  // A pass-through entry has no stored length or type, so here the head has to come from the
  // origin's answer. The ten bytes asked for appear in Content-Length while the body stays empty.
  uint64_t pass = m_proxy->registry().register_stream(blob_url(), std::nullopt, kKindPass);
  auto p = get("/p/" + std::to_string(pass), "Range: bytes=0-9\r\n", "HEAD");
  EXPECT_EQ(p.status, 206);
  EXPECT_EQ(p.header("content-length"), "10");
  EXPECT_EQ(p.body, "");
}

TEST_F(StreamProxyTest, ProbesAnUnknownLengthOnce) {
  uint64_t known = register_blob(m_blob.size());
  EXPECT_EQ(get("/s/" + std::to_string(known), "Range: bytes=0-9\r\n").status, 206);
  EXPECT_EQ(upstream_requests_with_range("bytes=0-0"), 0u);

  // The first pass has to ask the origin for bytes 0-0 and takes the total from the Content-Range
  // of the answer. The second pass must use the length now stored in the registry, which is why
  // the count below stays at one.
  uint64_t id = register_blob(std::nullopt);
  for (int i = 0; i < 2; ++i) {
    auto a = get("/s/" + std::to_string(id), "Range: bytes=100-199\r\n");
    EXPECT_EQ(a.header("content-range"), fmt::format("bytes 100-199/{}", m_blob.size()));
    EXPECT_TRUE(a.body == m_blob.substr(100, 100));
  }
  EXPECT_EQ(upstream_requests_with_range("bytes=0-0"), 1u);
  EXPECT_EQ(m_proxy->registry().lookup(id)->length, m_blob.size());

  // Without a Content-Range there is no total to learn, and the proxy answers 502 because it can't
  // write a correct head for the client.
  on_upstream([](const UpstreamRequest&) { return UpstreamReply{}; });  // 200, no Content-Range
  EXPECT_EQ(get("/s/" + std::to_string(register_blob(std::nullopt))).raw, k502);
}

// Regression: an upstream 200 was relayed as the window's bytes whatever the window's start, and
// nothing stopped at the window's end, so clients got wrong bytes and more than promised.
TEST_F(StreamProxyTest, UsesWholeAnswersOnlyFromByteZeroAndStopsAtTheWindow) {
  // This origin sends the whole blob with status 200 whatever range was asked for. Such an answer
  // starts at byte 0, so it is usable only for a window that starts there too.
  on_upstream([this](const UpstreamRequest& req) {
    UpstreamReply r;  // an origin that ignores Range
    if (req.target == "/blob") r.body_view = m_blob;
    return r;
  });
  uint64_t id = register_blob(m_blob.size());
  auto head_of_file = get("/s/" + std::to_string(id), "Range: bytes=0-99\r\n");
  EXPECT_EQ(head_of_file.header("content-length"), "100");
  EXPECT_TRUE(head_of_file.body == m_blob.substr(0, 100));

  // From 0 over two windows: the first is served from the whole answer, the second cannot be.
  auto two_windows = get("/s/" + std::to_string(id), "Range: bytes=0-9999\r\n");
  EXPECT_TRUE(two_windows.body == m_blob.substr(0, 4096)) << two_windows.body.size();

  // The 206 head is built from the registered length, so it still reaches the client. The failure
  // shows only as a missing body, and no wrong bytes are sent in place of bytes 100-199.
  auto middle = get("/s/" + std::to_string(id), "Range: bytes=100-199\r\n");
  EXPECT_EQ(middle.status, 206);
  EXPECT_EQ(middle.body, "");
}

TEST_F(StreamProxyTest, RefusesPartialAnswersThatStartElsewhere) {
  // The answer is always bytes 0-99, exactly as long as the 100 bytes asked for. Only the start
  // given in its Content-Range reveals that these are not bytes 500-599.
  on_upstream([this](const UpstreamRequest&) {
    UpstreamReply r;
    r.status = 206;
    r.reason = "Partial Content";
    r.headers.emplace_back("Content-Range", fmt::format("bytes 0-99/{}", m_blob.size()));
    r.body_view = std::string_view(m_blob).substr(0, 100);
    return r;
  });
  uint64_t id = register_blob(m_blob.size());
  EXPECT_EQ(get("/s/" + std::to_string(id), "Range: bytes=500-599\r\n").body, "");
}

TEST_F(StreamProxyTest, GivesUpAWindowAfterFourFailedTries) {
  on_upstream([](const UpstreamRequest&) { return TestUpstream::status_only(403, "Forbidden"); });
  uint64_t id = register_blob(m_blob.size());
  auto a = get("/s/" + std::to_string(id), "Range: bytes=0-99\r\n");
  EXPECT_EQ(a.status, 206);
  EXPECT_EQ(a.body, "");
  // One window of 100 bytes, so all four requests are tries at the same bytes. The client still
  // gets the promised 206 head, then an empty body.
  EXPECT_EQ(m_upstream->request_count(), 4u);
}

TEST_F(StreamProxyTest, ResumesShortWindowsUpToFiveTimes) {
  // With 5 cut windows the first five requests bring 50 bytes each, and full windows then deliver
  // the other 19,750 of the 20,000. With 100 cuts the first try and five resumptions are all
  // short, so the answer ends after 6 * 50 = 300 bytes.
  struct Case {
    int cut_windows;
    size_t expect_bytes;
  } cases[] = {{5, 20'000}, {100, 6 * 50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cut_windows);
    // The counter is shared with the handler, which the fixture keeps beyond this pass of the
    // loop, and atomic because the handler runs on the origin's threads. Each case needs a fresh
    // one, or the second would start with its cuts partly used up.
    auto cuts = std::make_shared<std::atomic<int>>(0);
    on_upstream([this, cuts, c](const UpstreamRequest& req) {
      UpstreamReply r = TestUpstream::serve_bytes(req, m_blob, "video/mp4");
      if (cuts->fetch_add(1) < c.cut_windows) r.send_only = 50;  // promise the window, send 50 bytes
      return r;
    });
    uint64_t id = register_blob(m_blob.size());
    auto a = get("/s/" + std::to_string(id), "Range: bytes=1000-20999\r\n");
    EXPECT_EQ(a.header("content-length"), "20000");
    EXPECT_EQ(a.body.size(), c.expect_bytes);
    // Checks where each resumption starts. After 50 bytes from offset 1000 the next request must
    // begin at 1050; starting anywhere else would repeat or skip bytes and fail here.
    EXPECT_TRUE(a.body == m_blob.substr(1000, a.body.size()));
  }
}

TEST_F(StreamProxyTest, PassThroughRelaysTheUpstreamAnswerUnchanged) {
  // A compressed body must reach the client as sent, or its Content-Length would lie.
  std::string gz = make_blob(1000);
  on_upstream([&](const UpstreamRequest& req) {
    if (req.target == "/seg.ts") {
      UpstreamReply r = TestUpstream::serve_bytes(req, gz, "video/mp2t");
      r.headers.emplace_back("Content-Encoding", "gzip");
      return r;
    }
    if (req.target == "/plain") {
      UpstreamReply r;
      // With no Content-Type from the origin, the proxy has to supply one, which is the
      // application/octet-stream expected below.
      r.headers.clear();
      r.body = "abc";
      return r;
    }
    return TestUpstream::status_only(404, "Not Found");
  });
  uint64_t id = m_proxy->registry().register_stream(m_upstream->origin() + "/seg.ts", std::nullopt, kKindPass);
  auto whole = get("/p/" + std::to_string(id));
  EXPECT_EQ(whole.head,
            "HTTP/1.1 200 OK\r\nContent-Type: video/mp2t\r\nConnection: close\r\nContent-Length: 1000\r\n\r\n");
  EXPECT_TRUE(whole.body == gz);
  auto part = get("/p/" + std::to_string(id), "Range: bytes=990-\r\n");
  EXPECT_EQ(part.head,
            "HTTP/1.1 206 Partial Content\r\nContent-Type: video/mp2t\r\nConnection: close\r\nContent-Length: "
            "10\r\nContent-Range: bytes 990-999/1000\r\n\r\n");
  EXPECT_TRUE(part.body == gz.substr(990));

  uint64_t plain = m_proxy->registry().register_stream(m_upstream->origin() + "/plain", std::nullopt, kKindPass);
  EXPECT_EQ(
      get("/p/" + std::to_string(plain)).head,
      "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\nContent-Length: 3\r\n\r\n");

  auto reqs = m_upstream->requests();
  // The first two recorded requests are the whole fetch and the ranged one, in that order. The
  // check stops the test before it indexes into a shorter list.
  ASSERT_GE(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].header("user-agent"), kBrowserUserAgent);
  EXPECT_EQ(reqs[0].header("accept-encoding"), "");
  EXPECT_EQ(reqs[0].header("range"), "");
  EXPECT_EQ(reqs[1].header("range"), "bytes=990-");

  uint64_t missing = m_proxy->registry().register_stream(m_upstream->origin() + "/gone", std::nullopt, kKindPass);
  size_t before = m_upstream->request_count();
  EXPECT_EQ(get("/p/" + std::to_string(missing)).raw, k502);
  // A pass-through fetch is tried three times before the 502, whereas a window of a stream gets
  // four tries.
  EXPECT_EQ(m_upstream->request_count() - before, 3u);
}

// Players check that an HLS segment's address ends in a media extension (FFmpeg refuses it
// otherwise), so pass-through addresses carry the upstream path's own.
TEST_F(StreamProxyTest, PassThroughAddressesCarryTheUpstreamExtension) {
  on_upstream([](const UpstreamRequest& req) {
    UpstreamReply r;
    r.body = "body of " + req.target;
    return r;
  });
  const std::string o = m_upstream->origin();
  struct Case {
    std::string upstream;
    std::string suffix;  // after "/p/{id}"
  } cases[] = {
      {o + "/videoplayback/sq/3/file/seg.ts", ".ts"},
      {o + "/a/b/init.m4s?range=0-999&x=y.mp4", ".m4s"},
      {o + "/audio.AAC#frag.ts", ".AAC"},
      {o + "/sub.vtt", ".vtt"},
      {o + "/chunk.f4v5", ".f4v5"},
      {o + "/seg", ""},  // no extension: the bare id, as before
      {o + "/dir.ts/seg", ""},
      {o + "/seg.", ""},
      {o + "/seg.mpegts", ""},  // six characters
      {o + "/seg.t-s", ""},
      {o + "/seg.ts/", ""},
      {o, ""},  // "127.0.0.1:port" is the host, not a file
  };
  // Each make_proxy_url() call registers one more id, so counting along predicts the id in the
  // route. No other registration may be added inside the loop without adjusting this count.
  uint64_t id = 0;  // ids of a fresh proxy count from 1
  for (const auto& c : cases) {
    SCOPED_TRACE(c.upstream);
    std::string url = m_proxy->make_proxy_url(c.upstream, false);
    std::string route = url.substr(m_proxy->base().size());
    ++id;
    EXPECT_EQ(route, fmt::format("/p/{}{}", id, c.suffix));
    // Works out the target the origin should see. The fragment is not sent to a server, so
    // "/audio.AAC#frag.ts" is requested as "/audio.AAC", and an address with only a host is
    // requested as "/".
    std::string target = c.upstream.substr(o.size());
    target = target.substr(0, target.find('#'));
    if (target.empty()) target = "/";
    EXPECT_EQ(get(route).body, "body of " + target);
    // The extension and query are there for the player and play no part in the lookup. Asking for
    // any of these ids with ".ts?x=1" must reach the same upstream address.
    EXPECT_EQ(get(fmt::format("/p/{}.ts?x=1", id)).body, "body of " + target);
  }
  // Playlists keep their form: the player asks for them on /h/ with the cap in the query.
  EXPECT_EQ(m_proxy->make_proxy_url(o + "/v/index.m3u8", true), fmt::format("{}/h/{}?max=0", m_proxy->base(), id + 1));
}

TEST_F(StreamProxyTest, FollowsRedirectsOnlyToHttp) {
  // Both paths answer with a redirect and differ only in the scheme of the target. Following the
  // file address would hand a local file's contents to the client, so that request must end in
  // 502.
  on_upstream([this](const UpstreamRequest& req) {
    UpstreamReply r;
    if (req.target == "/to-file" || req.target == "/to-http") {
      r.status = 302;
      r.reason = "Found";
      r.headers.emplace_back("Location",
                             req.target == "/to-file" ? "file:///etc/hostname" : m_upstream->origin() + "/final");
    } else {
      r.body = "final body";
    }
    return r;
  });
  auto reg = [&](const char* p) {
    return std::to_string(m_proxy->registry().register_stream(m_upstream->origin() + p, std::nullopt, kKindPass));
  };
  EXPECT_EQ(get("/p/" + reg("/to-http")).body, "final body");
  EXPECT_EQ(get("/p/" + reg("/to-file")).raw, k502);
}

TEST_F(StreamProxyTest, EndsTheAnswerWhenTheClientGoesAway) {
  // A large body over many windows, so the writer thread is in use when the client leaves.
  std::string big = make_blob(8u << 20);
  on_upstream([&](const UpstreamRequest& req) { return TestUpstream::serve_bytes(req, big, "video/mp4"); });
  uint64_t id = m_proxy->registry().register_stream(blob_url(), big.size(), "video/mp4");
  int fd = test::connect_loopback(m_proxy->port());
  // A small receive buffer keeps the kernel from absorbing much of the 8 MiB body, so the proxy is
  // still sending when the socket closes.
  int small = 4096;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  test::send_bytes(fd, request("GET", path("/s/" + std::to_string(id))));
  char buf[1024];
  // Having read something proves that the answer had begun, so the close that follows lands in the
  // middle of the body.
  ASSERT_GT(::recv(fd, buf, sizeof buf, 0), 0);
  ::close(fd);
  // Waits at most 1000 * 10 ms, about ten seconds, for the connection to end. The check after the
  // loop tells success from running out of time.
  for (int i = 0; i < 1000 && m_proxy->open_connections() != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(m_proxy->open_connections(), 0u);
  bool logged = false;
  // Only the start of the line is compared, because the point at which the client's departure is
  // noticed varies from run to run.
  for (const auto& line : log_lines()) logged |= line.rfind("[proxy] client closed at ", 0) == 0;
  EXPECT_TRUE(logged);
}

// Regression: the request head was read without limits before the token check, so any local
// process could hold threads and memory without end.
TEST_F(StreamProxyTest, ClosesOversizedLateAndGarbledHeadsUnanswered) {
  // The token and id are valid, so an unanswered close can only come from the limits on the
  // request head. A bad token would have been answered with 403.
  std::string ok_path = path("/s/" + std::to_string(register_blob(m_blob.size())));
  std::string many_lines;
  for (int i = 0; i < 100; ++i) many_lines += "X-Filler: 1\r\n";
  std::string big_head;
  for (int i = 0; i < 40; ++i) big_head += "X-Big: " + std::string(1000, 'b') + "\r\n";
  // Each case breaks one rule. The 100 filler lines plus the request line make 101 lines, and 40
  // lines of 1009 bytes make a head of over 40,000 bytes with no single line near 9000. The last
  // case lacks the closing blank line, so it ends only when head_timeout of 1500 ms runs out.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"long line", "GET " + ok_path + std::string(9000, 'a') + " HTTP/1.1\r\n\r\n"},
      {"too many lines", "GET " + ok_path + " HTTP/1.1\r\n" + many_lines + "\r\n"},
      {"head too large", "GET " + ok_path + " HTTP/1.1\r\n" + big_head + "\r\n"},
      {"not UTF-8", "GET " + ok_path + " HTTP/1.1\r\nX-Bad: \xff\xfe\r\n\r\n"},
      {"never finished", "GET " + ok_path + " HTTP/1.1\r\nX-Slow: 1\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = exchange(m_proxy->port(), c.bytes, 20);
    EXPECT_FALSE(a.timed_out);
    EXPECT_EQ(a.raw, "");
  }
  // Just inside the limits (99 header lines after the request line) is still served.
  std::string filler;
  for (int i = 0; i < 98; ++i) filler += "X-Filler: 1\r\n";
  EXPECT_EQ(exchange(m_proxy->port(), "GET " + ok_path + " HTTP/1.1\r\n" + filler + "Range: bytes=0-0\r\n\r\n").status,
            206);
  // The one request belongs to the accepted head just above. None of the rejected heads led to a
  // fetch.
  EXPECT_EQ(m_upstream->request_count(), 1u);
}

TEST_F(StreamProxyTest, LogsRequestsAndFailedWindows) {
  on_upstream([](const UpstreamRequest&) { return TestUpstream::status_only(403, "Forbidden"); });
  uint64_t id = register_blob(m_blob.size());
  get("/s/" + std::to_string(id), "Range: bytes=0-99\r\n");
  get("/s/" + std::to_string(id), "Range: bytes=7-\r\n", "HEAD");
  get("/s/" + std::to_string(id), "", "HEAD");
  auto lines = log_lines();
  // One line for the GET, four for the failed tries of its window and one for each HEAD request,
  // which causes no fetch of its own.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], fmt::format("[proxy] GET /s/{} range=Some((0, Some(99)))\n", id));
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(lines[i], "[proxy] 0-99 -> 403\n");
  EXPECT_EQ(lines[5], fmt::format("[proxy] HEAD /s/{} range=Some((7, None))\n", id));
  EXPECT_EQ(lines[6], fmt::format("[proxy] HEAD /s/{} range=None\n", id));
}

// Regression: one failure to start a connection's thread ended the accept loop for good.
class NoThreadProxyTest : public StreamProxyTest {
  void configure(ProxyOptions& o) override {
    o.spawn = [this](std::function<void()> body) {
      // fetch_sub returns the value before the subtraction, so calls see 2, 1, 0, -1 and so on.
      // The first two are refused and all later ones start a thread. Returning false tells the
      // proxy that the connection has no thread.
      if (m_refuse.fetch_sub(1) > 0) return false;
      std::thread(std::move(body)).detach();
      return true;
    };
  }

 protected:
  std::atomic<int> m_refuse{2};
};

TEST_F(NoThreadProxyTest, AnswersBusyAndKeepsAccepting) {
  std::string route = "/s/" + std::to_string(register_blob(m_blob.size()));
  const char* busy = "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  // The accept loop itself has to answer here, since no thread was started for the connection. Two
  // refusals in a row followed by a served request show that the loop goes on after each failure.
  EXPECT_EQ(get(route, "Range: bytes=0-0\r\n").raw, busy);
  EXPECT_EQ(get(route, "Range: bytes=0-0\r\n").raw, busy);
  EXPECT_EQ(get(route, "Range: bytes=0-0\r\n").status, 206);
}

// Connection threads wait until release(): while the test holds the process out of descriptors,
// nothing but the accept loop runs (the sanitizers' own checks in a running connection thread need
// descriptors too, and would fail rather than the code under test).
class HeldThreadsProxyTest : public StreamProxyTest {
  void configure(ProxyOptions& o) override {
    // The lock covers both the check and the push, so a connection arriving during release() is
    // either started there or started here, and is not left behind in the list. Returning true
    // reports a started thread even while the body is only being held.
    o.spawn = [held = &m_held](std::function<void()> body) {
      std::lock_guard lock(held->mutex);
      if (held->holding) held->bodies.push_back(std::move(body));
      else std::thread(std::move(body)).detach();
      return true;
    };
  }
  void TearDown() override {
    // Held bodies must run before the proxy is stopped, since a connection whose body never
    // started could not finish. Doing it here also covers a test that ends early on a failed
    // ASSERT.
    release();
    StreamProxyTest::TearDown();
  }

 protected:
  // Can be called more than once: the test calls it and TearDown calls it again, when the list is
  // already empty. Connections accepted after it get their thread at once.
  void release() {
    std::lock_guard lock(m_held.mutex);
    m_held.holding = false;
    for (auto& body : m_held.bodies) std::thread(std::move(body)).detach();
    m_held.bodies.clear();
  }

  struct Held {
    std::mutex mutex;
    bool holding = true;
    std::vector<std::function<void()>> bodies;
  } m_held;
};

TEST_F(HeldThreadsProxyTest, KeepsAcceptingWhenOutOfDescriptors) {
  // Connections made while no descriptor is left wait in the backlog and are served afterwards.
  // An accept already blocked may hold one descriptor in reserve, so the first client can still be
  // taken; the next one fails.
  constexpr int kClients = 6;
  // The client sockets are made while descriptors are still available. Connecting them later needs
  // no new descriptor.
  std::vector<int> fds;
  for (int i = 0; i < kClients; ++i) fds.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
  int used = 0;
  // Finds the highest open descriptor plus one. The limit applies to descriptor numbers rather
  // than to how many are open, so if the highest is 12 the limit becomes 13 and no higher number
  // can be handed out.
  for (int fd = 0; fd < 4096; ++fd) used = ::fcntl(fd, F_GETFD) != -1 ? fd + 1 : used;
  rlimit tight = old;
  tight.rlim_cur = static_cast<rlim_t>(used);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  // Free numbers below the limit are taken too.
  std::vector<int> fillers;
  // dup() takes the lowest free number each time and fails once none is left below the limit,
  // which closes every gap the scan passed over.
  for (int fd; (fd = ::dup(fds[0])) != -1;) fillers.push_back(fd);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(m_proxy->port());
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool connected = true;
  // The kernel completes loopback connections into the listening socket's backlog, so connect()
  // succeeds even while the proxy can't accept.
  for (int fd : fds) connected &= ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  auto failed_accept = [&] {
    for (const auto& line : log_lines())
      if (line.rfind("[proxy] accept failed, retrying: ", 0) == 0) return true;
    return false;
  };
  // Waits up to 20 seconds for the proxy to report a failed accept. Without that line the
  // descriptors might be freed before the failure under test had happened.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!failed_accept() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Descriptors and the limit are restored before release(), because the connection threads need
  // them, and before the assertions, so that a failed check doesn't leave later tests in this
  // process without descriptors.
  for (int fd : fillers) ::close(fd);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &old), 0);
  release();
  ASSERT_TRUE(connected);
  EXPECT_TRUE(failed_accept());
  // Routes that need no upstream socket.
  for (int fd : fds) test::send_bytes(fd, request("GET", path("/x")));
  for (int fd : fds) {
    test::set_receive_timeout(fd, 20);
    EXPECT_EQ(test::read_to_close(fd), k404);
    ::close(fd);
  }
}

class HlsProxyTest : public StreamProxyTest {};

TEST_F(HlsProxyTest, ServesRewrittenPlaylistsThatPointBackAtTheProxy) {
  // With a cap of 480 and the rendition "Deutsch (Original)", only the 640x360 variant and the
  // German audio may remain. Ids follow the order of registration: the master is 1, the audio
  // playlist 2, the variant 3, and the segment becomes 4 once the variant is read.
  const std::string master =
      "#EXTM3U\n"
      "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"Deutsch (Original)\",URI=\"audio/de.m3u8\"\n"
      "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"English\",DEFAULT=YES,URI=\"audio/en.m3u8\"\n"
      "#EXT-X-STREAM-INF:BANDWIDTH=1,RESOLUTION=640x360,AUDIO=\"a\"\n"
      "v360/index.m3u8\n"
      "#EXT-X-STREAM-INF:BANDWIDTH=2,RESOLUTION=1280x720,AUDIO=\"a\"\n"
      "v720/index.m3u8\n";
  const std::string media = "#EXTM3U\n#EXTINF:1,\nseg0.ts\n#EXT-X-ENDLIST\n";
  on_upstream([&](const UpstreamRequest& req) {
    UpstreamReply r;
    r.headers.emplace_back("Content-Type", "application/vnd.apple.mpegurl");
    if (req.target == "/hls/master.m3u8") r.body = master;
    else if (req.target == "/hls/v360/index.m3u8") r.body = media;
    else if (req.target == "/hls/v360/seg0.ts") r.body = "SEGMENT";
    else if (req.target == "/bad-utf8") r.body = "#EXTM3U\n\xff\n";
    else {
      r.status = 404;
      r.reason = "Not Found";
    }
    return r;
  });
  std::string url = m_proxy->hls_url(m_upstream->origin() + "/hls/master.m3u8", 480, "Deutsch (Original)");
  ASSERT_EQ(url.rfind(m_proxy->base() + "/h/", 0), 0u);
  EXPECT_NE(url.find("&audio=Deutsch%20%28Original%29"), std::string::npos);
  // The base already contains the token and get() adds it again, so only the part after the base
  // is kept.
  std::string route = url.substr(m_proxy->base().size());

  auto a = get(route);
  EXPECT_EQ(a.head, fmt::format("HTTP/1.1 200 OK\r\nContent-Type: application/vnd.apple.mpegurl\r\nContent-Length: "
                                "{}\r\nConnection: close\r\n\r\n",
                                a.body.size()));
  std::string base = m_proxy->base();
  EXPECT_EQ(a.body,
            fmt::format("#EXTM3U\n"
                        "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"Deutsch (Original)\",URI=\"{0}/h/2?max=0\"\n"
                        "#EXT-X-STREAM-INF:BANDWIDTH=1,RESOLUTION=640x360,AUDIO=\"a\"\n"
                        "{0}/h/3?max=0\n",
                        base));
  // Regression: relative references were registered as written instead of against the playlist.
  EXPECT_EQ(m_proxy->registry().lookup(2)->url, m_upstream->origin() + "/hls/audio/de.m3u8");
  auto variant = get("/h/3?max=0");
  // Fetching the variant is what registers its segment as id 4, so this request has to come before
  // the one for /p/4.ts.
  EXPECT_EQ(variant.body, fmt::format("#EXTM3U\n#EXTINF:1,\n{}/p/4.ts\n#EXT-X-ENDLIST\n", base));
  EXPECT_EQ(get("/p/4.ts").body, "SEGMENT");

  // Regression: HEAD on a playlist got the body too.
  auto head = get(route, "", "HEAD");
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.header("content-length"), std::to_string(a.body.size()));
  EXPECT_EQ(head.body, "");

  size_t before = m_upstream->request_count();
  EXPECT_EQ(get(m_proxy->hls_url(m_upstream->origin() + "/missing", 0, std::nullopt).substr(base.size())).raw, k502);
  EXPECT_EQ(m_upstream->request_count() - before, 3u);
  // This playlist arrives with status 200 but isn't valid UTF-8, so it is refused with the same
  // 502 as one that could not be fetched.
  EXPECT_EQ(get(m_proxy->hls_url(m_upstream->origin() + "/bad-utf8", 0, std::nullopt).substr(base.size())).raw, k502);
}

TEST(ProxyService, TheProgramsOptionsReadTheSettingsTheyWereGivenAtEachRequest) {
  // Other settings are the process's own: the options must not read those.
  Settings process_wide;
  // A decoy: no case below uses this address, so reading the process-wide settings by mistake
  // would show up as a wrong proxy value.
  process_wide.proxy = "http://127.0.0.1:9";
  ScopedSettings scope(process_wide);
  SettingsHolder given{default_settings()};
  // Built once, before any of the updates. The cases pass only if options.settings reads the
  // holder at each call instead of keeping the values from this moment.
  const ProxyOptions options = program_proxy_options(given);
  ASSERT_TRUE(options.settings);
  struct Case {
    const char* proxy;
    bool ipv4_only;
    const char* codec;
  } cases[] = {{"", true, "vp9"}, {"socks5://127.0.0.1:1080", false, "av1"}, {"http://10.0.0.1:3128", true, "h264"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.proxy);
    ASSERT_TRUE(given.update([&](Settings& s) {
      s.proxy = c.proxy;
      s.ipv4_only = c.ipv4_only;
      s.codec_pref = c.codec;
    }));
    const ProxySettings read = options.settings();
    EXPECT_EQ(read.proxy, c.proxy);
    EXPECT_EQ(read.ipv4_only, c.ipv4_only);
    EXPECT_EQ(read.codec_pref, c.codec);
  }
}

TEST(ProxyService, HandsAddressesBackWhenTheProxyCannotStart) {
  ProxyOptions options;
  options.listen_host = "192.0.2.1";  // not an address of this machine: binding fails
  ProxyService service(options);
  EXPECT_EQ(service.start(), nullptr);
  // Without a running proxy an ordinary address comes back unchanged, so playback can go directly
  // to it. The height cap and the audio choice are then not applied.
  EXPECT_EQ(service.proxied_hls_url("https://x.example/m.m3u8", 720, "A"), "https://x.example/m.m3u8");
  std::string cdn = "https://rr1---sn-x.googlevideo.com/videoplayback?id=1";
  EXPECT_EQ(service.proxy_stream_url(cdn, 10, "video/mp4"), cdn);
  // Regression: without the proxy every address came back as it was, a local file included.
  for (std::string_view bad : test::kHostileAddresses) {
    EXPECT_EQ(service.proxied_hls_url(std::string(bad), 720, std::nullopt), std::nullopt) << bad;
    EXPECT_EQ(service.proxy_stream_url(std::string(bad), 10, "video/mp4"), std::nullopt) << bad;
  }
}

TEST(ProxyService, ProxiesOnlyVideoCdnStreams) {
  ProxyService service;
  std::string other = "https://example.com/video.mp4";
  // An address off the video CDN comes back as it was, and the empty registry checked below shows
  // that the call left no entry behind.
  EXPECT_EQ(service.proxy_stream_url(other, 10, "video/mp4"), other);
  StreamProxy* proxy = service.start();
  ASSERT_NE(proxy, nullptr);
  EXPECT_EQ(proxy->registry().size(), 0u);
  std::string cdn = "https://rr1---sn-x.googlevideo.com/videoplayback?id=1";
  EXPECT_EQ(service.proxy_stream_url(cdn, 10, "video/webm"), proxy->base() + "/s/1");
  // Streams and playlists share one registry, hence id 2 after the stream's 1. The limit to CDN
  // hosts holds for streams only: this playlist is on another host and is still proxied.
  EXPECT_EQ(service.proxied_hls_url("https://m.example/x.m3u8", 1080, std::nullopt), proxy->base() + "/h/2?max=1080");
  EXPECT_EQ(proxy->registry().lookup(1)->kind, "video/webm");
  EXPECT_EQ(proxy->registry().lookup(2)->kind, kKindHls);
  // Regression: an address off the video CDN came back as it was, whatever its scheme.
  for (std::string_view bad : test::kHostileAddresses) {
    EXPECT_EQ(service.proxied_hls_url(std::string(bad), 720, std::nullopt), std::nullopt) << bad;
    EXPECT_EQ(service.proxy_stream_url(std::string(bad), 10, "video/mp4"), std::nullopt) << bad;
  }
  // Still the two entries from above, so the refused addresses were turned away before being
  // registered.
  EXPECT_EQ(proxy->registry().size(), 2u);
  EXPECT_EQ(proxy->base().rfind(fmt::format("http://127.0.0.1:{}/", proxy->port()), 0), 0u);
  // Starting again returns the running proxy, so addresses already handed out keep their port and
  // token.
  EXPECT_EQ(service.start(), proxy);
}

}  // namespace
}  // namespace kelvarin::proxy
