#pragma once
// `SvgIcon`: draws an SVG asset ("icons/<name>.svg" by `name`, or any asset path by `path`) with its
// "currentColor" strokes and fills in `color`. Every icon of the interface is one (the QML builder
// Icon.qml sizes it 1.25 rem and colours it Pal.text unless told otherwise). Painted in software, so it
// looks the same on every scene-graph backend. Icons of one asset, colour and size share one parsed
// document and one drawn picture, so a list of cards does not parse and draw each of its icons again.

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QImage>
#include "ui/paint/PaintedItem.h"
#include <QString>

namespace kelvarin::ui {

class SvgIcon : public PaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
  Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
  Q_PROPERTY(bool valid READ valid NOTIFY validChanged)

 public:
  explicit SvgIcon(QQuickItem* parent = nullptr);
  ~SvgIcon() override;

  QString name() const { return m_name; }
  void setName(const QString& name);
  QString path() const { return m_path; }
  void setPath(const QString& path);
  QColor color() const { return m_color; }
  void setColor(const QColor& color);
  // Whether the asset was found and parsed.
  bool valid() const { return m_valid; }

  void paint(QPainter* painter) override;

 Q_SIGNALS:
  void nameChanged();
  void pathChanged();
  void colorChanged();
  void validChanged();

 private:
  QString asset_path() const;
  void reload();

  QString m_name;
  QString m_path;
  QColor m_color = Qt::black;
  bool m_valid = false;
  QString m_key;   // asset and colour; empty without a valid document
  QImage m_image;  // the picture drawn last (shared with the other icons of its key and size)
};

// The SVG text of an asset with "currentColor" replaced by the colour (#rrggbb; its alpha becomes
// the document's opacity); empty when the asset does not exist.
QByteArray tinted_svg(const QString& asset_path, const QColor& color);

}  // namespace kelvarin::ui
