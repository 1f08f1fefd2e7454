/*
 * Joins the window, the QML views and background tasks to the plain rule objects: navigation,
 * search box, screen layout and keys. QML calls go down into those objects, which act on the
 * outside through the nested Bridge hosts, and the hosts update shell state and emit the signals
 * that make bindings read again. Task results return by another path, the Port, which is let go
 * first when the shell is destroyed. Construction order matters: the bridge comes before
 * everything that refers to it, and the key handler last, because it refers to navigation, search,
 * layout and player.
 */
#include "ui/app/AppShell.h"

#include "api/accounts/TokenStore.h"
#include "api/web/WebSession.h"
#include "i18n/I18n.h"
#include "platform/Platform.h"
#include "store/SearchHistory.h"
#include "ui/app/KeyNames.h"
#include "ui/app/Links.h"
#include "ui/app/ShellStart.h"
#include "ui/app/tasks/AccountTasks.h"
#include "ui/app/tasks/BrowserSignIn.h"
#include "ui/app/tasks/DeviceSignIn.h"
#include "ui/app/tasks/SearchTasks.h"
#include "ui/app/tasks/TaskContext.h"
#include "ui/mod/OpenMenu.h"
#include "ui/mod/QtWorker.h"
#include "ui/mod/Toasts.h"
#include "ui/mod/UiKit.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QJSEngine>

#include <cstdio>
#include <cstdlib>

namespace kelvarin::ui {

namespace {

// Set by the constructor and cleared first thing in the destructor. It is a plain pointer with no
// lock, so it may be read on the UI thread only.
AppShell* g_shell = nullptr;

// Passes the length explicitly, so a view into the middle of a longer string, without a
// terminating zero, converts correctly.
QString to_q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The player while there is none: nothing plays.
class NoPlayer final : public PlayerControl {
 public:
  bool has_video() const override { return false; }
  std::optional<std::string> current_video_id() const override { return std::nullopt; }
  bool current_is_short() const override { return false; }
  double position() const override { return 0; }
  double duration() const override { return 0; }
  double volume() const override { return 0; }
  // Normal rate, not 0: a speed shown or multiplied with no player present stays meaningful.
  double speed() const override { return 1; }
  bool paused() const override { return true; }
  bool queue_active() const override { return false; }
  size_t queue_pos() const override { return 0; }
  void seek(double) override {}
  void toggle_pause() override {}
  void set_speed(double) override {}
  void toggle_mute() override {}
  void toggle_captions() override {}
  void frame_step(bool) override {}
  bool seek_chapter(int) override { return false; }
  void play_queue_index(size_t) override {}
  void set_volume(double) override {}
  void toggle_audio_only() override {}
  bool audio_only() const override { return false; }
  void toggle_stats() override {}
  void start_hold_speed() override {}
  bool hold_active() const override { return false; }
  bool end_hold_speed() override { return false; }
  void pause_and_save() override {}
  void resume() override {}
  void play_next() override {}
  void redraw() override {}
};

// Without a UiKit, as when a shell runs with no user interface set up, the message is dropped and
// the caller carries on.
void toast(std::string_view text) {
  if (UiKit::exists()) show_toast(text);
}

bool ctrl_held() { return QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier); }

// isAncestorOf is false for the item itself, so equality is tested separately. The ancestor test
// counts focus on an inner part of a compound field as focus on the field. A null on either side
// gives false.
bool covers(const QQuickItem* field, const QQuickItem* focused) {
  return field && focused && (field == focused || field->isAncestorOf(focused));
}

}  // namespace

// The calls written with kelvarin:: need that qualifier: inside this member function the bare
// names would find the std::function members being filled in, not the free functions.
ShellServices ShellServices::program() {
  ShellServices s;
  s.match_search_history = [](std::string_view prefix, int64_t limit) {
    return kelvarin::match_search_history(prefix, limit);
  };
  s.add_search_history = [](std::string_view q) { kelvarin::add_search_history(q); };
  s.remove_search_history = [](std::string_view q) { kelvarin::remove_search_history(q); };
  s.settings = [] { return current_settings(); };
  s.toggle_theater_mode = [] { kelvarin::toggle_theater_mode(); };
  s.save_volume = [](double v) { set_volume_setting(v); };
  s.save_audio_only = [](bool on) { set_audio_only_setting(on); };
  s.clear_device_sign_in = [] { auth::clear_auth_tokens(); };
  s.disconnect_browser_session = [] { web::disconnect_web_session(); };
  s.show_in_file_manager = [](const std::filesystem::path& file) { return platform::show_in_file_manager(file); };
  return s;
}

