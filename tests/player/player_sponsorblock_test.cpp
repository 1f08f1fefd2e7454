// SponsorBlock during playback: automatic skips once per opening with their toast and actions,
// offers, mutes against the user's own mute, the 0.3 s end margin, the minimum duration, and the
// categories and action types that are never acted on.
#include "PlayerHarness.h"

#include <gtest/gtest.h>

namespace kelvarin::player {
namespace {

using test::PlayerHarness;
using test::test_video;

SkipSegment segment(double start, double end, std::string category, std::string uuid, std::string type = "skip") {
  return SkipSegment{start, end, std::move(category), std::move(type), std::move(uuid)};
}

PlaybackSettings with_actions(std::map<std::string, std::string> actions, std::string user_id = "") {
  PlaybackSettings s = default_playback_settings();
  s.sponsorblock_server = "http://sb.test";
  for (auto& [k, v] : actions) s.sb_actions[k] = v;
  s.sb_user_id = std::move(user_id);
  return s;
}

struct Sb : PlayerHarness {
  explicit Sb(PlaybackSettings s, std::vector<SkipSegment> segments) : PlayerHarness(std::move(s)) {
    segments_answer = std::move(segments);
    open(test_video("vid00000001"));
  }
  void at(double t) { property("time-pos", t); }
  std::vector<std::vector<std::string>> seeks() { return engine().commands_named("seek"); }
};

TEST(PlayerSponsorBlock, SkipsOnceAndOffersUnskipAndVotes) {
  Sb h(with_actions({}, "user-1"), {segment(10, 40, "sponsor", "u1")});
  h.at(10.0);
  ASSERT_EQ(h.seeks().size(), 1u);
  EXPECT_EQ(h.seeks()[0][1], "40");
  EXPECT_EQ(h.viewed, std::vector<std::string>{"http://sb.test|u1"});
  ASSERT_EQ(h.toasts.shown.size(), 1u);
  EXPECT_EQ(h.toasts.shown[0].message, "Skipped Sponsor");
  EXPECT_EQ(h.toasts.shown[0].labels(), (std::vector<std::string>{"Unskip", "Upvote", "Downvote"}));

  h.at(15.0);  // back inside: not skipped again
  EXPECT_EQ(h.seeks().size(), 1u);

  h.toasts.shown[0].actions[0].handler();  // Unskip
  EXPECT_EQ(h.seeks().back()[1], "10");
  h.at(10.5);
  EXPECT_EQ(h.seeks().size(), 2u);  // the segment now plays

  h.toasts.shown[0].actions[1].handler();  // Upvote
  h.run();
  EXPECT_EQ(h.votes, std::vector<std::string>{"http://sb.test|u1|user-1|1"});
  EXPECT_EQ(h.toasts.shown.back().message, "Thanks for voting");
  h.vote_result = Error("server answered 429");
  h.toasts.shown[0].actions[2].handler();  // Downvote
  h.run();
  EXPECT_EQ(h.votes.back(), "http://sb.test|u1|user-1|0");
  EXPECT_EQ(h.toasts.shown.back().message, "Vote failed: server answered 429");

  // The toast's seek holds the Player weakly.
  auto unskip = h.toasts.shown[0].actions[0].handler;
  h.player.reset();
  EXPECT_NO_FATAL_FAILURE(unskip());
}

TEST(PlayerSponsorBlock, EvaluationTable) {
  struct Case {
    const char* name;
    PlaybackSettings settings;
    std::vector<SkipSegment> segments;
    double position;
    bool skipped;
    std::optional<std::string> prompt;  // uuid offered
    bool sb_muted;
  } cases[] = {
      {"0.3 s before the end is outside",
       with_actions({}),
       {segment(10, 40, "sponsor", "a")},
       39.8,
       false,
       std::nullopt,
       false},
      {"at the start is inside", with_actions({}), {segment(10, 40, "sponsor", "a")}, 10, true, std::nullopt, false},
      {"shorter than the minimum is not skipped",
       [] {
         auto s = with_actions({});
         s.sb_min_duration = 5;
         return s;
       }(),
       {segment(10, 13, "sponsor", "a")},
       11,
       false,
       std::nullopt,
       false},
      {"a short mute segment still mutes",
       [] {
         auto s = with_actions({});
         s.sb_min_duration = 5;
         return s;
       }(),
       {segment(10, 13, "sponsor", "a", "mute")},
       11,
       false,
       std::nullopt,
       true},
      {"two ask segments: the later one",
       with_actions({{"intro", "ask"}}),
       {segment(5, 50, "intro", "first"), segment(8, 30, "intro", "second")},
       10,
       false,
       std::string("second"),
       false},
      {"show: nothing", with_actions({}), {segment(5, 50, "intro", "a")}, 10, false, std::nullopt, false},
      {"show still mutes", with_actions({}), {segment(5, 50, "intro", "a", "mute")}, 10, false, std::nullopt, true},
      {"off: not even muted",
       with_actions({{"sponsor", "off"}}),
       {segment(5, 50, "sponsor", "a", "mute")},
       10,
       false,
       std::nullopt,
       false},
      {"unknown category counts as off",
       with_actions({}),
       {segment(5, 50, "brand_new", "a")},
       10,
       false,
       std::nullopt,
       false},
      {"full labels are never acted on",
       with_actions({{"sponsor", "skip"}}),
       {segment(0, 600, "sponsor", "a", "full")},
       10,
       false,
       std::nullopt,
       false},
      {"highlights are never acted on",
       with_actions({{"poi_highlight", "skip"}}),
       {segment(10, 11, "poi_highlight", "a", "poi")},
       10.2,
       false,
       std::nullopt,
       false},
      {"sponsorblock off",
       [] {
         auto s = with_actions({});
         s.sponsorblock = false;
         return s;
       }(),
       {segment(10, 40, "sponsor", "a")},
       10,
       false,
       std::nullopt,
       false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sb h(c.settings, c.segments);
    h.at(c.position);
    EXPECT_EQ(!h.seeks().empty(), c.skipped);
    EXPECT_EQ(h.player->sb_prompt() ? std::optional(h.player->sb_prompt()->uuid) : std::nullopt, c.prompt);
    EXPECT_EQ(h.player->sb_muted(), c.sb_muted);
  }
}

TEST(PlayerSponsorBlock, MuteSegmentsAndTheUsersOwnMute) {
  Sb h(with_actions({}), {segment(10, 20, "sponsor", "m", "mute")});
  h.at(11);
  EXPECT_EQ(h.engine().flags["mute"], true);
  h.at(25);  // leaving the segment unmutes
  EXPECT_EQ(h.engine().flags["mute"], false);
  h.player->toggle_mute();
  h.at(12);
  h.at(26);  // the user's mute stays
  EXPECT_EQ(h.engine().flags["mute"], true);
  EXPECT_FALSE(h.player->sb_muted());
}

// The engine reports its mute back; during a mute segment that report was taken for the user's
// mute, so leaving the segment kept the sound off.
TEST(PlayerSponsorBlock, TheEnginesMuteReportDuringASegmentIsNotTheUsersMute) {
  Sb h(with_actions({}), {segment(10, 20, "sponsor", "m", "mute")});
  h.at(11);
  h.property("mute", true);  // the engine's echo of the segment's mute
  EXPECT_FALSE(h.player->muted());
  h.at(25);
  EXPECT_EQ(h.engine().flags["mute"], false);
  h.property("mute", false);
  EXPECT_FALSE(h.player->muted());
}

TEST(PlayerSponsorBlock, ToastChoices) {
  auto quiet = with_actions({});
  quiet.sb_notify = false;
  Sb silent(quiet, {segment(10, 40, "selfpromo", "a")});
  silent.at(12);
  EXPECT_EQ(silent.seeks().size(), 1u);
  EXPECT_TRUE(silent.toasts.shown.empty());

  Sb anonymous(with_actions({}), {segment(10, 40, "selfpromo", "a")});
  anonymous.at(12);
  ASSERT_EQ(anonymous.toasts.shown.size(), 1u);
  EXPECT_EQ(anonymous.toasts.shown[0].message, "Skipped Unpaid/Self Promotion");
  EXPECT_EQ(anonymous.toasts.shown[0].labels(), std::vector<std::string>{"Unskip"});
}

TEST(PlayerSponsorBlock, CategoryLabels) {
  EXPECT_EQ(sponsor_category_label("sponsor"), "Sponsor");
  EXPECT_EQ(sponsor_category_label("music_offtopic"), "Music: Non-Music");
  EXPECT_EQ(sponsor_category_label("exclusive_access"), "Exclusive Access");
  EXPECT_EQ(sponsor_category_label("whatever"), "Segment");
}

}  // namespace
}  // namespace kelvarin::player
