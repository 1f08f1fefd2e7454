// Where clicks on the cards go, through the real shell's navigation: the card itself (plain, with
// Ctrl, with the middle button), the avatar and channel name, the overflow button (at the click, or
// from the keyboard at its corner), shorts by the shorts_in_player setting, the compact card's click
// override, the row's channel chip, channel and playlist cards and the subscribe button.
#include "CardsFixture.h"

#include "ui/app/MenuHooks.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kelvarin::ui {
namespace {

using test_cards::CardsFixture;
using test_cards::video;

const char* kCards = R"(
import QtQuick
import Kelvarin
Rectangle {
    width: 1100; height: 1120; color: Pal.bg
    property int activations: 0
    Column {
        x: 16; y: 16; spacing: 16
        Row {
            spacing: 16
            VideoCard { item: cards.at(0); cardWidth: 300 }
            VideoCard { item: cards.at(1); cardWidth: 300 }
            ShortCard { item: cards.at(2); cardWidth: 160 }
            ItemCard { item: cards.at(3); cardWidth: 300 }
        }
        CompactVideoCard { item: cards.at(4); width: 420; overridesClick: true; onActivated: activations++ }
        VideoRow { item: cards.at(5); width: 800; thumbnailWidth: 240 }
        ChannelCard { item: cards.at(6); width: 800 }
        PlaylistCard { item: cards.at(7); width: 800 }
    }
})";

struct ClickFixture : CardsFixture {
  ClickFixture() {
    VideoItem no_channel = video("noChannel01", "No channel", std::nullopt);
    VideoItem short_a = video("shortAAAAAA", "A short");
    short_a.is_short = true;
    short_a.duration_text.reset();
    VideoItem short_b = short_a;
    short_b.id = "shortBBBBBB";
    ChannelItem channel{"UCsomechannel", "Some Channel", std::nullopt, "@some", "1M subscribers"};
    PlaylistItem playlist{"PLlist", "A playlist"};
    playlist.video_count_text = "12 videos";
    list.set_items({video("videoAAAAAA"), no_channel, short_a, short_b, video("compactAAAA"), video("rowAAAAAAAA"),
                    channel, playlist});
    root = h.load_qml(QString::fromUtf8(kCards));
  }
  QQuickItem* root = nullptr;
};

