/*
 * Drives QML views in a test window: it builds the kit, engine and context, holds one root item at
 * a time, sends it input and reads back items or pictures. Loading runs through create() to
 * place(), which sizes and shows the window. Input finishes with process(), which alternates Qt
 * events with the virtual scheduler's due tasks; run_until() repeats that in real time and
 * advance() wraps it around a jump in virtual time. Pictures come from grab_window(), at the
 * window's full size or null. Beside this, one process-wide message sink hands QML warnings to the
 * live watches.
 */
#include "UiHarness.h"

#include "settings/Settings.h"

#include "app/AppServices.h"
#include "core/Worker.h"
#include "ui/cards/CardServices.h"
#include "ui/kit/UiApp.h"
#include "ui/kit/UiScale.h"
#include "ui/player/PlayerSlot.h"
#include "ui/startup/Wiring.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QTest>
#include <QWheelEvent>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace kelvarin::test {

// The one message handler behind every live QmlWarningWatch; the handler it replaced still
// prints every message.
struct QmlWarningSink {
  // A function-local static, like the two below, is built on first use, so a watch made during
  // static initialisation finds it ready.
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static std::vector<QmlWarningWatch*>& watches() {
    static std::vector<QmlWarningWatch*> w;
    return w;
  }
  static QtMessageHandler& previous() {
    static QtMessageHandler p = nullptr;
    return p;
  }

  static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Copied under the lock but called after it is released, so slow printing holds up neither
    // other threads' messages nor a watch being added or removed.
    QtMessageHandler next = nullptr;
    {
      std::lock_guard lock(mutex());
      // A text with both phrases counts as a loop only.
      const bool loop = message.contains(QLatin1String("Binding loop detected"));
      if (loop || message.contains(QLatin1String("Unable to assign"))) {
        for (QmlWarningWatch* watch : watches()) {
          // Lock order: the sink's mutex, then the watch's. The readers loops() and
          // failed_assignments() take only the watch's own.
          std::lock_guard own(watch->m_mutex);
          (loop ? watch->m_loops : watch->m_failed_assignments).push_back(message.toStdString());
        }
      }
      next = previous();
    }
    if (next) next(type, context, message);
  }

  static void add(QmlWarningWatch* watch) {
    std::lock_guard lock(mutex());
    // Only the first watch installs the handler. Installing it again for a second one would store
    // handle() as its own predecessor, and it would call itself without end.
    if (watches().empty()) previous() = qInstallMessageHandler(&handle);
    watches().push_back(watch);
  }
  static void remove(QmlWarningWatch* watch) {
    std::lock_guard lock(mutex());
    std::erase(watches(), watch);
    // Watches may end in any order: with two alive, the first to go only leaves the list and the
    // second puts the old handler back.
    if (watches().empty()) {
      qInstallMessageHandler(previous());
      previous() = nullptr;
    }
  }
};

QmlWarningWatch::QmlWarningWatch() { QmlWarningSink::add(this); }

QmlWarningWatch::~QmlWarningWatch() { QmlWarningSink::remove(this); }

// Returns a copy made under the lock, since another thread may append a warning while the test
// reads the result.
std::vector<std::string> QmlWarningWatch::loops() const {
  std::lock_guard lock(m_mutex);
  return m_loops;
}

std::vector<std::string> QmlWarningWatch::failed_assignments() const {
  std::lock_guard lock(m_mutex);
  return m_failed_assignments;
}

UiHarness::UiHarness() : m_settings(default_settings()) {
  m_kit = std::make_unique<ui::UiKit>(&m_scheduler);
  m_kit->apply_settings(std::make_shared<const Settings>(default_settings()));
  m_engine = std::make_unique<QQmlEngine>();
  ui::prepare_engine(*m_engine);
  m_kit->attach_engine(m_engine.get());
  m_player_slot = std::make_unique<ui::PlayerSlot>(nullptr, &m_pip_windows);
  // The context is given plain addresses of the harness's members here and below; ownership stays
  // with the harness.
  m_context.set_kit(m_kit.get());
  m_context.set_settings(&m_settings);
  m_context.set_account(&m_account);
  m_context.set_shared_jobs(&m_shared_jobs);
  m_context.set_streams(&m_streams);
  m_context.set_sign_ins(&m_sign_ins);
  m_kit->follow_settings(m_settings);
  m_context.set_clock(&m_clock);
  m_context.set_part<ui::WatchSession>(&m_watch);
  m_context.set_part<ui::ShellActions>(&m_shell);
  m_context.set_part<ui::MenuHooks>(&m_menu_hooks);
  m_context.set_part<ui::ScrollState>(&m_scroll_state);
  m_context.set_part<ui::PlayerSlot>(m_player_slot.get());
  m_context.set_part<ui::PipWindows>(&m_pip_windows);
  m_context.set_part<ui::home::HomeRunState>(&m_home_state);
  m_context.attach(*m_engine);
  m_window = std::make_unique<QQuickWindow>();
  // A Qt Quick window is white by default; with this, what the view leaves unpainted does not pass
  // for a white background in a grab.
  m_window->setColor(Qt::transparent);
}

