// Reading player answers into stream sets: the recorded answers, the field readings and the label,
// codec and quality helpers.
#include "api/streams/PlayerResponse.h"

#include "Fixtures.h"
#include "model/JsonView.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvarin {
namespace {

// Parses a JSON text and the set of its player answer (unwrapping a reel's playerResponse).
struct Parsed {
  // The parser owns the memory that root points into, so it must live as long as root is read.
  // Parsing a second text with it would invalidate root.
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  StreamSet set;
  explicit Parsed(const std::string& json) {
    EXPECT_EQ(parser.parse(json).get(root), simdjson::SUCCESS) << json.substr(0, 200);
    simdjson::dom::element inner;
    // A failed lookup keeps the text's own root, which covers plain answers and roots that aren't
    // objects, such as [1,2]. Afterwards root is the answer the reader saw, so tests can walk it
    // too.
    if (!root["playerResponse"].get(inner)) root = inner;
    set = parse_player_response(root);
  }
};

// Counts the entries the reader should keep straight from the JSON, without using its code. A
// missing list gives 0, and an entry without a MIME type counts as video. For "formats" the audio
// flag makes no difference.
size_t count_with_url(simdjson::dom::element root, const char* list, bool audio) {
  size_t n = 0;
  simdjson::dom::array arr;
  if (root.at_pointer(std::string("/streamingData/") + list).get(arr)) return 0;
  for (auto f : arr) {
    std::string_view url, mime;
    if (f["url"].get(url)) continue;
    if (f["mimeType"].get(mime)) mime = "";
    if (std::string(list) == "formats" || mime.starts_with("audio") == audio) ++n;
  }
  return n;
}

TEST(PlayerResponseFixtures, EveryRecordedAnswerKeepsTheSetsInvariants) {
  auto files = test::fixture_files("innertube/player");
  // An empty or misplaced fixture directory would let the loop below pass without checking a
  // thing.
  ASSERT_GE(files.size(), 8u);
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    Parsed p(test::read_fixture("innertube/player/" + file.filename().string()));
    const StreamSet& s = p.set;
    EXPECT_EQ(s.video_formats.size(), count_with_url(p.root, "adaptiveFormats", false));
    EXPECT_EQ(s.audio_formats.size(), count_with_url(p.root, "adaptiveFormats", true));
    EXPECT_EQ(s.muxed_formats.size(), count_with_url(p.root, "formats", false));
    for (const auto& f : s.audio_formats) EXPECT_TRUE(f.is_audio && !f.is_muxed && !f.url.empty());
    for (const auto& f : s.video_formats) EXPECT_TRUE(!f.is_audio && !f.is_muxed && !f.url.empty());
    for (const auto& f : s.muxed_formats) EXPECT_TRUE(f.is_muxed && !f.url.empty());
    // Tuples compare from left to right: height decides first, then frame rate, then bitrate.
    // Starting at 1 lets empty and single-entry lists pass without a special case.
    for (size_t i = 1; i < s.video_formats.size(); ++i) {
      const auto &a = s.video_formats[i - 1], &b = s.video_formats[i];
      EXPECT_TRUE(std::tie(a.height, a.fps, a.bitrate) >= std::tie(b.height, b.fps, b.bitrate));
    }
    for (size_t i = 1; i < s.audio_formats.size(); ++i)
      EXPECT_GE(s.audio_formats[i - 1].bitrate, s.audio_formats[i].bitrate);
    for (const auto& c : s.caption_tracks) {
      // Caption addresses are rewritten to ask for WebVTT, and an srv3 request already in them has
      // to be gone, or the address would name two formats.
      EXPECT_TRUE(c.url.ends_with("&fmt=vtt")) << c.url;
      EXPECT_EQ(c.url.find("&fmt=srv3"), std::string::npos);
    }
    if (s.default_caption_index) {
      EXPECT_LT(*s.default_caption_index, s.caption_tracks.size());
    }
    // Reading an answer sets neither field, even when it holds a playlist address; on the HLS path
    // apply_hls_master fills them in.
    EXPECT_STREQ(s.source, "");
    EXPECT_FALSE(s.is_hls);
  }
}

