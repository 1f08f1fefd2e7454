// The player view on screen with real libmpv playing ffmpeg-made clips: the frame fitted with its
// bands, the controls hiding after the delay and coming back on a move, the seek bar's chapters and
// a click on it, the settings menu changing speed and quality, hold for double speed, the loading
// spinner, the error panel, the statistics and annotations, the mini view and the
// picture-in-picture window. Screenshots go to <build>/screens/.
#include "core/Perf.h"
#include "settings/SettingsHolder.h"
#include "store/Store.h"
#include "ui/kit/IconBatch.h"
#include "ui/kit/PalObject.h"
#include "ui/player/PipWindow.h"
#include "ui/player/PlayerEntity.h"
#include "ui/player/PlayerSlot.h"
#include "ui/player/PlayerViewModel.h"
#include "ui/player/PointerMoves.h"
#include "ui/player/VideoFrameItem.h"

#include "FakeEngine.h"
#include "HeardProperties.h"
#include "Media.h"
#include "PerfCounting.h"
#include "QuietServices.h"
#include "TempDir.h"
#include "TestUpstream.h"
#include "UiHarness.h"
#include "settings/Settings.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QMetaProperty>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest/QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <set>

// The program's own engine plays the sound through SDL's audio output here, which keeps a few small
// blocks until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libSDL2\n"; }

namespace kelvarin::ui {
namespace {

using namespace std::chrono_literals;

struct Clip {
  std::string path;
  uint32_t width = 320, height = 240;
};

// A clip of another shape, made once.
const Clip& shaped_clip(const std::string& name, uint32_t w, uint32_t h) {
  static std::map<std::string, Clip> made;
  auto it = made.find(name);
  if (it != made.end()) return it->second;
  Clip c;
  c.path = (test::test_media().folder / (name + ".mp4")).string();
  c.width = w;
  c.height = h;
  test::run_ffmpeg({"-f", "lavfi", "-i", fmt::format("testsrc=size={}x{}:rate=25", w, h), "-t", "4", "-c:v", "libx264",
                    "-preset", "ultrafast", "-pix_fmt", "yuv420p", c.path});
  return made.emplace(name, c).first->second;
}

player::PlayerServices services_for(Executor& ui, Worker& worker, SettingsHolder& settings, Clip clip,
                                    std::shared_ptr<std::atomic<bool>> fail = nullptr) {
  player::PlayerServices s = test::quiet_player_services(ui, worker, settings);
  s.engine_factory = test::quiet_engine_factory();
  s.resolve_streams = [clip, fail](const std::string& id) -> Result<StreamSet> {
    if (fail && fail->load()) return Error("Sign in to confirm you're not a bot");
    StreamSet set = test::clip_streams(id, test::served_media_url(clip.path), clip.width, clip.height);
    set.caption_tracks = {CaptionTrack{"en", "English", "https://127.0.0.1:1/none.vtt", true}};
    return set;
  };
  s.annotations = [](std::string) {
    Annotation a;
    a.id = "note1";
    a.text = "An archived note";
    a.start_secs = 0;
    a.end_secs = 100;
    a.x = 80;
    a.y = 40;
    a.w = 18;
    a.w = 40;
    a.h = 14;
    a.bg_color = 0xFFFFCC;
    a.bg_alpha = 0.85f;
    a.fg_color = 0x202020;
    a.style = "speech";
    a.link = AnnotationLink{AnnotationLink::Kind::Seek, 2, ""};
    return std::vector<Annotation>{a};
  };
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

// Hears the change signals of a player view and of its parts.
test::HeardProperties heard_of(PlayerViewModel& view) {
  return test::HeardProperties({{&view, ""},
                                {view.controls(), "controls."},
                                {view.seek_bar(), "seekBar."},
                                {view.menu(), "menu."},
                                {view.panels(), "panels."}});
}

QQuickItem* find_item(QQuickItem* item, const QString& name) {
  if (!item) return nullptr;
  if (item->objectName() == name) return item;
  for (QQuickItem* child : item->childItems()) {
    if (QQuickItem* found = find_item(child, name)) return found;
  }
  return nullptr;
}

class PlayerViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.clock().advance(1h);
    h.use_store(*db);
    h.use_settings(settings.holder());
  }
  void TearDown() override {
    h.context().part<ui::PipWindows>().close();
    if (entity) {
      entity->player().stop();
      h.process();
    }
  }

  void start(Clip clip = {test::test_media().clip.string(), 320, 240}, const QString& qml = {}) {
    player::PlayerServices s = services_for(h.kit().executor(), worker, settings.holder(), clip, fail);
    if (program_sound_output) s.engine_factory = player::mpv_engine_factory();
    if (resolve) s.resolve_streams = resolve;
    entity = std::make_unique<PlayerEntity>(std::move(s));
    h.context().set_part<ui::PlayerEntity>(entity.get());
    root = h.load_qml(qml.isEmpty() ? QStringLiteral("import QtQuick\nimport Kelvarin\n"
                                                     "PlayerView { width: 640; height: 360 }")
                                    : qml);
    ASSERT_NE(root, nullptr);
    model = root->property("model").value<PlayerViewModel*>();
  }

  // The view over a fake engine, the clip asked for: once the engine has been sent its load.
  void start_over_fake_engine(test::FakeEngineFactory& engines, ManualWorker& loads, player::PlayerServices s) {
    s.engine_factory = engines.factory();
    s.resolve_streams = [](const std::string& id) -> Result<StreamSet> {
      return test::clip_streams(id, "http://127.0.0.1:1/clip.mp4", 320, 240);
    };
    entity = std::make_unique<PlayerEntity>(std::move(s));
    h.context().set_part<ui::PlayerEntity>(entity.get());
    root = h.load_qml(QStringLiteral("import QtQuick\nimport Kelvarin\nPlayerView { width: 640; height: 360 }"));
    ASSERT_NE(root, nullptr);
    model = root->property("model").value<PlayerViewModel*>();
    entity->player().play_video(clip_video(), 0.0);
    ASSERT_TRUE(h.run_until([&] {
      loads.run_pending();
      if (engines.made.empty()) return false;
      const auto& sent = engines.last().commands;
      return std::any_of(sent.begin(), sent.end(), [](const auto& c) { return c[0] == "loadfile"; });
    }));
  }

  void play_until_frame() {
    entity->player().play_video(clip_video(), 0.0);
    ASSERT_TRUE(h.run_until([&] { return entity->has_frame() && entity->duration() > 0 && !entity->loading(); }, 30s));
    QQuickItem* video = find_item(root, "player-video");
    ASSERT_NE(video, nullptr);
    ASSERT_TRUE(h.run_until([&] {
      h.grab();
      return video->property("hasFrame").toBool();
    }));
    // The load's own pause changes have reached the Player before a test changes it.
    ASSERT_TRUE(h.run_until([&] { return !entity->paused() && entity->position() > 0; }, 30s));
    entity->player().set_loop_video(true);
    h.process();
  }

  // Pauses or resumes, and waits until the engine reports it back.
  void set_paused(bool paused) {
    if (entity->paused() != paused) entity->player().toggle_pause();
    const char* want = paused ? "yes" : "no";
    ASSERT_TRUE(
        h.run_until([&] { return entity->player().engine_text("pause") == want && entity->paused() == paused; }));
    h.process();
  }

  bool shown(const char* name) {
    QQuickItem* item = h.find(name);
    return item && item->isVisible();
  }

  // Clicks the item once it is shown and laid out (a menu's rows take their places at the next frame).
  void click_shown(const char* name) {
    ASSERT_TRUE(h.run_until([&] { return shown(name); })) << name;
    h.grab();
    h.click(h.get(name));
  }

