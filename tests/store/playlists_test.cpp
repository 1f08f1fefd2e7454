/*
 * Drives the store's playlist operations on a real SQLite database, then checks the result twice
 * over: through the store's own calls, and through SQL that reads the tables directly. The two
 * views differ on purpose, since a row whose JSON cannot be read is missing from the store's
 * listings but still takes up a position. Each test calls open() before it touches db. Time comes
 * from a clock the tests set themselves, so stored times and date order are exact.
 */
#include "store/Store.h"

#include "model/ItemsJson.h"
#include "StoreTestSupport.h"

#include <limits>

namespace kelvarin::test {
namespace {

// Ids of the two protected playlists a new store already holds, so the first playlist a test makes
// gets a higher id.
constexpr int64_t kWatchLater = 1;
constexpr int64_t kFavorites = 2;

class PlaylistsTest : public StoreTest {
 protected:
  // A failed create is recorded but does not stop the test; the caller then goes on with -1.
  int64_t make_playlist(std::string_view name) {
    auto id = db->create_playlist(name);
    EXPECT_TRUE(id.ok());
    return id.value_or(-1);
  }
  // "video_id:position" of every item in position order, unreadable ones included.
  std::vector<std::string> positions(int64_t playlist) {
    return rows("SELECT video_id || ':' || position FROM playlist_items WHERE playlist_id=" + std::to_string(playlist) +
                " ORDER BY position");
  }
  // Reads through the store, so unreadable rows are left out; compare with positions() to see
  // them.
  std::vector<std::string> items(int64_t playlist) {
    auto r = db->list_playlist_items(playlist);
    EXPECT_TRUE(r.ok());
    return r ? ids_of(*r) : std::vector<std::string>{};
  }
};

TEST_F(PlaylistsTest, ItemsAreAppendedAfterTheLastPosition) {
  open();
  int64_t p = make_playlist("Mine");
  for (const char* id : {"a", "b", "c"}) EXPECT_TRUE(db->add_to_playlist(p, video(id)));
  EXPECT_EQ(positions(p), (std::vector<std::string>{"a:0", "b:1", "c:2"}));
  // Removal leaves a gap instead of renumbering. The next item therefore goes one past the highest
  // position (2 + 1 = 3); using the item count, 2, would collide with c.
  EXPECT_TRUE(db->remove_playlist_item(p, "b"));
  EXPECT_EQ(positions(p), (std::vector<std::string>{"a:0", "c:2"}));
  EXPECT_TRUE(db->add_to_playlist(p, video("d")));
  EXPECT_EQ(positions(p), (std::vector<std::string>{"a:0", "c:2", "d:3"}));

  clock.advance(std::chrono::seconds(100));
  // Adding a video that is already there succeeds but changes nothing: a keeps position 0, its
  // first title and its old time, where a rewritten row would show 1700000100.
  EXPECT_TRUE(db->add_to_playlist(p, video("a", "a new title")));
  EXPECT_EQ(one("SELECT position, added_at FROM playlist_items WHERE video_id='a'"), "0|1700000000");
  EXPECT_EQ(db->list_playlist_items(p)->front().title, "Title of a");
  EXPECT_TRUE(db->playlist_contains(p, "c"));
  EXPECT_FALSE(db->playlist_contains(p, "b"));
  EXPECT_FALSE(db->playlist_contains(kWatchLater, "c"));
}

TEST_F(PlaylistsTest, MovesSwapWithinTheListOrChangeNothing) {
  struct Case {
    const char* name;
    const char* video;
    int64_t offset;
    std::vector<std::string> after;
  };
  // Offsets count places in the list, not position values. The rows start at 0, 2, 5, so a real
  // move shows as 0, 1, 2 and a refused one keeps the gaps. With b at index 1, adding the largest
  // offset would overflow, so the range check must not rely on that sum.
  const Case cases[] = {
      {"second up", "b", -1, {"b:0", "a:1", "c:2"}},
      {"first down", "a", +1, {"b:0", "a:1", "c:2"}},
      {"first up: nothing", "a", -1, {"a:0", "b:2", "c:5"}},
      {"last down: nothing", "c", +1, {"a:0", "b:2", "c:5"}},
      {"not in the playlist: nothing", "x", -1, {"a:0", "b:2", "c:5"}},
      {"two places: the two trade places", "a", +2, {"c:0", "b:1", "a:2"}},
      {"far away: nothing", "b", std::numeric_limits<int64_t>::max(), {"a:0", "b:2", "c:5"}},
      {"far before: nothing", "b", std::numeric_limits<int64_t>::min(), {"a:0", "b:2", "c:5"}},
  };
  open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int64_t p = make_playlist(c.name);
    // Inserted by SQL because adding through the store would give 0, 1, 2 without gaps. The last
    // value of each row is its position.
    exec(fmt::format(
        "INSERT INTO playlist_items VALUES ({0}, 'a', '{1}', 0, 0), ({0}, 'b', '{2}', 0, 2), "
        "({0}, 'c', '{3}', 0, 5)",
        p, write_video_item_json(video("a")), write_video_item_json(video("b")), write_video_item_json(video("c"))));
    // A move that changes nothing also reports success, so only the positions tell the cases
    // apart.
    EXPECT_TRUE(db->move_playlist_item(p, c.video, c.offset));
    EXPECT_EQ(positions(p), c.after);
  }
}

TEST_F(PlaylistsTest, MoveRenumbersUnreadableItemsToo) {
  // Bug: only the items whose JSON read were renumbered, so their new positions could collide with
  // an unreadable item's old one.
  open();
  int64_t p = make_playlist("Mine");
  EXPECT_TRUE(db->add_to_playlist(p, video("a")));
  // Takes position 1 behind the store's back; the next add must count this row and give b position
  // 2.
  exec(fmt::format("INSERT INTO playlist_items VALUES ({}, 'broken', 'not json', 0, 1)", p));
  EXPECT_TRUE(db->add_to_playlist(p, video("b")));
  EXPECT_TRUE(db->add_to_playlist(p, video("c")));
  EXPECT_EQ(items(p), (std::vector<std::string>{"a", "b", "c"}));

  EXPECT_TRUE(db->move_playlist_item(p, "b", -1));  // b swaps with a, the video listed before it
  EXPECT_EQ(positions(p), (std::vector<std::string>{"b:0", "broken:1", "a:2", "c:3"}));
  EXPECT_EQ(items(p), (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_EQ(one("SELECT COUNT(DISTINCT position) FROM playlist_items"), "4");
}

TEST_F(PlaylistsTest, ListPutsProtectedFirstAndSummarisesEach) {
  open();
  clock.set_unix_seconds(1'600'000'000);  // earlier than the protected playlists' creation
  int64_t early = make_playlist("Early");
  clock.set_unix_seconds(1'800'000'000);
  int64_t late = make_playlist("Late");
  // Gives the last two playlists different creation times, so their order is settled.
  clock.advance(std::chrono::seconds(1));
  int64_t broken = make_playlist("Broken first");
  EXPECT_TRUE(db->add_to_playlist(early, video("e1")));
  EXPECT_TRUE(db->add_to_playlist(early, video("e2")));
  exec(fmt::format("INSERT INTO playlist_items VALUES ({0}, 'x', '{{}}', 0, 0), ({0}, 'y', '{1}', 0, 1)", broken,
                   write_video_item_json(video("y"))));
  auto list = db->list_playlists();
  ASSERT_TRUE(list.ok());
  // The count includes unreadable items, hence 2 for the last playlist. The thumbnail comes from
  // the first item alone: when that one is unreadable there is none, even though y after it reads
  // well.
  std::vector<PlaylistSummary> expected = {
      {kWatchLater, "Watch later", true, 0, std::nullopt},
      {kFavorites, "Favorites", true, 0, std::nullopt},
      {early, "Early", false, 2, "https://i.ytimg.com/vi/e1/hq.jpg"},
      {late, "Late", false, 0, std::nullopt},
      {broken, "Broken first", false, 2, std::nullopt},
  };
  EXPECT_EQ(*list, expected);
}

TEST_F(PlaylistsTest, DeletingAProtectedPlaylistKeepsItsItems) {
  // Bug: deleting "Watch later" kept the playlist but deleted everything in it.
  open();
  int64_t mine = make_playlist("Mine");
  EXPECT_TRUE(db->add_to_playlist(kWatchLater, video("w")));
  EXPECT_TRUE(db->add_to_playlist(mine, video("m")));
  // Reports success although the protected playlist stays, so the checks below look at the rows
  // themselves.
  EXPECT_TRUE(db->delete_playlist(kWatchLater));
  EXPECT_TRUE(db->delete_playlist(mine));
  EXPECT_EQ(items(kWatchLater), std::vector<std::string>{"w"});
  EXPECT_EQ(rows("SELECT id FROM playlists ORDER BY id"), (std::vector<std::string>{"1", "2"}));
  EXPECT_TRUE(positions(mine).empty());
  // Protection covers deletion only; renaming works.
  EXPECT_TRUE(db->rename_playlist(kFavorites, "Faves"));
  EXPECT_EQ(one("SELECT name FROM playlists WHERE id=2"), "Faves");
}

TEST_F(PlaylistsTest, FindOrCreateMatchesExactNamesOnly) {
  open();
  EXPECT_EQ(db->find_or_create_playlist("Favorites").value_or(-1), kFavorites);
  auto lower = db->find_or_create_playlist("favorites");
  ASSERT_TRUE(lower.ok());
  EXPECT_GT(*lower, kFavorites);
  EXPECT_EQ(db->find_or_create_playlist("favorites").value_or(-1), *lower);
  EXPECT_EQ(one("SELECT COUNT(*) FROM playlists"), "3");
}

TEST_F(PlaylistsTest, FailedCreateGivesNoId) {
  // Bug: a failed insert returned the connection's last insert id, so an import filled an
  // unrelated older playlist.
  open();
  int64_t p = make_playlist("Mine");
  // Stops here on a failed create: p would be -1, which the fallback in the last check would match
  // by accident.
  ASSERT_GT(p, 0);
  // Makes every later insert into playlists fail while lookups still work, so finding "Mine" must
  // succeed without inserting.
  exec("CREATE TRIGGER no_more BEFORE INSERT ON playlists BEGIN SELECT RAISE(ABORT, 'full'); END;");
  EXPECT_FALSE(db->create_playlist("Other"));
  EXPECT_FALSE(db->find_or_create_playlist("Other"));
  EXPECT_EQ(db->find_or_create_playlist("Mine").value_or(-1), p);
}

TEST_F(PlaylistsTest, SavingAgainMovesToTheTop) {
  open();
  PlaylistItem a{"PLa", "A", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
  PlaylistItem b{"PLb", "B", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
  EXPECT_TRUE(db->set_playlist_saved(a, true));
  clock.advance(std::chrono::seconds(1));
  EXPECT_TRUE(db->set_playlist_saved(b, true));
  clock.advance(std::chrono::seconds(1));
  a.title = "A renamed";
  EXPECT_TRUE(db->set_playlist_saved(a, true));
  // Valid JSON, but not an object. Its late time would put it first if it were listed; it is left
  // out, yet is_playlist_saved still finds the row.
  exec("INSERT INTO saved_playlists VALUES ('PLbroken', '[]', 9999999999)");
  auto saved = db->list_saved_playlists();
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(*saved, (std::vector<PlaylistItem>{a, b}));
  EXPECT_EQ(one("SELECT COUNT(*) FROM saved_playlists WHERE playlist_id='PLa'"), "1");
  // Unsaving a playlist that was never saved counts as success.
  EXPECT_TRUE(db->set_playlist_saved(PlaylistItem{"PLnever", "", {}, {}, {}, {}, {}}, false));
  EXPECT_TRUE(db->set_playlist_saved(b, false));
  EXPECT_FALSE(db->is_playlist_saved("PLb"));
  EXPECT_TRUE(db->is_playlist_saved("PLa"));
  EXPECT_TRUE(db->is_playlist_saved("PLbroken"));
}

}  // namespace
}  // namespace kelvarin::test
