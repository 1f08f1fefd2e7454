// Transport behaviour against a raw server on 127.0.0.1: connection reuse, compressed and oversized
// bodies, cut and slow bodies, deadlines, redirects and header order.

#include "api/http/Http.h"

#include "ScriptedServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <zlib.h>

#include <string>
#include <thread>
#include <vector>

namespace kelvarin {
namespace {

using namespace std::chrono_literals;
using test::http_reply;
using test::RawRequest;
using test::RawResponse;
using test::RawStep;
using test::ScriptedServer;

// Puts the helpers up against a server that sends raw bytes in timed steps, so a test decides when
// data arrives, how much of it comes and whether the connection is closed early. The handler picks
// the answer from the request's target, and gzip and trickle build the less usual ones. Tests of
// limits set small ones before they start the server, so that a few hundred bytes or milliseconds
// are enough to cross them. The results show which failures replace the status and which leave it
// readable.
std::string gzip(const std::string& data) {
  z_stream zs{};
  // 15 is the largest window, and adding 16 makes zlib write a gzip header and trailer in place of
  // its own format.
  deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
  // deflateBound gives the worst-case size for this stream, so the single Z_FINISH call below has
  // room for the whole output. It needs the stream set up first.
  std::string out(deflateBound(&zs, data.size()), '\0');
  // zlib takes a non-const input pointer but does not write through it, hence the cast.
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  // Cuts the buffer down to the bytes produced. The unused tail would otherwise be sent as part of
  // the body.
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// Headers announcing `length`, then the body in pieces with a pause after each.
RawResponse trickle(size_t length, const std::vector<std::string>& pieces, std::chrono::milliseconds pause,
                    bool close = false) {
  RawResponse r;
  r.steps.push_back({"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n", pause});
  for (const auto& p : pieces) r.steps.push_back({p, pause});
  // Closing matters when the pieces add up to less than the announced length: the client then sees
  // a cut body instead of waiting for the rest.
  r.close = close;
  return r;
}

TEST(HttpConnections, AreReusedAcrossRequestsAndThreads) {
  ScriptedServer server([](const RawRequest&) { return http_reply(200, R"({"ok":1})"); });
  const std::string url = server.origin() + "/x";
  // Nine requests of three kinds, one after the other. A single connection at the end shows that
  // GET and POST share it and that each answer was read to its end.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(http_get_bytes(url).ok());
    ASSERT_TRUE(http_get_json(url).ok());
    ASSERT_TRUE(http_post_json(url, {{"i", i}}).ok());
  }
  EXPECT_EQ(server.connections(), 1);

  // Four threads at once need at most four connections, however many requests each makes.
  std::vector<std::thread> threads;
  // The threads count their failures here because a fatal assertion inside a thread would leave
  // only that thread's function, not the test.
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 10; ++i)
        if (!http_get_json_status(url).ok()) ++failures;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_LE(server.connections(), 4);
  // 9 requests from the loop and 4 * 10 from the threads.
  EXPECT_EQ(server.requests().size(), 49u);
}

TEST(HttpBodies, CompressedBodiesAreDecoded) {
  const std::string json = R"({"title":"compressed","n":[1,2,3]})";
  ScriptedServer server([&](const RawRequest&) { return http_reply(200, gzip(json), {"Content-Encoding: gzip"}); });
  auto doc = http_get_json(server.origin() + "/z");
  ASSERT_TRUE(doc.ok()) << doc.error().to_string();
  EXPECT_EQ(doc->root()["title"].string(), "compressed");
  // The helper has to offer gzip itself, or a server would have no reason to compress its answers.
  EXPECT_NE(server.requests().at(0).header("Accept-Encoding").find("gzip"), std::string::npos);
}

TEST(HttpBodies, CompressedBombStopsAtTheDecodedLimit) {
  // 80 MiB of zeros compress to well under 1 MiB: only counting decoded bytes catches it.
  const std::string bomb = gzip(std::string(80u << 20, '\0'));
  ASSERT_LT(bomb.size(), 1u << 20);
  ScriptedServer server([&](const RawRequest&) { return http_reply(200, bomb, {"Content-Encoding: gzip"}); });

  auto bytes = http_get_bytes(server.origin() + "/bomb");
  ASSERT_FALSE(bytes.ok());
  EXPECT_EQ(bytes.error().to_string(), "the response body is larger than 67108864 bytes");

  // The status arrived before the body grew too large, so this helper still reports it and leaves
  // out the document.
  auto status = http_get_json_status(server.origin() + "/bomb");
  ASSERT_TRUE(status.ok()) << status.error().to_string();
  EXPECT_EQ(status->status, 200);
  EXPECT_FALSE(status->json);
}

TEST(HttpBodies, LimitsAreExactAndStatusHelpersKeepTheStatus) {
  // Two separate limits: 1000 bytes for helpers that return the body, and 500 for those that
  // return a status with optional JSON.
  HttpLimits limits;
  limits.max_body_bytes = 1000;
  limits.max_status_body_bytes = 500;
  ScopedHttpLimits scope(limits);
  ScriptedServer server([](const RawRequest& r) {
    // The number after the last slash is the wanted body size. For /n/500 the body is a bracket,
    // 498 spaces and a bracket: valid JSON of exactly 500 bytes. The number must be at least 2, as
    // n - 2 is unsigned and would wrap.
    size_t n = std::stoul(r.target.substr(r.target.rfind('/') + 1));
    return http_reply(404, "[" + std::string(n - 2, ' ') + "]");
  });
  const std::string base = server.origin() + "/n/";

  auto at_limit = http_get_json_status(base + "500");
  ASSERT_TRUE(at_limit.ok());
  EXPECT_EQ(at_limit->status, 404);
  EXPECT_TRUE(at_limit->json);
  // One byte over the limit costs the document but not the status, for GET and for POST alike.
  auto over = http_get_json_status(base + "501");
  ASSERT_TRUE(over.ok());
  EXPECT_EQ(over->status, 404);
  EXPECT_FALSE(over->json);
  auto over_post = http_post_json_status(base + "501", nlohmann::ordered_json::object());
  ASSERT_TRUE(over_post.ok());
  EXPECT_EQ(over_post->status, 404);
  EXPECT_FALSE(over_post->json);

  // The status of a GET whose body fits is reported; one byte more is the limit's error instead.
  auto fits = http_get_bytes(base + "1000");
  ASSERT_FALSE(fits.ok());
  // rfind with position 0 can match only at the start, so this checks for a prefix.
  EXPECT_EQ(fits.error().message().rfind("HTTP 404 for ", 0), 0u);
  auto too_long = http_get_bytes(base + "1001");
  ASSERT_FALSE(too_long.ok());
  EXPECT_EQ(too_long.error().to_string(), "the response body is larger than 1000 bytes");
}

TEST(HttpBodies, CutBodyFailsButStatusHelpersKeepTheStatus) {
  // Announces 100 bytes, sends 40 and closes the connection.
  ScriptedServer server([](const RawRequest&) { return trickle(100, {std::string(40, 'x')}, 0ms, true); });
  auto bytes = http_get_bytes(server.origin() + "/cut");
  ASSERT_FALSE(bytes.ok());
  // Read failures after the response began carry no "GET" context.
  EXPECT_NE(bytes.error().message().rfind("GET ", 0), 0u) << bytes.error().to_string();

  auto status = http_get_json_status(server.origin() + "/cut");
  ASSERT_TRUE(status.ok()) << status.error().to_string();
  EXPECT_EQ(status->status, 200);
  EXPECT_FALSE(status->json);
}

TEST(HttpDeadline, CoversTheWholeExchangeOfApiCalls) {
  HttpLimits limits;
  limits.request_deadline = 300ms;
  ScopedHttpLimits scope(limits);
  ScriptedServer server([](const RawRequest& r) {
    if (r.target == "/late-headers") {
      RawResponse late = http_reply(200, "{}");
      // An empty step with a long pause goes in front, so the connection is open but no header
      // arrives before the deadline.
      late.steps.insert(late.steps.begin(), RawStep{"", 5s});
      return late;
    }
    // Headers at once, then one byte every 100 ms: never idle, yet far past the deadline.
    std::vector<std::string> pieces(40, "x");
    // 40 bytes at 100 ms each take about 4 s, against a deadline of 300 ms.
    return trickle(40, pieces, 100ms);
  });

  auto slow_body = http_get_bytes(server.origin() + "/slow-body");
  ASSERT_FALSE(slow_body.ok());
  EXPECT_NE(slow_body.error().to_string().find("timed out"), std::string::npos) << slow_body.error().to_string();

  auto late = http_post_json(server.origin() + "/late-headers", nlohmann::ordered_json::object());
  ASSERT_FALSE(late.ok());
  // Here the deadline passes before the response begins, so the error names the method and URL and
  // the timeout is found in the full text.
  EXPECT_EQ(late.error().message(), "POST " + server.origin() + "/late-headers");
  EXPECT_NE(late.error().to_string().find("timed out"), std::string::npos);
}

TEST(HttpRedirects, FollowsTenAndRefusesAnEleventhOrOtherSchemes) {
  ScriptedServer server([](const RawRequest& r) {
    if (r.target.rfind("/hop/", 0) == 0) {
      // The number is how many redirects are left: /hop/10 leads through 9, 8 and so on to /hop/0,
      // which is the tenth redirect's target. /hop/11 needs one more.
      int left = std::stoi(r.target.substr(5));
      if (left == 0) return http_reply(200, "arrived");
      return http_reply(302, "", {"Location: /hop/" + std::to_string(left - 1)});
    }
    if (r.target == "/to-file") return http_reply(302, "", {"Location: file:///etc/passwd"});
    // Answers the remaining targets, among them /to-ftp. The address is local, so the scheme is
    // what has to be refused.
    return http_reply(301, "", {"Location: ftp://127.0.0.1/x"});
  });

  auto ten = http_get_text(server.origin() + "/hop/10");
  ASSERT_TRUE(ten.ok()) << ten.error().to_string();
  EXPECT_EQ(*ten, "arrived");

  auto eleven = http_get_text(server.origin() + "/hop/11");
  ASSERT_FALSE(eleven.ok());
  // Too many redirects count as a failed exchange, and the error names the URL that was asked for,
  // not the last one reached.
  EXPECT_EQ(eleven.error().message(), "GET " + server.origin() + "/hop/11");

  for (const char* path : {"/to-file", "/to-ftp"}) {
    SCOPED_TRACE(path);
    auto refused = http_get_bytes(server.origin() + path);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message(), "GET " + server.origin() + path);
  }
}

TEST(HttpHeaders, HelpersHeaderComesFirstThenTheCallersInOrder) {
  ScriptedServer server([](const RawRequest&) { return http_reply(200, "{}"); });
  auto got = http_post_json(server.origin() + "/p", nlohmann::ordered_json::object(),
                            {{"X-Goog-Visitor-Id", "abc"}, {"Origin", "https://www.youtube.com"}, {"X-Empty", ""}});
  ASSERT_TRUE(got.ok()) << got.error().to_string();
  auto req = server.requests().at(0);
  // Keeps just the four names under test, since the client adds headers of its own whose place
  // does not matter here.
  std::vector<std::string> names;
  for (const auto& [name, value] : req.headers)
    if (name == "Content-Type" || name == "X-Goog-Visitor-Id" || name == "Origin" || name == "X-Empty")
      names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"Content-Type", "X-Goog-Visitor-Id", "Origin", "X-Empty"}));
  // The list above shows that X-Empty was sent although it has no value, and this checks that it
  // arrived empty.
  EXPECT_EQ(req.header("X-Empty"), "");
  // An Expect header would make the client wait for the server's go-ahead before it sends the
  // body.
  EXPECT_EQ(req.header("Expect"), "");
}

}  // namespace
}  // namespace kelvarin
