#pragma once
// The Player as the interface sees it: a QObject over the plain-C++ player::Player (which holds all
// the state and rules), with its state as properties that change together (one `changed` per
// operation), `playerEvent` for the pages that follow playback (0 Ended, 1 Loaded, 2
// AmbientChanged), and the commands the player view, its menus and the keys call. It is also the
// FrameSource the video item draws.
//
// The interface session makes the one instance and hands it down (UiContext::player(); QML: the
// PlayerHandle singleton of the engine's context); C++ reaches the full Player through player().
//
// Thread safety: UI thread only.

#include "player/controller/Player.h"
#include "ui/player/FrameSource.h"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <vector>

class QQmlEngine;
class QJSEngine;

namespace kelvarin::ui {

class PlayerEntity final : public FrameSource {
  Q_OBJECT
  QML_NAMED_ELEMENT(PlayerHandle)
  QML_SINGLETON
  Q_PROPERTY(bool hasVideo READ has_video NOTIFY changed)
  Q_PROPERTY(QString videoId READ video_id NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString channelName READ channel_name NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(QString errorText READ error_text NOTIFY changed)
  Q_PROPERTY(bool paused READ paused NOTIFY changed)
  Q_PROPERTY(bool buffering READ buffering NOTIFY changed)
  Q_PROPERTY(bool seeking READ seeking NOTIFY changed)
  Q_PROPERTY(bool ended READ ended NOTIFY changed)
  Q_PROPERTY(double position READ position NOTIFY changed)
  Q_PROPERTY(double duration READ duration NOTIFY changed)
  Q_PROPERTY(double cacheTime READ cache_time NOTIFY changed)
  Q_PROPERTY(double volume READ volume NOTIFY changed)
  Q_PROPERTY(bool muted READ muted NOTIFY changed)
  Q_PROPERTY(double speed READ speed NOTIFY changed)
  Q_PROPERTY(int maxHeight READ max_height NOTIFY changed)
  Q_PROPERTY(bool audioOnly READ audio_only NOTIFY changed)
  Q_PROPERTY(bool loopVideo READ loop_video NOTIFY changed)
  Q_PROPERTY(bool captionsOn READ captions_on NOTIFY changed)
  Q_PROPERTY(bool showStats READ show_stats NOTIFY changed)
  Q_PROPERTY(double videoWidth READ video_width NOTIFY changed)
  Q_PROPERTY(double videoHeight READ video_height NOTIFY changed)
  Q_PROPERTY(bool hasFrame READ has_frame NOTIFY changed)
  Q_PROPERTY(QColor ambientColor READ ambient_color NOTIFY changed)
  Q_PROPERTY(bool hasAmbientColor READ has_ambient_color NOTIFY changed)
  Q_PROPERTY(bool hasSkipPrompt READ has_skip_prompt NOTIFY changed)
  Q_PROPERTY(QString skipPromptLabel READ skip_prompt_label NOTIFY changed)
  Q_PROPERTY(int queueLength READ queue_length NOTIFY changed)
  Q_PROPERTY(int queuePosition READ queue_position NOTIFY changed)

 public:
  explicit PlayerEntity(player::PlayerServices services, QObject* parent = nullptr);
  ~PlayerEntity() override;

  static PlayerEntity* create(QQmlEngine* engine, QJSEngine*);

  player::Player& player() { return *m_player; }
  const player::Player& player() const { return *m_player; }

  // FrameSource
  QImage frame_image() const override;
  quint64 frame_id() const override;
  // The largest view shown decides the render size: a small one (the mini player, the
  // picture-in-picture window) never leaves a larger one blurry, and a view that goes gives the size back.
  void set_display_size(const void* view, double width, double height, double device_pixel_ratio) override;
  // The engine renders the shade every shown view asks for; none while they differ.
  void set_display_shade(const void* view, uint8_t alpha) override;
  uint8_t frame_shade() const override;
  // And the overlay every shown view asks for.
  void set_display_overlay(const void* view, std::shared_ptr<const player::FrameOverlay> overlay) override;
  uint64_t frame_overlay() const override;
  void overlay_moved() override { m_player->redraw_if_still(); }

  Q_INVOKABLE void togglePause() { m_player->toggle_pause(); }
  Q_INVOKABLE void seek(double seconds) { m_player->seek(seconds); }
  Q_INVOKABLE void toggleMute() { m_player->toggle_mute(); }
  Q_INVOKABLE void setVolume(double volume) { m_player->set_volume(volume); }
  Q_INVOKABLE void setSpeed(double speed) { m_player->set_speed(speed); }
  Q_INVOKABLE void setQuality(int height) { m_player->set_quality(height < 0 ? 0 : uint32_t(height)); }
  Q_INVOKABLE QVariantList qualityHeights() const;
  Q_INVOKABLE QStringList audioTrackLabels() const;
  Q_INVOKABLE void selectAudioTrack(const QString& name);
  Q_INVOKABLE void frameStep(bool forward) { m_player->frame_step(forward); }
  Q_INVOKABLE bool seekChapter(int direction) { return m_player->seek_chapter(direction); }
  Q_INVOKABLE void saveScreenshot() { m_player->save_screenshot(); }
  Q_INVOKABLE void toggleCaptions() { m_player->toggle_captions(); }
  Q_INVOKABLE void selectCaption(bool on, int index) { m_player->select_caption(on, index < 0 ? 0 : size_t(index)); }
  Q_INVOKABLE void beginSpeedHold() { m_player->begin_speed_hold(); }
  Q_INVOKABLE void endSpeedHold() { m_player->end_speed_hold(); }
  Q_INVOKABLE void setShowStats(bool on) { m_player->set_show_stats(on); }
  // The skip button of a segment that asks: jumps to its end.
  Q_INVOKABLE void skipPromptedSegment();
  Q_INVOKABLE void stop() { m_player->stop(); }
  Q_INVOKABLE void applySettings() { m_player->apply_settings(); }

  bool has_video() const { return m_player->video().has_value(); }
  QString video_id() const;
  QString title() const;
  QString channel_name() const;
  bool loading() const { return m_player->loading(); }
  QString error_text() const;
  bool paused() const { return m_player->paused(); }
  bool buffering() const { return m_player->buffering(); }
  bool seeking() const { return m_player->seeking(); }
  bool ended() const { return m_player->ended(); }
  double position() const { return m_player->position(); }
  double duration() const { return m_player->duration(); }
  double cache_time() const { return m_player->cache_time(); }
  double volume() const { return m_player->volume(); }
  bool muted() const { return m_player->muted(); }
  double speed() const { return m_player->speed(); }
  int max_height() const { return static_cast<int>(m_player->max_height()); }
  bool audio_only() const { return m_player->audio_only(); }
  bool loop_video() const { return m_player->loop_video(); }
  bool captions_on() const { return m_player->caption_track().has_value(); }
  bool show_stats() const { return m_player->show_stats(); }
  double video_width() const { return m_player->video_width(); }
  double video_height() const { return m_player->video_height(); }
  bool has_frame() const { return m_player->frame() != nullptr; }
  QColor ambient_color() const;
  bool has_ambient_color() const { return m_player->ambient_color().has_value(); }
  bool has_skip_prompt() const { return m_player->sb_prompt().has_value(); }
  QString skip_prompt_label() const;
  int queue_length() const { return static_cast<int>(m_player->queue().size()); }
  int queue_position() const;

 Q_SIGNALS:
  void changed();
  void playerEvent(int event);

 private:
  void on_notify();
  void update_render_size();

  std::unique_ptr<player::Player> m_player;
  quint64 m_shown_frame = 0;
  struct ShownAt {
    const void* view;
    double width, height;  // device pixels
    uint8_t shade = 0;
    std::shared_ptr<const player::FrameOverlay> overlay;
  };
  // The shade and the overlay every shown view asks for, or none.
  void update_render_layers();
  std::vector<ShownAt> m_shown_at;
  double m_display_w = 0, m_display_h = 0;  // the largest, in device pixels
  double m_sized_for_w = -1, m_sized_for_h = -1;
};

}  // namespace kelvarin::ui
