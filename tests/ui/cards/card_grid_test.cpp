// The card grid: columns and widths from the width and the settings, rows as tall as their tallest
// card with the density's spacing, only the rows on screen made for a list of 1,000 cards, appended
// entries keeping the rows drawn, and the page keys scrolling it.
#include "CardsFixture.h"

#include "ui/cards/GridRows.h"
#include "ui/widgets/PageScroller.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QQuickItem>

#include <fmt/format.h>

#include <functional>

namespace kelvarin::ui {
namespace {

using test_cards::CardsFixture;
using test_cards::video;

const char* kGrid = R"(
import QtQuick
import Kelvarin
CardGrid {
    width: 1016; height: 700
    list: cards
    minCardWidth: 260
    pageKey: "home-scroll"
    header: Rectangle { objectName: "grid-header"; width: 300; height: 40; color: "teal" }
})";

int count_named(QQuickItem* root, const QString& prefix) {
  int n = 0;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    if (item->objectName().startsWith(prefix)) ++n;
    for (QQuickItem* child : item->childItems()) walk(child);
  };
  walk(root);
  return n;
}

std::vector<Item> videos(int n, int from = 0) {
  std::vector<Item> items;
  for (int i = from; i < from + n; ++i)
    items.emplace_back(video(fmt::format("v{:010}", i), fmt::format("Video {}", i)));
  return items;
}

TEST(CardGrid, RowsOfTheWidthsColumnsAndOnlyThoseOnScreen) {
  CardsFixture f;
  f.list.set_items(videos(1000));
  QQuickItem* grid = f.h.load_qml(QString::fromUtf8(kGrid));
  ASSERT_TRUE(grid);
  // 1016 px for cards of 260 with 16 px gaps: 3 columns of floor(984 / 3) - 1 = 327 px.
  EXPECT_EQ(grid->property("columns").toInt(), 3);
  EXPECT_DOUBLE_EQ(grid->property("cardWidth").toDouble(), 327.0);
  EXPECT_DOUBLE_EQ(f.h.get("vc-v0000000000")->width(), 327.0);
  const int alive = count_named(grid, "vc-");
  EXPECT_GT(alive, 3);
  EXPECT_LE(alive, 3 * 6);  // a few rows of 700 px, not 1,000 cards
  f.h.screenshot("cards-grid");

  // Scrolling by keys to the end and back keeps the count of cards bounded.
  auto* view = f.h.get("card-grid");
  ASSERT_TRUE(scroll_page_by_qt_key(f.h.context().part<ui::ScrollState>(), Qt::Key_End, {}));
  f.h.process();
  EXPECT_GT(view->property("contentY").toDouble(), 10000);
  EXPECT_TRUE(f.h.find("vc-v0000000999"));
  EXPECT_LE(count_named(grid, "vc-"), 3 * 8);
  EXPECT_TRUE(grid->property("atEnd").toBool());

  // The density's spacing between rows, the grid_columns setting.
  EXPECT_DOUBLE_EQ(view->property("spacing").toDouble(), 36.0);
  f.change_settings(R"({"density": "compact", "grid_columns": 5})");
  EXPECT_DOUBLE_EQ(view->property("spacing").toDouble(), 20.0);
  EXPECT_EQ(grid->property("columns").toInt(), 5);
  // A huge setting leaves cards of at least one pixel (and no more columns than that allows).
  f.change_settings(R"({"grid_columns": 100000})");
  EXPECT_GE(grid->property("cardWidth").toDouble(), 1.0);
  EXPECT_EQ(grid->property("columns").toInt(), 57);  // (1016 + 16) / (2 + 16)
}

