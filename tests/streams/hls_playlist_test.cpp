// Reading the player clients' HLS master playlists into variant and rendition formats.
#include "api/streams/HlsPlaylist.h"

#include "Fixtures.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace kelvarin {
namespace {

std::string labels(const std::vector<StreamFormat>& formats) {
  std::string out;
  for (const auto& f : formats) out += f.quality_label + "=" + f.url + " ";
  return out;
}

TEST(HlsMasterReading, LabelsVariantsByTierAndFrameRate) {
  auto r = read_hls_master(
      "#EXTM3U\r\n"
      "#EXT-X-STREAM-INF:BANDWIDTH=5000000,RESOLUTION=1920x1080,FRAME-RATE=60.000,CODECS=\"avc1.640032\"\r\n"
      "  a.m3u8  \r\n"
      "#EXT-X-STREAM-INF:BANDWIDTH=2000000,RESOLUTION=1280x720,FRAME-RATE=30.000\n"
      "b.m3u8\n"
      "#EXT-X-STREAM-INF:BANDWIDTH=4000000,RESOLUTION=1920x1080,FRAME-RATE=29.970\n"
      "c.m3u8\n"
      "#EXT-X-STREAM-INF:BANDWIDTH=1,RESOLUTION=1080x1920,FRAME-RATE=25\n"
      "portrait.m3u8\n"
      "#EXT-X-STREAM-INF:BANDWIDTH=1,FRAME-RATE=nope\n"
      "nores.m3u8\n"
      "#EXT-X-STREAM-INF:BANDWIDTH=1,RESOLUTION=1920x1080,FRAME-RATE=30\n");  // last line: no address
  EXPECT_EQ(labels(r.variants), "1080p60=a.m3u8 720p=b.m3u8 1080p=c.m3u8 1080p=portrait.m3u8 144p=nores.m3u8 ");
  const StreamFormat& a = r.variants[0];
  EXPECT_EQ(a.mime_type, "application/vnd.apple.mpegurl");
  EXPECT_EQ(a.codecs, "avc1.640032");
  EXPECT_EQ(std::tie(a.width, a.height, a.fps, a.bitrate), std::make_tuple(1920u, 1080u, 60u, 5'000'000ull));
  EXPECT_EQ(r.variants[2].fps, 29u);
  EXPECT_EQ(r.variants[3].height, 1920u);
  EXPECT_EQ(r.variants[4].width, 0u);
  EXPECT_FALSE(a.is_audio || a.is_muxed || a.audio_is_default);
}

TEST(HlsMasterReading, MergesVariantsOfTheSameTierAndFrameRate) {
  auto merged = [](const std::string& first, const std::string& second) {
    return read_hls_master("#EXT-X-STREAM-INF:" + first + "\nfirst\n#EXT-X-STREAM-INF:" + second + "\nsecond\n");
  };
  // An HDR variant gives way to an SDR one; the entry keeps its place and first dimensions.
  auto hdr = merged("BANDWIDTH=9,RESOLUTION=1920x1080,CODECS=\"vp09.02.40.10\"",
                    "BANDWIDTH=5,RESOLUTION=1920x800,CODECS=\"vp09.00.40.08\"");
  ASSERT_EQ(hdr.variants.size(), 1u);
  EXPECT_EQ(hdr.variants[0].url, "second");
  EXPECT_EQ(hdr.variants[0].codecs, "vp09.00.40.08");
  EXPECT_EQ(hdr.variants[0].bitrate, 5u);
  EXPECT_EQ(hdr.variants[0].height, 1080u);

  EXPECT_EQ(merged("BANDWIDTH=5,RESOLUTION=1280x720", "BANDWIDTH=5,RESOLUTION=1280x720").variants[0].url, "first");
  EXPECT_EQ(merged("BANDWIDTH=5,RESOLUTION=1280x720", "BANDWIDTH=6,RESOLUTION=1280x720").variants[0].url, "second");
  EXPECT_EQ(merged("BANDWIDTH=5,RESOLUTION=1280x720", "BANDWIDTH=6,RESOLUTION=1280x720,CODECS=\"av01.0.08M.10\"")
                .variants[0]
                .url,
            "first");
  // The client's own reader does match inside AVERAGE-BANDWIDTH.
  EXPECT_EQ(hls_attr("#EXT-X-STREAM-INF:AVERAGE-BANDWIDTH=800000,BANDWIDTH=1000000", "BANDWIDTH"), "800000");
}

TEST(HlsMasterReading, ListsNamedAudioRenditionsAndTheOriginalLanguage) {
  auto r = read_hls_master(
      "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",LANGUAGE=\"de\",NAME=\"A\",URI=\"x\"\n"
      "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",LANGUAGE=\"en-orig\",URI=\"y?acont%3Doriginal\"\n"
      "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"b\",LANGUAGE=\"fr\",NAME=\"B\"\n"
      "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"b\",LANGUAGE=\"es\",NAME=\"A\"\n"
      "#EXT-X-MEDIA:TYPE=SUBTITLES,NAME=\"Subs\"\n");
  ASSERT_EQ(r.renditions.size(), 2u);
  EXPECT_EQ(r.renditions[0].audio_track_name, "A");
  EXPECT_EQ(r.renditions[0].quality_label, "de");
  EXPECT_EQ(r.renditions[0].mime_type, "audio/hls");
  EXPECT_TRUE(r.renditions[0].url.empty() && r.renditions[0].is_audio);
  EXPECT_EQ(r.renditions[1].audio_track_name, "B");
  // The nameless rendition adds no format but still names the original language.
  EXPECT_EQ(r.original_language, "en");

  auto single = read_hls_master("#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",LANGUAGE=\"ja\",NAME=\"Japanese\"\n");
  EXPECT_EQ(single.original_language, "ja");
  StreamSet set;
  set.audio_formats.resize(3);
  set.muxed_formats.resize(1);
  apply_hls_master(set, single, kSourceIos);
  EXPECT_TRUE(set.audio_formats.empty());  // one rendition is no choice
  EXPECT_TRUE(set.muxed_formats.empty());
  EXPECT_EQ(set.original_audio_language, "ja");
  EXPECT_STREQ(set.source, "ios");
  EXPECT_TRUE(set.is_hls);

  StreamSet answered;
  answered.original_audio_language = "ru";
  apply_hls_master(answered, r, kSourceVisionos);
  EXPECT_EQ(answered.original_audio_language, "ru");
  EXPECT_EQ(answered.audio_formats.size(), 2u);
}

TEST(HlsMasterReading, ReadsTheRecordedYouTubeMaster) {
  auto r = read_hls_master(test::read_fixture("innertube/hls/master-youtube-2023-12.m3u8"));
  ASSERT_FALSE(r.variants.empty());
  for (const auto& v : r.variants) {
    EXPECT_EQ(v.url.rfind("https://manifest.googlevideo.com/", 0), 0u);
    EXPECT_GT(v.bitrate, 0u);
    EXPECT_EQ(v.fps, 25u);
  }
  EXPECT_EQ(r.variants.front().quality_label, "240p");
  // Both audio groups call their rendition "Default": one format, so no audio choice.
  EXPECT_EQ(r.renditions.size(), 1u);

  auto apple = read_hls_master(test::read_fixture("innertube/hls/master-apple-fmp4-average-bandwidth.m3u8"));
  // 960x540 rates as 480; its later ac-3 twin has the larger (AVERAGE-)BANDWIDTH and takes over.
  EXPECT_EQ(labels(apple.variants).substr(0, 22), "480p60=v5/prog_index.m");
  EXPECT_EQ(apple.variants[0].bitrate, 2390686u);  // AVERAGE-BANDWIDTH, as this reader reads it
}

// Regression: every rendition and variant was compared with all those kept before it, so a master of
// 100,000 renditions took a minute; this size took several minutes then and is read in one pass now.
TEST(HlsMasterReading, ReadsAHugeMasterInOnePass) {
  constexpr size_t kCount = 150'000;
  std::string text = "#EXTM3U\n";
  for (size_t i = 0; i < kCount; ++i)
    text += fmt::format("#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"n{}\",URI=\"a{}.m3u8\"\n", i, i);
  text += "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"n7\",URI=\"again.m3u8\"\n";
  for (size_t i = 0; i < kCount; ++i)
    text += fmt::format("#EXT-X-STREAM-INF:BANDWIDTH=1000,RESOLUTION=1280x720,FRAME-RATE={}\nv{}.m3u8\n", i + 1, i);
  text += "#EXT-X-STREAM-INF:BANDWIDTH=2000,RESOLUTION=1280x720,FRAME-RATE=7\nbetter.m3u8\n";

  HlsMasterReading reading = read_hls_master(text);
  ASSERT_EQ(reading.renditions.size(), kCount) << "a repeated name is dropped";
  EXPECT_EQ(reading.renditions[7].audio_track_name, "n7");
  ASSERT_EQ(reading.variants.size(), kCount);
  EXPECT_EQ(reading.variants[6].url, "better.m3u8") << "the same tier and rate again, with more bandwidth";
  EXPECT_EQ(reading.variants[6].quality_label, "720p");
  EXPECT_EQ(reading.variants.back().quality_label, fmt::format("720p{}", kCount));
}

}  // namespace
}  // namespace kelvarin