// The expected counts are those of the kept formats, not of the listed ones: the ciphered web
// answer ends with 0 of each kind, while its length, views and storyboard are still read.
TEST(PlayerResponseFixtures, ReadsTheRecordedDetails) {
  struct Case {
    const char* file;
    const char* id;
    uint64_t length;
    std::optional<uint64_t> views;
    bool live, hls;
    size_t video, audio, muxed, captions;
    std::optional<std::string> original;
    std::optional<size_t> default_caption;
    uint32_t storyboard_frames;  // 0: none
  } cases[] = {
      {"player-visionos-cclicensed-2026-06.json", "M4gD1WSo5mA", 721, 12916, false, true, 5, 3, 0, 2, std::nullopt, 0,
       146},
      {"player-ios-cclicensed-2024-11.json", "M4gD1WSo5mA", 721, 11535, false, true, 4, 4, 0, 2, std::nullopt, 0, 146},
      {"player-android-reel-cclicensed-2026-06.json", "M4gD1WSo5mA", 721, 12916, false, false, 0, 0, 1, 2, std::nullopt,
       0, 146},
      {"player-visionos-live-2026-06.json", "X4VbdwhkE10", 0, 754262, true, true, 12, 2, 0, 0, std::nullopt,
       std::nullopt, 0},
      {"player-visionos-unplayable-2026-06.json", "it3OtbTxQk0", 145, 46409, false, false, 0, 0, 0, 0, std::nullopt,
       std::nullopt, 0},
      {"player-web-ciphered-2024-10.json", "iuevw6218F0", 283, 14324584, false, false, 0, 0, 0, 0, std::nullopt,
       std::nullopt, 143},
      // Cipher-less audio objects without url still tell the original language (ru.4).
      {"player-web-sabr-only-2025-11-10.json", "9Umm2MAKsMc", 3537, 31834, false, false, 0, 0, 1, 1, "ru", 0, 355},
      {"player-tv-embedded-2024-07.json", "rwcfPqbAx-0", 10, 238304, false, false, 3, 5, 1, 0, std::nullopt,
       std::nullopt, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Parsed p(test::read_fixture(std::string("innertube/player/") + c.file));
    const StreamSet& s = p.set;
    EXPECT_EQ(s.video_id, c.id);
    EXPECT_FALSE(s.title.empty());
    EXPECT_EQ(s.length_seconds, c.length);
    EXPECT_EQ(s.view_count, c.views);
    EXPECT_EQ(s.is_live, c.live);
    EXPECT_EQ(s.hls_manifest_url.has_value(), c.hls);
    EXPECT_EQ(s.video_formats.size(), c.video);
    EXPECT_EQ(s.audio_formats.size(), c.audio);
    EXPECT_EQ(s.muxed_formats.size(), c.muxed);
    EXPECT_EQ(s.caption_tracks.size(), c.captions);
    EXPECT_EQ(s.original_audio_language, c.original);
    EXPECT_EQ(s.default_caption_index, c.default_caption);
    EXPECT_EQ(s.storyboard ? s.storyboard->frame_count : 0u, c.storyboard_frames);
  }
}

TEST(PlayerResponseFixtures, ReadsFormatsCaptionsAndStoryboardOfTheVisionOsAnswer) {
  Parsed p(test::read_fixture("innertube/player/player-visionos-cclicensed-2026-06.json"));
  const StreamSet& s = p.set;
  ASSERT_EQ(s.caption_tracks.size(), 2u);
  EXPECT_EQ(s.caption_tracks[0].language, "en");
  EXPECT_EQ(s.caption_tracks[0].name, "English");
  EXPECT_FALSE(s.caption_tracks[0].is_auto);
  EXPECT_EQ(s.caption_tracks[1].name, "English (auto-generated)");
  EXPECT_TRUE(s.caption_tracks[1].is_auto);
  ASSERT_TRUE(s.storyboard);
  EXPECT_EQ(s.storyboard->url_template.rfind("https://i.ytimg.com/sb/M4gD1WSo5mA/storyboard3_L2/M$M.jpg?", 0), 0u);
  EXPECT_TRUE(s.storyboard->url_template.ends_with("&sigh=rs$AOn4CLDRZamAWNi5n-lx-iRhgpvTK8KR9g"));
  // A sheet holds 5 * 5 = 25 frames, so the 146 frames of this storyboard need six sheets. At 5000
  // ms a frame they span 730 seconds, just over the video's 721.
  EXPECT_EQ(std::tie(s.storyboard->frame_width, s.storyboard->frame_height, s.storyboard->columns, s.storyboard->rows,
                     s.storyboard->interval_ms),
            std::make_tuple(160u, 90u, 5u, 5u, 5000u));
  ASSERT_FALSE(s.video_formats.empty());
  const StreamFormat& best = s.video_formats.front();
  EXPECT_GT(best.height, 0u);
  EXPECT_FALSE(best.codecs.empty());
  EXPECT_EQ(best.codecs.find('"'), std::string::npos);
  EXPECT_EQ(best.mime_type.find(';'), std::string::npos);
  EXPECT_TRUE(best.content_length.has_value());
}

struct Synthetic : Parsed {
  explicit Synthetic(const std::string& json) : Parsed(json) {}
};

TEST(PlayerResponse, ReadsDetailsLeniently) {
  Synthetic empty("{}");
  EXPECT_EQ(empty.set.video_id, "");
  EXPECT_EQ(empty.set.length_seconds, 0u);
  EXPECT_EQ(empty.set.view_count, std::nullopt);
  EXPECT_FALSE(empty.set.hls_manifest_url);
  EXPECT_TRUE(empty.set.video_formats.empty() && empty.set.audio_formats.empty() && empty.set.muxed_formats.empty());
  EXPECT_FALSE(Synthetic("[1,2]").set.storyboard);

  // The numbers must come as strings of digits, with a leading plus allowed: "+12" gives 12, while
  // "-1", a leading space and the bare JSON number 30 are refused. 18446744073709551616 is 2 to
  // the power of 64, one more than uint64_t holds, and is refused rather than wrapped. A refused
  // length becomes 0 and a refused view count no value, so a count of "0" stays distinct from a
  // missing one.
  struct Case {
    const char* details;
    uint64_t length;
    std::optional<uint64_t> views;
  } cases[] = {
      {R"({"lengthSeconds":"abc","viewCount":"+12"})", 0, 12},
      {R"({"lengthSeconds":"+30","viewCount":"-1"})", 30, std::nullopt},
      {R"({"lengthSeconds":30,"viewCount":"0"})", 0, 0},
      {R"({"lengthSeconds":"18446744073709551616","viewCount":" 5"})", 0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.details);
    Synthetic p(std::string(R"({"videoDetails":)") + c.details + "}");
    EXPECT_EQ(p.set.length_seconds, c.length);
    EXPECT_EQ(p.set.view_count, c.views);
  }
  EXPECT_FALSE(Synthetic(R"({"videoDetails":"x","streamingData":{"hlsManifestUrl":5}})").set.hls_manifest_url);
}

TEST(PlayerResponse, ReadsFormatObjects) {
  Synthetic p(R"({"streamingData":{
    "adaptiveFormats":[
      {"url":"https://a","mimeType":"audio/webm; codecs=\"opus\"","bitrate":64000,"itag":251,
       "audioTrack":{"displayName":"English","audioIsDefault":false},"contentLength":"123"},
      {"signatureCipher":"s=x&url=y","mimeType":"audio/mp4"},
      {"url":"https://b","mimeType":"audio/mp4","bitrate":128000,"contentLength":"12x"},
      {"url":"https://v30","mimeType":"video/mp4","height":1080,"fps":30,"bitrate":9000000,"width":1920.5},
      {"url":"https://v60","mimeType":"video/mp4","height":1080,"fps":60,"bitrate":100,"itag":-3},
      {"url":"https://same1","mimeType":"video/mp4","height":720,"fps":30,"bitrate":5},
      {"url":"https://same2","mimeType":"video/mp4","height":720,"fps":30,"bitrate":5}],
    "formats":[{"url":"https://m","mimeType":"video/mp4; codecs=\"avc1.42001E, mp4a.40.2\""}]}})");
  const StreamSet& s = p.set;
  ASSERT_EQ(s.audio_formats.size(), 2u);
  EXPECT_EQ(s.audio_formats[0].url, "https://b");  // 128 kbit/s first
  const StreamFormat& opus = s.audio_formats[1];
  EXPECT_EQ(opus.mime_type, "audio/webm");
  EXPECT_EQ(opus.codecs, "opus");
  EXPECT_TRUE(opus.is_audio);
  EXPECT_EQ(opus.itag, 251u);
  EXPECT_EQ(opus.audio_track_name, "English");
  EXPECT_FALSE(opus.audio_is_default);
  EXPECT_EQ(opus.content_length, 123u);
  // Its entry has no audioTrack at all, and a format with nothing said about its track counts as
  // default.
  EXPECT_TRUE(s.audio_formats[0].audio_is_default);
  EXPECT_EQ(s.audio_formats[0].codecs, "");
  EXPECT_EQ(s.audio_formats[0].content_length, std::nullopt);

  std::vector<std::string> order;
  for (const auto& f : s.video_formats) order.push_back(f.url);
  // At height 1080 the frame rate outranks the bitrate, so 60 fps with bitrate 100 comes before 30
  // fps with 9,000,000. The last two are equal in height, rate and bitrate and keep their input
  // order.
  EXPECT_EQ(order, (std::vector<std::string>{"https://v60", "https://v30", "https://same1", "https://same2"}));
  EXPECT_EQ(s.video_formats[1].width, 0u);  // a fraction is no integer
  EXPECT_EQ(s.video_formats[0].itag, 0u);   // nor is a negative number
  ASSERT_EQ(s.muxed_formats.size(), 1u);
  EXPECT_TRUE(s.muxed_formats[0].is_muxed);
  EXPECT_EQ(s.muxed_formats[0].codecs, "avc1.42001E, mp4a.40.2");
}