UiHarness::~UiHarness() {
  // A worker job the test started and that still runs posts to this harness's executor when it
  // ends: it must not meet the next test's objects in this one's freed memory.
  (void)wait_for_thread_worker_jobs(std::chrono::seconds(30));
  // The root has a visual parent but no QObject parent, so destroying the window would not delete
  // it.
  unload();
  m_window.reset();
  m_engine.reset();
  // Objects queued with deleteLater() go now, while the kit and the cards they may refer to still
  // exist.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  m_cards.reset();
  m_kit.reset();
}

void UiHarness::unload() {
  if (!m_root) return;
  m_root->setParentItem(nullptr);
  delete m_root;
  m_root = nullptr;
  // processEvents() does not deliver deferred deletes, so they are sent explicitly; otherwise what
  // the view released with deleteLater() would outlive this call.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void UiHarness::use_store(Store& store) {
  // The store stays the test's own and has to outlive its use by the context and the cards.
  m_context.set_store(&store);
  // The program's DeArrow calls: a test's fake server answers them (its endpoints).
  m_cards = std::make_unique<ui::CardServices>(store, *m_kit, thread_worker(), ui::program_branding_jobs());
  m_context.set_part<ui::CardServices>(m_cards.get());
}

// The constructor sets no CardServices part, so use_store() (or the test's own set_part) comes
// first.
ui::CardServices& UiHarness::cards() { return m_context.part<ui::CardServices>(); }

void UiHarness::use_settings(SettingsHolder& settings) {
  m_context.set_settings(&settings);
  m_kit->follow_settings(settings);  // as the interface session does
}

// The engine takes no ownership of the object: it must live until the views that read it are
// unloaded.
void UiHarness::set_context(const QString& name, QObject* object) {
  m_engine->rootContext()->setContextProperty(name, object);
}

// Publishes through the kit alone; the SettingsHolder in the context is not written here.
void UiHarness::apply_settings(const Settings& settings) {
  m_kit->apply_settings(std::make_shared<const Settings>(settings));
  process();
}

// Starts from the defaults each time, so other values from an earlier apply_settings() are
// dropped, not merged.
void UiHarness::apply_theme(const std::string& theme) {
  Settings s = default_settings();
  s.theme = theme;
  apply_settings(s);
}

QQuickItem* UiHarness::create(QQmlComponent& component, const QVariantMap& properties) {
  if (!component.isReady()) {
    ADD_FAILURE() << "component did not load: " << component.errorString().toStdString();
    return nullptr;
  }
  // Initial properties are set before the object is completed, so required properties can be
  // filled this way.
  return place(component.createWithInitialProperties(properties), component);
}

QQuickItem* UiHarness::place(QObject* created, QQmlComponent& component) {
  if (!created) {
    ADD_FAILURE() << "component did not load: " << component.errorString().toStdString();
    return nullptr;
  }
  auto* item = qobject_cast<QQuickItem*>(created);
  if (!item) {
    ADD_FAILURE() << "the component's root is not an Item";
    // Nothing owns the object yet, so it would leak here.
    delete created;
    return nullptr;
  }
  // Reached only once the new root is known to be good: a failed load leaves the earlier view in
  // place.
  if (m_root) delete m_root;
  m_root = item;
  item->setParentItem(m_window->contentItem());
  // Each side falls back to the implicit size separately. A root of width 800, no height and
  // implicit height 412.3 gives a window of 800 x 413; a root without any size gives 1 x 1.
  const qreal w = item->width() > 0 ? item->width() : item->implicitWidth();
  const qreal h = item->height() > 0 ? item->height() : item->implicitHeight();
  m_window->resize(std::max(1, static_cast<int>(std::ceil(w))), std::max(1, static_cast<int>(std::ceil(h))));
  // Later loads reuse the shown window, so only the first one waits for exposure.
  if (!m_window->isVisible()) {
    m_window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
  }
  process();
  return item;
}

