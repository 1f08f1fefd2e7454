// The proxy's id registry: ids, lookups and the bound on its size.
#include "player/proxy/ProxyRegistry.h"

#include <gtest/gtest.h>

namespace kelvarin::proxy {
namespace {

TEST(ProxyRegistry, IdsStartAtOneAndGrow) {
  ProxyRegistry reg;
  EXPECT_EQ(reg.register_stream("a", std::nullopt, kKindHls), 1u);
  EXPECT_EQ(reg.register_stream("b", 42, "video/mp4"), 2u);
  auto b = reg.lookup(2);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->url, "b");
  EXPECT_EQ(b->length, 42u);
  EXPECT_EQ(b->kind, "video/mp4");
  EXPECT_FALSE(reg.lookup(3));
  reg.set_length(1, 7);
  EXPECT_EQ(reg.lookup(1)->length, 7u);
}

TEST(ProxyRegistry, LookupUrlReadsTheIdBeforeTheExtensionOrQuery) {
  ProxyRegistry reg;
  for (int i = 0; i < 17; ++i) reg.register_stream("u" + std::to_string(i + 1), std::nullopt, kKindPass);
  struct Case {
    const char* text;
    std::optional<std::string> url;
  } cases[] = {
      {"17", "u17"},        {"17?max=720", "u17"}, {"+17", "u17"},      {"017", "u17"},
      {"abc", std::nullopt}, {"", std::nullopt},    {"?max=1", std::nullopt}, {"1 7", std::nullopt},
      {"-1", std::nullopt},  {"18", std::nullopt},  {"99999999999999999999999", std::nullopt},
      // A pass-through address may end in the upstream's extension.
      {"17.ts", "u17"},      {"17.m4s?x=1.mp4", "u17"}, {".ts", std::nullopt}, {"x1.ts", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(reg.lookup_url(c.text), c.url);
  }
}

// Regression: pruning above 20,000 entries dropped every id more than 10,000 below the newest one,
// so a live master playlist still being refreshed vanished after enough segments were registered.
TEST(ProxyRegistry, PrunesLeastRecentlyUsedEntriesAboveTheLimit) {
  ProxyRegistry reg;
  for (int i = 0; i < 20'000; ++i) reg.register_stream("u", std::nullopt, kKindPass);
  reg.register_stream("u", std::nullopt, kKindPass);  // 20,000 held: no pruning yet
  EXPECT_EQ(reg.size(), 20'001u);

  ASSERT_TRUE(reg.lookup(1));  // a playlist the player keeps asking for
  uint64_t id = reg.register_stream("new", std::nullopt, kKindPass);
  EXPECT_EQ(id, 20'002u);
  EXPECT_EQ(reg.size(), 10'001u);  // 10,000 kept, then the new one
  EXPECT_TRUE(reg.lookup(1));
  EXPECT_FALSE(reg.lookup(2));
  EXPECT_FALSE(reg.lookup(10'002));
  EXPECT_TRUE(reg.lookup(10'003));
  EXPECT_TRUE(reg.lookup(id));
}

}  // namespace
}  // namespace kelvarin::proxy
