// The watch page on screen: the wide, narrow and theater layouts, the details with the rating pill,
// comments with an open reply thread, the queue, chapters and live chat panels, clicks on the
// element ids reaching the page, and hostile texts drawn only in bounded pieces.
#include "WatchFixture.h"

#include "ui/kit/OpenMenu.h"
#include "ui/kit/PalObject.h"
#include "ui/kit/UiApp.h"
#include "ui/widgets/PageScroller.h"
#include "ui/widgets/RichTextRules.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QTest>

#include <fmt/format.h>

#include <functional>

namespace kelvarin::ui::watch {
namespace {

using namespace std::chrono_literals;
using test::comments_page;
using test::related_video;
using test::watch_next_of;

class WatchView : public test::WatchFixture {
 protected:
  // A loaded page drawn by its view at the given size.
  WatchPage& shown(double width, double height, WatchNext w) {
    auto& page = open(w.id);
    next.answer(w.id, w);
    EXPECT_TRUE(until([&] { return page.details_status() == DetailsStatus::Loaded; }));
    view = h.load("WatchPage", {{"page", QVariant::fromValue<QObject*>(&page)}, {"width", width}, {"height", height}});
    EXPECT_NE(view, nullptr);
    h.process();
    return page;
  }
  // An item of the comment rows: the list makes a row's delegate when it lays out, on a frame.
  QQuickItem* row_item(const QString& name) {
    until([&] { return h.find(name) != nullptr; });
    return h.get(name);
  }
  QQuickItem* view = nullptr;
};

// The comment rows that exist as items now (each comment row has its author element "ca-{id}").
int comment_items(QQuickItem* list) {
  int n = 0;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    if (item->objectName().startsWith("ca-")) ++n;
    for (QQuickItem* child : item->childItems()) walk(child);
  };
  walk(list);
  return n;
}

// The items under `root` whose QML type is `type` (its class name starts with it); with `name`, only
// those of that object name that are visible.
std::vector<QQuickItem*> items_of(QQuickItem* root, const char* type, const QString& name = {}) {
  std::vector<QQuickItem*> out;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    const bool named = name.isEmpty() || (item->objectName() == name && item->isVisible());
    if (named && QByteArray(item->metaObject()->className()).startsWith(type)) out.push_back(item);
    for (QQuickItem* child : item->childItems()) walk(child);
  };
  walk(root);
  return out;
}

WatchNext rich_details(std::string id) {
  WatchNext w = watch_next_of(std::move(id));
  w.chapters = {{"Intro", std::nullopt, 0}, {"The middle part", std::nullopt, 65}, {"The end", std::nullopt, 3700}};
  PlaylistItem playlist;
  playlist.id = "PLrelated";
  playlist.title = "A related playlist";
  w.related.push_back(playlist);
  VideoItem s = related_video("short000001", "A short");
  s.is_short = true;
  w.related.push_back(s);
  return w;
}

TEST_F(WatchView, WideAndNarrowLayoutsWithDetailsAndComments) {
  auto& page = shown(1280, 1600, rich_details("vid00000001"));
  auto first = comments_page({"c1", "c2"});
  first.comments[0].replies_continuation = "replies-c1";
  first.comments[0].reply_count_text = "2";
  first.comments[0].is_pinned = true;
  first.comments[1].is_creator = true;
  first.comments[1].is_hearted = true;
  first.count_text = "1,234";
  comments.answer("comments-vid00000001", first);
  ASSERT_TRUE(until([&] { return page.comments().comments_status() == CommentsStatus::Loaded; }));
  h.click(row_item("cr-btn-c1"));
  auto replies = comments_page({"r1", "r2"}, "replies-more");
  replies.comments[0].author = "Alice";
  replies.comments[1].author = "Bob";
  replies.comments[1].text = "@Alice agreed";
  comments.answer("replies-c1", replies);
  ASSERT_TRUE(until([&] {
    return page.comments().replies().contains("c1") &&
           page.comments().replies().at("c1").status == RepliesState::Status::Loaded;
  }));
  h.process();
  EXPECT_TRUE(row_item("cr-more-c1")->isVisible());
  EXPECT_EQ(h.get("c-header")->property("text").toString(), "1,234 Comments");

  // Wide: the side column beside the main one.
  QQuickItem* main = h.get("watch-main");
  QQuickItem* side = h.get("watch-side");
  EXPECT_DOUBLE_EQ(main->width(), 1280 - 48 - 402 - 24);
  EXPECT_GT(side->mapToScene({0, 0}).x(), main->mapToScene({0, 0}).x());
  h.screenshot("watch-wide");

  // The description expands on a click and "Show less" collapses it.
  h.click(h.get("desc"));
  EXPECT_TRUE(page.descriptionExpanded());
  h.process();
  EXPECT_TRUE(h.get("chap-1")->isVisible());
  h.screenshot("watch-description-expanded");
  h.click(h.get("desc-toggle"));
  EXPECT_FALSE(page.descriptionExpanded());

  // Narrow: stacked, both as wide as the page less its padding.
  view->setWidth(1000);
  h.process();
  EXPECT_DOUBLE_EQ(main->width(), 952);
  EXPECT_DOUBLE_EQ(side->width(), 952);
  EXPECT_GT(side->mapToScene({0, 0}).y(), main->mapToScene({0, 0}).y());
  h.screenshot("watch-narrow");
}

// Regression: a long channel name pushed the Subscribe button out of the page.
TEST_F(WatchView, ALongChannelNameLeavesTheSubscribeButtonInView) {
  WatchNext w = watch_next_of("vid00000001");
  w.channel_name = "A channel whose name goes on " + std::string(300, 'W') + " and on";
  w.subscribers_text = std::string(300, '9') + " subscribers";
  shown(1000, 900, w);
  QQuickItem* details = h.get("w-details");
  QQuickItem* sub = h.get("w-sub");
  ASSERT_TRUE(details && sub);
  EXPECT_TRUE(sub->isVisible());
  EXPECT_GT(sub->width(), 0);
  EXPECT_LE(sub->mapToScene({sub->width(), 0}).x(), details->mapToScene({details->width(), 0}).x() + 0.5);
  h.screenshot("watch-long-channel-name");
}