TEST(PlayerResponse, InfersTheOriginalAudioLanguage) {
  // These formats have no url, so none of them reaches the format lists, yet their track ids still
  // take part in finding the language.
  auto audio = [](const std::string& id, bool is_default, const std::string& extra = "") {
    return R"({"mimeType":"audio/mp4","audioTrack":{"id":")" + id + R"(","audioIsDefault":)" +
           (is_default ? "true" : "false") + "}" + extra + "}";
  };
  auto with = [](const std::string& formats, const std::string& tracks = "[]") {
    return R"({"streamingData":{"adaptiveFormats":[)" + formats +
           R"(]},"captions":{"playerCaptionsTracklistRenderer":{"audioTracks":)" + tracks + "}}}";
  };
  // A .4 id wins over audioIsDefault whatever the order, so de.3 with en.4 gives en. Without one,
  // a default track counts unless it is auto-dubbed. In the separate track list fr.4 gives fr and
  // a lone it.2 gives it, but two entries without .4 are ambiguous and give nothing.
  struct Case {
    const char* name;
    std::string json;
    std::optional<std::string> want;
  } cases[] = {
      {"original after default", with(audio("de.3", true) + "," + audio("en.4", false)), "en"},
      {"original before default", with(audio("en.4", false) + "," + audio("de.3", true)), "en"},
      {"default, not dubbed", with(audio("de.3", true)), "de"},
      {"auto-dubbed default is no fallback",
       with(R"({"mimeType":"audio/mp4","audioTrack":{"id":"de.3","audioIsDefault":true,"isAutoDubbed":true}})"),
       std::nullopt},
      {"not default: the track list decides", with(audio("de.3", false), R"([{"audioTrackId":"fr.4"}])"), "fr"},
      {"-orig is cut", with(audio("en-orig.4", false)), "en"},
      {"placeholder gives nothing", with(audio("und.4", false)), std::nullopt},
      {"xtags language", with(R"({"mimeType":"audio/mp4","xtags":"acont=original:lang=pt-BR"})"), "pt-BR"},
      {"display name says original",
       with(R"j({"mimeType":"audio/mp4","audioTrack":{"id":"ja.2","displayName":"日本語 (オリジナル)"}})j"), "ja"},
      {"single listed track", with("", R"([{"audioTrackId":"it.2"}])"), "it"},
      {"two listed tracks without .4", with("", R"([{"audioTrackId":"it.2"},{"audioTrackId":"es.2"}])"), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Synthetic(c.json).set.original_audio_language, c.want);
  }
}

