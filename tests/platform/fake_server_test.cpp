/*
 * Checks the HTTP server that other tests talk to, by sending it real requests over loopback. Each
 * test starts its own server, registers routes with fixed answers or handlers, and compares what
 * the client receives with what was registered. The request log is read afterwards to see how the
 * server split up each request. Most requests go through httplib; the one that must pause between
 * connecting and sending uses a plain socket.
 */
#include "FakeServer.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace kelvarin::test {
namespace {

TEST(FakeServer, ServesRoutesAndRecordsRequests) {
  FakeServer server;
  EXPECT_EQ(server.origin(), "http://127.0.0.1:" + std::to_string(server.port()));
  // One route has a fixed answer and the other a handler that computes it from the request. The
  // first sets no content type, which the test expects to arrive as application/json.
  server.on("POST", "/youtubei/v1/browse", FakeResponse{.body = "{\"ok\":true}", .headers = {{"X-Test", "1"}}});
  server.on("GET", "/echo", [](const FakeRequest& r) { return FakeResponse{.status = 201, .body = r.param("q")}; });

  httplib::Client client("127.0.0.1", server.port());
  auto res = client.Post("/youtubei/v1/browse?key=k&prettyPrint=false", {{"X-Goog-Visitor-Id", "v"}}, "{\"a\":1}",
                         "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, "{\"ok\":true}");
  EXPECT_EQ(res->get_header_value("X-Test"), "1");
  EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");

  // The handler echoes the parameter, so "a%20b" coming back as "a b" shows that param() decodes
  // percent escapes.
  res = client.Get("/echo?q=a%20b");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 201);
  EXPECT_EQ(res->body, "a b");
  // No route and no fallback is set for this path, so the server itself answers 404.
  res = client.Get("/nowhere");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 404);

  auto reqs = server.requests();
  // The unmatched request is recorded too: browse, echo and nowhere make three, in the order sent.
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(reqs[0].method, "POST");
  EXPECT_EQ(reqs[0].path, "/youtubei/v1/browse");
  // The query is kept as sent, without the "?", and apart from the path.
  EXPECT_EQ(reqs[0].query, "key=k&prettyPrint=false");
  EXPECT_EQ(reqs[0].param("prettyPrint"), "false");
  // Sent as "X-Goog-Visitor-Id": header names are looked up without regard to case.
  EXPECT_EQ(reqs[0].header("x-goog-visitor-id"), "v");
  EXPECT_EQ(reqs[0].body, "{\"a\":1}");
  EXPECT_EQ(server.requests_to("/echo").size(), 1u);
  server.clear_requests();
  EXPECT_TRUE(server.requests().empty());
}

TEST(FakeServer, DelaysAndCutsBodies) {
  FakeServer server;
  server.on("GET", "/slow", FakeResponse{.body = "late", .delay = std::chrono::milliseconds(1500)});
  server.on("GET", "/cut", FakeResponse{.body = std::string(100000, 'x'), .cut_body = true});
  server.fallback([](const FakeRequest& r) { return FakeResponse{.status = 503, .body = r.path}; });

  httplib::Client client("127.0.0.1", server.port());
  // Seconds, then microseconds: 200 ms against a delay of 1500 ms, so the request must fail.
  client.set_read_timeout(0, 200'000);  // far shorter than the delay
  auto slow = client.Get("/slow");
  EXPECT_FALSE(slow) << "the answer came before the delay";

  // A new client with the default timeout, so the short one can't be what spoils the next answer.
  httplib::Client patient("127.0.0.1", server.port());
  auto cut = patient.Get("/cut");
  // Accepts either outcome of a cut body: a failed request, or an answer shorter than the 100000
  // bytes.
  EXPECT_FALSE(cut && cut->body.size() == 100000) << "the whole body arrived";

  // Matches neither route, so the fallback answers and returns the path it was given.
  auto other = patient.Get("/anything");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->status, 503);
  EXPECT_EQ(other->body, "/anything");
}

TEST(FakeServer, AnswersARequestSentLateAfterConnecting) {
  // Bug: the server closed a new connection unanswered when its request came more than about 10 ms
  // after the connect, so tests flaked as "empty reply" whenever the machine was busy.
  FakeServer server;
  server.on("GET", "/late", FakeResponse{.body = "on time", .content_type = "text/plain"});
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(server.port()));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a client held up after connecting
  // "Connection: close" has the server close after answering, which is what ends the receive loop
  // below.
  const std::string request = "GET /late HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  // MSG_NOSIGNAL turns a connection already closed by the server into a failed assertion instead
  // of a SIGPIPE that ends the whole test program.
  ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
  std::string answer;
  char buffer[4096];
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<size_t>(n));
  ::close(fd);
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer;
  EXPECT_TRUE(answer.ends_with("on time")) << answer;
  EXPECT_EQ(server.requests_to("/late").size(), 1u);
}

// Regression: every answer was compressed with brotli when the client offered it, which was most of
// the CPU time of the tests that talk to the server; only an answer that asks for it is compressed.
TEST(FakeServer, SendsBodiesAsGivenUnlessAskedToCompress) {
  FakeServer server;
  // 4012 bytes, nearly all the same digit, so compression is certain to shrink it.
  const std::string json = "{\"items\":[" + std::string(4000, '1') + "]}";
  server.on("GET", "/plain", FakeResponse{.body = json});
  server.on("GET", "/packed", FakeResponse{.body = json, .compress = true});
  server.on("GET", "/empty", FakeResponse{.status = 204, .body = ""});

  httplib::Client client("127.0.0.1", server.port());
  // Keeps the body as it came over the wire. Otherwise the client would unpack the brotli answer
  // and the size comparison would see the full length.
  client.set_decompress(false);
  // Sent with all three requests, so only the route's own setting can make the difference.
  const httplib::Headers offer = {{"Accept-Encoding", "br, gzip, deflate"}};
  auto plain = client.Get("/plain", offer);
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->has_header("Content-Encoding"));
  EXPECT_EQ(plain->get_header_value("Content-Length"), std::to_string(json.size()));
  EXPECT_EQ(plain->body, json);
  EXPECT_EQ(plain->get_header_value("Content-Type"), "application/json");

  auto packed = client.Get("/packed", offer);
  ASSERT_TRUE(packed);
  EXPECT_EQ(packed->get_header_value("Content-Encoding"), "br");
  EXPECT_LT(packed->body.size(), json.size());

  auto empty = client.Get("/empty", offer);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->status, 204);
  EXPECT_TRUE(empty->body.empty());
}

}  // namespace
}  // namespace kelvarin::test
