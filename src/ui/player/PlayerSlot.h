#pragma once
// Where the page's player is drawn: a page lays out a PlayerSlotPlaceholder where the video goes,
// which records its rectangle here; the shell's PlayerSlotHost draws the one long-lived page
// player view over that rectangle. Every change of the shown page clears `placed`, so the player
// appears only after the new page's placeholder was laid out; the rectangle stays until then.
//
//   PlayerSlotPlaceholder { anchors.fill: parent }        // in the watch or Shorts page's box
//
// What a page draws over its video (the Shorts page's channel and title) goes into `overlay`, a
// layer the host keeps above the page's view at the same rectangle (null without a host):
//
//   Item { parent: PlayerSlot.overlay ? PlayerSlot.overlay : videoBox; ... }
//
// The interface session makes the one slot and hands it down (UiContext::player_slot(); QML: the
// PlayerSlot singleton of the engine's context). Also the QML door to the picture-in-picture
// window's close button.
//
// Thread safety: UI thread only.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QQuickItem>

class QQmlEngine;
class QJSEngine;

namespace kelvarin::ui {

class PipWindows;

class PlayerSlot final : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(PlayerSlot)
  QML_SINGLETON
  Q_PROPERTY(bool placed READ placed NOTIFY changed)
  Q_PROPERTY(qreal x READ x NOTIFY changed)
  Q_PROPERTY(qreal y READ y NOTIFY changed)
  Q_PROPERTY(qreal width READ width NOTIFY changed)
  Q_PROPERTY(qreal height READ height NOTIFY changed)
  Q_PROPERTY(QQuickItem* overlay READ overlay WRITE setOverlay NOTIFY overlayChanged)

 public:
  // Not default-constructible: QML takes the context's slot from create(). `pip`: the window its
  // closePip() closes (none: it closes nothing).
  explicit PlayerSlot(QObject* parent, PipWindows* pip = nullptr) : QObject(parent), m_pip(pip) {}
  static PlayerSlot* create(QQmlEngine* engine, QJSEngine*);

  bool placed() const { return m_placed; }
  qreal x() const { return m_x; }
  qreal y() const { return m_y; }
  qreal width() const { return m_w; }
  qreal height() const { return m_h; }
  QQuickItem* overlay() const { return m_overlay; }
  void setOverlay(QQuickItem* overlay);

  // The placeholder's rectangle in window coordinates after a layout.
  Q_INVOKABLE void place(qreal x, qreal y, qreal w, qreal h);
  // The shown page changed.
  Q_INVOKABLE void clear();
  Q_INVOKABLE void closePip();

 Q_SIGNALS:
  void changed();
  void overlayChanged();

 private:
  bool m_placed = false;
  qreal m_x = 0, m_y = 0, m_w = 0, m_h = 0;
  QPointer<QQuickItem> m_overlay;
  PipWindows* m_pip = nullptr;
};

}  // namespace kelvarin::ui
