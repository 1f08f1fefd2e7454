// The watch page over the real Player: opening with its queue rules, the details filling the page
// and the Player, the next video at the end of playback, related pages, ratings, comments with
// replies and the timed mode, and the live chat, with answers arriving in the order each test picks.
#include "core/Perf.h"
#include "store/Store.h"
#include "ui/app/MenuHooks.h"
#include "ui/cards/CardServices.h"
#include "ui/kit/OpenMenu.h"
#include "ui/pages/watch/WatchPage.h"
#include "ui/pages/watch/WatchSettings.h"

#include "PerfCounting.h"
#include "WatchFixture.h"

#include <QSignalSpy>

#include <fmt/format.h>

#include <cmath>
#include <functional>
#include <map>

namespace kelvarin::ui::watch {
namespace {

using namespace std::chrono_literals;
using test::comments_page;
using test::related_video;
using test::watch_next_of;

class WatchPageTest : public test::WatchFixture {
 protected:
  // The page's list as its view reports it when scrolled to its end, once the draws on their way
  // are done (a report that comes while one is on its way is tested after it).
  void at_end(WatchPage& page) {
    h.process();
    page.listMoved(5000, 800, 4200);
  }
};

std::vector<std::string> ids_of(const std::vector<VideoItem>& videos) {
  std::vector<std::string> out;
  for (const auto& v : videos) out.push_back(v.id);
  return out;
}

TEST_F(WatchPageTest, OpeningSetsUpTheQueueByWhereTheVideoIs) {
  auto list = db->create_playlist("Mine");
  ASSERT_TRUE(list);
  for (const char* id : {"aaaaaaaaaa1", "bbbbbbbbbb2", "cccccccccc3"})
    ASSERT_TRUE(db->add_to_playlist(*list, related_video(id)).ok());
  std::string local = "local:" + std::to_string(*list);

  // A local playlist holding the video becomes the queue, at the video.
  auto& a = open(route::Watch{"bbbbbbbbbb2", local, std::nullopt});
  EXPECT_EQ(ids_of(player().queue()), (std::vector<std::string>{"aaaaaaaaaa1", "bbbbbbbbbb2", "cccccccccc3"}));
  EXPECT_EQ(player().queue_position(), std::optional<size_t>(1));
  EXPECT_EQ(player().video()->id, "bbbbbbbbbb2");
  ASSERT_TRUE(a.local_queue());
  EXPECT_EQ(a.local_queue()->name, "Mine");
  EXPECT_EQ(a.queueTitle(), "Mine");
  EXPECT_EQ(a.queueCounter(), "2 / 3");
  EXPECT_EQ(next.args().back(), "bbbbbbbbbb2");  // a local playlist is not asked for online

  // A video of the queue only moves its position, even with another playlist given.
  player().replace_queue({related_video("x0000000001"), related_video("y0000000002"), related_video("z0000000003"),
                          related_video("w0000000004")},
                         0);
  open(route::Watch{"w0000000004", local, std::nullopt});
  EXPECT_EQ(player().queue().size(), 4u);
  EXPECT_EQ(player().queue_position(), std::optional<size_t>(3));

  // Regression: a playlist holding a video twice, played from its second place, moved to the first.
  player().replace_queue({related_video("r0000000001"), related_video("s0000000002"), related_video("r0000000001")}, 2);
  open(route::Watch{"r0000000001", std::string("PLtwice"), std::nullopt});
  EXPECT_EQ(player().queue_position(), std::optional<size_t>(2));

  // A local playlist without the video: its items, no position.
  open(route::Watch{"dddddddddd4", local, std::nullopt});
  EXPECT_EQ(ids_of(player().queue()), (std::vector<std::string>{"aaaaaaaaaa1", "bbbbbbbbbb2", "cccccccccc3"}));
  EXPECT_FALSE(player().queue_position());

  // Neither: the queue is emptied. A YouTube playlist goes to the details request.
  open(route::Watch{"eeeeeeeeee5", std::string("PLyoutube"), std::nullopt});
  EXPECT_TRUE(player().queue().empty());
  EXPECT_EQ(next.args().back(), "eeeeeeeeee5|PLyoutube");

  // The video that already plays: nothing restarts; a start only seeks.
  uint64_t generation = player().generation();
  open(route::Watch{"eeeeeeeeee5", std::nullopt, 90.0});
  EXPECT_EQ(player().generation(), generation);
  open("eeeeeeeeee5");
  EXPECT_EQ(player().generation(), generation);
  EXPECT_EQ(player().video()->thumbnail, "https://i.ytimg.com/vi/eeeeeeeeee5/hqdefault.jpg");
}

TEST_F(WatchPageTest, DetailsFillThePageThePlayerTheHistoryAndTheNextVideo) {
  player().replace_queue({related_video("q0000000001"), related_video("vid00000001"), related_video("q0000000003")}, 0);
  auto& page = open("vid00000001");
  EXPECT_EQ(page.details_status(), DetailsStatus::Loading);
  WatchNext w = watch_next_of("vid00000001");
  w.chapters = {{"Intro", std::nullopt, 0}, {"Main", std::nullopt, 60}};
  w.playlist = PlaylistPanel{"PL1", "The list", {related_video("q0000000003"), related_video("p0000000004")}};
  w.related.insert(w.related.begin(), related_video("short000001"));
  std::get<VideoItem>(w.related.front()).is_short = true;
  player().update_current_item([] {
    VideoItem v = related_video("vid00000001");
    v.duration_secs = 754;
    return v;
  }());
  next.answer("vid00000001", w);
  ASSERT_TRUE(until([&] { return page.details_status() == DetailsStatus::Loaded; }));

  const VideoItem& item = *player().video();
  EXPECT_EQ(item.title, "Title of vid00000001");
  EXPECT_EQ(item.channel_id, "UCowner");
  EXPECT_EQ(item.duration_text, "12:34");
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].id, "vid00000001");
  EXPECT_EQ(player().chapters().size(), 2u);
  // The playlist panel adds what the queue lacks, in its order; the position stays on the video.
  EXPECT_EQ(ids_of(player().queue()),
            (std::vector<std::string>{"q0000000001", "vid00000001", "q0000000003", "p0000000004"}));
  EXPECT_EQ(player().queue_position(), std::optional<size_t>(1));
  EXPECT_EQ(page.queueTitle(), "The list");

  // The next video skips the Short; its streams are resolved 8 s later.
  ASSERT_TRUE(h.watch_session().next_video());
  EXPECT_EQ(h.watch_session().next_video()->id, "nextvid0000");
  h.advance(7900ms);
  EXPECT_TRUE(prefetched.empty());
  h.advance(200ms);
  ASSERT_TRUE(until([&] {
    std::lock_guard lock(prefetch_mutex);
    return prefetched.size() == 1;
  }));
  EXPECT_EQ(prefetched[0], "nextvid0000");

  EXPECT_EQ(page.infoLine(), "1,234 views  Dec 1, 2026");
  EXPECT_EQ(page.description(), "Line one\nLine two\nLine three");
  page.expandDescription();
  EXPECT_EQ(page.description(), "Line one\nLine two\nLine three\nLine four");
  // The comments are asked for on a worker: wait for the request rather than expect it already made.
  ASSERT_TRUE(until([&] { return comments.count() > 0; }));
  EXPECT_EQ(comments.args(), (std::vector<std::string>{"comments-vid00000001"}));
}

