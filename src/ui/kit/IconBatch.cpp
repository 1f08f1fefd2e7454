#include "ui/kit/IconBatch.h"

#include "ui/kit/SvgIcon.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGRenderNode>
#include <QSGRendererInterface>

#include <QSet>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace kelvarin::ui {

namespace {

// Draws the batch's entries with the software renderer's painter, clipped to the part of the window
// being drawn again (what lies outside it is already on the screen).
class IconBatchNode : public QSGRenderNode {
 public:
  explicit IconBatchNode(QQuickWindow* window) : m_window(window) {}

  void set_drawn_in_picture(std::shared_ptr<const std::atomic<bool>> drawn) { m_drawn_in_picture = std::move(drawn); }

  void set_entries(std::vector<IconBatch::Entry> entries) {
    QRectF bounds;
    for (const auto& entry : entries) bounds |= entry.rect;
    m_entries = std::move(entries);
    m_bounds = bounds;
  }

  void render(const RenderState* state) override {
    auto* painter = static_cast<QPainter*>(
        m_window->rendererInterface()->getResource(m_window, QSGRendererInterface::PainterResource));
    if (!painter || m_entries.empty()) return;
    if (m_drawn_in_picture && m_drawn_in_picture->load(std::memory_order_relaxed)) return;
    // Only the part of the window being drawn again (in window coordinates): each icon clipped to
    // it where it is not wholly inside, as a rectangle where it can be, which keeps the painter's
    // straight copy of the picture (a clip of several rectangles draws it span by span).
    const QRegion* clip = state->clipRegion();
    const bool clipped = clip && !clip->isEmpty();
    const QTransform base = matrix()->toTransform();
    for (const auto& entry : m_entries) {
      const QTransform place = QTransform::fromTranslate(entry.rect.x(), entry.rect.y()) * base;
      const QRect shown = place.mapRect(QRectF(QPointF(0, 0), entry.rect.size())).toAlignedRect();
      painter->resetTransform();
      if (!clipped || clip->contains(shown)) {
        painter->setClipping(false);
      } else if (const QRegion part = clip->intersected(shown); !part.isEmpty()) {
        painter->setClipRegion(part);
      } else {
        continue;
      }
      painter->setTransform(place);
      painter->setOpacity(inheritedOpacity() * entry.opacity);
      // On the pixel grid the picture is copied as it is; filtering would make no difference but
      // takes the painter's slow path.
      const bool on_grid = place.type() <= QTransform::TxTranslate && place.dx() == std::round(place.dx()) &&
                           place.dy() == std::round(place.dy()) && entry.picture.size() == entry.rect.size().toSize();
      painter->setRenderHint(QPainter::SmoothPixmapTransform, entry.smooth && !on_grid);
      painter->drawImage(QRectF(QPointF(0, 0), entry.rect.size()), entry.picture);
    }
  }

  RenderingFlags flags() const override { return BoundedRectRendering; }
  QRectF rect() const override { return m_bounds; }

 private:
  QQuickWindow* m_window;
  std::vector<IconBatch::Entry> m_entries;
  std::shared_ptr<const std::atomic<bool>> m_drawn_in_picture;
  QRectF m_bounds;
};

// An item's children in the order the scene draws them: by their z, and then as listed.
QList<QQuickItem*> paint_order(const QQuickItem* item) {
  QList<QQuickItem*> children = item->childItems();
  std::stable_sort(children.begin(), children.end(),
                   [](const QQuickItem* a, const QQuickItem* b) { return a->z() < b->z(); });
  return children;
}

}  // namespace

IconBatch::IconBatch(QQuickItem* parent) : QQuickItem(parent) {}

IconBatch::~IconBatch() {
  for (SvgIcon* icon : std::exchange(m_icons, {})) icon->set_batch(nullptr);
}

void IconBatch::add(SvgIcon* icon) {
  if (!icon || m_icons.contains(icon)) return;
  m_icons.append(icon);
  refollow();
}

