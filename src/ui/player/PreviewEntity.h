#pragma once
// The hover preview as the interface sees it: a QObject over the plain-C++ player::Preview and its
// PreviewSlot. Cards call cardHover() from their hover handler and recordBounds() from their
// thumbnail's layout; the shell places the one overlay at the slot's rectangle while slotVisible;
// the overlay draws the frame (FrameSource) with the remaining time and the seek bar.
// `previewChanged` is the preview's change event (a frame appeared, or it was dropped).
//
// The interface session makes the one instance and hands it down (UiContext::preview(); QML: the
// PreviewHandle singleton of the engine's context).
//
// Thread safety: UI thread only.

#include "player/preview/Preview.h"
#include "ui/player/FrameSource.h"

#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace kelvarin::ui {

class PreviewEntity final : public FrameSource {
  Q_OBJECT
  QML_NAMED_ELEMENT(PreviewHandle)
  QML_SINGLETON
  Q_PROPERTY(QString videoId READ video_id NOTIFY changed)
  Q_PROPERTY(double position READ position NOTIFY changed)
  Q_PROPERTY(double duration READ duration NOTIFY changed)
  Q_PROPERTY(bool hasFrame READ has_frame NOTIFY changed)
  Q_PROPERTY(bool slotVisible READ slot_visible NOTIFY slotChanged)
  Q_PROPERTY(QRectF slotRect READ slot_rect NOTIFY slotChanged)
  // With `clipped`, the preview draws only within `clipRect` (window pixels): where the card's
  // thumbnail can be seen (the scrolling list that holds it, inside its page), so a card scrolled
  // under a page's chip bar or the tab strip shows no preview there.
  Q_PROPERTY(bool clipped READ clipped NOTIFY slotChanged)
  Q_PROPERTY(QRectF clipRect READ clip_rect NOTIFY slotChanged)

 public:
  PreviewEntity(player::PreviewServices services, QObject* parent = nullptr);
  ~PreviewEntity() override;

  // The context's preview, or null in a context without one.
  static PreviewEntity* create(QQmlEngine* engine, QJSEngine*);

  player::Preview& preview() { return *m_preview; }

  QImage frame_image() const override;
  quint64 frame_id() const override;
  void set_display_size(const void*, double, double, double) override {}  // previews render at a fixed size

  Q_INVOKABLE void cardHover(const QString& videoId, bool hovered);
  Q_INVOKABLE void endHover();
  Q_INVOKABLE void seekFraction(double fraction) { m_preview->seek_fraction(fraction); }
  // The thumbnail of the card showing `videoId` is at this rectangle (window pixels); taken only
  // while that card is the preview's target.
  Q_INVOKABLE void recordBounds(const QString& videoId, double x, double y, double width, double height);
  // The same, with the part of the window where the thumbnail can be seen (none: all of it).
  void record_bounds(const QString& videoId, const QRectF& bounds, std::optional<QRectF> seen);

  QString video_id() const;
  double position() const { return m_preview->position(); }
  double duration() const { return m_preview->duration(); }
  bool has_frame() const { return m_preview->frame() != nullptr; }
  bool slot_visible() const { return m_slot->bounds.has_value(); }
  QRectF slot_rect() const;
  bool clipped() const { return m_seen.has_value(); }
  QRectF clip_rect() const { return m_seen.value_or(QRectF()); }

 Q_SIGNALS:
  void changed();
  void previewChanged();
  void slotChanged();

 private:
  void check_slot();

  std::shared_ptr<player::PreviewSlot> m_slot;
  std::unique_ptr<player::Preview> m_preview;
  quint64 m_shown_frame = 0;
  std::optional<player::PreviewBounds> m_seen_bounds;
  std::optional<QRectF> m_seen;
};

}  // namespace kelvarin::ui
