#pragma once
// `WatchedBar`: the watched-progress bar along the bottom of a thumbnail, clipped to the thumbnail's
// rounded corners: a 4 px track (grey at 60 %) with the watched part in the fill colour. It covers the
// whole thumbnail and paints only the bar; it takes no input.
//
//   WatchedBar { anchors.fill: parent; radius: box.radius; fraction: card.watched
//                fillColor: Pal.accent; visible: card.watched > 0 }
//
// Thread safety: UI thread only.

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include "ui/paint/PaintedItem.h"

namespace kelvarin::ui {

class WatchedBar : public PaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(double fraction READ fraction WRITE setFraction NOTIFY changed)
  Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY changed)
  Q_PROPERTY(QColor fillColor READ fillColor WRITE setFillColor NOTIFY changed)

 public:
  explicit WatchedBar(QQuickItem* parent = nullptr);

  double fraction() const { return m_fraction; }
  void setFraction(double f);
  qreal radius() const { return m_radius; }
  void setRadius(qreal r);
  QColor fillColor() const { return m_fill; }
  void setFillColor(const QColor& c);

  void paint(QPainter* painter) override;

 Q_SIGNALS:
  void changed();

 private:
  double m_fraction = 0;
  qreal m_radius = 0;
  QColor m_fill = Qt::red;
};

}  // namespace kelvarin::ui
