// The Player and the hover preview on screen: real libmpv plays an ffmpeg-made clip, the video
// item draws the frame (RGB32 over the engine's own pixels) and asks for the size it shows, a shade
// over the picture looks the same rendered into the frames or drawn as a layer, and the preview's
// first frame appears for the card the pointer rests on.
#include "player/mpv/Mpv.h"
#include "settings/SettingsHolder.h"
#include "ui/kit/IconBatch.h"
#include "ui/player/PlayerEntity.h"
#include "ui/player/PreviewEntity.h"
#include "ui/player/ProgressLine.h"
#include "ui/player/VideoFrameItem.h"

#include "FakeEngine.h"
#include "Media.h"
#include "QuietServices.h"
#include "UiHarness.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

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

// A clip whose frames are all one picture (colour bars, coded losslessly): a frame still on its way
// as the pause came looks as the paused one does, so two grabs differ only in what is drawn over it.
Result<StreamSet> still_streams(const std::string& id) {
  static const std::filesystem::path still = [] {
    auto path = test::test_media().folder / "still.mp4";
    test::run_ffmpeg({"-f", "lavfi", "-i", "smptebars=size=320x240:rate=25", "-t", "6", "-c:v", "libx264", "-preset",
                      "ultrafast", "-qp", "0", "-pix_fmt", "yuv420p", path.string()});
    return path;
  }();
  auto set = clip_streams(id);
  set->muxed_formats[0].url = test::served_media_url(still);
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

// A 480 by 270 window with a video item over the Player, which plays the clip through real libmpv.
struct VideoItemOverPlayer : ::testing::Test {
  void SetUp() override {
    h.context().set_part<ui::PlayerEntity>(&entity);
    h.set_context("player", &entity);
    h.load_qml(
        "import QtQuick\nimport Kelvarin\nRectangle { width: 480; height: 270; color: \"black\"\n"
        "  VideoFrameItem { objectName: \"video\"; anchors.fill: parent; source: player } }");
    item = qobject_cast<VideoFrameItem*>(h.find("video"));
    ASSERT_NE(item, nullptr);
    entity.player().play_video(clip_video());
  }
  test::UiHarness h;
  ScopedSettings settings;
  test::JoinedWorker worker;
  PlayerEntity entity{clip_services(h.kit().executor(), worker, settings.holder())};
  VideoFrameItem* item = nullptr;
};

TEST_F(VideoItemOverPlayer, DrawsThePlayersFrameFittedIntoTheItem) {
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

// Black at an alpha laid over the engine's pixels gives what a painter drawing that black over them
// gives on either kind of window surface, for every level of every colour.
TEST(VideoItem, BlackLaidOverTheFrameIsWhatAPainterDrawsForEveryLevel) {
  QImage frame(256, 3, QImage::Format_RGB32);
  for (int x = 0; x < 256; ++x) {
    frame.setPixel(x, 0, qRgb(x, 255 - x, (x * 7) & 255));
    frame.setPixel(x, 1, qRgb((x * 13) & 255, x, 255 - x));
    frame.setPixel(x, 2, qRgb(255 - x, (x * 29) & 255, x));
  }
  for (int alpha : {1, 77, 102, 128, 200, 254, 255}) {
    for (QImage::Format surface : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
      QImage painted = frame.convertToFormat(surface);
      QPainter painter(&painted);
      painter.fillRect(painted.rect(), QColor(0, 0, 0, alpha));
      painter.end();
      QImage laid = frame.copy();
      player::lay_black_over(reinterpret_cast<uint32_t*>(laid.bits()), size_t(laid.width()) * laid.height(),
                             uint8_t(alpha));
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 256; ++x)
          ASSERT_EQ(laid.pixel(x, y), painted.pixel(x, y)) << "alpha " << alpha << " at " << x << "," << y;
    }
  }
}

// Pictures laid over the engine's pixels give what a painter drawing them there at the same opacity
// gives on either kind of window surface: every level of colour and alpha, a picture over another,
// and one partly off the frame left out.
TEST(VideoItem, PicturesLaidOverTheFrameAreWhatAPainterDrawsForEveryOpacity) {
  QImage frame(64, 12, QImage::Format_RGB32);
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x)
      frame.setPixel(x, y, qRgb((x * 4) & 255, (y * 21) & 255, (x * y * 7) & 255));
  // Every alpha, with colours up to it (premultiplied).
  QImage sprite(32, 8, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < sprite.height(); ++y)
    for (int x = 0; x < sprite.width(); ++x) {
      const int a = (y * 32 + x) % 256;
      sprite.setPixel(x, y, qRgba(a * x / 31, a * (31 - x) / 31, a * y / 7, a));
    }
  auto pixels_of = [](const QImage& image) {
    std::vector<uint32_t> out(size_t(image.width()) * image.height());
    for (int y = 0; y < image.height(); ++y)
      std::memcpy(out.data() + size_t(y) * image.width(), image.constScanLine(y), size_t(image.width()) * 4);
    return out;
  };
  auto placed = [&](int x, int y, qreal opacity) {
    player::FrameSprite s;
    s.x = x;
    s.y = y;
    s.width = uint32_t(sprite.width());
    s.height = uint32_t(sprite.height());
    s.pixels = pixels_of(sprite);
    s.alpha = VideoFrameItem::sprite_alpha(opacity);
    return s;
  };
  for (qreal opacity : {1.0, 0.999, 0.6, 0.5, 0.2, 0.01, 0.0}) {
    player::FrameOverlay overlay;
    overlay.sprites = {placed(2, 1, opacity), placed(20, 3, 1.0), placed(40, 6, opacity)};  // the third is off
    for (QImage::Format surface : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
      QImage painted = frame.convertToFormat(surface);
      QPainter painter(&painted);
      painter.setOpacity(opacity);
      painter.drawImage(QPoint(2, 1), sprite);
      painter.setOpacity(1);
      painter.drawImage(QPoint(20, 3), sprite);
      painter.end();
      QImage laid = frame.copy();
      player::lay_sprites_over(reinterpret_cast<uint32_t*>(laid.bits()), uint32_t(laid.width()),
                               uint32_t(laid.height()), overlay);
      for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
          ASSERT_EQ(laid.pixel(x, y), painted.pixel(x, y)) << "opacity " << opacity << " at " << x << "," << y;
    }
  }
}

