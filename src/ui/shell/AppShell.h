#pragma once
// The root view of the main window: the state behind the shell. It owns the navigation (current
// route and page, tabs with their back and forward stacks), the search box, the player's screen
// layout read back from the main window, the key bindings, the modal dialog's host with the sign-in
// flows, and the shell's flags; it is the host the shell's view model (`Shell`, ShellViewModel.h)
// draws from, and the ShellPort through which the dialogs' and shell's tasks change it.
//
// Made once by the opener of the main window, before the root component is loaded:
//
//   ui::AppShell shell(first_argument, {.tasks = &task_context, .player = &player});
//   ui.load_root("Main");
//   shell.attach_window(window);   // fullscreen, minimise, title and the window buttons
//
// Pages, cards, menus, the player and the hand-off reach it as the context's ShellActions
// (ShellActions.h; it sets itself there while it lives); QML that is not part of the shell's views
// reaches it as the singleton `AppShell`:
//   AppShell.navigateTo(Routes.channel(id))     AppShell.toggleFullscreen()
//
// Thread safety: UI thread only.

#include "model/Items.h"
#include "ui/app/DialogHost.h"
#include "ui/app/Navigation.h"
#include "ui/app/PageObject.h"
#include "ui/app/PlayerKeys.h"
#include "ui/app/ScreenLayout.h"
#include "ui/app/SearchBox.h"
#include "ui/app/ShellActions.h"
#include "ui/kit/MemoryRelease.h"
#include "ui/shell/DownloadRows.h"
#include "ui/shell/RouteValue.h"
#include "ui/shell/ShellKeys.h"
#include "ui/shell/ShellSettings.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QQmlEngine;
class QJSEngine;

namespace kelvarin {
class Worker;
struct Settings;
}  // namespace kelvarin

namespace kelvarin::player {
class Player;
}

namespace kelvarin::shell {
class ShellViewHost;
class ShellViewModel;
}  // namespace kelvarin::shell

namespace kelvarin::ui {

class BrowserSignIn;
class DeviceSignIn;
class LibraryDialogs;
class PlayerBindings;
class SaveToPlaylist;
class ShellDialogs;
class ShellPort;
class TaskContext;
class UiContext;
class WatchSession;

// The store, settings and account calls the shell makes; tests set the members they need.
struct ShellServices {
  std::function<std::vector<std::string>(std::string_view prefix, int64_t limit)> match_search_history;
  std::function<void(std::string_view query)> add_search_history;
  std::function<void(std::string_view query)> remove_search_history;
  std::function<ShellSettings()> settings;
  std::function<void()> toggle_theater_mode;
  std::function<void(double volume)> save_volume;
  std::function<void()> clear_device_sign_in;
  std::function<void()> disconnect_browser_session;
  // Blocks; runs on a worker.
  std::function<Status(const std::filesystem::path& file)> show_in_file_manager;
};

// What other parts of the window provide the shell. Unset members do nothing, except the image
// cache's trim and the page scrolling, which default to the interface kit's.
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

  Q_PROPERTY(kelvarin::ui::RouteValue route READ route NOTIFY navigationChanged)
  Q_PROPERTY(bool fullscreen READ fullscreen NOTIFY layoutChanged)
  Q_PROPERTY(bool windowFill READ windowFill NOTIFY layoutChanged)

 public:
  struct Deps {
    // The services of the dialogs' and the shell's tasks; without it the sign-ins, the remote
    // suggestions, the link resolution and the account tasks do nothing.
    TaskContext* tasks = nullptr;
    // The one Player; none: the context's Player, if any, else no video ever plays.
    player::Player* player = nullptr;
    ShellHooks hooks;
    // Unset members do nothing (the program's: shell_services(), ui/startup/Wiring.h).
    ShellServices services;
    // The pages of the routes (required; the program's: register_pages(), ui/startup/Wiring.h).
    const PageFactory* pages = nullptr;
    // The context the pages are made with (required): the shell is its `shell()` (and its QML
    // singletons' AppShell, Shell and Dialogs) from before the first page until the shell goes. The
    // shell also takes from it the open menu, the toasts, the image cache, the pages' scroll state,
    // the store, the settings and the Player's watch session.
    UiContext* ui = nullptr;
    // For the shell's view model: the downloader's list and the window-geometry save of the close
    // button. The view model is made when the interface kit exists.
    std::shared_ptr<shell::DownloadListPort> downloads;
    std::function<void()> save_window_geometry;
    // Where the shell's jobs run: the memory release, the library lists, the download folder's
    // opening (required; the program's: its thread pool).
    Worker* worker = nullptr;
  };

  // `first_argument`: the command line's link, if any (it replaces the start page when it names a
  // route).
  AppShell(std::string_view first_argument, Deps deps);
  ~AppShell() override;
  AppShell(const AppShell&) = delete;
  AppShell& operator=(const AppShell&) = delete;

