/*
 * Builds the application shell from its plain-rule parts and joins them to the window, the player,
 * the background tasks and QML. Those parts call back through host interfaces that the nested
 * structs of Bridge implement, mostly by forwarding to the shell's members and to optional hooks
 * and services. Tasks come in through a shared Port, and code below the shell through the
 * ShellActions part registered in the context. Many state changes end in changed(), which
 * refreshes the view model and then tells QML. The order of construction matters, because later
 * parts take references to earlier ones and some callbacks can run while members are still null.
 */
#include "ui/shell/AppShell.h"

#include "api/accounts/TokenStore.h"
#include "api/web/WebSession.h"
#include "core/Perf.h"
#include "i18n/I18n.h"
#include "platform/Platform.h"
#include "ui/app/Links.h"
#include "ui/app/PlayerBindings.h"
#include "ui/app/ShellStart.h"
#include "ui/app/WatchSession.h"
#include "ui/dialogs/LibraryDialogs.h"
#include "ui/dialogs/SaveToPlaylist.h"
#include "ui/dialogs/ShellDialogs.h"
#include "ui/dialogs/UpdateFlow.h"
#include "ui/image_cache/ImageCache.h"
#include "ui/kit/Lang.h"
#include "ui/kit/OpenMenu.h"
#include "ui/kit/QtText.h"
#include "ui/kit/QtWorker.h"
#include "ui/kit/Toasts.h"
#include "ui/kit/UiContext.h"
#include "ui/kit/UiKit.h"
#include "ui/player/PlayerEntity.h"
#include "ui/player/PlayerSlot.h"
#include "ui/shell/ShellViewHost.h"
#include "ui/shell/ShellViewModel.h"
#include "ui/tasks/AccountTasks.h"
#include "ui/tasks/BrowserSignIn.h"
#include "ui/tasks/DeviceSignIn.h"
#include "ui/tasks/SearchTasks.h"
#include "ui/tasks/TaskContext.h"
#include "ui/widgets/PageScroller.h"
#include "ui/widgets/SmoothScroll.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QJSEngine>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace kelvarin::ui {

namespace {

// What the account tasks use of the context.
AccountParts account_parts(UiContext& ui) { return {ui.store(), ui.settings(), ui.account()}; }

// A line for the error stream: a search query from a link may hold line breaks or escapes.
std::string printable_text(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // The cast matters where char is signed: the bytes of a UTF-8 letter such as "é" would be
    // negative there, pass the < 0x20 test and turn into question marks. With it only control
    // bytes change, so "a\nb" reads "a?b".
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return out;
}

// Gives the modifiers as Qt knows them at the moment of the call, not those of an earlier click. A
// task that navigates when its answer arrives therefore goes by the key state at that time.
bool ctrl_held() { return QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier); }

}  // namespace

// The shell's side of the plain rules' ports and of the view model's host.
struct AppShell::Bridge {
  // One object plays two roles: Navigation takes it as its host and ScreenLayout as the window
  // that can go fullscreen.
  struct Nav final : NavigationHost, FullscreenWindow {
    explicit Nav(AppShell& shell) : s(shell) {}
    AppShell& s;

    PageRef make_page(const Route& route) override {
      PageRef page = s.m_deps.pages->make(route);
      // A page's own caption goes to its tab and, while it is shown, the window title.
      if (PageObject* object = page_object(page)) {
        // The shell is the context object, so the connection ends with whichever of the two goes
        // first. The raw page pointer in the lambda is valid whenever it runs, because the page
        // itself is the sender.
        QObject::connect(object, &PageObject::captionChanged, &s,
                         [shell = &s, object] { shell->navigation().page_caption_changed(*object); });
      }
      return page;
    }
    std::optional<std::string> player_video_id() const override { return s.player().current_video_id(); }
    double player_position() const override { return s.player().position(); }
    void close_context_menu() override { s.m_ui.menu().close(); }
    void end_hover_preview() override {
      if (s.m_hooks.end_hover_preview) s.m_hooks.end_hover_preview();
    }
    void schedule_image_cache_trim() override {
      if (s.m_hooks.schedule_image_cache_trim) s.m_hooks.schedule_image_cache_trim();
      s.m_memory_release.request();
    }
    void clear_player_slot() override {
      if (s.m_hooks.clear_player_slot) s.m_hooks.clear_player_slot();
    }
    void focus_root() override {
      if (s.m_view_model) s.m_view_model->focus_root();
    }
    void set_window_title(const std::string& title) override {
      // Kept as well as applied: the start page sets its title before a window is attached, and
      // attach_window puts the kept one on the window later.
      s.m_window_title = qs(title);
      if (s.m_window) s.m_window->setTitle(s.m_window_title);
    }
    void show_toast(const std::string& text) override { s.toast(text); }
    void changed() override { s.changed(); }
    void schedule_pending() override {
      // Queued, so the pending work runs from the event loop after the present handler has
      // returned. With the shell as context object, Qt drops the call if the shell is destroyed
      // first.
      QMetaObject::invokeMethod(
          &s, [shell = &s] { shell->m_navigation->apply_pending(); }, Qt::QueuedConnection);
    }

