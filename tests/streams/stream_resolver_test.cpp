// Stream resolution over stand-in backends: the order of the backends per setting, how their
// results and errors combine, the signed-in yt-dlp retry, the cache, the per-video locks and the
// prefetches' own few threads.
#include "api/streams/StreamResolver.h"

#include "core/Worker.h"
#include "settings/SettingsHolder.h"

#include "TempDir.h"
#include "settings/Settings.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;

// StreamSet keeps the source as a plain pointer, so pass a string literal or other text that
// outlives the set. Without formats the result is still a success, which lets tests show where the
// resolver asks for more than that.
StreamSet set_named(const char* source, bool with_formats = true) {
  StreamSet s;
  s.source = source;
  s.title = source;
  if (with_formats) s.video_formats.push_back(StreamFormat{.url = std::string("https://v/") + source});
  return s;
}

// Gives the resolver backends that write their name to m_calls and then run a function member. A
// test sets those members to choose each backend's outcome, then compares which backends were
// called and in what order.
class ResolverTest : public ::testing::Test {
 protected:
  // Makes m_holder the process-wide settings for the duration of the test, which is what lets one
  // test set them against a resolver's own.
  ResolverTest() : m_scope(m_holder) {}

  // Takes effect on a resolver that already exists: the setting is looked up for each resolution,
  // so the tests switch modes on the one m_resolver.
  void mode(const std::string& backend) {
    EXPECT_TRUE(m_holder.update([&](Settings& s) { s.stream_backend = backend; }));
  }

  StreamBackends backends() {
    StreamBackends b;
    // Holds fn by reference, so assigning m_visionos and the others later changes what an existing
    // resolver calls. The function passed in must therefore be a member of the fixture, not a
    // temporary.
    auto wrap = [this](const char* name, std::function<Result<StreamSet>()>& fn) {
      return [this, name, &fn](const std::string&) -> Result<StreamSet> {
        // Recorded before the function runs, so a backend that fails or throws still shows up in
        // m_calls.
        record(name);
        return fn();
      };
    };
    b.visionos = wrap("visionos", m_visionos);
    b.ios = wrap("ios", m_ios);
    b.android_vr = wrap("android_vr", m_android_vr);
    b.ytdlp = [this](const std::string&, const std::optional<fs::path>& cookies) -> Result<StreamSet> {
      // The two ways of calling yt-dlp get different names, which makes the signed-in retry
      // visible in the list of calls.
      record(cookies ? "ytdlp+cookies" : "ytdlp");
      if (cookies) {
        // The file has to be looked for during the call, because the resolver deletes it once the
        // run is over.
        m_cookie_seen = fs::exists(*cookies);
        return m_ytdlp_signed_in();
      }
      return m_ytdlp();
    };
    // nullopt means that there is no session to take cookies from, and the signed-in retry is then
    // skipped.
    b.write_cookie_file = [this]() -> std::optional<fs::path> {
      if (!m_session) return std::nullopt;
      return m_dir.write("cookies.txt", "# Netscape HTTP Cookie File\n");
    };
    b.device_signed_in = [this] { return m_device; };
    b.log = [this](std::string_view line) {
      std::lock_guard lock(m_mutex);
      m_log.emplace_back(line);
    };
    return b;
  }

  // The lock is needed because auto mode calls yt-dlp and Android VR at the same time, and
  // prefetches call from threads of their own.
  void record(const char* name) {
    std::lock_guard lock(m_mutex);
    m_calls.emplace_back(name);
  }
  std::vector<std::string> calls() {
    std::lock_guard lock(m_mutex);
    return m_calls;
  }
  // Puts a space after each name, the last one included, so the expected texts end in a space: two
  // calls give "visionos ios ".
  std::string calls_text() {
    std::string out;
    for (const auto& c : calls()) out += c + " ";
    return out;
  }

