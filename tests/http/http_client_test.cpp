// The helpers' contract against a real server on 127.0.0.1: statuses, error texts, headers, bodies.

#include "api/http/Http.h"

#include "DeadPort.h"
#include "FakeServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace kelvarin {
namespace {

using test::FakeResponse;
using test::FakeServer;

// Sends GET and POST requests through the helpers and compares both ends: the result or error the
// caller gets, and the request as the server recorded it. A test registers an answer for a method
// and path, makes the call, then reads the recorded requests back. Helpers that return only a body
// or document turn a status from 400 up into an error, while the status helpers return it as a
// value. When no answer arrives, the error names the method and URL and keeps the reason as its
// cause.
std::string repeat(std::string_view piece, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += piece;
  return out;
}

TEST(HttpGetBytes, StatusesAbove399FailWithStatusAndUrl) {
  FakeServer server;
  struct Case {
    int status;
    std::string body;
    bool ok;
  };
  // 399 and 400 are the two sides of the boundary. The 404 page has a text of its own to show that
  // a GET error names the status and URL but does not quote the body.
  const Case cases[] = {
      {200, "hello", true}, {204, "", true}, {399, "edge", true}, {400, "bad", false}, {404, "secret page text", false},
      {503, "down", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    // Registered again for each case under the same path. The route holds the path alone, while
    // the request adds a query that the error text has to repeat.
    server.on("GET", "/s", FakeResponse{c.status, c.body, "text/plain"});
    const std::string url = server.origin() + "/s?x=1";
    auto got = http_get_bytes(url);
    ASSERT_EQ(got.ok(), c.ok);
    if (c.ok) {
      EXPECT_EQ(*got, c.body);
    } else {
      EXPECT_EQ(got.error().to_string(), fmt::format("HTTP {} for {}", c.status, url));
    }
  }
}

TEST(HttpGetBytes, FailedExchangeIsNamedByMethodAndUrl) {
  test::DeadPort dead;
  const std::string url = dead.origin() + "/x?a=1";
  auto got = http_get_bytes(url);
  ASSERT_FALSE(got.ok());
  // message() is the outer context alone. The transport's own reason is kept one level down in
  // cause().
  EXPECT_EQ(got.error().message(), "GET " + url);
  ASSERT_NE(got.error().cause(), nullptr);

  // Text that cannot be parsed as a URL fails in the same form as a refused connection, so callers
  // need no separate handling for it.
  auto bad = http_get_bytes("not a url at all");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message(), "GET not a url at all");

  // Only http and https are spoken.
  auto file = http_get_bytes("file:///etc/passwd");
  ASSERT_FALSE(file.ok());
  EXPECT_EQ(file.error().message(), "GET file:///etc/passwd");
}

TEST(HttpErrors, UrlsCanBeNamedWithoutTheirQuery) {
  FakeServer server;
  server.on("GET", "/api/userInfo", FakeResponse{404, "{}"});
  const std::string base = server.origin() + "/api/userInfo";
  const std::string url = base + "?userID=private-secret-id";

  auto status_error = http_get_bytes(url, {}, UrlInErrors::WithoutQuery);
  ASSERT_FALSE(status_error.ok());
  // The name ends where the query began: everything from the question mark on is left out, and the
  // path remains.
  EXPECT_EQ(status_error.error().to_string(), "HTTP 404 for " + base);

  test::DeadPort refused;
  const std::string dead = refused.origin() + "/v?key=private-secret-id";
  // No answer comes from this address, so the three helpers take the path where the exchange
  // itself fails, unlike the 404 above.
  auto get_error = http_get_json(dead, UrlInErrors::WithoutQuery);
  auto post_error = http_post_json(dead, nlohmann::ordered_json::object(), {}, UrlInErrors::WithoutQuery);
  auto status_post = http_post_json_status(dead, nlohmann::ordered_json::object(), {}, UrlInErrors::WithoutQuery);
  // The pointers refer to errors held inside the three results, which stay alive for the whole
  // loop.
  for (const Error* e : {&get_error.error(), &post_error.error(), &status_post.error()}) {
    // The full text is searched, not just message(), because a cause that quoted the URL would
    // reveal the query as well. The path must still be there to tell which call failed.
    EXPECT_EQ(e->to_string().find("private-secret-id"), std::string::npos) << e->to_string();
    EXPECT_NE(e->to_string().find("/v"), std::string::npos) << e->to_string();
  }
}

// The same bytes go through both helpers. Text for reading gets a replacement character in place
// of the bad byte, while a JSON answer to a POST is refused as a whole.
TEST(HttpGetText, ReplacesInvalidUtf8WhilePostJsonRefusesIt) {
  FakeServer server;
  // The quotes make this a complete JSON string apart from its encoding, so the bad byte is the
  // one reason left for the POST to fail.
  const std::string bad = "\"caf\xE9\"";  // Latin-1, not UTF-8
  server.on("GET", "/t", FakeResponse{200, bad, "text/plain"});
  server.on("POST", "/t", FakeResponse{200, bad});

  auto text = http_get_text(server.origin() + "/t");
  ASSERT_TRUE(text.ok()) << text.error().to_string();
  // EF BF BD is U+FFFD, the replacement character, in UTF-8.
  EXPECT_EQ(*text, "\"caf\xEF\xBF\xBD\"");

  auto json = http_post_json(server.origin() + "/t", nlohmann::ordered_json::object());
  EXPECT_FALSE(json.ok());
}

TEST(HttpGetJson, SendsAcceptAndReportsInvalidJson) {
  FakeServer server;
  server.on("GET", "/ok", FakeResponse{200, R"({"a":[1,2,{"b":"c"}]})"});
  // Ends right after the colon, where a value has to follow, so the parser runs out of input.
  server.on("GET", "/broken", FakeResponse{200, R"({"a":)"});

  auto doc = http_get_json(server.origin() + "/ok");
  ASSERT_TRUE(doc.ok()) << doc.error().to_string();
  EXPECT_EQ(doc->root()["a"][2]["b"].string(), "c");
  EXPECT_EQ(server.requests_to("/ok").at(0).header("Accept"), "application/json");

  auto broken = http_get_json(server.origin() + "/broken");
  ASSERT_FALSE(broken.ok());
  // The fixed message tells callers what kind of failure it was, and the parser's own detail is in
  // the cause.
  EXPECT_EQ(broken.error().message(), "invalid json");
  ASSERT_NE(broken.error().cause(), nullptr);
  EXPECT_FALSE(broken.error().cause()->message().empty());
}

// A thread's JSON answers are read into one reused buffer: every document must stay intact after
// later answers, larger and smaller, reuse that buffer, and a short answer must not run on into
// the bytes a longer one left there.
TEST(HttpGetJson, LargeAnswersInARowKeepTheirDocumentsApart) {
  FakeServer server;
  // The fill letter marks which answer a document came from: a 'b' found in the medium document,
  // or the reverse, would mean that the two share memory.
  auto answer = [](char fill, size_t items) {
    std::string out = "{\"items\":[";
    for (size_t i = 0; i < items; ++i)
      out += fmt::format("{}{{\"i\":{},\"t\":\"{}\"}}", i ? "," : "", i, std::string(90, fill));
    return out + "]}";
  };
  const std::string big = answer('b', 20000), medium = answer('m', 3000);
  server.on("GET", "/big", FakeResponse{200, big});
  server.on("POST", "/medium", FakeResponse{200, medium});
  // Half of the medium answer stops in the middle of the document, so it has to fail although a
  // longer answer was read just before it.
  server.on("GET", "/cut", FakeResponse{200, medium.substr(0, medium.size() / 2)});
  // Guards the test itself: 20,000 items of more than 100 bytes each make over 2 MB, and a smaller
  // answer would put less strain on the buffer.
  ASSERT_GT(big.size(), 2000000u);

  // The sizes go down twice and then up again, and the results are kept until the last call is
  // done. The checks come after that, when the buffer has been reused three times since the first
  // answer.
  auto first = http_get_json(server.origin() + "/big");
  auto second = http_post_json(server.origin() + "/medium", nlohmann::ordered_json::object());
  auto cut = http_get_json(server.origin() + "/cut");
  auto third = http_get_json(server.origin() + "/big");
  ASSERT_TRUE(first.ok()) << first.error().to_string();
  ASSERT_TRUE(second.ok()) << second.error().to_string();
  ASSERT_TRUE(third.ok()) << third.error().to_string();
  EXPECT_FALSE(cut.ok());
  EXPECT_EQ(first->root()["items"].size(), 20000u);
  EXPECT_EQ(first->root()["items"][19999]["t"].string(), std::string(90, 'b'));
  EXPECT_EQ(second->root()["items"].size(), 3000u);
  EXPECT_EQ(second->root()["items"][2999]["t"].string(), std::string(90, 'm'));
  EXPECT_EQ(third->root()["items"][12345]["i"].uint(), 12345u);
}

// Here a 404 or 502 is a result and not an error. A body that is empty or is not JSON leaves the
// json part absent and the status intact.
TEST(HttpGetJsonStatus, ReturnsEveryStatusWithJsonWhenItParses) {
  FakeServer server;
  struct Case {
    int status;
    std::string body;
    std::string content_type;
    std::optional<std::string> json;  // the parsed body written back, or absent
  };
  const Case cases[] = {
      {404, R"({"error":"not found"})", "application/json", R"({"error":"not found"})"},
      {204, "", "application/json", std::nullopt},
      {502, "<html><body>Bad gateway</body></html>", "text/html", std::nullopt},
      {200, "[1,2]", "application/json", "[1,2]"},
      {200, "\"\xFF\"", "application/json", "\"?\""},  // ill-formed UTF-8 read as "?"
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    server.on("GET", "/j", FakeResponse{c.status, c.body, c.content_type});
    auto got = http_get_json_status(server.origin() + "/j");
    ASSERT_TRUE(got.ok()) << got.error().to_string();
    EXPECT_EQ(got->status, c.status);
    // Presence is compared first, and a mismatch stops the test, so the json part is read below
    // only where there is one.
    ASSERT_EQ(got->json.has_value(), c.json.has_value());
    if (c.json) {
      EXPECT_EQ(got->json->root().to_json(), *c.json);
    }
  }
  EXPECT_EQ(server.requests_to("/j").at(0).header("Accept"), "application/json");
}

TEST(HttpPostJson, SendsCompactBodyAndHeadersInOrder) {
  FakeServer server;
  server.on("POST", "/youtubei/v1/browse", FakeResponse{200, R"({"ok":true})"});
  // The ordered type keeps keys in the order they were added. The plain json type would sort them
  // and put browseId before context.
  nlohmann::ordered_json body;
  body["context"]["client"]["clientName"] = "WEB";
  body["browseId"] = "FEwhat_to_watch";
  // Covers both kinds of character: the accented letter is sent as plain UTF-8, while the quotes
  // and the newline are escaped.
  body["query"] = "caf\xC3\xA9 \"quoted\"\n";
  auto got = http_post_json(server.origin() + "/youtubei/v1/browse?prettyPrint=false", body,
                            {{"X-Goog-Visitor-Id", "abc"}, {"Origin", "https://www.youtube.com"}});
  ASSERT_TRUE(got.ok()) << got.error().to_string();
  EXPECT_EQ(got->root()["ok"].boolean(), true);

  auto req = server.requests_to("/youtubei/v1/browse").at(0);
  EXPECT_EQ(req.body,
            "{\"context\":{\"client\":{\"clientName\":\"WEB\"}},\"browseId\":\"FEwhat_to_watch\","
            "\"query\":\"caf\xC3\xA9 \\\"quoted\\\"\\n\"}");
  EXPECT_EQ(req.header("Content-Type"), "application/json");
  EXPECT_EQ(req.header("User-Agent"), kHttpUserAgent);
  EXPECT_EQ(req.param("prettyPrint"), "false");
}

TEST(HttpHeaders, CallersUserAgentReplacesTheDefaultAndLineBreaksAreRefused) {
  FakeServer server;
  server.on("GET", "/h", FakeResponse{200, "x", "text/plain"});
  ASSERT_TRUE(http_get_bytes(server.origin() + "/h").ok());
  ASSERT_TRUE(http_get_bytes(server.origin() + "/h", {{"User-Agent", "TV client"}}).ok());
  auto reqs = server.requests_to("/h");
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].header("User-Agent"), kHttpUserAgent);
  EXPECT_EQ(reqs[1].header("User-Agent"), "TV client");
  // Looking a header up by name would not reveal a second one, so the entries are counted: the
  // caller's value has to replace the default, not join it.
  int user_agents = 0;
  for (const auto& [name, value] : reqs[1].headers) user_agents += name == "User-Agent";
  EXPECT_EQ(user_agents, 1);

  // A header value with a line break would smuggle a second header into the request.
  auto smuggled = http_get_bytes(server.origin() + "/h", {{"Cookie", "a=1\r\nX-Injected: 1"}});
  EXPECT_FALSE(smuggled.ok());
  // Still two requests, so the bad header was refused before anything was sent.
  EXPECT_EQ(server.requests_to("/h").size(), 2u);
}

