// The proxy's playlist rewrite: variant and rendition choice, media-playlist rewriting and the
// resolution of playlist references.
#include "player/proxy/HlsRewrite.h"

#include "Fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvarin::proxy {
namespace {

// Records what the rewrite registers and hands back readable stand-ins for proxy addresses.
struct Registrar {
  // One entry per call, in call order: the reference exactly as the rewrite passed it, and whether
  // it was announced as a playlist. Tests read it by index, so the order in which the rewrite
  // registers addresses is part of what they check.
  std::vector<std::pair<std::string, bool>> calls;
  MakeProxyUrl fn() {
    // The callback captures this, so the Registrar must stay alive and in place until the rewrite
    // returns; tests keep it as a local beside the call.
    return [this](std::string_view ref, bool playlist) -> std::optional<std::string> {
      calls.emplace_back(std::string(ref), playlist);
      // The prefix makes the playlist flag visible in the output: seg0.ts passed with false
      // becomes P[seg0.ts], subs.m3u8 passed with true becomes H[subs.m3u8].
      return std::string(playlist ? "H[" : "P[") + std::string(ref) + "]";
    };
  }
};

// Splits at newlines and drops them. A closing newline adds no empty last element, so "a\nb\n"
// gives a and b, and back() is the last real line. Empty lines in between are kept, which lets the
// size checks catch a stray one.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    out.push_back(text.substr(start, nl - start));
  // Text after the last newline still counts as a line, so output that lacks its final newline is
  // not cut short.
  if (start < text.size()) out.push_back(text.substr(start));
  return out;
}

// An HLS variant is a pair of lines: the tag, then its address on the very next line. The
// attributes go in as written, so callers supply the quotes around CODECS or AUDIO themselves.
std::string variant(const std::string& attrs, const std::string& address) {
  return "#EXT-X-STREAM-INF:" + attrs + "\n" + address + "\n";
}

// The address line of the single variant a master rewrite served.
std::string served_variant(const std::string& master, uint32_t max, std::string_view codec_pref = "vp9",
                           const std::optional<std::string>& audio = std::nullopt) {
  Registrar r;
  auto out = lines_of(rewrite_hls_playlist(master, max, audio, codec_pref, r.fn()));
  // Relies on the rewrite putting the chosen variant's address last. The empty check keeps back()
  // off an empty vector, so an empty result shows up as a failed comparison.
  return out.empty() ? std::string() : out.back();
}