TEST_F(WatchView, ALongCommentListKeepsOnlyTheRowsNearTheViewAndScrollsAsOnePage) {
  auto& page = shown(1280, 900, rich_details("vid00000001"));
  std::vector<std::string> ids;
  for (int i = 0; i < 300; ++i) ids.push_back("c" + std::to_string(i));
  comments.answer("comments-vid00000001", comments_page(ids, "more-1"));
  ASSERT_TRUE(until([&] { return page.comments().comments_status() == CommentsStatus::Loaded; }));
  QQuickItem* list = h.get("watch-scroll");
  ASSERT_TRUE(until([&] { return list->property("count").toInt() == 300 && comment_items(list) > 0; }));
  const double origin = list->property("originY").toDouble();
  QQuickItem* main = h.get("watch-main");
  const double main_y = main->mapToItem(list, {0, 0}).y();
  auto max_y = [&] { return list->property("contentHeight").toDouble() - list->height(); };

  // Down the whole list in steps of half a screen: only the rows near the view exist, and the
  // player and details scroll away with the comments.
  int most = 0;
  for (int step = 0; step < 400 && list->property("contentY").toDouble() - origin < max_y() - 1; ++step) {
    list->setProperty("contentY", std::min(list->property("contentY").toDouble() + 450, origin + max_y()));
    h.process();
    most = std::max(most, comment_items(list));
  }
  EXPECT_GT(most, 3);
  EXPECT_LT(most, 40);
  EXPECT_LT(main->mapToItem(list, {0, 0}).y(), main_y - 10000);
  // Near the end the next page is asked for; its spinner sits under the comments.
  ASSERT_TRUE(until([&] { return comments.waiting() == 1; }));
  EXPECT_EQ(comments.args().back(), "more-1");
  QQuickItem* spinner = h.get("c-loading-more");
  ASSERT_TRUE(until([&] { return spinner->isVisible(); }));
  EXPECT_DOUBLE_EQ(spinner->mapToItem(list, {0, 0}).x(), main->mapToItem(list, {0, 0}).x());
  EXPECT_DOUBLE_EQ(spinner->width(), main->width());

  // A page kept in another tab comes back where it was left; Home scrolls back to the player.
  const double left_at = list->property("contentY").toDouble();
  view->setVisible(false);
  h.process();
  view->setVisible(true);
  h.process();
  EXPECT_DOUBLE_EQ(list->property("contentY").toDouble(), left_at);
  ASSERT_TRUE(scroll_page_by_qt_key(h.context().part<ui::ScrollState>(), Qt::Key_Home, {}));
  EXPECT_TRUE(until([&] { return main->mapToItem(list, {0, 0}).y() == main_y; }));
}

// Regression: scrolling a wide page whose side column reaches below its comments looped the footer's
// height binding (the list moves the footer as it learns the rows' heights, the footer's height
// followed its place at once, and the list moved the footer again within that change).
TEST_F(WatchView, AWidePageScrollsThroughCommentsOfUnlikeHeightsWithoutABindingLoop) {
  WatchNext w = rich_details("vid00000001");
  for (int i = 0; i < 40; ++i) w.related.push_back(related_video("side" + std::to_string(i)));
  auto& page = shown(1400, 900, w);
  CommentsPage first;
  for (int i = 0; i < 24; ++i) {
    const std::string text = i % 3 == 0 ? std::string(40 * (1 + i % 7), 'x') + " " + std::string(300, 'y') : "Nice";
    first.comments.push_back(test::comment_of("c" + std::to_string(i), "@author" + std::to_string(i), text));
  }
  first.continuation = "more-1";
  comments.answer("comments-vid00000001", first);
  ASSERT_TRUE(until([&] { return page.comments().comments_status() == CommentsStatus::Loaded; }));
  QQuickItem* list = h.get("watch-scroll");
  ASSERT_TRUE(until([&] { return list->property("count").toInt() == 24 && comment_items(list) > 0; }));
  const double origin = list->property("originY").toDouble();
  auto at_end = [&] {
    return list->property("contentY").toDouble() - list->property("originY").toDouble() >=
           list->property("contentHeight").toDouble() - list->height() - 1;
  };
  // Down by touchpad turns (applied at once) to the end, where the next page's spinner shows, and back.
  QQuickItem* over = list;  // its middle lies in the main column
  for (int step = 0; step < 600 && !at_end(); ++step) h.wheel(over, -120, QPoint(0, -120));
  EXPECT_TRUE(at_end());
  ASSERT_TRUE(until([&] { return comments.waiting() == 1; }));
  // The page reaches down past the end of the side column, the longer one.
  QQuickItem* side = h.get("watch-side");
  const double side_end = side->mapToItem(list, QPointF(0, side->height())).y();
  EXPECT_LE(side_end, list->height());
  EXPECT_GT(side_end, list->height() - 6 * 16 - 40);
  h.screenshot("watch-side-column-end");
  for (int step = 0; step < 600 && list->property("contentY").toDouble() > origin; ++step)
    h.wheel(over, 120, QPoint(0, 120));
  // The fixture fails the test on any binding-loop warning.
}