  SettingsHolder m_holder{Settings{}};
  ScopedSettingsHolder m_scope;
  test::TempDir m_dir;
  ManualClock m_clock;
  // By default the four plain backends fail, each with a text of its own, so a joined error shows
  // which ones were asked and in what order. Only the signed-in yt-dlp succeeds unless a test says
  // otherwise.
  std::function<Result<StreamSet>()> m_visionos = [] { return Result<StreamSet>(Error("vis err")); };
  std::function<Result<StreamSet>()> m_ios = [] { return Result<StreamSet>(Error("ios err")); };
  std::function<Result<StreamSet>()> m_android_vr = [] { return Result<StreamSet>(Error("vr err")); };
  std::function<Result<StreamSet>()> m_ytdlp = [] { return Result<StreamSet>(Error("ytdlp err")); };
  std::function<Result<StreamSet>()> m_ytdlp_signed_in = [] { return Result<StreamSet>(set_named("yt-dlp")); };
  // m_session and m_device are read at the time of the call, so a test may change them between two
  // resolutions.
  bool m_session = false;
  bool m_device = false;
  bool m_cookie_seen = false;
  std::mutex m_mutex;
  std::vector<std::string> m_calls;
  std::vector<std::string> m_log;
  // Must stay the last member. It is built from the holder and the clock above, and it is
  // destroyed first: its destructor waits for running prefetches, which still use the functions,
  // the mutex and the lists.
  StreamResolver m_resolver{backends(), m_holder, m_clock};
};

const std::string kId = "dQw4w9WgXcQ";

// "visionos" and "innertube" use the same chain, "android_vr" moves its own client to the front,
// and "ytdlp" has no fallback. The errors are joined with line breaks in the order of the calls.
TEST_F(ResolverTest, ChainModesTryBackendsInOrderAndJoinTheirErrors) {
  struct Case {
    const char* mode;
    const char* calls;
    const char* error;
  } cases[] = {
      {"visionos", "visionos ios android_vr ", "vis err\nios err\nvr err"},
      {"innertube", "visionos ios android_vr ", "vis err\nios err\nvr err"},
      {"android_vr", "android_vr visionos ios ", "vr err\nvis err\nios err"},
      {"ytdlp", "ytdlp ", "ytdlp err"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    mode(c.mode);
    // No clear() is needed between the cases, because failures aren't cached.
    m_calls.clear();
    auto r = m_resolver.resolve(kId);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().to_string(), c.error);
    EXPECT_EQ(calls_text(), c.calls);
  }
}

// Each case gives the resolver one mode and the process-wide settings another. The two lead to
// different calls, so the list shows which settings were read.
TEST_F(ResolverTest, TheBackendsFollowTheSettingsTheResolverWasGivenNotTheProcessWideOnes) {
  struct Case {
    const char* own;
    const char* process_wide;
    const char* calls;
  } cases[] = {
      {"visionos", "ytdlp", "visionos ios android_vr "},
      {"android_vr", "visionos", "android_vr visionos ios "},
      {"ytdlp", "android_vr", "ytdlp "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.own);
    Settings own_settings;
    own_settings.stream_backend = c.own;
    SettingsHolder own(own_settings);
    mode(c.process_wide);
    // Shares the fixture's backends, so its calls end up in the same m_calls as those of
    // m_resolver.
    StreamResolver resolver(backends(), own, m_clock);
    m_calls.clear();
    EXPECT_FALSE(resolver.resolve(kId).ok());
    EXPECT_EQ(calls_text(), c.calls);
  }
}

TEST_F(ResolverTest, AndroidVrModeNeedsPlayableFormatsOtherModesTakeTheSetAsItIs) {
  // A successful answer with a combined format but no separate video or audio formats.
  m_android_vr = [] {
    StreamSet muxed_only = set_named("innertube", false);
    muxed_only.muxed_formats.push_back(StreamFormat{.url = "https://m/18", .is_muxed = true});
    return Result<StreamSet>(muxed_only);
  };
  mode("android_vr");
  auto strict = m_resolver.resolve(kId);
  ASSERT_FALSE(strict.ok());
  // The refused set turns into an error line of its own, and the chain goes on to visionOS and
  // iOS.
  EXPECT_EQ(strict.error().to_string(), "Android VR returned no playable formats\nvis err\nios err");

  // The first attempt cached nothing, so this one asks the backends again. visionOS and iOS fail
  // by default, and the same set is then accepted.
  mode("innertube");
  auto loose = m_resolver.resolve(kId);
  ASSERT_TRUE(loose.ok());
  EXPECT_STREQ(loose->source, "innertube");
}

