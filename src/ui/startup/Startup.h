#pragma once
// The interface's start, once main() has brought up the program's services (AppServices) and decided
// that this process is the primary instance. In order: the interface application with its kit and
// the interface language, the interface context (ui/kit/UiContext.h) over the services and the kit,
// the idle hover preview, the palette (dark first, then the configured theme), the Player, the
// downloads (with the menus' download and external-player entries), the pages of the routes
// (ui/startup/Wiring.h), the root view's state (AppShell, which reads the
// link of the command line itself), the main window at its restored bounds with the theme applied
// for it, the window icon of the accent preset, the desktop upkeep (link registration, shortcut
// icons) on its worker, the hand-off of links from later starts, and the rule that ends the program,
// after the Player's last save, when no window but the picture-in-picture one is left.
// Timing marks go to the error stream under KELVARIN_PERF (core/Perf.h).
//
// Thread safety: UI thread only.

#include "app/SingleInstance.h"
#include "app/Upkeep.h"
#include "core/Result.h"
#include "ui/app/MenuHooks.h"
#include "ui/app/PageObject.h"
#include "ui/app/WatchSession.h"
#include "ui/kit/Changes.h"
#include "ui/kit/SharedJobs.h"
#include "ui/kit/UiContext.h"
#include "ui/pages/home/HomeRunState.h"
#include "ui/player/PipWindow.h"
#include "ui/widgets/SmoothScroll.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>

#include <functional>
#include <memory>
#include <string>

class QQmlEngine;

namespace kelvarin::app {
class AppServices;
}

namespace kelvarin::player {
class WatchProgressMap;
}

namespace kelvarin::shell {
class WindowBoundsSaver;
}

namespace kelvarin::ui {

class AppShell;
class AppTaskContext;
class CardServices;
class PlayerSlot;
namespace downloads {
class DownloadsUi;
}
class DesktopAppearance;
class PlayerEntity;
class PreviewEntity;
class UiKit;
class UpdateFlow;
class UpdateStatus;

struct InterfaceStart {
  std::string link;                             // the first command-line argument, or empty
  std::shared_ptr<app::HandOffQueue> hand_off;  // links of later starts; none without a listener
  bool desktop_dark = false;                    // the desktop's preference, read before the interface
};

// The program's services as start-up has them built meanwhile: `begin` starts building them,
// `ready` waits for them (null: they could not be built, and the failure was logged).
struct PendingServices {
  std::function<void()> begin;
  std::function<Result<app::AppServices*>()> ready;
};

// Creates the interface application and runs it over the program's services until it quits; the
// process's exit status (1 when the services could not be built, after a window of its own has
// said why: ui/startup/StartFailure.h). The services begin to be built
// once the application object is made (it may change the environment), while the engine, the scene
// renderer and the main window's compiled components are made; then the interface waits for them.
int run_interface(int& argc, char** argv, const PendingServices& services, InterfaceStart start);

// The main window and what lives with it. run_interface() makes one; tests make their own in the
// harness's engine.
class InterfaceSession final : public QObject {
  Q_OBJECT

 public:
  // Opens the main window in `engine` (with `kit` alive) over `services` and starts the rest; the
  // services and the kit must outlive the session. Fails with the toolkit's message when the window
  // cannot be opened.
  static Result<std::unique_ptr<InterfaceSession>> start(QQmlEngine& engine, UiKit& kit, app::AppServices& services,
                                                         InterfaceStart start, std::unique_ptr<app::Upkeep> upkeep);

  // What the session hands down (tests read the parts it made).
  UiContext& context() { return m_context; }
  DesktopAppearance& appearance() { return *m_appearance; }
  ~InterfaceSession() override;

  QQuickWindow* window() const { return m_window.get(); }

  // The window icons now, and the shortcut icons on the upkeep worker when they are not in step:
  // after start and after every accent change (the session follows the settings itself).
  void sync_shortcut_icon();

  // A link handed over by a later start: the main window comes forward and opens it.
  void activate(const std::string& link);

  // What ends the program once only the picture-in-picture window is left (tests watch it).
  void set_quit(std::function<void()> quit) { m_quit = std::move(quit); }

 private:
  InterfaceSession() = default;
  // The steps of start(), in order: the interface context with the cards and the preview; the
  // palette and the Player; the task context, the downloads and the pages; the shell with the
  // update flow; the main window; then following the settings, the hand-off and the events.
  void make_context(QQmlEngine& engine, UiKit& kit, app::AppServices& services);
  void make_player(UiKit& kit, SettingsHolder& settings);
  void make_tasks_and_pages(UiKit& kit, app::AppServices& services);
  void make_shell(app::AppServices& services, const std::string& link);
  Status open_window(QQmlEngine& engine, UiKit& kit, SettingsHolder& settings, bool desktop_dark);
  void follow_changes(UiKit& kit, SettingsHolder& settings);
  bool eventFilter(QObject* watched, QEvent* event) override;
  void quit_if_only_pip_left();
  // Shared data changed: the shell's pages and every window draw again.
  void redraw_all_windows();
  // The watch positions changed outside the Player: the cards and every window draw again.
  void progress_changed();
  void settings_changed(const SettingsChange& change);

  // Declared before the window, so the window's views go first.
  WatchSession m_watch;
  PipWindows m_pip_windows;
  home::HomeRunState m_home_state;
  SharedJobs m_shared_jobs;
  MenuHooks m_menu_hooks;
  ScrollState m_scroll_state;
  UiContext m_context;
  PageFactory m_pages;
  std::unique_ptr<PlayerSlot> m_player_slot;
  std::unique_ptr<CardServices> m_cards;
  std::shared_ptr<player::WatchProgressMap> m_progress;
  std::unique_ptr<PreviewEntity> m_preview;
  std::unique_ptr<PlayerEntity> m_player;
  std::unique_ptr<downloads::DownloadsUi> m_downloads;  // the pages and the shell use it
  std::unique_ptr<AppTaskContext> m_tasks;
  std::unique_ptr<UpdateStatus> m_update_status;  // the shell's dialogs and pages show it
  std::unique_ptr<AppShell> m_shell;
  std::unique_ptr<UpdateFlow> m_updates;
  std::unique_ptr<QQuickWindow> m_window;
  std::unique_ptr<shell::WindowBoundsSaver> m_bounds_saver;
  std::unique_ptr<DesktopAppearance> m_appearance;
  std::unique_ptr<app::Upkeep> m_upkeep;
  std::shared_ptr<app::HandOffQueue> m_hand_off;
  SettingsWatch m_settings_watch;
  std::function<void()> m_quit;
};

}  // namespace kelvarin::ui
