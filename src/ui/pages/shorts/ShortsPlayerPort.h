#pragma once
// The shared Player as the Shorts page drives it: each call reaches the Player the accessor gives
// at that moment, and does nothing while it gives none (the Player entity is gone).
//
// Thread safety: UI thread only.

#include "ui/pages/shorts/ShortsModel.h"

#include <functional>

namespace kelvarin::player {
class Player;
}

namespace kelvarin::ui::shorts {

class ShortsPlayerPort final : public ShortsPlayer {
 public:
  explicit ShortsPlayerPort(std::function<player::Player*()> player) : m_player(std::move(player)) {}

  const VideoItem* current_video() const override;
  void clear_queue() override;
  void set_loop(bool on) override;
  void play_from_start(const VideoItem& video) override;
  void mark_current_short() override;
  void update_current(const VideoItem& video) override;

 private:
  std::function<player::Player*()> m_player;
};

}  // namespace kelvarin::ui::shorts
