// The community-service readers that run for every card or page: the DeArrow cache lookup made on the
// UI thread while cards render (must stay well under a microsecond with a full cache), reading a
// recorded channel feed, reading a large annotation file and a hostile deeply nested one, and the
// merge of the recommendation mix.
//
// The recordings come from $KELVARIN_FIXTURES, else the repository's tests/fixtures.

#include "api/annotations/Annotations.h"
#include "api/services/DeArrow.h"
#include "api/services/Rss.h"
#include "recommend/Recommend.h"

#include "BenchFixtures.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {


using kelvarin::bench::read_fixture;

void BM_BrandingCacheGet(benchmark::State& state) {
  kelvarin::BrandingCache cache;
  for (size_t i = 0; i + 1 < kelvarin::kBrandingCacheLimit; ++i) {
    cache.put(fmt::format("vid{:08}", i), kelvarin::BrandingEntry{kelvarin::Branding{"A better title", 12.5}});
  }
  size_t i = 0;
  for (auto _ : state) {
    auto entry = cache.get(fmt::format("vid{:08}", (i++ * 7919) % 4000));
    benchmark::DoNotOptimize(entry);
  }
}
BENCHMARK(BM_BrandingCacheGet);

void BM_ParseChannelFeed(benchmark::State& state) {
  const std::string feed = read_fixture("innertube/rss/feed-kurzgesagt-2022-08.xml");
  kelvarin::ManualClock clock;
  for (auto _ : state) {
    auto parsed = kelvarin::parse_channel_feed(feed, "UCsXVk37bltHxD1rDPwtNM8Q", clock);
    benchmark::DoNotOptimize(parsed);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * feed.size()));
}
BENCHMARK(BM_ParseChannelFeed);

std::string annotation_file(int count) {
  std::string doc = "<?xml version=\"1.0\"?><document><annotations>";
  for (int i = 0; i < count; ++i) {
    doc += fmt::format(
        R"(<annotation id="a{0}" type="text" style="popup"><TEXT>Note number {0} &amp; more</TEXT>)"
        R"(<segment><movingRegion type="rect"><rectRegion x="{1}" y="20" w="30" h="10" t="0:{2:02}.0"/>)"
        R"(<rectRegion x="{1}" y="20" w="30" h="10" t="1:{2:02}.0"/></movingRegion></segment>)"
        R"(<appearance bgColor="16777215" bgAlpha="0.8" fgColor="0" textSize="3.5"/>)"
        R"(<action trigger="click" type="openUrl"><url value="https://www.youtube.com/watch?v=abcdefghijk&amp;t={2}s"/></action>)"
        R"(</annotation>)",
        i, i % 90, i % 60);
  }
  doc += "</annotations></document>";
  return doc;
}

void BM_ReadAnnotations(benchmark::State& state) {
  const std::string doc = annotation_file(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto list = kelvarin::read_annotations(doc, "abcdefghijk");
    benchmark::DoNotOptimize(list);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_ReadAnnotations)->Arg(500);

void BM_ParseHostileNesting(benchmark::State& state) {
  std::string doc;
  for (int64_t i = 0; i < state.range(0); ++i) doc += "<a>";
  for (int64_t i = 0; i < state.range(0); ++i) doc += "</a>";
  for (auto _ : state) {
    auto root = kelvarin::parse_annotation_xml(doc);
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_ParseHostileNesting)->Arg(1'000'000);

void BM_MergeRecommendations(benchmark::State& state) {
  std::vector<std::vector<kelvarin::VideoItem>> lists(11);
  std::unordered_set<std::string> watched;
  for (size_t l = 0; l < lists.size(); ++l) {
    for (int i = 0; i < 20; ++i) {
      kelvarin::VideoItem v;
      v.id = fmt::format("v{}", (l * 13 + static_cast<size_t>(i) * 7) % 180);
      v.title = "A title of ordinary length for a video";
      lists[l].push_back(v);
    }
  }
  for (int i = 0; i < 400; ++i) watched.insert(fmt::format("w{}", i));
  for (auto _ : state) {
    auto merged = kelvarin::merge_recommendations(lists, watched);
    benchmark::DoNotOptimize(merged);
  }
}
BENCHMARK(BM_MergeRecommendations);

}  // namespace
