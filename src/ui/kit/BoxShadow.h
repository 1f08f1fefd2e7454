#pragma once
// `BoxShadow`: the soft shadows of the floating boxes (the shell's mini player, drawer, pop-over,
// context menu, suggestion list and toasts; the dialogs' box) and the ambient glow round the watch page's
// player, drawn in software as blurred, spread and offset copies of the box's rounded shape, so they
// look the same on every scene-graph backend.
//
// Place it under the box, filling the box with the shadow's extent as negative margins:
//   BoxShadow { preset: BoxShadow.Large; radius: 12; anchors.fill: panel; anchors.margins: -extent }

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QImage>

#include <vector>
#include "ui/paint/PaintedItem.h"

namespace kelvarin::ui {

class BoxShadow : public PaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(Preset preset READ preset WRITE setPreset NOTIFY presetChanged)
  Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
  // The shadow's colour; its alpha scales the preset's strength (black by default).
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
  // How far the shadows reach beyond the box on any side.
  Q_PROPERTY(qreal extent READ extent NOTIFY presetChanged)

 public:
  // Large: black 25 %, 25 px down, blur 50, spread -12. Menu: black 10 % at 20 px down, blur 25,
  // spread -5 and at 8 px down, blur 10, spread -6. Small: black 10 % at 10 px down, blur 15,
  // spread -3 and at 4 px down, blur 6, spread -4. Glow: the colour at its own alpha, not moved,
  // blur 90, spread 12.
  enum Preset { Large, Menu, Small, Glow };
  Q_ENUM(Preset)

  explicit BoxShadow(QQuickItem* parent = nullptr);

  Preset preset() const { return m_preset; }
  void setPreset(Preset p);
  qreal radius() const { return m_radius; }
  void setRadius(qreal r);
  QColor color() const { return m_color; }
  void setColor(const QColor& c);
  qreal extent() const;

  // The shadow's coverage (0 to 1) at each pixel of an item of `size` round a box of `radius`.
  static std::vector<float> coverage(Preset preset, QSize size, qreal radius);

  void paint(QPainter* painter) override;
  // Whether it holds the picture it draws (made on the first paint at its size and colour).
  bool holds_picture() const { return !m_cache.isNull(); }
  // How many times it has worked out its coverage: once per size, radius and preset it is drawn at
  // (and again after being hidden); a new colour only recolours the coverage it holds.
  int coverage_builds() const { return m_coverage_builds; }

 signals:
  void presetChanged();
  void radiusChanged();
  void colorChanged();

 protected:
  void itemChange(ItemChange change, const ItemChangeData& value) override;

 private:
  // The coverage at m_cache_size as 8-bit alpha, and the picture: the coverage in m_cache_color.
  std::vector<uchar> m_coverage;
  QImage m_cache;
  QSize m_cache_size;
  QColor m_cache_color;
  int m_coverage_builds = 0;
  Preset m_preset = Large;
  qreal m_radius = 0;
  QColor m_color = Qt::black;
};

}  // namespace kelvarin::ui