TEST_F(WatchView, ReplyThreadsHangFromTheirParentsAvatars) {
  auto& page = shown(1100, 1000, rich_details("vid00000001"));
  auto first = comments_page({"c1", "c2", "c3"});
  first.comments[0].replies_continuation = "replies-c1";
  first.comments[0].reply_count_text = "6";
  first.comments[1].replies_continuation = "replies-c2";
  first.comments[1].reply_count_text = "1";
  first.count_text = "3 comments";
  comments.answer("comments-vid00000001", first);
  ASSERT_TRUE(until([&] { return page.comments().comments_status() == CommentsStatus::Loaded; }));
  page.comments().toggleReplies("c1");
  page.comments().toggleReplies("c2");  // its answer is still on its way: a spinner under it
  CommentsPage replies;
  const std::pair<const char*, const char*> chain[] = {{"A", "great video"}, {"B", "@A thanks!"},
                                                       {"C", "@b, agreed"},  {"D", "@C. no"},
                                                       {"E", "@D yes"},      {"F", "a reply of its own"}};
  for (auto [name, text] : chain) replies.comments.push_back(test::comment_of(std::string("r") + name, name, text));
  replies.continuation = "replies-more";
  comments.answer("replies-c1", replies);
  ASSERT_TRUE(until([&] { return page.comments().replies().at("c1").status == RepliesState::Status::Loaded; }));
  QQuickItem* list = h.get("watch-scroll");
  QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 0), Q_ARG(int, 0));  // ListView.Beginning
  EXPECT_TRUE(row_item("cr-more-c1")->isVisible());
  EXPECT_TRUE(row_item("cr-btn-c2")->isVisible());
  h.screenshot("watch-comment-replies");
}

TEST_F(WatchView, TimedCommentsShowTheirTimesAndABadgeSeeks) {
  auto& page = shown(1100, 1000, rich_details("vid00000001"));
  CommentsPage first;
  first.comments = {test::comment_of("t1", "A", "at 0:10 look"), test::comment_of("t2", "B", "1:15 wow"),
                    test::comment_of("t3", "C", "1:06:40 the end")};
  comments.answer("comments-vid00000001", first);
  ASSERT_TRUE(until([&] { return page.comments().comments_status() == CommentsStatus::Loaded; }));
  h.grab();  // a frame lays the chips out
  h.click(h.get("c-timed"));
  ASSERT_TRUE(page.comments().timed());
  player().seek(80);
  ASSERT_DOUBLE_EQ(player().position(), 80);
  h.advance(500ms);
  ASSERT_EQ(page.comments().timed_count(), 2u);
  QQuickItem* list = h.get("watch-scroll");
  QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 0), Q_ARG(int, 0));  // ListView.Beginning
  QQuickItem* reached_last = row_item("ctime-t2");
  QQuickItem* reached_first = row_item("ctime-t1");
  EXPECT_LT(reached_last->mapToItem(list, {0, 0}).y(), reached_first->mapToItem(list, {0, 0}).y());
  EXPECT_EQ(h.get("c-timed-status")->property("text").toString(), "1 more later in the video");
  h.screenshot("watch-timed-comments");
  h.click(reached_first);
  EXPECT_DOUBLE_EQ(player().position(), 10);
}

// Regression: switching the comments to Newest jumped the page back to the player: the head and the
// rows went while the new order loaded, and the page, shorter than the place it was scrolled to,
// moved up to its top.
TEST_F(WatchView, ANewCommentsOrderLoadsUnderItsHeadWhereItWas) {
  auto& page = shown(1280, 800, rich_details("vid00000001"));
  std::vector<std::string> top_ids, new_ids;
  for (int i = 0; i < 30; ++i) {
    top_ids.push_back("t" + std::to_string(i));
    new_ids.push_back("n" + std::to_string(i));
  }
  comments.answer("comments-vid00000001", comments_page(top_ids));
  QQuickItem* list = h.get("watch-scroll");
  ASSERT_TRUE(until([&] { return list->property("count").toInt() == 30 && comment_items(list) > 0; }));
  h.grab();
  QQuickItem* chip = h.get("c-new");
  QQuickItem* main = h.get("watch-main");
  auto y_in_view = [&](QQuickItem* item) { return item->mapToItem(list, {0, 0}).y(); };
  // The head near the top of the view, the player scrolled away above it.
  list->setProperty("contentY", list->property("contentY").toDouble() + y_in_view(chip) - 100);
  h.process();
  ASSERT_NEAR(y_in_view(chip), 100, 1);
  const double main_y = y_in_view(main);
  ASSERT_LT(main_y, -400);

  h.click(chip);
  for (int i = 0; i < 3; ++i) {
    h.process();
    h.grab();
  }
  EXPECT_TRUE(until([&] { return comments.last_is("new-vid00000001"); }));
  EXPECT_EQ(page.comments().comments_status(), CommentsStatus::Loading);
  EXPECT_TRUE(chip->isVisible());
  EXPECT_TRUE(h.get("c-reloading")->isVisible());
  EXPECT_NEAR(y_in_view(chip), 100, 1);
  EXPECT_NEAR(y_in_view(main), main_y, 1);
  h.screenshot("watch-comments-new-order-loading");

  comments.answer("new-vid00000001", comments_page(new_ids));
  ASSERT_TRUE(until([&] { return h.find("ca-n0") != nullptr; }));
  h.grab();
  EXPECT_EQ(h.find("ca-t0"), nullptr);
  EXPECT_TRUE(chip->property("selected").toBool());
  EXPECT_FALSE(h.get("c-reloading")->isVisible());
  EXPECT_NEAR(y_in_view(chip), 100, 1);
}

