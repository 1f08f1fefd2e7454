/*
 * Passes what happens in player::Preview on as Qt signals. The entity and the preview share one
 * slot, whose bounds cards fill in through record_bounds(). Calls that may have altered the slot
 * end in check_slot(), which compares its bounds with those last announced. Hover calls also
 * compare the target before and after, so repeating a hover on the same card emits no changed().
 */
#include "ui/player/PreviewEntity.h"

#include "ui/kit/UiContext.h"

#include <QQmlEngine>

namespace kelvarin::ui {

PreviewEntity::PreviewEntity(player::PreviewServices services, QObject* parent)
    : FrameSource(parent),
      m_slot(std::make_shared<player::PreviewSlot>()),
      m_preview(std::make_unique<player::Preview>(std::move(services), m_slot)) {
  // Going from a frame to none counts as a new frame too, because frame_id() then falls to 0.
  m_preview->set_notify([this] {
    check_slot();
    Q_EMIT changed();
    quint64 id = frame_id();
    if (id != m_shown_frame) {
      m_shown_frame = id;
      Q_EMIT frameChanged();
    }
  });
  m_preview->set_change_listener([this] { Q_EMIT previewChanged(); });
}

PreviewEntity::~PreviewEntity() = default;

PreviewEntity* PreviewEntity::create(QQmlEngine* engine, QJSEngine*) {
  PreviewEntity* preview = UiContext::of(engine).part_if_any<PreviewEntity>();
  // Without this the QML engine could take ownership of the singleton and delete an object that
  // C++ owns.
  if (preview) QQmlEngine::setObjectOwnership(preview, QQmlEngine::CppOwnership);
  return preview;
}

QImage PreviewEntity::frame_image() const { return ui::frame_image(m_preview->frame()); }

quint64 PreviewEntity::frame_id() const { return m_preview->frame() ? m_preview->frame_image_id() : 0; }

void PreviewEntity::cardHover(const QString& videoId, bool hovered) {
  // A copy, not a reference, so it still holds the old target after the call.
  const auto before = m_preview->video_id();
  m_preview->on_card_hover(videoId.toStdString(), hovered);
  check_slot();
  // A new target is a change of videoId: its card starts reporting where its thumbnail is.
  if (m_preview->video_id() != before) Q_EMIT changed();
}

void PreviewEntity::endHover() {
  const auto before = m_preview->video_id();
  m_preview->end_hover();
  check_slot();
  if (m_preview->video_id() != before) Q_EMIT changed();
}

void PreviewEntity::recordBounds(const QString& videoId, double x, double y, double width, double height) {
  record_bounds(videoId, QRectF(x, y, width, height), std::nullopt);
}

void PreviewEntity::record_bounds(const QString& videoId, const QRectF& bounds, std::optional<QRectF> seen) {
  const auto& target = m_preview->video_id();
  if (!target || *target != videoId.toStdString()) return;
  m_slot->bounds =
      player::PreviewBounds{float(bounds.x()), float(bounds.y()), float(bounds.width()), float(bounds.height())};
  if (seen != m_seen) {
    m_seen = seen;
    // The bounds were set just above, so they differ from an empty value and check_slot() emits
    // even when only the visible part changed.
    m_seen_bounds.reset();  // announce it with the bounds
  }
  check_slot();
}

void PreviewEntity::check_slot() {
  if (m_slot->bounds == m_seen_bounds) return;
  m_seen_bounds = m_slot->bounds;
  Q_EMIT slotChanged();
}

QString PreviewEntity::video_id() const {
  const auto& id = m_preview->video_id();
  return id ? QString::fromStdString(*id) : QString();
}

QRectF PreviewEntity::slot_rect() const {
  if (!m_slot->bounds) return {};
  const auto& b = *m_slot->bounds;
  return {b.x, b.y, b.width, b.height};
}

}  // namespace kelvarin::ui
