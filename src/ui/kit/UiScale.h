#pragma once
// The QML singleton `Ui`: the rem size every size in the interface is written in (`2.5 * Ui.rem`),
// 16 px times the interface scale setting kept within 0.75 to 1.5 (the shell's rem rule), and the
// pause before a tooltip shows (`ToolTip.delay: Ui.toolTipDelay`), the desktop toolkits' 700 ms.

#include <QtQml/qqmlregistration.h>
#include <QObject>

class QQmlEngine;
class QJSEngine;

namespace kelvarin::ui {

class UiScale final : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(Ui)
  QML_SINGLETON
  Q_PROPERTY(double rem READ rem NOTIFY remChanged)
  Q_PROPERTY(int toolTipDelay READ tool_tip_delay CONSTANT)

 public:
  explicit UiScale(QObject* parent) : QObject(parent) {}
  static UiScale* create(QQmlEngine*, QJSEngine*);

  double rem() const { return m_rem; }
  static int tool_tip_delay() { return 700; }
  // Changes the rem only when it moves by more than 0.01 px, so redraws do not restyle the window.
  void set_rem(double rem);

 Q_SIGNALS:
  void remChanged();

 private:
  double m_rem = 16.0;
};

}  // namespace kelvarin::ui