// Regression: Tab never reached the comments: their authors, replies buttons and "Show more
// replies" were not in the keyboard's order and Enter did not work them.
TEST_F(WatchView, TabWalksTheCommentRowsInOrderAndEnterWorksThem) {
  auto& page = shown(1280, 900, rich_details("vid00000001"));
  CommentsPage first = comments_page({"c0", "c1", "c2"});
  first.comments[0].replies_continuation = "replies-c0";
  first.comments[0].reply_count_text = "2";
  comments.answer("comments-vid00000001", first);
  ASSERT_TRUE(until([&] { return h.find("ca-c2") != nullptr; }));
  h.grab();
  auto focused = [&] {
    QQuickItem* f = h.window().activeFocusItem();
    if (f && f->objectName().isEmpty()) f = f->parentItem();  // a control's key focus
    return f ? f->objectName().toStdString() : std::string();
  };
  auto tab = [&] {
    QTest::keyClick(&h.window(), Qt::Key_Tab);
    h.process();
    return focused();
  };
  // From the page's top, Tab reaches the first comment's author, then its replies button.
  std::string f;
  for (int i = 0; i < 60 && f != "ca-c0"; ++i) f = tab();
  ASSERT_EQ(f, "ca-c0");
  EXPECT_EQ(tab(), "cr-btn-c0");
  EXPECT_TRUE(test::shown_focus_ring(h.window()));
  h.screenshot("watch-comment-focus");
  QTest::keyClick(&h.window(), Qt::Key_Return);
  h.process();
  EXPECT_TRUE(page.comments().replies().contains("c0"));
  EXPECT_TRUE(until([&] { return comments.last_is("replies-c0"); }));
  EXPECT_EQ(tab(), "ca-c1");
  EXPECT_EQ(tab(), "ca-c2");
}

TEST_F(WatchView, APageLongerThanTheViewAsksForNoFurtherPageUntilScrolledNearItsEnd) {
  // Regression: the check after an answer read the page's length before the answer was laid out,
  // so every page asked for the next related and comments pages as soon as their first ones came.
  WatchNext w = rich_details("vid00000001");
  for (int i = 0; i < 20; ++i) w.related.push_back(related_video("rel" + std::to_string(100000000 + i)));
  auto& page = shown(1280, 700, w);
  std::vector<std::string> ids;
  for (int i = 0; i < 20; ++i) ids.push_back("c" + std::to_string(i));
  comments.answer("comments-vid00000001", comments_page(ids, "comments-2"));
  ASSERT_TRUE(until([&] { return page.comments().comments_status() == CommentsStatus::Loaded; }));
  h.process();
  h.grab();
  EXPECT_EQ(related.count(), 0u);
  EXPECT_EQ(comments.count(), 1u);

  // Scrolled to its end, the page asks for both.
  QQuickItem* list = h.get("watch-scroll");
  list->setProperty("contentY",
                    list->property("originY").toDouble() + list->property("contentHeight").toDouble() - 700);
  EXPECT_TRUE(until([&] { return related.count() == 1 && comments.count() == 2; }));
}

std::vector<std::string> thirty(const std::string& prefix) {
  std::vector<std::string> ids;
  for (int i = 0; i < 30; ++i) ids.push_back(prefix + std::to_string(i));
  return ids;
}

// The view reports its list's geometry to the page: scrolled to its end, the page asks for the next
// comments page once, however often the list moves about its end meanwhile, and a page that adds
// rows leaves the end far enough to ask for nothing until scrolled there again. A page that adds no
// comment leaves the rows as they were, so the page tests the end again by itself and goes on
// asking, until three such pages in a row end the list ("No more results").
TEST_F(WatchView, AtItsEndThePageAsksForEachNextCommentsPageOnceUntilEmptyPagesEndIt) {
  auto& page = shown(1280, 800, rich_details("vid00000001"));
  comments.answer("comments-vid00000001", comments_page(thirty("a"), "more-1"));
  QQuickItem* list = h.get("watch-scroll");
  ASSERT_TRUE(until([&] { return list->property("count").toInt() == 30 && comment_items(list) > 0; }));
  auto settled = [&] {
    for (int i = 0; i < 3; ++i) {
      h.process();
      h.grab();
    }
  };
  settled();
  EXPECT_EQ(comments.count(), 1u);
  auto to_end = [&] {
    list->setProperty(
        "contentY", list->property("originY").toDouble() + list->property("contentHeight").toDouble() - list->height());
  };

  to_end();
  ASSERT_TRUE(until([&] { return comments.waiting() == 1; }));
  EXPECT_TRUE(comments.last_is("more-1"));
  for (int i = 0; i < 5; ++i) {
    list->setProperty("contentY", list->property("contentY").toDouble() - 40);
    settled();
    to_end();
    settled();
  }
  EXPECT_EQ(comments.count(), 2u);

  comments.answer("more-1", comments_page(thirty("b"), "more-2"));
  ASSERT_TRUE(until([&] { return list->property("count").toInt() == 60; }));
  settled();
  EXPECT_FALSE(page.comments().comments_loading());
  EXPECT_EQ(comments.count(), 2u);
  to_end();
  ASSERT_TRUE(until([&] { return comments.waiting() == 1 && comments.last_is("more-2"); }));

  for (int n = 2; n <= 4; ++n) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(until([&] { return comments.waiting() == 1; }));
    ASSERT_TRUE(comments.last_is(fmt::format("more-{}", n)));
    comments.answer(fmt::format("more-{}", n), comments_page({}, fmt::format("more-{}", n + 1)));
  }
  ASSERT_TRUE(until([&] { return page.comments().pagingEnded(); }));
  QQuickItem* end = h.get("c-end");
  EXPECT_TRUE(until([&] { return end->isVisible(); }));
  settled();
  to_end();
  settled();
  EXPECT_FALSE(page.comments().comments_loading());
  EXPECT_EQ(comments.count(), 5u);
  EXPECT_EQ(list->property("count").toInt(), 60);
}

// A page put away (another tab) asks for nothing at its end, neither comments nor related videos;
// shown again there, it asks for both.
TEST_F(WatchView, APagePutAwayAsksForNoNextPageAtItsEndUntilShownAgain) {
  WatchNext w = rich_details("vid00000001");
  for (int i = 0; i < 20; ++i) w.related.push_back(related_video("rel" + std::to_string(100000000 + i)));
  auto& page = shown(1280, 800, w);
  comments.answer("comments-vid00000001", comments_page(thirty("a"), "more-1"));
  QQuickItem* list = h.get("watch-scroll");
  ASSERT_TRUE(until([&] { return list->property("count").toInt() == 30 && comment_items(list) > 0; }));
  h.process();
  h.grab();
  ASSERT_EQ(related.count(), 0u);  // the page is longer than the view
  view->setVisible(false);
  h.process();
  ASSERT_FALSE(page.shown());
  list->setProperty("contentY",
                    list->property("originY").toDouble() + list->property("contentHeight").toDouble() - 800);
  h.process();
  EXPECT_FALSE(page.comments().comments_loading());
  EXPECT_FALSE(page.related_loading());
  EXPECT_EQ(comments.count(), 1u);
  EXPECT_EQ(related.count(), 0u);

  view->setVisible(true);
  EXPECT_TRUE(until([&] { return comments.waiting() == 1 && comments.last_is("more-1"); }));
  EXPECT_TRUE(until([&] { return related.count() == 1; }));
}

