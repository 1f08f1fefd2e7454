#pragma once
// The root view's state as the shell's views bind to it: the QML singleton `AppShell`.
//
// It holds the navigation (current route and page, tabs with their back and forward stacks), the
// search box's suggestions, the player's screen layout read back from the main window, the modal
// dialog's host and the shell's flags, and it routes the window's keys. The views (top bar, tab
// strip, sidebar, dialogs) draw it and call its methods; pages, cards, menus and the player reach it
// through the free functions of ShellActions.h.
//
// Made once by the opener of the main window, before the root component is loaded:
//
//   ui::AppShell shell(first_argument, {.tasks = &task_context});
//   ui.load_root("Main");
//   shell.attach_window(window);   // fullscreen, minimise, title and focus follow that window
//
// QML wiring the views do:
//   PageHost { page: AppShell.currentPage }                       the page area
//   Keys.onPressed: (e) => e.accepted = AppShell.keyDown(e.key, e.modifiers, e.isAutoRepeat)
//   Keys.onReleased: (e) => AppShell.keyUp(e.key, e.isAutoRepeat)            on the root item
//   Component.onCompleted: { AppShell.rootItem = root; AppShell.searchInput = field }
//
// Thread safety: UI thread only.

#include "model/Items.h"
#include "settings/Settings.h"
#include "ui/app/Navigation.h"
#include "ui/app/PageObject.h"
#include "ui/app/PlayerKeys.h"
#include "ui/app/RouteValue.h"
#include "ui/app/ScreenLayout.h"
#include "ui/app/SearchBox.h"
#include "ui/app/ShellKeys.h"
#include "ui/app/TabsModel.h"
#include "ui/app/dialogs/DialogHost.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QQmlEngine;
class QJSEngine;

namespace kelvarin::ui {

class BrowserSignIn;
class DeviceSignIn;
class ShellPort;
class TaskContext;

// The store, settings and account calls the shell makes. Each defaults to the program's own; tests
// replace single members.
struct ShellServices {
  std::function<std::vector<std::string>(std::string_view prefix, int64_t limit)> match_search_history;
  std::function<void(std::string_view query)> add_search_history;
  std::function<void(std::string_view query)> remove_search_history;
  std::function<std::shared_ptr<const Settings>()> settings;
  std::function<void()> toggle_theater_mode;
  std::function<void(double volume)> save_volume;
  std::function<void(bool on)> save_audio_only;
  std::function<void()> clear_device_sign_in;
  std::function<void()> disconnect_browser_session;
  // Blocks; runs on a worker.
  std::function<Status(const std::filesystem::path& file)> show_in_file_manager;

  static ShellServices program();
};

// What other parts of the window provide the shell. Unset members do nothing.
struct ShellHooks {
  std::function<void()> end_hover_preview;
  std::function<void()> schedule_image_cache_trim;
  // The player is drawn in a page only after that page has placed it again.
  std::function<void()> clear_player_slot;
  // Scrolls the current page's scroll area by a key; whether it scrolled.
  std::function<bool(std::string_view key, bool shift)> scroll_page;
  // Whether the picture-in-picture window is open.
  std::function<bool()> pip_open;
};

class AppShell final : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(AppShell)
  QML_SINGLETON

