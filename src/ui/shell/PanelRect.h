#pragma once
// `PanelRect`: a filled rectangle with its own radius per corner and a border on chosen sides only,
// which Rectangle of Qt Quick 6.4 cannot draw (the search field's rounded left end, the search
// button's border on three sides, separators drawn as one border).

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include "ui/paint/PaintedItem.h"

namespace kelvarin::shell {

class PanelRect : public ui::PaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QColor color MEMBER m_color WRITE setColor NOTIFY changed)
  Q_PROPERTY(QColor borderColor MEMBER m_border_color WRITE setBorderColor NOTIFY changed)
  Q_PROPERTY(qreal borderWidth MEMBER m_border_width WRITE setBorderWidth NOTIFY changed)
  // Radii; a radius above half the shorter side is drawn as half of it (a fully rounded end).
  Q_PROPERTY(qreal topLeftRadius MEMBER m_tl WRITE setTopLeftRadius NOTIFY changed)
  Q_PROPERTY(qreal topRightRadius MEMBER m_tr WRITE setTopRightRadius NOTIFY changed)
  Q_PROPERTY(qreal bottomRightRadius MEMBER m_br WRITE setBottomRightRadius NOTIFY changed)
  Q_PROPERTY(qreal bottomLeftRadius MEMBER m_bl WRITE setBottomLeftRadius NOTIFY changed)
  Q_PROPERTY(bool borderTop MEMBER m_top WRITE setBorderTop NOTIFY changed)
  Q_PROPERTY(bool borderRight MEMBER m_right WRITE setBorderRight NOTIFY changed)
  Q_PROPERTY(bool borderBottom MEMBER m_bottom WRITE setBorderBottom NOTIFY changed)
  Q_PROPERTY(bool borderLeft MEMBER m_left WRITE setBorderLeft NOTIFY changed)

 public:
  explicit PanelRect(QQuickItem* parent = nullptr);

  void setColor(const QColor& c) { set(m_color, c); }
  void setBorderColor(const QColor& c) { set(m_border_color, c); }
  void setBorderWidth(qreal w) { set(m_border_width, w); }
  void setTopLeftRadius(qreal r) { set(m_tl, r); }
  void setTopRightRadius(qreal r) { set(m_tr, r); }
  void setBottomRightRadius(qreal r) { set(m_br, r); }
  void setBottomLeftRadius(qreal r) { set(m_bl, r); }
  void setBorderTop(bool b) { set(m_top, b); }
  void setBorderRight(bool b) { set(m_right, b); }
  void setBorderBottom(bool b) { set(m_bottom, b); }
  void setBorderLeft(bool b) { set(m_left, b); }

  void paint(QPainter* painter) override;

 signals:
  void changed();

 private:
  template <typename T>
  void set(T& field, const T& value) {
    if (field == value) return;
    field = value;
    emit changed();
    update();
  }

  QColor m_color = Qt::transparent;
  QColor m_border_color = Qt::transparent;
  qreal m_border_width = 0;
  qreal m_tl = 0, m_tr = 0, m_br = 0, m_bl = 0;
  bool m_top = true, m_right = true, m_bottom = true, m_left = true;
};

}  // namespace kelvarin::shell
