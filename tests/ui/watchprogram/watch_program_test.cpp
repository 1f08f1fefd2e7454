// The real program's window against a fake web host on 127.0.0.1 (see WatchProgramFixture.h): a
// watch link handed over by a later start opens the watch page through the page factory; the video
// plays through the stream proxy; the recorded details, related videos, chapters and comments show,
// with the other comment order, a reply thread and the next page; a playlist's queue goes on to its
// next video at the end; a live chat polls at the server's pace until it ends; a player answer whose
// addresses name local files opens none of them; megabyte titles and a huge description leave the
// page answering; the cards' jobs end before the program's services.
#include "WatchProgramFixture.h"

#include "FolderWatch.h"

#include "api/innertube/Comments.h"
#include "model/JsonView.h"
#include "ui/app/ShellActions.h"
#include "ui/kit/CardJobs.h"
#include "ui/kit/UiKit.h"
#include "ui/kit/Worker.h"
#include "ui/widgets/RichTextRules.h"

#include <fmt/format.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

// libmpv plays the sound through SDL's audio output here, which keeps a few small blocks until the
// process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libSDL2\n"; }

namespace kelvarin::ui {
namespace {

using namespace std::chrono_literals;
using test::FakeRequest;
using test::FakeResponse;
using test::read_fixture;

CommentsPage recorded_comments(const char* fixture) {
  auto doc = JsonDocument::parse(read_fixture(fixture));
  EXPECT_TRUE(doc.ok()) << fixture;
  return doc.ok() ? read_comments_page(doc->root()) : CommentsPage{};
}

std::vector<std::string> ids_of(const std::vector<Comment>& comments) {
  std::vector<std::string> ids;
  for (const auto& c : comments) ids.push_back(c.id);
  return ids;
}

class WatchProgram : public test::WatchProgramFixture {
 protected:
  // Turns the wheel over the page's main column until the item lies inside the window (comment
  // rows exist only near the view, so a row not yet made is further down).
  bool scroll_to(const QString& name) {
    for (int turn = 0; turn < 300; ++turn) {
      QQuickItem* target = item(name);
      double top = target ? target->mapToScene({0, 0}).y() : window().height();
      double bottom = top + (target ? std::min(target->height(), 200.0) : 0);
      if (target && top >= 40 && bottom <= window().height() - 20) return true;
      wheel_over_page(target && top < 40 ? 120 : -120);
    }
    ADD_FAILURE() << "could not scroll to " << name.toStdString();
    return false;
  }
  // The pointer leaves the page and the stream prefetches a hover started end before the program's
  // services go.
  void TearDown() override {
    if (!session) return;
    QTest::mouseMove(&window(), QPoint(window().width() - 5, window().height() - 5));
    h.process();
    EXPECT_TRUE(h.run_until([] { return card_lane().running() == 0; }, 30s));
  }
  void wheel_over_page(int angle) {
    QQuickItem* main = item("watch-main");
    ASSERT_TRUE(main);
    const QPointF p(main->mapToScene({main->width() / 2, 0}).x(), window().height() / 2.0);
    QWheelEvent e(p, window().mapToGlobal(p), {}, {0, angle}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&window(), &e);
    h.process();
  }
};

TEST_F(WatchProgram, AWatchLinkAtStartUpOpensThePageWithTheRecordedDetailsAndComments) {
  // Regression: a watch link at start-up made the shell redraw before its navigation existed.
  start("https://www.youtube.com/watch?v=ud9d5cMDP_0&t=1");
  watch::WatchPage* page = page_of("ud9d5cMDP_0");
  ASSERT_TRUE(page);
  ASSERT_TRUE(h.run_until([&] { return page->details_status() != watch::DetailsStatus::Loading; }));
  ASSERT_EQ(page->details_status(), watch::DetailsStatus::Loaded) << page->detailsError().toStdString();
  EXPECT_FALSE(page->details()->title.empty());
  EXPECT_FALSE(page->details()->related.empty());
  ASSERT_TRUE(h.run_until([&] { return item("w-title") != nullptr; }));
  EXPECT_EQ(text_of("w-title").toStdString(), page->details()->title);
  ASSERT_TRUE(h.run_until([&] { return page->comments().comments_status() == watch::CommentsStatus::Loaded; }));
  EXPECT_FALSE(page->comments().page().comments.empty());
  screenshot("watch-program");
}

TEST_F(WatchProgram, AHandedOverLinkPlaysWithItsDetailsRelatedVideosChaptersAndComments) {
  start();
  hand_over("https://www.youtube.com/watch?v=ud9d5cMDP_0");
  watch::WatchPage* page = page_of("ud9d5cMDP_0");
  ASSERT_TRUE(page);

  // The clip plays: a picture, and the position moves on.
  ASSERT_TRUE(plays("ud9d5cMDP_0")) << player().error().value_or("no error");
  EXPECT_FALSE(server.requests_to("/youtubei/v1/player").empty());

  // Fullscreen shows the player alone, over the whole window.
  session->context().part<ui::ShellActions>().toggle_fullscreen();
  ASSERT_TRUE(h.run_until([&] { return page->fullscreen(); }));
  QQuickItem* box = item("w-player");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->size(), window().size());
  EXPECT_FALSE(item("watch-main"));
  screenshot("watch-fullscreen");
  session->context().part<ui::ShellActions>().toggle_fullscreen();
  ASSERT_TRUE(h.run_until([&] { return !page->fullscreen() && item("watch-main"); }));

