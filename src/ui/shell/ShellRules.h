#pragma once
// `ShellRules`: the shell's placement rules for its QML views (stateless).

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointF>
#include <QVariantMap>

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
  // The top bar's fit for its width (TopBarFit.h): {title, signInLabel, refresh, logo} shown or
  // not, and the widths of the search box and of each drag area.
  Q_INVOKABLE QVariantMap fitTopBar(qreal bar, qreal left, qreal right, qreal title, qreal sign_in_label, qreal refresh,
                                    qreal logo) const;
};

}  // namespace kelvarin::shell
