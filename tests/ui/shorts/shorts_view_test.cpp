// The Shorts page on screen: the classic and YouTube-style layouts in both themes, the comments
// panel with an open reply thread, fullscreen, the loading and empty states; the frame's size, the
// dimmed ends, and the clicks, keys and wheel turns of the view reaching the page.
#include "ShortsFakes.h"

#include "FakeEngine.h"
#include "FakeShell.h"
#include "PlayerHarness.h"
#include "QuietServices.h"
#include "TempDir.h"
#include "UiHarness.h"

#include "settings/SettingsHolder.h"
#include "store/Store.h"
#include "ui/kit/UiContext.h"
#include "ui/pages/shorts/ShortsPage.h"
#include "ui/player/PlayerEntity.h"
#include "ui/startup/Wiring.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>

namespace kelvarin::ui::shorts {
namespace {

using test::details_of;
using test::sid;

class ShortsView : public ::testing::Test {
 protected:
  ShortsView() {
    rig.feed.items = test::shorts_from(1, 5);
    rig.feed.from_sequence = true;
    WatchNext first = details_of(sid(1));
    first.title = "A Short about making bread at home, from the flour to the loaf, in under a minute";
    rig.details.answers[sid(1)] = first;
    rig.details.answers[sid(2)] = details_of(sid(2));
    rig.votes.answers[sid(1)] = DislikeVotes{1234, 56, 0, 4.6};
    player::PlayerServices s = test::quiet_player_services(h.kit().executor(), player_worker, settings);
    s.engine_factory = engines.factory();
    s.resolve_streams = [](const std::string& id) -> Result<StreamSet> { return test::test_stream(id); };
    entity = std::make_unique<PlayerEntity>(std::move(s));
    h.context().set_part<ui::PlayerEntity>(entity.get());
    h.use_store(*db);
    h.use_settings(settings);
  }
  ~ShortsView() override {
    page.reset();
    h.run_until([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(h.binding_loops(), std::vector<std::string>{});
  }

  ShortsPage& open(double width = 1280, double height = 800, bool settle_now = true) {
    ShortsServices s = rig.services();
    s.settings = [this] { return shorts_settings_of(*settings.current()); };
    page = std::make_unique<ShortsPage>(std::nullopt, shorts_parts(h.context()), std::move(s));
    view = h.load("ShortsPage",
                  {{"page", QVariant::fromValue<QObject*>(page.get())}, {"width", width}, {"height", height}});
    EXPECT_NE(view, nullptr);
    if (settle_now) settle();
    return *page;
  }
  void settle() {
    rig.settle();
    h.process();
  }
  void theme(const std::string& name) {
    change(R"({"theme": )" + kelvarin::test::json_text(name) + "}");
    h.apply_settings(*settings.current());
    h.process();
  }
  void change(const std::string& keys) {
    EXPECT_TRUE(kelvarin::test::set_settings(settings, keys));
    if (page) page->refresh();
    h.process();
  }
  QPointF centre_of(const QString& name) {
    QQuickItem* i = h.get(name);
    return i->mapToItem(view, {i->width() / 2, i->height() / 2});
  }

  // The subscribe button reads the store.
  test::TempDir dir;
  ManualClock store_clock;
  std::unique_ptr<Store> db = std::move(Store::open(dir / "kelvarin.db", store_clock).value());
  SettingsHolder settings;  // the defaults
  ScopedSettingsHolder settings_scope{settings};
  test::UiHarness h;
  test::FakeEngineFactory engines;
  ManualWorker player_worker;
  std::unique_ptr<PlayerEntity> entity;
  test::ShortsRig rig;
  std::vector<Route>& navigated = h.shell_actions().routes;
  std::unique_ptr<ShortsPage> page;
  QQuickItem* view = nullptr;
};

TEST_F(ShortsView, ClassicAndYouTubeStyleLayoutsInBothThemes) {
  auto& p = open();
  ASSERT_EQ(p.state(), 2);
  // The frame: the window (the page and the top bar) less 88 px, 9:16.
  QQuickItem* frame = h.get("sh-frame");
  EXPECT_DOUBLE_EQ(frame->height(), 800 + 56 - 88);
  EXPECT_DOUBLE_EQ(frame->width(), (800 + 56 - 88) * 0.5625);
  EXPECT_NEAR(frame->mapToItem(view, {0, 0}).y(), (800 - frame->height()) / 2, 0.5);
  // The rail's labels: the votes' counts, the details' comment count.
  EXPECT_EQ(h.get("sh-like")->property("label").toString(), "1.2K");
  EXPECT_EQ(h.get("sh-dislike")->property("label").toString(), "56");
  EXPECT_EQ(h.get("sh-comments")->property("label").toString(), "345");
  EXPECT_TRUE(h.get("sh-chan")->isVisible());
  EXPECT_FALSE(h.get("sh-chan-yt")->isVisible());
  // The first Short: "up" dimmed; "down" not.
  EXPECT_DOUBLE_EQ(h.get("sh-up")->opacity(), 0.3);
  EXPECT_DOUBLE_EQ(h.get("sh-down")->opacity(), 1);
  theme("dark");
  h.screenshot("shorts-classic-dark");
  theme("light");
  h.screenshot("shorts-classic-light");

  // YouTube-style, with the buttons at the right edge: the information column left of the frame.
  change(R"({"shorts_yt_layout": true})");
  EXPECT_TRUE(h.get("sh-chan-yt")->isVisible());
  EXPECT_FALSE(h.get("sh-chan")->isVisible());
  EXPECT_TRUE(h.get("sh-sub")->isVisible());
  EXPECT_EQ(h.get("sh-meta")->property("text").toString(), "1.2M views \u2022 2 days ago");
  QQuickItem* down = test::find_item(view, "sh-down", test::Find::Visible);
  ASSERT_TRUE(down);
  EXPECT_NEAR(down->mapToItem(view, {down->width(), 0}).x(), 1280 - 24, 0.5);
  h.screenshot("shorts-youtube-light");
  theme("dark");
  h.screenshot("shorts-youtube-dark");
  // Without the dislike button there: four buttons.
  change(R"({"shorts_show_dislike": false})");
  EXPECT_FALSE(h.get("sh-dislike")->isVisible());
}

TEST_F(ShortsView, ButtonsKeysAndTheWheelStepAndTheRailActs) {
  auto& p = open();
  rig.later();
  h.click(h.get("sh-down"));
  EXPECT_EQ(p.index(), 1);
  EXPECT_DOUBLE_EQ(h.get("sh-up")->opacity(), 1);
  // The shell's Down key.
  rig.later();
  EXPECT_TRUE(p.shorts_step(1));
  EXPECT_EQ(p.index(), 2);
  // One notch of the wheel back, over the video.
  rig.later();
  h.wheel(h.get("sh-frame"), 120);
  EXPECT_EQ(p.index(), 1);

  h.click(h.get("sh-share"));
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "https://youtube.com/shorts/" + sid(2));
  h.click(h.get("sh-chan"));
  ASSERT_EQ(navigated.size(), 1u);
  EXPECT_EQ(navigated[0], Route(route::Channel{"UCmaker"}));
  h.click(h.get("sh-watch"));
  ASSERT_EQ(navigated.size(), 2u);
  EXPECT_EQ(navigated[1], Route(route::Watch{sid(2), std::nullopt, std::nullopt}));
}

TEST_F(ShortsView, TheCommentsPanelWithARepliesThread) {
  CommentsPage first;
  for (int i = 1; i <= 4; ++i) {
    Comment c;
    c.id = "c" + std::to_string(i);
    c.author = "@viewer" + std::to_string(i);
    c.text = i == 1 ? "The crust at 0:21 is perfect" : "Nice one";
    c.published_text = "3 days ago";
    c.like_count_text = "12";
    first.comments.push_back(c);
  }
  first.comments[0].replies_continuation = "replies-c1";
  first.comments[0].reply_count_text = "2";
  first.comments[1].is_hearted = true;
  first.count_text = "345 Comments";
  first.continuation = "page-2";
  rig.comments.answers["comments-" + sid(1)] = first;
  CommentsPage replies;
  for (const char* who : {"@baker", "@viewer9"}) {
    Comment r;
    r.id = std::string("r-") + (who + 1);
    r.author = who;
    r.text = std::string(who) == "@baker" ? "Thank you!" : "@baker how long did it rise?";
    r.published_text = "2 days ago";
    r.like_count_text = "3";
    replies.comments.push_back(r);
  }
  rig.comments.answers["replies-c1"] = replies;

  auto& p = open();
  h.click(h.get("sh-comments"));
  settle();
  ASSERT_TRUE(p.commentsOpen());
  ASSERT_EQ(p.comments()->status(), 2);
  // The heading says "Comments" once: the count beside it is the number alone.
  EXPECT_EQ(h.get("sh-cm-count")->property("text").toString(), "345");
  EXPECT_TRUE(h.get("sh-cm-top")->isVisible());
  EXPECT_TRUE(h.get("sh-cm-new")->isVisible());
  ASSERT_TRUE(h.run_until([&] { return h.find("scr-btn-c1") != nullptr; }));
  h.click(h.get("scr-btn-c1"));
  settle();
  ASSERT_TRUE(h.run_until([&] { return h.find("sct-r-viewer9") != nullptr; }));
  EXPECT_TRUE(h.find("sct-c1"));
  theme("dark");
  h.screenshot("shorts-comments-dark");
  theme("light");
  h.screenshot("shorts-comments-light");

  // The wheel over the panel scrolls the panel; beside it the page steps.
  rig.later();
  h.wheel(h.get("sh-cm-panel"), -120);
  EXPECT_EQ(p.index(), 0);
  rig.later();
  h.wheel(h.get("sh-frame"), -120);
  EXPECT_EQ(p.index(), 1);
  // The panel follows the Short; the close button closes it.
  settle();
  EXPECT_EQ(p.model().comments_video_id(), sid(2));
  h.click(h.get("sh-cm-close"));
  EXPECT_FALSE(p.commentsOpen());
  EXPECT_FALSE(h.get("sh-cm-panel")->isVisible());
}

// "Show more comments" under the panel's list loads its next page, one at a time however often it
// is clicked, until the list's last page.
TEST_F(ShortsView, ShowMoreCommentsLoadsTheNextPageOneAtATime) {
  auto page_of = [](std::vector<std::string> ids, std::optional<std::string> token) {
    CommentsPage p;
    for (auto& id : ids) {
      Comment c;
      c.id = std::move(id);
      c.author = "@viewer";
      c.text = "Nice one";
      p.comments.push_back(c);
    }
    p.continuation = std::move(token);
    return p;
  };
  rig.comments.answers["comments-" + sid(1)] = page_of({"c1", "c2"}, "page-2");
  rig.comments.answers["page-2"] = page_of({"c3"}, "page-3");
  rig.comments.answers["page-3"] = page_of({"c4"}, std::nullopt);
  auto& p = open();
  h.click(h.get("sh-comments"));
  settle();
  ASSERT_EQ(p.comments()->status(), 2);
  QQuickItem* more = h.get("sh-cm-more");
  ASSERT_TRUE(h.run_until([&] { return more->isVisible(); }));
  h.click(more);
  h.click(more);  // the page is on its way: nothing more
  EXPECT_TRUE(p.comments()->loadingMore());
  h.process();
  EXPECT_EQ(more->property("text").toString(), "Loading…");
  settle();
  EXPECT_EQ(rig.comments.count("page-2"), 1u);
  ASSERT_TRUE(h.run_until([&] { return h.find("sct-c3") != nullptr; }));
  EXPECT_EQ(more->property("text").toString(), "Show more comments");
  h.click(more);
  settle();
  ASSERT_TRUE(h.run_until([&] { return h.find("sct-c4") != nullptr; }));
  EXPECT_EQ(rig.comments.count("page-3"), 1u);
  EXPECT_FALSE(more->isVisible());
}

// The panel's state line: why the list is empty, or what went wrong, never a spinner that stays.
TEST_F(ShortsView, TheCommentsPanelSaysWhyItsListIsEmpty) {
  struct Case {
    const char* what;
    bool turned_off;
    std::optional<CommentsPage> answer;  // none: the request fails
    std::string text;                    // the start of the panel's state line
  };
  const std::vector<Case> cases = {
      {"turned off", true, CommentsPage{}, "Comments are turned off."},
      {"an empty list", false, CommentsPage{}, "No comments yet."},
      {"a failed request", false, std::nullopt, "Could not load comments: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    h.unload();
    page.reset();
    WatchNext details = details_of(sid(1));
    if (c.turned_off) details.comments_continuation.reset();
    rig.details.answers[sid(1)] = details;
    rig.comments.answers["comments-" + sid(1)] = c.answer ? Result<CommentsPage>(*c.answer) : Error("gone");
    open();
    h.click(h.get("sh-comments"));
    settle();
    ASSERT_TRUE(page->commentsOpen());
    ASSERT_TRUE(h.run_until([&] { return h.get("sh-cm-status")->isVisible(); }));
    EXPECT_TRUE(h.get("sh-cm-status")->property("text").toString().startsWith(QString::fromStdString(c.text)))
        << h.get("sh-cm-status")->property("text").toString().toStdString();
    EXPECT_FALSE(h.get("sh-cm-loading")->isVisible());
  }
}

TEST_F(ShortsView, FullscreenEmptyAndLoading) {
  auto& p = open(1920, 1080);
  h.shell_actions().toggle_fullscreen();
  h.process();
  EXPECT_TRUE(h.get("shorts-fs")->isVisible());
  EXPECT_FALSE(h.get("shorts")->isVisible());
  QQuickItem* frame = h.get("sh-frame-fs");
  EXPECT_DOUBLE_EQ(frame->width(), 607.5);
  EXPECT_DOUBLE_EQ(frame->height(), 1080);
  h.screenshot("shorts-fullscreen");
  // The wheel steps there too.
  rig.later();
  h.wheel(frame, -120);
  EXPECT_EQ(p.index(), 1);

  // Before the first answer: the spinner; an answer with nothing: "No Shorts found".
  rig.feed = {};
  h.shell_actions().toggle_fullscreen();
  page.reset();
  entity->player().stop();  // nothing to open on
  open(1280, 800, false);
  EXPECT_EQ(page->state(), 0);
  EXPECT_TRUE(h.get("shorts-loading")->isVisible());
  h.screenshot("shorts-loading");
  settle();
  // The feed has answered with nothing: "No Shorts found".
  EXPECT_EQ(page->state(), 1);
  EXPECT_TRUE(h.get("shorts-empty")->isVisible());
  theme("dark");
  h.screenshot("shorts-empty-dark");
  theme("light");
  h.screenshot("shorts-empty-light");
}

}  // namespace
}  // namespace kelvarin::ui::shorts