TEST(PlayerResponse, ChoosesTheDefaultCaptionTrack) {
  // The first track asks for srv3 in the middle of its address, the second has no name, and the
  // third has no address. The default index decides when no audio track has a .4 id.
  auto answer = [](const std::string& tracks, int default_index = 0) {
    return R"({"captions":{"playerCaptionsTracklistRenderer":{"captionTracks":[
      {"baseUrl":"https://c/x?a=1&fmt=srv3&b=2","languageCode":"de","name":{"simpleText":"Deutsch"}},
      {"baseUrl":"https://c/y","languageCode":"en","kind":"asr"}, {"languageCode":"no-url"}],
      "defaultAudioTrackIndex":)" +
           std::to_string(default_index) + R"(,"audioTracks":)" + tracks + "}}}";
  };
  struct Case {
    const char* name;
    std::string json;
    std::optional<size_t> want;
  } cases[] = {
      {"the .4 track's", answer(R"([{"audioTrackId":"de.3","defaultCaptionTrackIndex":0},
                                   {"audioTrackId":"en.4","defaultCaptionTrackIndex":1}])"),
       1},
      {"at the default index", answer(R"([{"defaultCaptionTrackIndex":0},{"defaultCaptionTrackIndex":1}])", 1), 1},
      {"index out of range", answer(R"([{"audioTrackId":"en.4","defaultCaptionTrackIndex":2}])"), std::nullopt},
      {"no track list", answer("5"), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Synthetic p(c.json);
    // The track without baseUrl is dropped, leaving indexes 0 and 1. That is why a
    // defaultCaptionTrackIndex of 2 gives no default: the range is that of the kept tracks,
    // although the JSON lists three.
    ASSERT_EQ(p.set.caption_tracks.size(), 2u);
    EXPECT_EQ(p.set.default_caption_index, c.want);
  }
  Synthetic p(answer("[]"));
  // The srv3 parameter is cut from the middle with b=2 left intact, and the vtt one goes to the
  // end.
  EXPECT_EQ(p.set.caption_tracks[0].url, "https://c/x?a=1&b=2&fmt=vtt");
  EXPECT_EQ(p.set.caption_tracks[0].name, "Deutsch");
  EXPECT_TRUE(p.set.caption_tracks[1].is_auto);
  EXPECT_EQ(p.set.caption_tracks[1].name, "");
}

