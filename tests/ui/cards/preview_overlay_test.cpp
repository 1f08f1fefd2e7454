// The hover preview drawn over the card it plays for: exactly at the thumbnail (and with it when
// the page scrolls), transparent before its first frame, without time and seek bar while the
// length is unknown, the remaining time, and a seek bar whose presses seek (at most half a second
// before the end) and never open the video. The preview runs over the player tests' fake engine.
#include "CardsFixture.h"
#include "FakeEngine.h"
#include "PlayerHarness.h"
#include "QuietServices.h"

#include "ui/cards/CardModels.h"
#include "ui/player/PreviewEntity.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelvarin::ui {
namespace {

using namespace std::chrono_literals;
using test_cards::CardsFixture;
using test_cards::video;

const char* kPage = R"(
import QtQuick
import Kelvarin
Rectangle {
    width: 1000; height: 640; color: Pal.bg
    CardGrid { anchors.fill: parent; list: cards; minCardWidth: 300; pageKey: "preview-scroll" }
    PreviewLayer { anchors.fill: parent }
})";

// The grid under a chip bar, as on Home.
const char* kUnderChips = R"(
import QtQuick
import Kelvarin
Rectangle {
    width: 1000; height: 640; color: Pal.bg
    Rectangle { objectName: "chip-bar"; width: parent.width; height: 60; color: "#ff00ff" }
    CardGrid { y: 60; width: parent.width; height: 580; list: cards; minCardWidth: 300; pageKey: "preview-clip" }
    PreviewLayer { anchors.fill: parent }
})";

// The test frame's colour 0x336699, within the rounding of the fade-in's last step.
bool is_frame_colour(const QColor& c) {
  return std::abs(c.red() - 0x33) <= 1 && std::abs(c.green() - 0x66) <= 1 && std::abs(c.blue() - 0x99) <= 1;
}

struct PreviewFixture : CardsFixture {
  explicit PreviewFixture(const char* page = kPage) {
    player::PreviewServices s;
    s.settings = &h.context().settings();
    s.ui = &h.kit().executor();
    s.worker = &worker;
    s.timer = &h.kit().scheduler();
    s.engine_factory = engines.factory();
    s.addresses = {[](const std::string& u, uint32_t, const std::optional<std::string>&) { return u; },
                   [](const std::string& u, std::optional<uint64_t>, const std::string&) { return u; }};
    s.resolve_streams = [](const std::string& id) -> Result<StreamSet> { return test::test_stream(id); };
    s.prefetch = [](const std::string&) {};
    s.main_player_playing = [] { return false; };
    s.release_engine = [](std::shared_ptr<player::Engine>) {};
    preview = std::make_unique<PreviewEntity>(std::move(s));
    h.context().set_part<ui::PreviewEntity>(preview.get());
    h.cards().set_preview(preview.get());
    std::vector<Item> items;
    for (int i = 0; i < 12; ++i) items.emplace_back(video("prevVideo" + std::to_string(10 + i), "A video"));
    list.set_items(std::move(items));
    // The pointer outside the window before the cards come: no card is hovered until a test says so,
    // wherever an earlier test in this process left it (a new window's items hear a hover at once).
    h.leave();
    root = h.load_qml(QString::fromUtf8(page));
    h.leave();
  }
  ~PreviewFixture() {
    h.load_qml("import QtQuick\nItem {}");
    h.cards().set_preview(nullptr);
    h.context().set_part<ui::PreviewEntity>(nullptr);
    preview.reset();
  }
  test::FakeEngine& engine() { return engines.last(); }
  // The pointer rests on a card (its hover handler's call; the window's own hover follows the
  // pointer of the last input, which these tests leave on the seek bar).
  void hover(const QString& card) {
    auto* model = qvariant_cast<VideoCardModel*>(h.get(card)->property("cardModel"));
    ASSERT_TRUE(model);
    model->hover(true);
    h.process();
  }
  void send(player::EngineEvent e) {
    engine().events->send(std::move(e));
    h.process();
  }
  // The card's thumbnail in window coordinates.
  QRectF thumbnail(const QString& card) {
    QQuickItem* c = h.get(card);
    if (!c) return {};
    for (QQuickItem* child : c->findChildren<QQuickItem*>())
      if (QString(child->metaObject()->className()).startsWith("VideoThumbnail"))
        return child->mapRectToScene(QRectF(0, 0, child->width(), child->height()));
    return {};
  }
  QRectF overlay() {
    QQuickItem* o = h.get("preview");
    return o->mapRectToScene(QRectF(0, 0, o->width(), o->height()));
  }
  // Renders frames until the overlay has followed the thumbnail.
  bool overlay_on(const QString& card) {
    const bool on = h.run_until([&] {
      h.grab();
      // Shown (its fade-in over) where the thumbnail is.
      return h.get("preview")->isVisible() && h.get("preview")->opacity() == 1 && overlay() == thumbnail(card);
    });
    if (!on)
      ADD_FAILURE() << "preview of " << preview->video_id().toStdString() << " visible "
                    << h.get("preview")->isVisible() << " at " << overlay().x() << "," << overlay().y() << " "
                    << overlay().width() << "x" << overlay().height() << ", thumbnail at " << thumbnail(card).x() << ","
                    << thumbnail(card).y() << " slot " << preview->slot_rect().x() << "," << preview->slot_rect().y()
                    << " " << preview->slot_visible();
    return on;
  }