TEST_F(WatchPageTest, FailedDetailsShowTheErrorAndStartNothingElse) {
  auto& page = open("vid00000001");
  next.answer("vid00000001", Error("next: HTTP status 500", Error("server said no")));
  ASSERT_TRUE(until([&] { return page.details_status() == DetailsStatus::Failed; }));
  EXPECT_EQ(page.detailsError(), "Could not load video details: next: HTTP status 500: server said no");
  EXPECT_EQ(comments.count(), 0u);
  at_end(page);
  h.process();
  EXPECT_EQ(related.count(), 0u);
  EXPECT_FALSE(h.watch_session().next_video());
}

// Regression: the page never showed the DeArrow title, whatever the setting and the cache held.
TEST_F(WatchPageTest, TheTitleIsTheCachedDeArrowOneWhileTheSettingIsOn) {
  ASSERT_TRUE(test::set_settings(settings, R"({"dearrow_titles": true})"));
  const std::string id = "dearrow0001";  // the cache is the process's: an id no other test uses
  auto& page = open(id);
  next.answer(id, watch_next_of(id));
  ASSERT_TRUE(until([&] { return page.details_status() == DetailsStatus::Loaded; }));
  EXPECT_EQ(page.title(), "Title of dearrow0001");  // nothing cached yet

  // A card's lookup brings the entry: the page shows its title at once.
  QSignalSpy details(&page, &WatchPage::detailsChanged);
  branding_cache().put(id, BrandingEntry{Branding{"What it really is", std::nullopt}});
  Q_EMIT h.cards().brandingArrived(QString::fromStdString(id));
  EXPECT_GE(details.count(), 1);
  EXPECT_EQ(page.title(), "What it really is");

  ASSERT_TRUE(test::set_settings(settings, R"({"dearrow_titles": false})"));
  EXPECT_TRUE(until([&] { return page.title() == "Title of dearrow0001"; }));
}

// Regression: the page showed a transport failure whole ("POST http://…/next?prettyPrint=false:
// …"), and once the host was back the player's Retry loaded the video but left the page failed.
TEST_F(WatchPageTest, FailedPartsShowTheFriendlyTextAndLoadAgainWhenThePlayerLoads) {
  auto& page = open("vid00000001");
  const Error offline("POST http://127.0.0.1:9/youtubei/v1/next?prettyPrint=false",
                      Error("Couldn't connect to server"));
  next.answer("vid00000001", offline);
  ASSERT_TRUE(until([&] { return page.details_status() == DetailsStatus::Failed; }));
  EXPECT_EQ(page.detailsError(), "Could not load video details: Couldn't reach YouTube. Check your connection.");
  const size_t asked = next.count();
  play_loaded(1);  // the Player's Retry got the video
  ASSERT_TRUE(until([&] { return next.count() == asked + 1; }));
  EXPECT_EQ(page.details_status(), DetailsStatus::Loading);
  next.answer("vid00000001", watch_next_of("vid00000001"));
  ASSERT_TRUE(until([&] { return page.details_status() == DetailsStatus::Loaded; }));

  ASSERT_TRUE(until([&] { return comments.waiting() == 1; }));
  comments.answer("comments-vid00000001", offline);
  ASSERT_TRUE(until([&] { return page.comments().comments_status() == CommentsStatus::Failed; }));
  EXPECT_EQ(page.comments().text(), "Could not load comments: Couldn't reach YouTube. Check your connection.");
  player().play_video(*player().video(), 0.0);
  play_loaded(2);
  ASSERT_TRUE(until([&] { return comments.waiting() == 1; }));
  EXPECT_EQ(page.comments().comments_status(), CommentsStatus::Loading);
  EXPECT_EQ(next.count(), asked + 1);  // what had loaded is not asked for again
}

TEST_F(WatchPageTest, ALateAnswerOfAnotherVideoDoesNotChooseWhatFollows) {
  // Regression: the details of a page no longer playing still set the next video, so video B
  // ended into A's related video.
  auto& a = open("aaaaaaaaaa1");
  auto& b = open("bbbbbbbbbb2");
  next.answer("bbbbbbbbbb2", watch_next_of("bbbbbbbbbb2"));
  ASSERT_TRUE(until([&] { return b.details_status() == DetailsStatus::Loaded; }));
  next.answer("aaaaaaaaaa1", watch_next_of("aaaaaaaaaa1"));
  ASSERT_TRUE(until([&] { return a.details_status() == DetailsStatus::Loaded; }));
  ASSERT_TRUE(h.watch_session().next_video());
  EXPECT_EQ(h.watch_session().next_video()->id, "nextbbbbbbb");
  EXPECT_EQ(player().video()->title, "Title of bbbbbbbbbb2");  // the Player keeps B's details
  h.advance(9s);
  EXPECT_TRUE(until([&] {
    std::lock_guard lock(prefetch_mutex);
    return prefetched == std::vector<std::string>{"nextbbbbbbb"};
  }));
}

TEST_F(WatchPageTest, TheEndOfPlaybackStepsOnOnceFromThePageOfTheVideoThatEnded) {
  // Regression: every live watch page reacted to the end: N pages gave N "Up next" toasts and
  // pages of other videos navigated too.
  auto& a = open("aaaaaaaaaa1");
  next.answer("aaaaaaaaaa1", watch_next_of("aaaaaaaaaa1"));
  ASSERT_TRUE(until([&] { return a.details_status() == DetailsStatus::Loaded; }));
  auto& b1 = open("bbbbbbbbbb2");
  next.answer("bbbbbbbbbb2", watch_next_of("bbbbbbbbbb2"));
  ASSERT_TRUE(until([&] { return b1.details_status() == DetailsStatus::Loaded; }));
  auto& b2 = open("bbbbbbbbbb2");  // the same video in another tab
  next.answer("bbbbbbbbbb2", watch_next_of("bbbbbbbbbb2"));
  ASSERT_TRUE(until([&] { return b2.details_status() == DetailsStatus::Loaded; }));
  play_loaded(1);
  play_to_end();
  ASSERT_TRUE(player().ended());
  EXPECT_EQ(toast_messages(), (std::vector<std::string>{"Up next: Video nextbbbbbbb"}));
  h.advance(1400ms);
  EXPECT_TRUE(navigated.empty());
  h.advance(200ms);
  ASSERT_EQ(navigated.size(), 1u);
  EXPECT_EQ(navigated[0], Route(route::Watch{"nextbbbbbbb", std::nullopt, std::nullopt}));
}

