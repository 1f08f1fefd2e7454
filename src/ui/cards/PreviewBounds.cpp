/*
 * Links a thumbnail to the hover preview. A change of the video id, window, visibility or preview
 * leads to check_target, which starts or stops the per-frame record calls; m_frames is both that
 * connection and the "following" state.
 */
#include "ui/cards/PreviewBounds.h"

#include "ui/kit/UiContext.h"
#include "ui/player/PreviewEntity.h"

#include <QQuickWindow>

namespace kelvarin::ui {

PreviewBounds::PreviewBounds(QQuickItem* parent) : QQuickItem(parent) {
  setAcceptedMouseButtons(Qt::NoButton);
  setAcceptHoverEvents(false);
}

PreviewBounds::~PreviewBounds() {
  disconnect(m_preview_changes);
  disconnect(m_frames);
}

// The preview is looked up once, here; if the context has none, m_preview stays null and
// check_target never starts following.
void PreviewBounds::classBegin() {
  QQuickItem::classBegin();
  m_preview = UiContext::of(this).part_if_any<PreviewEntity>();
}

void PreviewBounds::setVideoId(const QString& id) {
  if (id == m_video_id) return;
  m_video_id = id;
  Q_EMIT videoIdChanged();
  check_target();
}

void PreviewBounds::itemChange(ItemChange change, const ItemChangeData& value) {
  QQuickItem::itemChange(change, value);
  // Must run before check_target: a connection still held would look like following already, and
  // the item would stay tied to the old window's frames.
  if (change == ItemSceneChange && m_frames) {
    disconnect(m_frames);  // the frames of the window it was in
    m_frames = {};
    Q_EMIT followingChanged();
  }
  if (change == ItemSceneChange || change == ItemVisibleHasChanged) check_target();
}

void PreviewBounds::check_target() {
  PreviewEntity* preview = m_preview;
  if (!m_preview_changes && preview)
    m_preview_changes = connect(preview, &PreviewEntity::changed, this, &PreviewBounds::check_target);
  const bool target = preview && window() && isVisible() && !m_video_id.isEmpty() && preview->video_id() == m_video_id;
  // Only a real switch goes on, so repeated preview changes neither connect twice nor emit again.
  if (target == static_cast<bool>(m_frames)) return;
  if (target) {
    m_frames = connect(window(), &QQuickWindow::afterAnimating, this, &PreviewBounds::record);
    // Reports at once instead of waiting for the next frame.
    record();
  } else {
    disconnect(m_frames);
    m_frames = {};
  }
  Q_EMIT followingChanged();
}

void PreviewBounds::record() {
  PreviewEntity* preview = m_preview;
  if (!preview || !window()) return;
  const QRectF r = mapRectToScene(QRectF(0, 0, width(), height()));
  // Where the thumbnail can be seen: the window, cut down by every clipping item it sits in (its
  // list, its page).
  QRectF seen(0, 0, window()->width(), window()->height());
  // In a window 800 high, a list clipping to 100–700 leaves that span in seen, while a thumbnail
  // at 650–850 is still reported uncut in r.
  for (QQuickItem* up = parentItem(); up; up = up->parentItem())
    if (up->clip()) seen &= up->mapRectToScene(QRectF(0, 0, up->width(), up->height()));
  preview->record_bounds(m_video_id, r, seen);
}

}  // namespace kelvarin::ui