  test::FakeEngineFactory engines;
  test::JoinedWorker worker;
  std::unique_ptr<PreviewEntity> preview;
  QQuickItem* root = nullptr;
};

// A card that became the preview's target was not told so, and the overlay stayed where the card
// previewed before it had been (or at the window's corner).
TEST(PreviewOverlay, SitsOnTheThumbnailShowsThePreviewSeeksAndFollowsTheCard) {
  PreviewFixture f;
  ASSERT_TRUE(f.root);
  QQuickItem* overlay = f.h.get("preview");
  EXPECT_FALSE(overlay->isVisible());  // nothing previewed

  const QString card = "vc-prevVideo14";
  f.hover(card);
  ASSERT_EQ(f.preview->video_id(), "prevVideo14");
  f.h.grab();
  ASSERT_TRUE(f.overlay_on(card));
  // Before the first frame it is transparent: the card's own thumbnail shows, no time, no seek bar.
  f.h.advance(650ms);
  ASSERT_TRUE(f.h.run_until([&] { return !f.engines.made.empty() && !f.engine().commands_named("loadfile").empty(); }));
  const QPointF middle = f.thumbnail(card).center();
  const QImage before = f.h.grab();
  EXPECT_EQ(before.pixelColor(middle.toPoint()), before.pixelColor(f.thumbnail("vc-prevVideo10").center().toPoint()));
  EXPECT_FALSE(f.h.get("preview-time")->isVisible());
  EXPECT_FALSE(f.h.get("preview-seek")->isVisible());

  // A frame of a stream whose length is not known yet: the picture without time and seek bar.
  f.engine().answer_last_load(1);
  f.send(player::PlaybackRestart{1});
  f.engine().doubles["time-pos"] = 0;
  f.engine().doubles["duration"] = 0;
  f.engine().put_frame(640, 360, 0xFF336699);
  f.send(player::FrameReady{});
  EXPECT_TRUE(f.h.run_until([&] { return is_frame_colour(f.h.grab().pixelColor(middle.toPoint())); }));
  EXPECT_FALSE(f.h.get("preview-time")->isVisible());
  EXPECT_FALSE(f.h.get("preview-seek")->isVisible());

  // Then 65 s of it: the remaining time and the seek bar.
  f.engine().doubles["duration"] = 65;
  f.engine().put_frame(640, 360, 0xFF336699, 2);
  f.send(player::FrameReady{});
  QQuickItem* time = f.h.get("preview-time");
  ASSERT_TRUE(f.h.run_until([&] { return time->isVisible(); }));
  EXPECT_EQ(time->childItems().at(0)->property("text").toString(), "1:05");
  EXPECT_TRUE(f.h.get("preview-seek")->isVisible());
  f.h.screenshot("preview-overlay");

  // The far right of the seek bar: half a second before the end, not the end; a quarter of the
  // thumbnail's width in: a quarter of the length. Neither opens the video.
  QQuickItem* seek = f.h.get("preview-seek");
  f.h.click_at(seek, QPointF(seek->width() - 1, seek->height() / 2));
  ASSERT_FALSE(f.engine().commands_named("seek").empty());
  EXPECT_EQ(f.engine().commands_named("seek").back(),
            (std::vector<std::string>{"seek", "64.50", "absolute+keyframes"}));
  EXPECT_DOUBLE_EQ(f.preview->position(), 64.5);
  EXPECT_EQ(time->childItems().at(0)->property("text").toString(), "0:00");
  f.h.click_at(seek, QPointF(seek->width() / 4, seek->height() / 2));
  EXPECT_NEAR(std::stod(f.engine().commands_named("seek").back()[1]), 65.0 / 4, 0.5);
  EXPECT_EQ(f.route(), Route(route::Home{}));

  // Scrolling the page carries the overlay with the thumbnail.
  const QRectF unscrolled = f.overlay();
  f.h.get("card-grid")->setProperty("contentY", 120);
  ASSERT_TRUE(f.overlay_on(card));
  EXPECT_DOUBLE_EQ(f.overlay().y(), unscrolled.y() - 120);
}

