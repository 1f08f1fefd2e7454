/*
 * Lets code anywhere in the interface reach the main window's shell through free functions,
 * without holding a pointer to it. Each call looks up the installed ShellActions and forwards to
 * its method of the same purpose; with no shell installed, actions do nothing and questions answer
 * false. Two functions also change stored channel data first and then refresh the pages.
 */
#include "ui/app/ShellActions.h"

#include "core/Installed.h"
#include "settings/Settings.h"
#include "store/Subscriptions.h"

namespace kelvarin::ui {

namespace {

// Runs f at most once and before returning, so the lambdas below can capture their caller's
// parameters by reference and move from them.
template <typename F>
void with_shell(F&& f) {
  if (ShellActions* shell = ShellActions::current()) f(*shell);
}

}  // namespace

ShellActions* ShellActions::current() { return installed<ShellActions>(); }

void navigate_to(const Route& route) {
  with_shell([&](ShellActions& s) { s.navigate_to(route); });
}

void open_route_in_new_tab(const Route& route, bool activate) {
  with_shell([&](ShellActions& s) { s.open_route_in_new_tab(route, activate); });
}

void replace_watch_video(std::string video_id) {
  with_shell([&](ShellActions& s) { s.replace_watch_video(std::move(video_id)); });
}

void refresh_pages() {
  with_shell([](ShellActions& s) { s.refresh_pages(); });
}

void page_caption_changed(const ShellPage& page) {
  with_shell([&](ShellActions& s) { s.page_caption_changed(page); });
}

bool open_link(std::string_view text) {
  ShellActions* shell = ShellActions::current();
  // False has two meanings here: there is no shell, or the shell did not open the text.
  return shell && shell->open_link(text);
}

bool shell_fullscreen() {
  const ShellActions* shell = ShellActions::current();
  return shell && shell->fullscreen();
}
bool shell_window_fill() {
  const ShellActions* shell = ShellActions::current();
  return shell && shell->window_fill();
}
void toggle_fullscreen() {
  with_shell([](ShellActions& s) { s.toggle_fullscreen(); });
}
void toggle_window_fill() {
  with_shell([](ShellActions& s) { s.toggle_window_fill(); });
}
void exit_fullscreen() {
  with_shell([](ShellActions& s) { s.exit_fullscreen(); });
}
void enter_mini_player() {
  with_shell([](ShellActions& s) { s.enter_mini_player(); });
}

// in_profile is the membership before the toggle, and its negation is what gets stored: true asks
// for the channel to be taken out.
void toggle_profile_channel(int64_t profile_id, const std::string& channel_id, bool in_profile) {
  // A failed change is logged by the store; the refreshed pages show the profile as it is.
  (void)set_profile_channel(profile_id, channel_id, !in_profile);
  refresh_pages();
}

// The store is changed before the refresh, so pages that reload see the new state. The change does
// not depend on a shell; without one only the refresh is skipped.
void unblock_channel_and_refresh(const std::string& channel_id) {
  unblock_channel(channel_id);
  refresh_pages();
}

// Uses the free navigate_to, so it too does nothing without a shell.
void open_local_playlist(int64_t playlist_id) { navigate_to(route::LocalPlaylist{playlist_id}); }

void open_dialog(AppDialog dialog) {
  with_shell([&](ShellActions& s) { s.open_dialog(std::move(dialog)); });
}
void open_save_to_playlist(const VideoItem& video) {
  with_shell([&](ShellActions& s) { s.open_save_to_playlist(video); });
}
void request_device_sign_in() {
  with_shell([](ShellActions& s) { s.request_device_sign_in(); });
}
void request_browser_sign_in() {
  with_shell([](ShellActions& s) { s.request_browser_sign_in(); });
}
void disconnect_browser_sign_in() {
  with_shell([](ShellActions& s) { s.disconnect_browser_sign_in(); });
}
void sign_out() {
  with_shell([](ShellActions& s) { s.sign_out(); });
}
void show_in_folder(const std::filesystem::path& file) {
  with_shell([&](ShellActions& s) { s.show_in_folder(file); });
}
void reload_watch_progress() {
  with_shell([](ShellActions& s) { s.reload_watch_progress(); });
}

}  // namespace kelvarin::ui
