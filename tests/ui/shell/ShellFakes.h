#pragma once
// The shell's views over a real navigation and search box and a store file holding the library, with
// the root view's state faked: pages that draw as the stub page (StubPage.qml), a recorded account
// and actions.

#include "UiHarness.h"

#include "settings/SettingsHolder.h"
#include "store/Store.h"
#include "ui/app/Navigation.h"
#include "ui/app/ScreenLayout.h"
#include "ui/app/SearchBox.h"
#include "ui/kit/UiContext.h"
#include "ui/kit/UiKit.h"
#include "ui/shell/ShellViewModel.h"
#include "ui/shell/SidebarRows.h"

#include "TempDir.h"

#include <gtest/gtest.h>
#include <QTest>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin::shell {

struct StubPage final : ui::ShellPage {
  explicit StubPage(ui::Route r) : route(std::move(r)) {}
  std::string_view kind() const override { return "StubPage"; }
  ui::Route route;
};

struct FakeShell final : ui::NavigationHost, ui::SearchBoxHost, ui::FullscreenWindow, ShellViewHost {
  // ---- what the test sets
  bool downloads = false;
  bool expanded = true;
  bool show_all = false;
  bool full_screen = false;
  std::optional<AccountInfo> account;
  std::optional<CurrentVideo> video;
  std::vector<std::string> history;
  // ---- what the views did
  std::vector<std::string> calls;
  std::vector<std::string> toasts;
  std::vector<ui::KeyEvent> keys;
  std::vector<ui::KeyFocus> key_focus;
  std::function<void()> on_save;  // the close button saved the window's bounds

  // The order of these members matters. The navigation takes the layout, so the layout has to be
  // built first, and the model comes last so that it is destroyed before the navigation and search
  // box it was given.
  ui::ScreenLayout layout{*this, [] {}};
  ui::Navigation nav{*this, layout, ui::route::Home{}};
  ui::SearchBox search{*this};
  std::unique_ptr<ShellViewModel> model;

  // The view model over the harness's kit and context (its store and settings), as the context's
  // shell view model.
  void make(kelvarin::test::UiHarness& h, std::shared_ptr<DownloadListPort> list = {}) {
    ui::UiContext& ui = h.context();
    model = std::make_unique<ShellViewModel>(ShellViewModel::Parts{nav, search, *this, ui.scheduler(), ui.menu(),
                                                                   ui.store(), thread_worker(), ui.settings(),
                                                                   std::move(list), [this] {
                                                                     calls.push_back("save");
                                                                     if (on_save) on_save();
                                                                   }});
    ui.set_part<shell::ShellViewModel>(model.get());
  }

  // Navigation host.
  ui::PageRef make_page(const ui::Route& r) override { return std::make_shared<StubPage>(r); }
  std::optional<std::string> player_video_id() const override {
    return video ? std::optional<std::string>(video->id) : std::nullopt;
  }
  double player_position() const override { return 0; }
  void close_context_menu() override {}
  void end_hover_preview() override {}
  void schedule_image_cache_trim() override {}
  void clear_player_slot() override {}
  void focus_root() override {
    // There is no model until make() has run, and the navigation and search box exist before that;
    // the null checks here and in the other callbacks let such early calls pass.
    if (model) model->focus_root();
  }
  void set_window_title(const std::string&) override {}
  void show_toast(const std::string& text) override { toasts.push_back(text); }
  void changed() override {
    if (model) model->refresh();
  }
  void schedule_pending() override {}

  // Search box host.
  std::vector<std::string> match_search_history(std::string_view prefix, int64_t limit) override {
    // Matches by exact prefix, case included, in stored order, which is newest first as new
    // queries go in at the front. With {"cat", "car"}, prefix "ca" and limit 1 the result is
    // {"cat"}; a limit of zero or less gives nothing.
    std::vector<std::string> out;
    for (const auto& h : history)
      if (h.rfind(prefix, 0) == 0 && static_cast<int64_t>(out.size()) < limit) out.push_back(h);
    return out;
  }
  // A repeated query is stored again, not moved to the front; removing it takes out each copy.
  void add_search_history(std::string_view q) override { history.insert(history.begin(), std::string(q)); }
  void remove_search_history(std::string_view q) override { std::erase(history, std::string(q)); }
  // Only the text is recorded. No answer follows, so a test that needs suggestions has to deliver
  // them itself.
  void start_remote_suggestions(const std::string& text, uint64_t) override { calls.push_back("remote " + text); }
  void resolve_link(const std::string& link) override { calls.push_back("resolve " + link); }
  void set_search_text(const std::string& text) override {
    if (model) model->set_search_text(text);
  }
  void navigate(const ui::Route& r) override { nav.navigate(r); }

