// The libmpv engine against the real library and ffmpeg-made media: events with their playlist
// entries, frames rendered in software at the asked size, opaque and not black, one render for a
// paused resize and none for an unchanged size or before the first picture, the refused loadfile form retried, and a
// teardown that joins both threads and sends nothing afterwards.
#include "player/controller/EngineSetup.h"
#include "player/mpv/Mpv.h"
#include "player/mpv/MpvLibrary.h"

#include "EngineHarness.h"
#include "Media.h"

#include <gtest/gtest.h>

namespace kelvarin::player {
namespace {

using test::EventLog;
using test::test_media;

std::shared_ptr<Mpv> make_engine(EventLog& log, EngineOptions options = test::test_engine_options()) {
  auto mpv = Mpv::create(options, log.channel);
  EXPECT_TRUE(mpv.ok()) << mpv.error().to_string();
  return mpv.ok() ? *mpv : nullptr;
}

Status open_file(Engine& engine, const std::filesystem::path& file, uint64_t token,
                 const std::string& options = "pause=no") {
  return load_file(engine, file.string(), options, token);
}

bool opaque_and_not_black(const VideoFrame& f) {
  uint64_t sum = 0;
  for (size_t i = 0; i < size_t(f.width) * f.height; ++i) {
    uint32_t p = f.pixels[i];
    if ((p >> 24) != 0xFF) return false;
    sum += (p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF);
  }
  return sum > uint64_t(f.width) * f.height * 60;
}

TEST(MpvEngine, PlaysAFileAndRendersOpaqueFramesAtTheAskedSize) {
  EventLog log;
  auto mpv = make_engine(log);
  ASSERT_TRUE(mpv);
  ASSERT_TRUE(open_file(*mpv, test_media().clip, 7).ok());

  // The loadfile's reply names the playlist entry that the file's events carry.
  ASSERT_TRUE(log.wait_for([&] { return log.count<FrameReady>() > 0 && log.count<PlaybackRestart>() > 0; }));
  const LoadReply* reply = log.last<LoadReply>();
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(reply->token, 7u);
  ASSERT_TRUE(reply->entry.has_value());
  ASSERT_NE(log.last<FileLoaded>(), nullptr);
  EXPECT_EQ(log.last<FileLoaded>()->entry, *reply->entry);
  EXPECT_EQ(log.last<PlaybackRestart>()->entry, *reply->entry);
  // The library version refuses the form with an index; the load went through the older form.
  EXPECT_TRUE(mpv->refuses_loadfile_index.load());

  // No value, no message: the duration arrives only once the file is loaded.
  size_t loaded_at = 0, first_duration = 0;
  for (size_t i = 0; i < log.events.size(); ++i) {
    if (std::holds_alternative<FileLoaded>(log.events[i]) && !loaded_at) loaded_at = i + 1;
    if (auto* p = std::get_if<PropertyChange>(&log.events[i]); p && p->name == "duration" && !first_duration)
      first_duration = i + 1;
  }
  EXPECT_GT(first_duration, loaded_at);
  ASSERT_TRUE(log.wait_for([&] { return log.number("duration") && log.number("dwidth"); }));
  EXPECT_NEAR(*log.number("duration"), 6.0, 0.2);
  EXPECT_EQ(*log.number("dwidth"), 320);

  // Before the view asks for a size, frames are 640 by 360. (A frame may be away for a moment while
  // the render thread recycles its storage; the next one follows.)
  std::shared_ptr<const VideoFrame> first;
  ASSERT_TRUE(log.wait_for([&] { return (first = mpv->take_frame()) != nullptr; }));
  EXPECT_EQ(first->width, 640u);
  EXPECT_EQ(first->height, 360u);
  EXPECT_GE(first->serial, 1u);
  EXPECT_TRUE(opaque_and_not_black(*first));

  struct Case {
    uint32_t w, h, want_w, want_h;
  } cases[] = {{1000, 500, 1008, 500}, {0, 0, 16, 16}, {5000, 3000, 3840, 2160}, {320, 240, 320, 240}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    mpv->set_render_size(c.w, c.h);
    std::shared_ptr<const VideoFrame> f;
    ASSERT_TRUE(log.wait_for([&] {
      if (auto taken = mpv->take_frame(); taken && taken->width == c.want_w && taken->height == c.want_h) f = taken;
      return f != nullptr;
    }));
    EXPECT_TRUE(opaque_and_not_black(*f));
    EXPECT_GE(f->pixels.size(), size_t(c.want_w) * c.want_h);
  }
  ASSERT_TRUE(log.wait_for([&] { return log.number("time-pos").value_or(0) > 0.5; }));
}

TEST(MpvEngine, APausedResizeRendersTheNewSizeAndTheSizeInForceNothing) {
  EventLog log;
  auto mpv = make_engine(log);
  ASSERT_TRUE(mpv);
  ASSERT_TRUE(open_file(*mpv, test_media().clip, 1, "pause=yes").ok());
  ASSERT_TRUE(log.wait_for([&] { return log.count<FrameReady>() > 0 && log.count<PlaybackRestart>() > 0; }));
  // Let the paused picture settle: nothing more is due.
  uint64_t settled = 0;
  ASSERT_TRUE(log.wait_for([&] {
    uint64_t now = mpv->frames_published();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    bool same = now == mpv->frames_published() && now == settled;
    settled = now;
    return same;
  }));

  mpv->set_render_size(640, 360);  // the size in force
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(mpv->frames_published(), settled);

  // The new size is rendered at once although the library has no new frame. libmpv 0.35 answers a
  // render at a new size with one redraw request of its own; after that the picture stays put.
  mpv->set_render_size(480, 272);
  ASSERT_TRUE(log.wait_for([&] { return mpv->frames_published() > settled; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  uint64_t after = mpv->frames_published();
  EXPECT_LE(after, settled + 2);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(mpv->frames_published(), after);
  auto f = mpv->take_frame();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->width, 480u);
  EXPECT_EQ(f->height, 272u);
  EXPECT_EQ(f->serial, after);
}

// A size asked for before the first picture made the engine publish a black frame, which the
// player showed in place of the video until the next frame came.
TEST(MpvEngine, ASizeAskedForBeforeThePictureRendersNothingUntilThePictureComes) {
  EventLog log;
  auto mpv = make_engine(log);
  ASSERT_TRUE(mpv);
  mpv->set_render_size(320, 240);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(mpv->frames_published(), 0u);

  ASSERT_TRUE(open_file(*mpv, test_media().clip, 1, "pause=yes").ok());
  std::shared_ptr<const VideoFrame> first;
  ASSERT_TRUE(log.wait_for([&] { return (first = mpv->take_frame()) != nullptr; }));
  EXPECT_EQ(first->width, 320u);
  EXPECT_EQ(first->height, 240u);
  EXPECT_TRUE(opaque_and_not_black(*first));
}

TEST(MpvEngine, EndOfFileAndErrorsCarryTheirEntry) {
  EventLog log;
  auto options = test::test_engine_options();
  for (auto& [k, v] : options)
    if (k == "keep-open") v = "no";
  auto mpv = make_engine(log, options);
  ASSERT_TRUE(mpv);

  // A file that cannot be opened is accepted and ends with an error later.
  ASSERT_TRUE(load_file(*mpv, (test_media().folder / "missing.mp4").string(), "pause=no", 1).ok());
  ASSERT_TRUE(log.wait_for([&] { return log.count<EndFile>() == 1; }));
  auto failed_entry = log.last<LoadReply>()->entry;
  EXPECT_EQ(log.last<EndFile>()->entry, failed_entry.value_or(-1));
  EXPECT_TRUE(log.last<EndFile>()->error.has_value());
  EXPECT_FALSE(log.last<EndFile>()->eof);

  ASSERT_TRUE(load_file(*mpv, test_media().audio.string(), "pause=no,start=5.5", 2).ok());
  ASSERT_TRUE(log.wait_for([&] { return log.count<EndFile>() == 2; }));
  EXPECT_TRUE(log.last<EndFile>()->eof);
  EXPECT_FALSE(log.last<EndFile>()->error.has_value());
  EXPECT_NE(log.last<EndFile>()->entry, failed_entry.value_or(-1));
  EXPECT_EQ(log.last<LoadReply>()->token, 2u);
  EXPECT_EQ(log.last<EndFile>()->entry, log.last<LoadReply>()->entry.value_or(-1));
}

TEST(MpvEngine, CommandsAndOptionsTheLibraryRefuses) {
  EventLog log;
  auto options = test::test_engine_options();
  options.emplace_back("no-such-option", "1");  // skipped, creation goes on
  auto mpv = make_engine(log, options);
  ASSERT_TRUE(mpv);

  auto refused = mpv->command({"no-such-command", "x"});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().to_string().rfind("mpv command Some(\"no-such-command\"): ", 0), 0u)
      << refused.error().to_string();
  EXPECT_FALSE(mpv->command({}).ok());
  EXPECT_EQ(mpv->command({}).error().to_string().rfind("mpv command None: ", 0), 0u);

  // The caption box property of newer versions does not exist here; the setter says so.
  EXPECT_FALSE(mpv->set_string("sub-border-style", "background-box"));
  EXPECT_TRUE(mpv->set_string("sub-back-color", "#00000000"));
  EXPECT_FALSE(mpv->get_double("no-such-property").has_value());
  mpv->set_double("volume", 55);
  EXPECT_EQ(mpv->get_double("volume"), 55.0);
  mpv->set_flag("mute", true);
  EXPECT_EQ(mpv->get_string("mute"), "yes");

  auto nul = Mpv::create({{"vo", std::string("lib\0mpv", 7)}}, log.channel);
  ASSERT_FALSE(nul.ok());
  EXPECT_EQ(nul.error().to_string(), "nul byte found in provided data at position: 3");
}

TEST(MpvEngine, TeardownJoinsBothThreadsAndNothingArrivesAfterIt) {
  size_t before = test::process_thread_count();
  EventLog log;
  {
    auto mpv = make_engine(log);
    ASSERT_TRUE(mpv);
    ASSERT_TRUE(open_file(*mpv, test_media().clip, 1).ok());
    ASSERT_TRUE(log.wait_for([&] { return log.count<FrameReady>() > 2; }));
  }
  log.ui.run_pending();
  size_t seen = log.events.size();
  EXPECT_EQ(log.count<Shutdown>(), 1u);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  log.ui.run_pending();
  EXPECT_EQ(log.events.size(), seen);
  EXPECT_TRUE(test::threads_back_to(before));
}

TEST(MpvEngine, KeepAwakeFollowsPlayingAndThePicture) {
  using platform::KeepAwake;
  struct Step {
    std::string_view name;
    std::optional<MpvValue> value;
    KeepAwake need;
  } steps[] = {
      {"core-idle", MpvValue(false), KeepAwake::System},          // playing, no picture known
      {"dwidth", MpvValue(1280.0), KeepAwake::SystemAndDisplay},  // with a picture
      {"core-idle", MpvValue(true), KeepAwake::Nothing},          // paused
      {"core-idle", MpvValue(false), KeepAwake::SystemAndDisplay},
      {"dwidth", MpvValue(0.0), KeepAwake::System},  // audio only
      {"dwidth", MpvValue(640.0), KeepAwake::SystemAndDisplay},
      {"dwidth", std::nullopt, KeepAwake::System},  // no value clears the picture
      {"core-idle", std::nullopt, KeepAwake::Nothing},
  };
  KeepAwakeState state;
  for (const auto& s : steps) {
    EXPECT_TRUE(state.apply(s.name, s.value));
    EXPECT_EQ(state.need(), s.need) << s.name;
  }
  EXPECT_FALSE(state.apply("time-pos", MpvValue(1.0)));
}

// A proxy's password must not reach the engine's log file.
TEST(MpvEngine, TheProxysPasswordStaysOutOfTheEngineLog) {
  test::TempDir dir;
  EventLog log;
  PlaybackSettings s = default_playback_settings();
  s.proxy = "http://user:s3cr3t-pw@127.0.0.1:9";
  auto log_file = (dir / "mpv.log").string();
  auto options = main_engine_options(s, log_file);
  options.emplace_back("ao", "null");
  {
    auto mpv = make_engine(log, options);
    ASSERT_TRUE(mpv);
    ASSERT_TRUE(load_file(*mpv, "http://example.invalid/v.mp4", "pause=no", 1).ok());
    ASSERT_TRUE(log.wait_for([&] { return log.count<EndFile>() > 0; }));
  }
  std::string written = test::read_text(log_file);
  EXPECT_NE(written.find("example.invalid"), std::string::npos);  // the log was written
  EXPECT_EQ(written.find("s3cr3t-pw"), std::string::npos);
}

TEST(MpvLibraryLoading, PrefersTheBrokenCopyInAKnownPlaceAndStopsAtALibraryWithoutTheEntryPoints) {
  test::TempDir dir;
  auto broken = dir.write("libmpv-2.dll", "not a library");
  auto opener = [](const std::filesystem::path& p) { return platform::RuntimeLibrary::open(p); };

  auto none = load_mpv_library_from({broken, "libmpv-none.so.9", "libmpv.2.dylib"}, opener);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().to_string().rfind(broken.string() + ": ", 0), 0u) << none.error().to_string();

  auto last = load_mpv_library_from({"libmpv-none.so.9", "libmpv.2.dylib"}, opener);
  ASSERT_FALSE(last.ok());
  EXPECT_EQ(last.error().to_string().rfind("libmpv.2.dylib: ", 0), 0u);

  std::vector<std::filesystem::path> tried;
  auto counting = [&](const std::filesystem::path& p) {
    tried.push_back(p);
    return platform::RuntimeLibrary::open(p);
  };
  auto wrong = load_mpv_library_from({"libz.so.1", "libmpv.so.2"}, counting);
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(tried.size(), 1u);  // the real library after it is not tried

  auto real = load_mpv_library_from({"libmpv-none.so.9", "libmpv.so.2"}, opener);
  ASSERT_TRUE(real.ok()) << real.error().to_string();
  EXPECT_NE(real->render_context_free, nullptr);

  auto candidates = mpv_library_candidates("/opt/kelvarin/kelvarin", std::nullopt);
  ASSERT_EQ(candidates.size(), 8u);
  EXPECT_EQ(candidates[0], "/opt/kelvarin/libmpv-2.dll");
  EXPECT_EQ(candidates[1], "/opt/kelvarin/mpv-2.dll");
  EXPECT_EQ(candidates.back(), "libmpv.2.dylib");
  EXPECT_EQ(mpv_library_candidates("/opt/k/k", std::filesystem::path("/src/libmpv-2.dll"))[2], "/src/libmpv-2.dll");

  ASSERT_TRUE(mpv_library().ok());
  EXPECT_EQ(mpv_error_text(-4), "invalid parameter");
}

}  // namespace
}  // namespace kelvarin::player
