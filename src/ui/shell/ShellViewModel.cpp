/*
 * Backs the QML shell of the main window: view events become calls on the navigation, the search
 * logic or the host, and refresh then takes new snapshots, reloads the row models and emits
 * changed, on which the bindings read the getters again. Account and video getters answer from
 * those snapshots, while route and drawer getters ask the navigation directly. Library lists take
 * a longer way: refresh asks library_wanted what is shown but unread or stale, a worker reads it,
 * apply_library stores it, and a second refresh draws it. The stale flags and the read gate tie
 * these steps together, so flags must be set before refresh runs and results applied before the
 * gate is told that the read ended.
 */
#include "ui/shell/ShellViewModel.h"

#include "core/Endpoints.h"
#include "core/Text.h"
#include "core/Worker.h"
#include "downloads/DownloadFolder.h"
#include "i18n/I18n.h"
#include "settings/SettingsHolder.h"
#include "store/Store.h"
#include "ui/app/Navigation.h"
#include "ui/app/SearchBox.h"
#include "ui/kit/OpenMenu.h"
#include "ui/kit/QtText.h"
#include "ui/kit/Scheduler.h"
#include "ui/kit/TextBounds.h"
#include "ui/kit/UiContext.h"
#include "ui/shell/AccountMenu.h"
#include "ui/shell/DownloadsModel.h"
#include "ui/shell/MiniFrameModel.h"
#include "ui/shell/ShellLists.h"
#include "ui/shell/ShellSettings.h"
#include "ui/shell/WindowControls.h"

#include <QGuiApplication>
#include <QJSEngine>
#include <QQuickWindow>

#include <algorithm>
#include <chrono>
#include <variant>

