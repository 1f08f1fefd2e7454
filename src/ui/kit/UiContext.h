#pragma once
// The interface's context: what the interface session makes once and hands down to the shell, the
// pages, the view models and the dialogs. An object made in C++ takes what it needs from it in its
// constructor; an object that QML makes (a model declared in a .qml file, a QML singleton) reads the
// context of the engine that made it, once, when QML begins building it (UiContext::of).
//
//   InterfaceSession:  m_context.set_player(m_player.get()); ...; m_context.attach(engine);
//   a page:            HomePage(const Route& route, UiContext& ui, ...) : m_cards(ui.cards()) { ... }
//   a QML-made model:  void classBegin() override { m_watch = &UiContext::of(this).watch(); }
//
// Each part is required by the objects that use it: asking for one that was never set ends the
// process with a message naming it, so a missing part shows at start-up or in the first test that
// needs it, never as a second, silent instance. Tests make a context of their own and set the parts
// their objects use (test::UiHarness has one, with its kit and a watch session).
//
// The parts: the store, the settings, the stream resolver, the stream proxy, the device account and
// the sign-ins (the program's AppServices own them), the clock of the views' time rules, the kit (its executor and
// scheduler on the UI thread, toasts, the open menu, the image cache), the one Player and the hover preview with the
// player's place in the page, the cards' shared state, the pages' scroll state (with the texts
// opened in full), the menus' hooks, the shell as the rooms below it see it (and its objects QML
// draws), the watch session, the update flow, the interface's downloads, the picture-in-picture
// window, Home's state for the run and the outside work several rooms share. The context names them
// only; whoever uses a part includes its header.
//
// Thread safety: UI thread only.

#include <QPointer>

#include <memory>

class QObject;
class QQmlEngine;

namespace kelvarin {
class Clock;
class Executor;
class SettingsHolder;
class Store;
class StreamResolver;
struct Settings;
struct SignedInServices;
}  // namespace kelvarin

namespace kelvarin::auth {
class DeviceAccount;
}

namespace kelvarin::proxy {
class ProxyService;
}

namespace kelvarin::shell {
class ShellViewModel;
}

namespace kelvarin::ui {

class AppShell;
class CardServices;
class ImageCache;
class OpenMenu;
class PipWindows;
class PlayerEntity;
class PlayerSlot;
class PreviewEntity;
class Scheduler;
class ShellActions;
class ScrollState;
class ShellDialogs;
class Toasts;
class UiKit;
class UpdateFlow;
class WatchSession;
struct MenuHooks;
struct SharedJobs;
namespace downloads {
class DownloadsUi;
}
namespace home {
struct HomeRunState;
}

class UiContext {
 public:
  UiContext() = default;
  ~UiContext();
  UiContext(const UiContext&) = delete;
  UiContext& operator=(const UiContext&) = delete;

  Store& store() const { return required(m_store, "store"); }
  SettingsHolder& settings() const { return required(m_settings, "settings"); }
  // Resolves videos to their streams and keeps the resolved sets (the players' and the prefetches').
  StreamResolver& streams() const { return required(m_streams, "stream resolver"); }
  // The local proxy the players' stream addresses go through.
  proxy::ProxyService& stream_proxy() const { return required(m_proxy, "stream proxy"); }
  // The settings holder's current snapshot.
  std::shared_ptr<const Settings> current_settings() const;
  // Whether a device account is signed in, and which.
  const auth::DeviceAccount& account() const { return required(m_account, "device account"); }
  // The sign-ins' answers the feeds ask: whether a browser session is connected, whether a device
  // account is signed in.
  const SignedInServices& sign_ins() const { return required(m_sign_ins, "sign-ins"); }
  // The system clock unless a test set its own.
  const Clock& clock() const;
  UiKit& kit() const { return required(m_kit, "interface kit"); }
  // The kit's parts.
  Executor& executor() const;
  Scheduler& scheduler() const;
  Toasts& toasts() const;
  OpenMenu& menu() const;
  ImageCache& images() const;
  PlayerEntity& player() const { return required(m_player, "player"); }
  PlayerEntity* player_if_any() const { return m_player; }
  // The hover preview; null where none was made (tests of views that do not preview).
  PreviewEntity* preview() const { return m_preview; }
  PlayerSlot& player_slot() const { return required(m_player_slot, "player slot"); }
  CardServices& cards() const { return required(m_cards, "card services"); }
  // The pages' scroll positions and animations, and the texts opened with "Read more".
  ScrollState& scroll_state() const { return required(m_scroll_state, "scroll state"); }
  MenuHooks& menu_hooks() const { return required(m_menu_hooks, "menu hooks"); }
  ShellActions& shell() const { return required(m_shell, "shell"); }
  ShellActions* shell_if_any() const { return m_shell; }
  // The shell's objects QML draws (the AppShell, Shell and Dialogs singletons).
  AppShell& app_shell() const { return required(m_app_shell, "application shell"); }
  shell::ShellViewModel& shell_view() const { return required(m_shell_view, "shell view model"); }
  ShellDialogs& dialogs() const { return required(m_dialogs, "shell dialogs"); }
  WatchSession& watch() const { return required(m_watch, "watch session"); }
  // Starting downloads, the downloads page's and the pop-over's actions, external players.
  downloads::DownloadsUi& downloads() const { return required(m_downloads, "downloads"); }
  // The program's update check and installation (the About section's "Check for updates").
  UpdateFlow& updates() const { return required(m_updates, "update flow"); }
  // The picture-in-picture window.
  PipWindows& pip_windows() const { return required(m_pip_windows, "picture-in-picture windows"); }
  // What Home keeps for the run: the ids its last mix showed first, whether the stored first screen
  // was read.
  home::HomeRunState& home_state() const { return required(m_home_state, "Home run state"); }
  // The outside work several rooms share: the device account's actions, the sign-ins, address and
  // suggestion look-ups (ui/kit/SharedJobs.h).
  const SharedJobs& shared_jobs() const { return required(m_shared_jobs, "shared jobs"); }