QQuickItem* UiHarness::load(const QString& component, const QVariantMap& properties) {
  QQmlComponent c(m_engine.get(), ui::module_url(component));
  return create(c, properties);
}

QQuickItem* UiHarness::load_qml(const QString& qml, const QVariantMap& properties) {
  QQmlComponent c(m_engine.get());
  // The invented name sits in the module's folder, so relative names in the text resolve there.
  c.setData(qml.toUtf8(), QUrl(QStringLiteral("qrc:/qt/qml/Kelvarin/test_inline.qml")));
  return create(c, properties);
}

QQuickItem* find_item(QQuickItem* root, const QString& object_name, Find which) {
  if (!root) return nullptr;
  // isVisible() is false below a hidden ancestor too, so Find::Visible never returns an item from
  // a hidden page, though the search still walks through it.
  if (root->objectName() == object_name && (which == Find::Any || root->isVisible())) return root;
  for (QQuickItem* child : root->childItems())
    if (QQuickItem* found = find_item(child, object_name, which)) return found;
  return nullptr;
}

qsizetype longest_text_below(QQuickItem* root) {
  if (!root->isVisible()) return 0;
  // Items without a text property count as 0. Visible "Save" and "Cancel" give 6; a hidden item
  // cuts off its whole subtree.
  qsizetype longest = root->metaObject()->indexOfProperty("text") >= 0 ? root->property("text").toString().size() : 0;
  for (QQuickItem* child : root->childItems()) longest = std::max(longest, longest_text_below(child));
  return longest;
}

QQuickItem* find_shown_text(QQuickItem* root, const QString& text) {
  if (!root->isVisible()) return nullptr;
  // An item without the property reads as an empty string, so searching for an empty text matches
  // the first visible item of whatever kind.
  if (root->property("text").toString() == text) return root;
  for (QQuickItem* child : root->childItems())
    if (QQuickItem* found = find_shown_text(child, text)) return found;
  return nullptr;
}

QStringList shown_texts(QQuickItem* root) {
  QStringList texts;
  if (!root->isVisible()) return texts;
  if (const QString text = root->property("text").toString(); !text.isEmpty()) texts << text;
  for (QQuickItem* child : root->childItems()) texts << shown_texts(child);
  return texts;
}

// The window as drawn. A shown window that is not exposed yet (an X server maps and resizes it a
// moment later) is waited for: Qt Quick's OpenGL path would grab it offscreen. So is a window the X
// server has not resized yet: that path reads back the old, smaller frame (and Qt 6.4 hands a
// one-pixel-high one back in pixels it has already freed, so only its size is looked at, never its
// pixels); the window's next frames are waited for, one at a time, until one has the window's size.
QImage grab_window(QQuickWindow& window) {
  if (window.isVisible() && !window.isExposed()) (void)QTest::qWaitFor([&] { return window.isExposed(); }, 60000);
  // Grabs are measured in device pixels: an 800 x 600 window at ratio 2 must give 1600 x 1200.
  const QSize expected = window.size() * window.devicePixelRatio();
  QImage image = window.grabWindow();
  int frames = 0;
  const QMetaObject::Connection counting =
      QObject::connect(&window, &QQuickWindow::frameSwapped, [&frames] { ++frames; });
  for (int tries = 0; tries < 50 && !image.isNull() && image.size() != expected; ++tries) {
    // Emptied before waiting, so that a timeout below leaves a null image and not the frame of the
    // wrong size.
    image = QImage();
    // Noted before update(), so the frame requested next is sure to count as new.
    const int seen = frames;
    window.update();
    if (!QTest::qWaitFor([&] { return frames > seen; }, 60000)) break;
    image = window.grabWindow();
  }
  // The lambda refers to a local counter, which the window outlives.
  QObject::disconnect(counting);
  // A null image has size 0 x 0 and so ends here as well.
  if (image.size() != expected) return {};
  return image;
}

