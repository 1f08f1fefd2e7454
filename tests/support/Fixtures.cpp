/*
 * Turns names relative to the source tree or the fixtures folder into full paths, and reads or
 * lists what is there. The fixtures default goes through source_path(), so moving the source tree
 * by its variable moves the fixtures too, unless they have their own. Lookups that find nothing
 * mark the test failed but return normally.
 */
#include "Fixtures.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace kelvarin::test {

std::filesystem::path source_path(const std::string& relative) {
  // A variable set to an empty string counts as unset.
  if (const char* src = std::getenv("KELVARIN_SOURCE_DIR"); src && *src) return std::filesystem::path(src) / relative;
  return std::filesystem::path(KELVARIN_TEST_SOURCE_DIR) / relative;
}

std::filesystem::path fixtures_root() {
  if (const char* env = std::getenv("KELVARIN_FIXTURES"); env && *env) return env;
  return source_path("tests/fixtures");
}

std::filesystem::path fixture_path(const std::string& relative) { return fixtures_root() / relative; }

std::string read_fixture(const std::string& relative) {
  auto p = fixture_path(relative);
  if (!std::filesystem::is_regular_file(p)) {
    ADD_FAILURE() << "missing fixture " << p;
    return {};
  }
  return read_text(p);
}

std::vector<std::filesystem::path> fixture_files(const std::string& folder, const std::string& extension) {
  std::vector<std::filesystem::path> out;
  auto dir = fixtures_root() / folder;
  // With the error code a missing folder gives an empty loop instead of an exception, and ends in
  // the failure below.
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    if (!e.is_regular_file()) continue;
    auto name = e.path().filename().string();
    auto ends_with = [&](const std::string& s) {
      return name.size() >= s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0;
    };
    // Checked before the extension, since "x.request.json" also ends in ".json" and would pass
    // that filter.
    if (ends_with(".request.json")) continue;
    if (!extension.empty() && !ends_with(extension)) continue;
    out.push_back(e.path());
  }
  std::sort(out.begin(), out.end());
  if (out.empty()) ADD_FAILURE() << "no fixtures found in " << dir;
  return out;
}

}  // namespace kelvarin::test