    void request_os_fullscreen(bool on) override {
      QQuickWindow* w = s.m_window;
      if (!w) return;
      if (on) {
        // Remembers what to return to, without the fullscreen bit itself. A maximized window thus
        // comes back through showMaximized below, and a window in another state through
        // showNormal.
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
    void start_remote_suggestions(const std::string& text, uint64_t generation) override {
      // The generation travels with the request, so that the task can ask the port whether the
      // answer still belongs to the text in the box, and hand it back with the suggestions.
      if (s.m_deps.tasks) search_suggestions_task(*s.m_deps.tasks, s.m_port, text, generation);
    }
    void resolve_link(const std::string& link) override {
      if (s.m_deps.tasks) search_submit_task(*s.m_deps.tasks, s.m_port, link);
    }
    void set_search_text(const std::string& text) override {
      if (s.m_view_model) s.m_view_model->set_search_text(text);
    }
    void focus_root() override {
      if (s.m_view_model) s.m_view_model->focus_root();
    }
    void navigate(const Route& route) override { s.m_navigation->navigate(route); }
    void changed() override { s.changed(); }
  };

  // ShellKeys is given this object twice, once for each interface. A method that both interfaces
  // declare, should there be one, is answered by a single override here.
  struct Keys final : ShellKeysHost, PlayerKeysHost {
    explicit Keys(AppShell& shell) : s(shell) {}
    AppShell& s;

    bool downloads_open() const override { return s.m_downloads_open; }
    void close_downloads() override { s.set_downloads_open(false); }
    bool dialog_open() const override { return s.m_dialogs.is_open(); }
    void close_dialog() override { s.m_dialogs.close(); }
    bool context_menu_open() const override { return s.m_ui.menu().isOpen(); }
    void close_context_menu() override { s.m_ui.menu().close(); }
    void focus_search() override {
      if (s.m_view_model) s.m_view_model->focus_search();
    }
    bool scroll_page(std::string_view key, bool shift) override {
      // Without a hook the answer is false, which is also what a hook returns when it did not
      // scroll.
      return s.m_hooks.scroll_page && s.m_hooks.scroll_page(key, shift);
    }
    double seek_step() const override { return s.settings().seek_step; }
    bool shorts_in_player() const override { return s.settings().shorts_in_player; }
    void toggle_theater_mode() override {
      if (s.m_services.toggle_theater_mode) s.m_services.toggle_theater_mode();
    }

    void show_toast(const std::string& text) override { s.toast(text); }
    void save_volume_setting(double volume) override {
      if (s.m_services.save_volume) s.m_services.save_volume(volume);
    }
  };

  struct View final : shell::ShellViewHost {
    explicit View(AppShell& shell) : s(shell) {}
    AppShell& s;

    bool downloads_open() const override { return s.m_downloads_open; }
    void set_downloads_open(bool open) override { s.set_downloads_open(open); }
    bool sidebar_expanded() const override { return s.m_sidebar_expanded; }
    void set_sidebar_expanded(bool expanded) override { s.set_sidebar_expanded(expanded); }
    bool show_all_subscriptions() const override { return s.m_show_all_subscriptions; }
    void set_show_all_subscriptions(bool all) override { s.set_show_all_subscriptions(all); }
    bool fullscreen() const override { return s.m_layout->fullscreen(); }

    std::optional<shell::AccountInfo> device_account() const override {
      const auth::DeviceAccount& device = s.m_ui.account();
      // Three answers are possible: nothing when signed out, an empty AccountInfo when signed in
      // while the account's details are not known, and a filled one otherwise. Callers must not
      // take empty fields for being signed out.
      if (!device.signed_in()) return std::nullopt;
      auto account = device.account();
      if (!account) return shell::AccountInfo{};
      return shell::AccountInfo{account->name, account->handle, account->avatar};
    }
    std::optional<shell::CurrentVideo> current_video() const override {
      const auto& video = s.player().current_video();
      if (!video) return std::nullopt;
      return shell::CurrentVideo{video->id, video->title, video->channel_name, video->is_short};
    }

    void start_device_sign_in() override { s.start_device_sign_in(); }
    void sign_out() override { s.sign_out(); }
    void sync_subscriptions() override {
      if (s.m_deps.tasks) import_account_subscriptions_task(*s.m_deps.tasks);
    }
    void open_my_channel(const std::string& address) override {
      if (s.m_deps.tasks) open_my_channel_task(*s.m_deps.tasks, s.m_port, address);
    }
    void show_toast(const std::string& message) override { s.toast(message); }
    void show_in_folder(const std::string& path) override { s.show_in_folder(platform::path_from_utf8(path)); }

    bool key_down(const KeyEvent& event, const KeyFocus& focus) override { return s.m_keys->on_key_down(event, focus); }
    void key_up(const std::string& key) override { s.m_keys->on_key_up(key); }
  };

  // The four hosts only store the reference here. That is why the bridge can be made in the middle
  // of the shell's constructor, before most of the members they use exist.
  explicit Bridge(AppShell& shell) : nav(shell), search(shell), keys(shell), view(shell) {}
  Nav nav;
  Search search;
  Keys keys;
  View view;
};

class AppShell::Port final : public ShellPort {
 public:
  // The port keeps a plain reference to the shell. Code that holds on to it beyond a call must not
  // own it past the shell's end, which is why the destructor gives up the shell's share before
  // taking the parts down.
  explicit Port(AppShell& shell) : m_shell(shell) {}