TEST_F(WatchView, CommentTextLoadsOnlyWebImagesAndShortensLongTexts) {
  auto& page = shown(1280, 1400, rich_details("vid00000001"));
  auto first = comments_page({"c1", "c2"});
  first.comments[0].text = "look :ok: and :bad: and <img src=\"file:///etc/passwd\"> at 1:23";
  first.comments[0].emojis = {{":ok:", "https://yt3.ggpht.com/emoji=w40-h40-c-k-nd"}, {":bad:", "file:///etc/passwd"}};
  first.comments[0].image = CommentImage{"https://yt3.ggpht.com/picture", 2.0f};
  std::string lines;
  for (int i = 1; i <= 7; ++i) lines += "line " + std::to_string(i) + "\n";
  first.comments[1].text = lines;
  comments.answer("comments-vid00000001", first);
  ASSERT_TRUE(until([&] { return page.comments().comments_status() == CommentsStatus::Loaded; }));
  h.process();
  QString markup = row_item("ct-c1")->property("markup").toString();
  EXPECT_TRUE(markup.contains("https://yt3.ggpht.com/emoji")) << markup.toStdString();
  EXPECT_FALSE(markup.contains("file:")) << markup.toStdString();
  EXPECT_TRUE(markup.contains("kl-time:83")) << markup.toStdString();
  EXPECT_DOUBLE_EQ(row_item("ct-c1-img")->width(), 240);
  EXPECT_DOUBLE_EQ(row_item("ct-c1-img")->height(), 120);
  EXPECT_FALSE(row_item("ct-c1-more")->isVisible());
  // Seven lines: five and "Read more"; a click shows them all.
  ASSERT_TRUE(row_item("ct-c2-more")->isVisible());
  EXPECT_FALSE(row_item("ct-c2")->property("text").toString().contains("line 7"));
  h.click(row_item("ct-c2-more"));
  EXPECT_TRUE(row_item("ct-c2")->property("text").toString().contains("line 7"));
  EXPECT_EQ(row_item("ct-c2-more")->property("text").toString(), "Show less");
  h.screenshot("watch-comment-text");
}

std::string repeated(std::string_view piece, size_t bytes) {
  std::string out;
  while (out.size() < bytes) out += piece;
  return out;
}

