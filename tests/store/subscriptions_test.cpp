
/*
 * Drives the store's subscriptions, profiles and channel speeds through its public calls and
 * checks the outcome by reading back or by direct SQL. Direct SQL also sets up states the calls
 * would not produce, such as blobs in text columns, a table lacking columns, or triggers that
 * refuse a write. The failure tests check both halves of the contract: the error text that comes
 * back and the rows left behind.
 */
#include "StoreTestSupport.h"
#include "core/Log.h"

#include <fmt/format.h>

#include <functional>

namespace kelvarin::test {
namespace {

using SubscriptionsTest = StoreTest;

// Keeps the order of the list, so comparing the names also checks the sorting.
std::vector<std::string> names(const std::vector<SubscriptionRecord>& subs) {
  std::vector<std::string> out;
  for (const auto& s : subs) out.push_back(s.name);
  return out;
}

TEST_F(SubscriptionsTest, FollowingAgainKeepsAvatarAndFirstTimeUnlessANewAvatarIsGiven) {
  Store& s = open();
  EXPECT_TRUE(s.upsert_subscription("UC1", "Old name", std::string("https://a/old")));
  // The later time would show up in added_at if following again replaced the row instead of
  // updating it.
  clock.set_unix_seconds(1'700'000'500);
  // No avatar given means the stored one is kept, while the name is still replaced.
  EXPECT_TRUE(s.upsert_subscription("UC1", "New name", std::nullopt));
  EXPECT_EQ(one("SELECT name, avatar, added_at FROM subscriptions"), "New name|https://a/old|1700000000");
  EXPECT_TRUE(s.upsert_subscription("UC1", "New name", std::string("https://a/new")));
  EXPECT_EQ(one("SELECT avatar FROM subscriptions"), "https://a/new");
  EXPECT_TRUE(s.upsert_subscription("UC1", "New name", std::string("")));
  EXPECT_EQ(one("SELECT avatar FROM subscriptions"), "") << "an empty text is a value";
  EXPECT_TRUE(s.is_subscribed("UC1"));
  EXPECT_FALSE(s.is_subscribed("UC2"));
}

TEST_F(SubscriptionsTest, ListIsByNameFoldingOnlyAsciiCase) {
  Store& s = open();
  EXPECT_TRUE(s.upsert_subscription("c1", "Bravo", std::nullopt));
  EXPECT_TRUE(s.upsert_subscription("c2", "alpha", std::string("https://a/a")));
  EXPECT_TRUE(s.upsert_subscription("c3", "Émile", std::nullopt));
  EXPECT_TRUE(s.upsert_subscription("c4", "éclair", std::nullopt));
  EXPECT_TRUE(s.upsert_subscription("c5", "Charlie", std::nullopt));
  // By plain byte order "Bravo" would come first, since B (42) is below a (61); folding ASCII case
  // puts "alpha" ahead of it.
  auto subs = s.list_subscriptions();
  ASSERT_TRUE(subs.ok());
  // É (C3 89) sorts before é (C3 A9): NOCASE leaves non-ASCII letters as they are.
  EXPECT_EQ(names(*subs), (std::vector<std::string>{"alpha", "Bravo", "Charlie", "Émile", "éclair"}));
  EXPECT_EQ(subs->front(), (SubscriptionRecord{"c2", "alpha", "https://a/a"}));
  // Bravo was followed without an avatar and reads back as no value, which is distinct from an
  // empty text.
  EXPECT_FALSE((*subs)[1].avatar.has_value());
}

// What the sidebar and the subscribe buttons read of a long list: its first rows and its size, and
// the channels among a few ids, never the whole list.
TEST_F(SubscriptionsTest, BoundedReadsOfALongList) {
  Store& s = open();
  constexpr int kFollowed = 20'000;
  ASSERT_TRUE(s.batch([](StoreBatch& b) -> Status {
    // The numbers are padded to five digits so that text order equals number order; unpadded,
    // "Channel 10" would sort before "Channel 2".
    for (int i = 0; i < kFollowed; ++i)
      KEL_TRY_STATUS(b.upsert_subscription(fmt::format("UC{:05}", i), fmt::format("Channel {:05}", i), std::nullopt));
    return ok_status();
  }));
  EXPECT_EQ(s.count_subscriptions().value_or(0), static_cast<uint64_t>(kFollowed));
  const auto first = s.list_subscriptions(7);
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(names(*first), (std::vector<std::string>{"Channel 00000", "Channel 00001", "Channel 00002", "Channel 00003",
                                                     "Channel 00004", "Channel 00005", "Channel 00006"}));
  // A limit beyond the number of rows returns them all.
  EXPECT_EQ(s.list_subscriptions(kFollowed * 2).value().size(), static_cast<size_t>(kFollowed));

  // Thousands of ids, followed or not, some twice: the followed ones in the order asked, once each.
  std::vector<std::string> asked;
  for (int i = 0; i < 5'000; ++i) asked.push_back(fmt::format("UC{:05}", i * 7));  // past 20,000 from i = 2,858
  asked.push_back("UC00007");
  asked.push_back("not followed");
  const auto among = s.subscriptions_among(asked);
  ASSERT_TRUE(among.ok());
  // Multiples of seven below 20,000 run from 0 to 2,857 * 7 = 19,999, which makes 2,858 ids. The
  // repeated UC00007 and the unknown id add nothing.
  ASSERT_EQ(among->size(), 2'858u);
  EXPECT_EQ((*among)[1], (SubscriptionRecord{"UC00007", "Channel 00007", std::nullopt}));
  EXPECT_EQ(among->back().channel_id, "UC19999");
  EXPECT_TRUE(s.subscriptions_among(std::vector<std::string>{}).value().empty());
}

TEST_F(SubscriptionsTest, UnreadableRowsAreSkipped) {
  Store& s = open();
  EXPECT_TRUE(s.upsert_subscription("c1", "One", std::nullopt));
  // Blobs keep their type in TEXT columns, so these rows cannot be read as texts.
  exec(
      "INSERT INTO subscriptions VALUES ('c2', x'54776f', NULL, 0), (x'6333', 'Three', NULL, 0), "
      "('c4', 'Four', x'00', 0)");
  // The blob sits in the name, the id and the avatar in turn. One unreadable column drops its
  // whole row, even the optional avatar, but the list as a whole still succeeds.
  auto subs = s.list_subscriptions();
  ASSERT_TRUE(subs.ok());
  EXPECT_EQ(names(*subs), std::vector<std::string>{"One"});
}

TEST_F(SubscriptionsTest, UnfollowCleansProfilesAndFeedButKeepsSpeed) {
  Store& s = open();
  EXPECT_FALSE(s.has_subscriptions());
  EXPECT_TRUE(s.upsert_subscription("UC1", "One", std::nullopt));
  EXPECT_TRUE(s.has_subscriptions());
  auto p = s.create_profile("Music", 0x3EA6FF);
  ASSERT_TRUE(p);
  EXPECT_TRUE(s.set_profile_channel(*p, "UC1", true));
  EXPECT_TRUE(s.set_channel_speed("UC1", 1.5));
  // The UC2 row shows that unfollowing clears the feed of that one channel and not the whole
  // cache.
  exec("INSERT INTO feed_cache VALUES ('UC1', '[]', 1), ('UC2', '[]', 1)");
  EXPECT_TRUE(s.unsubscribe_channel("UC1"));
  EXPECT_FALSE(s.is_subscribed("UC1"));
  EXPECT_FALSE(s.has_subscriptions());
  EXPECT_EQ(one("SELECT COUNT(*) FROM profile_channels"), "0");
  EXPECT_EQ(rows("SELECT channel_id FROM feed_cache"), std::vector<std::string>{"UC2"});
  // The speed is kept apart from the subscription, so it is still there if the channel is followed
  // again.
  EXPECT_EQ(s.get_channel_speed("UC1"), 1.5);
}

TEST_F(SubscriptionsTest, ProfilesKeepTheirMembersAndNeverReuseIds) {
  Store& s = open();
  EXPECT_TRUE(s.upsert_subscription("UC1", "One", std::nullopt));
  auto a = s.create_profile("A", 0x3EA6FF);
  auto b = s.create_profile("B", 0x123456);
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(s.set_profile_channel(*a, "UC1", true));
  // Adding a member twice succeeds and leaves one membership.
  EXPECT_TRUE(s.set_profile_channel(*a, "UC1", true));
  // A profile may hold a channel that is not followed, and removing a channel that was never a
  // member is no error.
  EXPECT_TRUE(s.set_profile_channel(*a, "UCnotfollowed", true));
  EXPECT_TRUE(s.set_profile_channel(*a, "UCabsent", false));
  EXPECT_TRUE(s.set_profile_channel(*b, "UC1", true));
  EXPECT_TRUE(s.set_profile_channel(*b, "UC1", false));
  auto list = s.list_profiles();
  ASSERT_TRUE(list.ok());
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].name, "A");
  EXPECT_EQ((*list)[0].color, 0x3EA6FFu);
  auto members = (*list)[0].channels;
  // Sorted here so that the check does not depend on the order in which members are listed.
  std::sort(members.begin(), members.end());
  EXPECT_EQ(members, (std::vector<std::string>{"UC1", "UCnotfollowed"}));
  EXPECT_TRUE((*list)[1].channels.empty());

  // Deleting both profiles empties the table before the next insert, and the channel itself stays
  // followed.
  EXPECT_TRUE(s.delete_profile(*b));
  EXPECT_TRUE(s.delete_profile(*a));
  EXPECT_TRUE(s.is_subscribed("UC1"));
  EXPECT_EQ(one("SELECT COUNT(*) FROM profile_channels"), "0");
  // Numbering continues after the highest id ever given, not the highest still present: if A was 1
  // and B was 2, C gets 3 although both are gone. A reused id could attach something still holding
  // the old one to an unrelated profile.
  EXPECT_EQ(s.create_profile("C", 0).value_or(-1), *b + 1);
}

TEST_F(SubscriptionsTest, ColourReadsBackAsItsLowThirtyTwoBits) {
  Store& s = open();
  // The value needs 33 bits, so it is written by SQL: create_profile is not the way in for it
  // here. Reading drops the top bit and 0x1FF3EA6FF becomes 0xFF3EA6FF.
  exec("INSERT INTO profiles(name, color) VALUES ('big', 0x1FF3EA6FF)");
  auto list = s.list_profiles();
  ASSERT_TRUE(list.ok());
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ(list->front().color, 0xFF3EA6FFu);
}

TEST_F(SubscriptionsTest, FailedProfileInsertGivesNoId) {
  // Bug: the connection's last insert id was returned after a failed insert, so an import added
  // channels to an older, unrelated profile.
  Store& s = open();
  ASSERT_EQ(s.create_profile("first", 1).value_or(-1), 1);
  exec("CREATE TRIGGER no_more BEFORE INSERT ON profiles BEGIN SELECT RAISE(ABORT, 'full'); END;");
  // The earlier insert left 1 as the connection's last id, so returning that id without checking
  // the insert would look like success.
  EXPECT_FALSE(s.create_profile("second", 2));
}

TEST_F(SubscriptionsTest, ChannelSpeedsAreRememberedPerChannel) {
  Store& s = open();
  EXPECT_EQ(s.get_channel_speed("UC1"), std::nullopt);
  EXPECT_TRUE(s.set_channel_speed("UC1", 1.25));
  // A second speed for the same channel replaces the first.
  EXPECT_TRUE(s.set_channel_speed("UC1", 1.75));
  EXPECT_EQ(s.get_channel_speed("UC1"), 1.75);
  // A whole number reads back as a floating-point speed, while a text that is no number counts as
  // no speed at all.
  exec("INSERT INTO channel_speed VALUES ('UC2', 2), ('UC3', 'fast')");
  EXPECT_EQ(s.get_channel_speed("UC2"), 2.0);
  EXPECT_EQ(s.get_channel_speed("UC3"), std::nullopt);
  EXPECT_TRUE(s.clear_channel_speed("UC1"));
  EXPECT_EQ(s.get_channel_speed("UC1"), std::nullopt);
}

TEST_F(SubscriptionsTest, ListStatementThatCannotBePreparedIsAnErrorOrAnEmptyListWithALine) {
  Store& s = open();
  EXPECT_TRUE(s.upsert_subscription("UC1", "One", std::nullopt));
  // The new table lacks the name column, so the list statement fails while being prepared, before
  // any row is read.
  exec("DROP TABLE subscriptions; CREATE TABLE subscriptions (channel_id TEXT PRIMARY KEY)");
  (void)s.kv_get("x");  // lets the store's connection see the changed tables
  auto r = s.list_subscriptions();
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().to_string().find("no such column"), std::string::npos) << r.error().to_string();

  // The same failure again, this time through the helper for callers that only want a list: it
  // prints the error and returns an empty list.
  testing::internal::CaptureStderr();
  EXPECT_TRUE(list_or_report("list_subscriptions", s.list_subscriptions()).empty());
  std::string err = testing::internal::GetCapturedStderr();
  // Searching backwards from position 0 can match only at the start, so this is a prefix check:
  // first the label passed in, then the store's own context and the failing stage.
  EXPECT_EQ(err.rfind("kelvarin: list_subscriptions: list subscriptions: prepare: ", 0), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
}

TEST_F(SubscriptionsTest, UnfollowAndProfileDeleteHappenWholeOrNotAtAll) {
  // Bug: each statement ran on its own and failures were dropped, so a refused step left a channel
  // followed but gone from its profiles, or a profile gone with its memberships left behind.
  Store& s = open();
  EXPECT_TRUE(s.upsert_subscription("UC1", "One", std::nullopt));
  auto p = s.create_profile("Music", 0x3EA6FF);
  ASSERT_TRUE(p);
  EXPECT_TRUE(s.set_profile_channel(*p, "UC1", true));
  exec("INSERT INTO feed_cache VALUES ('UC1', '[]', 1)");

  // Each case refuses a delete in one table that the write must clear. Both cases share one
  // channel and profile, so the second has something to delete only because the first left
  // everything in place.
  const struct {
    const char* refused_table;
    std::function<Status()> write;
    const char* context;
  } cases[] = {
      {"feed_cache", [&] { return s.unsubscribe_channel("UC1"); }, "unfollow channel"},
      {"profile_channels", [&] { return s.delete_profile(*p); }, "delete profile"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.context);
    exec(fmt::format("CREATE TRIGGER refuse BEFORE DELETE ON {} BEGIN SELECT RAISE(ABORT, 'refused'); END",
                     c.refused_table));
    (void)s.kv_get("x");  // lets the store's connection see the trigger
    Status st = c.write();
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().to_string().rfind(c.context, 0), 0u) << st.error().to_string();
    EXPECT_NE(st.error().to_string().find("refused"), std::string::npos) << st.error().to_string();
    // All four tables are checked after each refusal, since a delete that ran before the refused
    // one must have been undone as well.
    EXPECT_EQ(rows("SELECT channel_id FROM subscriptions"), std::vector<std::string>{"UC1"});
    EXPECT_EQ(rows("SELECT name FROM profiles"), std::vector<std::string>{"Music"});
    EXPECT_EQ(one("SELECT COUNT(*) FROM profile_channels"), "1");
    EXPECT_EQ(one("SELECT COUNT(*) FROM feed_cache"), "1");
    // The next case creates a trigger of the same name, and the final unfollow needs its deletes
    // to go through.
    exec("DROP TRIGGER refuse");
  }
  (void)s.kv_get("x");
  EXPECT_TRUE(s.unsubscribe_channel("UC1")) << "the same write goes through once nothing refuses it";
  EXPECT_EQ(one("SELECT COUNT(*) FROM profile_channels"), "0");
}

TEST_F(SubscriptionsTest, AReportedWriteLogsItsFailureOnceAndHandsItBack) {
  // Bug: a failed write of a caller that cannot act on it was dropped without a trace.
  Store& s = open();
  exec("CREATE TRIGGER refuse BEFORE INSERT ON subscriptions BEGIN SELECT RAISE(ABORT, 'refused'); END");
  std::vector<std::string> lines;
  // The sink writes into lines, so lines is declared first and outlives it. Filtering by level and
  // category keeps unrelated records out of the count below.
  ScopedLogSink sink([&](const LogRecord& r) {
    if (r.level == LogLevel::Error && r.category == "store") lines.emplace_back(r.message);
  });
  // The helper logs the failure and passes the same status on, so the caller can still test it.
  Status st = report_if_failed("upsert_subscription", s.upsert_subscription("UC1", "One", std::nullopt));
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().to_string().rfind("follow channel: step: refused", 0), 0u) << st.error().to_string();
  ASSERT_EQ(lines.size(), 1u);
  // The logged line is the label followed by the very error text that was handed back.
  EXPECT_EQ(lines[0], "kelvarin: upsert_subscription: " + st.error().to_string());
  EXPECT_FALSE(s.is_subscribed("UC1"));
}

}  // namespace
}  // namespace kelvarin::test