TEST(HlsVariantChoice, PicksTheBestVariantWithinTheCap) {
  // The order and bandwidths keep position from giving the answer: the best variant comes first,
  // the lowest third, and "wide" last with more bandwidth than v720. A cap of 720 that looked only
  // at the 800 lines of "wide" would still exclude it, but a tier taken from them would rank it
  // wrongly elsewhere.
  std::string master = "#EXTM3U\n" + variant("BANDWIDTH=5000000,RESOLUTION=1920x1080", "v1080") +
                       variant("BANDWIDTH=2500000,RESOLUTION=1280x720", "v720") +
                       variant("BANDWIDTH=1000000,RESOLUTION=854x480", "v480") +
                       variant("BANDWIDTH=4000000,RESOLUTION=1920x800", "wide");
  struct Case {
    uint32_t max;
    const char* served;
  } cases[] = {
      {720, "H[v720]"},   // 1920x800 rates as 1080 and is excluded too
      {0, "H[v1080]"},    // no cap: the best of all (v1080 outranks wide by bandwidth)
      {360, "H[v480]"},   // nothing fits: the lowest variant
      {1080, "H[v1080]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.max);
    EXPECT_EQ(served_variant(master, c.max), c.served);
  }
}

// Each row leaves one criterion to decide. The HDR row differs in CODECS and bandwidth, and
// 3000000 SDR must beat 9000000 HDR; the codec rows share resolution and bandwidth, so only the
// preference can separate them.
TEST(HlsVariantChoice, RanksByHdrCodecPreferenceAndBandwidth) {
  struct Case {
    const char* name;
    std::string master;
    const char* pref;
    const char* served;
  } cases[] = {
      {"SDR beats HDR of higher bandwidth",
       variant("BANDWIDTH=9000000,RESOLUTION=1920x1080,CODECS=\"vp09.02.40.10\"", "hdr") +
           variant("BANDWIDTH=3000000,RESOLUTION=1920x1080,CODECS=\"vp09.00.40.08\"", "sdr"),
       "vp9", "H[sdr]"},
      {"preferred av1 wins", variant("BANDWIDTH=1,RESOLUTION=1920x1080,CODECS=\"av01.0.08M.08\"", "av1") +
                                 variant("BANDWIDTH=1,RESOLUTION=1920x1080,CODECS=\"avc1.640028\"", "avc"),
       "av1", "H[av1]"},
      {"h264 beats an unpreferred codec", variant("BANDWIDTH=1,RESOLUTION=1920x1080,CODECS=\"av01.0.08M.08\"", "av1") +
                                              variant("BANDWIDTH=1,RESOLUTION=1920x1080,CODECS=\"avc1.640028\"", "avc"),
       "vp9", "H[avc]"},
      {"equal ranks: the later one", variant("BANDWIDTH=7,RESOLUTION=1280x720", "first") +
                                         variant("BANDWIDTH=7,RESOLUTION=1280x720", "second"),
       "vp9", "H[second]"},
      {"equal lowest: the earlier one", variant("BANDWIDTH=7,RESOLUTION=1280x720", "first") +
                                            variant("BANDWIDTH=7,RESOLUTION=1280x720", "second"),
       "lowest", "H[first]"},
      // Regression: BANDWIDTH used to be read from inside AVERAGE-BANDWIDTH.
      {"whole attribute names", variant("AVERAGE-BANDWIDTH=9000000,BANDWIDTH=100,RESOLUTION=1280x720", "avg") +
                                    variant("AVERAGE-BANDWIDTH=100,BANDWIDTH=200,RESOLUTION=1280x720", "real"),
       "vp9", "H[real]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // "lowest" is a marker in the table that switches the cap to 144. Both 720p variants then
    // exceed it, which forces the fallback to the lowest variant, where a tie goes to the earlier
    // one instead of the later one.
    uint32_t max = std::string(c.pref) == "lowest" ? 144 : 0;
    EXPECT_EQ(served_variant("#EXTM3U\n" + c.master, max, c.pref), c.served);
  }
}

TEST(HlsVariantChoice, AttributeReaderMatchesWholeNames) {
  std::string line = "#EXT-X-STREAM-INF:AVERAGE-BANDWIDTH=800000,BANDWIDTH=1000000,CODECS=\"a,b\"";
  // AVERAGE-BANDWIDTH stands first on purpose: a plain substring search would stop inside it and
  // return 800000.
  EXPECT_EQ(proxy_hls_attr(line, "BANDWIDTH"), "1000000");
  // The quotes are stripped, and the comma between them does not end the value.
  EXPECT_EQ(proxy_hls_attr(line, "CODECS"), "a,b");
  // The name matches here, but the text has no tag and colon in front of its attributes, so
  // nothing is read.
  EXPECT_EQ(proxy_hls_attr("BANDWIDTH=5", "BANDWIDTH"), std::nullopt);
  EXPECT_EQ(proxy_hls_attr(line, "RESOLUTION"), std::nullopt);
  // The tier is not simply the height: a 1920 wide picture with 800 lines counts as 1080, which is
  // what keeps such a variant out under a cap of 720.
  EXPECT_EQ(resolution_tier("1920x800"), 1080u);
  EXPECT_EQ(resolution_tier("x1080"), std::nullopt);
  EXPECT_EQ(parse_resolution_height("#EXT-X-STREAM-INF:RESOLUTION=640x360,BANDWIDTH=1"), 360u);
}

TEST(HlsRenditionChoice, FollowsNameThenOriginalThenDefaultThenFirst) {
  // Wraps the renditions under test in decoys. Group "other" also has a rendition named B, so
  // asking for B must yield the one in group "aud", which the 720p variant names. The 1080p
  // variant and the I-frame entry must both disappear under the cap of 720 used below.
  auto master = [](const std::string& media) {
    return "#EXTM3U\n#EXT-X-INDEPENDENT-SEGMENTS\n" + media +
           "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"other\",NAME=\"B\",URI=\"other-b\"\n"
           "#EXT-X-I-FRAME-STREAM-INF:BANDWIDTH=1,URI=\"iframes\"\n" +
           variant("BANDWIDTH=1,RESOLUTION=1280x720,AUDIO=\"aud\"", "v720") +
           variant("BANDWIDTH=2,RESOLUTION=1920x1080,AUDIO=\"other\"", "v1080");
  };
  std::string ab = "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"A\",DEFAULT=YES,URI=\"a\"\n"
                   "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"B\",URI=\"b\"\n";
  // C carries no DEFAULT, while A in the same group does, so only the word "original" in the name
  // can make C win.
  std::string with_original = ab + "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"C original\",URI=\"c\"\n";
  std::string no_default = "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"A\",URI=\"a\"\n"
                           "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"B\",URI=\"b\"\n";
  struct Case {
    const char* name;
    std::string media;
    std::optional<std::string> audio;
    // The whole expected line, not just the address, so a change to any other attribute of the
    // rendition fails too.
    const char* rendition;
  } cases[] = {
      {"asked-for name", ab, "B", "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"B\",URI=\"H[b]\""},
      {"no name: default", ab, std::nullopt, "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"A\",DEFAULT=YES,URI=\"H[a]\""},
      {"unknown name: original", with_original, "Z", "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"C original\",URI=\"H[c]\""},
      {"unknown name: default", ab, "Z", "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"A\",DEFAULT=YES,URI=\"H[a]\""},
      {"unknown name: first", no_default, "Z", "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"A\",URI=\"H[a]\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Registrar r;
    auto out = lines_of(rewrite_hls_playlist(master(c.media), 720, c.audio, "vp9", r.fn()));
    // Headers, the one rendition, the one variant and its address, in that order.
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[0], "#EXTM3U");
    EXPECT_EQ(out[1], "#EXT-X-INDEPENDENT-SEGMENTS");
    EXPECT_EQ(out[2], c.rendition);
    EXPECT_EQ(out[3], "#EXT-X-STREAM-INF:BANDWIDTH=1,RESOLUTION=1280x720,AUDIO=\"aud\"");
    EXPECT_EQ(out[4], "H[v720]");
  }
}

TEST(HlsMediaPlaylist, TrimsLinesAndProxiesEveryAddress) {
  // Mixes CRLF and LF endings, indented lines and blank lines, and puts a URI in several kinds of
  // tag. The unclosed URI sits in a tag that is not known to carry an address, so that line is
  // expected to survive unchanged.
  std::string media =
      "#EXTM3U\r\n"
      "  #EXT-X-TARGETDURATION:4  \r\n"
      "\r\n"
      "#EXT-X-MAP:URI=\"init.mp4\"\r\n"
      "#EXT-X-KEY:METHOD=AES-128,URI=\"key.bin\",IV=0x1\n"
      "#EXT-X-MEDIA:TYPE=SUBTITLES,URI=\"subs.m3u8\"\n"
      "#EXT-X-BROKEN:URI=\"never closed\n"
      "#EXTINF:4.0,\n"
      "   seg0.ts\n"
      "\n"
      "#EXTINF:4.0,\n"
      "seg1.ts\n"
      "#EXT-X-ENDLIST\n";
  Registrar r;
  std::string out = rewrite_hls_uris(media, 0, r.fn());
  // Comparing the whole text pins the order, the plain newline endings and the removal of blank
  // lines. The tag decides the kind of address: the one in EXT-X-MEDIA is registered as a
  // playlist, while map, key and segment addresses are not.
  EXPECT_EQ(out,
            "#EXTM3U\n"
            "#EXT-X-TARGETDURATION:4\n"
            "#EXT-X-MAP:URI=\"P[init.mp4]\"\n"
            "#EXT-X-KEY:METHOD=AES-128,URI=\"P[key.bin]\",IV=0x1\n"
            "#EXT-X-MEDIA:TYPE=SUBTITLES,URI=\"H[subs.m3u8]\"\n"
            "#EXT-X-BROKEN:URI=\"never closed\n"
            "#EXTINF:4.0,\n"
            "P[seg0.ts]\n"
            "#EXTINF:4.0,\n"
            "P[seg1.ts]\n"
            "#EXT-X-ENDLIST\n");
}

TEST(HlsMediaPlaylist, CapFiltersVariantsOnlyWhenOneFits) {
  std::string nested = "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1,RESOLUTION=1920x1080\nhigh.m3u8\n"
                       "#EXT-X-STREAM-INF:BANDWIDTH=1,RESOLUTION=640x360\nlow.m3u8\n";
  Registrar r;
  // Not a master here: rewrite_hls_uris is what nested playlists without a usable master get.
  EXPECT_EQ(rewrite_hls_uris(nested, 480, r.fn()),
            "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1,RESOLUTION=640x360\nH[low.m3u8]\n");
  // Neither 1080 nor 360 fits under 240, so both variants stay. This differs from the master
  // rewrite, which falls back to a single lowest variant.
  EXPECT_EQ(rewrite_hls_uris(nested, 240, r.fn()),
            "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1,RESOLUTION=1920x1080\nH[high.m3u8]\n"
            "#EXT-X-STREAM-INF:BANDWIDTH=1,RESOLUTION=640x360\nH[low.m3u8]\n");
}

TEST(HlsMediaPlaylist, RefusedReferencesLeaveTheirLinesOut) {
  // Returning nullopt is how a callback refuses a reference; this one decides by the text alone,
  // so one playlist can hold both outcomes.
  MakeProxyUrl refuse_bad = [](std::string_view ref, bool) -> std::optional<std::string> {
    if (ref.find("bad") != std::string_view::npos) return std::nullopt;
    return "ok:" + std::string(ref);
  };
  std::string media = "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"bad-key\"\n#EXTINF:4,\nbad-seg\n#EXTINF:4,\ngood-seg\n";
  // A refused key takes its whole tag line away, because the address is inside it. A refused
  // segment loses only its address line, so its EXTINF remains and two follow each other.
  EXPECT_EQ(rewrite_hls_uris(media, 0, refuse_bad), "#EXTM3U\n#EXTINF:4,\n#EXTINF:4,\nok:good-seg\n");
}

TEST(HlsReferences, ResolvesRelativeReferencesAgainstThePlaylist) {
  // The base has a folder path and a query. Relative references replace master.m3u8 and must not
  // inherit ?sig=1.
  const std::string base = "https://cdn.example/a/b/master.m3u8?sig=1";
  struct Case {
    const char* ref;
    std::optional<std::string> want;
  } cases[] = {
      {"https://other.example/x.ts", "https://other.example/x.ts"},
      {"HTTP://Other.example/Keep%2Fas/written", "HTTP://Other.example/Keep%2Fas/written"},
      {"seg0.ts", "https://cdn.example/a/b/seg0.ts"},
      {"../c/seg.ts?x=1", "https://cdn.example/a/c/seg.ts?x=1"},
      {"/root.ts", "https://cdn.example/root.ts"},
      {"//mirror.example/p.ts", "https://mirror.example/p.ts"},
      // Regression: these used to be registered as written and fetched by the upstream agent.
      {"file:///etc/passwd", std::nullopt},
      {"ftp://cdn.example/x.ts", std::nullopt},
      {"dict://127.0.0.1:11211/stat", std::nullopt},
      {"data:text/plain,hi", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ref);
    EXPECT_EQ(resolve_playlist_reference(base, c.ref), c.want);
  }
}

TEST(HlsFixtures, EveryRecordedMasterIsCutToOneVariant) {
  for (const auto& file : test::fixture_files("innertube/hls", ".m3u8")) {
    SCOPED_TRACE(file.filename().string());
    std::string text = test::read_fixture("innertube/hls/" + file.filename().string());
    for (uint32_t max : {0u, 360u, 720u}) {
      Registrar r;
      auto out = lines_of(rewrite_hls_playlist(text, max, std::nullopt, "vp9", r.fn()));
      size_t stream_inf = 0, media = 0, iframe = 0;
      for (const auto& l : out) {
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a prefix test; the bool adds 0 or 1.
        stream_inf += l.rfind("#EXT-X-STREAM-INF", 0) == 0;
        media += l.rfind("#EXT-X-MEDIA", 0) == 0;
        iframe += l.rfind("#EXT-X-I-FRAME", 0) == 0;
      }
      EXPECT_EQ(stream_inf, 1u);
      EXPECT_LE(media, 1u);
      EXPECT_EQ(iframe, 0u);
      ASSERT_FALSE(out.empty());
      EXPECT_EQ(out.back().rfind("H[", 0), 0u);
      // The address is the last line, so the line before it is the variant's own tag.
      auto tier = parse_resolution_height(out[out.size() - 2]);
      // No cap means nothing to compare, and a variant may lack a resolution. A recorded master
      // whose lowest variant is above 360 would fail here, since the fallback serves it over the
      // cap.
      if (max != 0 && tier) {
        EXPECT_LE(*tier, max);
      }
    }
  }
}

TEST(HlsFixtures, YouTubeMasterKeepsTheVariantsAudioGroup) {
  std::string text = test::read_fixture("innertube/hls/master-youtube-2023-12.m3u8");
  Registrar r;
  auto out = lines_of(rewrite_hls_playlist(text, 720, std::nullopt, "vp9", r.fn()));
  ASSERT_EQ(out.size(), 5u);
  // The 720p vp9 variant belongs to audio group 234; its one rendition comes with it.
  EXPECT_NE(out[2].find("GROUP-ID=\"234\""), std::string::npos);
  EXPECT_NE(out[3].find("RESOLUTION=1280x720"), std::string::npos);
  // Only what is served gets registered: the rendition first, then the variant. Addresses of
  // dropped entries must never reach the callback.
  ASSERT_EQ(r.calls.size(), 2u);
  EXPECT_TRUE(r.calls[0].second && r.calls[1].second);
  EXPECT_NE(r.calls[0].first.find("/itag/234/"), std::string::npos);
  EXPECT_NE(r.calls[1].first.find("/itag/609/"), std::string::npos);
}

// The proxy's own callback: references resolved against the playlist, anything but http(s) refused.
MakeProxyUrl like_the_proxy(std::vector<std::string>* registered = nullptr) {
  // The pointer is copied into the callback, so a vector passed in must outlive it; null turns
  // recording off.
  return [registered](std::string_view ref, bool playlist) -> std::optional<std::string> {
    auto absolute = resolve_playlist_reference("https://cdn.example/a/master.m3u8", ref);
    if (!absolute) return std::nullopt;
    // Comes after the refusal check, so the list holds resolved, accepted addresses only.
    if (registered) registered->push_back(*absolute);
    return std::string(playlist ? "H[" : "P[") + *absolute + "]";
  };
}

// Regression: a key, session key or map address that was not http(s) reached the player as written
// when it was not a closed quoted URI, followed another attribute holding "URI=", or stood in a
// master playlist's header lines.
TEST(HlsTagAddresses, ReachThePlayerOnlyThroughTheProxy) {
  // A line is dropped whole when one of its addresses is refused: in the row with two URI
  // attributes, init.mp4 alone would be accepted, yet the second address removes the line.
  struct Case {
    const char* line;
    const char* want;  // "" when the line is left out
  } cases[] = {
      {"#EXT-X-KEY:METHOD=AES-128,URI=\"file:///etc/passwd\"", ""},
      {"#EXT-X-KEY:METHOD=AES-128,X-URI=\"k.bin\",URI=\"file:///etc/passwd\"", ""},
      {"#EXT-X-KEY:METHOD=AES-128,URI=\"file:///etc/passwd", ""},
      {"#EXT-X-MAP:URI=file:///etc/passwd", ""},
      {"#EXT-X-KEY:METHOD=AES-128, URI=\"file:///etc/passwd\"", ""},
      {"#EXT-X-SESSION-KEY:METHOD=AES-128,URI=\"data:text/plain,x\"", ""},
      {"#EXT-X-MAP:URI=\"init.mp4\",URI=\"file:///etc/passwd\"", ""},
      {"#EXT-X-KEY:METHOD=AES-128,KEYFORMAT=\"a,URI=b\",URI=\"key.bin\",IV=0x1",
       "#EXT-X-KEY:METHOD=AES-128,KEYFORMAT=\"a,URI=b\",URI=\"P[https://cdn.example/a/key.bin]\",IV=0x1"},
      {"#EXT-X-MAP:URI=\"init.mp4\",BYTERANGE=\"1000@0\"",
       "#EXT-X-MAP:URI=\"P[https://cdn.example/a/init.mp4]\",BYTERANGE=\"1000@0\""},
      {"#EXT-X-SESSION-KEY:METHOD=AES-128,URI=\"https://keys.example/k\"",
       "#EXT-X-SESSION-KEY:METHOD=AES-128,URI=\"P[https://keys.example/k]\""},
      {"#EXT-X-KEY:METHOD=NONE", "#EXT-X-KEY:METHOD=NONE"},
      // A tag the player takes no address from keeps what it cannot rewrite.
      {"#EXT-X-UNKNOWN:URI=\"never closed", "#EXT-X-UNKNOWN:URI=\"never closed"},
  };
  const std::string variant_lines = variant("BANDWIDTH=1,RESOLUTION=1280x720", "v.m3u8");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Tests the first character: an empty expectation adds nothing at all, not even a newline, so
    // a left-out line may not leave a blank one behind.
    const std::string want = *c.want ? std::string(c.want) + "\n" : "";
    EXPECT_EQ(rewrite_hls_uris(std::string("#EXTM3U\n") + c.line + "\n#EXTINF:4,\nseg.ts\n", 0, like_the_proxy()),
              "#EXTM3U\n" + want + "#EXTINF:4,\nP[https://cdn.example/a/seg.ts]\n");
    // The same tag line now stands among a master's headers, which takes the other rewrite path;
    // both must treat it alike. The variant added after it is what makes the text a master.
    EXPECT_EQ(rewrite_hls_playlist(std::string("#EXTM3U\n") + c.line + "\n" + variant_lines, 0, std::nullopt, "vp9",
                                   like_the_proxy()),
              "#EXTM3U\n" + want + "#EXT-X-STREAM-INF:BANDWIDTH=1,RESOLUTION=1280x720\nH[https://cdn.example/a/v.m3u8]\n");
  }
}

// Regression: a master whose best variant had a refused address came back without any variant.
TEST(HlsVariantChoice, ChoosesAmongTheAcceptedVariantsAndRenditionsOnly) {
  // The refused 1080p variant is the best one under a cap of 1080, and the refused rendition is
  // the default. Choosing first and checking the address afterwards would therefore lose both.
  std::string master =
      "#EXTM3U\n"
      "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"Main\",DEFAULT=YES,URI=\"file:///audio.m3u8\"\n"
      "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"Other\",URI=\"other.m3u8\"\n" +
      variant("BANDWIDTH=5000000,RESOLUTION=1920x1080,AUDIO=\"a\"", "file:///v1080.m3u8") +
      variant("BANDWIDTH=2500000,RESOLUTION=1280x720,AUDIO=\"a\"", "v720.m3u8") +
      variant("BANDWIDTH=1000000,RESOLUTION=854x480,AUDIO=\"a\"", "v480.m3u8") +
      variant("BANDWIDTH=9000000,RESOLUTION=3840x2160,AUDIO=\"a\"", "v2160.m3u8");
  struct Case {
    uint32_t max;
    const char* served;
  } cases[] = {
      {0, "H[https://cdn.example/a/v2160.m3u8]"},
      {1080, "H[https://cdn.example/a/v720.m3u8]"},  // the best within the cap is refused
      {360, "H[https://cdn.example/a/v480.m3u8]"},   // none within the cap: the lowest accepted
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.max);
    auto out = lines_of(rewrite_hls_playlist(master, c.max, std::nullopt, "vp9", like_the_proxy()));
    // Header, rendition, variant tag and address, so index 1 is the rendition and index 3 the
    // served address.
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[1], "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"Other\",URI=\"H[https://cdn.example/a/other.m3u8]\"")
        << "the default rendition is refused: the next one of the group";
    EXPECT_EQ(out[3], c.served);
  }
  std::string refused = "#EXTM3U\n" + variant("BANDWIDTH=1,RESOLUTION=1280x720", "file:///a.m3u8") +
                        variant("BANDWIDTH=2,RESOLUTION=1280x720", "ftp://cdn.example/b.m3u8");
  // With every variant refused, the header alone remains: no variant tag is left without an
  // address.
  EXPECT_EQ(rewrite_hls_playlist(refused, 0, std::nullopt, "vp9", like_the_proxy()), "#EXTM3U\n");
}

}  // namespace
}  // namespace kelvarin::proxy