TEST_F(WatchPageTest, TheNextVideoWaitsUntilPlaybackIsStillOverAndFollowsTheSwitch) {
  auto& page = open("aaaaaaaaaa1");
  next.answer("aaaaaaaaaa1", watch_next_of("aaaaaaaaaa1"));
  ASSERT_TRUE(until([&] { return page.details_status() == DetailsStatus::Loaded; }));
  play_loaded(1);
  play_to_end();
  ASSERT_EQ(toast_messages().size(), 1u);
  player().seek(0);  // the user starts the video again within the 1.5 s
  player().play_video(related_video("aaaaaaaaaa1"));
  h.advance(2s);
  EXPECT_TRUE(navigated.empty());

  // Autoplay off: the next video is still chosen, but the end shows nothing and opens nothing.
  EXPECT_TRUE(test::set_settings(settings, R"({"autoplay_next": false})"));
  auto& other = open("cccccccccc3");
  next.answer("cccccccccc3", watch_next_of("cccccccccc3"));
  ASSERT_TRUE(until([&] { return other.details_status() == DetailsStatus::Loaded; }));
  EXPECT_TRUE(h.watch_session().next_video());
  uint64_t toasts = h.kit().toasts()->list().next_id();
  play_loaded(2);
  play_to_end();
  h.advance(2s);
  EXPECT_EQ(h.kit().toasts()->list().next_id(), toasts);
  EXPECT_TRUE(navigated.empty());
  h.advance(9s);
  h.run_until([] { return false; }, 50ms);
  std::lock_guard lock(prefetch_mutex);
  EXPECT_EQ(prefetched, (std::vector<std::string>{"nextaaaaaaa"}));  // only while autoplay is on
}

TEST_F(WatchPageTest, RelatedPagesAppendUntilOneFails) {
  auto& page = open("vid00000001");
  next.answer("vid00000001", watch_next_of("vid00000001"));
  ASSERT_TRUE(until([&] { return page.details_status() == DetailsStatus::Loaded; }));
  // The list's spinner binds to relatedLoading: it shows only if the property's own signal is heard.
  const QMetaObject* meta = page.metaObject();
  QSignalSpy loading_heard(&page, meta->property(meta->indexOfProperty("relatedLoading")).notifySignal());
  at_end(page);
  at_end(page);  // one page at a time
  ItemPage more;
  more.items = {related_video("r0000000003")};
  more.continuation = "related-3";
  ASSERT_TRUE(until([&] { return related.waiting() == 1; }));
  EXPECT_TRUE(page.relatedLoading());
  EXPECT_EQ(loading_heard.count(), 1);
  related.answer("related-2", more);
  ASSERT_TRUE(until([&] { return !page.related_loading(); }));
  EXPECT_EQ(loading_heard.count(), 2);
  EXPECT_EQ(page.details()->related.size(), 3u);
  EXPECT_EQ(page.relatedRows()->count(), 3);
  at_end(page);
  ASSERT_TRUE(until([&] { return related.waiting() == 1; }));
  related.answer("related-3", Error("gone"));
  ASSERT_TRUE(until([&] { return !page.related_loading(); }));
  EXPECT_FALSE(page.details()->related_continuation);
  at_end(page);
  h.process();
  EXPECT_EQ(related.count(), 2u);
}

// What a list model reported, in order: "+2..2" rows inserted, "-0..1" removed, "~1..1" changed,
// "reset".
std::shared_ptr<std::string> heard_by(QAbstractItemModel* model) {
  auto log = std::make_shared<std::string>();
  auto add = [log](const std::string& what) { *log += (log->empty() ? "" : " ") + what; };
  auto range = [](int first, int last) { return std::to_string(first) + ".." + std::to_string(last); };
  QObject::connect(model, &QAbstractItemModel::rowsInserted,
                   [=](const QModelIndex&, int first, int last) { add("+" + range(first, last)); });
  QObject::connect(model, &QAbstractItemModel::rowsRemoved,
                   [=](const QModelIndex&, int first, int last) { add("-" + range(first, last)); });
  QObject::connect(model, &QAbstractItemModel::dataChanged,
                   [=](const QModelIndex& a, const QModelIndex& b) { add("~" + range(a.row(), b.row())); });
  QObject::connect(model, &QAbstractItemModel::modelReset, [=] { add("reset"); });
  return log;
}

// The page's lists are models changed by their rows, and only when what they show differs: a next
// related page inserts its rows, a filter takes out only its rows, the Player's many changes while
// it plays leave its queue and chapters alone, and an entry added to the queue is one new row.
TEST_F(WatchPageTest, TheListsChangeByTheirRowsAndOnlyWhenTheyDiffer) {
  player().replace_queue({related_video("q0000000001"), related_video("vid00000001")}, 1);
  auto& page = open("vid00000001");
  WatchNext w = watch_next_of("vid00000001");
  w.chapters = {{"Intro", std::nullopt, 0}, {"Main", std::nullopt, 60}};
  w.related.push_back(related_video("blocked0001"));
  std::get<VideoItem>(w.related.back()).channel_id = "UCblocked";
  next.answer("vid00000001", w);
  ASSERT_TRUE(until([&] { return page.details_status() == DetailsStatus::Loaded; }));
  ASSERT_EQ(page.relatedRows()->count(), 3);
  EXPECT_EQ(page.relatedRows()->row(2)["id"].toString(), "blocked0001");
  EXPECT_EQ(page.queue()->count(), 2);
  EXPECT_EQ(page.queue()->row(1)["id"].toString(), "vid00000001");
  EXPECT_EQ(page.chapters()->row(1)["timeText"].toString(), "1:00");
  EXPECT_EQ(page.playerChapters()->count(), 2);
  play_loaded(1);
  auto related_heard = heard_by(page.relatedRows());
  auto queue_heard = heard_by(page.queue());
  auto chapters_heard = heard_by(page.playerChapters());

  int player_changes = 0;
  QObject::connect(entity.get(), &PlayerEntity::changed, [&] { ++player_changes; });
  for (double at : {1.0, 2.0, 3.0}) {
    engines.last().events->send(player::PropertyChange{"time-pos", player::MpvValue(at)});
    h.process();
  }
  ASSERT_TRUE(until([&] { return player_changes >= 3; }));

  at_end(page);
  ItemPage more;
  more.items = {related_video("r0000000004")};
  ASSERT_TRUE(until([&] { return related.waiting() == 1; }));
  related.answer("related-2", more);
  ASSERT_TRUE(until([&] { return page.relatedRows()->count() == 4; }));
  EXPECT_EQ(*related_heard, "+3..3");

  ASSERT_TRUE(test::set_settings(settings, R"({"blocked_channels": [["UCblocked", "Blocked"]]})").ok());
  ASSERT_TRUE(until([&] { return page.relatedRows()->count() == 3; }));
  EXPECT_EQ(*related_heard, "+3..3 -2..2");

  player().enqueue(related_video("e0000000005"));
  h.process();
  EXPECT_EQ(*queue_heard, "+2..2");
  EXPECT_EQ(*chapters_heard, "");
}

