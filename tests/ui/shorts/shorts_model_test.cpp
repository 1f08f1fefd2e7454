// The Shorts page's model over a fake Player, a manual clock and fake jobs: how it opens, what
// playing a Short asks of the Player, stepping with its cooldown and the wheel's gestures, the end
// of playback, the loop flag given back, the details cache, the first feed and later batches, and
// the comments with their reply threads.
#include "ShortsFakes.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>

namespace kelvarin::ui::shorts {
namespace {

using namespace std::chrono_literals;
using test::details_of;
using test::ids_of;
using test::short_video;
using test::shorts_from;
using test::sid;

class ShortsModelTest : public ::testing::Test {
 protected:
  // A page opened empty whose first feed holds `count` Shorts.
  std::unique_ptr<ShortsModel> opened_with(int count, std::optional<std::string> continuation = std::nullopt) {
    rig.feed.items = shorts_from(1, count);
    rig.feed.continuation = std::move(continuation);
    rig.feed.from_sequence = true;
    return rig.open();
  }
  test::ShortsRig rig;
};

// ---- opening ----

TEST_F(ShortsModelTest, OpensOnTheLinkedShortOrThePlayersShortAndSeedsTheFeedWithIt) {
  VideoItem regular = short_video(90);
  regular.is_short = false;
  VideoItem playing_short = short_video(91);
  playing_short.duration_text = "0:31";
  struct Case {
    const char* name;
    std::optional<std::string> start;
    std::optional<VideoItem> playing;
    std::vector<std::string> items;         // at opening
    std::vector<std::string> player_calls;  // at opening
    std::string seed;
  };
  const std::vector<Case> cases = {
      {"no id, the Player plays a Short: it stays and goes on",
       std::nullopt,
       playing_short,
       {sid(91)},
       {"clear_queue", "loop on", "mark"},
       sid(91)},
      {"the Player's current video by id: no restart",
       sid(91),
       playing_short,
       {sid(91)},
       {"clear_queue", "loop on", "mark"},
       sid(91)},
      {"another id: its placeholder plays from the start",
       sid(5),
       regular,
       {sid(5)},
       {"clear_queue", "loop on", "play " + sid(5)},
       sid(5)},
      {"no id, the Player plays a regular video: nothing", std::nullopt, regular, {}, {}, "-"},
      {"no id, nothing plays", std::nullopt, std::nullopt, {}, {}, "-"},
      {"an id that is no video id: nothing", std::string("../../x?y=1"), regular, {}, {}, "-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ShortsRig r;
    r.player.video = c.playing;
    auto m = r.open(c.start, false);
    EXPECT_EQ(ids_of(m->items()), c.items);
    EXPECT_EQ(r.player.calls, c.player_calls);
    r.settle();
    EXPECT_EQ(r.feed_seeds, std::vector<std::string>{c.seed});
  }

  // The opened Short is the Player's full record; a placeholder has the id and its still only.
  test::ShortsRig r;
  r.player.video = playing_short;
  auto m = r.open(std::nullopt, false);
  EXPECT_EQ(m->items()[0].duration_text, "0:31");
  EXPECT_TRUE(m->items()[0].is_short);
  test::ShortsRig r2;
  auto m2 = r2.open(sid(5), false);
  ASSERT_EQ(r2.player.played.size(), 1u);
  EXPECT_EQ(r2.player.played[0].title, "");
  EXPECT_TRUE(r2.player.played[0].is_short);
  EXPECT_NE(r2.player.played[0].thumbnail.find("/vi/" + sid(5) + "/hqdefault.jpg"), std::string::npos);
}

// Regression: a Short opened from a link stayed in the history with no title, no channel and no
// avatar, though its details came and the page showed them.
TEST_F(ShortsModelTest, ALinkedShortsDetailsFillThePlayersRecordAndItsHistoryRow) {
  struct Case {
    const char* name;
    bool linked;      // opened from a link (its id alone), else the Player's full record
    bool answered;    // the details arrive
    size_t recorded;  // history rows the page writes
  } cases[] = {
      {"a link, details arrive", true, true, 1},
      {"a link, the details fail", true, false, 0},
      {"the Player's own Short, nothing to fill", false, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ShortsRig r;
    VideoItem full = short_video(7);
    full.channel_avatar = "https://yt3.ggpht.com/maker";
    if (!c.linked) r.player.video = full;
    if (c.answered) r.details.answers[sid(7)] = details_of(sid(7));
    auto m = r.open(sid(7));
    ASSERT_EQ(r.recorded.size(), c.recorded);
    ASSERT_TRUE(r.player.video);
    if (!c.recorded) {
      EXPECT_EQ(r.player.video->title, c.linked ? "" : "Short 7");
      continue;
    }
    const VideoItem& row = r.recorded[0];
    EXPECT_EQ(row.id, sid(7));
    EXPECT_EQ(row.title, "Details of " + sid(7));
    EXPECT_EQ(row.channel_name, "Owner");
    EXPECT_EQ(row.channel_id, "UCowner");
    EXPECT_EQ(row.channel_avatar, "https://yt3.ggpht.com/owner");
    EXPECT_TRUE(row.is_short);
    EXPECT_EQ(*r.player.video, row);  // the Player's record too: the mini player and the tab show it
  }
}

TEST_F(ShortsModelTest, AnEmptyPagePlaysTheFirstShortOfItsFeedAndPreparesTheNext) {
  rig.settings.autoadvance = true;
  auto m = opened_with(5, "next");
  EXPECT_FALSE(m->feed_loading());
  ASSERT_EQ(rig.player.played.size(), 1u);
  EXPECT_EQ(rig.player.played[0].id, sid(1));
  EXPECT_EQ(rig.player.calls, (std::vector<std::string>{"clear_queue", "loop off", "play " + sid(1)}));
  // Details of the current and the next Short, the next one's streams, the votes of the current.
  EXPECT_EQ(rig.details.args, (std::vector<std::string>{sid(1), sid(2)}));
  EXPECT_EQ(rig.prefetched, std::vector<std::string>{sid(2)});
  EXPECT_EQ(rig.votes.args, std::vector<std::string>{sid(1)});
  // Five Shorts and index 0: no batch yet (0 + 3 < 5).
  EXPECT_TRUE(rig.more.args.empty());
}

// Regression: the first feed could arrive after the user had gone to another page and switch the
// Player to a Short under it.
TEST_F(ShortsModelTest, AFeedThatArrivesWhileAnotherPageShowsPlaysOnlyWhenThePageIsShownAgain) {
  rig.feed.items = shorts_from(1, 4);
  auto m = rig.open(std::nullopt, false);
  m->set_shown(false);
  VideoItem other = short_video(50);
  other.is_short = false;
  rig.player.video = other;
  rig.settle();
  EXPECT_EQ(m->items().size(), 4u);
  EXPECT_TRUE(rig.player.calls.empty());
  EXPECT_EQ(rig.player.video->id, sid(50));
  m->set_shown(true);
  EXPECT_EQ(rig.player.video->id, sid(1));
}

// ---- the end of playback and the loop flag ----

TEST_F(ShortsModelTest, TheEndOfPlaybackStepsOnlyForThePagesOwnShort) {
  struct Case {
    const char* name;
    bool autoadvance;
    int event;
    bool other_video_plays;
    size_t start_index;
    size_t index_after;
  };
  const std::vector<Case> cases = {
      {"auto-advance on: the next Short", true, 0, false, 0, 1},
      {"auto-advance off: the Short repeats", false, 0, false, 0, 0},
      {"another event", true, 1, false, 0, 0},
      {"the last Short: nothing", true, 0, false, 2, 2},
      // Regression: a regular video ending on the Watch page made the Player jump to a Short.
      {"a regular video ended elsewhere", true, 0, true, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ShortsRig r;
    r.settings.autoadvance = c.autoadvance;
    r.feed.items = shorts_from(1, 3);
    auto m = r.open();
    for (size_t i = 0; i < c.start_index; ++i) {
      r.later();
      m->go_next();
    }
    if (c.other_video_plays) {
      VideoItem regular = short_video(77);
      regular.is_short = false;
      r.player.play_from_start(regular);  // the Watch page opened a regular video
    }
    const size_t plays = r.player.played.size();
    m->on_player_event(c.event);
    EXPECT_EQ(m->index(), c.index_after);
    EXPECT_EQ(r.player.played.size(), plays + (c.index_after != c.start_index ? 1 : 0));
  }
}

TEST_F(ShortsModelTest, AnAutoAdvanceResetsTheCooldownOfButtons) {
  rig.settings.autoadvance = true;
  auto m = opened_with(4);
  rig.later();
  m->on_player_event(0);
  ASSERT_EQ(m->index(), 1u);
  rig.clock.advance(100ms);
  m->go_previous();
  EXPECT_EQ(m->index(), 1u);
}

// Batches of a sequence that never ends: the user steps back and forth among the last Shorts a
// thousand times, each step near the end asking for a batch, until the loading stops.
TEST_F(ShortsModelTest, BatchesThatAddNoShortOrGiveTheirTokenBackEndTheLoading) {
  struct Case {
    const char* name;
    std::function<ShortsSequence(int n)> batch;  // the answer to "more-<n>"
    size_t want_batches;
  } cases[] = {
      {"empty batches, a new token each",
       [](int n) {
         return ShortsSequence{{}, fmt::format("more-{}", n + 1)};
       },
       3},
      {"batches of Shorts already listed",
       [](int n) {
         return ShortsSequence{shorts_from(1, 3), fmt::format("more-{}", n + 1)};
       },
       3},
      {"the token given back",
       [](int n) {
         return ShortsSequence{shorts_from(100 + n, 1), fmt::format("more-{}", n)};
       },
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ShortsRig r;
    for (int n = 1; n <= 2000; ++n) r.more.answers[fmt::format("more-{}|seq", n)] = c.batch(n);
    r.feed.items = shorts_from(1, 4);
    r.feed.continuation = "more-1";
    r.feed.from_sequence = true;
    auto m = r.open();
    for (int step = 0; step < 1000; ++step) {
      r.later();
      if (m->index() + 1 < m->items().size()) m->go_next();
      else m->go_previous();
      r.settle();
    }
    EXPECT_EQ(r.more.args.size(), c.want_batches);
    EXPECT_FALSE(m->continuation());
  }
}

// A page put away (Back, another tab) asks for no batch, even while the Player it holds steps on
// to the next Short; shown again, it asks at the next step.
TEST_F(ShortsModelTest, APageThatIsNotShownAsksForNoBatch) {
  rig.settings.autoadvance = true;
  for (int n = 1; n <= 3000; ++n)
    rig.more.answers[fmt::format("more-{}|seq", n)] =
        ShortsSequence{shorts_from(10 * n, 2), fmt::format("more-{}", n + 1)};
  auto m = opened_with(3, "more-1");
  ASSERT_EQ(rig.more.args.size(), 1u) << "three Shorts: the first one is among the last three";
  m->set_shown(false);
  for (int i = 0; i < 1000; ++i) {
    rig.later();
    m->on_player_event(0);
    rig.settle();
  }
  EXPECT_EQ(rig.more.args.size(), 1u);
  m->set_shown(true);
  rig.later();
  m->go_previous();
  rig.settle();
  EXPECT_EQ(rig.more.args.size(), 2u);
}

// Regression: the loop flag set for Shorts outlived the page, so videos watched afterwards looped.
TEST_F(ShortsModelTest, TheLoopFlagGoesBackToTheSettingOnceThePageNoLongerHoldsThePlayer) {
  rig.settings.loop_video = false;
  rig.settings.autoadvance = false;
  {
    auto m = opened_with(3);
    EXPECT_TRUE(rig.player.loop);
    // Its own Short's changes (a position, the mark) keep the flag.
    m->on_player_changed();
    EXPECT_TRUE(rig.player.loop);
    // Another video: the user's setting at once.
    VideoItem regular = short_video(40);
    regular.is_short = false;
    rig.player.play_from_start(regular);
    m->on_player_changed();
    EXPECT_FALSE(rig.player.loop);
    EXPECT_FALSE(m->holding());
    // The user turns looping on for that video: the page's release leaves it alone.
    rig.player.set_loop(true);
    rig.player.calls.clear();
  }
  EXPECT_TRUE(rig.player.calls.empty());
  EXPECT_TRUE(rig.player.loop);

  // Released while it holds the Player: the setting comes back.
  test::ShortsRig r;
  r.settings.loop_video = false;
  r.feed.items = shorts_from(1, 2);
  {
    auto m = r.open();
    EXPECT_TRUE(r.player.loop);
  }
  EXPECT_FALSE(r.player.loop);

  // Opened as a normal video ("Open video"): the setting, and back on the page the Short's again.
  test::ShortsRig r2;
  r2.settings.loop_video = false;
  r2.feed.items = shorts_from(1, 2);
  auto m = r2.open();
  m->let_go_of_player();
  EXPECT_FALSE(r2.player.loop);
  m->set_shown(false);
  m->set_shown(true);
  EXPECT_TRUE(r2.player.loop);
  EXPECT_EQ(r2.player.played.size(), 1u);
}

// ---- stepping ----

TEST_F(ShortsModelTest, ButtonsAndKeysStepWithinTheListAfterTheCooldown) {
  struct Action {
    int ms_after;  // since the one before (the first: since the page opened)
    std::string what;
    size_t index;
  };
  struct Case {
    const char* name;
    std::vector<Action> actions;
  };
  const std::vector<Case> cases = {
      {"two clicks 200 ms apart: one step", {{400, "next", 1}, {200, "next", 1}}},
      {"two clicks 400 ms apart: two steps", {{400, "next", 1}, {400, "next", 2}}},
      {"exactly 350 ms passes", {{350, "next", 1}, {350, "next", 2}}},
      {"within 350 ms of the page's creation", {{349, "next", 0}}},
      {"up on the first Short", {{400, "previous", 0}, {1, "next", 1}}},
      {"down on the last", {{400, "next", 1}, {400, "next", 2}, {400, "next", 2}, {400, "previous", 1}}},
      {"keys: down forward, anything else back", {{400, "down", 1}, {400, "up", 0}, {400, "down", 1}}},
      {"a held key repeating every 30 ms",
       {{400, "down", 1}, {30, "down", 1}, {30, "down", 1}, {270, "down", 1}, {20, "down", 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ShortsRig r;
    r.feed.items = shorts_from(1, 3);
    auto m = r.open();
    for (const auto& a : c.actions) {
      r.clock.advance(std::chrono::milliseconds(a.ms_after));
      if (a.what == "next") m->go_next();
      else if (a.what == "previous") m->go_previous();
      else m->step_by_key(a.what);
      EXPECT_EQ(m->index(), a.index) << a.what << " after " << a.ms_after << " ms";
      EXPECT_EQ(r.player.video->id, sid(int(m->index()) + 1));
    }
  }
}

TEST_F(ShortsModelTest, TheWheelStepsOncePerGesture) {
  struct Event {
    int ms_after;
    float delta;
  };
  struct Case {
    const char* name;
    std::vector<Event> events;
    std::vector<size_t> index_after;  // after each event
  };
  std::vector<Event> spin;
  std::vector<size_t> spin_index;
  for (int i = 0; i < 12; ++i) {
    spin.push_back({16, -10});
    spin_index.push_back(i >= 4 ? 1 : 0);
  }
  const std::vector<Case> cases = {
      {"a spin of 10 px every 16 ms: one step at 50 px", spin, spin_index},
      {"events 221 ms apart never add up", {{221, -30}, {221, -30}, {221, -30}}, {0, 0, 0}},
      {"exactly 220 ms still belongs to the gesture", {{221, -30}, {220, -30}}, {0, 1}},
      {"a rest of more than 220 ms starts the next gesture", {{16, -60}, {16, -60}, {221, -60}}, {1, 1, 2}},
      {"scrolling up steps back", {{16, -60}, {300, 60}}, {1, 0}},
      {"at the first Short the gesture is spent all the same", {{16, 60}, {16, -60}, {300, -60}}, {0, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ShortsRig r;
    r.feed.items = shorts_from(1, 4);
    auto m = r.open();
    for (size_t i = 0; i < c.events.size(); ++i) {
      r.clock.advance(std::chrono::milliseconds(c.events[i].ms_after));
      m->wheel(c.events[i].delta, 10, 10, true);
      EXPECT_EQ(m->index(), c.index_after[i]) << "event " << i;
    }
  }
}

TEST_F(ShortsModelTest, TheWheelIgnoresTheCooldownAndTheOpenPanelButButtonsKeepTheirs) {
  rig.details.answers[sid(1)] = details_of(sid(1));
  auto m = opened_with(4);
  rig.later();
  m->go_next();
  // A wheel gesture 100 ms after a button step still steps; a click 100 ms after it does not.
  rig.clock.advance(100ms);
  m->wheel(-60, 10, 10, true);
  EXPECT_EQ(m->index(), 2u);
  rig.clock.advance(100ms);
  m->go_next();
  EXPECT_EQ(m->index(), 2u);
  rig.later();
  m->go_next();
  EXPECT_EQ(m->index(), 3u);
  // A gesture at the last Short steps nowhere and leaves the cooldown in the past: a click right
  // after it is not held back.
  rig.later();
  m->wheel(-60, 10, 10, true);
  EXPECT_EQ(m->index(), 3u);
  m->go_previous();
  EXPECT_EQ(m->index(), 2u);

  // Over the open comments panel the wheel is the panel's (not in fullscreen, which has none).
  m->toggle_comments_panel();
  m->set_panel_bounds({500, 0, 380, 800});
  rig.later();
  m->wheel(-60, 600, 300, true);
  EXPECT_EQ(m->index(), 2u);
  rig.later();
  m->wheel(60, 100, 300, true);
  EXPECT_EQ(m->index(), 1u);
  rig.later();
  m->wheel(60, 600, 300, false);
  EXPECT_EQ(m->index(), 0u);
}

// ---- details, votes, batches ----

TEST_F(ShortsModelTest, DetailsAreFetchedOncePerShortFillTheItemAndAreForgottenOnFailure) {
  rig.feed.items = shorts_from(1, 4);
  rig.feed.items[0].title = "";
  rig.feed.items[0].channel_name = "";
  rig.feed.items[0].channel_id.reset();
  rig.feed.items[1].title = "Own title";
  rig.details.answers[sid(1)] = details_of(sid(1));
  rig.details.answers[sid(2)] = details_of(sid(2));
  auto m = rig.open();
  EXPECT_EQ(rig.details.args, (std::vector<std::string>{sid(1), sid(2)}));
  // Filled in where the item had nothing; an item's own title stays.
  EXPECT_EQ(m->items()[0].title, "Details of " + sid(1));
  EXPECT_EQ(m->items()[0].channel_name, "Owner");
  EXPECT_EQ(m->items()[0].channel_id, "UCowner");
  EXPECT_EQ(m->items()[0].channel_avatar, "https://yt3.ggpht.com/owner");
  EXPECT_EQ(m->items()[1].title, "Own title");
  // What the page does not show is not kept.
  EXPECT_TRUE(m->details(sid(1))->description.empty());

  // A step: only the new next one; a step back: nothing. The next one's answer fails, so it is
  // forgotten and asked for again the next time; while that fetch runs, its entry holds: a second
  // play asks nothing.
  rig.later();
  m->go_next();
  rig.settle();
  EXPECT_EQ(rig.details.args, (std::vector<std::string>{sid(1), sid(2), sid(3)}));
  EXPECT_EQ(m->details(sid(3)), nullptr);
  for (int i = 0; i < 2; ++i) {
    rig.later();
    m->go_previous();
    rig.later();
    m->go_next();
  }
  EXPECT_FALSE(m->details_loaded(sid(3)));
  EXPECT_NE(m->details(sid(3)), nullptr);
  rig.settle();
  EXPECT_EQ(rig.details.count(sid(3)), 2u);
  EXPECT_EQ(rig.details.args.size(), 4u);
}

TEST_F(ShortsModelTest, VotesAreAskedUntilTheyArriveAndNeverWithReturnYouTubeDislikeOff) {
  auto m = opened_with(3);
  // The first answer failed: asked again when the Short plays again.
  rig.later();
  m->go_next();
  rig.later();
  m->go_previous();
  rig.settle();
  EXPECT_EQ(rig.votes.count(sid(1)), 2u);
  rig.votes.answers[sid(1)] = DislikeVotes{1234, 56, 0, 4.5};
  rig.later();
  m->go_next();
  rig.later();
  m->go_previous();
  rig.settle();
  ASSERT_NE(m->votes(sid(1)), nullptr);
  EXPECT_EQ(m->votes(sid(1))->likes, 1234u);
  rig.later();
  m->go_next();
  rig.later();
  m->go_previous();
  rig.settle();
  EXPECT_EQ(rig.votes.count(sid(1)), 3u);

  test::ShortsRig r;
  r.settings.ryd = false;
  r.feed.items = shorts_from(1, 3);
  auto m2 = r.open();
  r.later();
  m2->go_next();
  r.settle();
  EXPECT_TRUE(r.votes.args.empty());
}

TEST_F(ShortsModelTest, EveryBatchPassesTheFilterAndJoinsWithoutRepeats) {
  rig.settings.filters.hide_shorts = true;
  rig.settings.filters.blocked_channels.push_back({"UCblocked", "Blocked"});
  rig.settings.filters.blocked_keywords = {" Spoiler "};
  auto batch = [](int first) {
    std::vector<VideoItem> b = shorts_from(first, 4);
    b[1].channel_id = "UCblocked";
    b[2].title = "Big SPOILER inside";
    b.push_back(b[0]);  // the same Short twice
    VideoItem bad = short_video(99);
    bad.id = "bad/../id";
    b.push_back(bad);
    return b;
  };
  rig.feed.items = batch(1);
  rig.feed.continuation = "more-1";
  rig.feed.from_sequence = false;
  auto m = rig.open();
  // Hiding Shorts never empties this page; blocked channels and keywords do apply.
  EXPECT_EQ(ids_of(m->items()), (std::vector<std::string>{sid(1), sid(4)}));
  // Index 0 of 2: the next batch is due at once; it comes from the search.
  ASSERT_EQ(rig.more.args, std::vector<std::string>{"more-1|search"});

  // Regression: later batches skipped the content filter, so blocked channels and keywords came back.
  ShortsSequence more;
  more.items = batch(11);
  more.items.push_back(short_video(1));  // already listed
  m->append_more(more);
  EXPECT_EQ(ids_of(m->items()), (std::vector<std::string>{sid(1), sid(4), sid(11), sid(14)}));
  for (const auto& v : m->items()) EXPECT_TRUE(v.is_short);
}

TEST_F(ShortsModelTest, TheNextBatchIsAskedWhileTheLastThreePlayOneAtATime) {
  rig.more.answers["more-1|seq"] = ShortsSequence{shorts_from(11, 3), "more-2"};
  auto m = opened_with(10, "more-1");
  auto step_to = [&](size_t index) {
    while (m->index() < index) {
      rig.later();
      m->go_next();
    }
    while (m->index() > index) {
      rig.later();
      m->go_previous();
    }
  };
  step_to(6);  // 6 + 3 < 10
  rig.settle();
  EXPECT_TRUE(rig.more.args.empty());
  step_to(7);  // 7 + 3 >= 10: the token goes with the request
  EXPECT_FALSE(m->continuation());
  step_to(8);
  step_to(7);
  rig.settle();
  EXPECT_EQ(rig.more.args, std::vector<std::string>{"more-1|seq"});
  EXPECT_EQ(m->items().size(), 13u);
  EXPECT_EQ(m->continuation(), "more-2");
  EXPECT_EQ(m->index(), 7u);  // the playing Short goes on

  // A batch of Shorts already listed still brings its token; a failed one ends the loading.
  rig.more.answers["more-2|seq"] = ShortsSequence{shorts_from(11, 3), "more-3"};
  step_to(10);
  rig.settle();
  EXPECT_EQ(m->items().size(), 13u);
  EXPECT_EQ(m->continuation(), "more-3");
  step_to(11);
  rig.settle();
  EXPECT_FALSE(m->continuation());
  step_to(12);
  rig.settle();
  EXPECT_EQ(rig.more.args, (std::vector<std::string>{"more-1|seq", "more-2|seq", "more-3|seq"}));
}

TEST_F(ShortsModelTest, APageOpenedOnAShortAsksForItsFirstBatchAtTheNextPlay) {
  rig.feed.items = shorts_from(1, 2);  // the opened Short comes back in the sequence
  rig.feed.continuation = "more-1";
  rig.feed.from_sequence = true;
  auto m = rig.open(sid(1));
  EXPECT_EQ(ids_of(m->items()), (std::vector<std::string>{sid(1), sid(2)}));
  EXPECT_EQ(rig.player.played.size(), 1u);  // the feed plays nothing itself
  EXPECT_TRUE(rig.more.args.empty());
  EXPECT_EQ(rig.details.args, std::vector<std::string>{sid(1)});
  rig.later();
  m->go_next();
  rig.settle();
  EXPECT_EQ(rig.more.args, std::vector<std::string>{"more-1|seq"});
}

// ---- comments ----

TEST_F(ShortsModelTest, CommentsBelongToTheCurrentShortAndLoadWithItsDetails) {
  rig.details.answers[sid(1)] = details_of(sid(1));
  CommentsPage first;
  first.comments = {Comment{}, Comment{}};
  first.comments[0].id = "c1";
  first.comments[1].id = "c2";
  first.continuation = "page-2";
  rig.comments.answers["comments-" + sid(1)] = first;
  rig.feed.items = shorts_from(1, 3);

  // Nothing to show yet: the button does nothing on an empty list.
  auto m = rig.open(std::nullopt, false);
  m->toggle_comments_panel();
  EXPECT_FALSE(m->comments_open());
  rig.settle();

  // Opened on a Short whose details are there: loading, then its list with the details' orders.
  m->toggle_comments_panel();
  EXPECT_EQ(m->comments().status(), watch::CommentsStatus::Loading);
  rig.settle();
  ASSERT_EQ(m->comments().status(), watch::CommentsStatus::Loaded);
  EXPECT_EQ(m->comments().page().comments.size(), 2u);
  EXPECT_EQ(m->comments().page().top_token, "top-" + sid(1));
  EXPECT_EQ(m->comments().page().newest_token, "new-" + sid(1));
  // Closed and opened again on the same Short: no request.
  m->close_comments();
  m->toggle_comments_panel();
  EXPECT_EQ(rig.comments.count("comments-" + sid(1)), 1u);
  EXPECT_EQ(m->comments().status(), watch::CommentsStatus::Loaded);

  // The next Short's details have not come (its fetch waits): the panel waits, and fills in once
  // they do, without a click.
  rig.details.answers[sid(2)] = details_of(sid(2));
  rig.comments.answers["comments-" + sid(2)] = CommentsPage{};
  rig.later();
  m->go_next();
  EXPECT_EQ(m->comments_video_id(), sid(2));
  EXPECT_FALSE(m->comments().started());
  rig.settle();
  EXPECT_EQ(m->comments().status(), watch::CommentsStatus::Loaded);
  EXPECT_TRUE(m->comments().page().comments.empty());

  // Details with a title and no token: turned off, without a request.
  WatchNext off = details_of(sid(3));
  off.comments_continuation.reset();
  rig.details.answers[sid(3)] = off;
  rig.settle();
  rig.later();
  m->go_next();
  rig.settle();
  EXPECT_TRUE(m->comments().started());
  EXPECT_EQ(m->comments().status(), watch::CommentsStatus::Absent);
  EXPECT_FALSE(m->comments().source().token);
  EXPECT_EQ(rig.comments.count("comments-" + sid(3)), 0u);
}

TEST_F(ShortsModelTest, LateCommentsAnswersAreDropped) {
  for (int i = 1; i <= 3; ++i) rig.details.answers[sid(i)] = details_of(sid(i));
  auto m = opened_with(3);
  rig.settle();
  rig.later();
  m->go_next();
  rig.settle();
  rig.later();
  m->go_previous();
  rig.settle();
  // The first page of Short 1 is on its way when the user moves on: its answer is dropped.
  CommentsPage one;
  one.comments = {Comment{}};
  one.comments[0].id = "from-1";
  rig.comments.answers["comments-" + sid(1)] = one;
  CommentsPage two;
  two.comments = {Comment{}};
  two.comments[0].id = "from-2";
  rig.comments.answers["comments-" + sid(2)] = two;
  m->toggle_comments_panel();
  rig.later();
  m->go_next();
  rig.settle();
  ASSERT_EQ(m->comments().status(), watch::CommentsStatus::Loaded);
  EXPECT_EQ(m->comments().page().comments[0].id, "from-2");

  // Top, then Newest before Top's answer: only the order asked for last is shown.
  CommentsPage newest;
  newest.comments = {Comment{}};
  newest.comments[0].id = "newest";
  rig.comments.answers["new-" + sid(2)] = newest;
  rig.comments.answers["top-" + sid(2)] = two;
  ASSERT_TRUE(m->comments().select_sort(watch::CommentSort::Top));
  ASSERT_TRUE(m->comments().select_sort(watch::CommentSort::Newest));
  ASSERT_TRUE(rig.worker.run_newest());
  rig.executor.run_pending();
  EXPECT_EQ(m->comments().page().comments[0].id, "newest");
  rig.settle();
  EXPECT_EQ(m->comments().page().comments[0].id, "newest");
}

TEST_F(ShortsModelTest, MoreCommentsAppendOneAtATimeAndAFailureEndsPaging) {
  rig.details.answers[sid(1)] = details_of(sid(1));
  CommentsPage first;
  first.comments = {Comment{}};
  first.comments[0].id = "c1";
  first.continuation = "page-2";
  first.count_text = "9 comments";
  rig.comments.answers["comments-" + sid(1)] = first;
  auto m = opened_with(2);
  m->toggle_comments_panel();
  rig.settle();
  CommentsPage second;
  second.comments = {Comment{}};
  second.comments[0].id = "c2";
  second.continuation = "page-3";
  rig.comments.answers["page-2"] = second;
  EXPECT_TRUE(m->comments().load_more());
  EXPECT_TRUE(m->comments().loading());
  EXPECT_FALSE(m->comments().load_more());  // still under way: nothing
  EXPECT_EQ(m->comments().status(), watch::CommentsStatus::Loaded);
  rig.settle();
  EXPECT_FALSE(m->comments().loading());
  ASSERT_EQ(m->comments().page().comments.size(), 2u);
  EXPECT_EQ(m->comments().continuation(), "page-3");
  EXPECT_EQ(m->comments().page().count_text, "9 comments");
  EXPECT_EQ(rig.comments.count("page-2"), 1u);
  EXPECT_TRUE(m->comments().load_more());  // fails
  rig.settle();
  EXPECT_EQ(m->comments().page().comments.size(), 2u);
  EXPECT_FALSE(m->comments().continuation());
}

// Regression: replies were duplicated by open-close-open before the answer, and by two clicks on
// "Show more replies".
TEST_F(ShortsModelTest, EachReplyThreadHasOneRequestAtATimeAndOnlyItsAnswerCounts) {
  rig.details.answers[sid(1)] = details_of(sid(1));
  CommentsPage first;
  first.comments = {Comment{}};
  first.comments[0].id = "c1";
  first.comments[0].replies_continuation = "replies-c1";
  rig.comments.answers["comments-" + sid(1)] = first;
  CommentsPage replies;
  replies.comments = {Comment{}, Comment{}};
  replies.comments[0].id = "r1";
  replies.comments[1].id = "r2";
  replies.continuation = "replies-c1-2";
  rig.comments.answers["replies-c1"] = replies;
  CommentsPage more;
  more.comments = {Comment{}};
  more.comments[0].id = "r3";
  rig.comments.answers["replies-c1-2"] = more;
  auto m = opened_with(2);
  m->toggle_comments_panel();
  rig.settle();

  auto reply_ids = [&] {
    std::vector<std::string> out;
    for (const auto& r : m->comments().replies().at("c1").replies) out.push_back(r.id);
    return out;
  };
  m->comments().toggle_replies("c1");
  m->comments().toggle_replies("c1");  // closed before the answer
  EXPECT_FALSE(m->comments().replies().contains("c1"));
  m->comments().toggle_replies("c1");  // and open again
  rig.settle();
  EXPECT_EQ(reply_ids(), (std::vector<std::string>{"r1", "r2"}));

  m->comments().more_replies("c1");
  m->comments().more_replies("c1");
  rig.settle();
  EXPECT_EQ(reply_ids(), (std::vector<std::string>{"r1", "r2", "r3"}));
  EXPECT_EQ(rig.comments.count("replies-c1-2"), 1u);

  // Collapsed before its answer: dropped, and the comment stays collapsed.
  m->comments().toggle_replies("c1");
  m->comments().toggle_replies("c1");
  m->comments().toggle_replies("c1");
  rig.settle();
  EXPECT_FALSE(m->comments().replies().contains("c1"));
}

}  // namespace
}  // namespace kelvarin::ui::shorts
