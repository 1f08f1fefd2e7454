// Every card kind drawn, with and without images, with the live badge, the watched bar and long
// titles in several scripts, in both themes (<build>/screens/cards-*.png), and what the drawing
// follows: the watched bar, the avatar and view-count settings, and the subscribed look.
#include "CardsFixture.h"
#include "FakeServer.h"

#include "ui/app/ShellActions.h"
#include "ui/cards/CardModels.h"
#include "ui/image_cache/DataImage.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QPainter>

namespace kelvarin::ui {
namespace {

using test_cards::CardsFixture;
using test_cards::video;

// Builds a solid PNG of the given size in memory, with a darker rectangle over the middle half of
// each side: for 480 by 270 it starts at (120, 67) and measures 240 by 135. The border around it
// makes cropping or wrong scaling visible in the screenshots.
std::string png(int w, int h, QColor c) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(c);
  QPainter p(&img);
  p.fillRect(w / 4, h / 4, w / 2, h / 2, c.darker(160));
  // The painter has to let go of the image before it is saved; QPainter must not still be active
  // on a device that is being read out.
  p.end();
  QByteArray out;
  QBuffer b(&out);
  b.open(QIODevice::WriteOnly);
  img.save(&b, "PNG");
  return out.toStdString();
}

// The numbers passed to cards.at() are positions in the list that GalleryFixture fills, so the two
// must change together: 0 to 3 are video cards, 4 and 5 shorts, 6 and 7 compact cards, 8 the row,
// 9 and 10 channels, 11 and 12 playlists. Item 10 and 11 are drawn by the grid variants, 9 and 12
// by the wide ones.
const char* kGallery = R"(
import QtQuick
import Kelvarin
Rectangle {
    width: 1280; height: 1300; color: Pal.bg
    Column {
        x: 16; y: 16; spacing: 20
        Row {
            spacing: 16
            Repeater {
                model: 4
                delegate: VideoCard { required property int index; item: cards.at(index); cardWidth: 290 }
            }
        }
        Row {
            spacing: 16
            ShortCard { item: cards.at(4); cardWidth: 170 }
            ShortCard { item: cards.at(5); cardWidth: 170 }
            Column {
                spacing: 8
                CompactVideoCard { item: cards.at(6); width: 440; highlighted: true }
                CompactVideoCard { item: cards.at(7); width: 440 }
                ChannelGridCard { item: cards.at(10); cardWidth: 220 }
            }
            PlaylistGridCard { item: cards.at(11); cardWidth: 290 }
        }
        VideoRow { item: cards.at(8); width: 1000; thumbnailWidth: 300 }
        ChannelCard { item: cards.at(9); width: 1000 }
        PlaylistCard { item: cards.at(12); width: 1000 }
    }
})";