void IconBatch::remove(SvgIcon* icon) {
  if (m_icons.removeOne(icon)) refollow();
}

void IconBatch::set_drawn_in_picture(std::shared_ptr<const std::atomic<bool>> drawn) {
  if (m_drawn_in_picture == drawn) return;
  m_drawn_in_picture = std::move(drawn);
  update();
}

void IconBatch::changed() {
  update();
  Q_EMIT entriesChanged();
}

void IconBatch::itemChange(ItemChange change, const ItemChangeData& value) {
  QQuickItem::itemChange(change, value);
  if (change == ItemSceneChange)
    set_drawing(value.window && value.window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software);
  else if (change == ItemParentHasChanged) refollow();
}

void IconBatch::set_drawing(bool drawing) {
  if (drawing == m_drawing) return;
  m_drawing = drawing;
  setFlag(ItemHasContents, drawing);
  for (SvgIcon* icon : std::as_const(m_icons)) icon->update();  // drawn by the other now
  refollow();
  Q_EMIT drawingChanged();
}

void IconBatch::refollow() {
  for (const auto& connection : std::as_const(m_connections)) disconnect(connection);
  m_connections.clear();
  if (m_drawing)
    for (SvgIcon* icon : std::as_const(m_icons)) follow(icon);
  changed();
}

// Draws again whenever the icon, or an item between it and the batch's parent, moves, resizes,
// shows, hides or fades, and when its picture changes.
void IconBatch::follow(SvgIcon* icon) {
  auto redraw = [this] { changed(); };
  m_connections.append(connect(icon, &SvgIcon::pictureChanged, this, redraw));
  for (QQuickItem* item = icon; item && item != parentItem(); item = item->parentItem()) {
    for (auto signal : {&QQuickItem::xChanged, &QQuickItem::yChanged, &QQuickItem::widthChanged,
                        &QQuickItem::heightChanged, &QQuickItem::visibleChanged, &QQuickItem::opacityChanged})
      m_connections.append(connect(item, signal, this, redraw));
    // Other items now lie between it and the batch's parent.
    m_connections.append(connect(item, &QQuickItem::parentChanged, this, &IconBatch::refollow, Qt::QueuedConnection));
  }
}

// The icons in the order the scene would draw them: depth first under the batch's parent.
std::vector<IconBatch::Entry> IconBatch::entries() const {
  std::vector<Entry> out;
  if (!m_drawing || m_icons.isEmpty() || !parentItem()) return out;
  const QSet<SvgIcon*> icons(m_icons.cbegin(), m_icons.cend());
  std::function<void(QQuickItem*, qreal)> visit = [&](QQuickItem* item, qreal opacity) {
    if (!item->isVisible()) return;
    opacity *= item->opacity();
    if (opacity <= 0) return;
    if (auto* icon = qobject_cast<SvgIcon*>(item); icon && icons.contains(icon)) {
      if (QImage picture = icon->drawn_picture(); !picture.isNull())
        out.push_back({std::move(picture), icon->mapRectToItem(this, QRectF(0, 0, icon->width(), icon->height())),
                       opacity, icon->smooth()});
    }
    for (QQuickItem* child : paint_order(item)) visit(child, opacity);
  };
  // Opacities relative to the parent, whose own the node inherits.
  for (QQuickItem* item : paint_order(parentItem())) visit(item, 1.0);
  return out;
}

QSGNode* IconBatch::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  auto entries = this->entries();
  if (entries.empty() || !window()) {
    delete old;
    return nullptr;
  }
  auto* node = static_cast<IconBatchNode*>(old);
  if (!node) node = new IconBatchNode(window());
  node->set_entries(std::move(entries));
  node->set_drawn_in_picture(m_drawn_in_picture);
  node->markDirty(QSGNode::DirtyGeometry | QSGNode::DirtyMaterial);
  return node;
}

}  // namespace kelvarin::ui