TEST_F(WatchPageTest, TheDownloadMenuOffersFiveFormatsAndHandsThePickToTheDownloads) {
  auto& page = open("dddddddddd4");
  next.answer("dddddddddd4", watch_next_of("dddddddddd4"));
  ASSERT_TRUE(until([&] { return page.details_status() == DetailsStatus::Loaded; }));
  page.openDownloadMenu(10, 10);
  std::vector<std::pair<std::string, std::string>> entries;
  for (const auto& item : h.kit().menu()->items()) entries.emplace_back(item.label, item.icon);
  EXPECT_EQ(entries,
            (std::vector<std::pair<std::string, std::string>>{{"1080p (recommended)", "film"},
                                                              {"Best available (up to 4K, large files)", "film"},
                                                              {"Up to 720p", "film"},
                                                              {"Up to 480p", "film"},
                                                              {"Audio only", "music"}}));

  std::vector<std::pair<std::string, std::optional<std::string>>> started;
  h.menu_hooks().start_download = [&](const VideoItem& v, const std::optional<std::string>& format) {
    started.emplace_back(v.id, format);
  };
  (*h.kit().menu()->items()[3].handler)();
  (*h.kit().menu()->items()[4].handler)();
  h.menu_hooks() = {};
  EXPECT_EQ(started, (std::vector<std::pair<std::string, std::optional<std::string>>>{{"dddddddddd4", "480"},
                                                                                      {"dddddddddd4", "audio"}}));
}

TEST_F(WatchPageTest, RatingsAreLocalFirstAndReachTheAccountOneRequestAtATime) {
  auto& page = open("vid00000001");
  page.rating().like();
  EXPECT_EQ(db->kv_get("rating:vid00000001"), "1");
  EXPECT_EQ(page.rating().value(), 1);
  EXPECT_EQ(rates.count(), 0u);  // signed out: nothing is sent

  // Regression: like then unlike sent both at once; the later arrival decided the account's state.
  signed_in = true;
  page.rating().dislike();
  page.rating().dislike();  // back to none while "dislike" is on its way
  page.rating().like();     // and to like: only this wish is kept
  EXPECT_EQ(db->kv_get("rating:vid00000001"), "1");
  ASSERT_TRUE(until([&] { return rates.waiting() == 1; }));
  EXPECT_EQ(rates.args(), (std::vector<std::string>{"vid00000001:dislike"}));
  rates.answer("vid00000001:dislike", Error("refused"));
  ASSERT_TRUE(until([&] { return rates.waiting() == 1; }));
  EXPECT_EQ(rates.args(), (std::vector<std::string>{"vid00000001:dislike", "vid00000001:like"}));
  EXPECT_EQ(toast_messages(), (std::vector<std::string>{"Couldn't update the rating on your YouTube account"}));
  rates.answer("vid00000001:like", Status());
  h.run_until([] { return false; }, 50ms);
  EXPECT_EQ(rates.count(), 2u);
  EXPECT_EQ(db->kv_get("rating:vid00000001"), "1");  // never rolled back
}

TEST_F(WatchPageTest, DislikeCountsComeWithTheRydSettingAndFollowTheClicks) {
  votes.preset("vid00000001", DislikeVotes{10, 4, 100, 4.0});
  auto& page = open("vid00000001");
  next.answer("vid00000001", watch_next_of("vid00000001"));
  ASSERT_TRUE(until([&] { return page.rating().votes().has_value(); }));
  EXPECT_EQ(page.rating().likeLabel(), "10");
  EXPECT_EQ(page.rating().dislikeLabel(), "4");
  page.rating().dislike();
  EXPECT_EQ(page.rating().dislikeLabel(), "5");
  EXPECT_TRUE(page.rating().hasRatio());

  EXPECT_TRUE(test::set_settings(settings, R"({"ryd": false})"));
  auto& off = open("vid00000002");
  next.answer("vid00000002", watch_next_of("vid00000002"));
  ASSERT_TRUE(until([&] { return off.details_status() == DetailsStatus::Loaded; }));
  EXPECT_EQ(votes.args(), (std::vector<std::string>{"vid00000001"}));
  EXPECT_EQ(off.rating().likeLabel(), "1,234");
  EXPECT_EQ(off.rating().dislikeLabel(), "");
}

TEST_F(WatchPageTest, AReopenedPagesCountsHoldTheStoredRating) {
  // Regression: a video liked signed out showed the filled thumb but its count without the +1 once
  // reopened: the count was taken to hold the rating already, which only the account's does.
  struct Case {
    const char* stored;
    bool signed_in, ryd;
    const char* like_label;
    const char* dislike_label;
    // Once the rating is taken back.
    const char* like_back;
    const char* dislike_back;
  } cases[] = {
      {"1", false, false, "1,235", "", "1,234", ""}, {"1", true, false, "1,234", "", "1,233", ""},
      {"0", false, false, "1,234", "", "1,234", ""}, {"-1", false, false, "1,234", "", "1,234", ""},
      {"1", false, true, "11", "4", "10", "4"},      {"1", true, true, "10", "4", "9", "4"},
      {"-1", false, true, "10", "5", "10", "4"},     {"-1", true, true, "10", "4", "10", "3"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.stored) + (c.signed_in ? " signed in" : " signed out") + (c.ryd ? " ryd" : ""));
    const std::string id = "rated00000" + std::to_string(n++);
    ASSERT_TRUE(db->kv_set("rating:" + id, c.stored).ok());
    signed_in = c.signed_in;
    EXPECT_TRUE(test::set_settings(settings, c.ryd ? R"({"ryd": true})" : R"({"ryd": false})"));
    votes.preset(id, DislikeVotes{10, 4, 100, 4.0});
    auto& page = open(id);
    next.answer(id, watch_next_of(id));
    ASSERT_TRUE(until(
        [&] { return page.details_status() == DetailsStatus::Loaded && page.rating().votes().has_value() == c.ryd; }));
    EXPECT_EQ(page.rating().likeLabel().toStdString(), c.like_label);
    EXPECT_EQ(page.rating().dislikeLabel().toStdString(), c.dislike_label);

    const std::string stored = c.stored;
    if (stored == "1") page.rating().like();
    if (stored == "-1") page.rating().dislike();
    EXPECT_EQ(page.rating().value(), 0);
    EXPECT_EQ(page.rating().likeLabel().toStdString(), c.like_back);
    EXPECT_EQ(page.rating().dislikeLabel().toStdString(), c.dislike_back);
    if (c.signed_in && stored != "0") rates.answer(id + ":removelike", Status());
  }
}

uint64_t page_renders() { return perf_take_counters()[size_t(PerfCounter::PageRenders)]; }

TEST_F(WatchPageTest, PageRendersCountOncePerTurnWhileTheDiagnosticsAreOn) {
  auto& page = open("vid00000001");
  h.process();
  page.refresh();
  h.process();
  EXPECT_EQ(page_renders(), 0u);  // the switch is off

  const test::PerfCounting counting;
  page.refresh();  // several of the page's signals, twice, in one turn
  page.refresh();
  h.process();
  EXPECT_EQ(page_renders(), 1u);
  page.on_player_event(int(player::PlayerEvent::Loaded));  // asks for nothing
  h.process();
  EXPECT_EQ(page_renders(), 0u);
  page.refresh();
  h.process();
  page.comments().toggleTimed();
  h.process();
  EXPECT_EQ(page_renders(), 2u);
  next.answer("vid00000001", watch_next_of("vid00000001"));
  ASSERT_TRUE(until([&] { return page.details_status() == DetailsStatus::Loaded; }));
  h.process();
  EXPECT_GE(page_renders(), 1u);
}

