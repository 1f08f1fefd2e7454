// Two hundred videos opened and closed in a row, on the fake engine through the whole Player and on
// real libmpv engines made and released: nothing is kept from one to the next, and the thread count
// comes back to where it was (the sanitizers watch the rest).
#include "player/mpv/Mpv.h"

#include "EngineHarness.h"
#include "PlayerHarness.h"

#include <gtest/gtest.h>

namespace kelvarin::player {
namespace {

TEST(PlayerLoad, TwoHundredVideosOnOneFakeEngine) {
  test::PlayerHarness h;
  for (int i = 0; i < 200; ++i) {
    std::string id = "vid" + std::to_string(10'000'000 + i);
    h.open(test::test_video(id), std::nullopt, std::nullopt, i + 1);
    h.engine().put_frame(64, 36);
    h.send(FrameReady{});
    h.property("time-pos", 7.0);
    h.player->stop();
    h.run();
  }
  const Player& p = *h.player;
  EXPECT_EQ(h.engines.made.size(), 1u);
  EXPECT_FALSE(p.video());
  EXPECT_FALSE(p.frame());
  EXPECT_EQ(p.retired_frame_count(), 0u);
  EXPECT_TRUE(p.segments().empty());
  EXPECT_EQ(h.ui.pending(), 0u);
  EXPECT_EQ(h.worker.pending(), 0u);
  EXPECT_EQ(p.generation(), 400u);
}

TEST(PlayerLoad, TwoHundredEnginesMadeAndReleased) {
  test::EventLog log;
  // The library starts helpers of its own with the first instance; count from after it.
  Mpv::create(test::test_engine_options(), log.channel).value().reset();
  size_t baseline = test::process_thread_count();
  for (int i = 0; i < 200; ++i) {
    auto mpv = Mpv::create(test::test_engine_options(), log.channel);
    ASSERT_TRUE(mpv.ok()) << mpv.error().to_string();
    mpv->reset();
  }
  EXPECT_TRUE(test::threads_back_to(baseline));
  log.ui.run_pending();
  EXPECT_EQ(log.count<Shutdown>(), 201u);
}

}  // namespace
}  // namespace kelvarin::player
