// The channel-avatar cache: seeding from subscriptions and videos, parallel lookups against a fake
// site (a few threads however many channels a page names), remembered misses, its stored form and
// its size limit.
#include "AccountsTestSupport.h"

#include "api/accounts/AvatarCache.h"
#include "model/JsonView.h"

#include <fmt/format.h>

#include <fstream>
#include <mutex>

namespace kelvarin::test {
namespace {

using Json = nlohmann::ordered_json;

VideoItem video(std::string id, std::string channel, std::optional<std::string> channel_id = std::nullopt,
                std::optional<std::string> avatar = std::nullopt) {
  // An id or avatar that isn't given stays nullopt, which the cache must treat differently from an
  // empty string: nullopt is a field to fill in, while an empty avatar can be a stored answer.
  VideoItem v;
  v.id = std::move(id);
  v.channel_name = std::move(channel);
  v.channel_id = std::move(channel_id);
  v.channel_avatar = std::move(avatar);
  return v;
}

ItemPage page_of(std::vector<VideoItem> videos) {
  ItemPage page;
  for (auto& v : videos) page.items.emplace_back(std::move(v));
  return page;
}

class AvatarCacheTest : public AccountsTest {
 protected:
  void SetUp() override {
    AccountsTest::SetUp();
    // The anonymous lookups: a channel page by id, and a channel search by name.
    server.on("POST", "/youtubei/v1/browse", [this](const FakeRequest& r) {
      std::string id = body_of(r)["browseId"];
      std::lock_guard lock(counts_mutex);
      // Counted before the id is checked, so lookups that find nothing count too. That is how
      // "UCnone" can reach 2 below.
      ++browse_lookups[id];
      // An unknown id gets a valid, empty answer, not an error status. Testing with count() also
      // keeps channel_avatars[id] from adding an empty entry for it.
      if (!channel_avatars.count(id)) return json(Json::object());
      return json({{"metadata",
                    {{"channelMetadataRenderer", {{"avatar", {{"thumbnails", {{{"url", channel_avatars[id]}}}}}}}}}}});
    });
    server.on("POST", "/youtubei/v1/search", [this](const FakeRequest& r) {
      std::string query = body_of(r)["query"];
      std::lock_guard lock(counts_mutex);
      ++search_lookups[query];
      Json contents = Json::array();
      // The query doesn't filter the answer: every known channel comes back whatever was asked. A
      // search for "Nobody" therefore still lists "Named Channel", and the cache has to compare
      // titles instead of taking the first result.
      for (const auto& [name, id] : search_results)
        contents.push_back({{"channelRenderer",
                             {{"channelId", id},
                              {"title", {{"simpleText", name}}},
                              {"thumbnail", {{"thumbnails", {{{"url", "https://yt3.ggpht.com/" + id + "=s88"}}}}}}}}});
      return json({{"contents", contents}});
    });
  }

  std::vector<VideoItem> fill(std::vector<VideoItem> videos) {
    return auth::fill_channel_avatars(page_of(std::move(videos))).videos;
  }