// The shell's side of the plain rules' ports.
struct AppShell::Bridge {
  // One object serves both interfaces, so navigation and screen layout share the same view of the
  // shell. It keeps only a reference and reads the shell's members at call time, so hooks, window
  // or player replaced later are picked up.
  struct Nav final : NavigationHost, FullscreenWindow {
    explicit Nav(AppShell& shell) : s(shell) {}
    AppShell& s;

    PageRef make_page(const Route& route) override {
      return s.m_deps.pages ? s.m_deps.pages->make(route) : page_factory().make(route);
    }
    std::optional<std::string> player_video_id() const override { return s.player().current_video_id(); }
    double player_position() const override { return s.player().position(); }
    void close_context_menu() override {
      if (UiKit::exists()) UiKit::instance().menu()->close();
    }
    void end_hover_preview() override {
      if (s.m_hooks.end_hover_preview) s.m_hooks.end_hover_preview();
    }
    void schedule_image_cache_trim() override {
      if (s.m_hooks.schedule_image_cache_trim) s.m_hooks.schedule_image_cache_trim();
    }
    void clear_player_slot() override {
      if (s.m_hooks.clear_player_slot) s.m_hooks.clear_player_slot();
    }
    void focus_root() override { s.focus_root(); }
    void set_window_title(const std::string& title) override {
      // The title is kept even with no window attached; attach_window applies it later.
      s.m_window_title = to_q(title);
      if (s.m_window) s.m_window->setTitle(s.m_window_title);
    }
    void show_toast(const std::string& text) override { toast(text); }
    // The tab model is rebuilt before the signal, so a handler that reads the tabs and the route
    // together finds them in agreement.
    void changed() override {
      s.sync_tabs();
      Q_EMIT s.navigationChanged();
    }
    // Queued, so the pending navigation is applied from the event loop after the current call has
    // unwound, not in the middle of it. With the shell as context object, Qt drops the call if the
    // shell is destroyed first.
    void schedule_pending() override {
      QMetaObject::invokeMethod(
          &s, [shell = &s] { shell->m_navigation->apply_pending(); }, Qt::QueuedConnection);
    }

    void request_os_fullscreen(bool on) override {
      QQuickWindow* w = s.m_window;
      if (!w) return;
      if (on) {
        // The fullscreen bit is masked out so that what is stored is the state to return to. A
        // maximised window stores just the maximised bit and comes back through showMaximized; a
        // plain one stores no state and comes back through showNormal.
        s.m_states_before_fullscreen = w->windowStates() & ~Qt::WindowFullScreen;
        w->showFullScreen();
      } else if (s.m_states_before_fullscreen.testFlag(Qt::WindowMaximized)) {
        w->showMaximized();
      } else {
        w->showNormal();
      }
    }
  };

  struct Search final : SearchBoxHost {
    explicit Search(AppShell& shell) : s(shell) {}
    AppShell& s;

    std::vector<std::string> match_search_history(std::string_view prefix, int64_t limit) override {
      if (!s.m_services.match_search_history) return {};
      return s.m_services.match_search_history(prefix, limit);
    }
    void add_search_history(std::string_view query) override {
      if (s.m_services.add_search_history) s.m_services.add_search_history(query);
    }
    void remove_search_history(std::string_view query) override {
      if (s.m_services.remove_search_history) s.m_services.remove_search_history(query);
    }
    // The generation travels with the request and comes back through the Port, where the search
    // box uses it to tell whether the answer still belongs to the current text.
    void start_remote_suggestions(const std::string& text, uint64_t generation) override {
      if (s.m_deps.tasks) search_suggestions_task(*s.m_deps.tasks, s.m_port, text, generation);
    }
    void resolve_link(const std::string& link) override {
      if (s.m_deps.tasks) search_submit_task(*s.m_deps.tasks, s.m_port, link);
    }
    // The text is stored before the signal, so searchText already returns the new value when the
    // view writes it into its field.
    void set_search_text(const std::string& text) override {
      s.m_search_text = to_q(text);
      Q_EMIT s.searchTextRequested(s.m_search_text);
    }
    void focus_root() override { s.focus_root(); }
    void navigate(const Route& route) override { s.m_navigation->navigate(route); }
    void changed() override { Q_EMIT s.searchChanged(); }
  };