  // QML's `AppShell`: the one of its engine's context.
  static AppShell* create(QQmlEngine* engine, QJSEngine*);

  // Follows the main window: fullscreen and minimised state, activation, title, window buttons.
  // The account's start-up tasks begin once the first window attached has drawn its first frame.
  void attach_window(QQuickWindow* window);
  QQuickWindow* window() const { return m_window; }

  // The player changed (call it from the player's notify): whether it has a video, or which one and its details.
  void player_changed();
  void set_hooks(ShellHooks hooks) { m_hooks = std::move(hooks); }

  Navigation& navigation() { return *m_navigation; }
  SearchBox& search() { return *m_search; }
  ScreenLayout& layout() { return *m_layout; }
  ShellKeys& keys() { return *m_keys; }
  DialogHost& dialogs() { return m_dialogs; }
  // The shell's view model (null without the interface kit) and the host it draws from.
  shell::ShellViewModel* view_model() const { return m_view_model.get(); }
  shell::ShellViewHost& view_host();
  // The sign-in flows the dialogs draw; null without a task context.
  const std::shared_ptr<DeviceSignIn>& device_sign_in() const { return m_device_sign_in; }
  const std::shared_ptr<BrowserSignIn>& browser_sign_in() const { return m_browser_sign_in; }
  // The save-to-playlist dialog's state and the library pages' prompts and confirmations; null
  // without a task context.
  const std::shared_ptr<SaveToPlaylist>& save_to_playlist() const { return m_save_to_playlist; }
  LibraryDialogs* library_dialogs() const { return m_library_dialogs.get(); }
  // What the tasks hold of the shell (weakly).
  std::shared_ptr<ShellPort> shell_port() const { return m_port; }
  // The shell as the rooms below it see it (pages, cards, the player views).
  ShellActions& actions();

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

  // The shell's own flags.
  bool downloads_open() const { return m_downloads_open; }
  void set_downloads_open(bool open);
  bool sidebar_expanded() const { return m_sidebar_expanded; }
  void set_sidebar_expanded(bool expanded);
  bool show_all_subscriptions() const { return m_show_all_subscriptions; }
  void set_show_all_subscriptions(bool all);
  bool player_has_video() const { return m_player_has_video; }

  RouteValue route() const;
  bool fullscreen() const;
  bool windowFill() const;

  // The root view's item is complete: the shell follows its window.
  Q_INVOKABLE void rootViewReady(QQuickItem* root);

  // Navigation from QML. navigateTo opens in a background tab while Ctrl is held, as a click does.
  Q_INVOKABLE void navigateTo(const kelvarin::ui::RouteValue& route);
  Q_INVOKABLE void openInNewTab(const kelvarin::ui::RouteValue& route, bool activate);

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
  // Shared data changed: views that read lists from the library read them again.
  void refreshed();

 private:
  struct Bridge;
  class Port;
  class Actions;
  friend struct Bridge;

  // Something the shell shows changed: the view model reads it again.
  void changed();
  ShellSettings settings() const;
  void window_state_changed();
  PlayerBindings& player();

  void toast(std::string_view text);

  Deps m_deps;
  UiContext& m_ui;
  ShellEvents m_events;
  std::unique_ptr<Actions> m_actions;
  ShellActions* m_shell_before = nullptr;  // the context's shell before this one
  ShellHooks m_hooks;
  ShellServices m_services;
  std::unique_ptr<PlayerBindings> m_player;
  std::unique_ptr<Bridge> m_bridge;
  std::unique_ptr<ScreenLayout> m_layout;
  std::unique_ptr<Navigation> m_navigation;
  std::unique_ptr<SearchBox> m_search;
  std::unique_ptr<ShellKeys> m_keys;
  DialogHost m_dialogs;
  std::shared_ptr<DeviceSignIn> m_device_sign_in;
  std::shared_ptr<BrowserSignIn> m_browser_sign_in;
  std::shared_ptr<ShellPort> m_port;
  std::shared_ptr<SaveToPlaylist> m_save_to_playlist;
  std::unique_ptr<LibraryDialogs> m_library_dialogs;
  // The `Dialogs` singleton the dialog layer draws; it goes before the parts it views.
  std::unique_ptr<ShellDialogs> m_dialog_view;
  MinimizeWatcher m_minimize;
  // After a navigation (the pages and images it lets go) and on minimising.
  MemoryRelease m_memory_release;
  std::unique_ptr<shell::ShellViewModel> m_view_model;

  QPointer<QQuickWindow> m_window;
  QString m_window_title;
  std::string m_route_mark;
  std::optional<std::string> m_start_search_text;
  Qt::WindowStates m_states_before_fullscreen;
  bool m_sidebar_expanded = true;
  bool m_downloads_open = false;
  bool m_show_all_subscriptions = false;
  bool m_player_has_video = false;
  bool m_account_tasks_started = false;
};

}  // namespace kelvarin::ui