  // The server answers the parallel lookups on threads of its own; the counters are read once they ended.
  std::mutex counts_mutex;
  std::map<std::string, std::string> channel_avatars;
  std::vector<std::pair<std::string, std::string>> search_results;  // name, id
  std::map<std::string, int> browse_lookups;
  std::map<std::string, int> search_lookups;
};

TEST_F(AvatarCacheTest, SubscriptionsFillWithoutLookups) {
  EXPECT_TRUE(db->upsert_subscription("UCsub", "  The Sub Channel ", std::string("https://yt3.ggpht.com/sub")));
  auto videos = fill({video("v1", "the sub channel"), video("v2", "X", std::string("UCsub"))});
  EXPECT_EQ(videos[0].channel_id, "UCsub");
  EXPECT_EQ(videos[0].channel_avatar, "https://yt3.ggpht.com/sub");
  EXPECT_EQ(videos[1].channel_avatar, "https://yt3.ggpht.com/sub");
  EXPECT_TRUE(browse_lookups.empty());
  EXPECT_TRUE(search_lookups.empty());
}

TEST_F(AvatarCacheTest, MissingAvatarsAreLookedUpOncePerChannel) {
  channel_avatars["UCa"] = "https://yt3.ggpht.com/a";
  search_results = {{"Named Channel", "UCn"}};
  // Six videos need three lookups: one browse for UCa, shared by v1 and v2, one search shared by
  // v3 and v4, and one search for v5. v6 has neither id nor name to ask with.
  auto videos =
      fill({video("v1", "A", std::string("UCa")), video("v2", "A", std::string("UCa")), video("v3", "Named Channel"),
            video("v4", "Named Channel"), video("v5", "Nobody"), video("v6", "")});
  EXPECT_EQ(browse_lookups["UCa"], 1);
  EXPECT_EQ(search_lookups["Named Channel"], 1);
  EXPECT_EQ(search_lookups["Nobody"], 1);
  EXPECT_EQ(search_lookups.size(), 2u) << "a video without a channel name looks nothing up";
  EXPECT_EQ(videos[0].channel_avatar, "https://yt3.ggpht.com/a");
  EXPECT_EQ(videos[1].channel_avatar, "https://yt3.ggpht.com/a");
  EXPECT_EQ(videos[2].channel_id, "UCn");
  // channel_avatars has no entry for UCn, so this address can only have come from the search
  // answer itself.
  EXPECT_EQ(videos[3].channel_avatar, "https://yt3.ggpht.com/UCn=s88");
  EXPECT_FALSE(videos[4].channel_id);
  EXPECT_FALSE(videos[4].channel_avatar);

  auto cache = auth::avatar_cache_snapshot();
  EXPECT_EQ(cache["name:nobody"], "") << "the miss is remembered";
  EXPECT_EQ(cache["id:UCn"], "https://yt3.ggpht.com/UCn=s88");

  // The next page asks again only for what failed before (an id without avatar).
  reset_accounts_state();
  // With the state reset, "Nobody" and "Named Channel" can be known only from the stored row.
  // Their counts must stay at 1, while UCnone is new and goes to the server.
  fill({video("v7", "Nobody"), video("v8", "Named Channel"), video("v9", "B", std::string("UCnone"))});
  EXPECT_EQ(search_lookups["Nobody"], 1) << "read back from the store, not looked up again";
  EXPECT_EQ(search_lookups["Named Channel"], 1);
  EXPECT_EQ(browse_lookups["UCnone"], 1);
  // A failed id lookup leaves no entry behind, unlike a failed name lookup, so the same id is
  // requested on the next page as well.
  fill({video("v9", "B", std::string("UCnone"))});
  EXPECT_EQ(browse_lookups["UCnone"], 2) << "an id without an avatar is asked for again";
}

TEST_F(AvatarCacheTest, VideosWithAvatarsTeachTheCacheWithoutOverwriting) {
  auto first = fill({video("v1", "A", std::string("UCa"), std::string("https://own/a")),
                     video("v2", "Y", std::nullopt, std::string("https://own/y"))});
  EXPECT_EQ(first[1].channel_avatar, "https://own/y") << "its own fields stay";
  EXPECT_EQ(search_lookups["Y"], 1) << "a name without an id is looked up even with an avatar";
  // UCa already has an avatar from v1. This different one must not replace it, which the later
  // video without an avatar shows by getting the first.
  fill({video("v3", "A", std::string("UCa"), std::string("https://other/a"))});
  auto later = fill({video("v4", "A", std::string("UCa"))});
  EXPECT_EQ(later[0].channel_avatar, "https://own/a");
  EXPECT_TRUE(browse_lookups.empty());
}

TEST_F(AvatarCacheTest, StoredEntriesAreReadAsTheyAre) {
  EXPECT_TRUE(
      db->kv_set("channel_avatar_cache", R"({"id:UCe":"","name:piped":"UCp|https://x/a|b","name:bad":"no-bar"})"));
  auto videos = fill({video("v1", "X", std::string("UCe")), video("v2", "Piped"), video("v3", "Bad")});
  EXPECT_EQ(videos[0].channel_avatar, "") << "present but empty";
  EXPECT_EQ(videos[1].channel_id, "UCp");
  EXPECT_EQ(videos[1].channel_avatar, "https://x/a|b");
  EXPECT_FALSE(videos[2].channel_id);
  EXPECT_TRUE(browse_lookups.empty());
  EXPECT_TRUE(search_lookups.empty());

  // A row that isn't an object, has a value that isn't a string or isn't JSON at all reads as an
  // empty cache. One wrong value is enough to drop the whole row.
  for (const char* stored : {"[1]", R"({"id:UCe":5})", "not json"}) {
    reset_accounts_state();
    EXPECT_TRUE(db->kv_set("channel_avatar_cache", stored));
    EXPECT_TRUE(auth::avatar_cache_snapshot().empty()) << stored;
  }
}

TEST_F(AvatarCacheTest, SizeLimitBeforeNewEntriesGoIn) {
  channel_avatars["UCfresh"] = "https://yt3.ggpht.com/fresh";
  struct Case {
    size_t kept_ids;
    size_t others;
    size_t expected;  // entries after the page's lookup
  };
  // The size is checked before the new entry is added, so the cache can end one above the limit:
  // 10 + 4,990 = 5,000 passes the check and becomes 5,001.
  const Case cases[] = {
      {4000, 1001, 4001},  // 5,001 entries: only the 4,000 non-empty "id:" stay, then the new one
      {5100, 0, 1},        // still too many: emptied, then the new one
      {10, 4990, 5001},    // 5,000 is within the limit
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kept_ids);
    reset_accounts_state();
    Json stored = Json::object();
    for (size_t i = 0; i < c.kept_ids; ++i) stored[fmt::format("id:UC{}", i)] = "https://a/" + std::to_string(i);
    // Names alternate between filled and empty values. Both kinds go in the first case, so a
    // filled name entry isn't spared by the trimming.
    for (size_t i = 0; i < c.others; ++i) stored[fmt::format("name:n{}", i)] = i % 2 ? "" : "UCx|https://b";
    EXPECT_TRUE(db->kv_set("channel_avatar_cache", stored.dump()));
    fill({video("v", "F", std::string("UCfresh"))});
    auto cache = auth::avatar_cache_snapshot();
    EXPECT_EQ(cache.size(), c.expected);
    EXPECT_EQ(cache["id:UCfresh"], "https://yt3.ggpht.com/fresh");
    // The stored row has to shrink along with the copy in memory, or the dropped entries would
    // return on the next load.
    auto saved = JsonDocument::parse(*row("channel_avatar_cache"));
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(saved->root().size(), c.expected);
  }
}

TEST_F(AvatarCacheTest, NothingIsWrittenWhenNothingCameBack) {
  // An id lookup that fails yields no entry, so there is nothing to save and the row is never
  // created.
  fill({video("v1", "A", std::string("UCmissing"))});
  EXPECT_EQ(row("channel_avatar_cache"), std::nullopt);
  EXPECT_TRUE(fill({}).empty());
}

TEST_F(AvatarCacheTest, ParallelLookupsKeepTheirOrder) {
  channel_avatars = {{"UC1", "https://a/1"}, {"UC2", "https://a/2"}};
  search_results = {{"Nm", "UCn"}};
  auto entries = auth::fetch_avatars_parallel({"UC1", "UCx", "UC2"}, {"Nm", "Zed"});
  // Ids come first, in the order asked, and the unanswered UCx is left out. Names follow with
  // lowercased keys: a hit gives its name entry and then an id entry, a miss gives an empty name
  // entry. The order must not depend on which lookup finishes first.
  EXPECT_EQ(entries, (auth::AvatarEntries{{"id:UC1", "https://a/1"},
                                          {"id:UC2", "https://a/2"},
                                          {"name:nm", "UCn|https://yt3.ggpht.com/UCn=s88"},
                                          {"id:UCn", "https://yt3.ggpht.com/UCn=s88"},
                                          {"name:zed", ""}}));
}

// The threads of this process now (the kernel's count).
size_t process_threads() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("Threads:")) return std::stoul(line.substr(8));
  return 0;
}

// Regression: every lookup of a page had a thread of its own, so a feed page naming 3,000 channels
// without avatars started 3,000 threads at once. The lookups now take turns on a few threads.
TEST_F(AvatarCacheTest, ThousandsOfChannelsAreLookedUpOnAFewThreads) {
  constexpr size_t kChannels = 3000;
  std::vector<std::string> ids;
  for (size_t i = 0; i < kChannels; ++i) {
    ids.push_back(fmt::format("UC{:05}", i));
    channel_avatars[ids.back()] = "https://a/" + ids.back();
  }
  // The server's own threads are this process's too: the most seen while it answered, less what
  // ran before (its pool included, started with it).
  size_t most = 0;
  const size_t before = process_threads();
  server.on("POST", "/youtubei/v1/browse", [&](const FakeRequest& r) {
    std::string id = body_of(r)["browseId"];
    std::lock_guard lock(counts_mutex);
    most = std::max(most, process_threads());
    ++browse_lookups[id];
    return json({{"metadata",
                  {{"channelMetadataRenderer", {{"avatar", {{"thumbnails", {{{"url", channel_avatars[id]}}}}}}}}}}});
  });
  auto entries = auth::fetch_avatars_parallel(ids, {});
  ASSERT_EQ(entries.size(), kChannels);
  EXPECT_EQ(entries.front(), (std::pair<std::string, std::string>{"id:UC00000", "https://a/UC00000"}));
  EXPECT_EQ(entries.back(), (std::pair<std::string, std::string>{"id:UC02999", "https://a/UC02999"}));
  EXPECT_EQ(browse_lookups.size(), kChannels);
  EXPECT_LE(most, before + auth::kAvatarLookupThreads) << "threads before " << before;
}

}  // namespace
}  // namespace kelvarin::test
