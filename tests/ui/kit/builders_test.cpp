// The element builders, rendered: looks, hover, translation and the avatar fallbacks. Every builder
// is saved under <build>/screens/ (kit-*.png).
#include "FakeServer.h"
#include "UiHarness.h"

#include "settings/SettingsHolder.h"
#include "ui/image_cache/DataImage.h"
#include "ui/kit/PalObject.h"

#include <gtest/gtest.h>

#include <QBuffer>

namespace kelvarin::ui {
namespace {

// Expected colours go from the theme's Hsla to QColor here, so that they can be compared exactly
// with an item's `color` property.
QColor pal(Hsla c) { return to_qcolor(c); }

// The root declares okAvatar and badAvatar so that the test can pass in addresses on its own
// server, known only once that runs. Items with an objectName are looked up by the checks; the
// others are there for the saved pictures.
const char* kGallery = R"(
import QtQuick
import Kelvarin
Rectangle {
    width: 760; height: 560; color: Pal.bg
    property string okAvatar
    property string badAvatar
    Column {
        x: 16; y: 16; spacing: 14
        Row {
            spacing: 10
            IconButton { objectName: "ib"; icon: "thumbs-up" }
            PillButton { objectName: "b-save"; icon: "list-plus"; label: "Save" }
            PillButton { objectName: "b-icon"; icon: "share-2" }
            PillButton { objectName: "b-text"; label: "Subscribe" }
            Chip { objectName: "c-all"; label: "All"; selected: true }
            Chip { objectName: "c-music"; label: "Music" }
            BrandLogo { size: 36 }
            AppTitle { anchors.verticalCenter: parent.verticalCenter }
        }
        Row {
            spacing: 12
            Avatar { objectName: "av-none"; size: 48; name: "" }
            Avatar { objectName: "av-letter"; size: 48; name: "élan" }
            Avatar { objectName: "av-ok"; size: 48; name: "Red"; url: okAvatar }
            Avatar { objectName: "av-bad"; size: 48; name: "straße"; url: badAvatar }
            SectionTitle { text: "Section title"; anchors.verticalCenter: parent.verticalCenter }
            Icon { name: "history"; anchors.verticalCenter: parent.verticalCenter }
            Icon { name: "trash-2"; anchors.verticalCenter: parent.verticalCenter }
        }
        Row {
            spacing: 20
            Spinner { width: 80; running: false }
            LoadingPlaceholder { width: 120 }
            ReplyThreadLine {
                avatarSize: 24
                Text { text: "a reply"; color: Pal.text }
            }
            ReplyThreadLine {
                objectName: "last-reply"
                avatarSize: 24; last: true
                Text { text: "the last reply"; color: Pal.text }
            }
        }
        StatusBlock {
            objectName: "status"
            width: 700
            icon: "wifi-off"
            title: "Something went wrong"
            detail: "Couldn't reach YouTube. Check your connection."
        }
    }
})";

// Encodes a 64 x 64 picture of one colour in memory, as the body of a fake response. Being one
// flat colour, it can be checked by a single pixel at whatever size it is drawn.
std::string png(QColor c) {
  QImage img(64, 64, QImage::Format_RGB32);
  img.fill(c);
  QByteArray out;
  QBuffer b(&out);
  b.open(QIODevice::WriteOnly);
  img.save(&b, "PNG");
  return out.toStdString();
}

TEST(Builders, GalleryInBothThemes) {
  test::FakeServer server;
  // Only /a.png is given an answer; /none.png is left without one, which is how av-bad comes to
  // its failed state.
  server.on("GET", "/a.png", test::FakeResponse{200, png(Qt::red), "image/png"});
  test::UiHarness h;
  QQuickItem* root = h.load_qml(QString::fromUtf8(kGallery),
                                {{QStringLiteral("okAvatar"), QString::fromStdString(server.origin() + "/a.png")},
                                 {QStringLiteral("badAvatar"), QString::fromStdString(server.origin() + "/none.png")}});
  ASSERT_TRUE(root);
  // Both avatars load asynchronously, so the pictures and pixel checks below must wait until one
  // has failed and the other is ready. The null checks come first in the chain because the items,
  // and the DataImage inside, may not be there on an early pass.
  ASSERT_TRUE(h.run_until([&] {
    auto* bad = h.find(QStringLiteral("av-bad"));
    auto* ok = h.find(QStringLiteral("av-ok"));
    return bad && ok && bad->property("failed").toBool() && ok->findChild<DataImage*>() &&
           ok->findChild<DataImage*>()->status() == DataImage::Ready;
  }));
  h.screenshot("kit-builders-dark");

  // The same dark theme and accent as the harness starts with; the colour checks below hold only
  // while the two agree.
  const Pal dark = derive_pal(true, 0xFF0033);
  // Sizes in rem: icon button 2.5, pill 2.25 high.
  EXPECT_DOUBLE_EQ(h.get("ib")->width(), 40.0);
  // With a rem of 16 px, 2.25 rem is 36 px, as 2.5 rem is the 40 px above.
  EXPECT_DOUBLE_EQ(h.get("b-icon")->height(), 36.0);
  EXPECT_LT(h.get("b-icon")->width(), h.get("b-save")->width());
  // Chips: the selected one inverts and ignores hover; the other turns `hover`.
  EXPECT_EQ(h.get("c-all")->property("color").value<QColor>(), pal(dark.chip_active_bg));
  h.hover(h.get("c-all"));
  EXPECT_EQ(h.get("c-all")->property("color").value<QColor>(), pal(dark.chip_active_bg));
  // Checked while the pointer is still on the other chip, so that the change after the next hover
  // is known to come from that hover.
  EXPECT_EQ(h.get("c-music")->property("color").value<QColor>(), pal(dark.chip_bg));
  h.hover(h.get("c-music"));
  EXPECT_EQ(h.get("c-music")->property("color").value<QColor>(), pal(dark.hover));
  h.hover(h.get("b-save"));
  EXPECT_EQ(h.get("b-save")->property("color").value<QColor>(), pal(dark.hover));
  h.screenshot("kit-builders-hover");
  h.leave();
  // Avatars: "?" on hover grey; the initial; the failed image shows SS in white on #5C6BC0.
  const QImage shot = h.grab();
  // A point 4 px in from the left on the middle row of the 48 px avatar: on the coloured ground,
  // away from the white letters, whose pixels would fail the exact comparison.
  const QPointF bad_center = h.get("av-bad")->mapToScene(QPointF(4, 24));
  EXPECT_EQ(shot.pixelColor(bad_center.toPoint()), QColor(0x5C, 0x6B, 0xC0));
  const QPointF ok_center = h.get("av-ok")->mapToScene(QPointF(24, 24));
  EXPECT_EQ(shot.pixelColor(ok_center.toPoint()), QColor(Qt::red));
  // The hovers, screenshots and grabs so far must all have been served by one download.
  EXPECT_EQ(server.requests_to("/a.png").size(), 1u);

  // The accent is a plain decimal number in the settings: 62 * 65536 + 166 * 256 + 255 = 4105983.
  // The settings reach the items already loaded, so the check below also shows that they follow a
  // change of theme without being built again.
  h.apply_settings(*test::settings_with(R"({"theme": "light", "accent": 4105983})"));  // #3EA6FF
  h.screenshot("kit-builders-light");
  EXPECT_EQ(h.get("c-all")->property("color").value<QColor>(), pal(derive_pal(false, 0x3EA6FF).chip_active_bg));
}

// Bug: the wordmark was drawn as two words 5 px apart ("Kel varin"); the name is one word, its
// second half in the accent colour.
TEST(Builders, TheWordmarkIsOneWord) {
  test::UiHarness h;
  // The plain Text is the yardstick: the widths compare only while its size (1.125 rem, 18 px) and
  // weight match those of the title.
  QQuickItem* root = h.load_qml(R"(
import QtQuick
import Kelvarin
Rectangle {
    width: 240; height: 60; color: Pal.bg
    AppTitle { objectName: "title"; x: 10; y: 10 }
    Text {
        objectName: "word"; x: 10; y: 34
        text: "Kelvarin"; color: Pal.text
        font.pixelSize: 1.125 * Ui.rem; font.weight: Font.Bold
    }
})");
  ASSERT_TRUE(root);
  QQuickItem* title = h.get("title");
  // Half a pixel leaves room for rounding in the text widths, while a gap between the halves would
  // go past it.
  EXPECT_NEAR(title->width(), h.get("word")->width(), 0.5) << "as wide as the name set as one word";
  const QImage shot = h.screenshot("kit-wordmark");
  const Pal dark = derive_pal(true, 0xFF0033);
  // The ink of the first and of the last letter: the text colour, then the accent.
  auto near = [](QColor a, QColor b) {
    // Adds up the differences of the three channels: 15 off in each gives 45 and passes, 16 in
    // each gives 48 and does not. Antialiased edge pixels, blended with the ground, are mostly
    // passed over this way.
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 48;
  };
  // Walks the title's columns inwards from one side, each from top to bottom, and stops at the
  // first pixel close to either colour. It returns the theme's colour, not the pixel's, so the
  // checks below can compare exactly.
  auto ink_at = [&](bool from_left) -> QColor {
    // Scene coordinates serve as pixel positions in the picture, which needs one picture pixel per
    // scene unit.
    const QRectF r = title->mapRectToScene(QRectF(0, 0, title->width(), title->height()));
    for (int i = 0; i < int(r.width()); ++i) {
      const int x = from_left ? int(r.left()) + i : int(r.right()) - 1 - i;
      for (int y = int(r.top()); y < int(r.bottom()); ++y) {
        const QColor c = shot.pixelColor(x, y);
        if (near(c, pal(dark.text))) return pal(dark.text);
        if (near(c, pal(dark.accent))) return pal(dark.accent);
      }
    }
    // No ink found gives an invalid colour, which equals neither expected one, so an empty title
    // fails.
    return {};
  };
  EXPECT_EQ(ink_at(true), pal(dark.text));
  EXPECT_EQ(ink_at(false), pal(dark.accent));
}

TEST(Builders, TextsAndHiddenAvatars) {
  test::ScopedSettingsWith scoped(AppLanguage::De);
  test::UiHarness h;
  h.kit().set_language(current_language());
  h.apply_settings(*test::settings_with(R"({"app_language": "de", "hide_channel_avatars": true})"));
  QQuickItem* root = h.load_qml(QStringLiteral(R"(
import QtQuick
import Kelvarin
Column {
    width: 500
    Avatar { objectName: "av"; size: 40; name: "x"; url: "https://yt3.ggpht.com/a=s88-c" }
    StatusBlock { objectName: "st"; icon: "search"; title: "Loading…"; detail: "Loading…" }
    PillButton { objectName: "pb"; label: "" ; icon: "play" }
})"));
  ASSERT_TRUE(root);
  EXPECT_DOUBLE_EQ(h.get("av")->width(), 40.0);  // keeps its size
  // Without this, an avatar with no children would pass the loop below without checking anything.
  EXPECT_TRUE(h.get("av")->childItems().size() >= 2);
  for (QQuickItem* child : h.get("av")->childItems()) EXPECT_FALSE(child->isVisible());
  // The title is translated, the detail is shown as given.
  QStringList texts;
  // Children without a `text` property are skipped. The rest come in the order of the item's
  // children, so the test counts on the title standing before the detail.
  for (QQuickItem* child : h.get("st")->childItems())
    if (child->property("text").isValid()) texts << child->property("text").toString();
  ASSERT_GE(texts.size(), 2);
  // Both texts were given the same string, so a difference can only come from translation; the
  // German wording itself is not pinned.
  EXPECT_NE(texts[0], QStringLiteral("Loading…"));
  EXPECT_EQ(texts[1], QStringLiteral("Loading…"));
  EXPECT_DOUBLE_EQ(h.get("pb")->height(), 36.0);
  h.screenshot("kit-builders-german");
  // The settings go back to English before the kit is given the current language again, so that
  // German does not stay behind in either.
  EXPECT_TRUE(test::set_settings(settings_holder(), R"({"app_language": "en"})"));
  h.kit().set_language(current_language());
}

}  // namespace
}  // namespace kelvarin::ui