// Regression: titles, names and comments made of directional controls, joiner runs, thousands of
// combining marks on one letter, thousands of timestamps or punctuation marks went whole to their
// text items, and a hover over the page took seconds to draw. Each item now holds a bounded line,
// a preview, or (expanded) one piece of the text.
TEST_F(WatchView, HostileTextsLayOutOnlyBoundedPieces) {
  const std::string bidi = repeated("\u202E\u2067abc\u202B\u200F\u2066d\u202C", 50'000);
  const std::string marks = "a" + repeated("\u0301", 20'000);
  const std::string joiners = repeated("\U0001F469\u200D\U0001F469\u200D\U0001F467", 200'000);
  std::string stamps;
  for (int i = 0; i < 10'000; ++i) stamps += std::to_string(i / 60) + ":" + std::to_string(10 + i % 50) + " ";
  const std::string punctuation = repeated(".,;!?", 100'000);

  WatchNext w = rich_details("vid00000001");
  w.title = bidi;
  w.channel_name = marks;
  w.description = punctuation;
  for (Item& item : w.related)
    if (auto* v = std::get_if<VideoItem>(&item)) v->title = v->channel_name = joiners;
  auto& page = shown(1280, 1400, w);
  auto first = comments_page({"hx1", "hx2", "hx3"});
  first.comments[0].author = joiners;
  first.comments[0].text = stamps;
  first.comments[1].author = bidi;
  first.comments[1].text = punctuation;
  first.comments[2].text = marks;
  comments.answer("comments-vid00000001", first);
  ASSERT_TRUE(until([&] { return page.comments().comments_status() == CommentsStatus::Loaded; }));
  ASSERT_TRUE(row_item("ct-hx2"));
  h.hover(row_item("ct-hx1"));
  h.hover(row_item("ct-hx2"));
  // A line is 300 characters and "…" (an emoji is two units), a preview 400 and "…".
  EXPECT_LE(test::longest_text_below(view), 2 * 400 + 1);
  EXPECT_LE(h.get("w-title")->property("text").toString().size(), 301);

  // Expanded, a comment is drawn in pieces of at most a piece's characters, all of it.
  h.click(row_item("ct-hx1-more"));
  ASSERT_TRUE(row_item("ct-hx1-part-1"));
  h.hover(row_item("ct-hx1-part-1"));
  EXPECT_LE(test::longest_text_below(view), qsizetype(kTextPieceChars));
  qsizetype shown_chars = 0;
  for (int i = 0; QQuickItem* piece = h.find(i == 0 ? "ct-hx1" : QString("ct-hx1-part-%1").arg(i)); ++i)
    shown_chars += piece->property("text").toString().size();
  EXPECT_GE(shown_chars, qsizetype(stamps.size()) - 10);
  h.screenshot("watch-hostile-texts");
}

TEST_F(WatchView, ARightClickOnACommentOffersItsShownTextAndLinks) {
  auto& page = shown(1280, 1400, rich_details("vid00000001"));
  const std::string long_link = "https://example.com/a-rather-long-address/that-goes-on-for-a-while";
  std::string text = "first " + long_link + "\nsecond https://example.com/b\n";
  for (int i = 3; i <= 7; ++i) text += "line " + std::to_string(i) + (i == 7 ? " https://example.com/c" : "") + "\n";
  auto first = comments_page({"c1"});
  first.comments[0].text = text;
  comments.answer("comments-vid00000001", first);
  ASSERT_TRUE(until([&] { return page.comments().comments_status() == CommentsStatus::Loaded; }));
  auto labels = [&] {
    std::vector<std::string> out;
    for (const auto& item : h.kit().menu()->items()) out.push_back(item.label);
    return out;
  };

  // Collapsed: the short form ("…" included) and only the links inside it.
  h.click_at(row_item("ct-c1"), QPointF(20, 4), Qt::RightButton);
  EXPECT_EQ(labels(), (std::vector<std::string>{"Copy all text", "Copy link " + long_link.substr(0, 40) + "…",
                                                "Copy link https://example.com/b"}));
  (*h.kit().menu()->items()[0].handler)();
  const std::string copied = QGuiApplication::clipboard()->text().toStdString();
  EXPECT_TRUE(copied.ends_with("…")) << copied;
  EXPECT_EQ(copied.find("example.com/c"), std::string::npos);

  // Expanded: the whole text and its third link.
  h.click(row_item("ct-c1-more"));
  h.click_at(row_item("ct-c1"), QPointF(20, 4), Qt::RightButton);
  EXPECT_EQ(labels().size(), 4u);
  EXPECT_EQ(labels().back(), "Copy link https://example.com/c");
  (*h.kit().menu()->items()[0].handler)();
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), text);
}

TEST_F(WatchView, RatingPillFollowsTheLocalRating) {
  votes.preset("vid00000001", DislikeVotes{10, 2, 0, 0});
  auto& page = shown(1280, 900, rich_details("vid00000001"));
  ASSERT_TRUE(until([&] { return page.rating().votes().has_value(); }));
  h.process();
  EXPECT_EQ(h.get("w-like-label")->property("text").toString(), "10");
  h.click(h.get("w-like"));
  h.process();
  EXPECT_EQ(db->kv_get("rating:vid00000001"), "1");
  EXPECT_EQ(h.get("w-like-label")->property("text").toString(), "11");
  EXPECT_TRUE(h.get("w-ratio")->isVisible());
  h.screenshot("watch-liked");
  // Guards: a rating saved elsewhere (the same video in another tab) showed here only after a redraw
  // of the whole page.
  ASSERT_TRUE(db->kv_set("rating:vid00000001", "0").ok());
  EXPECT_TRUE(until([&] { return h.get("w-like-label")->property("text").toString() == "10"; }));
}

TEST_F(WatchView, QueueAndChaptersPanelsAndTheaterMode) {
  player().replace_queue({related_video("q0000000001"), related_video("vid00000001"), related_video("q0000000003")}, 1);
  auto& page = shown(1400, 900, rich_details("vid00000001"));
  EXPECT_EQ(h.get("q-counter")->property("text").toString(), "2 / 3");
  page.openChaptersPanel();
  h.process();
  ASSERT_TRUE(h.get("w-chapters-panel")->isVisible());
  player().seek(70);
  h.advance(500ms);
  EXPECT_EQ(page.currentChapter(), 1);
  EXPECT_EQ(h.get("chp-counter")->property("text").toString(), "2 / 3");
  // The playing queue entry and the playing chapter (it has no thumbnail) carry the "play" icon,
  // never the ▶ character that fonts draw as a colour emoji; chapters without thumbnails draw no
  // image box.
  h.grab();
  int playing = 0, thumbs = 0;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
    if (i->objectName() == "marker-playing" && i->isVisible()) ++playing;
    if (i->objectName() == "chap-thumb" && i->isVisible()) ++thumbs;
    EXPECT_FALSE(i->property("text").toString().contains(QChar(0x25B6))) << i->objectName().toStdString();
    for (QQuickItem* c : i->childItems()) walk(c);
  };
  walk(h.window().contentItem());
  EXPECT_EQ(playing, 2);
  EXPECT_EQ(thumbs, 0);
  h.screenshot("watch-queue-chapters");
  h.click(h.get("chp-close"));
  EXPECT_FALSE(page.chaptersPanelOpen());
  h.click(h.get("q-clear"));
  EXPECT_TRUE(player().queue().empty());
  h.process();
  QQuickItem* queue = h.find("w-queue");  // the panel goes with its last entries
  EXPECT_TRUE(queue == nullptr || !queue->isVisible());

  EXPECT_TRUE(test::set_settings(settings, R"({"theater_mode": true})"));
  h.apply_settings(*current_settings());
  h.process();
  h.screenshot("watch-theater");
}

// Regression: the chapter rows took no part in the Tab order, so the keyboard could not pick one.
TEST_F(WatchView, TheKeyboardWalksTheChapterRowsAndEnterOrSpacePlaysOne) {
  auto& page = shown(1400, 900, rich_details("vid00000001"));
  page.openChaptersPanel();
  h.process();
  ASSERT_TRUE(h.get("w-chapters-panel")->isVisible());
  auto key_focus_of = [&](const char* row) -> QQuickItem* {
    for (QQuickItem* c : h.get(row)->childItems())
      if (c->activeFocusOnTab()) return c;
    return nullptr;
  };
  QQuickItem* first = key_focus_of("chp-0");
  ASSERT_NE(first, nullptr);
  first->forceActiveFocus(Qt::TabFocusReason);
  QTest::keyClick(&h.window(), Qt::Key_Tab);
  h.process();
  EXPECT_EQ(h.window().activeFocusItem(), key_focus_of("chp-1"));
  QTest::keyClick(&h.window(), Qt::Key_Space);
  h.process();
  EXPECT_NEAR(player().position(), 65, 0.5);
  QTest::keyClick(&h.window(), Qt::Key_Tab);
  QTest::keyClick(&h.window(), Qt::Key_Return);
  h.process();
  EXPECT_NEAR(player().position(), 3700, 0.5);
}

// The side panels' lists sit in their own wrappers and keep the wheel: a turn over a long queue or
// chapter list, also at its end, leaves the page where it is.
TEST_F(WatchView, PanelListsTakeTheWheelAndLeaveThePageWhereItIs) {
  std::vector<VideoItem> queue;
  for (int i = 0; i < 12; ++i)
    queue.push_back(related_video(i == 4 ? "vid00000001" : "q00000000" + std::to_string(10 + i)));
  player().replace_queue(queue, 4);
  WatchNext w = watch_next_of("vid00000001");
  for (int i = 0; i < 12; ++i) w.chapters.push_back({"Chapter " + std::to_string(i + 1), std::nullopt, i * 60.0});
  auto& page = shown(1400, 900, w);
  page.openChaptersPanel();
  h.process();
  ASSERT_TRUE(h.get("w-chapters-panel")->isVisible());

  QQuickItem* scroll = h.get("watch-scroll");
  const double page_y = scroll->property("contentY").toDouble();
  for (const char* name : {"chapters-list", "queue-list"}) {
    SCOPED_TRACE(name);
    QQuickItem* list = h.get(name);
    QQuickItem* wrap = list->parentItem();
    ASSERT_NE(wrap, nullptr);
    EXPECT_EQ(wrap->objectName(), std::string(name) == "queue-list" ? "queue-wrap" : "chapters-wrap");
    EXPECT_LE(list->height(), std::string(name) == "queue-list" ? 400 : 480);
    ASSERT_GT(list->property("contentHeight").toDouble(), list->height());  // the list itself has to scroll
    auto settled = [&] { return !list->property("moving").toBool(); };
    h.wheel(list, -120);
    EXPECT_TRUE(until(settled));
    EXPECT_DOUBLE_EQ(scroll->property("contentY").toDouble(), page_y);
    // Also at the list's end the turn stays with the list.
    for (int i = 0; i < 40; ++i) h.wheel(list, -120);
    EXPECT_TRUE(until(settled));
    EXPECT_DOUBLE_EQ(scroll->property("contentY").toDouble(), page_y);
  }
  // The same turn over the details moves the page: it can scroll, and the lists kept it still.
  h.wheel(h.get("w-title"), -120, QPoint(0, -60));
  h.process();
  EXPECT_GT(scroll->property("contentY").toDouble(), page_y);
}

TEST_F(WatchView, TheaterPlayerSpansTheWindowAndUpNextFollowsItsSettings) {
  WatchNext w = watch_next_of("vid00000001");
  for (int i = 0; i < 4; ++i) {
    VideoItem s = related_video("short00000" + std::to_string(i));
    s.is_short = true;
    w.related.push_back(s);
  }
  shown(1920, 1080, w);
  EXPECT_EQ(items_of(h.get("w-shorts-shelf"), "ShortCard").size(), 3u);  // four Shorts, a shelf of three

  // The switch flips the setting and its knob at once.
  QQuickItem* knob = h.get("autoplay-knob");
  EXPECT_DOUBLE_EQ(knob->x(), 16);
  h.click(h.get("autoplay"));
  EXPECT_FALSE(test::setting<bool>(settings_holder(), "autoplay_next"));
  EXPECT_DOUBLE_EQ(knob->x(), -2);

  // Theater: the player spans the window, as high as the window less 176, without rounded corners.
  EXPECT_TRUE(test::set_settings(settings, R"({"theater_mode": true, "ambient_mode": true})"));
  h.apply_settings(*current_settings());
  h.process();
  auto players = items_of(view, "WatchPlayerBox", "w-player");
  ASSERT_EQ(players.size(), 1u);
  EXPECT_DOUBLE_EQ(players[0]->width(), 1920);
  EXPECT_DOUBLE_EQ(players[0]->height(), 904);
  EXPECT_FALSE(players[0]->property("rounded").toBool());
  EXPECT_FALSE(players[0]->property("glow").toBool());
  EXPECT_DOUBLE_EQ(h.get("watch-main")->width(), 1280);
  EXPECT_DOUBLE_EQ(h.get("watch-side")->width(), 402);

  // Hidden related videos: no heading, switch, list or shelf.
  EXPECT_TRUE(test::set_settings(settings, R"({"hide_related": true})"));
  h.apply_settings(*current_settings());
  h.process();
  EXPECT_FALSE(h.get("w-up-next")->isVisible());
  EXPECT_FALSE(h.get("autoplay")->isVisible());
  EXPECT_FALSE(h.get("w-shorts-shelf")->isVisible());
}

TEST_F(WatchView, LiveChatPanel) {
  WatchNext w = watch_next_of("live0000001");
  w.is_live = true;
  w.live_chat = std::make_pair(std::string("top-0"), std::string("all-0"));
  auto& page = shown(1280, 900, w);
  LiveChatBatch b;
  for (int i = 0; i < 8; ++i) {
    ChatMessage m;
    m.id = "m" + std::to_string(i);
    m.author = "Viewer " + std::to_string(i);
    m.message = i == 3 ? "<b>not bold</b> & plain" : "Hello from the chat";
    m.role = ChatAuthorRole(i % 4);
    if (i == 5) m.paid_amount = "$5.00";
    b.messages.push_back(m);
  }
  b.continuation = "top-1";
  chat.answer("top-0", b);
  ASSERT_TRUE(until([&] { return page.live_chat().messages().size() == 8; }));
  h.process();
  EXPECT_TRUE(h.get("chat-list")->isVisible());
  h.screenshot("watch-live-chat");
  // Signed out: the input says so and is off, and there is no send button; signed in it opens.
  QQuickItem* input = h.get("chat-input");
  EXPECT_EQ(input->property("placeholderText").toString(), "Sign in to chat");
  EXPECT_FALSE(input->isEnabled());
  EXPECT_FALSE(h.get("chat-send")->isVisible());
  signed_in = true;
  page.refresh();
  h.process();
  EXPECT_EQ(input->property("placeholderText").toString(), "Chat\u2026");
  EXPECT_TRUE(input->isEnabled());
  EXPECT_TRUE(h.get("chat-send")->isVisible());
  // Typing into it shows the accent caret and selection of the other text fields (regression: the
  // toolkit's own caret).
  h.click(input);
  ASSERT_TRUE(until([&] { return input->hasActiveFocus(); }));
  const QColor accent = h.kit().pal()->accent();
  EXPECT_EQ(input->property("selectionColor").value<QColor>().rgb(), accent.rgb());
  QQuickItem* caret = nullptr;
  for (QQuickItem* c : input->childItems())
    if (c->property("lit").isValid()) caret = c;
  ASSERT_TRUE(caret);
  EXPECT_TRUE(caret->isVisible());
  EXPECT_EQ(caret->property("color").value<QColor>(), accent);
  h.screenshot("watch-live-chat-typing");
  h.click(h.get("chat-hide"));
  EXPECT_TRUE(page.live_chat().hidden());
}

TEST_F(WatchView, APageAtItsTopStaysThereWhileItsHeaderChangesOverLaidOutComments) {
  // Regression: the list keeps its rows in place when the header above them changes height, so a
  // page at its top moved under the view as the comments' head or the description grew.
  auto& page = shown(1280, 900, rich_details("vid00000001"));
  comments.answer("comments-vid00000001", comments_page({"c1", "c2", "c3"}));
  ASSERT_TRUE(until([&] { return page.comments().comments_status() == CommentsStatus::Loaded; }));
  QQuickItem* list = h.get("watch-scroll");
  ASSERT_TRUE(until([&] { return comment_items(list) == 3; }));
  auto from_top = [&] { return list->property("contentY").toDouble() - list->property("originY").toDouble(); };
  auto title_y = [&] { return h.get("w-title")->mapToScene({0, 0}).y(); };
  h.grab();
  EXPECT_DOUBLE_EQ(from_top(), 0);
  const double top_title = title_y();

  // Longer, then shorter again.
  h.click(h.get("desc"));
  ASSERT_TRUE(page.descriptionExpanded());
  h.grab();
  EXPECT_DOUBLE_EQ(from_top(), 0);
  EXPECT_DOUBLE_EQ(title_y(), top_title);
  page.toggleDescription();
  ASSERT_FALSE(page.descriptionExpanded());
  h.grab();
  EXPECT_DOUBLE_EQ(from_top(), 0);
  EXPECT_DOUBLE_EQ(title_y(), top_title);
}

TEST_F(WatchView, TheFirstFrameShowsTheDetailsAndTheRelatedVideosFollowInTheNextTurnsInPlace) {
  WatchNext w = watch_next_of("vid00000001");
  for (int i = 0; i < 8; ++i) w.related.push_back(related_video("rel" + std::to_string(100000000 + i)));
  auto& page = open(w.id);
  next.answer(w.id, w);
  ASSERT_TRUE(until([&] { return page.details_status() == DetailsStatus::Loaded; }));
  // A shown window, then the view made in it with no turn of the event loop until its first frame.
  QQuickItem* place = h.load_qml("import QtQuick\nItem { width: 1400; height: 900 }");
  ASSERT_TRUE(place);
  QQmlComponent component(&h.engine(), ui::module_url("WatchPage"));
  std::unique_ptr<QQuickItem> view(qobject_cast<QQuickItem*>(
      component.createWithInitialProperties({{"page", QVariant::fromValue<QObject*>(&page)}})));
  ASSERT_TRUE(view) << component.errorString().toStdString();
  view->setParentItem(place);
  view->setSize(place->size());

  // Each frame as it is drawn: the related cards in it, the title and where the page stands.
  auto cards = [&] { return int(items_of(view.get(), "CompactVideoCard").size()); };
  struct Frame {
    int cards = 0;
    QQuickItem* title = nullptr;
    double title_y = 0, content_y = 0;  // the list's position from its top
  };
  std::vector<Frame> frames;
  QQuickItem* list = h.get("watch-scroll");
  auto connection = QObject::connect(
      &h.window(), &QQuickWindow::afterAnimating, view.get(),
      [&] {
        QQuickItem* title = h.find("w-title");
        frames.push_back({cards(), title, title ? title->mapToScene({0, 0}).y() : 0,
                          list->property("contentY").toDouble() - list->property("originY").toDouble()});
      },
      Qt::DirectConnection);
  h.window().grabWindow();
  ASSERT_EQ(frames.size(), 1u);
  ASSERT_TRUE(frames[0].title);
  EXPECT_EQ(frames[0].title->property("text").toString(), "Title of vid00000001");
  EXPECT_EQ(frames[0].cards, 0);
  EXPECT_FALSE(h.find("w-up-next"));

  // All ten come within a few turns, beside the details, and nothing the first frame drew moved.
  int turns = 0;
  for (; turns < 20 && cards() < 10; ++turns) QCoreApplication::processEvents();
  EXPECT_EQ(cards(), 10);
  EXPECT_LE(turns, 6);
  EXPECT_TRUE(h.get("w-comments"));
  h.window().grabWindow();
  EXPECT_EQ(frames.back().cards, 10);
  EXPECT_EQ(frames.back().title, frames[0].title);
  EXPECT_DOUBLE_EQ(frames.back().title_y, frames[0].title_y);
  EXPECT_DOUBLE_EQ(frames.back().content_y, frames[0].content_y);
  QQuickItem* first = h.get("cr-nextvid0000");
  EXPECT_GT(first->mapToScene({0, 0}).x(), frames[0].title->mapToScene({0, 0}).x() + 500);
  EXPECT_LT(first->mapToScene({0, 0}).y(), 200);
  h.screenshot("watch-filled-in");
  QObject::disconnect(connection);
}

}  // namespace
}  // namespace kelvarin::ui::watch