namespace kelvarin::shell {

namespace route = ui::route;

namespace {

// Asks the platform for the keys held at this moment, because a menu row's handler gets no event
// that would carry the modifiers.
bool ctrl_held() { return QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier; }

constexpr std::chrono::milliseconds kSuggestionsCloseDelay{200};

}  // namespace

// The object belongs to the engine's context. Marking it as C++ owned keeps the QML engine from
// deleting it along with its singletons.
ShellViewModel* ShellViewModel::create(QQmlEngine* engine, QJSEngine*) {
  ShellViewModel* shell = &ui::UiContext::of(engine).part<shell::ShellViewModel>();
  QJSEngine::setObjectOwnership(shell, QJSEngine::CppOwnership);
  return shell;
}

// The closing refresh uses the tab strip, sidebar and suggestions models without null checks, so
// it has to stay after their creation. The callbacks keep references to the navigation, host,
// store and settings, which must therefore outlive this object.
ShellViewModel::ShellViewModel(Parts parts, QObject* parent)
    : QObject(parent),
      m_nav(parts.navigation),
      m_search(parts.search),
      m_host(parts.host),
      m_scheduler(parts.scheduler),
      m_menu(parts.menu),
      m_store(parts.store),
      m_worker(parts.worker),
      m_settings(parts.settings) {
  // The sidebar and the tab strip follow the library and the settings as they change.
  m_store_watch = ui::watch_store(parts.store, parts.scheduler, this, [this](const StoreChange& change) {
    // A change of channel details counts like a change of the subscriptions, since both the
    // sidebar and the Channel tabs are drawn from those records. Flags are set before refresh
    // because library_wanted decides by them what to read; changes to other lists cause no refresh
    // here.
    const bool playlists = change.changed(StoreList::Playlists),
               followed = change.changed(StoreList::Subscriptions) || change.changed(StoreList::ChannelDetails);
    if (playlists) m_playlists_stale = true;
    if (followed) m_channels_stale = m_tab_channels_stale = true;
    if (playlists || followed) refresh();
  });
  m_settings_watch =
      ui::watch_settings(parts.settings, parts.scheduler, this, [this](const SettingsChange&) { refresh(); });
  m_tabs = std::make_unique<TabStripModel>(m_nav);
  m_sidebar = std::make_unique<SidebarModel>(
      [this](const ui::Route& r) {
        m_nav.navigate(r);
        refresh();
      },
      [this] {
        m_host.set_show_all_subscriptions(!m_host.show_all_subscriptions());
        refresh();
      });
  m_suggestions = std::make_unique<SuggestionsModel>(m_search);
  // Without a downloader's list an empty one stands in, so the model is given a list in either
  // case. The folder setting is read here on the UI thread and only its text goes to the worker.
  m_downloads = std::make_unique<DownloadsModel>(
      parts.downloads ? parts.downloads : std::make_shared<EmptyDownloadList>(),
      DownloadsModel::Hooks{[this](const std::string& path) { m_host.show_in_folder(path); },
                            [this] {
                              // The folder is created and opened off the UI thread; its failures are not reported.
                              m_worker.run(
                                  [dir = ui::download_dir_setting(m_settings)] { (void)open_download_folder(dir); });
                            },
                            [this] {
                              m_host.set_downloads_open(false);
                              m_nav.navigate(route::Downloads{});
                              refresh();
                            }});
  // The saved place is read from the store once, at construction. The save hook binds the store
  // itself and not parts, which is gone when the constructor returns. The Shorts setting is looked
  // up when the hook is called, so a change applies without rebuilding the model.
  m_mini = std::make_unique<MiniFrameModel>(
      parse_mini_geom(parts.store.kv_get("mini_geom")),
      MiniFrameModel::Hooks{[&store = parts.store](const std::string& text) { (void)store.kv_set("mini_geom", text); },
                            [this] { return ui::shell_settings_of(*m_settings.current()).shorts_in_player; },
                            [this](const std::string& id, bool as_short) {
                              if (as_short) {
                                m_nav.navigate(route::Shorts{id});
                              } else {
                                m_nav.navigate(route::Watch{id, std::nullopt, std::nullopt});
                              }
                              refresh();
                            }});
  m_window_controls = std::make_unique<WindowControls>(std::move(parts.save_window_geometry));
  refresh();
}

ShellViewModel::~ShellViewModel() = default;

void ShellViewModel::set_window(QQuickWindow* window) { m_window_controls->setWindow(window); }

void ShellViewModel::refresh() {
  m_account = m_host.device_account();
  m_video = m_host.current_video();
  const ui::Route& r = m_nav.route();

  // The library is read only for what is shown (the full sidebar: the playlists and the followed
  // channels; the tab strip: the channels for its Channel tabs; the rail nothing), on the worker,
  // and only once until the store says it changed; until it has come, what was read before shows.
  read_library();
  const bool full = sidebar_is_full(r, m_host.sidebar_expanded());
  // With neither the sidebar nor the drawer on screen the model keeps its old rows; the refresh
  // that follows showing one of them brings them up to date.
  if (sidebarShown() || drawerOpen()) {
    if (full) {
      SidebarState state{r};
      const ui::ShellSettings settings = ui::shell_settings_of(*m_settings.current());
      state.hide_shorts = settings.hide_shorts;
      state.hide_explore = settings.hide_explore;
      state.show_all_subscriptions = m_host.show_all_subscriptions();
      if (m_library.playlists) state.playlists = *m_library.playlists;
      if (m_library.channels) {
        // The cut is needed even though a folded sidebar asks for a partial list: after the user
        // has expanded and folded it again, m_library still holds every channel. The total is
        // handed over separately, since the rows alone no longer tell it.
        const size_t shown = state.show_all_subscriptions ? m_library.channels->size()
                                                          : std::min(m_library.channels->size(), kSidebarChannels);
        state.subscriptions.assign(m_library.channels->begin(), m_library.channels->begin() + shown);
        state.subscription_count = m_library.channel_count;
      }
      m_sidebar->reload(true, full_sidebar_rows(state));
    } else {
      m_sidebar->reload(false, rail_rows(r, ui::shell_settings_of(*m_settings.current()).hide_shorts));
    }
  }

  reload_tabs();
  m_suggestions->reload();

  // A page counts as new when its address differs from the last one seen. At the first refresh
  // m_page is null, so an existing page gets id 1; a refresh on the same page leaves the id alone
  // and does not offer the search text again.
  const bool new_page = m_nav.page().get() != m_page;
  if (new_page) {
    m_page = m_nav.page().get();
    ++m_page_id;
  }
  // Goes out before the search text, so that bindings on the page already show the new one when
  // the box is offered its text.
  emit changed();
  if (new_page) emit searchTextShown(qs(ui::shown_search_text(r)));
}

// A lighter path than refresh: the account, sidebar, suggestions and library are left alone. The
// comparison covers all fields, so a video "a" whose title goes from empty to "Talk" passes, while
// an unchanged one ends here without a signal. m_video is replaced first because reload_tabs reads
// it.
void ShellViewModel::follow_current_video() {
  std::optional<CurrentVideo> video = m_host.current_video();
  if (video == m_video) return;
  m_video = std::move(video);
  reload_tabs();
  emit changed();
}

std::vector<std::string> ShellViewModel::channel_tab_ids() const {
  std::vector<std::string> ids;
  if (m_nav.tabs().size() < 2) return ids;
  for (size_t i = 0; i < m_nav.tabs().size(); ++i) {
    // For the active tab the navigation's current route is what counts, not the route kept in the
    // tab's entry.
    const ui::Route& tr = i == m_nav.active_tab() ? m_nav.route() : m_nav.tabs()[i].route;
    if (const auto* channel = std::get_if<route::Channel>(&tr)) ids.push_back(channel->id);
  }
  // Sorted and without duplicates, the ids can be compared with those of the last read whatever
  // the tab order. Tabs on B, A and B give A, B, and moving them about causes no new read.
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

void ShellViewModel::reload_tabs() {
  std::optional<PlayingVideo> playing;
  if (m_video) playing = PlayingVideo{m_video->id, m_video->title};
  // Stands in until the first tab channels have been read; static, so that no empty list is built
  // per call.
  static const std::vector<SubscriptionRecord> kNone;
  m_tabs->reload(m_library.tab_channels ? *m_library.tab_channels : kNone, playing);
}

// Compares what is on screen with what m_library holds, changing nothing, so it can be asked
// repeatedly. The rail, or a hidden sidebar, wants no lists, and a stale flag then simply stays
// set until the list is shown.
ShellLibraryAsk ShellViewModel::library_wanted() const {
  ShellLibraryAsk ask;
  if ((sidebarShown() || drawerOpen()) && sidebar_is_full(m_nav.route(), m_host.sidebar_expanded())) {
    ask.playlists = m_playlists_stale || !m_library.playlists;
    const bool all = m_host.show_all_subscriptions();
    // A partial list is enough while the sidebar is folded. Expanding it makes all true while
    // all_channels is still false, which asks once for the full list; folding it again asks for
    // nothing, as the full list covers the short one.
    ask.channels = m_channels_stale || !m_library.channels || (all && !m_library.all_channels);
    ask.all_channels = all;
  }
  std::vector<std::string> tabs = channel_tab_ids();
  // Opening or closing a Channel tab changes the ids and so asks anew, even when the store
  // reported no change.
  if (!tabs.empty() && (m_tab_channels_stale || !m_library.tab_channels || tabs != m_library.tab_ids))
    ask.tab_channels = std::move(tabs);
  return ask;
}

void ShellViewModel::read_library() {
  // The order matters: the gate is asked only when something is wanted, so a refresh with nothing
  // to read does not occupy it.
  if (library_wanted().empty() || !m_library_reads.ask()) return;
  start_library_read(library_wanted());
}

void ShellViewModel::start_library_read(ShellLibraryAsk ask) {
  // What this read brings is current again; a change heard while it runs marks it anew.
  if (ask.playlists) m_playlists_stale = false;
  if (ask.channels) m_channels_stale = false;
  if (ask.tab_channels) m_tab_channels_stale = false;
  // Runs on the UI thread after a read. If another read was asked for meanwhile, the wish is
  // worked out afresh, since the finished read may have met it. A follow-up starts directly,
  // without asking the gate, which is still held; with nothing left to read, the second call to
  // ended releases it.
  auto ended = [this] {
    if (!m_library_reads.ended()) return;
    ShellLibraryAsk next = library_wanted();
    if (next.empty()) {
      (void)m_library_reads.ended();  // nothing is owed after all
    } else {
      start_library_read(std::move(next));
    }
  };
  // The worker's function captures the store and a copy of the ask but not this object, so the
  // store has to outlive a running read.
  ui::run_on_worker(
      m_worker, m_scheduler, m_life.weak(), [&store = m_store, ask] { return read_shell_library(store, ask); },
      [this, ended](ShellLibrary read) {
        // Applied before ended, because ended compares the wishes with m_library and would
        // otherwise order the same lists again. The refresh comes last and draws the new rows.
        apply_library(std::move(read));
        ended();
        refresh();
      },
      [ended, owner = m_life.weak()](const Error&) {
        // ended uses this object, hence the check that it still exists. There is no refresh on
        // failure: a list that was never read would still be wanted, and refresh would start the
        // same read again at once.
        if (!owner.expired()) ended();
      });
}

// Parts the read did not bring keep their earlier value, so the old rows stay up. The count and
// the all_channels flag describe the channel list, and tab_ids the tab channels; they must be
// replaced together with their list or library_wanted judges wrongly.
void ShellViewModel::apply_library(ShellLibrary read) {
  if (read.playlists) m_library.playlists = std::move(read.playlists);
  if (read.channels) {
    m_library.channels = std::move(read.channels);
    m_library.channel_count = read.channel_count;
    m_library.all_channels = read.all_channels;
  }
  if (read.tab_channels) {
    m_library.tab_channels = std::move(read.tab_channels);
    m_library.tab_ids = std::move(read.tab_ids);
  }
}

void ShellViewModel::set_search_text(const std::string& text) { emit searchTextReplaced(qs(text)); }
void ShellViewModel::focus_root() { emit focusRootRequested(); }
void ShellViewModel::focus_search() { emit focusSearchRequested(); }

bool ShellViewModel::onWatch() const { return std::holds_alternative<route::Watch>(m_nav.route()); }
bool ShellViewModel::onPlayerRoute() const { return ui::is_player_route(m_nav.route()); }
bool ShellViewModel::fullscreenLayout() const { return m_host.fullscreen() && onPlayerRoute(); }
int ShellViewModel::tabCount() const { return static_cast<int>(m_nav.tabs().size()); }
bool ShellViewModel::backEnabled() const { return !m_nav.back_stack().empty(); }
bool ShellViewModel::downloadsOpen() const { return m_host.downloads_open(); }
QString ShellViewModel::accountName() const { return m_account ? qs(m_account->name) : QString(); }
QString ShellViewModel::accountAvatar() const {
  return m_account && m_account->avatar ? qs(*m_account->avatar) : QString();
}
bool ShellViewModel::sidebarShown() const { return !onWatch(); }
// Requires the Watch route, where sidebarShown is false, so the two are never shown together. A
// drawer flag left set in the navigation has no effect on other routes.
bool ShellViewModel::drawerOpen() const { return m_nav.drawer_open() && onWatch(); }
bool ShellViewModel::miniShown() const { return m_video.has_value() && !onPlayerRoute(); }
QString ShellViewModel::videoId() const { return m_video ? qs(m_video->id) : QString(); }
QString ShellViewModel::videoTitle() const { return m_video ? ui::shown_line(m_video->title) : QString(); }
QString ShellViewModel::videoChannel() const { return m_video ? ui::shown_line(m_video->channel_name) : QString(); }
QString ShellViewModel::pageKind() const { return m_nav.page() ? qs(std::string(m_nav.page()->kind())) : QString(); }
// Null when there is no page or when the page's class is not a QObject.
QObject* ShellViewModel::page() const { return dynamic_cast<QObject*>(m_nav.page().get()); }

void ShellViewModel::menuClicked() {
  if (onWatch()) {
    m_nav.set_drawer_open(!m_nav.drawer_open());
  } else {
    m_host.set_sidebar_expanded(!m_host.sidebar_expanded());
  }
  refresh();
}

void ShellViewModel::goBack() {
  m_nav.go_back();
  refresh();
}

void ShellViewModel::goForward() {
  m_nav.go_forward();
  refresh();
}

void ShellViewModel::reloadPage() {
  m_nav.reload_page();
  refresh();
}

void ShellViewModel::goHome() {
  m_nav.navigate(route::Home{});
  refresh();
}

void ShellViewModel::openSettings() {
  m_nav.navigate(route::Settings{});
  refresh();
}

void ShellViewModel::toggleDownloads() {
  m_host.set_downloads_open(!m_host.downloads_open());
  refresh();
}

void ShellViewModel::closeDownloads() {
  m_host.set_downloads_open(false);
  refresh();
}

void ShellViewModel::signIn() { m_host.start_device_sign_in(); }

void ShellViewModel::closeDrawer() {
  m_nav.set_drawer_open(false);
  refresh();
}

// Does nothing when signed out. The rows' handlers run later, when the shell may be gone or the
// account changed, so they hold a guarded pointer and their own copy of the handle.
void ShellViewModel::openAccountMenu(qreal x, qreal y) {
  if (!m_account) return;
  const std::optional<std::string> handle = m_account->handle;
  QPointer<ShellViewModel> self(this);
  std::vector<ui::ContextMenuItem> items;
  for (auto& item : account_menu_items(m_account->name, handle)) {
    const AccountAction action = item.action;
    items.push_back(ui::ContextMenuItem::make(std::move(item.label), std::string(item.icon), [self, action, handle] {
      if (!self) return;
      ShellViewModel& s = *self;
      switch (action) {
        case AccountAction::None: break;
        case AccountAction::YourChannel:
          if (auto address = my_channel_address(handle, endpoints()->web_origin)) {
            s.m_host.open_my_channel(*address);
          } else {
            s.m_host.show_toast(std::string(kelvarin::tr("Channel handle unknown")));
          }
          break;
        case AccountAction::History: s.m_nav.navigate_to(route::History{}, ctrl_held()); break;
        case AccountAction::Playlists: s.m_nav.navigate_to(route::Playlists{}, ctrl_held()); break;
        case AccountAction::Downloads: s.m_nav.navigate_to(route::Downloads{}, ctrl_held()); break;
        case AccountAction::Settings: s.m_nav.navigate_to(route::Settings{}, ctrl_held()); break;
        case AccountAction::SyncSubscriptions: s.m_host.sync_subscriptions(); break;
        case AccountAction::SwitchAccount:
          // Signing out comes first, so that the new sign-in does not begin with the old account
          // still in place.
          s.m_host.sign_out();
          s.m_host.start_device_sign_in();
          break;
        case AccountAction::SignOut: s.m_host.sign_out(); break;
      }
      s.refresh();
    }));
  }
  m_menu.open(x, y, std::move(items));
}

void ShellViewModel::searchTextChanged(const QString& text) {
  m_search.on_text_changed(text.toStdString());
  refresh();
}

void ShellViewModel::searchFocusChanged(bool focused, const QString& text) {
  if (focused) {
    m_search.on_focus_gained(text.toStdString());
    refresh();
    return;
  }
  // The list stays a moment after the field lost the focus, so a press on a row still counts.
  QPointer<ShellViewModel> self(this);
  // The shell may be destroyed during the delay, which is why the callback checks a guarded
  // pointer.
  m_scheduler.post_after(kSuggestionsCloseDelay, [self] {
    if (!self) return;
    self->m_search.on_focus_lost_elapsed();
    self->refresh();
  });
}

void ShellViewModel::searchEnter(const QString& text) {
  m_search.on_enter(text.toStdString());
  refresh();
}

void ShellViewModel::submitSearch(const QString& text) {
  m_search.submit_search(text.toStdString());
  refresh();
}

void ShellViewModel::removeSuggestion(const QString& text, const QString& field_text) {
  m_search.remove_history_row(text.toStdString(), field_text.toStdString());
  refresh();
}

void ShellViewModel::setContentWidth(qreal width) {
  // The width has its own signal and ignores equal values, so resizing the window does not make
  // every binding on changed run again.
  if (width == m_content_width) return;
  m_content_width = width;
  emit contentWidthChanged();
}

// A key without a name is left to others and causes no refresh. For a named key refresh runs
// whether or not the host took it, and the result tells the caller which it was.
bool ShellViewModel::keyDown(int key, const QString& text, int modifiers, bool repeated, bool search_focused,
                             bool prompt_focused, bool other_focused) {
  ui::KeyEvent e;
  e.key = shell_key_name(key, text);
  if (e.key.empty()) return false;
  const auto mods = Qt::KeyboardModifiers(modifiers);
  e.ctrl = mods & Qt::ControlModifier;
  e.alt = mods & Qt::AltModifier;
  e.shift = mods & Qt::ShiftModifier;
  e.platform = mods & Qt::MetaModifier;
  e.held = repeated;
  const bool taken = m_host.key_down(e, ui::KeyFocus{search_focused, prompt_focused, other_focused});
  refresh();
  return taken;
}

void ShellViewModel::keyUp(int key, const QString& text) {
  const std::string name = shell_key_name(key, text);
  if (!name.empty()) m_host.key_up(name);
}

// The name comes from the key code alone. Ctrl+A has a control character as its text, yet its code
// is that of A and gives "a".
std::string shell_key_name(int k, const QString& text) {
  (void)text;
  // Relies on Qt numbering the function keys in sequence: for F5 the difference to F1 is 4, and
  // adding 1 gives "f5".
  if (k >= Qt::Key_F1 && k <= Qt::Key_F35) return "f" + std::to_string(k - Qt::Key_F1 + 1);
  switch (k) {
    // Qt reports Shift+Tab as Backtab; both share a name, and the shift flag of the event tells
    // them apart.
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return "tab";
    case Qt::Key_Escape: return "escape";
    case Qt::Key_PageUp: return "pageup";
    case Qt::Key_PageDown: return "pagedown";
    case Qt::Key_Up: return "up";
    case Qt::Key_Down: return "down";
    case Qt::Key_Left: return "left";
    case Qt::Key_Right: return "right";
    case Qt::Key_Home: return "home";
    case Qt::Key_End: return "end";
    case Qt::Key_Space: return "space";
    case Qt::Key_Return:
    case Qt::Key_Enter: return "enter";
    case Qt::Key_Backspace: return "backspace";
    case Qt::Key_Delete: return "delete";
    default: break;
  }
  // Printable keys carry their (upper-case) ASCII code.
  if (k > 0x20 && k < 0x7f) {
    char c = static_cast<char>(k);
    return ascii_lower(std::string_view(&c, 1));
  }
  return {};
}

}  // namespace kelvarin::shell
