#pragma once
// A Player in the harness's context over the player tests' fake engine, playing one video (streams from the recorded
// test set), for the views that reach the Player: timestamps of rich text and the player menu.

#include "FakeEngine.h"
#include "PlayerHarness.h"
#include "QuietServices.h"
#include "UiHarness.h"

#include "ui/player/PlayerEntity.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvarin::ui::test_cards {

struct TestPlayer {
  explicit TestPlayer(test::UiHarness& h, const std::string& video_id = "playingVid1") {
    player::PlayerServices services = test::quiet_player_services(h.kit().executor(), worker, h.context().settings());
    services.engine_factory = engines.factory();
    services.resolve_streams = [](const std::string& id) -> Result<StreamSet> { return test::test_stream(id); };
    entity = std::make_unique<PlayerEntity>(std::move(services));
    h.context().set_part<ui::PlayerEntity>(entity.get());
    entity->player().play_video(test::test_video(video_id));
    EXPECT_TRUE(h.run_until([&] { return entity->player().has_engine(); }));
  }
  ~TestPlayer() { entity.reset(); }
  player::Player& player() { return entity->player(); }
  test::FakeEngine& engine() { return engines.last(); }

  test::FakeEngineFactory engines;
  test::JoinedWorker worker;
  std::unique_ptr<PlayerEntity> entity;
};

}  // namespace kelvarin::ui::test_cards
