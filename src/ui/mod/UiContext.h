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
// The parts: the store and the settings (the program's AppServices own them), the kit (its
// executor and scheduler on the UI thread, toasts, the open menu, the image cache), the one Player
// and the hover preview, the cards' shared state, the shell as the rooms below it see it, and the
// watch session, and the interface's downloads. The context names them only; whoever uses a part includes its header.
//
// Thread safety: UI thread only.

#include <QPointer>

class QObject;
class QQmlEngine;

namespace kelvarin {
class Executor;
class SettingsHolder;
class Store;
}  // namespace kelvarin

namespace kelvarin::ui {

class CardServices;
class ImageCache;
class OpenMenu;
class PlayerEntity;
class PreviewEntity;
class Scheduler;
class ShellActions;
class Toasts;
class UiKit;
class WatchSession;
namespace downloads {
class DownloadsUi;
}

class UiContext {
 public:
  UiContext() = default;
  ~UiContext();
  UiContext(const UiContext&) = delete;
  UiContext& operator=(const UiContext&) = delete;

  Store& store() const { return required(m_store, "store"); }
  SettingsHolder& settings() const { return required(m_settings, "settings"); }
  UiKit& kit() const { return required(m_kit, "interface kit"); }
  // The kit's parts.
  Executor& executor() const;
  Scheduler& scheduler() const;
  Toasts& toasts() const;
  OpenMenu& menu() const;
  ImageCache& images() const;
  PlayerEntity& player() const { return required(m_player, "player"); }
  // The hover preview; null where none was made (tests of views that do not preview).
  PreviewEntity* preview() const { return m_preview; }
  CardServices& cards() const { return required(m_cards, "card services"); }
  ShellActions& shell() const { return required(m_shell, "shell"); }
  ShellActions* shell_if_any() const { return m_shell; }
  WatchSession& watch() const { return required(m_watch, "watch session"); }
  // Starting downloads, the downloads page's and the pop-over's actions, external players.
  downloads::DownloadsUi& downloads() const { return required(m_downloads, "downloads"); }

  void set_store(Store* store) { m_store = store; }
  void set_settings(SettingsHolder* settings) { m_settings = settings; }
  void set_kit(UiKit* kit) { m_kit = kit; }
  void set_player(PlayerEntity* player) { m_player = player; }
  void set_preview(PreviewEntity* preview) { m_preview = preview; }
  void set_cards(CardServices* cards) { m_cards = cards; }
  void set_shell(ShellActions* shell) { m_shell = shell; }
  void set_watch(WatchSession* watch) { m_watch = watch; }
  void set_downloads(downloads::DownloadsUi* downloads) { m_downloads = downloads; }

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
  UiKit* m_kit = nullptr;
  PlayerEntity* m_player = nullptr;
  PreviewEntity* m_preview = nullptr;
  CardServices* m_cards = nullptr;
  ShellActions* m_shell = nullptr;
  WatchSession* m_watch = nullptr;
  downloads::DownloadsUi* m_downloads = nullptr;
  QPointer<QQmlEngine> m_engine;
  UiContext* m_previous = nullptr;  // the engine's context before this one
};

}  // namespace kelvarin::ui
