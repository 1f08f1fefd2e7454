// The History page's rules as tables: the chip sets, local day headings across midnight and time
// zones, when the list asks for more, and the account list's pages and given-back entries.
#include "ScopedEnv.h"
#include "ui/pages/history/HistoryRules.h"

#include <gtest/gtest.h>

#include <ctime>

namespace kelvarin::ui::history {
namespace {

TEST(HistoryRules, ChipsFollowTheSignInState) {
  auto labels = [](bool signed_in) {
    std::vector<std::pair<HistoryView, std::string>> out;
    for (const auto& chip : view_chips(signed_in)) out.emplace_back(chip.view, std::string(chip.label));
    return out;
  };
  using V = HistoryView;
  EXPECT_EQ(labels(true),
            (std::vector<std::pair<V, std::string>>{
                {V::YouTube, "YouTube history"}, {V::Device, "On this device"}, {V::Searches, "Searches"}}));
  EXPECT_EQ(labels(false), (std::vector<std::pair<V, std::string>>{{V::Device, "Watched"}, {V::Searches, "Searches"}}));
}

// The zone is the process's: TZ set, then tzset().
struct Zone {
  explicit Zone(const char* tz) : env("TZ", tz) { tzset(); }
  struct Reread {
    ~Reread() { tzset(); }  // after the old TZ is back
  } reread;
  test::ScopedEnv env;
};

TEST(HistoryRules, DayLabelsAreLocalDates) {
  struct Case {
    const char* zone;
    int64_t time;
    const char* label;
  };
  // 2025-03-04 23:50 and 2025-03-05 00:10 in each zone's own time.
  const Case cases[] = {
      {"UTC0", 1741132200, "Tuesday, March 4, 2025"},
      {"UTC0", 1741133400, "Wednesday, March 5, 2025"},
      {"JST-9", 1741099800, "Tuesday, March 4, 2025"},    // 14:50 UTC
      {"JST-9", 1741101000, "Wednesday, March 5, 2025"},  // 15:10 UTC
      {"EST5", 1741150200, "Tuesday, March 4, 2025"},     // 04:50 UTC the next day
      {"EST5", 1741151400, "Wednesday, March 5, 2025"},
      {"UTC0", 0, "Thursday, January 1, 1970"},
      {"UTC0", 1704067199, "Sunday, December 31, 2023"},
      {"UTC0", 1709164800, "Thursday, February 29, 2024"},  // no leading zero before one-digit days either
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.zone << " " << c.time);
    Zone zone(c.zone);
    EXPECT_EQ(day_label(c.time), c.label);
  }
  Zone utc("UTC0");
  EXPECT_EQ(day_label(INT64_MAX), "") << "a time that is no date has no label";
}

TEST(HistoryRules, NearTheEndAndWhatItAsksFor) {
  struct Geometry {
    ListGeometry g;
    bool near;
  };
  const Geometry geometries[] = {
      {{5000, 800, 0}, false},   {{5000, 800, 3399}, false},
      {{5000, 800, 3400}, true},                         // 800 px before the last offset
      {{5000, 800, 4200}, true}, {{600, 800, 0}, true},  // fits: nothing to scroll
      {{600, 0, 0}, false},                              // not laid out yet
      {{800, 800, 0}, true},
  };
  for (const auto& c : geometries) EXPECT_EQ(near_end(c.g, 800), c.near) << c.g.content_height << " " << c.g.scroll_y;

  using V = HistoryView;
  struct Step {
    PagingState state;
    PagingStep step;
  };
  const Step steps[] = {
      {{V::Device, true, false, false, false}, PagingStep::LocalPage},
      // Regression: a list shorter than its view asked for 100 more rows on every frame, all read.
      {{V::Device, false, false, false, false}, PagingStep::None},
      {{V::Device, true, true, false, false}, PagingStep::None},  // one read at a time
      {{V::YouTube, true, false, true, false}, PagingStep::AccountPage},
      {{V::YouTube, false, false, true, true}, PagingStep::None},
      {{V::YouTube, true, false, false, false}, PagingStep::None},
      {{V::Searches, true, false, true, false}, PagingStep::None},
  };
  for (const auto& c : steps) EXPECT_EQ(paging_step(c.state), c.step) << int(c.state.view);
}

std::vector<VideoItem> list(std::initializer_list<const char*> ids) {
  std::vector<VideoItem> out;
  for (const char* id : ids) {
    VideoItem v;
    v.id = id;
    out.push_back(v);
  }
  return out;
}
std::vector<std::string> ids(const std::vector<VideoItem>& videos) {
  std::vector<std::string> out;
  for (const auto& v : videos) out.push_back(v.id);
  return out;
}

TEST(HistoryRules, AccountPagesAppendOnlyNewVideosAndRemovalsGoBack) {
  auto videos = list({"a", "b", "c"});
  append_new_videos(videos, list({"c", "d", "a", "e"}));
  EXPECT_EQ(ids(videos), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  append_new_videos(videos, {});
  EXPECT_EQ(videos.size(), 5u);

  struct Case {
    const char* take;
    size_t shrink_to;  // entries left when the removal fails
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {"c", 4, {"a", "b", "c", "d", "e"}},  // the 3rd of 5 goes back to place 2
      {"c", 2, {"a", "b", "c"}},            // the list still has 2 entries: place 2 is its end
      {"c", 1, {"a", "c"}},                 // shorter: at the end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.take);
    auto l = list({"a", "b", "c", "d", "e"});
    auto removed = take_video(l, c.take);
    ASSERT_TRUE(removed);
    if (l.size() > c.shrink_to) l.resize(c.shrink_to);
    put_back(l, std::move(*removed));
    EXPECT_EQ(ids(l), c.after);
  }
  auto l = list({"a"});
  EXPECT_FALSE(take_video(l, "zz"));
  EXPECT_EQ(l.size(), 1u);
}

}  // namespace
}  // namespace kelvarin::ui::history