// Regression: a page kept for back (or in another tab) told its view of every change of the Player,
// about 25 page renders a second while the mini player played on, and redrew on every new ambient
// colour.
TEST_F(WatchPageTest, APageNotShownHearsNothingOfThePlayerAndCatchesUpAsItShows) {
  auto& page = open("vid00000001");
  next.answer("vid00000001", watch_next_of("vid00000001"));
  ASSERT_TRUE(until([&] { return page.details_status() == DetailsStatus::Loaded; }));
  play_loaded(1);
  page.setShown(false);
  h.process();

  std::map<std::string, int> heard;
  QObject listening;  // the connections end with the test
  auto count = [&](auto signal, const char* name) {
    QObject::connect(&page, signal, &listening, [&heard, name] { ++heard[name]; });
  };
  count(&WatchPage::queueChanged, "queue");
  count(&WatchPage::chaptersChanged, "chapters");
  count(&WatchPage::currentChapterChanged, "chapter");
  count(&WatchPage::detailsChanged, "details");
  count(&WatchPage::subscribedChanged, "subscribed");
  count(&WatchPage::refreshRequested, "refresh");
  auto queue_heard = heard_by(page.queue());
  int ambient_changes = 0;
  QObject::connect(entity.get(), &PlayerEntity::playerEvent, &listening, [&](int event) {
    if (event == int(player::PlayerEvent::AmbientChanged)) ++ambient_changes;
  });
  const test::PerfCounting counting;

  // Two thousand frames as the video plays on elsewhere, their colour turning every twelfth.
  constexpr int kFrames = 2000;
  for (int i = 0; i < kFrames; ++i) {
    engines.last().events->send(player::PropertyChange{"time-pos", player::MpvValue(i * 0.04)});
    engines.last().put_frame(64, 36, (i / 12) % 2 ? 0xFF2040A0 : 0xFFE0C020, uint64_t(i) + 1);
    engines.last().events->send(player::FrameReady{});
    h.process();
  }
  ASSERT_TRUE(until([&] { return std::abs(player().position() - (kFrames - 1) * 0.04) < 1e-6; }));
  // The queue changes too.
  player().replace_queue({related_video("q0000000001"), related_video("vid00000001"), related_video("q0000000003")}, 1);
  h.process();
  EXPECT_GT(ambient_changes, 100);
  for (const auto& [name, times] : heard) EXPECT_EQ(times, 0) << name;
  EXPECT_EQ(*queue_heard, "");
  EXPECT_EQ(page_renders(), 0u);

  // Shown again, it shows the Player as it is now.
  page.setShown(true);
  h.process();
  EXPECT_GT(heard["queue"], 0);
  EXPECT_EQ(page.queue()->count(), 3);
  EXPECT_EQ(page.queueCounter(), "2 / 3");
  EXPECT_EQ(page.queueLength(), 3);
  EXPECT_EQ(page.queueCurrent(), 1);
  EXPECT_GT(heard["refresh"], 0);  // the ambient colour moved meanwhile
  EXPECT_GT(page_renders(), 0u);

  // Shown, it tells its view of the queue when its place or length changes, not on every frame.
  const int told = heard["queue"];
  for (int i = 0; i < 50; ++i) {
    engines.last().events->send(player::PropertyChange{"time-pos", player::MpvValue(100 + i * 0.04)});
    h.process();
  }
  ASSERT_TRUE(until([&] { return std::abs(player().position() - (100 + 49 * 0.04)) < 1e-6; }));
  EXPECT_EQ(heard["queue"], told);
  player().play_queue_index(2);
  h.process();
  EXPECT_GT(heard["queue"], told);
  EXPECT_EQ(page.queueCurrent(), 2);
}

class CommentsTest : public WatchPageTest {
 protected:
  WatchPage& loaded_page() {
    auto& page = open("vid00000001");
    next.answer("vid00000001", watch_next_of("vid00000001"));
    EXPECT_TRUE(until([&] { return page.details_status() == DetailsStatus::Loaded; }));
    return page;
  }
};

TEST_F(CommentsTest, FirstPageNextPagesAndTheirFailures) {
  auto& page = loaded_page();
  EXPECT_EQ(page.comments().comments_status(), CommentsStatus::Loading);
  auto first = comments_page({"c1", "c2"}, "more-1");
  first.count_text = "1,234";
  comments.answer("comments-vid00000001", first);
  ASSERT_TRUE(until([&] { return page.comments().comments_status() == CommentsStatus::Loaded; }));
  EXPECT_EQ(page.comments().header(), "1,234 Comments");
  // A first page without sort tokens takes the details' pair.
  EXPECT_EQ(page.comments().page().top_token, "top-vid00000001");
  EXPECT_EQ(page.comments().page().newest_token, "new-vid00000001");

  at_end(page);
  ASSERT_TRUE(until([&] { return comments.waiting() == 1; }));
  at_end(page);  // one further page at a time
  h.process();
  EXPECT_EQ(comments.count(), 2u);
  comments.answer("more-1", Error("network"));
  ASSERT_TRUE(until([&] { return !page.comments().comments_loading(); }));
  EXPECT_EQ(page.comments().page().comments.size(), 2u);
  EXPECT_FALSE(page.comments().list().continuation());  // paging ends quietly

  // A new order loads under the head of the old one, which goes with a failure.
  page.comments().selectSort(int(CommentSort::Newest));
  EXPECT_TRUE(page.comments().reloading());
  EXPECT_TRUE(page.comments().headShown());
  EXPECT_TRUE(page.comments().hasNewestSort());
  comments.answer("new-vid00000001", Error("next: HTTP status 403"));
  ASSERT_TRUE(until([&] { return page.comments().comments_status() == CommentsStatus::Failed; }));
  EXPECT_FALSE(page.comments().headShown());
  EXPECT_EQ(page.comments().text(), "Could not load comments: next: HTTP status 403");
}

TEST_F(CommentsTest, APageOfTheOldOrderNeverLandsInTheNewOne) {
  // Regression: comment loads carried no number, so an append of the old order landed in the
  // newly chosen order's list.
  auto& page = loaded_page();
  comments.answer("comments-vid00000001", comments_page({"top1", "top2"}, "top-more"));
  ASSERT_TRUE(until([&] { return page.comments().comments_status() == CommentsStatus::Loaded; }));
  at_end(page);
  ASSERT_TRUE(until([&] { return comments.waiting() == 1; }));
  page.comments().selectSort(int(CommentSort::Newest));
  ASSERT_TRUE(until([&] { return comments.waiting() == 2; }));
  comments.answer("new-vid00000001", comments_page({"new1"}, "new-more"));
  ASSERT_TRUE(until([&] { return page.comments().comments_status() == CommentsStatus::Loaded; }));
  comments.answer("top-more", comments_page({"top3"}, "top-more-2"));
  h.run_until([] { return false; }, 50ms);
  ASSERT_EQ(page.comments().page().comments.size(), 1u);
  EXPECT_EQ(page.comments().page().comments[0].id, "new1");
  EXPECT_EQ(page.comments().list().continuation(), "new-more");
  EXPECT_FALSE(page.comments().comments_loading());
}

