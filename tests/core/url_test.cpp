/*
 * Checks the URL and UTF-8 helpers against tables of inputs and exact results. Rows are
 * independent, and a failing one is named by a trace or a streamed message while the loop goes on.
 * The later tests build on the earlier rules: decoding ends in the UTF-8 repair that has its own
 * table below, and an accepted web address needs more than the scheme match. Only the image
 * address test changes shared state, by putting other endpoints in force for one block.
 */
#include "core/Url.h"
#include "core/Endpoints.h"
#include "core/Utf8.h"

#include "HostileAddresses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvarin {
namespace {

// Both sides are std::string so that a row can hold a zero byte: with a length of 2, "\0\xFF"
// keeps both bytes, where a bare literal would end at the first.
struct Case {
  std::string in;
  std::string out;
};

// Encoding does not check its input: the byte FF is not UTF-8 and still becomes %FF.
TEST(UrlEncode, KeepsOnlyUnreservedCharacters) {
  const Case cases[] = {
      {"a b", "a%20b"},  // a space is never "+"
      {"1+1", "1%2B1"},
      {"a/b?c=d&e#f", "a%2Fb%3Fc%3Dd%26e%23f"},
      {"\xC3\xBC", "%C3%BC"},  // one escape per UTF-8 byte, upper-case digits
      {"\n", "%0A"},           // two digits, leading zero kept
      {"AZaz09-._~", "AZaz09-._~"},
      {std::string("\0\xFF", 2), "%00%FF"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(url_encode(c.in), c.out);
  }
}

// Escapes are turned into bytes first and the whole result is repaired as UTF-8 afterwards.
// Repairing byte by byte would break "%c3%bc", whose two bytes are valid only together. After a
// "%" that starts no escape, reading goes on at the very next character.
TEST(UrlDecode, EscapesPlusAndBadInput) {
  const Case cases[] = {
      {"a%20b+c", "a b c"},
      {"%c3%bc%C3%BC", "\xC3\xBC\xC3\xBC"},  // either case
      {"100%", "100%"},                      // "%" at the end stays
      {"%4", "%4"},                          // one digit only
      {"%zz%2", "%zz%2"},                    // not hexadecimal
      {"%%41", "%A"},                        // the first "%" is copied, the second decodes
      {"%FF", "\xEF\xBF\xBD"},               // a lone byte that is not UTF-8
      {"%E2%82", "\xEF\xBF\xBD"},            // a cut sequence is one U+FFFD
      {"a%00b", std::string("a\0b", 3)},
      {"https%3A%2F%2Fx.test%2F%3Fq%3D1", "https://x.test/?q=1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(url_decode(c.in), c.out);
  }
}

// "+" has to travel as %2B, since a bare one would come back as a space.
TEST(UrlDecode, RoundTripsEncodedText) {
  const std::string texts[] = {"AC/DC: Live? 100% + more",
                               "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0 \xF0\x9F\x8E\xB5"};
  for (const auto& t : texts) EXPECT_EQ(url_decode(url_encode(t)), t);
}

// The cut is at whichever of "?" and "#" comes first. In "a#frag?no" the "?" belongs to the
// fragment, so looking for "?" alone would leave "#frag" behind.
TEST(UrlWithoutQuery, DropsQueryAndFragment) {
  EXPECT_EQ(url_without_query("https://x.test/api/userInfo?userID=secret&x=1"), "https://x.test/api/userInfo");
  EXPECT_EQ(url_without_query("https://x.test/a#frag?no"), "https://x.test/a");
  EXPECT_EQ(url_without_query("https://x.test/a"), "https://x.test/a");
}

TEST(HttpSchemeLength, MatchesOnlyHttpAndHttpsInAnyCase) {
  const std::pair<const char*, size_t> cases[] = {
      {"http://x", 7}, {"HTTPS://x", 8}, {"hTtP://", 7},   {"https:/x", 0}, {"httpx://x", 0},
      {"http:", 0},    {"file:///x", 0}, {" http://x", 0}, {"", 0},
  };
  for (const auto& [url, length] : cases) {
    SCOPED_TRACE(url);
    EXPECT_EQ(http_scheme_length(url), length);
  }
}

// The address is judged as written, without decoding, so an escaped "%0A" passes, as do spaces and
// non-ASCII letters.
TEST(PlainHttpUrl, OnlyHttpAddressesWithAHostAndNoControlCharacters) {
  for (std::string_view ok : {"http://x", "HTTPS://r1.googlevideo.com/videoplayback?a=1&b=%0A",
                              "http://127.0.0.1:8080/token/h/1?max=720", "https://host/ä ö path", "https://[::1]/x"})
    EXPECT_TRUE(is_plain_http_url(ok)) << ok;
  for (std::string_view bad : test::kHostileAddresses) EXPECT_FALSE(is_plain_http_url(bad)) << bad;
}

// The lead byte limits the second one: after F4 it may go up to 8F, which is U+10FFFF, so F4 90 is
// refused although 90 is a continuation byte.
TEST(Utf8, ValidityFollowsRfc3629) {
  struct V {
    std::string bytes;
    bool valid;
  };
  const V cases[] = {
      {"plain", true},
      {"\xC3\xBC\xE2\x82\xAC\xF0\x9F\x8E\xB5", true},
      {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
      {"\xC0\xAF", false},          // overlong "/"
      {"\xE0\x80\xAF", false},      // overlong
      {"\xED\xA0\x80", false},      // a surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xE2\x82", false},          // cut at the end
      {"\x80", false},              // a lone continuation byte
      {"\xFE", false},
  };
  for (const auto& c : cases) {
    // Printed with escapes, because many of these rows are not readable text.
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid);
  }
}

// A cut but so far valid start counts as one mark. ED does not allow A0 after it, so ED, A0 and 80
// are bad one by one.
TEST(Utf8, LossyReplacesEachMaximalBadSubsequence) {
  // The literals are split because a hex escape takes in all hex digits that follow: "\xFFb" would
  // be read as one escape.
  const Case cases[] = {
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"\xE2\x82"
       "A",
       "\xEF\xBF\xBD"
       "A"},                                                     // a cut 3-byte sequence: one mark
      {"\xF0\x9F\x8E", "\xEF\xBF\xBD"},                          // cut at the end
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // C0 is never a lead: two marks
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate: three marks
      {"ok \xC3\xBC", "ok \xC3\xBC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    EXPECT_EQ(utf8_lossy(c.in), c.out);
  }
  EXPECT_EQ(utf8_lossy("a\xFF\xFE"
                       "b",
                       "?"),
            "a??b");
}

// The text has 9 bytes but 5 code points (2+1+1+4+1 bytes), so a prefix of 4 is 8 bytes long.
TEST(Utf8, PrefixCountsCodePoints) {
  const std::string text =
      "\xC3\xBC"
      "ab\xF0\x9F\x8E\xB5"
      "c";
  EXPECT_EQ(utf8_prefix(text, 0), "");
  EXPECT_EQ(utf8_prefix(text, 1), "\xC3\xBC");
  EXPECT_EQ(utf8_prefix(text, 4),
            "\xC3\xBC"
            "ab\xF0\x9F\x8E\xB5");
  EXPECT_EQ(utf8_prefix(text, 99), text);
}

// An accepted origin comes back with a lower-case scheme and no final slash. The port may be left
// out, but after a colon it must be plain digits from 1 to 65535; a lenient number parser would
// let "+80" through.
TEST(Url, OriginsAreSchemeHostAndPortOnly) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"HTTP://127.0.0.1:8080/", "http://127.0.0.1:8080"},
      {"https://localhost", "https://localhost"},
      {"http://127.0.0.1:8080/path", std::nullopt},
      {"http://127.0.0.1:8080?q", std::nullopt},
      {"http://user@127.0.0.1", std::nullopt},
      {"http://:8080", std::nullopt},
      {"http://127.0.0.1:", std::nullopt},
      {"http://127.0.0.1:0", std::nullopt},
      {"http://127.0.0.1:65536", std::nullopt},
      {"http://127.0.0.1:+80", std::nullopt},
      {"ftp://127.0.0.1", std::nullopt},
      {"127.0.0.1:8080", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, origin] : cases) EXPECT_EQ(parse_origin(text), origin) << text;
}

