/*
 * Records searches through the store under a test clock, then checks them by prefix matching and
 * by direct SQL on the search_history table. The fixture moves the clock before each write, which
 * gives the rows the distinct times that the newest-first expectations depend on. The last test
 * needs no database and checks the trimming function alone.
 */
#include "core/Text.h"

#include "StoreTestSupport.h"

namespace kelvarin::test {
namespace {

class SearchHistoryTest : public StoreTest {
 protected:
  // Stores searches one second apart, the last one newest.
  void searched(std::initializer_list<const char*> queries) {
    for (const char* q : queries) {
      // Advancing first stamps the first search 1700000001, one second past the clock's start.
      clock.advance(std::chrono::seconds(1));
      EXPECT_TRUE(db->add_search_history(q));
    }
  }
  std::vector<std::string> match(std::string_view prefix, int64_t limit = 10) {
    auto r = db->match_search_history(prefix, limit);
    EXPECT_TRUE(r.ok());
    // An error has already failed the test above; the empty list lets the caller's comparison run
    // without reading a missing value.
    return r ? *r : std::vector<std::string>{};
  }
};

TEST_F(SearchHistoryTest, PrefixMatchingFollowsLike) {
  open();
  searched({"50 cent", "500 miles", "50% off", "abc news", "Cats", "CAT videos", "Élan", "dog"});
  struct Case {
    const char* prefix;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"50%", {"50% off", "500 miles", "50 cent"}},  // the percent sign is dropped
      {"a_c", {"abc news"}},                         // underscore matches any one character
      {"cat", {"CAT videos", "Cats"}},               // ASCII case folded
      {"élan", {}},                                  // other letters compared exactly
      {"Élan", {"Élan"}},
      {" dog", {}},  // the prefix is not trimmed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prefix);
    EXPECT_EQ(match(c.prefix), c.expected);
  }
  // An empty prefix matches every row, so the limit alone cuts the eight searches to the newest
  // three.
  EXPECT_EQ(match("", 3), (std::vector<std::string>{"dog", "Élan", "CAT videos"}));
  EXPECT_TRUE(match("", 0).empty());
}

TEST_F(SearchHistoryTest, RecordingTrimsAndRefreshes) {
  open();
  searched({"  cats  ", "dogs"});
  searched({"cats"});
  searched({"Cats"});
  // Both texts trim to nothing: the calls succeed but store no row.
  searched({" \t\u00a0\u3000", ""});
  EXPECT_EQ(rows("SELECT query, at FROM search_history ORDER BY at"),
            (std::vector<std::string>{"dogs|1700000002", "cats|1700000003", "Cats|1700000004"}));
  // The leading space is not trimmed here, so no row matches and all three stay, yet the call
  // still succeeds.
  EXPECT_TRUE(db->remove_search_history(" cats"));
  EXPECT_EQ(one("SELECT COUNT(*) FROM search_history"), "3") << "removal compares exactly";
  EXPECT_TRUE(db->remove_search_history("cats"));
  EXPECT_EQ(match("c"), std::vector<std::string>{"Cats"});
  EXPECT_TRUE(db->clear_search_history());
  EXPECT_TRUE(match("").empty());
}

TEST_F(SearchHistoryTest, AddIfAbsentKeepsTheStoredTime) {
  open();
  searched({"cats"});
  // The fallback is the opposite of the expected answer, so an error fails the check instead of
  // passing for false.
  EXPECT_FALSE(db->add_search_history_if_absent(" cats ", 5).value_or(true));
  EXPECT_TRUE(db->add_search_history_if_absent("dogs", 5).value_or(false));
  EXPECT_FALSE(db->add_search_history_if_absent("   ", 5).value_or(true));
  EXPECT_EQ(rows("SELECT query, at FROM search_history ORDER BY at"),
            (std::vector<std::string>{"dogs|5", "cats|1700000001"}));
}

TEST_F(SearchHistoryTest, SwitchedOffRecordsNothingButStillMatchesAndRemoves) {
  open();
  searched({"cats", "dogs"});
  // Changed after open(), so it works only if the store asks at each write. A plain add still
  // returns true, while add-if-absent answers false.
  flags.search_history_enabled = false;
  searched({"birds"});
  EXPECT_FALSE(db->add_search_history_if_absent("fish", 1).value_or(true));
  EXPECT_TRUE(db->batch([](StoreBatch& b) {
                  EXPECT_TRUE(b.add_search_history("in batch"));
                  return Status();
                }).ok());
  EXPECT_EQ(match(""), (std::vector<std::string>{"dogs", "cats"}));
  EXPECT_TRUE(db->remove_search_history("dogs"));
  EXPECT_EQ(match(""), std::vector<std::string>{"cats"});
}

TEST(TrimUnicodeSpace, TrimsEveryWhiteSpaceCharacterAtBothEnds) {
  EXPECT_EQ(trim_unicode("\u2003\t cats and dogs \u00a0\n"), "cats and dogs");
  EXPECT_EQ(trim_unicode("\u200b x"), "\u200b x") << "a zero-width space is not white space";
  EXPECT_EQ(trim_unicode(" \u3000 "), "");
}

}  // namespace
}  // namespace kelvarin::test