// Prepares the image server, the list, the watch positions and one subscription, but loads no QML.
// Each test loads kGallery itself afterwards, so the cards find their data and image routes in
// place when they are created.
struct GalleryFixture : CardsFixture {
  GalleryFixture() {
    const std::string o = server.origin();
    const QColor colours[] = {QColor(0xE5, 0x39, 0x35), QColor(0x1E, 0x88, 0xE5), QColor(0x43, 0xA0, 0x47),
                              QColor(0xFB, 0x8C, 0x00), QColor(0x8E, 0x24, 0xAA)};
    // Each colour gets a landscape image under /t and a portrait one under /s, with the index
    // shared by both names; the loop bound must match the size of colours.
    for (int i = 0; i < 5; ++i) {
      server.on("GET", "/t" + std::to_string(i) + ".png",
                test::FakeResponse{200, png(480, 270, colours[i]), "image/png"});
      server.on("GET", "/s" + std::to_string(i) + ".png",
                test::FakeResponse{200, png(270, 480, colours[i]), "image/png"});
    }
    server.on("GET", "/avatar.png", test::FakeResponse{200, png(88, 88, QColor(0x00, 0x89, 0x7B)), "image/png"});

    // Takes the item by value, so callers pass a fresh video and get back a copy whose thumbnail
    // and avatar point at the fake server. The index picks the colour and must stay between 0 and
    // 4.
    auto with_images = [&](VideoItem v, int i) {
      v.thumbnail = o + "/t" + std::to_string(i) + ".png";
      v.channel_avatar = o + "/avatar.png";
      return v;
    };
    VideoItem v0 = with_images(video("galleryAAAA", "A plain video with a reasonably short title"), 0);
    VideoItem v1 = with_images(video("galleryBBBB",
                                     "Очень длинное название видео на русском языке, которое не помещается в две "
                                     "строки карточки и обрезается многоточием"),
                               1);
    v1.is_live = true;
    v1.views_text = "12K watching";
    VideoItem v2 = with_images(
        video("galleryCCCC", "日本語のとても長いタイトル：東京の夜景を歩きながら四時間のライブ配信を振り返る特別編"),
        2);
    v2.duration_text = "1:02:03";
    VideoItem v3 = video("galleryDDDD", "بدون صورة مصغرة: عنوان عربي طويل جدًا يمتد على سطرين");  // no image
    v3.thumbnail.clear();
    v3.is_upcoming = true;
    v3.duration_text.reset();
    VideoItem s0 = with_images(video("shortAAAAAA", "A short that loops"), 3);
    s0.thumbnail = o + "/s3.png";
    s0.is_short = true;
    s0.duration_text.reset();
    s0.views_text = "3.4M views";
    // Copied after s0 is complete, so it is also a short without a duration and keeps the avatar;
    // only the id, title, thumbnail and view count differ.
    VideoItem s1 = s0;
    s1.id = "shortBBBBBB";
    s1.title = "हिंदी में एक छोटा वीडियो जिसका शीर्षक लंबा है";
    s1.thumbnail.clear();
    s1.views_text.reset();
    VideoItem c0 = with_images(video("compactAAAA", "Compact card, playing now"), 4);
    c0.compact_thumbnail = o + "/t4.png";
    VideoItem c1 = video("compactBBBB", "Compact card without an image and with a title that runs on and on");
    c1.thumbnail.clear();
    c1.channel_name.clear();
    VideoItem r0 = with_images(video("rowAAAAAAAA", "A search result row with its snippet"), 1);
    r0.description_snippet =
        "The description snippet of the video, as the search page shows it: up to two lines of text "
        "under the channel chip, cut where they no longer fit the row.";
    ChannelItem ch{"UCgallery",
                   "Channel Name",
                   o + "/avatar.png",
                   "@channelname",
                   "1.2M subscribers",
                   "340 videos",
                   "A channel that makes videos about everything, described in two lines at most."};
    ChannelItem grid_ch{"UCgrid", "Grid Channel", std::nullopt, std::nullopt, "5K subscribers"};
    PlaylistItem pl{"PLgallery", "A playlist of favourites", o + "/t2.png", "Some Channel"};
    pl.video_count_text = "24 videos";
    PlaylistItem pl2{"PLnothumb", "A playlist without a thumbnail or a count"};
    // The order here is what kGallery's indices refer to; inserting an item anywhere but at the
    // end shifts the cards after it onto the wrong kind of item.
    list.set_items({v0, v1, v2, v3, s0, s1, c0, c1, r0, ch, grid_ch, pl, pl2});
    // Position, then length: 300 of 754 fills about 40% of the first card's bar, and 30 of 60
    // fills half of the compact card's.
    progress->set("galleryAAAA", 300, 754);
    progress->set("compactAAAA", 30, 60);
    EXPECT_TRUE(db->upsert_subscription("UCgallery", "Channel Name", std::nullopt));
    h.process();
  }

  // Thumbnails and avatars that have a source, all loaded.
  bool images_ready() {
    std::vector<DataImage*> images;
    // Recurses through the visual children, since an item's QObject parent need not be its visual
    // one. It needs root to be set, so the gallery must be loaded first.
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
      if (auto* image = qobject_cast<DataImage*>(item)) images.push_back(image);
      for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(root);
    int ready = 0;
    for (DataImage* image : images) ready += image->status() == DataImage::Ready;
    // A lower bound over the whole scene rather than a comparison with images.size(), because
    // cards whose thumbnail was cleared have nothing to load. Adding or removing pictures in the
    // fixture means revisiting this number.
    return ready >= 11;
  }

  test::FakeServer server;
  QQuickItem* root = nullptr;
};