TEST(HttpPostJson, ErrorStatusCarriesTheFirst300CharactersOfTheBody) {
  FakeServer server;
  // 1,000 characters of two bytes each: a byte count would cut one in half.
  const std::string body = repeat("\xC3\xA9", 1000);
  server.on("POST", "/fail", FakeResponse{500, body, "text/plain"});
  server.on("POST", "/short", FakeResponse{429, "slow down", "text/plain"});

  auto got = http_post_json(server.origin() + "/fail", nlohmann::ordered_json::object());
  ASSERT_FALSE(got.ok());
  // 300 characters are 600 bytes here. A limit counted in bytes would have kept 150 of them.
  EXPECT_EQ(got.error().to_string(), "HTTP 500: " + repeat("\xC3\xA9", 300));

  auto short_body = http_post_json(server.origin() + "/short", nlohmann::ordered_json::object());
  ASSERT_FALSE(short_body.ok());
  // A body below the limit is quoted whole, with nothing added to mark its end.
  EXPECT_EQ(short_body.error().to_string(), "HTTP 429: slow down");
}

TEST(HttpPostJson, ErrorBodyThatIsNotUtf8StillReportsTheStatus) {
  // Bug: an error body that was not valid UTF-8 failed the strict decoding first, so the status was lost.
  FakeServer server;
  // E8 and E9 are accented letters in Latin-1 but are not valid UTF-8 where they stand. Each turns
  // into one replacement character, and the text around them stays readable.
  server.on("POST", "/latin1", FakeResponse{403, "acc\xE8s refus\xE9", "text/plain"});
  auto got = http_post_json(server.origin() + "/latin1", nlohmann::ordered_json::object());
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().to_string(), "HTTP 403: acc\xEF\xBF\xBDs refus\xEF\xBF\xBD");
}