TEST_F(CommentsTest, RepliesLoadOncePerThreadAndAClosedThreadDropsItsAnswer) {
  // Regression: open, close and open again before the answer (or two clicks on "Show more
  // replies") asked twice and showed the replies twice.
  auto& page = loaded_page();
  auto first = comments_page({"c1"});
  first.comments[0].replies_continuation = "replies-c1";
  first.comments[0].reply_count_text = "3";
  comments.answer("comments-vid00000001", first);
  ASSERT_TRUE(until([&] { return page.comments().comments_status() == CommentsStatus::Loaded; }));

  // Closed before the answer: the answer opens nothing.
  page.comments().toggleReplies("c1");
  page.comments().toggleReplies("c1");
  comments.answer("replies-c1", comments_page({"r1", "r2"}, "replies-more"));
  h.run_until([] { return false; }, 50ms);
  EXPECT_FALSE(page.comments().replies().contains("c1"));

  // Open, close and open again before the answers: the thread shows one page, once.
  page.comments().toggleReplies("c1");
  page.comments().toggleReplies("c1");
  page.comments().toggleReplies("c1");
  comments.answer("replies-c1", comments_page({"r1", "r2"}, "replies-more"));
  comments.answer("replies-c1", comments_page({"r1", "r2"}, "replies-more"));
  ASSERT_TRUE(until([&] { return page.comments().replies().at("c1").status == RepliesState::Status::Loaded; }));
  h.run_until([] { return false; }, 50ms);
  EXPECT_EQ(page.comments().replies().at("c1").replies.size(), 2u);
  EXPECT_EQ(comments.count(), 4u);

  page.comments().moreReplies("c1");
  page.comments().moreReplies("c1");
  ASSERT_TRUE(until([&] { return comments.waiting() == 1; }));
  h.process();
  EXPECT_EQ(comments.waiting(), 1u);
  comments.answer("replies-more", comments_page({"r3"}));
  ASSERT_TRUE(until([&] { return page.comments().replies().at("c1").replies.size() == 3; }));
  h.run_until([] { return false; }, 50ms);
  EXPECT_EQ(page.comments().replies().at("c1").replies.size(), 3u);
  EXPECT_FALSE(page.comments().replies().at("c1").continuation);

  // A failed page replaces the thread; closing and opening loads again.
  page.comments().toggleReplies("c1");
  page.comments().toggleReplies("c1");
  comments.answer("replies-c1", Error("gone"));
  ASSERT_TRUE(until([&] { return page.comments().replies().at("c1").status == RepliesState::Status::Failed; }));
  EXPECT_EQ(page.comments().replies().at("c1").error, "gone");
}

// Five replies by A to E whose texts answer the one before: nested by their mentions, at most three
// deep, with the lines that join each block to its later siblings.
CommentsPage mention_chain(std::optional<std::string> continuation) {
  CommentsPage p;
  const char* texts[] = {"great video", "@A thanks!", "@b, agreed", "@C. no", "@D yes"};
  for (int i = 0; i < 5; ++i) {
    std::string name(1, char('A' + i));
    p.comments.push_back(test::comment_of("r" + name, name, texts[i]));
  }
  p.continuation = std::move(continuation);
  return p;
}

TEST_F(CommentsTest, RepliesNestByMentionAndEachBlockKnowsTheLinesBesideIt) {
  auto& page = loaded_page();
  auto first = comments_page({"c1", "c2"});
  first.comments[0].replies_continuation = "replies-c1";
  first.comments[0].reply_count_text = "5";
  comments.answer("comments-vid00000001", first);
  ASSERT_TRUE(until([&] { return page.comments().comments_status() == CommentsStatus::Loaded; }));
  struct Row {
    std::string key;
    int depth;
    bool last;
    std::vector<int> guides;
    bool operator==(const Row&) const = default;
  };
  auto rows = [&] {
    std::vector<Row> out;
    for (const auto& v : page.comments().rows()) {
      QVariantMap m = v.toMap();
      Row r{CommentRowsModel::key_of(m).toStdString(), m["depth"].toInt(), m["last"].toBool(), {}};
      for (const auto& g : m["guides"].toList()) r.guides.push_back(g.toInt());
      out.push_back(r);
    }
    return out;
  };
  for (auto [continuation, tail] :
       {std::pair{std::optional<std::string>("replies-more"), true}, std::pair{std::optional<std::string>(), false}}) {
    page.comments().toggleReplies("c1");
    comments.answer("replies-c1", mention_chain(continuation));
    ASSERT_TRUE(until([&] { return page.comments().replies().at("c1").status == RepliesState::Status::Loaded; }));
    // A (1), B under A (2), C, D and E under B (3); A's block is the last one only without "Show
    // more replies" below it, so only then does its line stop at its elbow.
    std::vector<Row> want = {{"comment:c1", 0, false, {}},
                             {"reply:rA", 1, !tail, {}},
                             {"reply:rB", 2, true, tail ? std::vector<int>{1} : std::vector<int>{}},
                             {"reply:rC", 3, false, tail ? std::vector<int>{1} : std::vector<int>{}},
                             {"reply:rD", 3, false, tail ? std::vector<int>{1} : std::vector<int>{}},
                             {"reply:rE", 3, true, tail ? std::vector<int>{1} : std::vector<int>{}}};
    if (tail) want.push_back({"more:c1", 1, true, {}});
    want.push_back({"comment:c2", 0, false, {}});
    EXPECT_EQ(rows(), want) << (tail ? "with more replies" : "without");
    page.comments().toggleReplies("c1");
  }
}

TEST_F(CommentsTest, TimedModeCountsWhatPlaybackReachedAndLoadsUpTo400) {
  auto& page = loaded_page();
  CommentsPage first;
  first.comments = {test::comment_of("t1", "A", "at 0:10 look"), test::comment_of("t2", "B", "1:15 wow"),
                    test::comment_of("t3", "C", "1:06:40 the end"), test::comment_of("t4", "D", "no time")};
  first.continuation = "more-1";
  comments.answer("comments-vid00000001", first);
  ASSERT_TRUE(until([&] { return page.comments().comments_status() == CommentsStatus::Loaded; }));
  page.comments().toggleTimed();
  EXPECT_EQ(page.comments().timed_count(), 0u);
  h.advance(500ms);
  ASSERT_TRUE(until([&] { return comments.waiting() == 1; }));  // the tick looks for more timestamps
  auto more = comments_page({"x1"});
  more.comments[0].text = "back at 0:20";  // a later page's timestamps count too
  comments.answer("more-1", more);
  ASSERT_TRUE(until([&] { return !page.comments().comments_loading(); }));
  player().seek(80);
  h.advance(500ms);
  ASSERT_DOUBLE_EQ(player().position(), 80);
  EXPECT_EQ(page.comments().timed_count(), 3u);
  auto rows = page.comments().rows();
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[0].toMap()["timeText"], "1:15");  // the one reached last comes first
  EXPECT_TRUE(rows[0].toMap()["highlight"].toBool());
  EXPECT_EQ(rows[1].toMap()["timeText"], "0:20");
  EXPECT_EQ(rows[2].toMap()["timeText"], "0:10");
  EXPECT_EQ(page.comments().timedStatus(), "1 more later in the video");
  player().seek(5);  // backwards: the count goes down at the next tick
  h.advance(500ms);
  EXPECT_EQ(page.comments().timed_count(), 0u);
  page.comments().selectSort(int(CommentSort::Top));
  EXPECT_FALSE(page.comments().timed());
  EXPECT_EQ(page.comments().timed_count(), 0u);
}