  test::UiHarness h;
  test::TempDir dir;
  ManualClock store_clock;
  std::unique_ptr<Store> db = std::move(Store::open(dir.path() / "kelvarin.db", store_clock).value());
  ScopedSettings settings;
  std::shared_ptr<std::atomic<bool>> fail = std::make_shared<std::atomic<bool>>(false);
  // The program's own engine, its sound going where the machine has an output (this one has none).
  bool program_sound_output = false;
  // Streams other than the clip's.
  std::function<Result<StreamSet>(const std::string&)> resolve;
  test::JoinedWorker worker;
  std::unique_ptr<PlayerEntity> entity;
  QQuickItem* root = nullptr;
  PlayerViewModel* model = nullptr;
};

TEST_F(PlayerViewTest, PlaysTheFrameAndHidesTheControlsUntilTheNextMove) {
  start();
  play_until_frame();
  EXPECT_EQ(root->objectName(), "player-main");
  set_paused(false);
  EXPECT_TRUE(shown("controls"));  // the first 3 s after the view was made
  QImage playing = h.screenshot("player-playing");
  // A 4:3 picture in a 16:9 view: black bands left and right, the picture between them.
  EXPECT_TRUE(is_black(playing.pixel(30, 100)));
  EXPECT_TRUE(is_black(playing.pixel(610, 100)));
  EXPECT_FALSE(is_black(playing.pixel(320, 100)));

  h.advance(3200ms);
  EXPECT_FALSE(shown("controls"));
  QTest::mouseMove(&h.window(), QPoint(320, 180));
  h.process();
  EXPECT_TRUE(shown("controls"));
  // Default delay 2500 ms: still up just before, gone about 100 ms after.
  h.advance(2400ms);
  EXPECT_TRUE(shown("controls"));
  h.advance(300ms);
  EXPECT_FALSE(shown("controls"));
  EXPECT_TRUE(model->cursor_hidden());  // over a playing player
  QTest::mouseMove(&h.window(), QPoint(321, 181));
  h.process();
  EXPECT_FALSE(model->cursor_hidden());

  // Paused: the controls stay whatever the deadline.
  h.click(h.get("click-layer"));
  EXPECT_TRUE(entity->paused());
  h.advance(10s);
  EXPECT_TRUE(shown("controls"));
  h.screenshot("player-paused-controls");
}

TEST_F(PlayerViewTest, ThePointerOnTheBarKeepsItShownAndItsButtonsNameThemselves) {
  // Regression: the bar hid under a pointer resting on one of its buttons, and the icon-only
  // buttons said nothing of what they do.
  start();
  play_until_frame();
  set_paused(false);
  const std::pair<const char*, const char*> buttons[] = {
      {"c-play", "Pause"},
      {"c-mute", "Mute"},
      {"c-cc", "Subtitles/CC"},
      {"c-shot", "Screenshot"},
      {"c-settings", "Settings"},
      {"c-mini", "Mini player"},
      {"c-pip", "Picture-in-picture"},
      {"c-theater", "Theater mode"},
      {"c-wfs", "Fill the window"},
      {"c-fs", "Fullscreen"},
  };
  for (const auto& [name, label] : buttons) {
    SCOPED_TRACE(name);
    QTest::mouseMove(&h.window(), QPoint(320, 100));
    h.process();
    ASSERT_TRUE(shown(name));
    test::expect_tool_tip(h, h.get(name), label);
    h.advance(10s);
    EXPECT_TRUE(shown("controls"));
    EXPECT_FALSE(model->cursor_hidden());
  }
  h.screenshot("player-button-tooltip");

  // Off the bar, over the picture, the bar hides after the delay as ever.
  QTest::mouseMove(&h.window(), QPoint(320, 100));
  h.process();
  h.advance(3s);
  EXPECT_FALSE(shown("controls"));
  EXPECT_TRUE(model->cursor_hidden());
}

// Turns audio only on or off as the setting and the Player's own keys do.
void set_audio_only(ScopedSettings& settings, PlayerEntity& entity, bool on) {
  EXPECT_TRUE(settings.holder().update([on](Settings& s) { s.audio_only = on; }));
  entity.player().apply_settings();
}

// Regression: on a machine without a sound device, audio only ended the video with a playback
// error (nothing was left to play), and the picture came back under that error's panel.
TEST_F(PlayerViewTest, AudioOnlyGoesOnWithoutASoundDeviceAndThePictureComesBack) {
  program_sound_output = true;
  start();
  play_until_frame();
  set_paused(false);
  set_audio_only(settings, *entity, true);
  double from = entity->position();
  ASSERT_TRUE(h.run_until(
      [&] { return entity->player().error() || (!entity->loading() && entity->position() > from + 0.5); }, 30s));
  EXPECT_FALSE(entity->player().error()) << *entity->player().error();
  EXPECT_FALSE(shown("player-error"));
  EXPECT_EQ(entity->player().engine_text("vid"), "no");
  h.screenshot("player-audio-only-no-sound-device");

  set_audio_only(settings, *entity, false);
  from = entity->position();
  ASSERT_TRUE(
      h.run_until([&] { return entity->has_frame() && !entity->loading() && entity->position() > from + 0.5; }, 30s))
      << entity->player().error().value_or("");
  EXPECT_FALSE(shown("player-error"));
}

// Regression: a load that failed left its panel over the picture when the next load played.
TEST_F(PlayerViewTest, TheErrorPanelGoesWhenPlaybackGoesOnAfterAFailedLoad) {
  // The picture and the sound apart; the sound's origin fails while `broken` is set.
  auto broken = std::make_shared<std::atomic<bool>>(false);
  const std::string sound = [] {
    std::ifstream in(test::test_media().audio_only, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  test::TestUpstream origin([broken, sound](const test::UpstreamRequest& r) {
    if (broken->load()) return test::TestUpstream::status_only(404, "Not Found");
    return test::TestUpstream::serve_bytes(r, sound, "audio/mp4");
  });
  resolve = [video = test::served_media_url(test::test_media().video_240),
             audio = origin.origin() + "/a.m4a"](const std::string& id) -> Result<StreamSet> {
    StreamSet set = test::clip_streams(id, video, 320, 240);
    set.muxed_formats.clear();
    set.video_formats[0].mime_type = "video/mp4";
    set.video_formats[0].codecs = "avc1.64000d";
    StreamFormat a;
    a.url = audio;
    a.mime_type = "audio/mp4";
    a.codecs = "mp4a.40.2";
    a.bitrate = 128000;
    a.is_audio = true;
    set.audio_formats = {a};
    return set;
  };
  start();
  play_until_frame();
  set_paused(false);

  // Audio only while the sound cannot be fetched: the load fails and says so.
  broken->store(true);
  set_audio_only(settings, *entity, true);
  ASSERT_TRUE(h.run_until([&] { return entity->player().error().has_value(); }, 30s));
  ASSERT_TRUE(h.run_until([&] { return shown("player-error"); }));
  h.screenshot("player-failed-load");

  // The picture and the sound again: once it plays, the panel is gone.
  broken->store(false);
  set_audio_only(settings, *entity, false);
  const double from = entity->position();
  ASSERT_TRUE(h.run_until([&] { return entity->has_frame() && entity->position() > from + 0.5; }, 30s));
  EXPECT_FALSE(entity->player().error()) << *entity->player().error();
  EXPECT_TRUE(h.run_until([&] { return !shown("player-error"); }));
  h.screenshot("player-after-failed-load");
}

TEST_F(PlayerViewTest, SeekBarShowsTwoChaptersAndSeeksOnAClick) {
  start();
  play_until_frame();
  entity->player().set_chapters({{"One", {}, 0}, {"Two", {}, 3}}, {});
  set_paused(true);
  QQuickItem* bar = h.get("seekbar");
  int segments = 0;
  for (QQuickItem* child : bar->childItems()) segments += child->objectName() == "seek-segment";
  EXPECT_EQ(segments, 2);
  // Hovering the bar shows the preview with the chapter and time under the pointer.
  QPointF at = bar->mapToScene(QPointF(bar->width() * 0.75, bar->height() / 2));
  QTest::mouseMove(&h.window(), at.toPoint());
  h.process();
  EXPECT_TRUE(shown("seek-preview"));
  EXPECT_TRUE(shown("seek-knob"));
  h.screenshot("player-seek-hover");
  QTest::mouseClick(&h.window(), Qt::LeftButton, {}, at.toPoint());
  h.process();
  EXPECT_NEAR(entity->position(), 0.75 * entity->duration(), 0.15);
  EXPECT_TRUE(entity->paused());  // a click on the bar is not a click on the video
}

TEST_F(PlayerViewTest, DragsOfTheSeekBarAndTheVolumeSlider) {
  start();
  play_until_frame();
  set_paused(true);
  QQuickItem* bar = h.get("seekbar");
  QPoint on_bar = bar->mapToScene(QPointF(bar->width() * 0.2, bar->height() / 2)).toPoint();
  QTest::mouseMove(&h.window(), on_bar);
  QTest::mousePress(&h.window(), Qt::LeftButton, {}, on_bar);
  h.process();
  EXPECT_TRUE(shown("seek-knob"));
  // Dragged past the right end and released outside the player: the last tenth of a second.
  QTest::mouseMove(&h.window(), QPoint(639, on_bar.y()));
  h.process();
  QTest::mouseRelease(&h.window(), Qt::LeftButton, {}, QPoint(639, on_bar.y()));
  h.process();
  // The engine may already have reported the frame the seek landed on (one every 0.04 s).
  EXPECT_NEAR(entity->position(), entity->duration() - 0.1, 0.041);
  EXPECT_TRUE(entity->paused());
  EXPECT_FALSE(model->gestures().scrub);

  // The volume slider: past its ends gives 0 and 100; raising it unmutes.
  entity->player().toggle_mute();
  ASSERT_TRUE(entity->muted());
  QQuickItem* slider = h.get("vol-slider");
  QPoint mid = slider->mapToScene(QPointF(slider->width() / 2, slider->height() / 2)).toPoint();
  QTest::mousePress(&h.window(), Qt::LeftButton, {}, mid);
  h.process();
  EXPECT_NEAR(entity->volume(), 50, 3);
  EXPECT_FALSE(entity->muted());
  QTest::mouseMove(&h.window(), QPoint(mid.x() + 400, mid.y()));
  h.process();
  EXPECT_DOUBLE_EQ(entity->volume(), 100);
  QTest::mouseMove(&h.window(), QPoint(0, mid.y()));
  h.process();
  EXPECT_DOUBLE_EQ(entity->volume(), 0);
  QTest::mouseRelease(&h.window(), Qt::LeftButton, {}, QPoint(0, mid.y()));
  h.process();
  EXPECT_FALSE(model->gestures().volume_drag);
  EXPECT_DOUBLE_EQ(current_settings()->volume, 0);
  EXPECT_TRUE(entity->paused());  // neither drag toggled pause

  // Captions off: the captions button opens the menu on its Subtitles/CC page.
  click_shown("c-cc");
  EXPECT_EQ(model->menu_page(), 3);
  EXPECT_TRUE(h.run_until([&] { return shown("cap-off"); }));
}

TEST_F(PlayerViewTest, SettingsMenuChangesSpeedAndQuality) {
  start({test::test_media().clip.string(), 320, 240},
        "import QtQuick\nimport Kelvarin\nPlayerView { width: 960; height: 540 }");
  play_until_frame();
  set_paused(true);
  click_shown("c-settings");
  ASSERT_TRUE(h.run_until([&] { return shown("player-menu") && shown("m-q"); }));
  EXPECT_FALSE(shown("m-a"));  // one audio track
  h.screenshot("player-menu-main");

  click_shown("m-s");
  ASSERT_TRUE(h.run_until([&] { return shown("s-1.5"); }));
  h.screenshot("player-menu-speed");
  h.wheel(h.get("player-menu"), -1200);  // the step row lies below the presets
  click_shown("s-inc");
  EXPECT_DOUBLE_EQ(entity->speed(), 1.05);
  EXPECT_TRUE(shown("player-menu"));  // the steps keep it open
  click_shown("s-1.5");
  EXPECT_DOUBLE_EQ(entity->speed(), 1.5);
  EXPECT_TRUE(h.run_until([&] { return !shown("player-menu"); }));

  h.advance(1s);
  click_shown("c-settings");
  click_shown("m-q");
  ASSERT_TRUE(h.run_until([&] { return shown("q-240"); }));
  h.screenshot("player-menu-quality");
  click_shown("q-240");
  EXPECT_EQ(entity->max_height(), 240);
  EXPECT_TRUE(h.run_until([&] { return !shown("player-menu"); }));
  // The quality change reloads the file: the rest goes on once the engine has it, however long that
  // takes on a busy machine, not while the reload may still be on its way.
  ASSERT_TRUE(h.run_until([&] { return !entity->loading() && entity->player().engine_text("pause") == "yes"; }, 30s));
  EXPECT_TRUE(entity->paused());

  // A click on the video with the menu open only closes it.
  h.advance(1s);
  click_shown("c-settings");
  click_shown("m-c");
  ASSERT_TRUE(h.run_until([&] { return shown("cap-0"); }));
  h.screenshot("player-menu-captions");
  h.click_at(h.get("click-layer"), QPointF(100, 100));
  EXPECT_TRUE(h.run_until([&] { return !shown("player-menu"); }));
  EXPECT_TRUE(entity->paused());
  // And the gear while it is open closes it too.
  h.advance(1s);
  click_shown("c-settings");
  ASSERT_TRUE(h.run_until([&] { return shown("player-menu"); }));
  click_shown("c-settings");
  EXPECT_TRUE(h.run_until([&] { return !shown("player-menu"); }));
}

// The settings menu at three player sizes, in English and in German: it shows whole rows only (at a
// tall player its last row was cut in half), every label that has room is whole, no label stays
// English in German, and Escape closes a sub-page, then the menu.
TEST_F(PlayerViewTest, TheSettingsMenuShowsWholeRowsAndWholeLabelsAndEscapeClosesIt) {
  start({test::test_media().clip.string(), 320, 240},
        "import QtQuick\nimport Kelvarin\nPlayerView { width: 640; height: 360 }");
  play_until_frame();
  set_paused(true);
  const char* rows[] = {"m-q", "m-s", "m-c", "m-ao", "m-amb", "m-l", "m-stats", "m-shot", "m-ext"};
  for (AppLanguage language : {AppLanguage::En, AppLanguage::De}) {
    update_settings([&](Settings& x) { x.app_language = language; });
    h.kit().set_language(current_language());
    for (int width : {480, 960, 1600}) {
      const int height = width * 9 / 16;
      SCOPED_TRACE(fmt::format("{} px, {}", width, language == AppLanguage::De ? "de" : "en"));
      root->setSize(QSizeF(width, height));
      h.window().resize(width, height);
      h.advance(1s);
      click_shown("c-settings");
      ASSERT_TRUE(h.run_until([&] { return shown("player-menu") && shown("m-q"); }));
      h.grab();
      QQuickItem* list = h.get("player-menu-list");  // the panel within its padding, clipped when it scrolls
      const QRectF seen = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
      for (const char* name : rows) {
        QQuickItem* row = h.get(name);
        const QRectF r = row->mapRectToScene(QRectF(0, 0, row->width(), row->height()));
        // Whole or not at all within what shows of the list.
        EXPECT_TRUE(seen.contains(r) || !seen.intersects(r))
            << name << " at " << r.top() << ".." << r.bottom() << " in " << seen.top() << ".." << seen.bottom();
        for (QQuickItem* child : row->childItems()) {
          if (!child->property("elide").isValid()) continue;
          const QString label = child->property("text").toString();
          if (language == AppLanguage::De) {
            EXPECT_NE(label.toStdString(), "Open in external player");
          }
          EXPECT_FALSE(child->property("truncated").toBool()) << label.toStdString();
        }
      }
      h.screenshot(fmt::format("player-menu-{}-{}", language == AppLanguage::De ? "de" : "en", width));

      click_shown("m-s");
      ASSERT_TRUE(h.run_until([&] { return shown("s-1.5"); }));
      // Keys reach the window the user works in (on an X server: once it is the active one, which
      // under load can take the X server longer than a moment).
      h.window().requestActivate();
      ASSERT_TRUE(h.run_until([&] { return h.window().isActive(); }, 60s));
      QTest::keyClick(&h.window(), Qt::Key_Escape);
      ASSERT_TRUE(h.run_until([&] { return shown("m-q"); }));
      EXPECT_EQ(model->menu_page(), 0);
      QTest::keyClick(&h.window(), Qt::Key_Escape);
      EXPECT_TRUE(h.run_until([&] { return !shown("player-menu"); }));
      EXPECT_EQ(model->menu_page(), 255);
    }
  }
  update_settings([](Settings& x) { x.app_language = AppLanguage::En; });
  h.kit().set_language(current_language());
}

// Regression: at about 900 px the chapter's name ran on under the "Jump ahead" button.
TEST_F(PlayerViewTest, TheChapterNameEndsBeforeTheButtonsOnTheRightAtEveryWidth) {
  start();
  play_until_frame();
  const std::string title = "A chapter with a rather long name that goes on and on";
  // A heat-map peak well ahead of the position gives the bar its "Jump ahead" button.
  entity->player().set_chapters({{title, {}, 0}, {"Two", {}, 3}}, {{20, 5, 0.4f}, {40, 5, 1.0f}, {60, 5, 0.2f}});
  set_paused(true);  // the controls stay
  // Below 760 px of bar the buttons are compact; from 900 px the jump button has its label.
  for (int width : {640, 900, 940, 1280}) {
    SCOPED_TRACE(width);
    root->setSize(QSizeF(width, width * 9 / 16));
    h.window().resize(width, width * 9 / 16);
    ASSERT_TRUE(h.run_until([&] {
      h.grab();
      return shown("c-chapter") && shown("c-jump") &&
             model->controls()->bar().value("jumpLabel").toBool() == (h.get("seekbar")->width() >= 900);
    }));
    QQuickItem* name = h.get("c-chapter-title");
    QQuickItem* jump = h.get("c-jump");
    EXPECT_EQ(name->property("text").toString().toStdString(), title);
    const double name_right = name->mapToScene(QPointF(name->width(), 0)).x();
    EXPECT_LT(name_right, jump->mapToScene(QPointF(0, 0)).x());
    EXPECT_GT(name->width(), 0);
    // Cut where the room ends, else at its own limit of 260 px.
    EXPECT_TRUE(name->property("truncated").toBool());
    if (width == 1280) {
      EXPECT_DOUBLE_EQ(name->width(), 260);
    }
    h.screenshot("player-chapter-" + std::to_string(width));
  }
}

// Below 900 px of bar the jump button is its icon alone: its label shows in the standard tooltip.
TEST_F(PlayerViewTest, TheJumpButtonNamesItselfInATooltip) {
  start();
  play_until_frame();
  entity->player().set_chapters({}, {{20, 5, 0.4f}, {40, 5, 1.0f}});
  set_paused(true);
  root->setSize(QSizeF(640, 360));
  h.window().resize(640, 360);
  ASSERT_TRUE(h.run_until([&] {
    h.grab();
    return shown("c-jump") && !model->controls()->bar().value("jumpLabel").toBool();
  }));
  test::expect_tool_tip(h, h.get("c-jump"), "Jump ahead");
  h.screenshot("player-jump-tooltip");
}

TEST_F(PlayerViewTest, HoldForDoubleSpeedRestoresTheSpeedWithoutPausing) {
  start();
  play_until_frame();
  set_paused(false);
  QPoint at(200, 120);
  QTest::mousePress(&h.window(), Qt::LeftButton, {}, at);
  h.process();
  h.advance(460ms);
  EXPECT_TRUE(shown("hold-badge"));
  ASSERT_TRUE(entity->player().speed_before_hold().has_value());
  h.screenshot("player-hold");
  QTest::mouseRelease(&h.window(), Qt::LeftButton, {}, at);
  h.process();
  EXPECT_FALSE(entity->player().speed_before_hold().has_value());
  EXPECT_FALSE(entity->paused());
  // A short press is an ordinary click.
  h.advance(1s);
  QTest::mousePress(&h.window(), Qt::LeftButton, {}, at);
  h.advance(200ms);
  QTest::mouseRelease(&h.window(), Qt::LeftButton, {}, at);
  h.advance(400ms);
  EXPECT_TRUE(entity->paused());
  EXPECT_FALSE(shown("hold-badge"));
}

TEST_F(PlayerViewTest, LoadingSpinnerAndErrorPanel) {
  start();
  entity->player().play_video(clip_video(), 0.0);
  h.process();
  ASSERT_TRUE(entity->loading());
  EXPECT_TRUE(shown("player-spinner"));
  h.screenshot("player-loading");
  ASSERT_TRUE(h.run_until([&] { return !entity->loading(); }, 30s));

  fail->store(true);
  entity->player().play_video(clip_video(), 0.0);
  ASSERT_TRUE(h.run_until([&] { return !entity->error_text().isEmpty(); }, 30s));
  h.process();
  EXPECT_TRUE(shown("player-error"));
  EXPECT_FALSE(shown("player-spinner"));
  EXPECT_TRUE(shown("retry"));
  EXPECT_TRUE(shown("playback-open-youtube"));
  auto* text = h.get("player-error-text");
  EXPECT_TRUE(text->property("text").toString().contains("blocked anonymous playback"));
  // The two buttons side by side, centred under the centred message.
  h.grab();
  const auto centre_x = [](QQuickItem* i) { return i->mapToScene(QPointF(i->width() / 2, 0)).x(); };
  QQuickItem* retry = h.get("retry");
  QQuickItem* open = h.get("playback-open-youtube");
  EXPECT_DOUBLE_EQ(retry->mapToScene(QPointF(0, 0)).y(), open->mapToScene(QPointF(0, 0)).y());
  EXPECT_LT(retry->mapToScene(QPointF(retry->width(), 0)).x(), open->mapToScene(QPointF(0, 0)).x());
  EXPECT_NEAR((retry->mapToScene(QPointF(0, 0)).x() + open->mapToScene(QPointF(open->width(), 0)).x()) / 2,
              centre_x(text), 1.0);
  h.screenshot("player-error");
}

TEST_F(PlayerViewTest, StatisticsAndAnnotationsFromThePlayer) {
  start();
  play_until_frame();
  set_paused(true);
  ASSERT_TRUE(h.run_until([&] { return entity->player().annotations() && !entity->player().annotations()->empty(); }));
  entity->player().set_show_stats(true);
  h.process();
  ASSERT_TRUE(shown("stats"));
  EXPECT_TRUE(model->stats_task_running());
  QVariantList rows = model->panels()->stats_rows();
  QStringList labels;
  QString resolution;
  for (const auto& r : rows) {
    labels << r.toMap()["label"].toString();
    if (labels.back() == "Resolution") resolution = r.toMap()["value"].toString();
  }
  EXPECT_TRUE(labels.contains("Video ID"));
  EXPECT_TRUE(labels.contains("Frames"));
  EXPECT_TRUE(labels.contains("Position"));
  EXPECT_EQ(resolution, "320x240@25");
  ASSERT_TRUE(h.run_until([&] { return shown("annotation0"); }));
  h.advance(400ms);  // the fade-in
  h.screenshot("player-stats-annotations");

  // A click on the annotation seeks to its moment.
  h.click(h.get("annotation0"));
  EXPECT_NEAR(entity->position(), 2, 0.01);
  // The close button hides the panel and the refresh ends within a second.
  h.click(h.get("stats-close"));
  EXPECT_FALSE(shown("stats"));
  h.advance(1100ms);
  EXPECT_FALSE(model->stats_task_running());

  // Turned into a mini player, which shows neither, the view drops the annotations at once.
  model->set_mini(true);
  h.process();
  EXPECT_FALSE(model->panels()->annotations_shown());
  EXPECT_FALSE(shown("annotation0"));
}

TEST_F(PlayerViewTest, PortraitAndUltrawideAreLetterboxed) {
  for (auto [name, w, hgt] : {std::tuple{"portrait", 180u, 320u}, std::tuple{"ultrawide", 640u, 160u}}) {
    SCOPED_TRACE(name);
    const Clip& clip = shaped_clip(name, w, hgt);
    start(clip);
    play_until_frame();
    ASSERT_TRUE(h.run_until([&] { return entity->video_width() == w; }, 30s));
    set_paused(true);
    h.advance(5s);  // let the controls go
    set_paused(false);
    h.advance(4s);
    QImage shot = h.screenshot(std::string("player-") + name);
    if (w < hgt) {
      // 180x320 in 640x360: 202.5 px wide in the middle.
      EXPECT_TRUE(is_black(shot.pixel(60, 180)));
      EXPECT_TRUE(is_black(shot.pixel(580, 180)));
      EXPECT_FALSE(is_black(shot.pixel(320, 100)));
    } else {
      // 640x160 in 640x360: 160 px high in the middle.
      EXPECT_TRUE(is_black(shot.pixel(320, 40)));
      EXPECT_FALSE(is_black(shot.pixel(100, 150)));
      EXPECT_TRUE(is_black(shot.pixel(320, 330)) || shown("controls"));
    }
    entity->player().stop();
    h.process();
  }
}

TEST_F(PlayerViewTest, MiniViewAndPictureInPictureWindow) {
  start({test::test_media().clip.string(), 320, 240},
        "import QtQuick\nimport Kelvarin\nPlayerView { width: 400; height: 225; mini: true }");
  play_until_frame();
  set_paused(true);
  EXPECT_EQ(root->objectName(), "player-mini");
  // The page's parts are not made for the mini player at all: under a resting pointer Qt visits the
  // view's items again on every frame.
  for (const char* page_part : {"controls", "stats", "player-menu-wrap", "menu-outside"})
    EXPECT_EQ(h.find(page_part), nullptr) << page_part;
  EXPECT_TRUE(shown("mini-play"));
  EXPECT_TRUE(shown("mini-progress"));
  // The overlay's darkening is rendered into the paused picture, not drawn over it.
  EXPECT_EQ(model->property("pictureShade").toDouble(), 0.4);
  EXPECT_EQ(model->property("layerShade").toDouble(), 0.0);
  // The 300-pixel picture in a frame 304 wide, once the engine renders at the mini view's size (a
  // frame of the size before may still be the latest): its bars too are opaque black (the engine's
  // own words, whose fourth byte an RGB32 image does not show).
  ASSERT_TRUE(h.run_until([&] {
    const auto& frame = entity->player().frame();
    return entity->frame_shade() == 102 && frame && frame->width == 304u;
  })) << "no darkened frame 304 wide";
  const auto& frame = entity->player().frame();
  for (uint32_t y = 0; y < frame->height; ++y)
    for (uint32_t x = 0; x < frame->width; ++x)
      ASSERT_EQ(frame->pixels[size_t(y) * frame->width + x] >> 24, 0xFFu) << x << "," << y;
  EXPECT_EQ(frame->pixels[size_t(frame->height / 2) * frame->width + frame->width - 1], 0xFF000000u);
  h.screenshot("player-mini");
  // The corner buttons lie over the bars, not the picture: the batch draws the icons over it.
  EXPECT_EQ(qobject_cast<VideoFrameItem*>(h.get("player-video"))->overlay_in_frames(), nullptr);
  h.click(h.get("mini-play"));
  ASSERT_TRUE(h.run_until([&] { return entity->player().engine_text("pause") == "no" && !entity->paused(); }));

  h.context().part<ui::PipWindows>().open(h.engine(), *h.kit().toasts());
  QQuickWindow* pip = h.context().part<ui::PipWindows>().window();
  ASSERT_NE(pip, nullptr);
  EXPECT_TRUE(pip->property("pictureInPicture").toBool());
  EXPECT_EQ(pip->width(), 480);
  EXPECT_EQ(pip->height(), 270);
  h.context().part<ui::PipWindows>().open(h.engine(), *h.kit().toasts());  // a second press brings the same one forward
  EXPECT_EQ(h.context().part<ui::PipWindows>().window(), pip);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(pip));
  QQuickItem* pip_root = find_item(pip->contentItem(), "player-main");
  ASSERT_NE(pip_root, nullptr);
  EXPECT_EQ(find_item(pip_root, "mini-overlay"), nullptr);
  ASSERT_NE(find_item(pip_root, "c-fs"), nullptr);
  EXPECT_FALSE(find_item(pip_root, "c-fs")->isVisible());
  EXPECT_FALSE(find_item(pip_root, "c-pip")->isVisible());
  EXPECT_TRUE(find_item(pip_root, "c-settings")->isVisible());
  set_paused(true);
  QQuickItem* pip_video = find_item(pip_root, "player-video");
  ASSERT_TRUE(h.run_until([&] {
    test::grab_window(*pip);
    return pip_video->property("hasFrame").toBool();
  }));
  QImage shot = test::grab_window(*pip);
  shot.save(QString::fromStdString(test::UiHarness::screens_dir()) + "/player-pip.png");
  EXPECT_FALSE(is_black(shot.pixel(240, 100)));
  h.context().part<ui::PipWindows>().close();
  EXPECT_EQ(h.context().part<ui::PipWindows>().window(), nullptr);
}

// Regression: the view's nineteen properties shared one change signal, so every change of one woke
// the bindings of all. A playing video moves the seek bar and the time, and nothing else.
TEST_F(PlayerViewTest, APlayingVideoWakesTheSeekBarAndTheTimeAndNoOtherPart) {
  start();
  play_until_frame();
  QTest::mouseMove(&h.window(), QPoint(320, 180));
  h.process();
  ASSERT_TRUE(shown("controls"));
  test::HeardProperties heard = heard_of(*model);
  const double from = entity->position();
  ASSERT_TRUE(h.run_until([&] { return std::abs(entity->position() - from) > 1.2; }, 20s));
  // The bar's time.
  EXPECT_EQ(heard.take(), (std::set<std::string>{"seekBar.seek", "controls.bar"}));

  // The menu opened: its own signals (the menu holds the controls up).
  click_shown("c-settings");
  std::set<std::string> opened = heard.take();
  EXPECT_TRUE(opened.count("menu.page"));
  EXPECT_TRUE(opened.count("menu.content"));
  EXPECT_FALSE(opened.count("panels.statsRows"));
}

// Regression: the view's properties shared one change signal (and the statistics' and the
// annotations' shown flags their lists'), so one thing changing woke the bindings of all of them.
// Each change here reaches the view as it would from the engine or the pointer, and is heard from
// what it changes alone.
TEST_F(PlayerViewTest, OneChangeSignalsThePropertiesItChangesAndNoOthers) {
  test::FakeEngineFactory engines;
  ManualWorker loads;
  start_over_fake_engine(engines, loads, services_for(h.kit().executor(), loads, settings.holder(), {}));
  ASSERT_FALSE(HasFatalFailure());
  test::FakeEngine& engine = engines.last();
  auto send = [&](const char* name, player::MpvValue value) {
    engine.events->send(player::PropertyChange{name, std::move(value)});
    h.process();
  };
  engine.answer_last_load(1);
  engine.events->send(player::FileLoaded{1});
  send("duration", player::MpvValue(6.0));
  send("dwidth", player::MpvValue(320.0));
  send("dheight", player::MpvValue(240.0));
  send("pause", player::MpvValue(false));
  engine.put_frame(320, 240);
  engine.events->send(player::FrameReady{});
  ASSERT_TRUE(h.run_until([&] {
    loads.run_pending();
    return entity->has_frame() && !entity->loading() && model->panels()->annotations_shown();
  }));
  h.grab();
  // The pointer over the view, wherever the platform put the real one.
  model->hoverChanged(true);
  h.process();

  test::HeardProperties heard = heard_of(*model);
  struct Case {
    const char* what;
    std::function<void()> change;
    std::set<std::string> heard;
  };
  const std::vector<Case> cases = {
      {"paused", [&] { send("pause", player::MpvValue(true)); }, {"paused", "controls.bar"}},
      {"moved on", [&] { send("time-pos", player::MpvValue(2.5)); }, {"seekBar.seek", "controls.bar"}},
      {"muted", [&] { entity->player().toggle_mute(); }, {"controls.bar"}},
      {"waiting for the cache", [&] { send("paused-for-cache", player::MpvValue(true)); }, {"loadingShown"}},
      {"the cache filled", [&] { send("paused-for-cache", player::MpvValue(false)); }, {"loadingShown"}},
      {"left by the pointer", [&] { model->hoverChanged(false); }, {"hovered"}},
      {"entered by the pointer", [&] { model->hoverChanged(true); }, {"hovered"}},
      {"the menu opened", [&] { model->controls()->buttonClicked("c-settings"); }, {"menu.page", "menu.content"}},
      {"a menu page opened", [&] { model->menu()->rowClicked(0); }, {"menu.page", "menu.content"}},
      {"the menu closed",
       [&] {
         model->menu()->escape();
         model->menu()->escape();
       },
       {"menu.page", "menu.content"}},
      {"an annotation hovered", [&] { model->panels()->annotationHover(0, true); }, {"panels.annotations"}},
      {"the statistics asked for",
       [&] { entity->player().set_show_stats(true); },
       {"panels.statsShown", "panels.statsRows"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    heard.take();
    c.change();
    h.process();
    EXPECT_EQ(heard.take(), c.heard);
  }
}

// Regression: the hidden mini player's view refreshed on every change of the Player, beside the
// page's (two view renders per change), and a hidden view's frame item asked the window for a frame
// on every video frame.
TEST_F(PlayerViewTest, AHiddenViewReadsNothingAndAsksForNoFrames) {
  start({test::test_media().clip.string(), 320, 240},
        "import QtQuick\nimport Kelvarin\n"
        "Item {\n"
        "  width: 640; height: 360\n"
        "  property alias pageShown: page.visible\n"
        "  property alias miniShown: mini.visible\n"
        "  readonly property PlayerViewModel model: page.model\n"
        "  readonly property PlayerViewModel miniModel: miniView.model\n"
        "  PlayerView { id: page; anchors.fill: parent }\n"
        "  Item { id: mini; visible: false; PlayerView { id: miniView; width: 400; height: 225; mini: true } }\n"
        "}");
  play_until_frame();
  auto* mini = root->property("miniModel").value<PlayerViewModel*>();
  ASSERT_NE(mini, nullptr);
  test::HeardProperties mini_heard = heard_of(*mini);
  auto play_for = [&](double seconds) {
    const double from = entity->position();
    // The clip loops: a position behind the start has gone round once.
    return h.run_until([&] { return entity->position() > from + seconds || entity->position() < from - 0.5; }, 20s);
  };
  ASSERT_TRUE(play_for(1.0));
  EXPECT_TRUE(mini_heard.take().empty());

  // Shown again, it shows the Player as it is now.
  root->setProperty("miniShown", true);
  h.process();
  EXPECT_TRUE(mini_heard.take().count("seekBar.progress"));
  EXPECT_EQ(find_item(root, "player-mini")->isVisible(), true);

  // Neither shown: the window draws nothing while the video plays.
  root->setProperty("miniShown", false);
  root->setProperty("pageShown", false);
  h.grab();
  h.process();
  int frames = 0;
  QObject::connect(&h.window(), &QQuickWindow::frameSwapped, [&] { ++frames; });
  ASSERT_TRUE(play_for(1.0));
  EXPECT_LE(frames, 1);
  // The page's view, shown again, draws the newest frame.
  root->setProperty("pageShown", true);
  ASSERT_TRUE(h.run_until([&] { return frames > 1; }));
}

// Regression: the seek bar, the volume slider and the chapter label took no part in the Tab order:
// the keyboard could not reach them, no ring showed where it was, and the arrows moved nothing.
TEST_F(PlayerViewTest, TheKeyboardReachesTheSeekBarTheVolumeAndTheChapterAndWorksThem) {
  update_settings([](Settings& s) { s.seek_step = 2; });
  start();
  play_until_frame();
  entity->player().set_chapters({{"One", {}, 0}, {"Two", {}, 3}}, {});
  set_paused(true);
  entity->player().seek(1);
  ASSERT_TRUE(h.run_until([&] { return std::abs(entity->position() - 1) < 0.05; }));
  h.process();
  QQuickWindow& w = h.window();
  // The control holding the focus: its key focus item's own name, else the control's.
  auto focused = [&]() -> QString {
    QQuickItem* f = w.activeFocusItem();
    if (f && f->objectName().isEmpty()) f = f->parentItem();
    return f ? f->objectName() : QString();
  };
  auto press = [&](Qt::Key key) {
    QTest::keyClick(&w, key);
    h.process();
    return focused();
  };

  // In reading order: the seek bar, then the row's buttons and slider up to the chapter.
  h.get("seek-focus")->forceActiveFocus(Qt::TabFocusReason);
  std::vector<QString> order{focused()};
  for (int i = 0; i < 4; ++i) order.push_back(press(Qt::Key_Tab));
  EXPECT_EQ(order, (std::vector<QString>{"seek-focus", "c-play", "c-mute", "vol-focus", "c-chapter"}));
  for (int i = 0; i < 4; ++i) press(Qt::Key_Backtab);
  ASSERT_EQ(focused(), "seek-focus");
  const auto rings = test::shown_focus_rings(root);
  ASSERT_EQ(rings.size(), 1u);
  EXPECT_EQ(rings[0]->parentItem(), h.get("seek-focus"));
  EXPECT_EQ(rings[0]->property("border").value<QObject*>()->property("color").value<QColor>(), h.kit().pal()->accent());
  h.screenshot("player-seek-focus");

  // The seek bar: the arrows step by the setting's seconds, Space plays and pauses.
  // The engine may still report the place of the step before for a moment: wait for each one.
  auto reaches = [&](double place) { return h.run_until([&] { return std::abs(entity->position() - place) < 0.05; }); };
  press(Qt::Key_Right);
  EXPECT_TRUE(reaches(3)) << entity->position();
  press(Qt::Key_Left);
  EXPECT_TRUE(reaches(1)) << entity->position();
  press(Qt::Key_Space);
  ASSERT_TRUE(h.run_until([&] { return !entity->paused(); }));
  // Held by the keyboard, the bar stays while the video plays; it hides once the focus leaves.
  h.advance(10s);
  EXPECT_TRUE(shown("controls"));
  root->forceActiveFocus();
  h.process();
  h.advance(3s);
  EXPECT_FALSE(shown("controls"));
  set_paused(true);

  // The volume: Left and Down lower it by 5, Right and Up raise it, Space mutes and unmutes.
  const double volume = entity->volume();
  h.get("vol-focus")->forceActiveFocus(Qt::TabFocusReason);
  press(Qt::Key_Down);
  EXPECT_DOUBLE_EQ(entity->volume(), volume - 5);
  press(Qt::Key_Left);
  EXPECT_DOUBLE_EQ(entity->volume(), volume - 10);
  press(Qt::Key_Up);
  press(Qt::Key_Right);
  EXPECT_DOUBLE_EQ(entity->volume(), volume);
  EXPECT_DOUBLE_EQ(current_settings()->volume, std::min(volume, 100.0));
  const bool muted = entity->muted();
  press(Qt::Key_Space);
  EXPECT_TRUE(h.run_until([&] { return entity->muted() != muted; }));

  // The chapter label: Enter opens the page's chapters panel, Space closes it.
  ASSERT_FALSE(h.watch_session().chapters_panel_open());
  for (int i = 0; i < 4 && focused() != "c-chapter"; ++i) press(Qt::Key_Tab);
  ASSERT_EQ(focused(), "c-chapter");
  press(Qt::Key_Return);
  EXPECT_TRUE(h.watch_session().chapters_panel_open());
  press(Qt::Key_Space);
  EXPECT_FALSE(h.watch_session().chapters_panel_open());
  EXPECT_TRUE(entity->paused());  // none of these keys reached the video
}

// Regression: a pointer resting over the playing mini player ran the view's pointer handler in QML
// on every frame (Qt repeats the hover whenever anything in the window changed), the largest part
// of the mini player's interface time per frame. The view hears real moves only.
TEST_F(PlayerViewTest, APointerAtRestOverAPlayingViewIsNotHeardAgainOnEveryFrame) {
  start({test::test_media().clip.string(), 320, 240},
        "import QtQuick\nimport Kelvarin\nPlayerView { width: 400; height: 225; mini: true }");
  play_until_frame();
  PointerMoves* moves = nullptr;
  for (QQuickItem* child : root->childItems())
    if (auto* m = qobject_cast<PointerMoves*>(child)) moves = m;
  ASSERT_NE(moves, nullptr);
  std::vector<QPointF> heard;
  QObject listening;  // the connections end with the test
  QObject::connect(moves, &PointerMoves::moved, &listening, [&](qreal x, qreal y, bool) { heard.emplace_back(x, y); });

  QTest::mouseMove(&h.window(), QPoint(200, 100));
  h.process();
  EXPECT_TRUE(model->hovered());
  EXPECT_TRUE(shown("mini-play"));  // the move that brought the pointer in shows the overlay
  QTest::mouseMove(&h.window(), QPoint(210, 110));
  h.process();
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.back(), QPointF(210, 110));
  const size_t moved = heard.size();

  // At rest while frames are drawn: nothing more.
  int frames = 0;
  QObject::connect(&h.window(), &QQuickWindow::frameSwapped, &listening, [&] { ++frames; });
  ASSERT_TRUE(h.run_until([&] {
    h.grab();
    return frames >= 10;
  }));
  EXPECT_EQ(heard.size(), moved);

  // Away from the view: not heard, and the overlay goes with the hover.
  QTest::mouseMove(&h.window(), QPoint(-20, -20));
  h.process();
  EXPECT_FALSE(model->hovered());
  EXPECT_EQ(heard.size(), moved);
}

// The mini player's overlay hears the pointer's real moves (no hover handlers, which Qt runs again on
// every frame of a playing video): the round buttons' hover ring and the pointer's shape follow them,
// a drag that leaves the view keeps it hovered until the release, as Qt's own hover does, and the
// progress line shows the played part in whole pixels.
TEST_F(PlayerViewTest, TheMiniOverlayFollowsThePointersMovesAndADragKeepsItsHover) {
  start({test::test_media().clip.string(), 320, 240},
        "import QtQuick\nimport Kelvarin\nPlayerView { width: 400; height: 225; mini: true }");
  play_until_frame();
  QQuickItem* close = h.get("mini-close");
  auto ringed = [&] { return close->childItems().front()->isVisible(); };  // the round button's hover ring
  const QPoint picture(200, 160);
  const QPoint on_close = close->mapToScene(QPointF(close->width() / 2, close->height() / 2)).toPoint();
  struct Step {
    QPoint at;
    bool ring;
    Qt::CursorShape cursor;
  } steps[] = {
      {picture, false, Qt::ArrowCursor}, {on_close, true, Qt::PointingHandCursor}, {picture, false, Qt::ArrowCursor}};
  for (const Step& step : steps) {
    QTest::mouseMove(&h.window(), step.at);
    h.process();
    EXPECT_TRUE(model->hovered()) << step.at.x();
    EXPECT_TRUE(shown("mini-close"));
    EXPECT_EQ(ringed(), step.ring) << step.at.x();
    EXPECT_EQ(h.window().cursor().shape(), step.cursor) << step.at.x();
  }

  // Held while it leaves the view: still hovered; released outside: not.
  QTest::mousePress(&h.window(), Qt::LeftButton, {}, picture);
  QTest::mouseMove(&h.window(), QPoint(-20, -20));
  h.process();
  EXPECT_TRUE(model->hovered());
  QTest::mouseRelease(&h.window(), Qt::LeftButton, {}, QPoint(-20, -20));
  h.process();
  EXPECT_FALSE(model->hovered());

  set_paused(true);
  QQuickItem* line = h.get("mini-progress");
  const qreal played = line->property("played").toReal();
  EXPECT_EQ(played, std::round(played));
  EXPECT_NEAR(played, model->seek_bar()->progress() * line->width(), 1.0);
}

// Where the picture is all the mini overlay covers, its icons and the hovered button's ring are drawn
// into the frames (the engine's own pixels), and follow the pointer there.
TEST_F(PlayerViewTest, TheMiniOverlaysIconsAreDrawnIntoThePictureItCovers) {
  start({test::test_media().clip.string(), 320, 240},
        "import QtQuick\nimport Kelvarin\nPlayerView { width: 320; height: 240; mini: true }");
  play_until_frame();
  set_paused(true);
  auto* video = qobject_cast<VideoFrameItem*>(h.get("player-video"));
  ASSERT_NE(video, nullptr);
  if (!qobject_cast<IconBatch*>(h.get("mini-icons"))->drawing())
    GTEST_SKIP() << "under a GPU renderer each icon draws itself";
  QQuickItem* close = h.get("mini-close");
  const QPoint on_close = close->mapToScene(QPointF(close->width() / 2, close->height() / 2)).toPoint();
  // The ring's edge, inside the button beside its icon.
  const QPoint ring = close->mapToScene(QPointF(3, close->height() / 2)).toPoint();
  auto in_frames = [&] {
    const auto overlay = video->overlay_in_frames();
    return overlay && entity->frame_overlay() == overlay->id;
  };
  auto frame_pixel = [&](QPoint at) {
    const auto& frame = entity->player().frame();
    return frame->pixels[size_t(at.y()) * frame->width + size_t(at.x())];
  };
  QTest::mouseMove(&h.window(), QPoint(160, 200));
  ASSERT_TRUE(h.run_until(in_frames));
  const uint32_t plain = frame_pixel(ring);
  QTest::mouseMove(&h.window(), on_close);
  ASSERT_TRUE(h.run_until([&] { return in_frames() && frame_pixel(ring) != plain; }));
  h.screenshot("player-mini-icons-in-picture");
  QTest::mouseMove(&h.window(), QPoint(160, 200));  // off the button: its ring goes from the picture
  EXPECT_TRUE(h.run_until([&] { return in_frames() && frame_pixel(ring) == plain; }));

  // Half way, paused: the icons and the line drawn into the picture look exactly as they do drawn
  // over it by the batch and the line themselves. Both are grabbed over the picture the seek shows:
  // the player tells its position before the engine has that picture (under load a frame or more
  // later), so the frame is waited for (its picture differs where no sprite lies), and then the still
  // picture is rendered once more, so that the line's played part in it is where the line has it now.
  const std::shared_ptr<const player::VideoFrame> before_seek = entity->player().frame();
  auto moved_on = [&](const player::VideoFrame& frame) {
    if (frame.width != before_seek->width || frame.height != before_seek->height) return true;
    const auto overlay = video->overlay_in_frames();
    for (uint32_t y = 0; y < frame.height; ++y)
      for (uint32_t x = 0; x < frame.width; ++x) {
        const bool covered = std::any_of(overlay->sprites.begin(), overlay->sprites.end(), [&](const auto& s) {
          return int64_t(x) >= s.x && int64_t(x) < s.x + int64_t(s.width) && int64_t(y) >= s.y &&
                 int64_t(y) < s.y + int64_t(s.height);
        });
        const size_t at = size_t(y) * frame.width + x;
        if (!covered && frame.pixels[at] != before_seek->pixels[at]) return true;
      }
    return false;
  };
  entity->seek(3.0);
  QQuickItem* line = h.get("mini-progress");
  ASSERT_TRUE(h.run_until(
      [&] {
        const auto& frame = entity->player().frame();
        return line->property("played").toReal() == 160 && !entity->player().seeking() && in_frames() &&
               moved_on(*frame);
      },
      30s));
  const uint64_t seen = entity->player().frame()->serial;
  entity->player().redraw_if_still();
  ASSERT_TRUE(h.run_until([&] { return in_frames() && entity->player().frame()->serial > seen; }, 30s));
  const QImage in_picture = h.settled_grab(in_frames);
  ASSERT_EQ(video->overlay_in_frames()->sprites.size(), 7u);  // five icons and the line's two parts
  video->set_overlay(nullptr);
  video->set_progress(nullptr);
  EXPECT_EQ(h.settled_grab([&] { return entity->frame_overlay() == 0; }), in_picture);
}

// The page's player stayed blurry after the picture-in-picture window: every view told the one
// Player its size and the last one won, so the page kept the small window's render size until it was
// resized, and while the window was open the page showed its small frames.
TEST_F(PlayerViewTest, PictureInPictureLeavesThePagePlayerSharp) {
  const Clip& hd = shaped_clip("hd", 1280, 720);
  start(hd);
  play_until_frame();
  set_paused(true);
  auto frame_width = [&] {
    h.process();
    const auto frame = entity->player().frame();
    return frame ? frame->width : 0u;
  };
  ASSERT_TRUE(h.run_until([&] { return frame_width() == 640; })) << frame_width();

  h.context().part<ui::PipWindows>().open(h.engine(), *h.kit().toasts());
  QQuickWindow* pip = h.context().part<ui::PipWindows>().window();
  ASSERT_NE(pip, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(pip));
  // The small window draws the video; the page shows what plays where.
  ASSERT_TRUE(h.run_until([&] { return shown("pip-placeholder"); }));
  EXPECT_FALSE(shown("player-video"));
  EXPECT_FALSE(find_item(pip->contentItem(), "pip-placeholder")->isVisible());
  ASSERT_TRUE(h.run_until([&] { return frame_width() == 480; })) << frame_width();
  h.screenshot("player-pip-placeholder");

  // Closed: the page's own size again, without a resize.
  h.context().part<ui::PipWindows>().close();
  ASSERT_TRUE(h.run_until([&] { return shown("player-video") && !shown("pip-placeholder"); }));
  EXPECT_TRUE(h.run_until([&] { return frame_width() == 640; })) << frame_width();
}

// Regression: while the video played in picture-in-picture, the page's view refreshed on every frame
// for its stand-in (the thumbnail and a badge) beside the small window's view: two player renders a
// frame instead of one.
TEST_F(PlayerViewTest, ThePagesStandInForPictureInPictureRefreshesForWhatItShowsNotForEveryFrame) {
  test::FakeEngineFactory engines;
  ManualWorker loads;
  start_over_fake_engine(engines, loads, test::quiet_player_services(h.kit().executor(), loads, settings.holder()));
  ASSERT_FALSE(HasFatalFailure());
  engines.last().answer_last_load(1);
  engines.last().events->send(player::FileLoaded{1});
  engines.last().events->send(player::PropertyChange{"pause", player::MpvValue(false)});
  uint64_t serial = 0;
  auto play_frame = [&](double at) {
    engines.last().events->send(player::PropertyChange{"time-pos", player::MpvValue(at)});
    engines.last().put_frame(320, 240, 0xFF336699, ++serial);
    engines.last().events->send(player::FrameReady{});
    h.process();
  };
  play_frame(0.04);
  ASSERT_TRUE(h.run_until([&] { return entity->has_frame() && !entity->paused() && !entity->loading(); }))
      << entity->has_frame() << entity->paused() << entity->loading();

  h.context().part<ui::PipWindows>().open(h.engine(), *h.kit().toasts());
  QQuickWindow* pip = h.context().part<ui::PipWindows>().window();
  ASSERT_NE(pip, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(pip));
  ASSERT_TRUE(h.run_until([&] { return shown("pip-placeholder"); }));
  // The controls go after their delay, with the pointer away.
  QTest::mouseMove(&h.window(), QPoint(-10, -10));
  h.advance(10s);
  ASSERT_TRUE(h.run_until([&] { return !model->controls()->visible(); }));

  int notifies = 0;
  QObject listening;  // the connections end with the test
  QObject::connect(entity.get(), &PlayerEntity::changed, &listening, [&] { ++notifies; });
  const test::PerfCounting counting;
  constexpr int kFrames = 1500;
  for (int i = 1; i <= kFrames; ++i) play_frame(0.04 + i * 0.04);
  const uint64_t renders = perf_take_counters()[size_t(PerfCounter::PlayerRenders)];
  ASSERT_GE(notifies, kFrames);
  // The small window's view once per change of the Player at most; the page's stand-in not at all.
  EXPECT_LE(renders, uint64_t(notifies));
  EXPECT_GE(renders, uint64_t(kFrames) / 2);  // the small window's view does draw them

  // What the stand-in shows still reaches it: paused, it shows the controls.
  engines.last().events->send(player::PropertyChange{"pause", player::MpvValue(true)});
  ASSERT_TRUE(h.run_until([&] { return model->controls()->visible(); }));
  EXPECT_TRUE(shown("pip-placeholder"));
  // Closed, the page's view shows the picture again.
  h.context().part<ui::PipWindows>().close();
  ASSERT_TRUE(h.run_until([&] { return shown("player-video") && !shown("pip-placeholder"); }));
}

TEST_F(PlayerViewTest, SlotPlacesThePagePlayerOverThePlaceholder) {
  start({test::test_media().clip.string(), 320, 240},
        "import QtQuick\nimport Kelvarin\nItem { width: 800; height: 500\n"
        "  Rectangle { objectName: \"page\"; x: 100; y: 60; width: 480; height: 270; color: \"black\"\n"
        "    PlayerSlotPlaceholder { anchors.fill: parent } }\n"
        "  PlayerSlotHost { objectName: \"host\"; anchors.fill: parent; shown: true } }");
  ASSERT_TRUE(h.run_until([&] { return h.context().part<ui::PlayerSlot>().placed(); }));
  auto* view = h.get("player-main");
  ASSERT_TRUE(h.run_until([&] { return view->isVisible(); }));
  EXPECT_EQ(view->mapToScene(QPointF(0, 0)), QPointF(100, 60));
  EXPECT_EQ(view->width(), 480);
  // Another page is shown: the old one's placeholder is gone, and the slot is cleared.
  h.get("page")->setVisible(false);
  h.context().part<ui::PlayerSlot>().clear();
  h.grab();                         // a frame, whose end would let a placeholder record its place
  EXPECT_FALSE(view->isVisible());  // until the new page lays its placeholder out again
  h.get("page")->setVisible(true);
  ASSERT_TRUE(h.run_until([&] { return view->isVisible(); }));
  EXPECT_EQ(view->mapToScene(QPointF(0, 0)), QPointF(100, 60));
  h.get("host")->setProperty("shown", false);
  h.context().part<ui::PlayerSlot>().place(100, 60, 480, 270);
  h.process();
  EXPECT_FALSE(view->isVisible());  // not on a route that places the player
}

}  // namespace
}  // namespace kelvarin::ui
