/*
 * Owns a Player and presents it to QML, turning its notifications into signals and its values into
 * Qt types. Several views can show the same picture, each known by its pointer, and their sizes,
 * shades and overlays are reduced to the one render size and one set of layers the Player is
 * given. A view must report a size through set_display_size first, since shade and overlay calls
 * from an unknown view are ignored. The render size is checked again on every player notification,
 * because the video's size can become known after the views have reported theirs.
 */
#include "ui/player/PlayerEntity.h"

#include "i18n/I18n.h"
#include "ui/kit/QtText.h"
#include "ui/kit/TextBounds.h"
#include "ui/kit/UiContext.h"

#include <QQmlEngine>

#include <algorithm>

namespace kelvarin::ui {

PlayerEntity::PlayerEntity(player::PlayerServices services, QObject* parent)
    : FrameSource(parent), m_player(std::make_unique<player::Player>(std::move(services))) {
  m_player->set_notify([this] { on_notify(); });
  m_player->set_event_listener([this](player::PlayerEvent e) { Q_EMIT playerEvent(static_cast<int>(e)); });
}

PlayerEntity::~PlayerEntity() = default;

PlayerEntity* PlayerEntity::create(QQmlEngine* engine, QJSEngine*) {
  PlayerEntity* player = &UiContext::of(engine).part<PlayerEntity>();
  // The object belongs to the UI context. Without this call the QML engine would take ownership of
  // what create returns and delete it.
  QQmlEngine::setObjectOwnership(player, QQmlEngine::CppOwnership);
  return player;
}

void PlayerEntity::on_notify() {
  // The render size is settled first, so that handlers of the signals below run after it.
  update_render_size();
  Q_EMIT changed();
  quint64 id = frame_id();
  // Many notifications bring no new picture, so frameChanged is sent only when the id differs.
  // Losing the frame turns the id to 0 and counts as a change too.
  if (id != m_shown_frame) {
    m_shown_frame = id;
    Q_EMIT frameChanged();
  }
}

QImage PlayerEntity::frame_image() const { return ui::frame_image(m_player->frame()); }

quint64 PlayerEntity::frame_id() const { return m_player->frame() ? m_player->frame_image_id() : 0; }

void PlayerEntity::set_display_size(const void* view, double width, double height, double device_pixel_ratio) {
  // Sizes are kept in device pixels: a width of 640 at a ratio of 1.5 is stored as 960. A ratio
  // that is not positive counts as 1.
  const double dpr = device_pixel_ratio > 0 ? device_pixel_ratio : 1;
  auto it = std::find_if(m_shown_at.begin(), m_shown_at.end(), [&](const ShownAt& s) { return s.view == view; });
  if (width > 0 && height > 0) {
    if (it == m_shown_at.end()) {
      it = m_shown_at.insert(m_shown_at.end(), ShownAt{view, 0, 0});
      update_render_layers();  // it asks for none until it says
    }
    it->width = width * dpr;
    it->height = height * dpr;
  } else if (it != m_shown_at.end()) {
    // A width or height of zero means that the view no longer shows the picture. Its shade and
    // overlay go with it, so the layers are worked out again for the others.
    m_shown_at.erase(it);
    update_render_layers();
  }
  // With no view left the last size stays: the next one to show asks for its own.
  if (m_shown_at.empty()) return;
  // The view with the largest area sets the size: with 480 × 270 and 1280 × 720 the picture is
  // rendered for the second.
  const auto largest = std::max_element(m_shown_at.begin(), m_shown_at.end(), [](const ShownAt& a, const ShownAt& b) {
    return a.width * a.height < b.width * b.height;
  });
  if (largest->width == m_display_w && largest->height == m_display_h) return;
  m_display_w = largest->width;
  m_display_h = largest->height;
  // No video has a size of -1, so this gets past the early return in update_render_size, which
  // would otherwise miss that only the display size changed.
  m_sized_for_w = m_sized_for_h = -1;
  update_render_size();
}

void PlayerEntity::set_display_shade(const void* view, uint8_t alpha) {
  auto it = std::find_if(m_shown_at.begin(), m_shown_at.end(), [&](const ShownAt& s) { return s.view == view; });
  if (it == m_shown_at.end() || it->shade == alpha) return;
  it->shade = alpha;
  update_render_layers();
}

void PlayerEntity::set_display_overlay(const void* view, std::shared_ptr<const player::FrameOverlay> overlay) {
  auto it = std::find_if(m_shown_at.begin(), m_shown_at.end(), [&](const ShownAt& s) { return s.view == view; });
  // Overlays are compared by pointer, not by content, so a changed overlay has to arrive as a new
  // object.
  if (it == m_shown_at.end() || it->overlay == overlay) return;
  it->overlay = std::move(overlay);
  update_render_layers();
}

void PlayerEntity::update_render_layers() {
  if (m_shown_at.empty()) return;
  const ShownAt& first = m_shown_at.front();
  auto all = [&](auto same) { return std::all_of(m_shown_at.begin(), m_shown_at.end(), same); };
  // All views share one rendered frame, so a layer goes into it only when every view wants the
  // same one. Shades of 128 and 0 give 0, and differing overlays give none.
  m_player->set_render_shade(all([&](const ShownAt& s) { return s.shade == first.shade; }) ? first.shade : 0);
  m_player->set_render_overlay(all([&](const ShownAt& s) { return s.overlay == first.overlay; }) ? first.overlay
                                                                                                 : nullptr);
}

uint64_t PlayerEntity::frame_overlay() const {
  // Read from the frame itself, not from what was last asked for, because the present frame may
  // have been rendered before the request.
  const auto& frame = m_player->frame();
  return frame ? frame->overlay : 0;
}

uint8_t PlayerEntity::frame_shade() const {
  const auto& frame = m_player->frame();
  return frame ? frame->shade : 0;
}

void PlayerEntity::update_render_size() {
  if (!m_player->has_engine() || m_display_w <= 0 || m_display_h <= 0) return;
  double vw = m_player->video_width(), vh = m_player->video_height();
  // This runs on every notification, so an unchanged video size must end here without a new
  // request to the player.
  if (vw == m_sized_for_w && vh == m_sized_for_h) return;
  m_sized_for_w = vw;
  m_sized_for_h = vh;
  // Until the engine reports the picture's size (16 by 9 stands in for it), the element's size.
  bool known = vw != 16 || vh != 9;
  auto [w, h] = player::render_size_for(known ? vw : 0, known ? vh : 0, m_display_w, m_display_h, 1);
  m_player->set_render_size(w, h);
}

QVariantList PlayerEntity::qualityHeights() const {
  QVariantList out;
  for (uint32_t h : m_player->quality_heights()) out.push_back(static_cast<int>(h));
  return out;
}

QStringList PlayerEntity::audioTrackLabels() const {
  QStringList out;
  for (const auto& label : m_player->audio_track_labels()) out.push_back(qs(label));
  return out;
}

void PlayerEntity::selectAudioTrack(const QString& name) {
  // An empty name stands for no chosen track and is passed on as an empty optional.
  m_player->select_audio_track(name.isEmpty() ? std::nullopt : std::optional(name.toStdString()));
}

void PlayerEntity::skipPromptedSegment() {
  if (const auto& prompt = m_player->sb_prompt()) m_player->seek(prompt->end);
}

QString PlayerEntity::video_id() const { return has_video() ? qs(m_player->video()->id) : QString(); }
QString PlayerEntity::title() const { return has_video() ? shown_line(m_player->video()->title) : QString(); }
QString PlayerEntity::channel_name() const {
  return has_video() ? shown_line(m_player->video()->channel_name) : QString();
}

QString PlayerEntity::error_text() const {
  // An engine error takes precedence when both are set.
  if (const auto& e = m_player->engine_error()) return qs(*e);
  if (const auto& e = m_player->error()) return qs(*e);
  return {};
}

QColor PlayerEntity::ambient_color() const {
  const auto& c = m_player->ambient_color();
  return c ? QColor::fromRgbF(c->r, c->g, c->b, c->a) : QColor();
}

QString PlayerEntity::skip_prompt_label() const {
  const auto& p = m_player->sb_prompt();
  return p ? qs(std::string(kelvarin::tr(player::sponsor_category_label(p->category)))) : QString();
}

int PlayerEntity::queue_position() const {
  auto pos = m_player->queue_position();
  // QML gets -1 when the queue has no current position.
  return pos ? static_cast<int>(*pos) : -1;
}

}  // namespace kelvarin::ui
