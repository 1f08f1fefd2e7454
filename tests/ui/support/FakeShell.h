/*
 * Requests to navigate, open a dialog, save a video or sign in are only noted in public vectors
 * and counters, which a test reads back afterwards. The refresh and layout calls also emit on the
 * object events() returns, so connected listeners react. The layout getters return public fields
 * that a test may set directly, but such a write emits no signal.
 */
#pragma once
// The shell as pages, cards and the player views see it (ui::ShellActions), recording what they
// ask for: the routes they open, the dialogs, the layout switches. The harness's context holds one
// until a test gives it a real shell.

#include "ui/app/ShellActions.h"

#include <string>
#include <vector>

namespace kelvarin::test {

class FakeShellActions final : public ui::ShellActions {
 public:
  ui::ShellEvents& events() override { return m_events; }
  void navigate_to(const ui::Route& route) override { routes.push_back(route); }
  // The flag is dropped; only the route is kept, apart from those of navigate_to.
  void open_route_in_new_tab(const ui::Route& route, bool) override { tab_routes.push_back(route); }
  void replace_watch_video(std::string video_id) override { replaced.push_back(std::move(video_id)); }
  // Counted before the signal, so a directly connected slot already sees the new total.
  void refresh_pages() override {
    ++refreshes;
    Q_EMIT m_events.refreshed();
  }
  // Accepts whatever text it gets, so callers see every link as handled.
  bool open_link(std::string_view text) override {
    links.emplace_back(text);
    return true;
  }
  bool fullscreen() const override { return is_fullscreen; }
  bool window_fill() const override { return is_window_fill; }
  double content_width() const override { return page_width; }
  void toggle_fullscreen() override {
    is_fullscreen = !is_fullscreen;
    Q_EMIT m_events.layoutChanged();
  }
  // Fullscreen follows the fill: from fullscreen without fill, one call gives both, the next
  // clears both.
  void toggle_window_fill() override {
    is_window_fill = !is_window_fill;
    is_fullscreen = is_window_fill;
    Q_EMIT m_events.layoutChanged();
  }
  // Each call counts, even outside fullscreen, where nothing changes and no signal goes out.
  void exit_fullscreen() override {
    ++fullscreen_exits;
    if (!is_fullscreen) return;
    is_fullscreen = is_window_fill = false;
    Q_EMIT m_events.layoutChanged();
  }
  void enter_mini_player() override { ++mini_player_entries; }
  void open_dialog(ui::AppDialog dialog) override { dialogs.push_back(std::move(dialog)); }
  void open_save_to_playlist(const VideoItem& video) override { saved.push_back(video); }
  // Shares its counter with the browser sign-in, so the total doesn't tell which was asked for.
  void request_device_sign_in() override { ++sign_in_requests; }
  void request_browser_sign_in() override { ++sign_in_requests; }
  void disconnect_browser_sign_in() override {}
  void sign_out() override {}
  void show_in_folder(const std::filesystem::path& file) override { folders.push_back(file); }
  void reload_watch_progress() override {}

  std::vector<ui::Route> routes, tab_routes;
  std::vector<std::string> replaced, links;
  std::vector<ui::AppDialog> dialogs;
  std::vector<VideoItem> saved;
  std::vector<std::filesystem::path> folders;
  int refreshes = 0, fullscreen_exits = 0, mini_player_entries = 0, sign_in_requests = 0;
  bool is_fullscreen = false, is_window_fill = false;
  double page_width = 0;  // content_width()

 private:
  ui::ShellEvents m_events;
};

}  // namespace kelvarin::test