// The host is compared as a whole and without case. A prefix test would wrongly move
// i.ytimg.com.example.org, and a substring test the address with the host in its path.
TEST(ImageUrlOnEndpoints, MovesOnlyTheServicesImageHostsAndOnlyWhenTheHostsAreReplaced) {
  const std::vector<Case> cases = {
      {"https://i.ytimg.com/vi/abc/hq720.jpg?sqp=x&rs=y", "http://127.0.0.1:9/vi/abc/hq720.jpg?sqp=x&rs=y"},
      {"HTTPS://I9.YTIMG.COM/vi/abc/mqdefault.jpg", "http://127.0.0.1:9/vi/abc/mqdefault.jpg"},
      {"https://yt3.ggpht.com/a/b=s88", "http://127.0.0.1:8/a/b=s88"},
      {"https://yt4.ggpht.com/x", "http://127.0.0.1:8/x"},
      {"https://lh5.googleusercontent.com/y", "http://127.0.0.1:8/y"},
      {"https://i.ytimg.com", "http://127.0.0.1:9/"},
      // Not the service's image hosts: left alone.
      {"https://i10.ytimg.com/vi/abc", "https://i10.ytimg.com/vi/abc"},
      {"https://ytimg.com/vi/abc", "https://ytimg.com/vi/abc"},
      {"https://i.ytimg.com.example.org/vi/abc", "https://i.ytimg.com.example.org/vi/abc"},
      {"https://example.org/i.ytimg.com/x", "https://example.org/i.ytimg.com/x"},
      {"https://i.ytimg.com:8443/vi/abc", "https://i.ytimg.com:8443/vi/abc"},
      {"http://i.ytimg.com/vi/abc", "http://i.ytimg.com/vi/abc"},
      {"data:image/png;base64,AAAA", "data:image/png;base64,AAAA"},
  };
  {
    // Three different ports, so that a result shows which field it came from.
    Endpoints replaced = endpoints_at("http://127.0.0.1:7");
    replaced.thumbnails = "http://127.0.0.1:9";
    replaced.avatars = "http://127.0.0.1:8";
    // In force until the block ends; the second loop needs the built-in hosts back.
    ScopedEndpoints hosts{replaced};
    for (const auto& [in, out] : cases) EXPECT_EQ(image_url_on_endpoints(in), out) << in;
  }
  // With the built-in hosts every address stays as it is.
  for (const auto& c : cases) EXPECT_EQ(image_url_on_endpoints(c.in), c.in) << c.in;
}

}  // namespace
}  // namespace kelvarin
