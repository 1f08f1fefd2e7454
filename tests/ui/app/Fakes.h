/*
 * Records what the shell's logic asks of its surroundings, so a test can drive that logic and then
 * compare counters, lists and flags. Most overrides write to a public field or answer from one,
 * and a test sets the answering fields beforehand. FakeNavigationHost builds FakePage objects,
 * whose constructor and destructor keep the host's count of living pages. FakeWindow also calls
 * back: it reports an obeyed request to the ScreenLayout it was given.
 */
#pragma once
// Stand-ins for what the shell's navigation, search box and keys talk to: pages that count how many
// are alive, a window that records fullscreen requests, the player keys' toasts and saved volume.
// (The player itself is the real one: PlayerHarness.h.)

#include "ui/app/Navigation.h"
#include "ui/app/PlayerKeys.h"
#include "ui/app/ScreenLayout.h"
#include "ui/app/SearchBox.h"
#include "ui/shell/ShellKeys.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvarin::ui::fakes {

class FakePage : public ShellPage {
 public:
  // The counter belongs to the caller and is written again by the destructor, so it must outlive
  // the page. With make_page() it is a member of the host: pages still held in a PageRef have to
  // go before the host does.
  FakePage(Route route, int serial, int* alive) : route(std::move(route)), serial(serial), m_alive(alive) {
    ++*m_alive;
  }
  ~FakePage() override { --*m_alive; }
  std::string_view kind() const override {
    return std::holds_alternative<route::Shorts>(route) ? "ShortsPage" : "FakePage";
  }
  void refresh() override { ++refreshes; }
  // A page that isn't a Shorts page returns false and records nothing, so a test can tell a
  // refused step from a taken one.
  bool shorts_step(int direction) override {
    if (!std::holds_alternative<route::Shorts>(route)) return false;
    shorts_steps.push_back(direction);
    return true;
  }

  Route route;
  int serial;
  int refreshes = 0;
  std::vector<int> shorts_steps;

 private:
  int* m_alive;
};

// The cast isn't checked at run time: the reference must be non-null and hold a page made by
// FakeNavigationHost.
inline FakePage& as_fake(const PageRef& page) { return static_cast<FakePage&>(*page); }

// A window whose fullscreen requests are recorded; it obeys them unless told to refuse.
class FakeWindow : public FullscreenWindow {
 public:
  // The request is recorded before refusal is considered, so refused ones show up too. The layout
  // hears back only when its state differs from the request; without a layout set, the request is
  // just recorded.
  void request_os_fullscreen(bool on) override {
    requests.push_back(on);
    if (!refuse && layout && on != layout->os_fullscreen()) layout->on_window_fullscreen_changed(on);
  }
  std::vector<bool> requests;
  bool refuse = false;
  ScreenLayout* layout = nullptr;
};

class FakeNavigationHost : public NavigationHost {
 public:
  PageRef make_page(const Route& route) override {
    // Incremented first, so the count doubles as the serial: the first page gets 1, the second 2.
    ++pages_made;
    return std::make_shared<FakePage>(route, pages_made, &pages_alive);
  }
  std::optional<std::string> player_video_id() const override { return playing; }
  double player_position() const override { return position; }
  void close_context_menu() override { menu_open = false; }
  void end_hover_preview() override { ++hover_ends; }
  void schedule_image_cache_trim() override { ++trims; }
  void clear_player_slot() override { ++slot_clears; }
  void focus_root() override { ++focus_moves; }
  void set_window_title(const std::string& title) override { this->title = title; }
  void show_toast(const std::string& text) override { toasts.push_back(text); }
  void changed() override { ++changes; }
  void schedule_pending() override { ++pending_scheduled; }

  std::optional<std::string> playing;
  double position = 0;
  bool menu_open = false;
  int pages_made = 0;
  int pages_alive = 0;
  int hover_ends = 0;
  int trims = 0;
  int slot_clears = 0;
  int focus_moves = 0;
  int changes = 0;
  int pending_scheduled = 0;
  std::string title;
  std::vector<std::string> toasts;
};

class FakePlayerKeysHost : public PlayerKeysHost {
 public:
  void show_toast(const std::string& text) override { toasts.push_back(text); }
  void save_volume_setting(double volume) override { saved_volume = volume; }
  std::vector<std::string> toasts;
  // Empty until a save happens, which keeps a saved volume of 0 apart from no save at all.
  std::optional<double> saved_volume;
};

class FakeSearchHost : public SearchBoxHost {
 public:
  std::vector<std::string> match_search_history(std::string_view prefix, int64_t limit) override {
    std::vector<std::string> out;
    for (const auto& q : history) {  // newest first
      // Matching is case-sensitive and keeps the stored order. With {"cats", "dogs", "cars"},
      // prefix "ca" and limit 1 give {"cats"}; a limit of 0 gives nothing, and an empty prefix
      // matches every entry.
      if (q.starts_with(prefix) && static_cast<int64_t>(out.size()) < limit) out.push_back(q);
    }
    return out;
  }
  void add_search_history(std::string_view query) override { added.emplace_back(query); }
  void remove_search_history(std::string_view query) override {
    history.erase(std::remove(history.begin(), history.end(), query), history.end());
  }
  void start_remote_suggestions(const std::string& text, uint64_t generation) override {
    remote_requests.emplace_back(text, generation);
  }
  void resolve_link(const std::string& link) override { resolved.push_back(link); }
  void set_search_text(const std::string& text) override { field = text; }
  void focus_root() override { ++focus_root_calls; }
  void navigate(const Route& route) override { routes.push_back(describe_route(route)); }
  void changed() override { ++changes; }

  std::vector<std::string> history;
  std::vector<std::string> added;
  std::vector<std::pair<std::string, uint64_t>> remote_requests;
  std::vector<std::string> resolved;
  std::vector<std::string> routes;
  std::string field;
  int focus_root_calls = 0;
  int changes = 0;
};

class FakeShellKeysHost : public ShellKeysHost {
 public:
  bool downloads_open() const override { return downloads; }
  void close_downloads() override { downloads = false; }
  bool dialog_open() const override { return dialog; }
  void close_dialog() override { dialog = false; }
  bool context_menu_open() const override { return menu; }
  void close_context_menu() override { menu = false; }
  void focus_search() override { ++search_focus_requests; }
  bool scroll_page(std::string_view key, bool shift) override {
    // The modifier becomes a suffix: key "space" with shift is recorded as "space+shift". The call
    // is recorded even when scrolls_page makes it answer false.
    scrolls.push_back(std::string(key) + (shift ? "+shift" : ""));
    return scrolls_page;
  }
  double seek_step() const override { return 5; }
  bool shorts_in_player() const override { return shorts_in_player_setting; }
  void toggle_theater_mode() override { ++theater_toggles; }

  bool downloads = false;
  bool dialog = false;
  bool menu = false;
  bool scrolls_page = true;
  bool shorts_in_player_setting = false;
  int search_focus_requests = 0;
  int theater_toggles = 0;
  std::vector<std::string> scrolls;
};

}  // namespace kelvarin::ui::fakes
