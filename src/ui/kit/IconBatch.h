#pragma once
// `IconBatch`: draws a set of icons in one scene-graph node. Qt Quick's software renderer pays for
// every node it draws (painter state, clip regions, the dirty-region bookkeeping) on every frame the
// picture under it changes, so an overlay of icons over a playing video costs more in nodes than in
// pixels. Under the software renderer the icons that name the batch make no node of their own and
// the batch draws their pictures where they are, as visible and as opaque as they are, one over
// another in the order the scene would draw them; under a GPU renderer the batch draws nothing and
// each icon draws itself as usual.
//
//   IconBatch { id: icons; anchors.fill: parent }
//   Icon { name: "play"; batch: icons }
//
// The icons stay where they are in the item tree (their mouse areas and hover keep working); they
// are placed by position and size only (no rotation or scale) and lie under the batch's parent. The
// batch is placed after them, above what they would be drawn over and below what is drawn over them.
// To draw again it walks the items under its parent, so it belongs in a small container (an overlay).
//
// A picture under the batch that can have the icons drawn into it (the video item, whose engine
// lays them over its frames) says so through set_drawn_in_picture: while the picture on the screen
// has them, the batch draws nothing. entriesChanged() tells it when they change.
//
// Thread safety: UI thread; updatePaintNode runs in the scene graph's sync step (the UI thread
// waits), the node's render() on the render thread from what the sync step handed it.

#include <QtQml/qqmlregistration.h>
#include <QImage>
#include <QList>
#include <QQuickItem>
#include <QRectF>

#include <atomic>
#include <memory>
#include <vector>

namespace kelvarin::ui {

class SvgIcon;

class IconBatch : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  // Whether the batch draws its icons (in a window of Qt Quick's software renderer) or they draw
  // themselves.
  Q_PROPERTY(bool drawing READ drawing NOTIFY drawingChanged)

 public:
  explicit IconBatch(QQuickItem* parent = nullptr);
  ~IconBatch() override;

  bool drawing() const { return m_drawing; }

  // Set by the picture the icons can be drawn into: true while the one shown has them. Read when
  // the batch is drawn; nullptr: they never are.
  void set_drawn_in_picture(std::shared_ptr<const std::atomic<bool>> drawn);

  // Called by an icon as its `batch` becomes this one or another.
  void add(SvgIcon* icon);
  void remove(SvgIcon* icon);

  // One icon as the batch draws it: its picture, its place and size in the batch's coordinates,
  // its opacity relative to the batch's parent, whether the picture is filtered when placed off the
  // pixel grid.
  struct Entry {
    QImage picture;
    QRectF rect;
    qreal opacity = 1;
    bool smooth = true;
  };
  // What the batch draws now (empty while it does not draw).
  std::vector<Entry> entries() const;

 Q_SIGNALS:
  void drawingChanged();
  // The entries may have changed.
  void entriesChanged();

 protected:
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
  void itemChange(ItemChange change, const ItemChangeData& value) override;

 private:
  void changed();
  void follow(SvgIcon* icon);
  void set_drawing(bool drawing);
  void refollow();

  QList<SvgIcon*> m_icons;  // each removes itself as it goes or leaves
  QList<QMetaObject::Connection> m_connections;
  bool m_drawing = false;
  std::shared_ptr<const std::atomic<bool>> m_drawn_in_picture;
};

}  // namespace kelvarin::ui
