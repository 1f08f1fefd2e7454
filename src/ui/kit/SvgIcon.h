#pragma once
// `SvgIcon`: draws an SVG asset ("icons/<name>.svg" by `name`, or any asset path by `path`) with its
// "currentColor" strokes and fills in `color`. Every icon of the interface is one (the QML builder
// Icon.qml sizes it 1.25 rem and colours it Pal.text unless told otherwise). Painted in software, so it
// looks the same on every scene-graph backend. Icons of one asset, colour and size share one parsed
// document and one drawn picture, so a list of cards does not parse and draw each of its icons again.
// An icon with a `batch` that draws it (see IconBatch) makes no node of its own.

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QImage>
#include <QString>
#include "ui/paint/PaintedItem.h"

namespace kelvarin::ui {

class IconBatch;

class SvgIcon : public PaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_MOC_INCLUDE("ui/kit/IconBatch.h")
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
  Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
  Q_PROPERTY(bool valid READ valid NOTIFY validChanged)
  // The batch that draws the icon in one node with others, where it does.
  Q_PROPERTY(kelvarin::ui::IconBatch* batch READ batch WRITE set_batch NOTIFY batchChanged)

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

  IconBatch* batch() const { return m_batch; }
  void set_batch(IconBatch* batch);
  // Drawn by its batch instead of through a node of its own.
  bool batched() const;
  // The picture at the window's pixel ratio, as paint() draws it into the item's size (null without
  // a valid document or a size). Called in the scene graph's sync step, as paint() is.
  QImage drawn_picture();

 Q_SIGNALS:
  void nameChanged();
  void pathChanged();
  void colorChanged();
  void validChanged();
  void batchChanged();
  // The picture changed: another asset, colour or validity.
  void pictureChanged();

 protected:
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

 private:
  QString asset_path() const;
  void reload();

  QString m_name;
  QString m_path;
  QColor m_color = Qt::black;
  bool m_valid = false;
  IconBatch* m_batch = nullptr;  // tells the icon as it goes
  QString m_key;                 // asset and colour; empty without a valid document
  QImage m_image;                // the picture drawn last (shared with the other icons of its key and size)
};

// The SVG text of an asset with "currentColor" replaced by the colour (#rrggbb; its alpha becomes
// the document's opacity); empty when the asset does not exist.
QByteArray tinted_svg(const QString& asset_path, const QColor& color);

}  // namespace kelvarin::ui