TEST(CardClicks, TheCardTheAvatarAndTheName) {
  ClickFixture f;
  ASSERT_TRUE(f.root);
  f.h.click(f.h.get("vt-videoAAAAAA"));
  EXPECT_EQ(f.route(), Route(route::Watch{"videoAAAAAA", std::nullopt, std::nullopt}));
  EXPECT_EQ(f.tabs(), 1u);

  f.h.click(f.h.get("vt-videoAAAAAA"), Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(f.tabs(), 2u);  // a background tab; the page stays
  EXPECT_EQ(f.shell->navigation().active_tab(), 0u);
  EXPECT_EQ(f.shell->navigation().tabs()[1].route, Route(route::Watch{"videoAAAAAA", std::nullopt, std::nullopt}));
  f.h.click(f.h.get("vc-videoAAAAAA"), Qt::MiddleButton);
  EXPECT_EQ(f.tabs(), 3u);
  EXPECT_EQ(f.shell->navigation().active_tab(), 0u);

  f.h.click(f.h.get("va-videoAAAAAA"));
  EXPECT_EQ(f.route(), Route(route::Channel{"UCchan"}));
  f.shell->navigation().navigate(route::Home{});
  f.h.click(f.h.get("vn-videoAAAAAA"));
  EXPECT_EQ(f.route(), Route(route::Channel{"UCchan"}));

  // Without a channel id the avatar and the name open nothing, not even the video.
  f.shell->navigation().navigate(route::Home{});
  f.h.click(f.h.get("va-noChannel01"));
  f.h.click(f.h.get("vn-noChannel01"));
  EXPECT_EQ(f.route(), Route(route::Home{}));
}

TEST(CardClicks, TheOverflowButtonOpensTheVideoMenuWhereItWasAsked) {
  ClickFixture f;
  ASSERT_TRUE(f.root);
  QQuickItem* button = f.h.get("vm-videoAAAAAA");
  f.h.click_at(button, QPointF(10, 12));
  OpenMenu* menu = f.h.kit().menu();
  ASSERT_TRUE(menu->isOpen());
  const QPointF at = button->mapToScene(QPointF(10, 12));  // the click lands on whole pixels
  EXPECT_NEAR(menu->x(), at.x(), 1);
  EXPECT_NEAR(menu->y(), at.y(), 1);
  EXPECT_EQ(f.menu_labels().size(), 9u);       // with a channel, not in the history
  EXPECT_EQ(f.route(), Route(route::Home{}));  // the card did not open

  // From the keyboard: Tab reaches the button, which draws the focus ring (it drew none), and Enter
  // opens the menu at its corner.
  menu->close();
  auto focus_in_button = [&] {
    QQuickItem* focused = f.h.window().activeFocusItem();
    return focused && focused->parentItem() == button;
  };
  for (int i = 0; i < 10 && !focus_in_button(); ++i) f.h.key(Qt::Key_Tab);
  ASSERT_TRUE(focus_in_button());
  EXPECT_TRUE(test::shown_focus_ring(f.h.window()));
  f.h.key(Qt::Key_Return);
  ASSERT_TRUE(menu->isOpen());
  const QPointF corner = button->mapToScene(QPointF(0, button->height()));
  EXPECT_DOUBLE_EQ(menu->x(), corner.x());
  EXPECT_DOUBLE_EQ(menu->y(), corner.y());

  // Every variant's button opens the same menu.
  for (const char* id : {"sm-shortAAAAAA", "crm-compactAAAA", "vrm-rowAAAAAAAA"}) {
    menu->close();
    f.h.click(f.h.get(id));
    EXPECT_TRUE(menu->isOpen()) << id;
    EXPECT_EQ(f.menu_labels().front(), "Open in new tab") << id;
  }
  EXPECT_EQ(f.route(), Route(route::Home{}));
}

// Every card's "Download" entry reaches the download list.
TEST(CardClicks, TheDownloadEntryHandsTheVideoToTheDownloadList) {
  ClickFixture f;
  ASSERT_TRUE(f.root);
  f.h.menu_hooks() = {};
  OpenMenu* menu = f.h.kit().menu();
  // Any card's menu: the video card's and the row's.
  for (const char* button : {"vm-videoAAAAAA", "vrm-rowAAAAAAAA"}) {
    f.h.click(f.h.get(button));
    ASSERT_TRUE(menu->isOpen()) << button;
    const auto items = menu->items();
    const auto download =
        std::find_if(items.begin(), items.end(), [](const ContextMenuItem& i) { return i.label == "Download"; });
    ASSERT_NE(download, items.end()) << button;
    menu->close();
    (*download->handler)();
  }
  EXPECT_TRUE(f.toasts().empty()) << "without the download list the entry does nothing";

  // The entry hands the download list the video, as the download settings say.
  std::vector<std::pair<std::string, std::optional<std::string>>> started;
  f.h.menu_hooks().start_download = [&](const VideoItem& v, const std::optional<std::string>& format) {
    started.emplace_back(v.id, format);
  };
  f.h.click(f.h.get("vm-videoAAAAAA"));
  for (const auto& item : menu->items())
    if (item.label == "Download") (*item.handler)();
  f.h.menu_hooks() = {};
  EXPECT_EQ(started, (std::vector<std::pair<std::string, std::optional<std::string>>>{{"videoAAAAAA", std::nullopt}}));
}

TEST(CardClicks, ShortsOpenWhereTheSettingSays) {
  ClickFixture f;
  ASSERT_TRUE(f.root);
  f.h.click(f.h.get("sc-shortAAAAAA"));
  EXPECT_EQ(f.route(), Route(route::Shorts{"shortAAAAAA"}));
  f.h.click(f.h.get("sc-shortAAAAAA"), Qt::MiddleButton);
  EXPECT_EQ(f.tabs(), 2u);
  EXPECT_EQ(f.shell->navigation().tabs()[1].route, Route(route::Shorts{"shortAAAAAA"}));

  f.change_settings(R"({"shorts_in_player": true})");
  f.h.click(f.h.get("sc-shortAAAAAA"));
  EXPECT_EQ(f.route(), Route(route::Watch{"shortAAAAAA", std::nullopt, std::nullopt}));

  // A short placed as a grid item gets the short card, at most 240 px wide.
  QQuickItem* as_item = f.h.get("sc-shortBBBBBB");
  EXPECT_DOUBLE_EQ(as_item->width(), 240.0);
  EXPECT_FALSE(f.h.find("vc-shortBBBBBB"));
}

TEST(CardClicks, CompactOverrideRowChipChannelAndPlaylist) {
  ClickFixture f;
  ASSERT_TRUE(f.root);
  f.h.click(f.h.get("cr-compactAAAA"));
  EXPECT_EQ(f.root->property("activations").toInt(), 1);
  EXPECT_EQ(f.route(), Route(route::Home{}));
  f.h.click(f.h.get("cr-compactAAAA"), Qt::MiddleButton);
  EXPECT_EQ(f.tabs(), 2u);
  EXPECT_EQ(f.root->property("activations").toInt(), 1);

  f.h.click(f.h.get("vrc-rowAAAAAAAA"));
  EXPECT_EQ(f.route(), Route(route::Channel{"UCchan"}));
  f.h.click_at(f.h.get("vr-rowAAAAAAAA"), QPointF(20, 20));
  EXPECT_EQ(f.route(), Route(route::Watch{"rowAAAAAAAA", std::nullopt, std::nullopt}));

  f.h.click(f.h.get("pr-PLlist"));
  EXPECT_EQ(f.route(), Route(route::Playlist{"PLlist"}));

  f.h.click_at(f.h.get("ch-UCsomechannel"), QPointF(30, 30));
  EXPECT_EQ(f.route(), Route(route::Channel{"UCsomechannel"}));
  f.shell->navigation().navigate(route::Home{});
  f.h.click(f.h.get("chs-UCsomechannel"));  // subscribes; the row does not open
  EXPECT_EQ(f.route(), Route(route::Home{}));
  EXPECT_TRUE(f.db->is_subscribed("UCsomechannel"));
}

}  // namespace
}  // namespace kelvarin::ui