// visionOS and iOS are asked first. When both fail, yt-dlp and Android VR run side by side and a
// playable set from either is enough. An empty mode and "Auto" behave like "auto".
TEST_F(ResolverTest, AutoModeRacesYtdlpAgainstAndroidVr) {
  StreamSet with_extras = set_named("innertube");
  with_extras.storyboard = Storyboard{.url_template = "vr-sb"};
  with_extras.caption_tracks.push_back(CaptionTrack{.language = "en", .url = "vr-cap"});
  // A success with nothing to play. It loses against the failed yt-dlp but adds no line to the
  // error, which then ends at "yt-dlp: y".
  StreamSet bare_vr = set_named("innertube", false);
  struct Case {
    const char* name;
    const char* mode;
    // The third case throws from the Android VR function. The exception stays inside the resolver
    // and becomes an ordinary error text.
    std::function<Result<StreamSet>()> ytdlp, vr;
    const char* error;  // nullptr: success
    const char* source;
  } cases[] = {
      {"yt-dlp fails, Android VR has nothing", "auto", [] { return Result<StreamSet>(Error("y")); },
       [bare_vr] { return Result<StreamSet>(bare_vr); }, "vis err\nios err\nyt-dlp: y", nullptr},
      {"both fail", "", [] { return Result<StreamSet>(Error("y")); }, [] { return Result<StreamSet>(Error("a")); },
       "vis err\nios err\nyt-dlp: y\nInnertube: a", nullptr},
      {"Android VR panics", "Auto", [] { return Result<StreamSet>(Error("y")); },
       []() -> Result<StreamSet> { throw std::runtime_error("boom"); },
       "vis err\nios err\nyt-dlp: y\nInnertube: innertube thread panicked", nullptr},
      {"yt-dlp fails, Android VR plays", "auto", [] { return Result<StreamSet>(Error("y")); },
       [with_extras] { return Result<StreamSet>(with_extras); }, nullptr, "innertube"},
      {"Android VR fails, yt-dlp plays", "auto", [] { return Result<StreamSet>(set_named("yt-dlp")); },
       [] { return Result<StreamSet>(Error("a")); }, nullptr, "yt-dlp"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    mode(c.mode);
    m_calls.clear();
    m_ytdlp = c.ytdlp;
    m_android_vr = c.vr;
    auto r = m_resolver.resolve(kId);
    EXPECT_EQ(r.ok(), c.error == nullptr);
    if (!r.ok()) {
      EXPECT_EQ(r.error().to_string(), c.error);
    } else {
      EXPECT_STREQ(r->source, c.source);
      // A success is cached, and without this the next case would be answered without a single
      // call.
      m_resolver.clear();
    }
    auto got = calls();
    // Both racers have been called by the time resolve() returns, whichever one wins. Their order
    // is left to the threads, so only the first two names are compared by position.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], "visionos");
    EXPECT_EQ(got[1], "ios");
  }
}

// No mode is set here, so the default settings lead to auto mode. yt-dlp's set wins the race, and
// Android VR's fills in the extras around it.
TEST_F(ResolverTest, AutoModeCompletesTheYtdlpSetFromAndroidVr) {
  StreamSet vr = set_named("innertube");
  vr.storyboard = Storyboard{.url_template = "vr-sb"};
  vr.caption_tracks.push_back(CaptionTrack{.language = "en", .url = "vr-cap"});
  // Captures a copy, so later changes to vr reach the backend only when the function is assigned
  // again, as happens further down.
  m_android_vr = [vr] { return Result<StreamSet>(vr); };
  StreamSet y = set_named("yt-dlp");
  y.caption_tracks.push_back(CaptionTrack{.language = "de", .url = "y-cap"});
  m_ytdlp = [y] { return Result<StreamSet>(y); };
  auto r = m_resolver.resolve(kId);
  ASSERT_TRUE(r.ok());
  EXPECT_STREQ(r->source, "yt-dlp");
  EXPECT_EQ(r->video_formats[0].url, "https://v/yt-dlp");
  ASSERT_TRUE(r->storyboard);
  EXPECT_EQ(r->storyboard->url_template, "vr-sb");
  // One track, not two: Android VR's captions replace those of yt-dlp instead of being added to
  // them.
  ASSERT_EQ(r->caption_tracks.size(), 1u);
  EXPECT_EQ(r->caption_tracks[0].url, "vr-cap");

  m_resolver.clear();
  y.storyboard = Storyboard{.url_template = "y-sb"};
  m_ytdlp = [y] { return Result<StreamSet>(y); };
  // The reverse case. yt-dlp now has a storyboard of its own, which wins over Android VR's, and an
  // empty caption list from Android VR leaves yt-dlp's captions in place.
  vr.caption_tracks.clear();
  m_android_vr = [vr] { return Result<StreamSet>(vr); };
  auto kept = m_resolver.resolve(kId);
  ASSERT_TRUE(kept.ok());
  EXPECT_EQ(kept->storyboard->url_template, "y-sb");
  EXPECT_EQ(kept->caption_tracks[0].url, "y-cap");
}

// The race starts only after both HLS clients have failed, so neither yt-dlp nor Android VR
// appears in the calls here.
TEST_F(ResolverTest, AutoModeStopsAtTheFirstHlsClientThatPlays) {
  m_visionos = [] { return Result<StreamSet>(set_named("visionos")); };
  auto a = m_resolver.resolve(kId);
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(calls_text(), "visionos ");
  m_resolver.clear();
  m_calls.clear();
  m_visionos = [] { return Result<StreamSet>(Error("vis err")); };
  m_ios = [] { return Result<StreamSet>(set_named("ios")); };
  auto b = m_resolver.resolve(kId);
  ASSERT_TRUE(b.ok());
  EXPECT_STREQ(b->source, "ios");
  EXPECT_EQ(calls_text(), "visionos ios ");
}

// The built-in download took the playback set, which the first clients asked (visionOS, iOS) give as
// HLS, with neither a combined nor an audio stream to save: a download asks the backends of direct
// addresses in the setting's order when the resolved set is HLS, and says so when none has any.
TEST_F(ResolverTest, ADownloadAsksForDirectFormatsWhenThePlaybackSetIsHls) {
  using Answer = std::function<Result<StreamSet>()>;
  // An answer that plays but can't be saved: it has a video format, yet is_hls marks it as HLS.
  auto hls = [](const char* source) -> Answer {
    return [source] {
      StreamSet s = set_named(source);
      s.is_hls = true;
      s.hls_manifest_url = std::string("https://h/") + source + ".m3u8";
      return Result<StreamSet>(s);
    };
  };
  auto failing = [](const char* text) -> Answer { return [text] { return Result<StreamSet>(Error(text)); }; };
  // Only a combined format, no separate video formats. The "android_vr" mode refuses such a set
  // for playback, while a download takes it.
  auto direct = [](const char* source) -> Answer {
    return [source] {
      StreamSet s = set_named(source, false);
      s.muxed_formats.push_back(StreamFormat{.url = "https://m/18", .height = 360, .is_muxed = true});
      return Result<StreamSet>(s);
    };
  };
  // The first line of the error when playback worked but no backend had a direct address. The
  // reasons of the backends asked for the download follow it.
  const std::string hls_only(kHlsOnlyForDownload);
  const struct Case {
    const char* what;
    // In auto mode a download asks yt-dlp and then Android VR. The "innertube" and "android_vr"
    // modes ask Android VR alone, even where yt-dlp would have had an answer.
    const char* mode;
    Answer visionos, ios, ytdlp, android_vr;
    const char* source;  // nullptr: fails with `error`
    // The playback calls come first, then those for the download. In "android_vr visionos
    // android_vr " the first Android VR set is refused for playback, visionOS gives HLS, and the
    // second Android VR call delivers the combined format. The download asks one backend after the
    // other, so unlike in the race the order is fixed.
    std::string calls;
    std::string error = "";
  } cases[] = {
      {"auto, visionOS plays HLS, Android VR saves", "auto", hls("visionos"), failing("ios err"),
       failing("yt-dlp not found"), direct("innertube"), "innertube", "visionos ytdlp android_vr "},
      {"auto, iOS plays HLS, yt-dlp saves", "auto", failing("vis err"), hls("ios"), direct("yt-dlp"),
       direct("innertube"), "yt-dlp", "visionos ios ytdlp "},
      {"auto, an Android VR set without formats", "auto", hls("visionos"), failing("ios err"), failing("no yt-dlp"),
       [] { return Result<StreamSet>(set_named("innertube", false)); }, nullptr, "visionos ytdlp android_vr ",
       hls_only + "\nyt-dlp: no yt-dlp\nAndroid VR: no format with a direct address"},
      {"auto, Android VR refuses", "auto", hls("visionos"), failing("ios err"), failing("no yt-dlp"),
       failing("Sign in to confirm your age"), nullptr, "visionos ytdlp android_vr ",
       hls_only + "\nyt-dlp: no yt-dlp\nAndroid VR: Sign in to confirm your age"},
      {"auto, Android VR answers HLS too", "auto", hls("visionos"), failing("ios err"), failing("no yt-dlp"),
       hls("innertube"), nullptr, "visionos ytdlp android_vr ",
       hls_only + "\nyt-dlp: no yt-dlp\nAndroid VR: no format with a direct address"},
      {"innertube, visionOS plays HLS", "innertube", hls("visionos"), failing("ios err"), direct("yt-dlp"),
       direct("innertube"), "innertube", "visionos android_vr "},
      {"android_vr, its set had no adaptive formats", "android_vr", hls("visionos"), failing("ios err"),
       direct("yt-dlp"), direct("innertube"), "innertube", "android_vr visionos android_vr "},
      {"the playback's failure stands", "innertube", failing("vis err"), failing("ios err"), direct("yt-dlp"),
       failing("vr err"), nullptr, "visionos ios android_vr ", "vis err\nios err\nvr err"},
      {"a set of direct formats is taken as it is", "innertube", direct("visionos"), failing("ios err"),
       direct("yt-dlp"), direct("innertube"), "visionos", "visionos "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mode(c.mode);
    m_visionos = c.visionos;
    m_ios = c.ios;
    m_ytdlp = c.ytdlp;
    m_android_vr = c.android_vr;
    // Without this the playback set of the previous case would be reused and its calls would be
    // missing.
    m_resolver.clear();
    {
      std::lock_guard lock(m_mutex);
      m_calls.clear();
    }
    auto set = m_resolver.resolve_for_download(kId);
    EXPECT_EQ(calls_text(), c.calls);
    if (!c.source) {
      ASSERT_FALSE(set.ok());
      EXPECT_EQ(set.error().to_string(), c.error);
      continue;
    }
    ASSERT_TRUE(set.ok()) << set.error().to_string();
    EXPECT_STREQ(set->source, c.source);
    // Holds for each successful case, whether the set came from playback or from the extra
    // request.
    EXPECT_FALSE(set->is_hls);
  }
  // The playback set stays the cached one.
  auto cached = m_resolver.cache_get(kId);
  ASSERT_TRUE(cached);
  EXPECT_STREQ(cached->source, "visionos");
}

// yt-dlp is run again with cookies when its error contains a sign-in marker and a cookie file can
// be written. Without a marker the error stands, even with both a session and a device account.
// With a marker and only a device account, advice is added to the error, and with neither the
// error is left as it was.
TEST_F(ResolverTest, RetriesSignedInWhenYouTubeAsksForIt) {
  mode("ytdlp");
  struct Case {
    const char* name;
    const char* error;
    bool session, device;
    const char* calls;
    const char* result;  // "ok" or the error text
  } cases[] = {
      {"bot check with a session", "ERROR: Sign in to confirm you're not a bot", true, false, "ytdlp ytdlp+cookies ",
       "ok"},
      {"marker in capitals", "visionOS: LOGIN_REQUIRED", true, false, "ytdlp ytdlp+cookies ", "ok"},
      {"no marker", "ERROR: Video unavailable", true, true, "ytdlp ", "ERROR: Video unavailable"},
      {"no session, no device account", "Use --cookies-from-browser", false, false, "ytdlp ",
       "Use --cookies-from-browser"},
      {"no session, device account", "This video is age-restricted", false, true, "ytdlp ",
       "This video is age-restricted\nYouTube wants a signed-in viewer for this video. Connect \xE2\x80\x9CYouTube "
       "watch history\xE2\x80\x9D in Settings (it signs in through your browser) and Kelvarin will play it with your "
       "account through yt-dlp."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_calls.clear();
    m_resolver.clear();
    m_session = c.session;
    m_device = c.device;
    std::string error = c.error;
    m_ytdlp = [error] { return Result<StreamSet>(Error(error)); };
    auto r = m_resolver.resolve(kId);
    EXPECT_EQ(calls_text(), c.calls);
    if (std::string(c.result) == "ok") {
      ASSERT_TRUE(r.ok());
      EXPECT_TRUE(m_cookie_seen);
      EXPECT_FALSE(fs::exists(m_dir / "cookies.txt"));  // deleted after the run
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error().to_string(), c.result);
    }
  }
  // m_device is still true from the last case, yet the expected error has no advice in it: with a
  // session the retry runs, and its own error is added instead.
  m_session = true;
  m_resolver.clear();
  m_ytdlp = [] { return Result<StreamSet>(Error("confirm your age")); };
  m_ytdlp_signed_in = [] { return Result<StreamSet>(Error("still no")); };
  auto both = m_resolver.resolve(kId);
  ASSERT_FALSE(both.ok());
  EXPECT_EQ(both.error().to_string(), "confirm your age\nyt-dlp (signed in): still no");
  // The cookie file is deleted after a failed retry as well as after a good one.
  EXPECT_FALSE(fs::exists(m_dir / "cookies.txt"));
}

// Four hours are 14'400 seconds. The hit at 14'399 doesn't renew the entry, so one more second is
// enough to expire it.
TEST_F(ResolverTest, CachesSetsForFourHoursExceptLiveOnes) {
  m_visionos = [] { return Result<StreamSet>(set_named("visionos")); };
  ASSERT_TRUE(m_resolver.resolve(kId).ok());
  m_clock.advance(std::chrono::seconds(14'399));
  ASSERT_TRUE(m_resolver.resolve(kId).ok());
  EXPECT_EQ(calls().size(), 1u);
  m_clock.advance(std::chrono::seconds(1));
  EXPECT_FALSE(m_resolver.cache_get(kId));
  ASSERT_TRUE(m_resolver.resolve(kId).ok());
  EXPECT_EQ(calls().size(), 2u);

  const std::string other = "abcdefghijk";
  ASSERT_TRUE(m_resolver.resolve(other).ok());
  // Drops one video's set only: the other one stays until clear().
  m_resolver.invalidate(kId);
  EXPECT_FALSE(m_resolver.cache_get(kId));
  EXPECT_TRUE(m_resolver.cache_get(other));
  m_resolver.clear();
  EXPECT_FALSE(m_resolver.cache_get(other));

  // A live set without formats still counts as playable, since it has a manifest address. It isn't
  // stored, so two resolutions make two calls.
  m_visionos = [] {
    StreamSet live = set_named("visionos", false);
    live.is_live = true;
    live.hls_manifest_url = "https://m/live.m3u8";
    return Result<StreamSet>(live);
  };
  m_calls.clear();
  ASSERT_TRUE(m_resolver.resolve(kId).ok());
  ASSERT_TRUE(m_resolver.resolve(kId).ok());
  EXPECT_EQ(calls().size(), 2u);

  // Failures are not cached either.
  m_visionos = [] { return Result<StreamSet>(Error("vis err")); };
  m_calls.clear();
  EXPECT_FALSE(m_resolver.resolve(other).ok());
  EXPECT_FALSE(m_resolver.resolve(other).ok());
  // Two resolutions of four calls each, because auto mode asks all four backends before it gives
  // up.
  EXPECT_EQ(calls().size(), 8u);
}

// The second caller waits on the video's lock while the first resolves. After a success it finds
// the set in the cache. After a failure there is nothing to find, so it asks the backends itself.
TEST_F(ResolverTest, CollapsesConcurrentResolutionsOfOneVideo) {
  for (bool first_fails : {false, true}) {
    SCOPED_TRACE(first_fails);
    m_resolver.clear();
    m_calls.clear();
    std::atomic<bool> release{false};
    std::atomic<int> entered{0};
    m_visionos = [&]() -> Result<StreamSet> {
      // The number of this call, counted from 1. Only the first call waits for release and, in the
      // second round, fails.
      int n = ++entered;
      while (n == 1 && !release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (first_fails && n == 1) return Error("vis err");
      return set_named("visionos");
    };
    // The remaining backends fail too, so the first caller's failure at visionOS becomes the
    // failure of its whole resolution.
    m_ios = [&]() -> Result<StreamSet> { return Error("ios err"); };
    m_ytdlp = [] { return Result<StreamSet>(Error("y")); };
    // Filled by the two threads and read only after both have been joined.
    std::optional<Result<StreamSet>> a, b;
    std::thread ta([&] { a.emplace(m_resolver.resolve(kId)); });
    while (entered == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Started once the first caller is inside the backend, so it's certain which of the two holds
    // the lock.
    std::thread tb([&] { b.emplace(m_resolver.resolve(kId)); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(entered.load(), 1);  // the second caller waits for the first
    release = true;
    ta.join();
    tb.join();
    EXPECT_EQ(a->ok(), !first_fails);
    ASSERT_TRUE(b->ok());
    // A second entry would mean a second request. One is right when the first caller's set was
    // cached, two when it failed.
    EXPECT_EQ(entered.load(), first_fails ? 2 : 1);
  }
}

// The size is looked at before the new lock is added, and only a count above 200 leads to pruning.
// The call that finds 200 makes it 201, the next one drops those 201 and adds its own.
TEST_F(ResolverTest, PrunesIdleLocksAboveTwoHundred) {
  m_visionos = [] { return Result<StreamSet>(set_named("visionos")); };
  // Pads the number to ten digits, so id(7) is "v0000000007": eleven characters, the length of a
  // video id.
  auto id = [](int i) { return fmt::format("v{:010d}", i); };
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(m_resolver.resolve(id(i)).ok());
  EXPECT_EQ(m_resolver.lock_registry_size(), 200u);
  ASSERT_TRUE(m_resolver.resolve(id(200)).ok());  // 200 held: nothing pruned
  EXPECT_EQ(m_resolver.lock_registry_size(), 201u);
  ASSERT_TRUE(m_resolver.resolve(id(201)).ok());  // 201 idle ones go first
  EXPECT_EQ(m_resolver.lock_registry_size(), 1u);
}

// The id is checked before any backend sees it. Length alone isn't enough: "--exec=x123" has
// eleven characters but starts like a command-line option and contains a "=", which video ids
// don't use.
TEST_F(ResolverTest, RefusesIdsThatAreNoVideoIds) {
  for (const char* bad : {"", "short", "--exec=x123", "dQw4w9WgXc/", "dQw4w9WgXcQ "}) {
    auto r = m_resolver.resolve(bad);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().to_string(), "invalid video id");
  }
  EXPECT_TRUE(calls().empty());
}

// Regression: the second prefetch was given 20 ms before the calls were counted, so one that
// called a backend late passed unseen; the test now waits for the prefetches to end.
TEST_F(ResolverTest, PrefetchFillsTheCacheOnlyWhenItMisses) {
  m_visionos = [] { return Result<StreamSet>(set_named("visionos")); };
  // prefetch() returns without a result, so the wait has to come before the cache is looked at.
  m_resolver.prefetch(kId);
  m_resolver.wait_for_prefetches();
  ASSERT_TRUE(m_resolver.cache_get(kId));
  m_resolver.prefetch(kId);
  m_resolver.wait_for_prefetches();
  // The first prefetch made this one call, and the second ended at the cached set.
  EXPECT_EQ(calls().size(), 1u);
}

// Regression: a prefetch still running when its resolver went away used the freed resolver.
TEST_F(ResolverTest, AResolverEndsOnlyAfterItsPrefetches) {
  // Declared before the resolver, because its backend uses these until the last prefetch is over.
  std::atomic<bool> release{false};
  std::atomic<int> entered{0}, left{0};
  StreamBackends b = backends();
  // Replaces the recording wrapper in this copy of the backends, so calls are counted by entered
  // and left instead of m_calls.
  b.visionos = [&](const std::string&) -> Result<StreamSet> {
    ++entered;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ++left;
    return set_named("visionos");
  };
  // Held by pointer so that the test can choose the moment of destruction.
  auto resolver = std::make_unique<StreamResolver>(b, m_holder, m_clock);
  resolver->prefetch(kId);
  resolver->prefetch("aaaaaaaaaaa");
  while (entered == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Has to be a thread of its own: reset() blocks this one until the prefetches end, and they end
  // only once release is set.
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    release = true;
  });
  resolver.reset();  // waits for both prefetches, which still cache their sets
  // Only one prefetch is known to have started before reset(). The other is waited for as well,
  // even if it was still queued.
  EXPECT_EQ(left.load(), 2);
  releaser.join();
}

// Regression: every prefetch had a thread of its own, so scrolling through many Shorts resolved all
// of them at once. Prefetches take turns on a few threads of their own, and the worker pool the
// pages load on stays free meanwhile.
TEST_F(ResolverTest, PrefetchesTakeTurnsOnAFewThreadsOfTheirOwn) {
  // One mutex guards open and the three counters. The condition variable works both ways: it tells
  // the test how many backends are running, and tells the backends when they may go on.
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  size_t running = 0, most = 0, done = 0;
  StreamBackends b = backends();
  b.visionos = [&](const std::string&) -> Result<StreamSet> {
    std::unique_lock lock(mutex);
    // Counts this call in before taking the maximum, so most is the largest number of backends
    // that were inside at one time.
    most = std::max(most, ++running);
    changed.notify_all();
    // Waiting gives up the mutex, so other prefetches can come in and be counted while this one
    // stays.
    changed.wait(lock, [&] { return open; });
    --running;
    ++done;
    return set_named("visionos");
  };
  StreamResolver resolver(b, m_holder, m_clock);
  constexpr int kVideos = 1000;
  // No backend can finish yet, so this loop gets through only because prefetch() queues its work
  // and returns.
  for (int i = 0; i < kVideos; ++i) resolver.prefetch(fmt::format("v{:010}", i));
  {
    std::unique_lock lock(mutex);
    // Wait until every prefetch thread is held in a backend. The time limit turns a missing thread
    // into a failed check.
    ASSERT_TRUE(
        changed.wait_for(lock, std::chrono::seconds(60), [&] { return running >= StreamResolver::kPrefetchThreads; }));
  }
  // A page's job runs while every prefetch thread waits.
  std::promise<void> ran;
  // Would not run in time if the waiting prefetches were taking up the worker pool.
  thread_worker().run([&ran] { ran.set_value(); });
  EXPECT_EQ(ran.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
  {
    std::lock_guard lock(mutex);
    open = true;
    changed.notify_all();
  }
  resolver.wait_for_prefetches();
  // No lock is needed for done and most any more, because the wait above has seen the last
  // prefetch end.
  EXPECT_EQ(done, size_t(kVideos));
  // Equality checks both sides: all the threads were in use, and at no time were there more.
  EXPECT_EQ(most, StreamResolver::kPrefetchThreads);
}

// Each resolution logs one line, about visionOS only. The second one goes through the failed iOS
// client and the race as well, and still adds a single line.
TEST_F(ResolverTest, LogsTheVisionOsOutcomeInAutoMode) {
  m_visionos = [] {
    StreamSet s = set_named("visionos");
    // 133 characters in all, 33 up to the slash and 100 after it, long enough for the log to cut
    // it.
    s.hls_manifest_url = "https://manifest.googlevideo.com/" + std::string(100, 'x');
    return Result<StreamSet>(s);
  };
  ASSERT_TRUE(m_resolver.resolve(kId).ok());
  m_visionos = [] { return Result<StreamSet>(Error("vis err")); };
  m_ytdlp = [] { return Result<StreamSet>(set_named("yt-dlp")); };
  ASSERT_TRUE(m_resolver.resolve("abcdefghijk").ok());
  ASSERT_EQ(m_log.size(), 2u);
  // "[streams] visionos ok in <elapsed>: ..." with the elapsed time in seconds or a smaller unit.
  auto elapsed_then = [](const std::string& line, const std::string& head) -> std::string {
    if (line.rfind(head, 0) != 0) return "";
    // The search starts behind the head and takes the first colon followed by a space, which is
    // the one that ends the elapsed time.
    size_t colon = line.find(": ", head.size());
    std::string elapsed = line.substr(head.size(), colon - head.size());
    // The index where the number ends, 3 for "1.5ms". A value of 0 would mean a unit without a
    // number and is refused below.
    size_t digits = elapsed.find_first_not_of("0123456789.");
    std::string unit = digits == std::string::npos ? "" : elapsed.substr(digits);
    // The escaped bytes are the micro sign in UTF-8.
    bool ok_unit = unit == "s" || unit == "ms" || unit == "\xC2\xB5s" || unit == "ns";
    return digits > 0 && ok_unit ? line.substr(colon) : "";
  };
  // The log keeps 80 characters of the address: the 33 up to the slash and 47 of the 100 that
  // follow.
  std::string hls = "https://manifest.googlevideo.com/" + std::string(80 - 33, 'x');
  EXPECT_EQ(elapsed_then(m_log[0], "[streams] visionos ok in "), ": 1 variants, hls=Some(\"" + hls + "\")\n")
      << m_log[0];
  EXPECT_EQ(elapsed_then(m_log[1], "[streams] visionos failed in "), ": vis err\n") << m_log[1];
}

}  // namespace
}  // namespace kelvarin
