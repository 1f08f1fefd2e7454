// Reading the largest recorded browse, watch-next and search answers: the simdjson parse alone, and
// the parse followed by collecting the page's items, in the same run. Collecting must stay within the
// parse time again (a 2 MB page done in about a millisecond).
//
// instructions/<answer> counts both in instructions under callgrind (this program run again with
// only count_parse/<answer> and count_collect/<answer>): parse and collect of the largest next and
// search answers within 1.3 times the parse alone (counter "ratio"); needs valgrind.
//
// The recordings come from $KELVARIN_FIXTURES, else the repository's tests/fixtures.

#include "model/ItemParser.h"

#include "BenchFixtures.h"
#include "BenchInstructions.h"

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

// The loops callgrind counts: the same work as parse_only and parse_and_collect, by a fixed number of
// iterations, in functions of their own so that only they are counted.
constexpr int kCountedIterations = 20;

[[gnu::noinline]] void count_parse_only(simdjson::dom::parser& parser, const Answer& a) {
  simdjson::dom::element root;
  if (parser.parse(a.text).get(root) != simdjson::SUCCESS) std::abort();
  benchmark::DoNotOptimize(root);
}

[[gnu::noinline]] void count_parse_and_collect(simdjson::dom::parser& parser, const Answer& a) {
  simdjson::dom::element root;
  if (parser.parse(a.text).get(root) != simdjson::SUCCESS) std::abort();
  kelvarin::ItemPage page;
  kelvarin::parse_items(root, page);
  benchmark::DoNotOptimize(page);
}

void counted(benchmark::State& state, const std::string& folder, void (*body)(simdjson::dom::parser&, const Answer&)) {
  const auto& a = answer(folder);
  if (a.name.empty()) return state.SkipWithError("no recording found");
  simdjson::dom::parser parser;
  for (auto _ : state) body(parser, a);
}
void count_parse(benchmark::State& state, const std::string& folder) { counted(state, folder, count_parse_only); }
void count_collect(benchmark::State& state, const std::string& folder) {
  counted(state, folder, count_parse_and_collect);
}

[[maybe_unused]] void instructions(benchmark::State& state, const std::string& name) {
  using kelvarin::bench::callgrind_instructions;
  for (auto _ : state) {
    auto parse = callgrind_instructions("^count_parse/" + name + "/", "*count_parse_only*");
    if (!parse) return state.SkipWithError(parse.error().message().c_str());
    auto collect = callgrind_instructions("^count_collect/" + name + "/", "*count_parse_and_collect*");
    if (!collect) return state.SkipWithError(collect.error().message().c_str());
    state.counters["parse_Ir"] = static_cast<double>(*parse) / kCountedIterations;
    state.counters["collect_Ir"] = static_cast<double>(*collect) / kCountedIterations;
    state.counters["ratio"] = static_cast<double>(*collect) / static_cast<double>(*parse);
  }
}

BENCHMARK_CAPTURE(parse_only, browse, std::string("innertube/browse"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(parse_and_collect, browse, std::string("innertube/browse"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(collect_only, browse, std::string("innertube/browse"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(document_and_collect, browse, std::string("innertube/browse"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(parse_only, next, std::string("innertube/next"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(parse_and_collect, next, std::string("innertube/next"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(collect_only, next, std::string("innertube/next"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(document_and_collect, next, std::string("innertube/next"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(parse_only, search, std::string("innertube/search"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(parse_and_collect, search, std::string("innertube/search"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(collect_only, search, std::string("innertube/search"))->Unit(benchmark::kMicrosecond);

BENCHMARK_CAPTURE(count_parse, next, std::string("innertube/next"))->Iterations(kCountedIterations);
BENCHMARK_CAPTURE(count_collect, next, std::string("innertube/next"))->Iterations(kCountedIterations);
BENCHMARK_CAPTURE(count_parse, search, std::string("innertube/search"))->Iterations(kCountedIterations);
BENCHMARK_CAPTURE(count_collect, search, std::string("innertube/search"))->Iterations(kCountedIterations);
// Valgrind cannot run a program built with AddressSanitizer: instructions are counted in a build
// without sanitizers (build/bench).
#ifndef __SANITIZE_ADDRESS__
BENCHMARK_CAPTURE(instructions, next, std::string("next"))->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(instructions, search, std::string("search"))->Iterations(1)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