  // Serves both the shell's and the player's key rules, which is why ShellKeys is given this
  // object twice.
  struct Keys final : ShellKeysHost, PlayerKeysHost {
    explicit Keys(AppShell& shell) : s(shell) {}
    AppShell& s;

    bool downloads_open() const override { return s.m_downloads_open; }
    void close_downloads() override { s.setDownloadsOpen(false); }
    bool dialog_open() const override { return s.m_dialogs.is_open(); }
    void close_dialog() override { s.m_dialogs.close(); }
    bool context_menu_open() const override { return UiKit::exists() && UiKit::instance().menu()->isOpen(); }
    void close_context_menu() override {
      if (UiKit::exists()) UiKit::instance().menu()->close();
    }
    void focus_search() override {
      if (s.m_search_input) s.m_search_input->forceActiveFocus(Qt::ShortcutFocusReason);
    }
    bool scroll_page(std::string_view key, bool shift) override {
      // With no hook set this reports false, the same as a page that did not scroll.
      return s.m_hooks.scroll_page && s.m_hooks.scroll_page(key, shift);
    }
    // Settings are fetched on each call and not cached, so a changed step applies from the next
    // key press.
    double seek_step() const override { return s.settings()->seek_step; }
    bool shorts_in_player() const override { return s.settings()->shorts_in_player; }
    void toggle_theater_mode() override {
      if (s.m_services.toggle_theater_mode) s.m_services.toggle_theater_mode();
      Q_EMIT s.refreshed();
    }

    void show_toast(const std::string& text) override { toast(text); }
    void save_volume_setting(double volume) override {
      if (s.m_services.save_volume) s.m_services.save_volume(volume);
    }
    void save_audio_only_setting(bool on) override {
      if (s.m_services.save_audio_only) s.m_services.save_audio_only(on);
    }
  };

  // Runs while the shell is still being built, before navigation, search and layout exist. The
  // hosts may therefore only store the reference here.
  explicit Bridge(AppShell& shell) : nav(shell), search(shell), keys(shell) {}
  Nav nav;
  Search search;
  Keys keys;
};

// Tasks see the shell through this narrow interface. Its methods use navigation and search without
// null checks, so they must be called on the UI thread while the shell is alive.
class AppShell::Port final : public ShellPort {
 public:
  explicit Port(AppShell& shell) : m_shell(shell) {}

  // The tasks' routes carry ids from servers' answers: they pass the same checks as links.
  void navigate(const Route& route) override {
    // A route that fails the check is dropped without a message and the current page stays.
    if (auto checked = checked_route(route)) m_shell.m_navigation->navigate(*checked);
  }
  void navigate_to(const Route& route) override {
    if (auto checked = checked_route(route)) m_shell.m_navigation->navigate_to(*checked, ctrl_held());
  }
  bool suggestions_query_is_current(uint64_t generation) const override {
    return m_shell.m_search->suggestions_query_is_current(generation);
  }
  void store_remote_suggestions(std::vector<std::string> suggestions, uint64_t generation) override {
    m_shell.m_search->store_remote_suggestions(std::move(suggestions), generation);
  }
  void mark_account_pages_stale() override { m_shell.m_navigation->mark_account_pages_stale(); }
  // Pages held by the navigation are refreshed first, then the signal tells views outside them to
  // read shared data again. redraw sends the signal alone.
  void refresh_pages() override {
    m_shell.m_navigation->refresh_pages();
    Q_EMIT m_shell.refreshed();
  }
  void redraw() override { Q_EMIT m_shell.refreshed(); }

 private:
  AppShell& m_shell;
};

