// Reading the largest recorded watch page, comments page and channel page: the simdjson parse alone,
// and the parse with everything the page readers take out of it. The ratio of the two is the cost of
// the readers on top of the parse.
//
// Run: bench_innertube [--benchmark_filter=...]; the recordings come from $KELVARIN_FIXTURES or the
// source tree's tests/fixtures.

#include "BenchFixtures.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "api/innertube/Channel.h"
#include "api/innertube/Comments.h"
#include "api/innertube/WatchNext.h"
#include "model/JsonHelpers.h"
#include "model/JsonView.h"

namespace {

namespace fs = std::filesystem;
using namespace kelvarin;

using bench::fixtures_root;
using bench::read_whole_file;

// The largest recorded response below innertube/ for which `is_kind` holds.
const std::string& largest(const std::function<bool(JsonView)>& is_kind, std::string& cache, std::string& name) {
  // A hit returns without touching name, so callers have to keep the name next to the cached text.
  // When nothing matched, the cache stays empty and the next call searches again.
  if (!cache.empty()) return cache;
  uintmax_t best = 0;
  for (const auto& entry : fs::recursive_directory_iterator(fixtures_root() / "innertube")) {
    auto file = entry.path().filename().string();
    if (!entry.is_regular_file() || !file.ends_with(".json") || file.ends_with(".request.json")) continue;
    // The cheap size test comes first, so a file no larger than the best match is neither read nor
    // parsed; on a tie the first one found stays.
    if (entry.file_size() <= best) continue;
    std::string text = read_whole_file(entry.path());
    auto doc = JsonDocument::parse(text);
    if (!doc.ok() || !is_kind(doc->root())) continue;
    // The bar rises only after the kind has matched. A 3 MB page of another kind therefore does
    // not hide a 2 MB page of the wanted one.
    best = entry.file_size();
    cache = std::move(text);
    name = file;
  }
  return cache;
}

const std::string& watch_page(std::string& name) {
  // The statics keep the text alive for the returned reference and spare later calls the directory
  // scan, as the library may call a benchmark several times while it settles the iteration count.
  static std::string text, file;
  largest([](JsonView r) { return static_cast<bool>(r.at_pointer("/contents/twoColumnWatchNextResults")); }, text,
          file);
  name = file;
  return text;
}

const std::string& comments_page(std::string& name) {
  static std::string text, file;
  largest(
      [](JsonView r) {
        // The pointer lookup goes first, so the key search runs only on answers that carry
        // mutations at all.
        return r.at_pointer("/frameworkUpdates/entityBatchUpdate/mutations") &&
               static_cast<bool>(json_find_key(r, "commentEntityPayload"));
      },
      text, file);
  name = file;
  return text;
}

const std::string& channel_page(std::string& name) {
  static std::string text, file;
  largest([](JsonView r) { return static_cast<bool>(r.at_pointer("/metadata/channelMetadataRenderer")); }, text, file);
  name = file;
  return text;
}

void parse_only(benchmark::State& state, const std::string& text, const std::string& name) {
  if (text.empty()) {
    state.SkipWithError("no recording found");
    return;
  }
  for (auto _ : state) {
    // The document is built and destroyed within each iteration, so both count towards the parse
    // time, here and in parse_and_read alike.
    auto doc = JsonDocument::parse(text);
    benchmark::DoNotOptimize(doc.ok());
  }
  // Throughput is based on the input size: 100 iterations over 2,000,000 bytes report 200,000,000
  // bytes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.SetLabel(name);
}

// The reader is a template parameter, so its lambda is called directly, without the indirection of
// a std::function.
template <typename Read>
void parse_and_read(benchmark::State& state, const std::string& text, const std::string& name, Read read) {
  if (text.empty()) {
    state.SkipWithError("no recording found");
    return;
  }
  for (auto _ : state) {
    auto doc = JsonDocument::parse(text);
    // No check of the parse result is needed here, since largest kept only text that had already
    // parsed. The page is declared after the document and so destroyed before it.
    auto page = read(doc->root());
    benchmark::DoNotOptimize(page);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.SetLabel(name);
}

void BM_WatchNext_Parse(benchmark::State& state) {
  std::string name;
  const std::string& text = watch_page(name);
  parse_only(state, text, name);
}
void BM_WatchNext_ParseAndRead(benchmark::State& state) {
  std::string name;
  const std::string& text = watch_page(name);
  // The id is a fixed argument, not one taken from the recording.
  parse_and_read(state, text, name, [](JsonView root) { return read_watch_next("video", root); });
}
void BM_Comments_Parse(benchmark::State& state) {
  std::string name;
  const std::string& text = comments_page(name);
  parse_only(state, text, name);
}
void BM_Comments_ParseAndRead(benchmark::State& state) {
  std::string name;
  const std::string& text = comments_page(name);
  parse_and_read(state, text, name, [](JsonView root) { return read_comments_page(root); });
}
void BM_Channel_Parse(benchmark::State& state) {
  std::string name;
  const std::string& text = channel_page(name);
  parse_only(state, text, name);
}
void BM_Channel_ParseAndRead(benchmark::State& state) {
  std::string name;
  const std::string& text = channel_page(name);
  parse_and_read(state, text, name, [](JsonView root) { return read_channel_page("UCchannel", root); });
}

// Each pair runs over the same cached text, so dividing ParseAndRead by Parse compares like with
// like.
BENCHMARK(BM_WatchNext_Parse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WatchNext_ParseAndRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Comments_Parse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Comments_ParseAndRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Channel_Parse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Channel_ParseAndRead)->Unit(benchmark::kMicrosecond);

}  // namespace