  // Theater set in the settings while the page shows ("t" and the theater button write it so; the
  // open page kept its layout until a restart): the player goes across the page, and back.
  const double normal = item("w-player")->width();
  EXPECT_TRUE(test::set_settings(services->settings(), R"({"theater_mode": true})"));
  ASSERT_TRUE(h.run_until([&] {
    QQuickItem* b = item("w-player");
    return b && b->width() > normal;
  }));
  screenshot("watch-program-theater");
  EXPECT_TRUE(test::set_settings(services->settings(), R"({"theater_mode": false})"));
  ASSERT_TRUE(h.run_until([&] {
    QQuickItem* b = item("w-player");
    return b && b->width() == normal;
  }));

  // Details: the title on the page and in the Player's item, which history keeps too.
  ASSERT_TRUE(h.run_until([&] { return page->details_status() != watch::DetailsStatus::Loading; }));
  ASSERT_EQ(page->details_status(), watch::DetailsStatus::Loaded) << page->detailsError().toStdString();
  const WatchNext& details = *page->details();
  EXPECT_EQ(text_of("w-title").toStdString(), details.title);
  EXPECT_TRUE(shows_text("w-chan", QString::fromStdString(details.channel_name)));
  ASSERT_TRUE(h.run_until([&] { return player().video() && player().video()->title == details.title; }));

  // Related: the first related video's card in the side column.
  const VideoItem* first_related = nullptr;
  for (const Item& i : details.related)
    if (const auto* v = std::get_if<VideoItem>(&i); v && !v->is_short && !v->is_live && !first_related)
      first_related = v;
  ASSERT_TRUE(first_related);
  EXPECT_TRUE(item(QString::fromStdString("cr-" + first_related->id)));

  // Chapters: the Player takes them, the description lists them, "View all" opens the panel.
  ASSERT_GE(details.chapters.size(), 2u);
  EXPECT_EQ(player().chapters().size(), details.chapters.size());
  // (What the box's click calls: a click on the box itself would land on one of its timestamps.)
  page->expandDescription();
  ASSERT_TRUE(page->descriptionExpanded());
  ASSERT_TRUE(scroll_to("chap-all"));
  EXPECT_TRUE(item("chap-1"));
  click("chap-all");
  ASSERT_TRUE(h.run_until([&] { return item("w-chapters-panel") != nullptr; }));
  EXPECT_EQ(text_of("chp-counter"), QString("1 / %1").arg(details.chapters.size()));
  EXPECT_TRUE(item(QString("chp-%1").arg(details.chapters.size() - 1)));
  screenshot("watch-program-chapters");