  void set_store(Store* store) { m_store = store; }
  void set_settings(SettingsHolder* settings) { m_settings = settings; }
  void set_streams(StreamResolver* streams) { m_streams = streams; }
  void set_stream_proxy(proxy::ProxyService* proxy) { m_proxy = proxy; }
  void set_account(const auth::DeviceAccount* account) { m_account = account; }
  void set_sign_ins(const SignedInServices* sign_ins) { m_sign_ins = sign_ins; }
  void set_kit(UiKit* kit) { m_kit = kit; }
  void set_player(PlayerEntity* player) { m_player = player; }
  void set_preview(PreviewEntity* preview) { m_preview = preview; }
  void set_clock(const Clock* clock) { m_clock = clock; }
  void set_player_slot(PlayerSlot* slot) { m_player_slot = slot; }
  void set_cards(CardServices* cards) { m_cards = cards; }
  void set_scroll_state(ScrollState* state) { m_scroll_state = state; }
  void set_menu_hooks(MenuHooks* hooks) { m_menu_hooks = hooks; }
  void set_shell(ShellActions* shell) { m_shell = shell; }
  void set_app_shell(AppShell* shell) { m_app_shell = shell; }
  void set_shell_view(shell::ShellViewModel* view) { m_shell_view = view; }
  void set_dialogs(ShellDialogs* dialogs) { m_dialogs = dialogs; }
  void set_watch(WatchSession* watch) { m_watch = watch; }
  void set_downloads(downloads::DownloadsUi* downloads) { m_downloads = downloads; }
  void set_updates(UpdateFlow* updates) { m_updates = updates; }
  void set_pip_windows(PipWindows* windows) { m_pip_windows = windows; }
  void set_home_state(home::HomeRunState* state) { m_home_state = state; }
  void set_shared_jobs(const SharedJobs* jobs) { m_shared_jobs = jobs; }

  // Makes this the context of the objects `engine` makes, until it is destroyed (the engine's
  // previous context then comes back); it must outlive what the engine makes meanwhile.
  void attach(QQmlEngine& engine);
  // The context of the engine that made `qml_object`, or of `engine`.
  static UiContext& of(const QObject* qml_object);
  static UiContext& of(QQmlEngine* engine);
  // The engine's context, or null when it has none.
  static UiContext* of_if_any(QQmlEngine* engine);

 private:
  template <typename T>
  static T& required(T* part, const char* name) {
    if (!part) missing(name);
    return *part;
  }
  [[noreturn]] static void missing(const char* name);

  Store* m_store = nullptr;
  SettingsHolder* m_settings = nullptr;
  StreamResolver* m_streams = nullptr;
  proxy::ProxyService* m_proxy = nullptr;
  const auth::DeviceAccount* m_account = nullptr;
  const SignedInServices* m_sign_ins = nullptr;
  UiKit* m_kit = nullptr;
  PlayerEntity* m_player = nullptr;
  PreviewEntity* m_preview = nullptr;
  const Clock* m_clock = nullptr;
  PlayerSlot* m_player_slot = nullptr;
  CardServices* m_cards = nullptr;
  ScrollState* m_scroll_state = nullptr;
  MenuHooks* m_menu_hooks = nullptr;
  ShellActions* m_shell = nullptr;
  AppShell* m_app_shell = nullptr;
  shell::ShellViewModel* m_shell_view = nullptr;
  ShellDialogs* m_dialogs = nullptr;
  WatchSession* m_watch = nullptr;
  downloads::DownloadsUi* m_downloads = nullptr;
  UpdateFlow* m_updates = nullptr;
  PipWindows* m_pip_windows = nullptr;
  home::HomeRunState* m_home_state = nullptr;
  const SharedJobs* m_shared_jobs = nullptr;
  QPointer<QQmlEngine> m_engine;
  UiContext* m_previous = nullptr;  // the engine's context before this one
};

}  // namespace kelvarin::ui