  // Fullscreen window.
  void request_os_fullscreen(bool) override {}

  // Shell view host.
  bool downloads_open() const override { return downloads; }
  void set_downloads_open(bool open) override { downloads = open; }
  bool sidebar_expanded() const override { return expanded; }
  void set_sidebar_expanded(bool e) override { expanded = e; }
  bool show_all_subscriptions() const override { return show_all; }
  void set_show_all_subscriptions(bool all) override { show_all = all; }
  bool fullscreen() const override { return full_screen; }
  std::optional<AccountInfo> device_account() const override { return account; }
  std::optional<CurrentVideo> current_video() const override { return video; }
  void start_device_sign_in() override { calls.push_back("sign in"); }
  void sign_out() override { calls.push_back("sign out"); }
  void sync_subscriptions() override { calls.push_back("sync"); }
  void open_my_channel(const std::string& address) override { calls.push_back("channel " + address); }
  void show_in_folder(const std::string& path) override { calls.push_back("show " + path); }
  // Event and focus are stored in step, so the same index in both lists belongs to one key press.
  // Only escape counts as handled; other keys go on to whoever asks next.
  bool key_down(const ui::KeyEvent& e, const ui::KeyFocus& f) override {
    keys.push_back(e);
    key_focus.push_back(f);
    return e.key == "escape";
  }
  void key_up(const std::string& key) override { calls.push_back("key up " + key); }
};

// One window: settings, a store file, the fake root state and the root view loaded at 1280 by 800.
struct ShellWindow {
  kelvarin::test::TempDir dir;
  ManualClock clock;
  std::unique_ptr<Store> db = std::move(Store::open(dir.path() / "kelvarin.db", clock).value());
  std::optional<kelvarin::test::ScopedSettingsWith> settings;
  FakeShell s;  // outlives the views
  kelvarin::test::UiHarness h;
  QQuickItem* root = nullptr;

  // The defaults with the given settings.json keys (SettingsKeys.h).
  explicit ShellWindow(std::string_view settings_keys = "{}") {
    settings.emplace(settings_keys);
    start();
  }
  void start() {
    h.apply_settings(*settings->holder().current());
    h.use_store(*db);
    h.use_settings(settings->holder());
  }
  // The root view, with the library the full sidebar shows once its read on the worker has come (the
  // protected playlists are always there).
  QQuickItem* load(int w = 1280, int height = 800) {
    s.make(h);
    root = h.load("ShellRoot", {{"width", w}, {"height", height}});
    h.grab();
    if (root && sidebar_is_full(s.nav.route(), s.expanded) && !h.run_until([&] { return shown("s-lp-1"); }))
      return nullptr;
    return root;
  }
  QQuickItem* item(const char* name) {
    h.grab();  // positioners place their children on the frame
    return h.find(name);
  }
  bool shown(const char* name) {
    QQuickItem* i = item(name);
    return i && i->isVisible() && i->width() > 0;
  }
  void tap(const char* name, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers mods = {}) {
    QQuickItem* i = item(name);
    ASSERT_TRUE(i) << name;
    h.click(i, b, mods);
  }
  void press(const char* name) {
    QQuickItem* i = item(name);
    ASSERT_TRUE(i) << name;
    const QPoint p = i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint();
    QTest::mousePress(&h.window(), Qt::LeftButton, {}, p);
    h.process();
    QTest::mouseRelease(&h.window(), Qt::LeftButton, {}, p);
    h.process();
  }
  ui::Route route() const { return s.nav.route(); }
};

}  // namespace kelvarin::shell