  // Comments: the recorded first page, from the token of the details (and maybe its next page
  // already, should the page have come near its end meanwhile).
  ASSERT_TRUE(h.run_until([&] { return page->comments().comments_status() == watch::CommentsStatus::Loaded; }));
  const CommentsPage top = page->comments().page();
  const auto top_ids = ids_of(recorded_comments("innertube/comments/comments-top-pinned-2026-01.json").comments);
  ASSERT_GE(top.comments.size(), top_ids.size());
  auto shown_ids = ids_of(top.comments);
  shown_ids.resize(top_ids.size());
  EXPECT_EQ(shown_ids, top_ids);
  ASSERT_TRUE(top.newest_token);
  ASSERT_TRUE(scroll_to("c-header"));
  EXPECT_FALSE(text_of("c-header").isEmpty());

  // The other order: its chip asks for the sort token and shows that answer instead.
  const CommentsPage newest = recorded_comments("innertube/comments/comments-hearted-2026-01.json");
  answer_token(*top.newest_token, read_fixture("innertube/comments/comments-hearted-2026-01.json"));
  // Its next page, asked for once the page is scrolled near its end.
  ASSERT_TRUE(newest.continuation);
  const std::string next_token = *newest.continuation;
  const CommentsPage more = recorded_comments("innertube/comments/comments-legacy-renderer-2024-03-26.json");
  ASSERT_FALSE(more.comments.empty());
  answer_token(next_token, read_fixture("innertube/comments/comments-legacy-renderer-2024-03-26.json"));
  click("c-new");
  ASSERT_TRUE(h.run_until([&] {
    return page->comments().comments_status() == watch::CommentsStatus::Loaded &&
           page->comments().page().comments.size() >= newest.comments.size() &&
           page->comments().page().comments.front().id == newest.comments.front().id;
  }));
  EXPECT_EQ(page->comments().sort(), int(watch::CommentSort::Newest));
  EXPECT_EQ(requests_with("/youtubei/v1/next", *top.newest_token), 1u);

  // A reply thread: its button loads the replies under the comment, with "Show more replies".
  auto with_replies = std::find_if(newest.comments.begin(), newest.comments.end(),
                                   [](const Comment& c) { return c.replies_continuation.has_value(); });
  ASSERT_NE(with_replies, newest.comments.end());
  const QString thread = QString::fromStdString(with_replies->id);
  const CommentsPage replies = recorded_comments("innertube/comments/comments-replies-2026-01.json");
  ASSERT_FALSE(replies.comments.empty());
  answer_token(*with_replies->replies_continuation, read_fixture("innertube/comments/comments-replies-2026-01.json"));
  ASSERT_TRUE(scroll_to("cr-btn-" + thread));
  click("cr-btn-" + thread);
  ASSERT_TRUE(h.run_until([&] {
    auto it = page->comments().replies().find(with_replies->id);
    return it != page->comments().replies().end() && it->second.status == watch::RepliesState::Status::Loaded;
  }));
  EXPECT_EQ(ids_of(page->comments().replies().at(with_replies->id).replies), ids_of(replies.comments));
  ASSERT_TRUE(scroll_to("cr-more-" + thread));
  EXPECT_TRUE(item(QString::fromStdString("ct-" + replies.comments.back().id)));
  screenshot("watch-comments-replies");

