/*
 * Watches a list's geometry through its notify signals and recomputes on each one whether the end
 * is near. Signals go out only when the answer flips, so scrolling on within the near zone stays
 * silent.
 */
#include "ui/kit/ListEnd.h"

#include <QMetaMethod>
#include <QMetaProperty>

namespace kelvarin::ui {

bool near_list_end(double content_height, double viewport_height, double scroll_y, double distance) {
  // With content 5000, viewport 800 and distance 900, this holds from scroll_y 3300 on.
  if (content_height > viewport_height) return content_height - viewport_height - scroll_y <= distance;
  return viewport_height > 0;
}

void ListEnd::setTarget(QQuickItem* target) {
  if (target == m_target) return;
  for (const auto& c : m_connections) disconnect(c);
  m_connections.clear();
  m_target = target;
  if (target) {
    // The list's own change signals, whatever kind of Flickable it is.
    const QMetaMethod check_slot = metaObject()->method(metaObject()->indexOfSlot("check()"));
    const QMetaObject* meta = target->metaObject();
    for (const char* name : {"contentHeight", "height", "contentY", "originY"}) {
      // A name the target lacks gives an invalid property without a notify signal, and is skipped.
      const QMetaProperty property = meta->property(meta->indexOfProperty(name));
      if (property.hasNotifySignal())
        m_connections.push_back(connect(target, property.notifySignal(), this, check_slot));
    }
  }
  Q_EMIT targetChanged();
  // The new list may already be near its end, with no change signal to come.
  check();
}

void ListEnd::check() {
  bool near = false;
  if (m_target) {
    const double content = m_target->property("contentHeight").toDouble();
    // A ListView's origin can move away from 0, so contentY alone is not the distance from the
    // top.
    const double scrolled = m_target->property("contentY").toDouble() - m_target->property("originY").toDouble();
    near = near_list_end(content, m_target->height(), scrolled);
  }
  if (near == m_near) return;
  m_near = near;
  Q_EMIT nearChanged();
  if (near) Q_EMIT reached();
}

}  // namespace kelvarin::ui
