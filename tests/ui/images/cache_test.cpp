// The image cache's bookkeeping: which addresses are fetched, who is told, and what a trim removes.
#include "ui/image_cache/ImageCache.h"
#include "ui/image_cache/ImageCacheCore.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kelvarin::ui {
namespace {

constexpr uint64_t MiB = 1ull << 20;

struct Fake {
  uint64_t bytes;
};

ImageCacheCore make_core() {
  return ImageCacheCore([](const void* p) { return static_cast<const Fake*>(p)->bytes; });
}

// Loads `key` and completes it with an image of `bytes`; loads again so that it is weighed.
void put(ImageCacheCore& c, uint64_t key, uint64_t bytes) {
  auto a = c.load(key, 1);
  ASSERT_TRUE(a.start_fetch);
  c.complete(key, a.ticket, std::shared_ptr<const void>(std::make_shared<Fake>(Fake{bytes})));
  c.load(key, 1);
}

bool has(const std::vector<uint64_t>& v, uint64_t k) { return std::find(v.begin(), v.end(), k) != v.end(); }

TEST(ImageCacheCore, TrimStartsAboveOneHundredSixtyMiBAndStopsAtOneHundredTwenty) {
  {
    auto c = make_core();
    put(c, 1, 100 * MiB);
    put(c, 2, 60 * MiB);  // exactly 160 MiB
    c.next_epoch();
    EXPECT_TRUE(c.trim().empty());
  }
  {
    auto c = make_core();
    put(c, 1, 100 * MiB);
    put(c, 2, 60 * MiB + 1);  // one byte more
    put(c, 3, 1);
    c.next_epoch();
    const auto removed = c.trim();
    ASSERT_EQ(removed.size(), 1u);  // the least recently used goes; 60 MiB + 2 bytes stay
    EXPECT_EQ(removed[0], 1u);
  }
  {
    // Removal stops as soon as the total is at most 120 MiB; entries are never counted in part.
    auto c = make_core();
    for (uint64_t k = 1; k <= 17; ++k) put(c, k, 10 * MiB);  // 170 MiB
    c.next_epoch();
    const auto removed = c.trim();
    EXPECT_EQ(removed, (std::vector<uint64_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(c.total_bytes(), 120 * MiB);
  }
}

TEST(ImageCacheCore, EntriesUsedSinceTheLatestNavigationStay) {
  auto c = make_core();
  put(c, 1, 100 * MiB);
  c.next_epoch();
  put(c, 2, 100 * MiB);  // loaded after the navigation
  c.load(1, 1);          // and this one drawn again
  EXPECT_TRUE(c.trim().empty());
  EXPECT_EQ(c.total_bytes(), 200 * MiB);
}

// Images of pages shown more than a back stack's length of navigations ago stayed until the total
// reached the trigger: memory grew with every page visited long after the back stack was full.
TEST(ImageCacheCore, ImagesNotDrawnDuringTheLatestFortyNavigationsGoWhateverTheTotal) {
  auto c = make_core();
  put(c, 1, MiB);  // drawn at navigation 0 only
  put(c, 2, MiB);  // drawn again at every navigation
  put(c, 3, MiB);  // drawn again at navigation 1
  for (uint64_t n = 1; n <= kNavigationsKept; ++n) {
    c.next_epoch();
    c.load(2, 1);
    if (n == 1) c.load(3, 1);
    EXPECT_TRUE(c.trim().empty()) << "navigation " << n;
  }
  c.next_epoch();  // navigation 41: image 1 was last drawn 41 navigations ago
  c.load(2, 1);
  EXPECT_EQ(c.trim(), std::vector<uint64_t>{1});
  c.next_epoch();
  EXPECT_EQ(c.trim(), std::vector<uint64_t>{3});
  EXPECT_EQ(c.size(), 1u);
  EXPECT_EQ(c.total_bytes(), MiB);
}

TEST(ImageCacheCore, TwoNavigationsCloseTogetherBothUseTheNewerEpoch) {
  auto c = make_core();
  put(c, 1, 90 * MiB);
  c.next_epoch();
  put(c, 2, 90 * MiB);  // only between the two navigations
  c.next_epoch();
  const auto removed = c.trim();  // the first trim to run
  EXPECT_EQ(removed, (std::vector<uint64_t>{1}));
  EXPECT_TRUE(c.trim().empty());
}

TEST(ImageCacheCore, LoadingAndFailedEntriesWeighNothingButAreRemovedInTurn) {
  auto c = make_core();
  c.load(7, 1);  // still loading, never completed
  put(c, 1, 170 * MiB);
  c.next_epoch();
  const auto removed = c.trim();
  EXPECT_TRUE(has(removed, 7));
  EXPECT_TRUE(has(removed, 1));
}

// A failed image stayed blank for the whole run: it was fetched again only after a trim, and trims
// ran only above 160 MiB.
TEST(ImageCacheCore, FailedEntriesGoAtTheNextNavigationEvenWellBelowTheTrigger) {
  auto c = make_core();
  auto a = c.load(5, 1);
  c.complete(5, a.ticket, Error("GET x: could not connect"));
  EXPECT_EQ(c.load(5, 1).state, ImageCacheCore::State::Failed);
  c.next_epoch();
  c.load(5, 1);  // still shown on the new page: kept for now
  EXPECT_TRUE(c.trim().empty());
  c.next_epoch();
  EXPECT_EQ(c.trim(), (std::vector<uint64_t>{5}));
  auto again = c.load(5, 1);
  EXPECT_TRUE(again.start_fetch);
  EXPECT_EQ(again.state, ImageCacheCore::State::Pending);
}

// An endless scroll never navigates, so nothing was ever trimmed and the cache grew without bound.
TEST(ImageCacheCore, HardCeilingEvictsTheLeastRecentlyDrawnWithoutANavigation) {
  auto c = make_core();
  for (uint64_t k = 1; k <= 40; ++k) put(c, k, 10 * MiB);  // 400 MiB, all since the last navigation
  EXPECT_LE(c.total_bytes(), kHardCeiling);
  EXPECT_EQ(c.total_bytes(), 320 * MiB);
  EXPECT_EQ(c.size(), 32u);
  EXPECT_EQ(c.load(1, 1).state, ImageCacheCore::State::Pending);  // the oldest went and is fetched anew
  EXPECT_EQ(c.load(40, 1).state, ImageCacheCore::State::Ready);
}

// Images that arrived after their card had scrolled away were counted by no load, so the ceiling
// never saw them and a fast scroll held hundreds of MiB beyond it.
TEST(ImageCacheCore, HardCeilingCountsImagesThatArriveWithNoViewLeft) {
  auto c = make_core();
  std::vector<uint64_t> tickets;
  for (uint64_t k = 1; k <= 40; ++k) tickets.push_back(c.load(k, k).ticket);  // 40 cards ask, then go
  for (uint64_t k = 1; k <= 40; ++k)
    c.complete(k, tickets[k - 1], std::shared_ptr<const void>(std::make_shared<Fake>(Fake{10 * MiB})));
  EXPECT_EQ(c.held_bytes(), 320 * MiB);
  EXPECT_EQ(c.size(), 32u);
  EXPECT_EQ(c.total_bytes(), 0u);  // the trim's total still counts drawn images only
  EXPECT_EQ(c.load(40, 1).state, ImageCacheCore::State::Ready);
  EXPECT_EQ(c.total_bytes(), 10 * MiB);
  EXPECT_TRUE(c.load(1, 1).start_fetch);  // the oldest went and is fetched anew
  c.next_epoch();
  EXPECT_TRUE(c.trim().empty());  // a navigation's trim reads the drawn total, far below its trigger
  EXPECT_EQ(c.held_bytes(), 320 * MiB);
}

TEST(ImageCacheCore, PendingViewsAreToldOnceEach) {
  auto c = make_core();
  auto a = c.load(3, 10);
  EXPECT_FALSE(c.load(3, 10).start_fetch);  // rendered again: no second fetch
  c.load(3, 10);
  c.load(3, 11);
  auto views = c.complete(3, a.ticket, std::shared_ptr<const void>(std::make_shared<Fake>(Fake{4})));
  std::sort(views.begin(), views.end());
  EXPECT_EQ(views, (std::vector<uint64_t>{10, 11}));
  EXPECT_TRUE(c.complete(3, a.ticket, Error("late")).empty());
}

TEST(ImageCacheCore, AnAnswerForAnEvictedEntryIsDropped) {
  auto c = make_core();
  auto a = c.load(9, 1);
  put(c, 1, 170 * MiB);
  c.next_epoch();
  c.trim();  // removes the loading entry with the old one
  EXPECT_FALSE(c.wanted(9, a.ticket));
  EXPECT_TRUE(c.complete(9, a.ticket, std::shared_ptr<const void>(std::make_shared<Fake>(Fake{4}))).empty());
  EXPECT_EQ(c.size(), 0u);
  EXPECT_EQ(c.total_bytes(), 0u);
}

// Data images from outside could name local files or, on Windows, UNC paths that send the user's
// credentials to another host; only web addresses are fetched.
TEST(ImageCache, OnlyWebAddressesAreFetched) {
  struct Case {
    const char* url;
    bool fetched;
  };
  const Case cases[] = {
      {"https://i.ytimg.com/vi/x/hqdefault.jpg", true},
      {"http://127.0.0.1:1/a.png", true},
      {"HTTPS://I.YTIMG.COM/vi/x/hq.jpg", true},
      {"HtTp://example.com/a.png", true},
      {"file:///etc/passwd", false},
      {"\\\\attacker\\share\\a.png", false},
      {"//attacker/share/a.png", false},
      {"ftp://example.com/a.png", false},
      {"httpx://example.com/a.png", false},
      {"qrc:/icons/play.svg", false},
      {"/home/user/a.png", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_fetchable_image_url(c.url), c.fetched) << c.url;
}

TEST(ImageCacheStats, LineFormat) {
  EXPECT_EQ(image_stats_line({}), "images=0 decoded=0MB largest=[]\n");
  EXPECT_EQ(image_stats_line({{1'048'575, 10, 10}}),
            "images=1 decoded=0MB largest=[\"Size { 10 px (device) × 10 px (device) }\"]\n");
  std::vector<ImageStat> many;
  for (int i = 1; i <= 7; ++i) many.push_back({static_cast<uint64_t>(i) * MiB, i, i});
  const std::string line = image_stats_line(many);
  EXPECT_TRUE(line.starts_with("images=7 decoded=28MB largest=[\"Size { 7 px"));
  EXPECT_EQ(std::count(line.begin(), line.end(), '"'), 10);
}

}  // namespace
}  // namespace kelvarin::ui