  Q_PROPERTY(kelvarin::ui::TabsModel* tabs READ tabs CONSTANT)
  Q_PROPERTY(int activeTab READ activeTab NOTIFY navigationChanged)
  Q_PROPERTY(kelvarin::ui::PageObject* currentPage READ currentPage NOTIFY navigationChanged)
  Q_PROPERTY(kelvarin::ui::RouteValue route READ route NOTIFY navigationChanged)
  Q_PROPERTY(int routeKind READ routeKind NOTIFY navigationChanged)
  Q_PROPERTY(QString routeTitle READ routeTitle NOTIFY navigationChanged)
  Q_PROPERTY(bool isPlayerRoute READ isPlayerRoute NOTIFY navigationChanged)
  Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY navigationChanged)
  Q_PROPERTY(bool canGoForward READ canGoForward NOTIFY navigationChanged)
  Q_PROPERTY(QString windowTitle READ windowTitle NOTIFY navigationChanged)

  Q_PROPERTY(bool fullscreen READ fullscreen NOTIFY layoutChanged)
  Q_PROPERTY(bool windowFill READ windowFill NOTIFY layoutChanged)
  Q_PROPERTY(bool sidebarExpanded READ sidebarExpanded WRITE setSidebarExpanded NOTIFY flagsChanged)
  Q_PROPERTY(bool drawerOpen READ drawerOpen WRITE setDrawerOpen NOTIFY navigationChanged)
  Q_PROPERTY(bool downloadsOpen READ downloadsOpen WRITE setDownloadsOpen NOTIFY flagsChanged)
  Q_PROPERTY(bool showAllSubscriptions READ showAllSubscriptions WRITE setShowAllSubscriptions NOTIFY flagsChanged)
  Q_PROPERTY(bool playerHasVideo READ playerHasVideo NOTIFY flagsChanged)

  Q_PROPERTY(QStringList suggestions READ suggestions NOTIFY searchChanged)
  Q_PROPERTY(int suggestionHighlight READ suggestionHighlight NOTIFY searchChanged)
  Q_PROPERTY(bool suggestionsOpen READ suggestionsOpen NOTIFY searchChanged)
  // The field's text as the shell last knew it: set by the shell at start (a Search start route) and
  // by every submission (searchTextRequested), and by the field's own edits.
  Q_PROPERTY(QString searchText READ searchText NOTIFY searchChanged)

  Q_PROPERTY(QQuickItem* rootItem READ rootItem WRITE setRootItem NOTIFY focusItemsChanged)
  Q_PROPERTY(QQuickItem* searchInput READ searchInput WRITE setSearchInput NOTIFY focusItemsChanged)
  Q_PROPERTY(QQuickItem* promptInput READ promptInput WRITE setPromptInput NOTIFY focusItemsChanged)

 public:
  struct Deps {
    // The services of the dialogs' and the shell's tasks; without it the sign-ins, the remote
    // suggestions, the link resolution and the account tasks do nothing.
    TaskContext* tasks = nullptr;
    // The one player; without it the player has no video.
    PlayerControl* player = nullptr;
    ShellHooks hooks;
    ShellServices services = ShellServices::program();
    // Replaces the program's page factory (tests).
    const PageFactory* pages = nullptr;
  };

  // `first_argument`: the command line's link, if any (it replaces the start page when it names a
  // route). Becomes AppShell::instance() until destroyed.
  AppShell(std::string_view first_argument, Deps deps);
  ~AppShell() override;
  AppShell(const AppShell&) = delete;
  AppShell& operator=(const AppShell&) = delete;

  // The shell alive now, or null: whoever asks while there is none drops its request.
  static AppShell* instance();
  static AppShell* create(QQmlEngine*, QJSEngine*);

  // Follows the main window: fullscreen and minimised state, activation, title.
  void attach_window(QQuickWindow* window);
  QQuickWindow* window() const { return m_window; }

  // The player arrived or changed whether it has a video.
  void set_player(PlayerControl* player);
  void player_changed();
  void set_hooks(ShellHooks hooks) { m_hooks = std::move(hooks); }

  Navigation& navigation() { return *m_navigation; }
  SearchBox& search() { return *m_search; }
  ScreenLayout& layout() { return *m_layout; }
  ShellKeys& keys() { return *m_keys; }
  DialogHost& dialogs() { return m_dialogs; }
  // The sign-in flows the dialogs draw; null without a task context.
  const std::shared_ptr<DeviceSignIn>& device_sign_in() const { return m_device_sign_in; }
  const std::shared_ptr<BrowserSignIn>& browser_sign_in() const { return m_browser_sign_in; }
  // What the tasks hold of the shell (weakly).
  std::shared_ptr<ShellPort> shell_port() const { return m_port; }

  // A link from outside (a second start of the program): opens its route; false when it names none.
  bool open_link(std::string_view text);

  // The shell actions pages and menus ask for.
  void open_dialog(AppDialog dialog);
  void open_save_to_playlist(const VideoItem& video);
  void start_device_sign_in();
  void start_browser_sign_in();
  void sign_out();
  void disconnect_browser_sign_in();
  void show_in_folder(const std::filesystem::path& file);
  void reload_watch_progress();

  // QML side.
  TabsModel* tabs() { return &m_tabs; }
  int activeTab() const;
  PageObject* currentPage() const;
  RouteValue route() const;
  int routeKind() const;
  QString routeTitle() const;
  bool isPlayerRoute() const;
  bool canGoBack() const;
  bool canGoForward() const;
  QString windowTitle() const { return m_window_title; }

  bool fullscreen() const;
  bool windowFill() const;
  bool sidebarExpanded() const { return m_sidebar_expanded; }
  void setSidebarExpanded(bool on);
  bool drawerOpen() const;
  void setDrawerOpen(bool on);
  bool downloadsOpen() const { return m_downloads_open; }
  void setDownloadsOpen(bool on);
  bool showAllSubscriptions() const { return m_show_all_subscriptions; }
  void setShowAllSubscriptions(bool on);
  bool playerHasVideo() const { return m_player_has_video; }

  QStringList suggestions() const;
  QString searchText() const { return m_search_text; }
  int suggestionHighlight() const;
  bool suggestionsOpen() const;

  QQuickItem* rootItem() const { return m_root_item; }
  void setRootItem(QQuickItem* item);
  QQuickItem* searchInput() const { return m_search_input; }
  void setSearchInput(QQuickItem* item);
  QQuickItem* promptInput() const { return m_prompt_input; }
  void setPromptInput(QQuickItem* item);

  // Navigation. navigateTo opens in a background tab while Ctrl is held, as a click does.
  Q_INVOKABLE void navigateTo(const kelvarin::ui::RouteValue& route);
  Q_INVOKABLE void navigate(const kelvarin::ui::RouteValue& route);
  Q_INVOKABLE void openInNewTab(const kelvarin::ui::RouteValue& route, bool activate);
  Q_INVOKABLE void goBack();
  Q_INVOKABLE void goForward();
  Q_INVOKABLE void reloadPage();
  Q_INVOKABLE void activateTab(int index);
  Q_INVOKABLE void closeTab(int index);
  Q_INVOKABLE void cycleTab(int step);
  // "tab-new": Home in a new shown tab.
  Q_INVOKABLE void newTab();

  // The search box's field.
  Q_INVOKABLE void searchEdited(const QString& text);
  Q_INVOKABLE void searchFocusChanged(bool focused, const QString& text);
  Q_INVOKABLE void searchEnter(const QString& text);
  Q_INVOKABLE void submitSearch(const QString& text);
  Q_INVOKABLE bool isHistorySuggestion(const QString& text) const;
  Q_INVOKABLE void removeSuggestion(const QString& text, const QString& fieldText);

  // Keys of the root item (Qt key codes and modifiers); whether the shell took the key.
  Q_INVOKABLE bool keyDown(int key, int modifiers, bool autoRepeat);
  Q_INVOKABLE void keyUp(int key, bool autoRepeat);

  // The player's layout switches (control bar buttons, double click).
  Q_INVOKABLE void toggleFullscreen();
  Q_INVOKABLE void toggleWindowFill();
  Q_INVOKABLE void exitFullscreen();
  Q_INVOKABLE void enterMiniPlayer();

  // Account and files.
  Q_INVOKABLE void requestDeviceSignIn() { start_device_sign_in(); }
  Q_INVOKABLE void requestBrowserSignIn() { start_browser_sign_in(); }
  Q_INVOKABLE void signOut() { sign_out(); }
  Q_INVOKABLE void disconnectBrowserSignIn() { disconnect_browser_sign_in(); }
  Q_INVOKABLE void showInFolder(const QString& path);

 Q_SIGNALS:
  void navigationChanged();
  void layoutChanged();
  void flagsChanged();
  void searchChanged();
  void focusItemsChanged();
  // Write the text into the search box's field (after a submission).
  void searchTextRequested(const QString& text);
  // Shared data changed: views that read lists from the library read them again.
  void refreshed();

 private:
  struct Bridge;
  class Port;
  friend struct Bridge;

  KeyFocus focus_snapshot() const;
  void focus_root();
  std::shared_ptr<const Settings> settings() const;
  void sync_tabs();
  void window_state_changed();
  PlayerControl& player();

  Deps m_deps;
  ShellHooks m_hooks;
  ShellServices m_services;
  PlayerControl* m_player = nullptr;
  std::unique_ptr<Bridge> m_bridge;
  std::unique_ptr<ScreenLayout> m_layout;
  std::unique_ptr<Navigation> m_navigation;
  std::unique_ptr<SearchBox> m_search;
  std::unique_ptr<ShellKeys> m_keys;
  DialogHost m_dialogs;
  std::shared_ptr<DeviceSignIn> m_device_sign_in;
  std::shared_ptr<BrowserSignIn> m_browser_sign_in;
  std::shared_ptr<ShellPort> m_port;
  MinimizeWatcher m_minimize;
  TabsModel m_tabs;

  QPointer<QQuickWindow> m_window;
  QPointer<QQuickItem> m_root_item;
  QPointer<QQuickItem> m_search_input;
  QPointer<QQuickItem> m_prompt_input;
  QString m_window_title;
  QString m_search_text;
  Qt::WindowStates m_states_before_fullscreen;
  bool m_sidebar_expanded = true;
  bool m_downloads_open = false;
  bool m_show_all_subscriptions = false;
  bool m_player_has_video = false;
};

}  // namespace kelvarin::ui
