// Watch-next related videos and playlist panel: the page's one key walk also answers the item
// readers' advertisement test; the lists must be exactly what the plain item walk reads.

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

#include "InnerTubeTestSupport.h"
#include "api/innertube/WatchNext.h"
#include "model/ItemFilters.h"
#include "model/ItemParser.h"

namespace kelvarin {
namespace {

using Json = nlohmann::ordered_json;

bool is_tested_renderer(const std::string& key) {
  for (auto name : detail::kAdTestedRenderers) {
    if (key == name) return true;
  }
  return false;
}

// The innermost object reached by following each object's first container member.
Json& deepest_first_object(Json& value) {
  Json* at = &value;
  for (;;) {
    Json* next = nullptr;
    for (auto& [key, member] : at->items()) {
      if (member.is_object()) next = &member;
      else if (member.is_array() && !member.empty() && member.front().is_object()) next = &member.front();
      if (next) break;
    }
    if (!next) return *at;
    at = next;
  }
}

// Puts an advertisement marker into every third tested renderer, in turn at the renderer itself and
// at its deepest first object, and as an ad key, an ad badge style and an AD_BADGE icon. Returns how
// many renderers were marked.
int mark_ads(Json& value, int& seen) {
  int marked = 0;
  if (value.is_array()) {
    for (auto& element : value) marked += mark_ads(element, seen);
    return marked;
  }
  if (!value.is_object()) return 0;
  for (auto& [key, member] : value.items()) {
    if (is_tested_renderer(key) && member.is_object() && !member.empty()) {
      const int n = seen++;
      if (n % 3 != 0) continue;
      Json& target = (n / 3) % 2 == 0 ? member : deepest_first_object(member);
      switch ((n / 3) % 3) {
        case 0: target["adSlotLoggingData"] = Json::object(); break;
        case 1: target["style"] = "BADGE_STYLE_TYPE_AD"; break;
        default: target["iconType"] = "AD_BADGE"; break;
      }
      ++marked;
      continue;
    }
    marked += mark_ads(member, seen);
  }
  return marked;
}

// Nests a value deeper than the walks go, where no renderer is.
void add_deep_branch(Json& answer) {
  Json deep = Json::object({{"adSlotRenderer", Json::object()}});
  for (int i = 0; i < kMaxJsonWalkDepth + 8; ++i) deep = Json::array({std::move(deep)});
  answer["deepBranch"] = std::move(deep);
}

// Both walks estimate publish times from ages, so they read one clock that stands still.
void expect_lists_as_item_walk(const std::string& text) {
  const ManualClock clock;
  JsonDocument doc = test::json(text);
  const WatchNext next = read_watch_next("abcdefghijk", doc.root(), clock);

  ItemPage related;
  parse_items(doc.root().at_pointer("/contents/twoColumnWatchNextResults/secondaryResults"), related, clock);
  EXPECT_TRUE(next.related == related.items);
  EXPECT_EQ(next.related_continuation, related.continuation);

  JsonView list = doc.root().at_pointer("/contents/twoColumnWatchNextResults/playlist/playlist");
  ASSERT_EQ(next.playlist.has_value(), list.present());
  if (!list) return;
  ItemPage panel;
  parse_items(list["contents"], panel, clock);
  EXPECT_TRUE(next.playlist->videos == videos_only(std::move(panel.items)));
}

TEST(WatchNextItems, RelatedAndPanelAreThoseOfTheItemWalkOnEveryRecordedPage) {
  for (const auto& recorded : test::recorded_of({test::ResponseKind::WatchNext})) {
    SCOPED_TRACE(recorded.relative);
    const std::string text = test::read_text(recorded.path);
    expect_lists_as_item_walk(text);

    Json answer = Json::parse(text);
    const size_t related_before = read_watch_next("abcdefghijk", test::json(text).root()).related.size();
    int seen = 0;
    ASSERT_GT(mark_ads(answer, seen), 0);
    const std::string marked = answer.dump();
    expect_lists_as_item_walk(marked);
    EXPECT_LT(read_watch_next("abcdefghijk", test::json(marked).root()).related.size(), related_before);

    // A branch deeper than the walks go: the advertisement test falls back to its own walk.
    add_deep_branch(answer);
    expect_lists_as_item_walk(answer.dump());
  }
}

}  // namespace
}  // namespace kelvarin
