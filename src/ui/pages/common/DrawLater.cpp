/*
 * Posts one draw to the owner's event loop and merges further requests until it runs.
 */
#include "ui/pages/common/DrawLater.h"

#include <QMetaObject>

namespace kelvarin::ui {

void DrawLater::request() {
  if (m_pending || !m_owner) return;
  m_pending = true;
  QMetaObject::invokeMethod(
      m_owner,
      [this] {
        // Cleared first, so a request made while drawing queues another draw.
        m_pending = false;
        m_draw();
      },
      Qt::QueuedConnection);
}

}  // namespace kelvarin::ui
