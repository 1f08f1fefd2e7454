// What the Search page shows: the rows of its results (filtered videos, the Shorts shelf, the empty
// block, the loading row), the widths, the Filters button's label and the options' looks and clicks.

#include "HomeFakes.h"
#include "ui/kit/ContentFilter.h"
#include "ui/pages/search/SearchRules.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace kelvarin::ui::search {
namespace {

using test::video_item;

// "v1 c2 p3 shelf[4,5] empty loading end": the rows with the entries they hold.
std::string shape(const std::vector<SearchRow>& rows) {
  // Each number is the entry's index in the item list given to build_search_rows, not the row's
  // position: "v0 c2" means the item at index 1 made no row of its own there.
  std::string out;
  for (const auto& r : rows) {
    // The space goes before every row but the first, so a list without rows gives "", which the
    // case with all Shorts hidden expects.
    if (!out.empty()) out += ' ';
    switch (r.kind) {
      // at(0) throws if a row holds no entry, so a malformed row fails the test instead of reading
      // past the vector.
      case RowKind::Video: out += fmt::format("v{}", r.entries.at(0)); break;
      case RowKind::Channel: out += fmt::format("c{}", r.entries.at(0)); break;
      case RowKind::Playlist: out += fmt::format("p{}", r.entries.at(0)); break;
      case RowKind::Shelf: out += fmt::format("shelf[{}]", fmt::join(r.entries, ",")); break;
      case RowKind::Empty: out += "empty"; break;
      case RowKind::Loading: out += "loading"; break;
      case RowKind::End: out += "end"; break;
    }
  }
  return out;
}

Item channel(std::string id) { return test::channel_item(std::move(id)); }
Item playlist(std::string id) {
  PlaylistItem p;
  p.id = std::move(id);
  return p;
}
// The second argument makes the video a Short, which goes to the shelf instead of a row of its
// own.
Item short_item(int n) { return video_item(n, true); }
// Only the channel id differs from the plain test video, so a blocked channel is what hides it.
Item of_channel(int n, std::string channel_id) {
  VideoItem v = test::video(n);
  v.channel_id = std::move(channel_id);
  return v;
}
Item titled(int n, std::string title) {
  VideoItem v = test::video(n);
  v.title = std::move(title);
  return v;
}

TEST(SearchRows, EntriesShelfEmptyBlockAndLoadingRow) {
  FilterRules plain;
  FilterRules no_shorts;
  no_shorts.hide_shorts = true;
  FilterRules blocking;
  blocking.blocked_channels.push_back({"UCblocked", "Blocked"});
  // Stray spaces and capitals are deliberate: the keyword must still match "Big spoiler inside",
  // so matching has to trim it and ignore case.
  blocking.blocked_keywords = {"  SPOILER "};
  // An id with path characters must make no row, though the video is otherwise an ordinary one.
  VideoItem bad_id = test::video(9);
  bad_id.id = "../../x";

  struct Case {
    const char* name;
    std::vector<Item> items;
    const FilterRules* settings;
    bool loading_more;
    std::string rows;
    // Defaulted so that only the cases about the end of paging need to name it.
    bool ended = false;
  };
  const std::vector<Case> cases = {
      {"kinds in order, Shorts on one shelf after them",
       {video_item(0), short_item(1), channel("UCc"), playlist("PLp"), short_item(4)},
       &plain,
       false,
       "v0 c2 p3 shelf[1,4]"},
      {"the shelf holds the first six Shorts",
       {short_item(0), short_item(1), short_item(2), short_item(3), short_item(4), short_item(5), short_item(6)},
       &plain,
       false,
       "shelf[0,1,2,3,4,5]"},
      {"all Shorts hidden: nothing at all, no empty block", {short_item(0), short_item(1)}, &no_shorts, false, ""},
      {"an empty answer: the empty block, then the loading row", {}, &plain, true, "empty loading"},
      {"blocked channel and keyword are skipped",
       {of_channel(0, "UCblocked"), titled(1, "Big spoiler inside"), video_item(2)},
       &blocking,
       false,
       "v2"},
      {"entries with bad ids are skipped",
       {Item(bad_id), channel("UC/../x"), playlist("PL x"), channel("")},
       &plain,
       true,
       "loading"},
      {"paging ended on pages that added nothing: the end row last",
       {video_item(0), short_item(1)},
       &plain,
       false,
       "v0 shelf[1] end",
       true},
      {"a next page on its way shows the loading row, not the end", {video_item(0)}, &plain, true, "v0 loading", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // With both flags set, loading_more wins over ended: the last case gives "v0 loading", without
    // "end". The empty block depends on the answer holding no items, not on all of them being
    // skipped, so the bad ids give just "loading".
    EXPECT_EQ(shape(build_search_rows(c.items, *c.settings, c.loading_more, c.ended)), c.rows);
  }
}

TEST(SearchRules, TheResultsTheRowsShowAreWhatAPageAddsTo) {
  FilterRules plain;
  FilterRules no_shorts;
  no_shorts.hide_shorts = true;
  FilterRules blocking;
  blocking.blocked_channels.push_back({"UCblocked", "Blocked"});
  std::vector<Item> eight_shorts;
  // Two more than the shelf holds, so the expected 6 shows that the cap counts and not the number
  // of items.
  for (int i = 0; i < 8; ++i) eight_shorts.push_back(short_item(i));
  struct Case {
    const char* name;
    std::vector<Item> items;
    const FilterRules* settings;
    size_t shown;
  } cases[] = {
      {"each video, channel and playlist", {video_item(0), channel("UCc"), playlist("PLp")}, &plain, 3},
      {"the shelf's Shorts, at most six", eight_shorts, &plain, 6},
      {"no shelf with Shorts hidden", eight_shorts, &no_shorts, 0},
      {"hidden by the content filters", {of_channel(0, "UCblocked"), of_channel(1, "UCblocked")}, &blocking, 0},
      {"an empty answer shows the empty block, no result", {}, &plain, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Shorts count one by one, not as one shelf row: eight give 6, or 0 when they are hidden.
    EXPECT_EQ(shown_results(c.items, *c.settings), c.shown);
  }
}

TEST(SearchRules, WidthsLabelsAndOptionClicks) {
  // A width as small as 80 or 100 gives 1000 instead of a tiny column; 700 is kept as it is, and
  // 1500 is capped at 1280.
  EXPECT_EQ(search_column_width(80), 1000);
  EXPECT_EQ(search_column_width(100), 1000);
  EXPECT_EQ(search_column_width(700), 700);
  EXPECT_EQ(search_column_width(1500), 1280);
  // The two sides of the switch: 900 itself already takes the larger thumbnail.
  EXPECT_EQ(row_thumbnail_width(899), 240);
  EXPECT_EQ(row_thumbnail_width(900), 360);

  SearchFilters none;
  EXPECT_EQ(filters_button_label(none), "Filters");
  for (FilterField field : {FilterField::Kind, FilterField::Sort, FilterField::Hdr, FilterField::UploadDate}) {
    // Fresh filters on each pass, so one field alone has to turn the label active.
    SearchFilters set;
    set_filter_value(set, field, 1);
    EXPECT_EQ(filters_button_label(set), "Filters (active)");
  }

  // Relevance (0) never looks chosen; a click on the chosen option clears the filter.
  EXPECT_FALSE(option_chosen(0, 0));
  EXPECT_TRUE(option_chosen(3, 3));
  EXPECT_FALSE(option_chosen(2, 3));
  // The clicked option comes first and the current value second: 3 on 3 clears to 0, 2 on 3
  // replaces it, and 0 on 3 stores 0.
  EXPECT_EQ(option_click_value(3, 3), 0);
  EXPECT_EQ(option_click_value(2, 3), 2);
  EXPECT_EQ(option_click_value(0, 3), 0);

  // Labels go into the ids unchanged, spaces and slashes included. The view tests find elements by
  // such names, for example "f-Sort by-2", so a new format breaks their clicks.
  EXPECT_EQ(tab_id("Movies"), "t-Movies");
  EXPECT_EQ(filter_option_id("Upload date", 5), "f-Upload date-5");
  EXPECT_EQ(feature_id("Subtitles/CC"), "feat-Subtitles/CC");
}

}  // namespace
}  // namespace kelvarin::ui::search