// A card scrolled under the page's chip bar drew its preview over the chips (and over the tab strip
// above the page): the preview was placed in the window without the list's clipping.
TEST(PreviewOverlay, IsDrawnOnlyWhereItsCardCanBeSeen) {
  PreviewFixture f(kUnderChips);
  ASSERT_TRUE(f.root);
  const QString card = "vc-prevVideo13";  // the second row's first card
  f.hover(card);
  ASSERT_TRUE(f.overlay_on(card));
  f.h.advance(650ms);
  ASSERT_TRUE(f.h.run_until([&] { return !f.engines.made.empty() && !f.engine().commands_named("loadfile").empty(); }));
  f.engine().answer_last_load(1);
  f.send(player::PlaybackRestart{1});
  f.engine().put_frame(640, 360, 0xFF336699);
  f.send(player::FrameReady{});
  const QPoint middle = f.thumbnail(card).center().toPoint();
  ASSERT_TRUE(f.h.run_until([&] { return is_frame_colour(f.h.grab().pixelColor(middle)); }));

  // Scrolled until its thumbnail's top half lies under the chip bar.
  QQuickItem* grid = f.h.get("card-grid");
  grid->setProperty("contentY", grid->property("contentY").toDouble() + f.thumbnail(card).center().y() - 60);
  ASSERT_TRUE(f.overlay_on(card));
  const QRectF thumb = f.thumbnail(card);
  ASSERT_LT(thumb.top(), 5);
  ASSERT_GT(thumb.bottom(), 70);
  const QImage shown = f.h.grab();
  f.h.screenshot("preview-under-chips");
  const int x = int(thumb.center().x());
  EXPECT_EQ(shown.pixelColor(x, 30), QColor(0xff, 0x00, 0xff)) << "the chip bar stays on top";
  EXPECT_EQ(shown.pixelColor(x, 55), QColor(0xff, 0x00, 0xff));
  EXPECT_TRUE(is_frame_colour(shown.pixelColor(x, 70))) << "the part below the chips shows the preview";
  EXPECT_TRUE(f.preview->clipped());
  EXPECT_EQ(f.preview->clip_rect(), QRectF(0, 60, 1000, 580));
}

}  // namespace
}  // namespace kelvarin::ui