// m_hooks and m_services are copied out of m_deps, which works because m_deps is declared, and so
// initialised, first. From here on the copies are the ones used: set_hooks replaces m_hooks and
// leaves m_deps.hooks as it was.
AppShell::AppShell(std::string_view first_argument, Deps deps)
    : m_deps(std::move(deps)), m_hooks(m_deps.hooks), m_services(m_deps.services), m_player(m_deps.player) {
  // Two shells would compete for the one global pointer, and destroying either would clear it for
  // both, so a second one ends the program.
  if (g_shell) {
    std::fputs("AppShell: a second shell was made while one is alive\n", stderr);
    std::abort();
  }
  g_shell = this;
  m_bridge = std::make_unique<Bridge>(*this);
  m_port = std::make_shared<Port>(*this);
  m_layout = std::make_unique<ScreenLayout>(m_bridge->nav, [this] { Q_EMIT layoutChanged(); });

  Route start = start_route(first_argument, settings()->start_page);
  // m_navigation stays null until make_unique returns. The Navigation constructor must therefore
  // not call the host's changed(), since sync_tabs reads through that pointer.
  m_navigation = std::make_unique<Navigation>(m_bridge->nav, *m_layout, start);
  m_search = std::make_unique<SearchBox>(m_bridge->search);
  m_keys = std::make_unique<ShellKeys>(*m_navigation, *m_search, *m_layout, player(), m_bridge->keys, m_bridge->keys);
  // A start on a search route fills the search text too, so the field can show the query whose
  // results are on the page.
  if (auto* search = std::get_if<route::Search>(&start)) m_search_text = to_q(search->query);
  m_player_has_video = player().has_video();

  // The sign-in flows and account tasks use the port, so they start only after it and the objects
  // behind it exist. Without a task context both sign-in pointers stay null and the start methods
  // do nothing.
  if (m_deps.tasks) {
    m_device_sign_in = DeviceSignIn::create(*m_deps.tasks, *m_port, m_dialogs);
    m_browser_sign_in = BrowserSignIn::create(*m_deps.tasks, m_dialogs);
    start_account_tasks(*m_deps.tasks, m_port);
  }
  // Fills the tab model for the starting tab, so a view that binds before the first navigation
  // finds a row.
  sync_tabs();
}

