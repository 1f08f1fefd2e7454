// Hot paths of the settings and the text lookup: snapshot reads and tr run on every render; the JSON
// forms and an update run on each change.
#include "i18n/I18n.h"
#include "settings/Settings.h"
#include "settings/SettingsHolder.h"
#include "settings/SettingsJson.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace kelvarin {
namespace {

Settings in_language(AppLanguage language) {
  Settings s = default_settings();
  s.app_language = language;
  for (int i = 0; i < 50; ++i) s.blocked_keywords.push_back("keyword " + std::to_string(i));
  return s;
}

void BM_CurrentSettings(benchmark::State& state) {
  ScopedSettings scope(in_language(AppLanguage::En));
  for (auto _ : state) benchmark::DoNotOptimize(current_settings()->history_enabled);
}
BENCHMARK(BM_CurrentSettings)->ThreadRange(1, 8);

void BM_TrEnglish(benchmark::State& state) {
  ScopedSettings scope(in_language(AppLanguage::En));
  for (auto _ : state) benchmark::DoNotOptimize(tr("Subscriptions"));
}
BENCHMARK(BM_TrEnglish);

void BM_TrGermanHit(benchmark::State& state) {
  ScopedSettings scope(in_language(AppLanguage::De));
  (void)tr("Home");
  for (auto _ : state) benchmark::DoNotOptimize(tr("Subscriptions"));
}
BENCHMARK(BM_TrGermanHit)->ThreadRange(1, 8);

void BM_TrGermanMiss(benchmark::State& state) {
  ScopedSettings scope(in_language(AppLanguage::De));
  (void)tr("Home");
  for (auto _ : state) benchmark::DoNotOptimize(tr("A text that no catalog holds"));
}
BENCHMARK(BM_TrGermanMiss);

void BM_TrFmtTwoValues(benchmark::State& state) {
  ScopedSettings scope(in_language(AppLanguage::De));
  for (auto _ : state) benchmark::DoNotOptimize(tr_fmt("{0} MB, {1}", 512, "mp4"));
}
BENCHMARK(BM_TrFmtTwoValues);

void BM_FormatRelativeTime(benchmark::State& state) {
  ScopedSettings scope(in_language(AppLanguage::Ru));
  ManualClock clock(1'700'000'000);
  for (auto _ : state) benchmark::DoNotOptimize(format_relative_time(1'690'000'000, clock));
}
BENCHMARK(BM_FormatRelativeTime);

void BM_FirstCatalogParse(benchmark::State& state) {
  // Parsing one catalog the way its first lookup does (the table itself builds only once).
  for (auto _ : state) {
    simdjson::dom::parser parser;
    auto text = embedded_catalog_text(AppLanguage::Uk);
    benchmark::DoNotOptimize(parser.parse(text.data(), text.size(), true).error());
  }
}
BENCHMARK(BM_FirstCatalogParse);

void BM_CompactJson(benchmark::State& state) {
  Settings s = in_language(AppLanguage::En);
  for (auto _ : state) benchmark::DoNotOptimize(settings_to_compact_json(s));
}
BENCHMARK(BM_CompactJson);

void BM_LenientLoad(benchmark::State& state) {
  // state.range(0): 0 = a clean record, 1 = one bad key (each key is then checked on its own).
  std::string text = settings_to_pretty_json(in_language(AppLanguage::En));
  if (state.range(0) == 1) text.replace(text.find("\"dark\""), 6, "5");
  for (auto _ : state) {
    simdjson::dom::parser parser;
    auto value = parse_settings_json_text(parser, text);
    benchmark::DoNotOptimize(parse_settings_lenient(*value));
  }
}
BENCHMARK(BM_LenientLoad)->Arg(0)->Arg(1);

void BM_UpdateWritesFile(benchmark::State& state) {
  std::string dir = (std::filesystem::temp_directory_path() / "kelvarin-bench-XXXXXX").string();
  if (::mkdtemp(dir.data()) == nullptr) {
    state.SkipWithError("mkdtemp");
    return;
  }
  {
    SettingsHolder holder(in_language(AppLanguage::En), {std::filesystem::path(dir) / "settings.json", nullptr});
    double v = 0;
    for (auto _ : state) {
      if (!holder.update([&](Settings& s) { s.volume = ++v; })) {
        state.SkipWithError("settings.json could not be written");
        break;
      }
    }
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_UpdateWritesFile);

}  // namespace
}  // namespace kelvarin
