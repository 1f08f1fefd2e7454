// The Player and the hover preview on screen: real libmpv plays an ffmpeg-made clip, the video
// item draws the frame (RGB32 over the engine's own pixels) and asks for the size it shows, and the
// preview's first frame appears for the card the pointer rests on.
#include "player/mpv/Mpv.h"
#include "settings/SettingsHolder.h"
#include "ui/player/PlayerEntity.h"
#include "ui/player/PreviewEntity.h"
#include "ui/player/VideoFrameItem.h"

#include "Media.h"
#include "QuietServices.h"
#include "UiHarness.h"

#include <gtest/gtest.h>

namespace kelvarin::ui {
namespace {

using namespace std::chrono_literals;

// The clip as one muxed format of a local file.
Result<StreamSet> clip_streams(const std::string& id) {
  StreamSet set;
  set.video_id = id;
  set.title = "Clip";
  set.length_seconds = 6;
  StreamFormat muxed;
  muxed.url = test::served_media_url(test::test_media().clip);
  muxed.width = 320;
  muxed.height = 240;
  set.muxed_formats = {muxed};
  return set;
}

player::PlayerServices clip_services(Executor& ui, Worker& worker, SettingsHolder& settings) {
  player::PlayerServices s = test::quiet_player_services(ui, worker, settings);
  s.engine_factory = test::quiet_engine_factory();
  s.resolve_streams = clip_streams;
  return s;
}

VideoItem clip_video() {
  VideoItem v;
  v.id = "vidAAAAAAAA";
  v.title = "Clip";
  v.duration_secs = 6;
  return v;
}

bool is_black(QRgb p) { return qRed(p) + qGreen(p) + qBlue(p) < 30; }

TEST(VideoItem, DrawsThePlayersFrameFittedIntoTheItem) {
  test::UiHarness h;
  ScopedSettings settings;
  test::JoinedWorker worker;
  PlayerEntity entity(clip_services(h.kit().executor(), worker, settings.holder()));
  h.context().set_player(&entity);
  h.set_context("player", &entity);
  auto* root = h.load_qml(
      "import QtQuick\nimport Kelvarin\nRectangle { width: 480; height: 270; color: \"black\"\n"
      "  VideoFrameItem { objectName: \"video\"; anchors.fill: parent; source: player } }");
  ASSERT_NE(root, nullptr);
  auto* item = qobject_cast<VideoFrameItem*>(h.get("video"));
  ASSERT_NE(item, nullptr);

  entity.player().play_video(clip_video());
  ASSERT_TRUE(h.run_until([&] { return entity.has_frame() && entity.video_width() == 320; }, 30s));
  // The picture's own size fits in the item (360 by 270 shown), so that is what is rendered.
  ASSERT_TRUE(
      h.run_until([&] { return entity.frame_image().width() == 320 && entity.frame_image().height() == 240; }, 30s));
  QImage frame = entity.frame_image();
  EXPECT_EQ(frame.format(), QImage::Format_RGB32);
  EXPECT_EQ(frame.constBits(), entity.player().frame()->bytes());  // the engine's pixels, not a copy
  EXPECT_EQ(qAlpha(frame.pixel(10, 10)), 255);

  ASSERT_TRUE(h.run_until([&] { return item->has_frame(); }));
  QImage shot = h.screenshot("player-video-item");
  EXPECT_TRUE(is_black(shot.pixel(20, 135)));    // the letterbox beside the 4:3 picture
  EXPECT_FALSE(is_black(shot.pixel(240, 135)));  // the picture itself
}

TEST(VideoItem, ThePreviewsFirstFrameAppearsForTheRestingCard) {
  test::UiHarness h;
  ScopedSettings settings;
  test::JoinedWorker worker;
  player::PreviewServices s;
  s.ui = &h.kit().executor();
  s.worker = &worker;
  s.timer = &h.kit().scheduler();
  s.engine_factory = test::quiet_engine_factory();
  s.addresses = {[](const std::string& u, uint32_t, const std::optional<std::string>&) { return u; },
                 [](const std::string& u, std::optional<uint64_t>, const std::string&) { return u; }};
  s.resolve_streams = clip_streams;
  s.prefetch = [](const std::string&) {};
  s.main_player_playing = [] { return false; };
  s.release_engine = [](std::shared_ptr<player::Engine>) {};
  PreviewEntity preview(std::move(s));
  int changes = 0;
  QObject::connect(&preview, &PreviewEntity::previewChanged, [&] { ++changes; });

  preview.cardHover("vidAAAAAAAA", true);
  preview.recordBounds("vidAAAAAAAA", 10, 20, 320, 180);
  preview.recordBounds("vidBBBBBBBB", 0, 0, 1, 1);  // not the target: ignored
  EXPECT_EQ(preview.slot_rect(), QRectF(10, 20, 320, 180));
  h.advance(650ms);
  ASSERT_TRUE(h.run_until([&] { return preview.has_frame(); }, 30s));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(preview.frame_image().width(), 640);
  EXPECT_GT(preview.duration(), 5.5);
  preview.cardHover("vidAAAAAAAA", false);
  EXPECT_FALSE(preview.slot_visible());
  EXPECT_FALSE(preview.has_frame());
  EXPECT_EQ(changes, 2);
}

}  // namespace
}  // namespace kelvarin::ui