QQuickItem* find_drawn(UiHarness& h, QQuickWindow& window, const QString& object_name, Find which) {
  h.process();
  grab_window(window);  // laid out as drawn
  return find_item(window.contentItem(), object_name, which);
}

QQuickItem* UiHarness::find(const QString& object_name) const {
  if (QQuickItem* found = find_item(m_root, object_name)) return found;
  // The second search follows QObject parents and so reaches items shown elsewhere in the visual
  // tree, such as a popup's content.
  return m_root ? m_root->findChild<QQuickItem*>(object_name) : nullptr;
}

QQuickItem* UiHarness::get(const QString& object_name) const {
  QQuickItem* item = find(object_name);
  if (!item) ADD_FAILURE() << "no item named " << object_name.toStdString();
  return item;
}

// A null item is ignored without failing the test; get() is the lookup that reports a missing one.
// The press goes to the window at the item's centre, so an item lying on top receives it. For a
// 100 x 40 item at (20, 10) that is (70, 30).
void UiHarness::click(QQuickItem* item, Qt::MouseButton button, Qt::KeyboardModifiers mods) {
  if (!item) return;
  const QPoint p = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
  QTest::mouseClick(m_window.get(), button, mods, p);
  process();
}

void UiHarness::click_at(QQuickItem* item, QPointF local, Qt::MouseButton button) {
  if (!item) return;
  QTest::mouseClick(m_window.get(), button, {}, item->mapToScene(local).toPoint());
  process();
}

void UiHarness::hover(QQuickItem* item) {
  if (!item) return;
  QTest::mouseMove(m_window.get(), item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
  process();
}

void UiHarness::leave() {
  // Beyond the bottom right corner, where no item of the view is hovered: (850, 650) for an 800 x
  // 600 window.
  QTest::mouseMove(m_window.get(), QPoint(m_window->width() + 50, m_window->height() + 50));
  process();
}

void UiHarness::wheel(QQuickItem* item, int angle_y, QPoint pixel_delta) {
  if (!item) return;
  const QPointF p = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
  // A touchpad's turns come in a scroll phase; a mouse wheel's come without one.
  QWheelEvent e(p, m_window->mapToGlobal(p), pixel_delta, QPoint(0, angle_y), Qt::NoButton, Qt::NoModifier,
                pixel_delta.isNull() ? Qt::NoScrollPhase : Qt::ScrollUpdate, false);
  // Delivered before the call returns, so an event on the stack is enough.
  QCoreApplication::sendEvent(m_window.get(), &e);
  process();
}

void UiHarness::key(int key, Qt::KeyboardModifiers mods) {
  QTest::keyClick(m_window.get(), static_cast<Qt::Key>(key), mods);
  process();
}

void UiHarness::process() {
  // Events can schedule tasks and tasks can post events; three rounds carry short chains through.
  // Longer ones, or those waiting on a thread, need run_until().
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::processEvents();
    m_scheduler.run_pending();
  }
}

void UiHarness::advance(std::chrono::milliseconds by) {
  // Lets pending events schedule their timers before time moves, so those timers count from the
  // old time.
  process();
  m_scheduler.advance(by);
  process();
}

// The condition is tested before the limit, so one met in the last pass still succeeds, and one
// that already holds processes nothing. Virtual time is not moved here: a task set for later needs
// advance().
bool UiHarness::run_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > limit.count()) return false;
    process();
    // Gives worker threads time to run between passes.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

QImage UiHarness::grab() {
  process();
  return grab_window(*m_window);
}

QImage UiHarness::settled_grab(const std::function<bool()>& ready, std::chrono::milliseconds limit) {
  QImage last;
  EXPECT_TRUE(run_until(
      [&] {
        QImage now = grab();
        // `last` starts null, so the first real picture cannot match; it takes a second, equal one
        // while ready() holds.
        const bool same = ready() && now == last;
        last = now;
        return same;
      },
      limit))
      << "the window did not settle";
  return last;
}

// QSG_RHI_BACKEND is looked at first and wins when both are set; an empty value counts as unset.
std::string UiHarness::screens_dir() {
  // The software scene graph's grabs in screens/; those of a renderer Qt's own variable chose (as
  // main() leaves it to them) beside them, as screens-opengl/.
  for (const char* variable : {"QSG_RHI_BACKEND", "QT_QUICK_BACKEND"})
    if (const char* renderer = std::getenv(variable); renderer && *renderer)
      return std::string(KELVARIN_SCREENS_DIR) + "-" + renderer;
  return KELVARIN_SCREENS_DIR;
}