TEST(VideoItem, TheLayerDrawsWhatTheFramesShadeLacks) {
  struct Case {
    uint8_t wanted, frame, layer;
  } cases[] = {{102, 0, 102}, {102, 102, 0}, {0, 102, 0}, {0, 0, 0}, {102, 50, 65}, {255, 254, 255}, {255, 0, 255}};
  for (const Case& c : cases)
    EXPECT_EQ(VideoFrameItem::missing_shade(c.wanted, c.frame), c.layer) << int(c.wanted) << " over " << int(c.frame);
}

// A paused picture darkened by the item's shade: the engine renders the darker picture at once, and
// it looks the same as the black layer over the plain picture, which the item draws itself while
// the frames lack it; without the shade the plain picture is rendered again.
TEST_F(VideoItemOverPlayer, AShadeRenderedIntoTheFramesLooksAsTheLayerOverThePicture) {
  ASSERT_TRUE(h.run_until([&] { return entity.has_frame() && entity.frame_image().width() == 320; }, 30s));
  entity.togglePause();
  ASSERT_TRUE(h.run_until([&] { return entity.player().engine_text("pause") == "yes"; }, 30s));
  // The paused picture: a frame still on its way as the pause came may follow it, so the picture
  // is taken as the engine renders the paused one again, once darkened and once plain.
  item->setProperty("shade", 0.4);
  ASSERT_TRUE(h.run_until([&] { return entity.frame_shade() == 102; }, 30s));
  const quint64 darkened = entity.frame_id();
  item->setProperty("shade", 0.0);
  ASSERT_TRUE(h.run_until([&] { return entity.frame_shade() == 0 && entity.frame_id() != darkened; }, 30s));
  const QImage plain = h.settled_grab();
  ASSERT_FALSE(HasFailure());
  const QRect picture(60, 0, 360, 270);
  QImage expected = plain.copy();
  QPainter painter(&expected);
  painter.fillRect(picture, QColor(0, 0, 0, 102));
  painter.end();
  // The largest difference of one colour between two pictures of one size (256: sizes differ).
  auto largest_difference = [](const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 256;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) {
        const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
        largest = std::max(
            {largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
      }
    return largest;
  };
  // Within two levels of each colour. The frames darken the clip's own 320 by 240 pixels, each
  // rounded, before the scene scales them to the 360 by 270 shown, whose blend rounds again (as the
  // GPU does, under OpenGL); the expected picture darkens the scaled plain one instead. The two
  // orders differ by up to 1.8 levels where neighbouring pixels differ, which depends on the frame
  // the pause stopped at. A missing or doubled shade is 60 levels and more off on the bars.
  constexpr int kLevels = 2;
  int seen = 0;
  auto shows = [&](const QImage& want, uint8_t frame_shade) {
    return h.run_until(
        [&] {
          if (entity.frame_shade() != frame_shade) return false;
          seen = largest_difference(h.grab(), want);
          return seen <= kLevels;
        },
        30s);
  };

  item->setProperty("shade", 0.4);
  EXPECT_TRUE(shows(expected, 102)) << "rendered into the frames, " << seen << " levels off";
  h.screenshot("player-video-shaded");
  entity.player().set_render_shade(0);  // as a source that cannot darken its frames
  EXPECT_TRUE(shows(expected, 0)) << "drawn as a layer, " << seen << " levels off";
  item->setProperty("shade", 0.0);
  EXPECT_TRUE(shows(plain, 0)) << seen << " levels off";
  item->setProperty("shade", 0.4);
  EXPECT_TRUE(shows(expected, 102)) << seen << " levels off";
  item->setProperty("shade", 0.0);  // the overlay goes while paused: the picture is rendered again
  EXPECT_TRUE(shows(plain, 0)) << seen << " levels off";
}

// Icons over the picture, at whole pixels of it, in one batch: the engine draws them into the paused
// picture, which then looks exactly as it does with the batch drawing them over it, whatever they go
// through; an icon off the pixel grid leaves them all to the batch.
TEST(VideoItem, IconsDrawnIntoThePictureLookAsTheBatchDrawsThem) {
  test::UiHarness h;
  ScopedSettings settings;
  test::JoinedWorker worker;
  player::PlayerServices services = clip_services(h.kit().executor(), worker, settings.holder());
  services.resolve_streams = still_streams;
  PlayerEntity entity{std::move(services)};
  h.context().set_part<ui::PlayerEntity>(&entity);
  h.set_context("player", &entity);
  // The picture unscaled: the clip's own 320 by 240.
  h.load_qml(R"(
import QtQuick
import Kelvarin
Rectangle {
    width: 320; height: 240; color: "black"
    VideoFrameItem { objectName: "video"; anchors.fill: parent; source: player }
    Item {
        anchors.fill: parent
        Item {
            objectName: "group"
            x: 10; y: 10; width: 200; height: 100
            SvgIcon { objectName: "a"; name: "skip-back"; color: "white"; x: 10; y: 4; width: 40; height: 40
                      batch: icons }
            SvgIcon { objectName: "b"; name: "play"; color: "white"; x: 60; y: 10; width: 24; height: 24
                      opacity: 0.5; batch: icons }
        }
        SvgIcon { objectName: "ring"; path: "shapes/disc.svg"; color: Qt.rgba(1, 1, 1, 0.2)
                  x: 146; y: 26; width: 28; height: 28; batch: icons }
        SvgIcon { objectName: "c"; name: "x"; color: "#ffcc00"; x: 150; y: 30; width: 20; height: 20; batch: icons }
        IconBatch { id: icons; objectName: "batch"; anchors.fill: parent }
    }
    // Two lines alike in place and colours, neither drawing anything yet.
    ProgressLine { objectName: "line1"; y: 200; width: 320; height: 3 }
    ProgressLine { objectName: "line2"; y: 200; width: 320; height: 3 }
})");
  auto* item = qobject_cast<VideoFrameItem*>(h.get("video"));
  auto* batch = qobject_cast<IconBatch*>(h.get("batch"));
  ASSERT_TRUE(item && batch);
  if (!batch->drawing()) GTEST_SKIP() << "under a GPU renderer each icon draws itself";
  entity.player().play_video(clip_video());
  ASSERT_TRUE(h.run_until([&] { return entity.has_frame() && entity.frame_image().width() == 320; }, 30s));
  entity.togglePause();
  ASSERT_TRUE(h.run_until([&] { return entity.player().engine_text("pause") == "yes"; }, 30s));

  auto in_frames = [&] { return item->overlay_in_frames() && entity.frame_overlay() == item->overlay_in_frames()->id; };
  auto drawn_by_batch = [&] {
    item->set_overlay(nullptr);
    return h.settled_grab([&] { return entity.frame_overlay() == 0; });
  };
  auto drawn_into_picture = [&] {
    item->set_overlay(batch);
    h.process();
    return h.settled_grab(in_frames);
  };
  const std::pair<const char*, std::function<void()>> steps[] = {
      {"as loaded", [] {}},
      {"the ring hidden", [&] { h.get("ring")->setVisible(false); }},
      {"the group faded", [&] { h.get("group")->setOpacity(0.6); }},
      {"another colour and picture",
       [&] {
         h.get("c")->setProperty("color", QColor("#80ff00"));
         h.get("a")->setProperty("name", "skip-forward");
       }},
  };
  item->set_overlay(batch);
  for (const auto& [name, step] : steps) {
    SCOPED_TRACE(name);
    step();  // while the icons are in the picture: the engine draws the change
    const QImage changed = h.settled_grab(in_frames);
    const QImage expected = drawn_by_batch();
    EXPECT_EQ(changed, expected);
    EXPECT_EQ(drawn_into_picture(), expected);
  }
  h.screenshot("player-video-icons-in-picture");

  h.get("c")->setX(150.5);  // off the grid: the batch draws them all over the plain picture
  const QImage expected = drawn_by_batch();
  item->set_overlay(batch);
  h.process();
  EXPECT_EQ(item->overlay_in_frames(), nullptr);
  EXPECT_EQ(h.settled_grab([&] { return entity.frame_overlay() == 0; }), expected);

  // A line in the frames follows its own played width, also after one alike took its place.
  item->set_overlay(nullptr);
  auto* line1 = qobject_cast<ProgressLine*>(h.get("line1"));
  auto* line2 = qobject_cast<ProgressLine*>(h.get("line2"));
  for (ProgressLine* line : {line1, line2}) {
    item->set_progress(line);
    h.process();
    ASSERT_TRUE(item->overlay_in_frames());
    ASSERT_EQ(item->overlay_in_frames()->sprites.size(), 1u);  // the played part; the track is clear
    EXPECT_EQ(item->overlay_in_frames()->sprites[0].columns, line->played_columns());
  }
}

// Which shade the engine renders: the one every shown view asks for, none while they differ, and
// the one asked before the engine was made.
TEST(VideoItem, TheEngineRendersTheShadeEveryShownViewAsksFor) {
  test::UiHarness h;
  ScopedSettings settings;
  test::JoinedWorker worker;
  test::FakeEngineFactory engines;
  player::PlayerServices services = test::quiet_player_services(h.kit().executor(), worker, settings.holder());
  services.engine_factory = engines.factory();
  services.resolve_streams = clip_streams;
  PlayerEntity entity(std::move(services));
  int page = 0, mini = 0;
  entity.set_display_size(&mini, 400, 225, 1);
  entity.set_display_shade(&mini, 102);
  entity.player().play_video(clip_video());
  ASSERT_TRUE(h.run_until([&] { return entity.player().has_engine(); }));
  test::FakeEngine& engine = engines.last();
  EXPECT_EQ(engine.render_shade, 102);
  entity.set_display_size(&page, 1280, 720, 1);
  EXPECT_EQ(engine.render_shade, 0);
  entity.set_display_shade(&page, 102);
  EXPECT_EQ(engine.render_shade, 102);
  entity.set_display_shade(&page, 0);
  entity.set_display_size(&mini, 0, 0, 1);  // the mini player goes: its shade with it
  EXPECT_EQ(engine.render_shade, 0);
  entity.set_display_shade(&mini, 102);  // a view that does not show asks for nothing
  EXPECT_EQ(engine.render_shade, 0);
}

TEST(VideoItem, ThePreviewsFirstFrameAppearsForTheRestingCard) {
  test::UiHarness h;
  test::JoinedWorker worker;
  player::PreviewServices s;
  s.settings = &h.context().settings();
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