TEST(PlayerResponse, ReadsTheStoryboardsLastLevel) {
  auto with = [](const std::string& spec) {
    return R"({"storyboards":{"playerStoryboardSpecRenderer":{"spec":")" + spec + R"("}}})";
  };
  // The text is split at |: the address comes first, then the levels, whose fields are split at #.
  // The last level has index 2, which replaces $L; its name M$M replaces $N, and its last field s2
  // is appended as sigh. Its third field gives the 25 frames and its sixth the 4000 ms.
  Synthetic three(
      with("https://i/sb/$L/$N.jpg?x=1|48#27#100#10#10#0#default#s0|80#45#50#10#10#2000#M$M#s1|"
           "160#90#25#5#5#4000#M$M#s2"));
  ASSERT_TRUE(three.set.storyboard);
  EXPECT_EQ(three.set.storyboard->url_template, "https://i/sb/2/M$M.jpg?x=1&sigh=s2");
  EXPECT_EQ(three.set.storyboard->frame_count, 25u);
  EXPECT_EQ(three.set.storyboard->interval_ms, 4000u);
  // A frame count that isn't a number, a level with seven fields in place of eight and an address
  // without levels each give no storyboard, instead of one with made-up values.
  EXPECT_FALSE(Synthetic(with("https://i/$L|160#90#many#5#5#4000#M$M#s")).set.storyboard);
  EXPECT_FALSE(Synthetic(with("https://i/$L|160#90#25#5#5#4000#M$M")).set.storyboard);
  EXPECT_FALSE(Synthetic(with("https://i/$L")).set.storyboard);
}