TEST(HttpPostJsonStatus, ReturnsStatusAndJsonAndNamesFailedExchanges) {
  FakeServer server;
  server.on("POST", "/vote", FakeResponse{401, R"({"message":"no"})"});
  server.on("POST", "/empty", FakeResponse{200, ""});
  // The nested braces make a JSON object with one member, and the second pair of braces is the
  // list of headers.
  auto got = http_post_json_status(server.origin() + "/vote", {{"userID", "u"}}, {{"X-A", "1"}});
  ASSERT_TRUE(got.ok()) << got.error().to_string();
  EXPECT_EQ(got->status, 401);
  ASSERT_TRUE(got->json);
  EXPECT_EQ(got->json->root()["message"].string(), "no");
  EXPECT_EQ(server.requests_to("/vote").at(0).body, R"({"userID":"u"})");
  EXPECT_EQ(server.requests_to("/vote").at(0).header("X-A"), "1");

  auto empty = http_post_json_status(server.origin() + "/empty", nlohmann::ordered_json::object());
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty->status, 200);
  // An empty 200 answer is a success without a document, so callers have to check json before they
  // use it.
  EXPECT_FALSE(empty->json);

  test::DeadPort refused;
  const std::string dead = refused.origin() + "/vote";
  auto failed = http_post_json_status(dead, nlohmann::ordered_json::object());
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message(), "POST " + dead);
}

TEST(SerializeRequestBody, CompactOrderedUtf8WithEscapedControls) {
  nlohmann::ordered_json body;
  body["z"] = 1;
  body["a"] = "\x01\x08\t\n\x0c\r\x1f/\xE2\x82\xAC";
  body["m"] = nlohmann::ordered_json::array({true, nullptr, 2.5});
  auto text = serialize_request_body(body);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, "{\"z\":1,\"a\":\"\\u0001\\b\\t\\n\\f\\r\\u001f/\xE2\x82\xAC\",\"m\":[true,null,2.5]}");

  // A lone FF byte cannot be written as UTF-8 JSON. The failure comes back as an error result and
  // not as an exception.
  auto invalid = serialize_request_body(nlohmann::ordered_json{{"q", "\xFF"}});
  EXPECT_FALSE(invalid.ok());
}

}  // namespace
}  // namespace kelvarin
