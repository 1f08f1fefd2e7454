#pragma once
// The interface test harness: QML components of the Kelvarin module loaded in an offscreen window
// (Qt Quick's software scene graph), with fake view models, driven through QTest, and grabbed as PNG
// files under <build>/screens/ so a person can look at every view the tests render. With
// QSG_RHI_BACKEND=opengl (on an X display: scripts/renderers.sh) the same tests draw through Qt
// Quick's OpenGL path and their grabs go to <build>/screens-opengl/.
//
// Writing a view test (layer ui):
//   1. Put tests/ui/<folder>/<name>_test.cpp beside the others and register the folder once in
//      tests/CMakeLists.txt:   kelvarin_tests(ui/<folder> LABEL ui UI)
//      (UI links this harness and its main(), which makes the QGuiApplication.)
//   2. In a test:
//        kelvarin::test::UiHarness h;              // a fresh kit with virtual time, one engine
//        FakeHomeModel model;                      // a QObject with the view's properties
//        h.set_context("home", &model);            // seen by QML as `home`
//        QQuickItem* view = h.load("HomeView", {{"width", 800}});   // a component of the module
//        // or: h.load_qml("import Kelvarin\nPillButton { objectName: \"b\"; label: \"Save\" }");
//        h.click(h.find("home-retry"));            // items are found by objectName
//        h.run_until([&] { return model.retried; });
//        h.screenshot("home-error");               // <build>/screens/home-error.png
//   Time: toasts, timers and worker results run on the harness's ManualScheduler; advance(ms) moves
//   virtual time, run_until() also processes Qt events and waits (bounded) for worker threads.
//   Settings: h.apply_settings(s) publishes a snapshot to Pal/Ui/AppSettings (install a
//   ScopedSettings first when the code under test also calls current_settings()).

#include "FakeAccount.h"
#include "FakeShell.h"
#include "OfflineJobs.h"
#include "SettingsKeys.h"
#include "api/innertube/SignedIn.h"
#include "settings/SettingsHolder.h"
#include "ui/app/MenuHooks.h"
#include "ui/app/WatchSession.h"
#include "ui/kit/Scheduler.h"
#include "ui/kit/UiContext.h"
#include "ui/kit/UiKit.h"
#include "ui/pages/home/HomeRunState.h"
#include "ui/player/PipWindow.h"
#include "ui/widgets/SmoothScroll.h"

#include <QPointF>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin {
struct Settings;
class SettingsHolder;
class Store;
}  // namespace kelvarin

namespace kelvarin::app {
class AppServices;
}

namespace kelvarin::ui {
class CardServices;
class PlayerSlot;
}  // namespace kelvarin::ui

namespace kelvarin::test {

// The binding-loop and failed-assignment warnings Qt prints while the watch lives, from any engine,
// window or thread (the messages still reach the log). A view whose bindings loop lays itself out
// more than once per change and may settle on a wrong size, and a binding that could not assign its
// value left the property as it was, so view tests fail on them:
//   EXPECT_EQ(h.binding_loops(), std::vector<std::string>{});
class QmlWarningWatch {
 public:
  QmlWarningWatch();
  ~QmlWarningWatch();
  QmlWarningWatch(const QmlWarningWatch&) = delete;
  QmlWarningWatch& operator=(const QmlWarningWatch&) = delete;

  // The warnings so far, as printed ("<file>:<line>:<column>: QML <type>: Binding loop detected ...").
  std::vector<std::string> loops() const;
  // The same of values a binding could not assign ("... Unable to assign [undefined] to ...").
  std::vector<std::string> failed_assignments() const;

 private:
  mutable std::mutex m_mutex;
  std::vector<std::string> m_loops;
  std::vector<std::string> m_failed_assignments;
  friend struct QmlWarningSink;
};

class UiHarness {
 public:
  UiHarness();
  ~UiHarness();
  UiHarness(const UiHarness&) = delete;
  UiHarness& operator=(const UiHarness&) = delete;

