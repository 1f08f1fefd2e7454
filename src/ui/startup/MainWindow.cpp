#include "ui/startup/MainWindow.h"

#include "settings/AccentPresets.h"
#include "store/Store.h"
#include "ui/kit/BrandAssets.h"
#include "ui/kit/BrandIcons.h"
#include "ui/kit/UiApp.h"

#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QScreen>

#include <vector>

namespace kelvarin::ui {

namespace {

app::Rect to_rect(const QRect& r) {
  return {static_cast<float>(r.x()), static_cast<float>(r.y()), static_cast<float>(r.width()),
          static_cast<float>(r.height())};
}

QRect to_qrect(const app::Rect& r) { return QRect(qRound(r.x), qRound(r.y), qRound(r.w), qRound(r.h)); }

// The window property that holds the rectangle a maximized or full-screen window returns to.
constexpr const char* kRestoreRect = "restoreRect";

// Keeps that rectangle current: the last geometry the window had while windowed. A window manager
// may report the new size just before the new state, so the one before that is kept as well.
class RestoreRect final : public QObject {
 public:
  explicit RestoreRect(QWindow* window) : QObject(window), m_window(window) {
    m_previous = window->geometry();
    window->setProperty(kRestoreRect, m_previous);
    for (auto signal : {&QWindow::xChanged, &QWindow::yChanged, &QWindow::widthChanged, &QWindow::heightChanged})
      connect(window, signal, this, [this] { on_geometry(); });
    connect(window, &QWindow::windowStateChanged, this, [this](Qt::WindowState state) {
      if (state != Qt::WindowNoState && rect() == m_window->geometry()) m_window->setProperty(kRestoreRect, m_previous);
    });
  }

 private:
  QRect rect() const { return m_window->property(kRestoreRect).toRect(); }

  void on_geometry() {
    if (m_window->windowStates() != Qt::WindowNoState) return;
    const QRect now = m_window->geometry();
    if (now == rect()) return;
    m_previous = rect();
    m_window->setProperty(kRestoreRect, now);
  }

  QWindow* m_window;
  QRect m_previous;
};

}  // namespace

app::WindowBounds restore_window_geometry(Store& store) {
  std::vector<app::Rect> displays;
  for (const QScreen* screen : QGuiApplication::screens()) displays.push_back(to_rect(screen->geometry()));
  std::optional<app::Rect> primary;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) primary = to_rect(screen->geometry());
  return app::restore_window_geometry(store.kv_get("window"), displays, primary);
}

void save_window_geometry(Store& store, QWindow* window) {
  if (!window) return;
  const auto states = window->windowStates();
  const QVariant restore = window->property(kRestoreRect);
  const QRect rect = states == Qt::WindowNoState || !restore.isValid() ? window->geometry() : restore.toRect();
  // A failed write is logged by the store; the next start then opens with the previous bounds.
  (void)report_if_failed(
      "kv_set",
      store.kv_set("window", app::window_geometry_record(to_rect(rect), states.testFlag(Qt::WindowMaximized) &&
                                                                            !states.testFlag(Qt::WindowFullScreen))));
}

Result<std::unique_ptr<QQuickWindow>> open_main_window(QQmlEngine& engine, const app::WindowBounds& bounds) {
  QQmlComponent component(&engine, module_url(QStringLiteral("MainWindow")));
  QVariantMap properties;
  const QString root_view = QString::fromLatin1(kRootViewComponent);
  if (QFile::exists(QStringLiteral(":/qt/qml/Kelvarin/%1.qml").arg(root_view)))
    properties.insert(QStringLiteral("rootView"), module_url(root_view));
  std::unique_ptr<QObject> created(component.createWithInitialProperties(properties));
  if (!created) return Error(component.errorString().toStdString());
  auto* raw = qobject_cast<QQuickWindow*>(created.get());
  if (!raw) return Error("the main window's component is not a window");
  created.release();
  std::unique_ptr<QQuickWindow> window(raw);
  QQmlEngine::setObjectOwnership(window.get(), QQmlEngine::CppOwnership);

  // Never smaller than the window's minimum (a default on a small display can be).
  QRect rect = to_qrect(bounds.rect);
  rect.setSize(rect.size().expandedTo(window->minimumSize()));
  window->setGeometry(rect);
  new RestoreRect(window.get());
  // Shown at its rectangle first, so the platform knows what the window returns to when it is
  // restored from maximized.
  window->show();
  if (bounds.maximized) window->showMaximized();
  return window;
}

void set_window_icon_for_accent(QWindow* window, uint32_t rgb) {
  if (!window) return;
  const bool preset = accent_icon_id(rgb) != kDefaultIconId;
  window->setIcon(logo_icon(preset ? brand_logo_svg(rgb) : std::string(brand_logo_text())));
}

void restore_and_focus_window(QWindow* window) {
  if (!window) return;
  if (window->windowStates().testFlag(Qt::WindowMinimized))
    window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
  if (!window->isVisible()) window->show();
  window->raise();
  window->requestActivate();
}

bool is_picture_in_picture(const QWindow* window) { return window && window->property("pictureInPicture").toBool(); }

}  // namespace kelvarin::ui
