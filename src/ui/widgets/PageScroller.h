#pragma once
// `PageScroller`: attaches the smooth-scroll machinery (SmoothScroll.h) to a Flickable or ListView
// (`target`) under the page key `pageKey`. It takes the wheel events over its target (a notch moves
// the list 40 px and the animation carries it 1.4 times as far; touchpad pixels apply at once),
// steps the animation once per frame while one runs, and registers the page as the window's active
// page scroll whenever it is shown, so that scroll_page_by_key() reaches it. The scroll state is its
// engine's context's (UiContext::scroll_state()). PageScroll.qml is the container pages use; it holds
// one of these.

#include "ui/widgets/SmoothScroll.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QWheelEvent>

#include <functional>
#include <memory>

namespace kelvarin::ui {

class PageScroller : public QObject, public QQmlParserStatus {
  Q_OBJECT
  QML_ELEMENT
  Q_INTERFACES(QQmlParserStatus)
  Q_PROPERTY(QQuickItem* target READ target WRITE setTarget NOTIFY targetChanged)
  Q_PROPERTY(QString pageKey READ pageKey WRITE setPageKey NOTIFY pageKeyChanged)

 public:
  explicit PageScroller(QObject* parent = nullptr);
  ~PageScroller() override;

  QQuickItem* target() const { return m_target; }
  void setTarget(QQuickItem* target);
  QString pageKey() const { return m_key; }
  void setPageKey(const QString& key);

  // Makes this the active page scroll.
  Q_INVOKABLE void activate();

  void classBegin() override;
  void componentComplete() override;

  // The clock of the animation (tests set a manual one).
  static void set_clock(std::function<SteadyTime()> now);
  static SteadyTime now();

  // One animation step (the window calls it every frame while an animation runs).
  Q_INVOKABLE void step();

 Q_SIGNALS:
  void targetChanged();
  void pageKeyChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Target;
  void start_frames();

  ScrollState* m_state = nullptr;
  QPointer<QQuickItem> m_target;
  QString m_key;
  std::shared_ptr<Target> m_scroll_target;
  QMetaObject::Connection m_frames;
};

// Whether a wheel event's pixel delta is to be taken as it is (a touchpad's) rather than its
// notches (a mouse wheel's, which X11 also reports in made-up pixels).
bool precise_wheel(const QWheelEvent& wheel);

// The shell's key handling: Qt key and modifiers to scroll_page_by_key; true when taken.
bool scroll_page_by_qt_key(ScrollState& state, int key, Qt::KeyboardModifiers modifiers);

}  // namespace kelvarin::ui