AppShell::~AppShell() {
  // Cleared before anything is torn down, so code run by the steps below that asks for the shell
  // gets null and not a half-destroyed object.
  g_shell = nullptr;
  m_port.reset();  // tasks still running find no shell
  // Users go before what they use: the key handler refers to search and navigation, and navigation
  // refers to the layout and bridge, which are released later as ordinary members.
  m_keys.reset();
  m_search.reset();
  m_navigation.reset();
  // The released pages were handed to the event loop; a shell that goes at the end of the run
  // deletes them now.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

AppShell* AppShell::instance() { return g_shell; }

// Called by the QML engine for the singleton. The engine would otherwise take ownership of the
// returned object and delete it, while the shell belongs to whoever made it; CppOwnership prevents
// that.
AppShell* AppShell::create(QQmlEngine*, QJSEngine*) {
  if (!g_shell) {
    std::fputs("AppShell: the root view was loaded before the shell was made\n", stderr);
    return nullptr;
  }
  QJSEngine::setObjectOwnership(g_shell, QJSEngine::CppOwnership);
  return g_shell;
}

PlayerControl& AppShell::player() {
  static NoPlayer none;
  return m_player ? *m_player : none;
}

// Never returns null: an unset service and a service that returns null both lead to the defaults.
// The result is a snapshot, so read it again to see later changes.
std::shared_ptr<const Settings> AppShell::settings() const {
  std::shared_ptr<const Settings> snapshot = m_services.settings ? m_services.settings() : nullptr;
  return snapshot ? snapshot : std::make_shared<const Settings>(default_settings());
}

void AppShell::set_player(PlayerControl* player) {
  m_player = player;
  m_keys =
      std::make_unique<ShellKeys>(*m_navigation, *m_search, *m_layout, this->player(), m_bridge->keys, m_bridge->keys);
  player_changed();
}

// Signals only when the answer flips. Going from one video straight to another is true to true and
// emits nothing.
void AppShell::player_changed() {
  bool has = player().has_video();
  if (has == m_player_has_video) return;
  m_player_has_video = has;
  Q_EMIT flagsChanged();
}

// The old window's connections are cut first, otherwise its state changes would still reach the
// shell. Null just detaches.
void AppShell::attach_window(QQuickWindow* window) {
  if (m_window) disconnect(m_window, nullptr, this, nullptr);
  m_window = window;
  if (!window) return;
  connect(window, &QWindow::windowStateChanged, this, [this] { window_state_changed(); });
  connect(window, &QWindow::activeChanged, this, [this] {
    // m_keys is looked up when the signal arrives, not captured, because set_player may have
    // replaced it. Only losing activation is passed on.
    if (m_window && !m_window->isActive()) m_keys->on_window_deactivated();
  });
  if (!m_window_title.isEmpty()) window->setTitle(m_window_title);
  // The signals report later changes only, so a window that is already fullscreen or minimised
  // must be read once here.
  window_state_changed();
}

void AppShell::window_state_changed() {
  if (!m_window) return;
  Qt::WindowStates states = m_window->windowStates();
  // The layout is told the state the window really has, so fullscreen entered or left through the
  // window manager is followed as well as the shell's own requests.
  m_layout->on_window_fullscreen_changed(states.testFlag(Qt::WindowFullScreen));
  MinimizeWatcher::Conditions conditions;
  conditions.background_play = settings()->background_play;
  // An unset hook counts as no picture-in-picture window.
  conditions.pip_open = m_hooks.pip_open && m_hooks.pip_open();
  m_minimize.on_window_state(player(), states.testFlag(Qt::WindowMinimized), conditions);
}

void AppShell::focus_root() {
  if (!m_root_item) return;
  QQuickWindow* window = m_root_item->window();
  QQuickItem* focused = window ? window->activeFocusItem() : nullptr;
  if (focused == m_root_item) return;
  // A focus scope hands forceActiveFocus on to the child that had the focus last: take it from the
  // focused item and the scopes between it and the root first.
  if (focused && m_root_item->isAncestorOf(focused)) {
    // Stops before the root, which keeps its own focus flag. With root > page > field focused, the
    // field and then the page are cleared.
    for (QQuickItem* item = focused; item && item != m_root_item; item = item->parentItem()) item->setFocus(false);
  }
  m_root_item->forceActiveFocus(Qt::OtherFocusReason);
}

KeyFocus AppShell::focus_snapshot() const {
  KeyFocus focus;
  QQuickItem* focused = m_window ? m_window->activeFocusItem() : nullptr;
  // Falls back to the root item's own window when the attached window has no focused item or none
  // is attached.
  if (!focused && m_root_item && m_root_item->window()) focused = m_root_item->window()->activeFocusItem();
  focus.search_input = covers(m_search_input, focused);
  focus.prompt_input = covers(m_prompt_input, focused);
  QQuickItem* content = focused ? focused->window()->contentItem() : nullptr;
  // The root and the window's content item count as no element. This flag does not exclude the
  // fields above: with the search field focused, both search_input and other_element are true.
  focus.other_element = focused && focused != m_root_item && focused != content;
  return focus;
}

void AppShell::sync_tabs() {
  std::vector<TabsModel::Row> rows;
  const auto& tabs = m_navigation->tabs();
  for (size_t i = 0; i < tabs.size(); ++i) {
    bool active = i == m_navigation->active_tab();
    // The active tab's row uses the navigation's current route, the others the route stored with
    // the tab. With three tabs and active_tab() at 1, rows 0 and 2 come from storage and row 1
    // from route().
    const Route& route = active ? m_navigation->route() : tabs[i].route;
    rows.push_back({tabs[i].id, to_q(route_title(route)), active, static_cast<int>(route_kind(route))});
  }
  m_tabs.set_rows(std::move(rows));
}

bool AppShell::open_link(std::string_view text) {
  auto route = parse_link(text);
  if (!route) return false;
  m_navigation->navigate(*route);
  return true;
}

void AppShell::open_dialog(AppDialog dialog) { m_dialogs.open(std::move(dialog)); }

void AppShell::open_save_to_playlist(const VideoItem& video) { m_dialogs.open(SaveToPlaylistDialog{video}); }

void AppShell::start_device_sign_in() {
  if (m_device_sign_in) m_device_sign_in->start();
}

void AppShell::start_browser_sign_in() {
  if (m_browser_sign_in) m_browser_sign_in->start();
}

void AppShell::sign_out() {
  if (m_services.clear_device_sign_in) m_services.clear_device_sign_in();
  toast(kelvarin::tr("Signed out"));
  // After the sign-in data is cleared, so a page that reloads because of the mark already runs
  // signed out.
  m_navigation->mark_account_pages_stale();
  Q_EMIT refreshed();
}

void AppShell::disconnect_browser_sign_in() {
  if (m_services.disconnect_browser_session) m_services.disconnect_browser_session();
  toast(kelvarin::tr("Browser sign-in disconnected"));
  Q_EMIT refreshed();
}

void AppShell::show_in_folder(const std::filesystem::path& file) {
  std::error_code ec;
  // The error_code overload does not throw, so a missing file, an unreadable path and a directory
  // all end in the toast.
  if (!std::filesystem::is_regular_file(file, ec)) {
    toast(kelvarin::tr("File not found (moved or deleted)"));
    return;
  }
  // The work below gets copies of the callable and the path, so the blocking call touches no shell
  // state from the worker.
  if (!m_services.show_in_file_manager) return;
  // The file manager may be started by the bus first: off the UI thread. Its failure is not shown.
  run_on_worker(
      this, [show = m_services.show_in_file_manager, file] { return show(file).ok(); }, [](bool) {});
}

void AppShell::reload_watch_progress() {
  // Qualified because the member of the same name would hide the free function.
  if (m_deps.tasks) kelvarin::ui::reload_watch_progress(*m_deps.tasks);
}

int AppShell::activeTab() const { return static_cast<int>(m_navigation->active_tab()); }
PageObject* AppShell::currentPage() const { return page_object(m_navigation->page()); }
RouteValue AppShell::route() const { return m_navigation->route(); }
int AppShell::routeKind() const { return static_cast<int>(route_kind(m_navigation->route())); }
QString AppShell::routeTitle() const { return to_q(route_title(m_navigation->route())); }
bool AppShell::isPlayerRoute() const { return is_player_route(m_navigation->route()); }
bool AppShell::canGoBack() const { return !m_navigation->back_stack().empty(); }
bool AppShell::canGoForward() const { return !m_navigation->forward_stack().empty(); }
bool AppShell::fullscreen() const { return m_layout->fullscreen(); }
bool AppShell::windowFill() const { return m_layout->window_fill(); }
bool AppShell::drawerOpen() const { return m_navigation->drawer_open(); }
// Emits nothing itself: the property notifies through navigationChanged, which comes from the
// navigation's host.
void AppShell::setDrawerOpen(bool on) { m_navigation->set_drawer_open(on); }

void AppShell::setSidebarExpanded(bool on) {
  // The early return keeps a binding that writes back the same value from signalling again. The
  // setters below do the same; flagsChanged is shared, so one change makes all flag bindings read
  // again.
  if (on == m_sidebar_expanded) return;
  m_sidebar_expanded = on;
  Q_EMIT flagsChanged();
}

void AppShell::setDownloadsOpen(bool on) {
  if (on == m_downloads_open) return;
  m_downloads_open = on;
  Q_EMIT flagsChanged();
}

void AppShell::setShowAllSubscriptions(bool on) {
  if (on == m_show_all_subscriptions) return;
  m_show_all_subscriptions = on;
  Q_EMIT flagsChanged();
}

QStringList AppShell::suggestions() const {
  QStringList rows;
  // A closed list reads as empty even if the search box still holds matches.
  if (!m_search->suggestions_open()) return rows;
  for (const auto& row : m_search->merged_suggestions()) rows.push_back(to_q(row));
  return rows;
}

int AppShell::suggestionHighlight() const {
  auto highlight = m_search->suggestion_highlight();
  // -1 means no row is highlighted; 0 is the first row of suggestions().
  return highlight ? static_cast<int>(*highlight) : -1;
}

bool AppShell::suggestionsOpen() const { return m_search->suggestions_open(); }

void AppShell::setRootItem(QQuickItem* item) {
  if (item == m_root_item) return;
  m_root_item = item;
  // Takes the window from the root item only if none was attached, so an explicit attach_window
  // wins. An item not yet in a window gives null, which attach_window accepts.
  if (item && !m_window) attach_window(item->window());
  focus_root();
  Q_EMIT focusItemsChanged();
}

void AppShell::setSearchInput(QQuickItem* item) {
  if (item == m_search_input) return;
  m_search_input = item;
  Q_EMIT focusItemsChanged();
}

void AppShell::setPromptInput(QQuickItem* item) {
  if (item == m_prompt_input) return;
  m_prompt_input = item;
  Q_EMIT focusItemsChanged();
}

void AppShell::navigateTo(const RouteValue& route) { m_navigation->navigate_to(route.route(), ctrl_held()); }
void AppShell::navigate(const RouteValue& route) { m_navigation->navigate(route.route()); }
void AppShell::openInNewTab(const RouteValue& route, bool activate) {
  m_navigation->open_in_new_tab(route.route(), activate);
}
void AppShell::goBack() { m_navigation->go_back(); }
void AppShell::goForward() { m_navigation->go_forward(); }
void AppShell::reloadPage() { m_navigation->reload_page(); }
void AppShell::activateTab(int index) {
  // The test comes before the cast: -1 converted to size_t would become the largest index. The
  // upper end is not checked here.
  if (index >= 0) m_navigation->activate_tab(static_cast<size_t>(index));
}
void AppShell::closeTab(int index) {
  if (index >= 0) m_navigation->close_tab(static_cast<size_t>(index));
}
void AppShell::cycleTab(int step) { m_navigation->cycle_tab(step); }
void AppShell::newTab() { m_navigation->open_in_new_tab(route::Home{}, true); }

void AppShell::searchEdited(const QString& text) {
  // Stored first, so bindings that read searchText while the search box reports its change see the
  // new text.
  m_search_text = text;
  m_search->on_text_changed(text.toStdString());
}

void AppShell::searchFocusChanged(bool focused, const QString& text) {
  if (focused) {
    m_search->on_focus_gained(text.toStdString());
    return;
  }
  // The list stays a moment so that a press on one of its rows still lands.
  QPointer<AppShell> self(this);
  // The delayed call can outlive the shell, so it holds a QPointer, which turns null when the
  // shell is destroyed. Without a UiKit there is no scheduler and the list closes at once.
  auto close = [self] {
    if (self) self->m_search->on_focus_lost_elapsed();
  };
  if (UiKit::exists()) {
    UiKit::instance().scheduler().post_after(std::chrono::milliseconds(200), close);
  } else {
    close();
  }
}

void AppShell::searchEnter(const QString& text) { m_search->on_enter(text.toStdString()); }
void AppShell::submitSearch(const QString& text) { m_search->submit_search(text.toStdString()); }
bool AppShell::isHistorySuggestion(const QString& text) const { return m_search->is_history_row(text.toStdString()); }
void AppShell::removeSuggestion(const QString& text, const QString& fieldText) {
  m_search->remove_history_row(text.toStdString(), fieldText.toStdString());
}

bool AppShell::keyDown(int key, int modifiers, bool autoRepeat) {
  auto event = key_event_from_qt(key, Qt::KeyboardModifiers(modifiers), autoRepeat);
  // A key with no translation is reported as not taken, so QML can pass it on to other items.
  if (!event) return false;
  return m_keys->on_key_down(*event, focus_snapshot());
}

void AppShell::keyUp(int key, bool autoRepeat) {
  if (autoRepeat) return;  // a held key repeats its release too; only the real one counts
  // Modifiers are left empty because only the key name is passed on for a release. No focus is
  // considered either, so a hold begun by a press can end wherever the focus is by then.
  if (auto event = key_event_from_qt(key, {}, false)) m_keys->on_key_up(event->key);
}

void AppShell::toggleFullscreen() { m_layout->toggle_fullscreen(); }
void AppShell::toggleWindowFill() { m_layout->toggle_window_fill(); }
void AppShell::exitFullscreen() { m_layout->exit_fullscreen(); }
void AppShell::enterMiniPlayer() { m_keys->enter_mini_player(); }
void AppShell::showInFolder(const QString& path) { show_in_folder(platform::path_from_utf8(path.toStdString())); }

}  // namespace kelvarin::ui