  // The tasks' routes carry ids from servers' answers: they pass the same checks as links.
  void navigate(const Route& route) override {
    // A route that fails the check is dropped without a message; the page shown stays as it is.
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

 private:
  AppShell& m_shell;
};

// The calls of ShellActions.h, for the rooms below the shell.
class AppShell::Actions final : public ShellActions {
 public:
  explicit Actions(AppShell& shell) : s(shell) {}
  AppShell& s;

  ShellEvents& events() override { return s.m_events; }
  void navigate_to(const Route& route) override { s.navigation().navigate_to(route, ctrl_held()); }
  void open_route_in_new_tab(const Route& route, bool activate) override {
    s.navigation().open_in_new_tab(route, activate);
  }
  void replace_watch_video(std::string video_id) override { s.navigation().replace_watch_video(std::move(video_id)); }
  void refresh_pages() override {
    s.m_navigation->refresh_pages();
    // Emitted after the pages were refreshed. The connection made in the constructor passes the
    // signal on to the listeners of ShellEvents, so it is not emitted there a second time.
    Q_EMIT s.refreshed();
  }
  bool open_link(std::string_view text) override { return s.open_link(text); }
  bool fullscreen() const override { return s.fullscreen(); }
  bool window_fill() const override { return s.windowFill(); }
  // Zero until the view model exists, so callers must be ready for a width of 0.
  double content_width() const override { return s.m_view_model ? s.m_view_model->contentWidth() : 0; }
  void toggle_fullscreen() override { s.layout().toggle_fullscreen(); }
  void toggle_window_fill() override { s.layout().toggle_window_fill(); }
  void exit_fullscreen() override { s.layout().exit_fullscreen(); }
  void enter_mini_player() override { s.keys().enter_mini_player(); }
  void open_dialog(AppDialog dialog) override { s.open_dialog(std::move(dialog)); }
  void open_save_to_playlist(const VideoItem& video) override { s.open_save_to_playlist(video); }
  void request_device_sign_in() override { s.start_device_sign_in(); }
  void request_browser_sign_in() override { s.start_browser_sign_in(); }
  void disconnect_browser_sign_in() override { s.disconnect_browser_sign_in(); }
  void sign_out() override { s.sign_out(); }
  void show_in_folder(const std::filesystem::path& file) override { s.show_in_folder(file); }
  void reload_watch_progress() override { s.reload_watch_progress(); }
};

namespace {

// Called from the constructor's initialiser list, because the context is bound there and a check
// in the body would come after the null pointer had been dereferenced.
UiContext& required_context(UiContext* ui) {
  if (!ui) {
    std::fputs("AppShell: made without its interface context\n", stderr);
    std::abort();
  }
  return *ui;
}

// The same early check for the worker. The later plain dereference of m_deps.worker, when the view
// model is made, relies on it.
Worker& required_worker(Worker* worker) {
  if (!worker) {
    std::fputs("AppShell: made without its worker\n", stderr);
    std::abort();
  }
  return *worker;
}

}  // namespace

// The initialisers read m_deps and not deps, whose contents have been moved away by then. Members
// are initialised in the order of their declaration, so m_deps has to be declared ahead of those
// that read it.
AppShell::AppShell(std::string_view first_argument, Deps deps)
    : m_deps(std::move(deps)),
      m_ui(required_context(m_deps.ui)),
      m_hooks(m_deps.hooks),
      m_services(m_deps.services),
      m_memory_release(m_ui.scheduler(), required_worker(m_deps.worker)) {
  // Checked before Navigation is made, since the bridge's make_page uses the page factory without
  // testing it.
  if (!m_deps.pages) {
    std::fputs("AppShell: made without its pages\n", stderr);
    std::abort();
  }
  m_actions = std::make_unique<Actions>(*this);
  // The part registered before this shell is remembered, and the destructor puts it back instead
  // of leaving the slot empty.
  m_shell_before = m_ui.part_if_any<ShellActions>();
  m_ui.set_part<ShellActions>(m_actions.get());
  m_ui.set_part<AppShell>(this);
  connect(this, &AppShell::refreshed, &m_events, &ShellEvents::refreshed);
  // The two defaults below fill only hooks that the caller left empty; a hook that was passed in
  // is kept.
  if (!m_hooks.schedule_image_cache_trim) m_hooks.schedule_image_cache_trim = [this] { m_ui.images().schedule_trim(); };
  if (!m_hooks.scroll_page) {
    m_hooks.scroll_page = [this](std::string_view key, bool shift) {
      return m_ui.part<ScrollState>().scroll_page_by_key(key, shift, PageScroller::now());
    };
  }
  // A player given in the dependencies wins. The entity is looked up only without one, and if that
  // is missing too, the bindings get a null player. With a given player, entity stays null and the
  // connection to player_changed below is not made.
  PlayerEntity* entity = m_deps.player ? nullptr : m_ui.part_if_any<PlayerEntity>();
  PlayerBindings::Hooks hooks;
  // The watch session is looked up on each call and not captured now, so the shell does not depend
  // on it during construction.
  hooks.autoplay_next = [this] { return m_ui.part<WatchSession>().next_video(); };
  hooks.navigate = [this](const Route& route) { navigation().navigate_to(route, ctrl_held()); };
  // Has to exist before Navigation and ShellKeys: the bridge answers the player's video id and
  // position through player(), which dereferences this member, and ShellKeys is given the player
  // directly.
  m_player = std::make_unique<PlayerBindings>(m_deps.player ? m_deps.player
                                              : entity      ? &entity->player()
                                                            : nullptr,
                                              std::move(hooks));
  if (entity) connect(entity, &PlayerEntity::changed, this, [this] { player_changed(); });
  m_bridge = std::make_unique<Bridge>(*this);
  m_port = std::make_shared<Port>(*this);
  // Made before Navigation, which takes the layout by reference. A layout change is told to QML
  // first, then to the ShellEvents listeners, and last leads to changed(), which returns at once
  // while there is no Navigation yet.
  m_layout = std::make_unique<ScreenLayout>(m_bridge->nav, [this] {
    Q_EMIT layoutChanged();
    Q_EMIT m_events.layoutChanged();
    changed();
  });

  Route start = start_route(first_argument, settings().start_page);
  // m_navigation stays null until this constructor has returned, so whatever the start page
  // triggers through the bridge meanwhile must manage without it. This is the case that the first
  // test in changed() covers.
  m_navigation = std::make_unique<Navigation>(m_bridge->nav, *m_layout, start);
  // The window title is in the interface language.
  connect(m_ui.kit().lang(), &Lang::changed, this, [this] { m_navigation->show_title(); });
  m_search = std::make_unique<SearchBox>(m_bridge->search);
  m_keys = std::make_unique<ShellKeys>(*m_navigation, *m_search, *m_layout, player(), m_bridge->keys, m_bridge->keys);
  // The starting value for the comparison in player_changed(): a video that the start route has
  // already opened does not count as a change later.
  m_player_has_video = player().has_video();

  m_view_model = std::make_unique<shell::ShellViewModel>(shell::ShellViewModel::Parts{
      *m_navigation, *m_search, m_bridge->view, m_ui.scheduler(), m_ui.menu(), m_ui.store(), *m_deps.worker,
      m_ui.settings(), m_deps.downloads, m_deps.save_window_geometry});
  m_ui.set_part<shell::ShellViewModel>(m_view_model.get());
  // Only a Search start route has a query to keep. It waits here because the search box can show
  // it only once a window is attached.
  if (auto* search = std::get_if<route::Search>(&start)) m_start_search_text = search->query;
  // changed() marks only routes that differ from m_route_mark, so the start route gets its own
  // mark here.
  m_route_mark = describe_route(m_navigation->route());
  perf_mark("route " + printable_text(m_route_mark));

  // Without tasks the objects below stay null. The methods that start a sign-in then do nothing,
  // and saving to a playlist falls back to the plain dialog.
  if (m_deps.tasks) {
    m_device_sign_in = DeviceSignIn::create(*m_deps.tasks, account_parts(m_ui), *m_port, m_dialogs);
    m_browser_sign_in = BrowserSignIn::create(*m_deps.tasks, m_dialogs, m_deps.tasks->jobs().browser_sign_in);
    m_save_to_playlist = SaveToPlaylist::create(*m_deps.tasks, m_dialogs, m_ui.store(), m_ui.account());
    m_library_dialogs = std::make_unique<LibraryDialogs>(*m_deps.tasks, m_dialogs, m_ui.store(), m_port);
    // Made last of this group, since its parts are built by dereferencing the two sign-ins and the
    // playlist saver from above.
    m_dialog_view = std::make_unique<ShellDialogs>(
        ShellDialogs::Parts{*m_deps.tasks, m_dialogs, *m_device_sign_in, *m_browser_sign_in, *m_save_to_playlist,
                            m_ui.part<UpdateFlow>().status(), m_ui.store(), &m_ui.settings(), m_ui.kit().pal()});
    m_ui.set_part<ShellDialogs>(m_dialog_view.get());
  }
}

AppShell::~AppShell() {
  m_ui.set_part<ShellActions>(m_shell_before);
  m_ui.set_part<AppShell>(nullptr);
  m_ui.set_part<shell::ShellViewModel>(nullptr);
  // Cleared only when this shell registered it, which it does only when it was given tasks.
  if (m_dialog_view) m_ui.set_part<ShellDialogs>(nullptr);
  m_port.reset();  // tasks still running find no shell
  // Users go before what they use: the view model was given the navigation and the search box, and
  // the keys both of these too, so Navigation is released last.
  m_view_model.reset();
  m_keys.reset();
  m_search.reset();
  m_navigation.reset();
  // The released pages were handed to the event loop; a shell that goes at the end of the run
  // deletes them now.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

AppShell* AppShell::create(QQmlEngine* engine, QJSEngine*) {
  AppShell* shell = &UiContext::of(engine).part<AppShell>();
  // An object returned to QML from a factory like this may otherwise be taken over and deleted by
  // the engine, while the shell belongs to the C++ side.
  QJSEngine::setObjectOwnership(shell, QJSEngine::CppOwnership);
  return shell;
}

void AppShell::toast(std::string_view text) { m_ui.toasts().show(std::string(text)); }

shell::ShellViewHost& AppShell::view_host() { return m_bridge->view; }

ShellActions& AppShell::actions() { return *m_actions; }

PlayerBindings& AppShell::player() { return *m_player; }

// Asked anew on each call, so callers see the current values. Without the service they get the
// default ones.
ShellSettings AppShell::settings() const { return m_services.settings ? m_services.settings() : ShellSettings{}; }

void AppShell::changed() {
  // The start page is being made (a watch link plays at once): there is nothing drawn yet.
  if (!m_navigation) return;
  // With the diagnostics switch on, each change of the shown route leaves a timing mark.
  std::string shown = describe_route(m_navigation->route());
  if (shown != m_route_mark) {
    m_route_mark = shown;
    perf_mark("route " + printable_text(shown));
  }
  // The view model is refreshed before the signal, so that handlers which read it find the new
  // state.
  if (m_view_model) m_view_model->refresh();
  Q_EMIT navigationChanged();
}

void AppShell::player_changed() {
  bool has = player().has_video();
  // Only a step between no video and some video needs the full changed(). Starting video A from
  // nothing turns has from false to true and refreshes everything; going on from A to B leaves it
  // true and takes the lighter path below.
  if (has != m_player_has_video) {
    m_player_has_video = has;
    changed();
    return;
  }
  // The same video with its details (its title for the Watch tab), or the next one of a queue.
  if (m_view_model) m_view_model->follow_current_video();
}

void AppShell::attach_window(QQuickWindow* window) {
  // Removes all connections from the former window to the shell. Without this the old window's
  // state changes would still be handled, and be answered with the new window's state.
  if (m_window) disconnect(m_window, nullptr, this, nullptr);
  m_window = window;
  if (m_view_model) m_view_model->set_window(window);
  if (!window) return;
  connect(window, &QWindow::windowStateChanged, this, [this] { window_state_changed(); });
  connect(window, &QWindow::activeChanged, this, [this] {
    // activeChanged fires in both directions, and only the loss of focus is passed on. Key
    // releases after that go to some other window, so the shell cannot count on seeing them.
    if (m_window && !m_window->isActive()) m_keys->on_window_deactivated();
  });
  if (m_deps.tasks && !m_account_tasks_started) {
    // Reading the positions of earlier runs walks every history row, and a subscription sync
    // follows: work the first frame does not need, which would only compete with it.
    connect(
        window, &QQuickWindow::frameSwapped, this,
        [this] {
          // Frames may be swapped on a render thread, and the queued connection brings the call to
          // the shell's thread. Several frames can already be in the queue before the disconnect
          // below takes effect; the exchange lets only the first of them start the tasks.
          if (std::exchange(m_account_tasks_started, true)) return;
          if (m_window) disconnect(m_window, &QQuickWindow::frameSwapped, this, nullptr);
          start_account_tasks(*m_deps.tasks, account_parts(m_ui));
        },
        Qt::QueuedConnection);
  }
  if (!m_window_title.isEmpty()) window->setTitle(m_window_title);
  // The shell's views are loaded by now: a Search start route shows its query in the box.
  if (m_start_search_text) m_bridge->search.set_search_text(*std::exchange(m_start_search_text, std::nullopt));
  // The signal reports only later changes. A window that is already fullscreen or minimized when
  // attached is taken into account by this call.
  window_state_changed();
}

void AppShell::window_state_changed() {
  if (!m_window) return;
  Qt::WindowStates states = m_window->windowStates();
  // Read from the window and not from the last request, so a change made by the window system also
  // reaches the layout.
  m_layout->on_window_fullscreen_changed(states.testFlag(Qt::WindowFullScreen));
  MinimizeWatcher::Conditions conditions;
  conditions.background_play = settings().background_play;
  // Without the hook the picture-in-picture window counts as closed.
  conditions.pip_open = m_hooks.pip_open && m_hooks.pip_open();
  m_minimize.on_window_state(player(), states.testFlag(Qt::WindowMinimized), conditions);
  if (states.testFlag(Qt::WindowMinimized)) m_memory_release.request();
}

bool AppShell::open_link(std::string_view text) {
  auto route = parse_link(text);
  // False means the text was not understood as a link and nothing has changed, so the caller may
  // treat it as something else.
  if (!route) return false;
  m_navigation->navigate(*route);
  return true;
}

void AppShell::open_dialog(AppDialog dialog) { m_dialogs.open(std::move(dialog)); }

void AppShell::open_save_to_playlist(const VideoItem& video) {
  // With the account signed in, its playlists load beside the local ones.
  if (m_save_to_playlist) {
    m_save_to_playlist->open(video);
    return;
  }
  // Reached only in a shell without tasks, as m_save_to_playlist is made together with them.
  m_dialogs.open(SaveToPlaylistDialog{video});
}

void AppShell::start_device_sign_in() {
  if (m_device_sign_in) m_device_sign_in->start();
}

void AppShell::start_browser_sign_in() {
  if (m_browser_sign_in) m_browser_sign_in->start();
}

void AppShell::sign_out() {
  // The sign-in is cleared before the pages are marked and the signal goes out, because listeners
  // may load again at once and must then find the account gone.
  if (m_services.clear_device_sign_in) m_services.clear_device_sign_in();
  toast(kelvarin::tr("Signed out"));
  m_navigation->mark_account_pages_stale();
  Q_EMIT refreshed();
}

void AppShell::disconnect_browser_sign_in() {
  if (m_services.disconnect_browser_session) m_services.disconnect_browser_session();
  toast(kelvarin::tr("Browser sign-in disconnected"));
  Q_EMIT refreshed();
  changed();
}

void AppShell::show_in_folder(const std::filesystem::path& file) {
  std::error_code ec;
  // The overload with an error code does not throw, for instance when a folder cannot be read.
  // Such a failure, a missing file and a directory all give false and lead to the same message.
  if (!std::filesystem::is_regular_file(file, ec)) {
    toast(kelvarin::tr("File not found (moved or deleted)"));
    return;
  }
  // Tested after the file, so a missing file is reported even when there is no service to show it.
  // The closure for the worker below copies the function and the path and therefore touches no
  // member of the shell from the other thread.
  if (!m_services.show_in_file_manager) return;
  // The file manager may be started by the bus first: off the UI thread. Its failure is not shown.
  run_on_worker(
      this, m_ui.executor(), [show = m_services.show_in_file_manager, file] { return show(file).ok(); }, [](bool) {});
}

void AppShell::reload_watch_progress() {
  // The qualified name is needed: inside this method the bare one would find the member function
  // and not the free function that does the work.
  if (m_deps.tasks) kelvarin::ui::reload_watch_progress(*m_deps.tasks, account_parts(m_ui));
}

void AppShell::set_downloads_open(bool open) {
  // Setting the present value does nothing, so a view can write back what it has just read without
  // causing another refresh. The two setters below keep the same rule.
  if (open == m_downloads_open) return;
  m_downloads_open = open;
  changed();
}

void AppShell::set_sidebar_expanded(bool expanded) {
  if (expanded == m_sidebar_expanded) return;
  m_sidebar_expanded = expanded;
  changed();
}

void AppShell::set_show_all_subscriptions(bool all) {
  if (all == m_show_all_subscriptions) return;
  m_show_all_subscriptions = all;
  changed();
}

RouteValue AppShell::route() const { return m_navigation->route(); }
bool AppShell::fullscreen() const { return m_layout->fullscreen(); }
bool AppShell::windowFill() const { return m_layout->window_fill(); }

void AppShell::rootViewReady(QQuickItem* root) {
  if (!root) return;
  // The root may be completed before it is placed in its window: follow the window it gets.
  connect(root, &QQuickItem::windowChanged, this, [this](QQuickWindow* window) {
    // A null window means the item was taken out of its scene, and the shell then keeps the window
    // it has. The comparison avoids attaching the same window twice.
    if (window && window != m_window) attach_window(window);
  });
  // windowChanged does not fire for a window the root already has, so that case is handled here.
  if (root->window() && root->window() != m_window) attach_window(root->window());
}

void AppShell::navigateTo(const RouteValue& route) { m_navigation->navigate_to(route.route(), ctrl_held()); }
void AppShell::openInNewTab(const RouteValue& route, bool activate) {
  m_navigation->open_in_new_tab(route.route(), activate);
}
void AppShell::toggleFullscreen() { m_layout->toggle_fullscreen(); }
void AppShell::toggleWindowFill() { m_layout->toggle_window_fill(); }
void AppShell::exitFullscreen() { m_layout->exit_fullscreen(); }
void AppShell::enterMiniPlayer() { m_keys->enter_mini_player(); }
// toStdString gives UTF-8, while a path made straight from a narrow string would be read in the
// system's own encoding on Windows and could garble names outside ASCII.
void AppShell::showInFolder(const QString& path) { show_in_folder(platform::path_from_utf8(path.toStdString())); }

}  // namespace kelvarin::ui
