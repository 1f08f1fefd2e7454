#pragma once
// `GradientRect`: a rounded rectangle filled with a two-colour linear gradient at any angle, as CSS
// draws one (0 degrees upwards, 90 to the right, 135 towards the lower right corner), which Qt
// Quick's own gradients (vertical or horizontal only) cannot. Painted in software.
//
// `UpdateHeaderArt`: the update dialog's header behind its content: the 135-degree gradient with
// its two soft circles (white at the upper left, black at the lower right), clipped to the header's
// shape (rounded at the top only).

#include <QColor>
#include <QLinearGradient>
#include "ui/paint/PaintedItem.h"
#include <QtQml/qqmlregistration.h>

namespace kelvarin::ui {

class GradientRect : public PaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(qreal angle READ angle WRITE setAngle NOTIFY changed)
  Q_PROPERTY(QColor from READ from WRITE setFrom NOTIFY changed)
  Q_PROPERTY(QColor to READ to WRITE setTo NOTIFY changed)
  Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY changed)

 public:
  explicit GradientRect(QQuickItem* parent = nullptr);

  qreal angle() const { return m_angle; }
  void setAngle(qreal degrees);
  QColor from() const { return m_from; }
  void setFrom(const QColor& c);
  QColor to() const { return m_to; }
  void setTo(const QColor& c);
  qreal radius() const { return m_radius; }
  void setRadius(qreal r);

  void paint(QPainter* painter) override;

 Q_SIGNALS:
  void changed();

 protected:
  QLinearGradient gradient() const;

 private:
  qreal m_angle = 90;
  QColor m_from = Qt::black;
  QColor m_to = Qt::white;
  qreal m_radius = 0;
};

class UpdateHeaderArt : public GradientRect {
  Q_OBJECT
  QML_ELEMENT

 public:
  explicit UpdateHeaderArt(QQuickItem* parent = nullptr) : GradientRect(parent) {}
  void paint(QPainter* painter) override;
};

}  // namespace kelvarin::ui
