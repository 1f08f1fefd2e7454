// Reading the largest recorded browse and watch-next answers: the simdjson parse alone, and the
// parse followed by collecting the page's items, in the same run. Collecting must stay within the
// parse time again (a 2 MB page done in about a millisecond).
//
// The recordings come from $KELVARIN_FIXTURES, else the repository's tests/fixtures.

#include "model/ItemParser.h"

#include "BenchFixtures.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

using kelvarin::bench::fixtures_root;

// The largest answer in a folder (request bodies left out).
fs::path largest_answer(const std::string& folder) {
  fs::path best;
  uintmax_t best_size = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(fixtures_root() / folder, ec)) {
    const auto name = e.path().filename().string();
    if (!e.is_regular_file() || name.ends_with(".request.json") || !name.ends_with(".json")) continue;
    if (e.file_size() > best_size) {
      best = e.path();
      best_size = e.file_size();
    }
  }
  return best;
}

struct Answer {
  simdjson::padded_string text;
  std::string name;
};

const Answer& answer(const std::string& folder) {
  static std::map<std::string, std::unique_ptr<Answer>> cache;
  auto& slot = cache[folder];
  if (!slot) {
    slot = std::make_unique<Answer>();
    auto path = largest_answer(folder);
    if (!path.empty() && simdjson::padded_string::load(path.string()).get(slot->text) == simdjson::SUCCESS)
      slot->name = path.filename().string();
  }
  return *slot;
}

void parse_only(benchmark::State& state, const std::string& folder) {
  const auto& a = answer(folder);
  if (a.name.empty()) return state.SkipWithError("no recording found");
  simdjson::dom::parser parser;
  for (auto _ : state) {
    simdjson::dom::element root;
    if (parser.parse(a.text).get(root) != simdjson::SUCCESS) return state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(root);
  }
  state.SetLabel(a.name);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * a.text.size()));
}

void parse_and_collect(benchmark::State& state, const std::string& folder) {
  const auto& a = answer(folder);
  if (a.name.empty()) return state.SkipWithError("no recording found");
  simdjson::dom::parser parser;
  size_t items = 0;
  for (auto _ : state) {
    simdjson::dom::element root;
    if (parser.parse(a.text).get(root) != simdjson::SUCCESS) return state.SkipWithError("parse failed");
    kelvarin::ItemPage page;
    kelvarin::parse_items(root, page);
    items = page.items.size();
    benchmark::DoNotOptimize(page);
  }
  state.SetLabel(a.name + ", " + std::to_string(items) + " items");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * a.text.size()));
}

// Collecting alone, over one parsed document.
void collect_only(benchmark::State& state, const std::string& folder) {
  const auto& a = answer(folder);
  if (a.name.empty()) return state.SkipWithError("no recording found");
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  if (parser.parse(a.text).get(root) != simdjson::SUCCESS) return state.SkipWithError("parse failed");
  for (auto _ : state) {
    kelvarin::ItemPage page;
    kelvarin::parse_items(root, page);
    benchmark::DoNotOptimize(page);
  }
  state.SetLabel(a.name);
}

// What a worker job pays per answer: a fresh document (its own parser) and the items.
void document_and_collect(benchmark::State& state, const std::string& folder) {
  const auto& a = answer(folder);
  if (a.name.empty()) return state.SkipWithError("no recording found");
  const std::string_view text(a.text.data(), a.text.size());
  for (auto _ : state) {
    auto doc = kelvarin::JsonDocument::parse(text);
    if (!doc.ok()) return state.SkipWithError("parse failed");
    kelvarin::ItemPage page;
    kelvarin::parse_items(doc->root(), page);
    benchmark::DoNotOptimize(page);
  }
  state.SetLabel(a.name);
}

BENCHMARK_CAPTURE(parse_only, browse, std::string("innertube/browse"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(parse_and_collect, browse, std::string("innertube/browse"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(collect_only, browse, std::string("innertube/browse"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(document_and_collect, browse, std::string("innertube/browse"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(parse_only, next, std::string("innertube/next"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(parse_and_collect, next, std::string("innertube/next"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(collect_only, next, std::string("innertube/next"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(document_and_collect, next, std::string("innertube/next"))->Unit(benchmark::kMicrosecond);

}  // namespace