TEST(StreamLabels, QualityTiersCodecsAndAudioLabels) {
  // 2560x1080 rates as 1440 and 1920x800 as 1080, the heights of 16:9 frames with those widths,
  // and portrait 1080x1920 rates like its landscape twin. With height alone the nearest tier wins:
  // 800 is 80 from 720 but 280 from 1080. 192 lies 48 from both 144 and 240 and goes to the lower
  // one.
  struct Tier {
    uint32_t w, h, tier;
  } tiers[] = {{1920, 1080, 1080}, {1080, 1920, 1080}, {0, 800, 720}, {0, 192, 144},      {2560, 1080, 1440},
               {1920, 800, 1080},  {426, 240, 240},    {0, 0, 144},   {7680, 4320, 4320}, {0, 100000, 4320}};
  for (const auto& t : tiers) {
    SCOPED_TRACE(testing::Message() << t.w << "x" << t.h);
    EXPECT_EQ(nearest_quality_tier(t.w, t.h), t.tier);
  }
  // One HDR entry in a comma-separated list is enough. For av01 the bit depth in the fourth field
  // counts, so av01.10, with its 10 in the second field, is not HDR. Letter case and leading
  // spaces make no difference.
  EXPECT_TRUE(is_hdr_codecs("avc1.640028,av01.0.13M.10"));
  EXPECT_TRUE(is_hdr_codecs("VP9.2"));
  EXPECT_TRUE(is_hdr_codecs(" vp09.02.51.10.01.09.16.09.00"));
  EXPECT_FALSE(is_hdr_codecs("av01.0.08M.08"));
  EXPECT_FALSE(is_hdr_codecs("vp09.00.51.08,mp4a.40.2"));
  EXPECT_FALSE(is_hdr_codecs("av01.10"));

  for (const char* name : {"English (Original)", "Türkçe (orijinal)", "x (orig)", "Русский оригинал", "中文 原声",
                           "日本語 オリジナル", "한국어 원본", "العربية الأصلية", "ORIGINAL"})
    EXPECT_TRUE(is_original_audio_label(name)) << name;
  EXPECT_FALSE(is_original_audio_label("English (dubbed)"));

  // Outer blanks are removed and -orig is cut as often as it ends the text, here twice. When
  // nothing is left, as with -orig alone, there is no label; a region such as -BR stays.
  EXPECT_EQ(audio_track_label("  en-orig-orig \t"), "en");
  EXPECT_EQ(audio_track_label("pt-BR"), "pt-BR");
  EXPECT_EQ(audio_track_label("UND"), std::nullopt);
  EXPECT_EQ(audio_track_label("-orig"), std::nullopt);
  EXPECT_EQ(audio_track_label(""), std::nullopt);
}

TEST(StreamSet, SortsFormatsStablyIntoTheCanonicalOrder) {
  StreamSet s;
  auto v = [](const char* url, uint32_t h, uint32_t fps, uint64_t br) {
    StreamFormat f;
    f.url = url;
    f.height = h;
    f.fps = fps;
    f.bitrate = br;
    return f;
  };
  s.video_formats = {v("a", 720, 30, 1), v("b", 1080, 30, 9), v("c", 1080, 60, 1), v("d", 1080, 30, 9),
                     v("e", 1080, 30, 10)};
  s.audio_formats = {v("lo", 0, 0, 64'000), v("hi", 0, 0, 128'000), v("lo2", 0, 0, 64'000)};
  sort_stream_formats(s);
  std::string order;
  for (const auto& f : s.video_formats) order += f.url;
  // c leads with 60 fps despite its low bitrate; e follows with bitrate 10; b and d tie at 9 and
  // keep their input order; a is last at height 720. An unstable sort could swap b and d.
  EXPECT_EQ(order, "cebda");
  order.clear();
  for (const auto& f : s.audio_formats) order += f.url + ",";
  EXPECT_EQ(order, "hi,lo,lo2,");
}

}  // namespace
}  // namespace kelvarin