  QQmlEngine& engine() { return *m_engine; }
  QQuickWindow& window() { return *m_window; }
  ui::UiKit& kit() { return *m_kit; }
  // The context the engine's views read: the kit, default settings that persist nothing, a signed-out
  // device account (account()), shared jobs and a stream resolver that fail offline (a test sets its
  // own resolver with context().set_streams(...)), a watch session, the player's slot,
  // the picture-in-picture window, Home's state for the run, the pages' scroll state, menu hooks and
  // a recording shell; a test sets
  // the further parts its objects use (use_store, use_settings, context().set_part<ui::PlayerEntity>(...)) and may
  // replace the shell with a real one.
  ui::UiContext& context() { return m_context; }
  ui::WatchSession& watch_session() { return m_watch; }
  FakeShellActions& shell_actions() { return m_shell; }
  ui::MenuHooks& menu_hooks() { return m_menu_hooks; }
  // The store of the context, with the cards' shared state over it (cards()).
  void use_store(Store& store);
  ui::CardServices& cards();
  // The settings of the context.
  void use_settings(SettingsHolder& settings);
  ManualClock& clock() { return m_clock; }
  // The context's device account while no test set its own (context().set_account(...)).
  FakeAccount& account() { return m_account; }
  ui::ManualScheduler& scheduler() { return m_scheduler; }

  // A context property of the engine's root context (fake view models, before load()).
  void set_context(const QString& name, QObject* object);
  void apply_settings(const Settings& settings);
  // Publishes the defaults with this theme ("dark", "light").
  void apply_theme(const std::string& theme);

  // Loads a component of the module (by its file name without ".qml") with initial properties, or a
  // piece of QML text, into the window; fails the test and returns null when it does not load.
  // The window takes the root's size (its width/height, else its implicit size).
  QQuickItem* load(const QString& component, const QVariantMap& properties = {});
  QQuickItem* load_qml(const QString& qml, const QVariantMap& properties = {});
  QQuickItem* root() const { return m_root; }
  // Destroys the loaded root (and what it made), e.g. before the objects its views read go.
  void unload();

  // The item with this objectName below the root (visual children first); null when none.
  QQuickItem* find(const QString& object_name) const;
  // Fails the test when absent.
  QQuickItem* get(const QString& object_name) const;

  // Input at an item's centre (or at a point in its own coordinates).
  void click(QQuickItem* item, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = {});
  void click_at(QQuickItem* item, QPointF local, Qt::MouseButton button = Qt::LeftButton);
  void hover(QQuickItem* item);
  void leave();
  // A wheel turn over the item: `angle_y` in eighths of a degree (120 = one notch down is -120), or
  // a pixel delta as a touchpad sends it.
  void wheel(QQuickItem* item, int angle_y, QPoint pixel_delta = {});
  void key(int key, Qt::KeyboardModifiers mods = {});

  // Processes pending Qt events and the scheduler's due tasks.
  void process();
  // Moves virtual time (running due tasks at their times) and processes events.
  void advance(std::chrono::milliseconds by);
  // Processes events and due tasks until `done` holds or `limit` of real time passed; returns done().
  bool run_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));

  // Renders the window and saves it as <build>/screens/<name>.png; returns the image.
  QImage screenshot(const std::string& name);
  // The rendered window without saving.
  QImage grab();
  // The rendered window once `ready` holds and two grabs in a row are the same (a picture that has
  // stopped changing), within `limit`; a failed expectation and the last grab otherwise.
  QImage settled_grab(
      const std::function<bool()>& ready = [] { return true; },
      std::chrono::milliseconds limit = std::chrono::seconds(30));

  static std::string screens_dir();

  // The binding-loop and failed-assignment warnings since the harness was made (QmlWarningWatch).
  std::vector<std::string> binding_loops() const { return m_qml_warnings.loops(); }
  std::vector<std::string> failed_assignments() const { return m_qml_warnings.failed_assignments(); }

 private:
  QQuickItem* create(QQmlComponent& component, const QVariantMap& properties);
  QQuickItem* place(QObject* created, QQmlComponent& component);

  QmlWarningWatch m_qml_warnings;  // first: it sees the harness's whole life
  ManualClock m_clock;
  ui::ManualScheduler m_scheduler{m_clock};
  std::unique_ptr<ui::UiKit> m_kit;
  std::unique_ptr<QQmlEngine> m_engine;
  SettingsHolder m_settings;  // the defaults
  FakeAccount m_account;
  ui::SharedJobs m_shared_jobs = offline_shared_jobs();
  StreamResolver m_streams{offline_stream_backends(), m_settings};
  SignedInServices m_sign_ins = signed_out_services();  // the context's while no test set its own
  ui::WatchSession m_watch;
  FakeShellActions m_shell;
  ui::MenuHooks m_menu_hooks;
  ui::ScrollState m_scroll_state;
  ui::PipWindows m_pip_windows;
  ui::home::HomeRunState m_home_state;
  std::unique_ptr<ui::PlayerSlot> m_player_slot;
  std::unique_ptr<ui::CardServices> m_cards;
  ui::UiContext m_context;
  std::unique_ptr<QQuickWindow> m_window;
  QQuickItem* m_root = nullptr;
};