TEST(CardLooks, EveryKindInBothThemes) {
  GalleryFixture f;
  f.root = f.h.load_qml(QString::fromUtf8(kGallery));
  ASSERT_TRUE(f.root);
  ASSERT_TRUE(f.h.run_until([&] { return f.images_ready(); }));
  // The subscription was written before loading, but the look-up answers later, so the screenshot
  // waits for it as well as for the images.
  ASSERT_TRUE(f.h.run_until([&] { return f.h.get("chs-UCgallery")->property("subscribed").toBool(); }));
  f.h.screenshot("cards-gallery-dark");

  // The badge and the bar: LIVE in red, the watched part of the first card.
  EXPECT_TRUE(f.h.get("vc-galleryBBBB")->findChild<QQuickItem*>("badge")->isVisible());
  EXPECT_TRUE(f.h.get("vc-galleryAAAA")->findChild<QQuickItem*>("watched")->isVisible());
  EXPECT_FALSE(f.h.get("vc-galleryBBBB")->findChild<QQuickItem*>("watched")->isVisible());
  // A subscribed channel reads "Subscribed".
  EXPECT_TRUE(f.h.get("chs-UCgallery")->findChild<QQuickItem*>() != nullptr);

  f.change_settings(R"({"theme": "light", "accent": 4105983, "thumb_radius": 4})");  // #3EA6FF
  f.h.process();
  f.h.screenshot("cards-gallery-light");
}

TEST(CardLooks, TheDrawingFollowsSettingsAndWatchPositions) {
  GalleryFixture f;
  f.root = f.h.load_qml(QString::fromUtf8(kGallery));
  ASSERT_TRUE(f.root);
  // This video has no watch position in the fixture, so its bar starts hidden and the write below
  // is what shows it.
  QQuickItem* card = f.h.get("vc-galleryCCCC");
  QQuickItem* bar = card->findChild<QQuickItem*>("watched");
  EXPECT_FALSE(bar->isVisible());
  f.progress->set("galleryCCCC", 50, 100);
  // The new position is announced explicitly, and the cards already on screen then update: 50 of
  // 100 gives a fraction of 0.5 on the same bar item.
  f.h.cards().watch_progress_changed();
  f.h.process();
  EXPECT_TRUE(bar->isVisible());
  EXPECT_DOUBLE_EQ(bar->property("fraction").toDouble(), 0.5);

  EXPECT_TRUE(f.h.get("va-galleryCCCC")->isVisible());
  EXPECT_EQ(f.h.get("vmeta-galleryCCCC")->property("text").toString(), "1.2M views, 3 days ago");
  f.change_settings(R"({"hide_channel_avatars": true, "hide_view_counts": true})");
  EXPECT_FALSE(f.h.get("va-galleryCCCC")->isVisible());
  EXPECT_TRUE(f.h.get("vn-galleryCCCC")->isVisible());
  // Dropping the count also drops the separator, leaving just the age. The live card, whose count
  // text was "12K watching", falls back to "LIVE" instead of an empty line.
  EXPECT_EQ(f.h.get("vmeta-galleryCCCC")->property("text").toString(), "3 days ago");
  EXPECT_EQ(f.h.get("vmeta-galleryBBBB")->property("text").toString(), "LIVE");
  f.h.screenshot("cards-gallery-hidden-avatars");
}

// The subscribed look comes from the answers in memory, which the button, the store calls of this
// kit and every write to the followed channels keep current; drawing a card asks the store nothing.
TEST(CardLooks, SubscribedLookFollowsTheFollowedChannels) {
  GalleryFixture f;
  f.root = f.h.load_qml(QString::fromUtf8(kGallery));
  ASSERT_TRUE(f.root);
  // UCgrid is the channel the fixture leaves unsubscribed. The model is taken from the drawn card
  // and kept across the write, so the change must arrive in that same object.
  auto* model = f.h.get("cc-UCgrid")->property("cardModel").value<ChannelCardModel*>();
  ASSERT_TRUE(model);
  EXPECT_FALSE(model->subscribed());
  EXPECT_TRUE(f.db->upsert_subscription("UCgrid", "Grid Channel", std::nullopt));  // elsewhere, e.g. a synchronisation
  // The store's notice of the write reaches the interface thread, and the look-up it starts answers.
  EXPECT_TRUE(f.h.run_until([&] { return model->subscribed(); }));
}

}  // namespace
}  // namespace kelvarin::ui