QImage UiHarness::screenshot(const std::string& name) {
  process();
  return save_screenshot(*m_window, name);
}

QImage save_screenshot(QQuickWindow& window, const std::string& name) {
  QImage image = grab_window(window);
  // Creates only the screens folder, so a name with a slash needs its subfolder to exist already.
  QDir().mkpath(QString::fromStdString(UiHarness::screens_dir()));
  const QString path = QString::fromStdString(UiHarness::screens_dir() + "/" + name + ".png");
  // A null image cannot be saved, so a window that never got its size fails the test here.
  EXPECT_TRUE(image.save(path)) << "could not save " << path.toStdString();
  return image;
}

QQuickItem* shown_focus_ring(QQuickWindow& window) {
  QQuickItem* focused = window.activeFocusItem();
  if (!focused) return nullptr;
  // Only direct children are looked at, so a ring nested deeper inside the control is not found.
  for (QQuickItem* c : focused->childItems())
    if (c->objectName() == QLatin1String("focus-ring") && c->isVisible()) return c;
  return nullptr;
}

std::vector<QQuickItem*> shown_focus_rings(QQuickItem* root) {
  std::vector<QQuickItem*> rings;
  // A std::function, because the lambda has to call itself by name.
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
    if (i->objectName() == QLatin1String("focus-ring") && i->isVisible()) rings.push_back(i);
    for (QQuickItem* c : i->childItems()) walk(c);
  };
  if (root) walk(root);
  return rings;
}

std::optional<ShownToolTip> shown_tool_tip(QQuickWindow& window) {
  // A tooltip is drawn by its popup's item in the window's overlay, a child of the content item.
  std::optional<ShownToolTip> shown;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
    if (shown || !i->isVisible()) return;
    QObject* popup = i->parent();
    // Matched by class name, which also covers types derived from it. The opacity test leaves out
    // a tooltip that is open but still fully transparent.
    if (popup && popup->inherits("QQuickToolTip") && i->opacity() > 0 && popup->property("visible").toBool()) {
      shown = ShownToolTip{popup->property("text").toString(), popup->property("delay").toInt()};
      return;
    }
    for (QQuickItem* child : i->childItems()) walk(child);
  };
  walk(window.contentItem());
  return shown;
}

void expect_tool_tip(UiHarness& h, QQuickItem* item, const QString& text) {
  // ASSERT_ leaves only this function: the calling test goes on after a failure.
  ASSERT_TRUE(item);
  const int delay = h.kit().scale()->tool_tip_delay();
  ASSERT_GT(delay, 0);
  h.leave();
  // A tooltip left from before would otherwise be taken for an early one below.
  h.run_until([&] { return !shown_tool_tip(h.window()); });
  QElapsedTimer rested;
  // Started before the hover, so it never measures less than the real rest. With a delay of 500
  // ms, 30 ms elapsed means no tooltip may show; at 620 ms the check is skipped.
  rested.start();
  h.hover(item);
  // Not at once: checked only while the delay has not passed yet (a slow machine may take longer).
  const std::optional<ShownToolTip> early = shown_tool_tip(h.window());
  if (rested.elapsed() < delay) {
    EXPECT_FALSE(early) << "shown at once: " << early->text.toStdString();
  }
  ASSERT_TRUE(h.run_until([&] { return shown_tool_tip(h.window()).has_value(); }))
      << "no tooltip over " << item->objectName().toStdString();
  const ShownToolTip tip = *shown_tool_tip(h.window());
  EXPECT_EQ(tip.text.toStdString(), text.toStdString());
  EXPECT_EQ(tip.delay, delay);
}

std::unique_ptr<app::AppServices> start_app_services(const std::filesystem::path& data_dir, const Clock& clock) {
  std::filesystem::create_directories(data_dir);
  app::AppOptions options;
  options.data_dir = data_dir;
  // Passed by address: the clock must live as long as the services use it.
  options.clock = &clock;
  auto started = app::AppServices::start(std::move(options));
  EXPECT_TRUE(started.ok()) << (started.ok() ? "" : started.error().to_string());
  // EXPECT_TRUE does not leave the function, so a failed start still needs its null result.
  return started ? std::move(started).value() : nullptr;
}

}  // namespace kelvarin::test