TEST(CardGrid, RowsFollowTheirTallestCardAndAppendsKeepTheRowsDrawn) {
  CardsFixture f;
  std::vector<Item> items = videos(2);
  VideoItem s = video("shortAAAAAA", "A short");
  s.is_short = true;
  items.emplace_back(s);
  f.list.set_items(std::move(items));
  QQuickItem* grid = f.h.load_qml(QString::fromUtf8(kGrid));
  ASSERT_TRUE(grid);
  QQuickItem* first_row = f.h.get("vc-v0000000000")->parentItem()->parentItem();
  const double short_height = f.h.get("sc-shortAAAAAA")->height();
  EXPECT_GT(short_height, f.h.get("vc-v0000000000")->height());
  EXPECT_DOUBLE_EQ(first_row->height(), short_height);
  EXPECT_DOUBLE_EQ(f.h.get("sc-shortAAAAAA")->width(), 240.0);

  // Appending fills the last row and adds rows; the first row's card item stays the same.
  QPointer<QQuickItem> kept = f.h.get("vc-v0000000000");
  f.list.append_items(videos(4, 2));
  f.h.grab();  // lays the list out
  EXPECT_EQ(kept.data(), f.h.find("vc-v0000000000"));
  EXPECT_TRUE(f.h.find("vc-v0000000002"));
  // The header scrolls with the grid, and "home" brings it back (the header is above the list's
  // first row, where its offsets start).
  SteadyTime now{std::chrono::seconds(50)};
  PageScroller::set_clock([&] { return now; });
  auto settle = [&] {
    for (int i = 0; i < 100; ++i) {
      now += std::chrono::milliseconds(16);
      QMetaObject::invokeMethod(grid->findChild<PageScroller*>(), "step");
      f.h.process();
    }
  };
  QQuickItem* header = f.h.get("grid-header");
  ASSERT_TRUE(scroll_page_by_qt_key(f.h.context().part<ui::ScrollState>(), Qt::Key_PageDown, {}));
  settle();
  EXPECT_LT(header->mapToItem(grid, QPointF(0, 0)).y(), -100);
  ASSERT_TRUE(scroll_page_by_qt_key(f.h.context().part<ui::ScrollState>(), Qt::Key_Home, {}));
  settle();
  EXPECT_NEAR(header->mapToItem(grid, QPointF(0, 0)).y(), 0, 0.5);
  PageScroller::set_clock([] { return std::chrono::steady_clock::now(); });
}

// The library's playlists: a grid of playlist cards at the grid's width, each opening its playlist.
TEST(CardGrid, APlaylistsGridOpensEachPlaylist) {
  CardsFixture f;
  PlaylistItem bare{"PLbare", "Without a thumbnail or a count"};
  PlaylistItem full{"PLfull", "With everything"};
  full.thumbnail = "https://i.ytimg.com/vi/x/hq.jpg";
  full.video_count_text = "24 videos";
  full.channel_name = "Some Channel";
  f.list.set_playlists({bare, full, PlaylistItem{"PLthird", "Third"}, PlaylistItem{"PLfourth", "Fourth"}});
  QQuickItem* grid = f.h.load_qml(QString::fromUtf8(kGrid));
  ASSERT_TRUE(grid);
  EXPECT_EQ(count_named(grid, "pc-"), 4);
  EXPECT_DOUBLE_EQ(f.h.get("pc-PLfull")->width(), 327.0);
  // The fourth starts the second row.
  EXPECT_GT(f.h.get("pc-PLfourth")->mapToItem(grid, QPointF(0, 0)).y(),
            f.h.get("pc-PLbare")->mapToItem(grid, QPointF(0, 0)).y() + 100);
  f.h.click(f.h.get("pc-PLfourth"));
  EXPECT_EQ(f.route(), Route(route::Playlist{"PLfourth"}));
  f.h.click(f.h.get("pc-PLbare"), Qt::LeftButton, Qt::ControlModifier);  // a background tab
  ASSERT_EQ(f.tabs(), 2u);
  EXPECT_EQ(f.shell->navigation().tabs()[1].route, Route(route::Playlist{"PLbare"}));
  EXPECT_EQ(f.route(), Route(route::Playlist{"PLfourth"}));
}

TEST(CardGrid, TheRowsModelCutsTheListAndFollowsIt) {
  CardList list;
  GridRows rows;
  QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
  rows.setList(&list);
  rows.setColumns(3);
  list.set_items(videos(7));
  EXPECT_EQ(rows.rowCount(), 3);
  EXPECT_EQ(rows.data(rows.index(2), GridRows::ItemsRole).toList().size(), 1);
  EXPECT_EQ(rows.data(rows.index(1), GridRows::FirstRole).toInt(), 3);
  int inserted = 0, changed = 0, resets = 0;
  QObject::connect(&rows, &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
  QObject::connect(&rows, &QAbstractItemModel::dataChanged, [&] { ++changed; });
  QObject::connect(&rows, &QAbstractItemModel::modelReset, [&] { ++resets; });
  list.append_items(videos(3, 7));  // fills row 2, adds row 3
  EXPECT_EQ(rows.rowCount(), 4);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(inserted, 1);
  EXPECT_EQ(resets, 0);
  EXPECT_EQ(rows.data(rows.index(2), GridRows::ItemsRole).toList().size(), 3);
  rows.setColumns(0);  // never below one column
  EXPECT_EQ(rows.columns(), 1);
  EXPECT_EQ(rows.rowCount(), 10);
  list.clear();
  EXPECT_EQ(rows.rowCount(), 0);
}

}  // namespace
}  // namespace kelvarin::ui