// The program's services over a data folder, as main() starts them (tests of the interface session);
// fails the test and returns null when they do not start.
std::unique_ptr<app::AppServices> start_app_services(const std::filesystem::path& data_dir, const Clock& clock);

// Items of any window found by objectName: `Any` takes the first item with the name, `Visible` the
// first that is visible itself (pages left on a stack keep items of the same name, hidden).
enum class Find { Any, Visible };
// The item at or below `root`, visual children first, depth first; null when none.
QQuickItem* find_item(QQuickItem* root, const QString& object_name, Find which = Find::Any);
// The item of a window (the program's main window, say) as drawn: pending events and due tasks are
// processed and the window is rendered once, so its layout is done, before the search.
QQuickItem* find_drawn(UiHarness& h, QQuickWindow& window, const QString& object_name, Find which = Find::Any);
// The longest `text` any visible item at or below `root` holds, in UTF-16 units.
qsizetype longest_text_below(QQuickItem* root);
// The first visible item at or below `root` (depth first, below visible items only) whose `text` is
// exactly `text`; null when none.
QQuickItem* find_shown_text(QQuickItem* root, const QString& text);
// The texts the visible items at or below `root` show (those not empty), in the same order.
QStringList shown_texts(QQuickItem* root);
// The window rendered as it is drawn now (under either renderer: waits for an X server to expose and
// resize a shown window first); a null image when it never gets its size.
QImage grab_window(QQuickWindow& window);
// Renders the window and saves it as <build>/screens/<name>.png; returns the image.
QImage save_screenshot(QQuickWindow& window, const std::string& name);

// The keyboard focus ring the kit draws in a focused control (a child named "focus-ring"): the one the
// window's active focus item shows now, or null; and every ring shown at or below `root`, in tree order.
QQuickItem* shown_focus_ring(QQuickWindow& window);
std::vector<QQuickItem*> shown_focus_rings(QQuickItem* root);

// The toolkit's standard tooltip (QtQuick.Controls ToolTip) the window shows now: its text and the
// delay it waited before showing; none while no tooltip shows.
struct ShownToolTip {
  QString text;
  int delay = 0;  // ms
};
std::optional<ShownToolTip> shown_tool_tip(QQuickWindow& window);
// Rests the pointer on `item` and checks that its tooltip shows `text`, not at once but after the
// kit's tooltip delay (Ui.toolTipDelay); the pointer stays there.
void expect_tool_tip(UiHarness& h, QQuickItem* item, const QString& text);

// Held by a test that opens Qt Quick's own file or folder dialogs (the program's pickers where the
// desktop has none, as here): Qt 6.4 draws their icons with Image items whose textures under the
// software scene graph it never frees (a bare Qt program that opens one leaks them too; closing the
// dialog frees nothing, opening it again adds nothing), so LeakSanitizer leaves out what is
// allocated meanwhile. A test that makes the page open a dialog, even one it never looks at, holds it.
struct QtDialogsOpen {
#if defined(__SANITIZE_ADDRESS__)
  __lsan::ScopedDisabler qt_image_textures;
#endif
};

}  // namespace kelvarin::test
