/*
 * Checks the watch history in the store: recording, progress, merging, removal, search and the
 * ways of listing it. A row keeps the video as JSON text, with watch time, progress and duration
 * in columns of their own, so a row whose text does not read is left out of lists while its
 * progress still counts. Lists run newest first, with ties in the order of insertion. They can be
 * read by several routes depending on limit, query and index, and the tests demand the same answer
 * from each. Many rows are inserted with plain SQL, to get text and times the store's own calls
 * would not give.
 */
#include "store/History.h"

#include "StoreTestSupport.h"
#include "model/ItemsJson.h"

namespace kelvarin::test {
namespace {

class HistoryTest : public StoreTest {
 protected:
  // Records the videos one second apart, the last one newest.
  void watched(std::initializer_list<VideoItem> videos) {
    for (const auto& v : videos) {
      // Moved on before each write, so no two watch times are equal and newest first has a single
      // right answer.
      clock.advance(std::chrono::seconds(1));
      EXPECT_TRUE(db->record_history(v));
    }
  }
  // The ids listed, the compact list checked to hold the same entries.
  std::vector<std::string> listed(std::string_view query, uint64_t limit = kNoLimit) {
    auto r = db->list_history(query, limit);
    EXPECT_TRUE(r.ok());
    auto compact = db->history_list(query, limit);
    EXPECT_TRUE(compact.ok());
    if (r && compact) {
      // Whatever a test asks about order or search is therefore checked on both list calls. A
      // failed read gives an empty result here besides its own failure.
      EXPECT_EQ(compact->entries(), *r);
    }
    std::vector<std::string> ids;
    if (r)
      for (const auto& e : *r) ids.push_back(e.video.id);
    return ids;
  }
};

TEST_F(HistoryTest, ListsNewestFirstAndSearchesTitleThenChannel) {
  open();
  // Ids, titles and channels are chosen so a match can come from one field alone: "bread5" has the
  // searched word in its id, v1 in its title.
  watched({video("v1", "how to bake bread", "Kitchen"), video("v2", "Rust talk", "ConfChannel"),
           video("v3", "École d'été", "Paris"), video("v4", "ПРИВЕТ мир", "Ru"), video("bread5", "other", "x")});
  struct Case {
    const char* query;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"", {"bread5", "v4", "v3", "v2", "v1"}},
      {"BREAD", {"v1"}},     // capitals match lower case; the id is not searched
      {"confchan", {"v2"}},  // mixed case channel name
      {"ÉCOLE", {"v3"}},     // beyond ASCII
      {"привет", {"v4"}},
      {"nothing", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(listed(c.query), c.expected);
  }
  EXPECT_EQ(listed("", 2), (std::vector<std::string>{"bread5", "v4"}));
  // Newest first, "other" in bread5 matches, v4 has no Latin t and is passed over, and "École
  // d'été" is the second match. Reading stops before "Rust talk", which would match too.
  EXPECT_TRUE(listed("", 0).empty());
  // The limit counts kept entries, not rows read.
  EXPECT_EQ(listed("t", 2), (std::vector<std::string>{"bread5", "v3"}));
}

TEST_F(HistoryTest, UnreadableRowIsNotListedButHasProgress) {
  open();
  watched({video("good")});
  // One row is valid JSON without the required fields, the other is not JSON at all.
  exec("INSERT INTO history VALUES ('broken', '{\"id\":\"broken\"}', 1, 30, 60), ('text', 'x', 2, 1, 2)");
  EXPECT_EQ(listed(""), std::vector<std::string>{"good"});
  auto map = db->load_progress_map();
  ASSERT_TRUE(map.ok());
  // The progress map is built from the columns and does not need the text, so all three rows are
  // in it.
  EXPECT_EQ(map->size(), 3u);
  EXPECT_EQ(map->at("broken"), (WatchProgress{30, 60}));
}

TEST_F(HistoryTest, WholeListsReadEveryStoredFormOfAVideo) {
  // The whole compact list reads texts with escapes in place and leaves every other form to the
  // general reader; listed() checks it against the separate entries.
  open();
  VideoItem escaped = video("escaped", "a \"quoted\" \\ title\nwith\ta \x01 control", "Chan\"nel");
  escaped.channel_id = "UC\\id";
  // Each of the 300 quotes takes two bytes once escaped, so the stored text is much longer than
  // the value it must give back.
  escaped.description_snippet = "Обзор \"" + std::string(300, '"') + "\" end";
  escaped.views_text = "";
  VideoItem plain = video("plain", "Plain title", "Plain channel");
  plain.duration_secs = 754;
  std::string spaced = write_video_item_json(video("spaced", "Spaced out"));
  // Position 1 is just behind the opening brace, so the text stays valid JSON but no longer has
  // the writer's exact layout.
  spaced.insert(1, " \n ");
  std::string reordered = write_video_item_json(video("reordered", "Keys moved"));
  // 17 is the length of the id member with its comma. It is cut from the front and added again
  // before the closing brace, so the same fields come in another order.
  reordered.replace(reordered.find("\"id\":\"reordered\","), 17, "");
  reordered.insert(reordered.size() - 1, ",\"id\":\"reordered\"");
  const std::string unicode_escape = R"({"id":"accent","title":"caf\u00e9","channel_name":"","channel_id":null,)"
                                     R"("channel_avatar":null,"thumbnail":"t","compact_thumbnail":null,)"
                                     R"("duration_text":null,"duration_secs":null,"views_text":null,)"
                                     R"("published_text":null,"published_ts":null,"description_snippet":null,)"
                                     R"("is_live":false,"is_short":false,"is_upcoming":false})";
  std::string bad_utf8 = write_video_item_json(video("bad-utf8", "bad X byte"));
  // The offset of one skips the blank in front of X. The byte put there needs a continuation byte
  // after it, but a blank follows.
  bad_utf8[bad_utf8.find(" X ") + 1] = '\xC3';  // a lone lead byte, which neither reader takes
  const std::pair<const char*, std::string> rows[] = {
      {"escaped", write_video_item_json(escaped)},
      {"plain", write_video_item_json(plain)},
      {"spaced", spaced},
      {"reordered", reordered},
      {"accent", unicode_escape},
      {"bad-utf8", bad_utf8},
      {"cut", write_video_item_json(plain).substr(0, 40)},
  };
  int64_t at = 100;
  for (const auto& [id, json] : rows) {
    auto c = raw();
    auto st = c.prepare("INSERT INTO history(video_id, json, watched_at) VALUES (?1, ?2, ?3)");
    // The time counts down from 100, so the first row is the newest and the expected list has the
    // order of the table above.
    ASSERT_TRUE(st.ok() && st->bind(1, id).ok() && st->bind(2, json).ok() && st->bind(3, at--).ok() && st->run().ok());
  }
  EXPECT_EQ(listed(""), (std::vector<std::string>{"escaped", "plain", "spaced", "reordered", "accent"}));
  // Searches work on the decoded text: the quotes are escaped in the stored title, and the accent
  // below is stored as an escape sequence, yet both are found in either case.
  EXPECT_EQ(listed("QUOTED"), std::vector<std::string>{"escaped"});
  EXPECT_EQ(listed("chan\"nel"), std::vector<std::string>{"escaped"});
  EXPECT_EQ(listed("CAFÉ"), std::vector<std::string>{"accent"});
  EXPECT_EQ(listed("out"), std::vector<std::string>{"spaced"});
  auto compact = db->history_list("", kNoLimit);
  ASSERT_TRUE(compact.ok() && compact->size() == 5u);
  EXPECT_EQ(compact->video(0), escaped);
  EXPECT_EQ(compact->video(1), plain);
}

TEST_F(HistoryTest, ShortAndLongListsAgreeOnOrderTiesAndSkippedRows) {
  // Short lists without a query read only the rows they return; long ones read the whole table.
  open();
  auto json = [](const char* id) { return write_video_item_json(video(id)); };
  // Three rows tie at 50 and must keep their insertion order. Two have text that does not read,
  // and one has a word for its time, which also keeps it out of the list. The doubled braces are
  // how fmt writes a plain pair.
  exec(
      fmt::format("INSERT INTO history(video_id, json, watched_at) VALUES "
                  "('t1', '{}', 50), ('bad1', 'x', 90), ('t2', '{}', 50), ('new', '{}', 100), "
                  "('textual-time', '{}', 'soon'), ('old', '{}', 10), ('t3', '{}', 50), ('bad2', '{{}}', 95)",
                  json("t1"), json("t2"), json("new"), json("textual-time"), json("old"), json("t3")));
  const std::vector<std::string> all = {"new", "t1", "t2", "t3", "old"};
  EXPECT_EQ(listed("", kNoLimit), all);
  for (uint64_t limit : {1, 2, 3, 4, 5, 6, 1000, 1001}) {
    SCOPED_TRACE(limit);
    // Skipped rows do not use up the limit: with 2, the rows at 95 and 90 are passed over and the
    // result is "new" and "t1".
    auto expected = std::vector<std::string>(all.begin(), all.begin() + std::min<size_t>(all.size(), limit));
    EXPECT_EQ(listed("", limit), expected);
  }
}

// Regression: a page of the history read the time of every row, the table having no index on it.
TEST_F(HistoryTest, PagesAreTheWholeListsStartWithOrWithoutTheTimeIndex) {
  open();
  auto json = [](const std::string& id) { return write_video_item_json(video(id)); };
  std::string values;
  // 7919 has no factor in common with 300, so the remainders 0 to 299 occur once each, and
  // dividing by ten gives 30 times with ten rows apiece. Neighbouring rows land far apart: row 1
  // gets time 11, row 2 gets 23, row 3 gets 5.
  for (int row = 0; row < 300; ++row) {
    const std::string id = fmt::format("v{}", row);
    // Ties of ten rows each, one row in 23 unreadable, rows filed out of time order.
    values += fmt::format("{}('{}', '{}', {})", row ? "," : "", id, row % 23 == 4 ? std::string("x") : json(id),
                          (row * 7919) % 300 / 10);
  }
  exec("INSERT INTO history(video_id, json, watched_at) VALUES " + values);
  const auto all = listed("");
  // The reference comes from SQL with rowid as the tie-breaker, so the pages below are compared
  // with an order that was itself checked. 13 of the 300 rows are unreadable.
  ASSERT_EQ(all, rows("SELECT video_id FROM history WHERE json <> 'x' ORDER BY watched_at DESC, rowid"));
  auto pages_are_prefixes = [&] {
    // 10 ends exactly on a group of ties if all its rows read, 11 goes past it, and 1000 asks for
    // more than there is.
    for (uint64_t limit : {1, 10, 11, 250, 1000}) {
      SCOPED_TRACE(limit);
      EXPECT_EQ(listed("", limit),
                std::vector<std::string>(all.begin(), all.begin() + std::min<size_t>(all.size(), limit)));
    }
  };
  pages_are_prefixes();
  // Gone behind the store's back (a statement made with it is already cached): the same pages.
  exec("DROP INDEX history_watched_at");
  pages_are_prefixes();
  close();
  // Opening the store puts the missing index back, so a database that lost it is repaired on the
  // next start.
  open();
  EXPECT_EQ(one("SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name='history_watched_at'"), "1");
  pages_are_prefixes();
}

// The page read: its pages, one after another, are the whole list (ties, unreadable rows and rows
// filed out of time order included), with a search too, with and without the time index.
TEST_F(HistoryTest, PagesFromACursorMakeTheWholeList) {
  open();
  auto json = [](const std::string& id, const std::string& title) { return write_video_item_json(video(id, title)); };
  std::string values;
  for (int row = 0; row < 120; ++row) {
    const std::string id = fmt::format("v{}", row);
    values += fmt::format("{}('{}', '{}', {})", row ? "," : "", id,
                          row % 17 == 3 ? std::string("x") : json(id, row % 3 ? "plain" : "Music mix"),
                          (row * 7919) % 120 / 10);
  }
  exec("INSERT INTO history(video_id, json, watched_at) VALUES " + values);
  auto paged = [&](std::string_view query, uint64_t size) {
    std::vector<std::string> ids;
    // An empty cursor starts at the newest entry. After that each page's own cursor is handed back
    // unchanged.
    std::optional<HistoryCursor> after;
    // Pages of one entry need 113 rounds for the readable rows, so 200 is enough and still ends
    // the loop if a cursor never runs out.
    for (int pages = 0; pages < 200; ++pages) {
      auto page = db->history_page(query, after, size);
      EXPECT_TRUE(page.ok());
      if (!page) break;
      EXPECT_LE(page->entries.size(), size);
      for (const auto& e : page->entries) ids.push_back(e.video.id);
      // A missing cursor is the sign of the last page; a short page is not, and the check below
      // holds the others to their full size.
      if (!page->next) break;
      EXPECT_EQ(page->entries.size(), size) << "a page that is not the last one is full";
      after = page->next;
    }
    return ids;
  };
  auto check = [&] {
    for (const char* query : {"", "MUSIC"})
      for (uint64_t size : {1, 7, 10, 11, 100, 500}) {
        SCOPED_TRACE(fmt::format("query '{}', pages of {}", query, size));
        // Ten rows share each time, so a page of 7 can end inside a tie. The next page must go on
        // within it, without repeating or losing an entry, for the joined pages to equal the list.
        EXPECT_EQ(paged(query, size), listed(query));
      }
  };
  check();
  exec("DROP INDEX history_watched_at");
  check();
  auto empty = db->history_page("", std::nullopt, 0);
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->entries.empty());
}

TEST_F(HistoryTest, OpeningAgainKeepsTheResumePosition) {
  open();
  watched({video("v1", "old title")});
  EXPECT_TRUE(db->update_history_progress("v1", 120, 600));
  clock.set_unix_seconds(1'800'000'000);
  // Recording a video again replaces its text and watch time on the same row but leaves position
  // and duration, so 120 of 600 is still there to resume from.
  EXPECT_TRUE(db->record_history(video("v1", "new title")));
  auto list = db->list_history("", kNoLimit);
  ASSERT_TRUE(list.ok());
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ(list->front(), (HistoryEntry{video("v1", "new title"), 1'800'000'000, 120, 600}));

  // Progress for a video that was never recorded is accepted but creates no row.
  EXPECT_TRUE(db->update_history_progress("never recorded", 5, 10));
  EXPECT_EQ(one("SELECT COUNT(*) FROM history"), "1");

  // The player's resume lookup reads the one row.
  EXPECT_EQ(db->history_progress("v1"), (WatchProgress{120, 600}));
  EXPECT_EQ(db->history_progress("never recorded"), std::nullopt);
}

TEST_F(HistoryTest, MergeKeepsTheLargerProgressAndAKnownDuration) {
  open();
  // A duration of 0 stands for unknown. The stored text is not JSON and has to stay as it is, so
  // the merge cannot depend on reading it.
  exec("INSERT INTO history VALUES ('v1', 'stored json', 100, 50, 0), ('v2', 'stored json', 100, 50, 200)");
  struct Case {
    const char* id;
    double progress, duration;
    const char* row;  // json|watched_at|progress|duration afterwards
    bool was_new;
  };
  // The cases build on each other: the second starts from the 50 and 300 the first one left. None
  // of them moves the watch time to the 777 passed in.
  const Case cases[] = {
      {"v1", 40, 300, "stored json|100|50.0|300.0", false},  // smaller progress kept out, missing duration taken
      {"v1", 50, 400, "stored json|100|50.0|300.0", false},  // equal progress is not greater
      {"v2", 90, 999, "stored json|100|90.0|200.0", false},  // greater progress taken, known duration kept
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // An error is turned into the opposite of the expected answer, so a failed merge cannot pass
    // for a correct one.
    EXPECT_EQ(db->merge_history_entry(video(c.id), c.progress, c.duration, 777).value_or(!c.was_new), c.was_new);
    EXPECT_EQ(
        one(std::string("SELECT json, watched_at, progress, duration FROM history WHERE video_id='") + c.id + "'"),
        c.row);
  }
  // A video not yet in the history is added with the time given by the caller, not the clock's.
  EXPECT_TRUE(db->merge_history_entry(video("v3"), 12, 34, 555).value_or(false));
  EXPECT_EQ(one("SELECT watched_at, progress, duration FROM history WHERE video_id='v3'"), "555|12.0|34.0");
}

TEST_F(HistoryTest, SwitchedOffRecordsNothingButListsRemovesAndClears) {
  open();
  watched({video("v1"), video("v2")});
  EXPECT_TRUE(db->update_history_progress("v1", 10, 20));
  // The switch is looked at when a write is made, so it takes effect on a store that is already
  // open.
  flags.history_enabled = false;
  watched({video("v3")});
  EXPECT_TRUE(db->update_history_progress("v1", 99, 99));
  // False means nothing was added. A failed call becomes true here and would fail the test.
  EXPECT_FALSE(db->merge_history_entry(video("v4"), 1, 1, 1).value_or(true));
  // Writes made through a batch obey the switch as well and also report success.
  EXPECT_TRUE(db->batch([](StoreBatch& b) {
                  EXPECT_TRUE(b.record_history(video("v5")));
                  EXPECT_TRUE(b.update_history_progress("v2", 5, 5));
                  return Status();
                }).ok());
  EXPECT_EQ(listed(""), (std::vector<std::string>{"v2", "v1"}));
  EXPECT_EQ(db->load_progress_map()->at("v1"), (WatchProgress{10, 20}));
  // Removing and clearing still work with the switch off, so history kept from before can be
  // deleted.
  EXPECT_TRUE(db->remove_history_entry("v1"));
  EXPECT_EQ(listed(""), std::vector<std::string>{"v2"});
  EXPECT_TRUE(db->clear_history());
  EXPECT_TRUE(listed("").empty());
}

TEST_F(HistoryTest, BatchWritesManyEntriesInOneTransaction) {
  open();
  std::vector<VideoItem> videos;
  for (int i = 0; i < 500; ++i) videos.push_back(video("v" + std::to_string(i)));
  ASSERT_TRUE(db->batch([&](StoreBatch& b) {
                  for (const auto& v : videos) {
                    EXPECT_TRUE(b.record_history(v));
                    EXPECT_TRUE(b.update_history_progress(v.id, 1, 2));
                  }
                  return Status();
                }).ok());
  // 500 rows with a progress of 1 each; the sum also shows that an update finds a row recorded
  // earlier in the same batch.
  EXPECT_EQ(one("SELECT COUNT(*), SUM(progress) FROM history"), "500|500.0");

  // A body that fails leaves nothing behind.
  Status failed = db->batch([&](StoreBatch& b) {
    // This write succeeds on its own, so the unchanged count below shows that the batch undid it.
    EXPECT_TRUE(b.record_history(video("extra")));
    return Status(Error("stop"));
  });
  EXPECT_FALSE(failed.ok());
  EXPECT_EQ(one("SELECT COUNT(*) FROM history"), "500");
}

TEST_F(HistoryTest, LongListsAreNewestFirstWhicheverWayTheTableGrew) {
  // The whole table is read in the direction its times mostly run; the order must not depend on it.
  struct Shape {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing; one
    // that captured would not convert.
    int64_t (*time)(int row);  // the watch time of the row inserted `row`-th
  };
  const Shape shapes[] = {
      {"watch by watch, some watched again", [](int row) -> int64_t { return row % 97 == 5 ? 5000 + row : row; }},
      {"imported at once", [](int) -> int64_t { return 777; }},
      {"imported over a few seconds", [](int row) -> int64_t { return 100 + row / 400; }},
      {"older rows last", [](int row) -> int64_t { return 3000 - row / 3; }},
  };
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.name);
    close();
    // Each shape needs a table filled in its own way from the start, so the files go, after the
    // store has let go of them.
    for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove_all(entry.path());
    open();
    std::string values;
    for (int row = 0; row < 1500; ++row) {
      VideoItem v = video(fmt::format("v{}", row), row % 2 ? "odd one" : "even one");
      // Rows 7, 218 and so on up to 1484 are unreadable. These eight leave the 1492 entries
      // expected below.
      const std::string json = row % 211 == 7 ? std::string("not json") : write_video_item_json(v);
      values += fmt::format("{}('{}', '{}', {})", row ? "," : "", v.id, json, shape.time(row));
    }
    exec("INSERT INTO history(video_id, json, watched_at) VALUES " + values);
    // SQL sorts the same rows independently. With the shape that gives each row the time 777, this
    // order is purely that of insertion.
    const auto expected = rows("SELECT video_id FROM history WHERE json <> 'not json' ORDER BY watched_at DESC, rowid");
    ASSERT_EQ(expected.size(), 1492u);
    EXPECT_EQ(listed(""), expected);
    EXPECT_EQ(listed("", 1200), std::vector<std::string>(expected.begin(), expected.begin() + 1200));
    std::vector<std::string> odd;
    // The number in the id is the row's number, and odd rows got the title "odd one", so this
    // picks the matches without running the search.
    for (const auto& id : expected)
      if (std::stoi(id.substr(1)) % 2) odd.push_back(id);
    EXPECT_EQ(listed("ODD"), odd);
  }
}

TEST(LowerCaseFull, MapsBeyondAscii) {
  EXPECT_EQ(lower_case_full("Hello WORLD"), "hello world");
  // The last letter becomes an i followed by a combining dot, three bytes from two, so a lowered
  // text can be longer than its source and cannot be written back over it in place.
  EXPECT_EQ(lower_case_full("ÉCOLE ПРИВЕТ İ"), "école привет i̇");
  EXPECT_EQ(lower_case_full(""), "");
}

}  // namespace
}  // namespace kelvarin::test
