// The stored record forms one video at a time: writing and reading the compact text of a history
// row, and a channel's cached feed of 30 videos. The store lists 50,000 history rows in under 50 ms,
// SQLite's share included, so one video must write and read back well under a microsecond each.
// The nlohmann build-and-dump the writer replaced is measured alongside as the reference.

#include "BenchLibrary.h"

#include "model/ItemsJson.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace kelvarin {
namespace {

// The library's sample video, with quotes to escape in its title and a description of two lines.
VideoItem sample_video(int n) {
  VideoItem v = bench::sample_video(n, n % 500);
  if (n % 10 != 0) v.title = fmt::format("Episode {} of the long running show about \"building\" things", n);
  v.description_snippet = "A line of the description\nand a second one";
  return v;
}

const std::vector<VideoItem>& videos() {
  static const std::vector<VideoItem> list = [] {
    std::vector<VideoItem> out;
    for (int i = 0; i < 1000; ++i) out.push_back(sample_video(i));
    return out;
  }();
  return list;
}

void BM_WriteVideoItemJson(benchmark::State& state) {
  const auto& list = videos();
  size_t i = 0, bytes = 0;
  for (auto _ : state) {
    auto text = write_video_item_json(list[i++ % list.size()]);
    bytes += text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_WriteVideoItemJson);

void BM_WriteVideoItemJsonThroughValue(benchmark::State& state) {
  const auto& list = videos();
  size_t i = 0;
  for (auto _ : state) {
    auto text = video_item_to_value(list[i++ % list.size()])
                    .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_WriteVideoItemJsonThroughValue);

void BM_ParseVideoItemJson(benchmark::State& state) {
  std::vector<std::string> texts;
  for (const auto& v : videos()) texts.push_back(write_video_item_json(v));
  size_t i = 0;
  for (auto _ : state) {
    auto video = parse_video_item_json(texts[i++ % texts.size()]);
    if (!video) state.SkipWithError("did not read");
    benchmark::DoNotOptimize(video);
  }
}
BENCHMARK(BM_ParseVideoItemJson);

std::vector<VideoItem> feed_of(int channel) {
  std::vector<VideoItem> out;
  for (int k = 0; k < 30; ++k) out.push_back(videos()[static_cast<size_t>(channel * 30 + k) % videos().size()]);
  return out;
}

void BM_WriteFeedOf30(benchmark::State& state) {
  const auto feed = feed_of(3);
  for (auto _ : state) {
    auto text = write_video_items_json(feed);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_WriteFeedOf30)->Unit(benchmark::kMicrosecond);

void BM_ParseFeedOf30(benchmark::State& state) {
  const auto text = write_video_items_json(feed_of(3));
  for (auto _ : state) {
    auto feed = parse_video_items_json(text);
    if (!feed || feed->size() != 30) state.SkipWithError("did not read");
    benchmark::DoNotOptimize(feed);
  }
}
BENCHMARK(BM_ParseFeedOf30)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kelvarin
