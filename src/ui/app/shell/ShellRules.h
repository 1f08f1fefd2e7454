#pragma once
// `ShellRules`: the shell's placement rules for its QML views (stateless).

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointF>

namespace kelvarin::shell {

class ShellRules : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;

  // The top-left corner of a menu of w by h anchored at (x, y) in a window of ww by wh: shifted
  // just enough to stay 8 px inside the window.
  Q_INVOKABLE QPointF placeMenu(qreal x, qreal y, qreal w, qreal h, qreal ww, qreal wh) const;
};

}  // namespace kelvarin::shell