// The timed mode asks for further pages every tick until 400 comments are loaded; pages that add
// no comment, or give their token back, end the paging ("No more results") however long it ticks.
TEST_F(CommentsTest, PagesThatAddNoCommentOrGiveTheirTokenBackEndThePaging) {
  struct Case {
    const char* name;
    std::function<CommentsPage(int n)> page;  // the answer to "more-<n>"
    size_t want_next_pages;
  } cases[] = {
      {"empty pages, a new token each", [](int n) { return comments_page({}, fmt::format("more-{}", n + 1)); }, 3},
      {"the token given back", [](int n) { return comments_page({fmt::format("m{}", n)}, fmt::format("more-{}", n)); },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int n = 1; n <= 2000; ++n) comments.preset(fmt::format("more-{}", n), c.page(n));
    const size_t before = comments.count();
    auto& page = loaded_page();
    comments.answer("comments-vid00000001", comments_page({"c1", "c2"}, "more-1"));
    ASSERT_TRUE(until([&] { return page.comments().comments_status() == CommentsStatus::Loaded; }));
    page.comments().toggleTimed();
    for (int tick = 0; tick < 1000; ++tick) {
      h.advance(500ms);
      at_end(page);
      ASSERT_TRUE(until([&] { return !page.comments().comments_loading(); }));
    }
    EXPECT_EQ(comments.count() - before, 1 + c.want_next_pages);
    EXPECT_TRUE(page.comments().pagingEnded());
    EXPECT_FALSE(page.comments().hasMore());
    page.comments().toggleTimed();
  }
}

// In timed mode the rows are the timed comments, which a page without timestamps leaves as they
// were, so the list's end stays near after each answer: it asks only as far as the timed mode's
// own loading goes (400 comments). With the comments hidden it shows no rows and asks for nothing.
TEST_F(CommentsTest, TheListsEndAsksUpTo400InTimedModeAndNothingWhileTheCommentsAreHidden) {
  for (int n = 1; n <= 20; ++n) {
    std::vector<std::string> ids;
    for (int i = 0; i < 100; ++i) ids.push_back(fmt::format("p{}c{}", n, i));
    comments.preset(fmt::format("more-{}", n), comments_page(ids, fmt::format("more-{}", n + 1)));
  }
  auto& page = loaded_page();
  comments.answer("comments-vid00000001", comments_page({"c1", "c2"}, "more-1"));
  ASSERT_TRUE(until([&] { return page.comments().comments_status() == CommentsStatus::Loaded; }));
  page.comments().toggleTimed();  // no tick runs: virtual time stands still
  at_end(page);
  ASSERT_TRUE(until([&] { return page.comments().page().comments.size() >= 400; }));
  ASSERT_TRUE(until([&] { return !page.comments().comments_loading(); }));
  h.process();
  EXPECT_FALSE(page.comments().comments_loading());
  EXPECT_EQ(page.comments().page().comments.size(), 402u);
  EXPECT_EQ(comments.count(), 5u);

  page.comments().toggleTimed();
  ASSERT_TRUE(test::set_settings(settings, R"({"hide_comments": true})").ok());
  ASSERT_TRUE(until([&] { return page.comments().model()->count() == 0; }));
  for (int i = 0; i < 3; ++i) at_end(page);
  h.process();
  EXPECT_FALSE(page.comments().comments_loading());
  EXPECT_EQ(comments.count(), 5u);
}

// A watch page put away (Back, another tab) asks for no further comments, neither in timed mode
// nor near the list's end, and for no further related videos; shown again, it goes on.
TEST_F(CommentsTest, APageThatIsNotShownAsksForNoFurtherComments) {
  for (int n = 1; n <= 3000; ++n)
    comments.preset(fmt::format("more-{}", n), comments_page({fmt::format("m{}", n)}, fmt::format("more-{}", n + 1)));
  auto& page = loaded_page();
  comments.answer("comments-vid00000001", comments_page({"c1", "c2"}, "more-1"));
  ASSERT_TRUE(until([&] { return page.comments().comments_status() == CommentsStatus::Loaded; }));
  const size_t asked = comments.count();
  page.comments().toggleTimed();
  page.setShown(false);
  for (int tick = 0; tick < 1000; ++tick) {
    h.advance(500ms);
    at_end(page);
  }
  h.process();
  EXPECT_EQ(comments.count(), asked);
  EXPECT_FALSE(page.comments().comments_loading());
  // Nor does the list's end ask for the related videos' next page.
  EXPECT_FALSE(page.related_loading());
  EXPECT_EQ(related.count(), 0u);
  // Scrolled up meanwhile: only the timed mode asks once shown again.
  page.listMoved(5000, 800, 0);
  page.setShown(true);
  h.advance(500ms);
  ASSERT_TRUE(until([&] { return comments.count() == asked + 1 && !page.comments().comments_loading(); }));
}

// The page pages through a long list by the geometry its view reports: each report at the list's
// end asks for one next page, forty pages of a hundred comments land in their order, and after the
// last one (it carries no token) the list asks for nothing more.
TEST_F(CommentsTest, AListOfThousandsOfCommentsPagesToItsEndOnePagePerReportAtItsEnd) {
  constexpr int kPages = 40;
  std::vector<std::string> asked = {"comments-vid00000001"};
  for (int n = 1; n <= kPages; ++n) {
    std::vector<std::string> ids;
    for (int i = 0; i < 100; ++i) ids.push_back(fmt::format("p{}c{}", n, i));
    const std::optional<std::string> token =
        n < kPages ? std::optional<std::string>(fmt::format("more-{}", n + 1)) : std::nullopt;
    comments.preset(fmt::format("more-{}", n), comments_page(ids, token));
    asked.push_back(fmt::format("more-{}", n));
  }
  auto& page = loaded_page();
  comments.answer("comments-vid00000001", comments_page({"c1", "c2"}, "more-1"));
  ASSERT_TRUE(until([&] { return page.comments().comments_status() == CommentsStatus::Loaded; }));
  for (int n = 1; n <= kPages; ++n) {
    SCOPED_TRACE(n);
    at_end(page);
    ASSERT_TRUE(page.comments().comments_loading());
    ASSERT_TRUE(until([&] { return !page.comments().comments_loading(); }));
    ASSERT_EQ(comments.count(), 1u + n);
    ASSERT_EQ(page.comments().page().comments.size(), 2u + 100u * n);
  }
  EXPECT_EQ(comments.args(), asked);
  EXPECT_EQ(page.comments().page().comments.back().id, "p40c99");
  EXPECT_FALSE(page.comments().hasMore());
  EXPECT_FALSE(page.comments().pagingEnded());  // a last page, not pages that added nothing
  for (int i = 0; i < 3; ++i) at_end(page);
  h.process();
  EXPECT_FALSE(page.comments().comments_loading());
  EXPECT_EQ(comments.count(), 1u + kPages);
}