  // The next page: scrolled near the end, the page asks for it and appends it.
  ASSERT_TRUE(h.run_until([&] {
    wheel_over_page(-480);
    return page->comments().page().comments.size() == newest.comments.size() + more.comments.size();
  })) << page->comments().page().comments.size()
      << " comments after " << requests_with("/youtubei/v1/next", next_token) << " requests for the next page";
  EXPECT_EQ(page->comments().page().comments.back().id, more.comments.back().id);
  EXPECT_EQ(requests_with("/youtubei/v1/next", next_token), 1u);
}

TEST_F(WatchProgram, AWatchTabShowsTheVideosTitleWhileItPlays) {
  // Regression: the tab of a video handed over as a link said "Video" while the video played; its
  // title showed only after something else redrew the shell.
  start();
  session->context().part<ui::ShellActions>().open_route_in_new_tab(route::Home{}, false);
  ASSERT_TRUE(h.run_until([&] { return item("tab-2") != nullptr; }));
  hand_over("https://www.youtube.com/watch?v=ud9d5cMDP_0");
  watch::WatchPage* page = page_of("ud9d5cMDP_0");
  ASSERT_TRUE(page);
  ASSERT_TRUE(plays("ud9d5cMDP_0")) << player().error().value_or("no error");
  ASSERT_TRUE(h.run_until([&] { return page->details_status() == watch::DetailsStatus::Loaded; }));
  const QString title = QString::fromStdString(page->details()->title);
  ASSERT_FALSE(title.isEmpty());
  EXPECT_TRUE(h.run_until([&] {
    QQuickItem* tab = item("tab-1");
    return tab && tab->property("caption").toString() == title && test::find_shown_text(tab, title);
  })) << (item("tab-1") ? item("tab-1")->property("caption").toString().toStdString() : "no tab");
  screenshot("watch-program-tab-caption");
}

TEST_F(WatchProgram, TheControlBarStaysUnderTheRestingPointerAndNamesItsButtons) {
  // Regression: the bar hid while the pointer rested on one of its buttons, and the icon-only
  // buttons said nothing of what they do.
  EXPECT_TRUE(test::set_settings(services->settings(), R"({"loop_video": true, "controls_hide_ms": 800})"));
  start();
  hand_over("https://www.youtube.com/watch?v=ud9d5cMDP_0");
  ASSERT_TRUE(page_of("ud9d5cMDP_0"));
  ASSERT_TRUE(plays("ud9d5cMDP_0")) << player().error().value_or("no error");
  const auto move_to = [&](QQuickItem* target, double y) {
    QTest::mouseMove(&window(), target->mapToScene({target->width() / 2, y}).toPoint());
    h.process();
  };

  // Over the picture the bar hides after the delay.
  QQuickItem* box = item("w-player");
  ASSERT_TRUE(box);
  move_to(box, box->height() / 3);
  ASSERT_TRUE(h.run_until([&] { return item("controls") == nullptr; }));

  // On a button it stays once the program's clock has passed the bar's deadline and the player has
  // shown another frame since (each of its changes has the view read whether the bar shows).
  const Clock& clock = session->context().clock();
  for (const auto& [name, label] : {std::pair{"c-settings", "Settings"}, std::pair{"c-theater", "Theater mode"}}) {
    SCOPED_TRACE(name);
    move_to(box, box->height() / 2);  // a move, so the bar shows
    QQuickItem* button = nullptr;
    ASSERT_TRUE(h.run_until([&] { return (button = item(name)) != nullptr; }));
    move_to(button, button->height() / 2);
    const auto deadline = clock.steady_now() + 1200ms;
    std::optional<uint64_t> frame_then;
    ASSERT_TRUE(h.run_until([&] {
      if (clock.steady_now() < deadline) return false;
      if (!frame_then) frame_then = player().frame_image_id();
      return player().frame_image_id() != *frame_then && test::shown_tool_tip(window());
    }));
    EXPECT_TRUE(item("controls"));
    EXPECT_EQ(test::shown_tool_tip(window())->text.toStdString(), label);
  }
  screenshot("watch-program-button-tooltip");
}

TEST_F(WatchProgram, APlaylistsQueueGoesOnToItsNextVideoAtTheEnd) {
  start();
  hand_over("https://www.youtube.com/watch?v=FAqYW76GLPA&list=RDFAqYW76GLPA");
  watch::WatchPage* page = page_of("FAqYW76GLPA");
  ASSERT_TRUE(page);
  // The mix's panel becomes the Player's queue, at the opened video.
  ASSERT_TRUE(h.run_until([&] { return player().queue().size() >= 2 && player().queue_position(); }));
  const size_t at = *player().queue_position();
  const size_t length = player().queue().size();
  ASSERT_LT(at + 1, length);
  EXPECT_EQ(player().queue()[at].id, "FAqYW76GLPA");
  const std::string next_id = player().queue()[at + 1].id;
  ASSERT_TRUE(h.run_until([&] { return item("q-counter") != nullptr; }));
  EXPECT_EQ(text_of("q-counter"), QString("%1 / %2").arg(at + 1).arg(length));
  EXPECT_EQ(text_of("q-title").toStdString(), page->details()->playlist->title);
  ASSERT_TRUE(plays("FAqYW76GLPA")) << player().error().value_or("no error");
  screenshot("watch-program-queue");

  // The end of the clip plays the next entry, and the shell shows that entry's page.
  ASSERT_TRUE(page_of(next_id));
  ASSERT_TRUE(plays(next_id)) << player().error().value_or("no error");
  EXPECT_EQ(player().queue_position(), at + 1);
  EXPECT_EQ(player().queue().size(), length);
  EXPECT_TRUE(h.run_until([&] { return text_of("q-counter") == QString("%1 / %2").arg(at + 2).arg(length); }));
}

TEST_F(WatchProgram, ALiveChatPollsAtTheServersPaceUntilItEnds) {
  // The first poll answers the recorded web chat (its next poll in 4.9 s); that poll answers the
  // recorded Android chat without any continuation, which ends the chat.
  auto ended = nlohmann::json::parse(read_fixture("innertube/live_chat/get-live-chat-android.json"));
  ended["continuationContents"]["liveChatContinuation"].erase("continuations");
  const std::string first = read_fixture("innertube/live_chat/get-live-chat-web.json");
  const std::string next_token =
      nlohmann::json::parse(first)["continuationContents"]["liveChatContinuation"]["continuations"][0]
                                  ["timedContinuationData"]["continuation"];
  server.on("POST", "/youtubei/v1/live_chat/get_live_chat", [&, last = ended.dump()](const FakeRequest& r) {
    bool later = nlohmann::json::parse(r.body).value("continuation", "") == next_token;
    return FakeResponse{200, later ? last : first};
  });
  auto polls = [&] { return server.requests_to("/youtubei/v1/live_chat/get_live_chat").size(); };

  start();
  hand_over("https://www.youtube.com/watch?v=X4VbdwhkE10");
  watch::WatchPage* page = page_of("X4VbdwhkE10");
  ASSERT_TRUE(page);
  ASSERT_TRUE(h.run_until([&] { return page->live_chat().available() && !page->live_chat().messages().empty(); }));
  ASSERT_EQ(polls(), 1u);
  const std::string top_continuation = page->details()->live_chat->first;
  EXPECT_NE(server.requests_to("/youtubei/v1/live_chat/get_live_chat")[0].body.find(top_continuation),
            std::string::npos);
  const size_t shown = page->live_chat().messages().size();
  EXPECT_FALSE(page->live_chat().notice_text());
  // The open list follows the chat: it shows the newest messages.
  ASSERT_TRUE(item("chat-list"));
  EXPECT_EQ(item("chat-list")->property("count").toInt(), int(shown));
  EXPECT_TRUE(h.run_until([&] { return item("chat-list")->property("atYEnd").toBool(); }));
  screenshot("watch-program-live-chat");

  // The next poll waits for the server's timeout on the interface's clock.
  h.advance(4s);
  EXPECT_EQ(polls(), 1u);
  ASSERT_TRUE(h.run_until([&] {
    h.advance(100ms);
    return page->live_chat().notice_text().has_value();
  }));
  EXPECT_EQ(polls(), 2u);
  EXPECT_EQ(*page->live_chat().notice_text(), "Chat has ended");
  EXPECT_GT(page->live_chat().messages().size(), shown);
  EXPECT_EQ(text_of("chat-status"), "Chat has ended");
  EXPECT_TRUE(h.run_until([&] { return item("chat-list")->property("atYEnd").toBool(); }));
  screenshot("watch-program-live-chat-ended");

  // Ended: nothing is asked any more.
  h.advance(30s);
  h.process();
  EXPECT_EQ(polls(), 2u);
}

// The title texts of the video, its channel and every related video in a watch-next answer
// replaced by `text` (the other titles, of menus and panels, stay).
void replace_titles(nlohmann::json& j, const std::string& text, bool inside_title = false) {
  static const std::set<std::string> kRenderers{"compactVideoRenderer", "videoPrimaryInfoRenderer",
                                                "videoOwnerRenderer"};
  if (j.is_object()) {
    for (auto& [key, value] : j.items()) {
      if (inside_title && value.is_string() && (key == "simpleText" || key == "text" || key == "content")) {
        value = text;
      } else if (!inside_title && kRenderers.contains(key) && value.is_object() && value.contains("title")) {
        replace_titles(value["title"], text, true);
        for (auto& [k, v] : value.items())
          if (k != "title") replace_titles(v, text, false);
      } else {
        replace_titles(value, text, inside_title);
      }
    }
  } else if (j.is_array()) {
    for (auto& value : j) replace_titles(value, text, inside_title);
  }
}

// Regression: twenty related titles of a megabyte of emoji joined by zero-width joiners left the
// program unresponsive, and a long one-paragraph description froze the window; what one text item
// lays out is now bounded (a title or name to 300 characters, the collapsed description to its
// preview), so the page shows and a hover over it is drawn with texts of that size only.
TEST_F(WatchProgram, MegabyteTitlesAndAHugeDescriptionLeaveThePageResponsive) {
  std::string title;
  while (title.size() < (1u << 20)) title += "\U0001F469\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";
  std::string description;
  for (int i = 0; description.size() < 100'000; ++i) description += fmt::format("{}:{:02} ", i / 60, i % 60);
  spoil_next_answer = [&](nlohmann::json& answer) {
    replace_titles(answer, title);
    // The description as one paragraph of timestamps.
    std::function<void(nlohmann::json&)> describe = [&](nlohmann::json& j) {
      if (j.is_object()) {
        if (j.contains("attributedDescription") && j["attributedDescription"].is_object())
          j["attributedDescription"] = {{"content", description}};
        for (auto& [key, value] : j.items()) describe(value);
      } else if (j.is_array()) {
        for (auto& value : j) describe(value);
      }
    };
    describe(answer);
  };
  start();
  hand_over("https://www.youtube.com/watch?v=ud9d5cMDP_0");
  watch::WatchPage* page = page_of("ud9d5cMDP_0");
  ASSERT_TRUE(page);
  ASSERT_TRUE(h.run_until([&] { return page->details_status() == watch::DetailsStatus::Loaded; }, 60s));
  ASSERT_GE(page->details()->title.size(), 1u << 20);
  ASSERT_TRUE(h.run_until([&] { return item("w-title") != nullptr; }));
  // The related cards in view are drawn (they come a few to a turn) and the pointer rests on the
  // first: its hover is drawn.
  const VideoItem* first = nullptr;
  for (const Item& i : page->details()->related)
    if (const auto* v = std::get_if<VideoItem>(&i); v && !v->is_short && !first) first = v;
  ASSERT_TRUE(first);
  const QString card_name = QString::fromStdString("cr-" + first->id);
  ASSERT_TRUE(h.run_until([&] { return item(card_name) != nullptr; }, 60s));
  for (int turn = 0; turn < 10; ++turn) h.process();
  QQuickItem* card = item(card_name);
  QTest::mouseMove(&window(), card->mapToScene({card->width() / 2, card->height() / 2}).toPoint());
  h.process();
  screenshot("watch-program-hostile-texts");
  // A title is 300 characters of emoji (each two UTF-16 units) and an ellipsis at most; the
  // collapsed description its preview.
  EXPECT_LE(test::longest_text_below(window().contentItem()), 2 * 300 + 1);
  EXPECT_LE(text_of("desc-text").size(), 401);
  // Expanded, the description is all there, in pieces of bounded length.
  // (What the box's click calls: a click on the box itself would land on one of its timestamps.)
  page->expandDescription();
  ASSERT_TRUE(page->descriptionExpanded());
  const QString last_piece = QStringLiteral("desc-text-%1").arg(page->descriptionPieces().size() - 1);
  ASSERT_TRUE(h.run_until([&] { return item(last_piece) != nullptr; }, 60s));
  EXPECT_LE(test::longest_text_below(window().contentItem()), qsizetype(kTextPieceChars));
  qsizetype shown = 0;
  for (const QString& piece : page->descriptionPieces()) shown += piece.size();
  EXPECT_GE(shown, qsizetype(description.size()) - 1);
  screenshot("watch-program-hostile-description");
}

// Regression: a player answer's addresses went to the engine as they were: "file://..." made it
// open a local file and an "av://lavfi:..." playlist truncated a file and wrote into it.
TEST_F(WatchProgram, AnAnswerThatNamesLocalFilesOpensNoneOfThem) {
  const std::filesystem::path local = dir / "local";
  std::filesystem::create_directories(local);
  {
    std::ofstream(local / "video.mp4", std::ios::binary) << test::short_clip().video;
    std::ofstream(local / "victim") << "untouched\n";
  }
  const std::string lavfi = "av://lavfi:sine=duration=1,ametadata=mode=print:file=" + (local / "victim").string();
  spoil_player_answer = [&](nlohmann::json& answer) {
    auto& streaming = answer["streamingData"];
    streaming["hlsManifestUrl"] = lavfi;
    for (auto& f : streaming["adaptiveFormats"]) f["url"] = "file://" + (local / "video.mp4").string();
    streaming["formats"] = {{{"itag", 18}, {"url", lavfi}, {"mimeType", "video/mp4; codecs=\"avc1, mp4a\""}}};
  };
  test::FolderWatch watch(local);
  start();
  hand_over("https://www.youtube.com/watch?v=ud9d5cMDP_0");
  ASSERT_TRUE(page_of("ud9d5cMDP_0"));
  ASSERT_TRUE(h.run_until([&] { return player().error().has_value(); }, 60s));
  EXPECT_FALSE(player().frame());
  EXPECT_EQ(watch.touched(), std::vector<std::string>{});
  EXPECT_EQ(test::read_file_bytes(local / "victim"), "untouched\n");
  screenshot("watch-program-hostile-addresses");
}

// Regression: a stream prefetch that a hover started on the cards' lane still ran when the window's
// session ended, and went on using the program's services after they were destroyed.
TEST_F(WatchProgram, AStreamPrefetchStillRunningWhenTheWindowGoesEndsBeforeTheServices) {
  std::mutex m;
  std::condition_variable cv;
  bool asked = false, release = false;
  spoil_player_answer = [&](nlohmann::json&) {
    std::unique_lock lock(m);
    asked = true;
    cv.wait(lock, [&] { return release; });
  };
  start();
  session->context().kit().hover_prefetch().hovered("prefetch001");
  h.advance(kHoverPrefetchDelay);
  ASSERT_TRUE(h.run_until([&] {
    std::lock_guard lock(m);
    return asked;
  }));
  // The answer comes only once the session is on its way out.
  std::thread releaser([&] {
    std::this_thread::sleep_for(300ms);
    {
      std::lock_guard lock(m);
      release = true;
    }
    cv.notify_all();
  });
  session.reset();
  EXPECT_EQ(card_lane().running(), 0u);
  releaser.join();
}

}  // namespace
}  // namespace kelvarin::ui
