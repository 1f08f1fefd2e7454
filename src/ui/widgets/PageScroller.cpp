#include "ui/widgets/PageScroller.h"

#include "ui/kit/UiContext.h"

#include <QQuickWindow>
#include <QWheelEvent>

namespace kelvarin::ui {

namespace {
// One clock serves every scroller and the key handling, so their times can be compared; replacing
// it changes it for all of them.
std::function<SteadyTime()>& clock_fn() {
  static std::function<SteadyTime()> fn = [] { return std::chrono::steady_clock::now(); };
  return fn;
}
constexpr double kPixelsPerNotch = 40;
}  // namespace

// The Flickable (or item view) seen through ScrollTarget: offset = −(contentY − (originY − topMargin)),
// its margins part of what scrolls.
class PageScroller::Target final : public ScrollTarget {
 public:
  explicit Target(PageScroller* owner) : m_owner(owner) {}
  QQuickItem* item() const { return m_owner ? m_owner->m_target.data() : nullptr; }
  double number(const char* name) const { return item() ? item()->property(name).toDouble() : 0; }
  double viewport_height() const override { return item() ? item()->height() : 0; }
  double content_height() const override {
    return number("contentHeight") + number("topMargin") + number("bottomMargin");
  }
  // Lists with a header start above 0 (their originY is negative), and a top margin above that:
  // offsets count from there.
  double origin() const { return number("originY") - number("topMargin"); }
  double offset() const override { return item() ? -(item()->property("contentY").toDouble() - origin()) : 0; }
  void set_offset(double y) override {
    if (item()) item()->setProperty("contentY", origin() - y);
  }
  bool scroll_to_end() override {
    QQuickItem* i = item();
    if (!i || !i->inherits("QQuickItemView")) return false;
    QMetaObject::invokeMethod(i, "positionViewAtEnd");
    return true;
  }
  void request_frame() override {
    if (m_owner) m_owner->start_frames();
  }
  void detach() { m_owner = nullptr; }

 private:
  PageScroller* m_owner;
};

PageScroller::PageScroller(QObject* parent) : QObject(parent), m_scroll_target(std::make_shared<Target>(this)) {}

PageScroller::~PageScroller() {
  if (m_state) m_state->unregister_page_scroll(m_scroll_target.get());
  m_scroll_target->detach();
}

void PageScroller::classBegin() { m_state = &UiContext::of(this).part<ScrollState>(); }

void PageScroller::set_clock(std::function<SteadyTime()> now) { clock_fn() = std::move(now); }
SteadyTime PageScroller::now() { return clock_fn()(); }

void PageScroller::setTarget(QQuickItem* target) {
  if (target == m_target) return;
  if (m_target) m_target->removeEventFilter(this);
  m_target = target;
  if (m_target) {
    m_target->installEventFilter(this);
    connect(m_target, &QQuickItem::visibleChanged, this, [this] {
      if (m_target && m_target->isVisible()) activate();
    });
  }
  Q_EMIT targetChanged();
}

void PageScroller::setPageKey(const QString& key) {
  if (key == m_key) return;
  m_key = key;
  Q_EMIT pageKeyChanged();
}

void PageScroller::componentComplete() {
  // A target that is visible from the start sends no visibleChanged, so it is registered here,
  // once the page key has been set too.
  if (m_target && m_target->isVisible()) activate();
}

void PageScroller::activate() {
  if (m_state) m_state->register_page_scroll(m_key.toStdString(), m_scroll_target);
}

void PageScroller::start_frames() {
  if (!m_target || !m_target->window()) return;
  QQuickWindow* window = m_target->window();
  // Several wheel events may come before one frame; the kept connection stops step() from being
  // connected twice. update() is needed because an idle window draws no frames and so sends no
  // afterAnimating.
  if (!m_frames) m_frames = connect(window, &QQuickWindow::afterAnimating, this, &PageScroller::step);
  window->update();
}

bool precise_wheel(const QWheelEvent& wheel) {
  // A mouse wheel under X11 reports pixels too (a driver's guess, 30 px a notch and the like), so
  // pixels count only from a device that scrolls in phases or calls itself a touchpad.
  if (wheel.pixelDelta().isNull()) return false;
  const QPointingDevice* device = wheel.pointingDevice();
  return wheel.phase() != Qt::NoScrollPhase || (device && device->type() == QInputDevice::DeviceType::TouchPad);
}

void PageScroller::step() {
  if (!m_target || !m_state) return;
  const bool more = m_state->smooth_scroll_step(m_key.toStdString(), *m_scroll_target, now());
  // Left connected, step() would run at every frame the window draws for other reasons.
  if (!more && m_frames) {
    disconnect(m_frames);
    m_frames = {};
  }
}

bool PageScroller::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_target || event->type() != QEvent::Wheel || !m_state) return QObject::eventFilter(watched, event);
  auto* wheel = static_cast<QWheelEvent*>(event);
  const std::string key = m_key.toStdString();
  const bool pixels = precise_wheel(*wheel);
  // The state exists from the first frame of the container on.
  if (!m_state->state(key)) m_state->smooth_scroll_step(key, *m_scroll_target, now());
  m_state->mark_wheel_scroll(key, pixels, now());
  // Angles come in eighths of a degree, 120 to a notch: -120 gives -40 px, further down the page,
  // and a half notch of -60 gives -20.
  const double delta = pixels ? wheel->pixelDelta().y() : wheel->angleDelta().y() / 120.0 * kPixelsPerNotch;
  const double max = m_scroll_target->max_offset();
  // With a maximum of 400, an offset of -390 and a delta of -40 give -430, which is held at -400.
  m_scroll_target->set_offset(std::clamp(m_scroll_target->offset() + delta, -max, 0.0));
  start_frames();
  activate();
  // Taking the event keeps the Flickable's own wheel handling from moving the contents a second
  // time.
  return true;
}

// Only Shift is passed on; Ctrl or Alt with one of these keys acts like the key alone. A key
// outside the list leaves the state untouched.
bool scroll_page_by_qt_key(ScrollState& state, int key, Qt::KeyboardModifiers modifiers) {
  const char* name = nullptr;
  switch (key) {
    case Qt::Key_Up: name = "up"; break;
    case Qt::Key_Down: name = "down"; break;
    case Qt::Key_PageUp: name = "pageup"; break;
    case Qt::Key_PageDown: name = "pagedown"; break;
    case Qt::Key_Space: name = "space"; break;
    case Qt::Key_Home: name = "home"; break;
    case Qt::Key_End: name = "end"; break;
    default: return false;
  }
  return state.scroll_page_by_key(name, modifiers & Qt::ShiftModifier, PageScroller::now());
}

}  // namespace kelvarin::ui
