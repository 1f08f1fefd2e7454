#pragma once
// What the shell's navigation needs of the window, with nothing behind it: a benchmark says only how
// its pages are made.

#include "ui/app/Navigation.h"
#include "ui/app/ScreenLayout.h"

#include <optional>
#include <string>

namespace kelvarin::bench {

struct QuietNavigationHost : ui::NavigationHost, ui::FullscreenWindow {
  std::optional<std::string> player_video_id() const override { return std::nullopt; }
  double player_position() const override { return 0; }
  void close_context_menu() override {}
  void end_hover_preview() override {}
  void schedule_image_cache_trim() override {}
  void clear_player_slot() override {}
  void focus_root() override {}
  void set_window_title(const std::string&) override {}
  void show_toast(const std::string&) override {}
  void changed() override {}
  void schedule_pending() override {}
  void request_os_fullscreen(bool) override {}
};

}  // namespace kelvarin::bench