LiveChatBatch batch(std::vector<std::string> ids, std::optional<std::string> continuation, uint64_t timeout = 200) {
  LiveChatBatch b;
  for (auto& id : ids) {
    ChatMessage m;
    m.id = std::move(id);
    m.author = "Viewer";
    m.message = "hello " + m.id;
    b.messages.push_back(std::move(m));
  }
  b.continuation = std::move(continuation);
  b.timeout_ms = timeout;
  return b;
}

class ChatTest : public WatchPageTest {
 protected:
  WatchPage& live_page() {
    auto& page = open("live0000001");
    WatchNext w = watch_next_of("live0000001");
    w.is_live = true;
    w.live_chat = std::make_pair(std::string("top-0"), std::string("all-0"));
    next.answer("live0000001", w);
    EXPECT_TRUE(until([&] { return page.details_status() == DetailsStatus::Loaded; }));
    return page;
  }
};

TEST_F(ChatTest, PollsAtTheServersPaceMergesAndRetriesAfterFailures) {
  auto& page = live_page();
  ASSERT_TRUE(until([&] { return chat.waiting() == 1; }));
  chat.answer("top-0", batch({"m1", "m2"}, "top-1", 200));
  ASSERT_TRUE(until([&] { return page.live_chat().messages().size() == 2; }));
  h.advance(900ms);
  EXPECT_EQ(chat.count(), 1u);  // at least a second between polls
  h.advance(100ms);
  ASSERT_TRUE(until([&] { return chat.waiting() == 1; }));
  chat.answer("top-1", Error("network down"));
  ASSERT_TRUE(until([&] { return page.live_chat().notice_text().has_value(); }));
  EXPECT_EQ(page.live_chat().notice(), "Could not load chat, retrying…");
  h.advance(9900ms);
  EXPECT_EQ(chat.count(), 2u);
  h.advance(100ms);
  ASSERT_TRUE(until([&] { return chat.waiting() == 1; }));
  EXPECT_EQ(chat.args().back(), "top-1");  // the same continuation again
  chat.answer("top-1", batch({"m2", "m3"}, "top-2", 60000));
  ASSERT_TRUE(until([&] { return page.live_chat().messages().size() == 3; }));
  EXPECT_FALSE(page.live_chat().notice_text());
}

TEST_F(ChatTest, AnEndedChatStopsPollingInsteadOfRetryingForever) {
  // Regression: a chat answering without a continuation showed "Could not load chat, retrying…"
  // and was polled every 10 s for the page's life.
  auto& page = live_page();
  ASSERT_TRUE(until([&] { return chat.waiting() == 1; }));
  chat.answer("top-0", Error(std::string(kChatEnded)));
  ASSERT_TRUE(until([&] { return page.live_chat().notice_text().has_value(); }));
  EXPECT_EQ(page.live_chat().notice(), "Chat has ended");
  EXPECT_FALSE(page.live_chat().polling());
  h.advance(60s);
  EXPECT_EQ(chat.count(), 1u);

  // A batch without a next continuation ends it the same way; Top and All start it again.
  page.live_chat().selectView(false);
  ASSERT_TRUE(until([&] { return chat.waiting() == 1; }));
  chat.answer("all-0", batch({"a1"}, std::nullopt));
  ASSERT_TRUE(until([&] { return page.live_chat().messages().size() == 1; }));
  EXPECT_EQ(page.live_chat().notice(), "Chat has ended");
  h.advance(60s);
  EXPECT_EQ(chat.count(), 2u);
}

TEST_F(ChatTest, PollingPausesWhileThePageIsNotShownAndOldLoopsAreDropped) {
  auto& page = live_page();
  ASSERT_TRUE(until([&] { return chat.waiting() == 1; }));
  page.live_chat().selectView(false);  // All while a Top poll is on its way
  ASSERT_TRUE(until([&] { return chat.waiting() == 2; }));
  chat.answer("top-0", batch({"t1"}, "top-1"));
  chat.answer("all-0", batch({"a1"}, "all-1", 1000));
  ASSERT_TRUE(until([&] { return page.live_chat().messages().size() == 1; }));
  h.run_until([] { return false; }, 50ms);
  ASSERT_EQ(page.live_chat().messages().size(), 1u);
  EXPECT_EQ(page.live_chat().messages()[0].id, "a1");

  page.setShown(false);  // another tab
  h.advance(30s);
  EXPECT_EQ(chat.count(), 2u);
  page.setShown(true);
  ASSERT_TRUE(until([&] { return chat.waiting() == 1; }));
  EXPECT_EQ(chat.args().back(), "all-1");
}

TEST_F(ChatTest, SendingNeedsTheAccountAndOneMessageAtATime) {
  auto& page = live_page();
  EXPECT_FALSE(page.live_chat().submitText("hello"));
  EXPECT_EQ(toast_messages(), (std::vector<std::string>{"Sign in to chat"}));
  signed_in = true;
  EXPECT_FALSE(page.live_chat().submitText("   "));
  EXPECT_TRUE(page.live_chat().submitText("  hi there "));
  EXPECT_FALSE(page.live_chat().submitText("second"));  // one in flight
  ASSERT_TRUE(until([&] { return sends.waiting() == 1; }));
  EXPECT_EQ(sends.args(), (std::vector<std::string>{"UCowner|live0000001|hi there"}));
  sends.answer("UCowner|live0000001|hi there", Error("You are muted"));
  ASSERT_TRUE(until([&] { return !page.live_chat().sending(); }));
  EXPECT_EQ(toast_messages().back(), "Message not sent: You are muted");
}

// Each key the page reads reaches its own member; the defaults' record gives the struct's defaults.
TEST(WatchSettings, TheKeysReachTheirMembers) {
  struct Case {
    const char* keys;
    std::function<void(WatchSettings&)> expect;
  };
  const Case cases[] = {
      {"{}", [](WatchSettings&) {}},
      {R"({"autoplay_next": false})", [](WatchSettings& s) { s.autoplay_next = false; }},
      {R"({"exit_fullscreen_at_end": false})", [](WatchSettings& s) { s.exit_fullscreen_at_end = false; }},
      {R"({"dearrow_titles": true})", [](WatchSettings& s) { s.dearrow_titles = true; }},
      {R"({"hide_view_counts": true})", [](WatchSettings& s) { s.hide_view_counts = true; }},
      {R"({"hide_chapters": true})", [](WatchSettings& s) { s.hide_chapters = true; }},
      {R"({"hide_comments": true})", [](WatchSettings& s) { s.hide_comments = true; }},
      {R"({"ryd": false})", [](WatchSettings& s) { s.ryd = false; }},
  };
  for (const Case& c : cases) {
    WatchSettings expected;
    c.expect(expected);
    EXPECT_EQ(watch_settings_of(*test::settings_with(c.keys)), expected) << c.keys;
  }
}

}  // namespace
}  // namespace kelvarin::ui::watch
