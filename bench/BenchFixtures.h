#pragma once
// The recorded answers the benchmarks read: $KELVARIN_FIXTURES when set, else the source tree's
// tests/fixtures.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kelvarin::bench {

inline std::filesystem::path fixtures_root() {
  if (const char* env = std::getenv("KELVARIN_FIXTURES"); env && *env) return env;
  return std::filesystem::path(KELVARIN_SOURCE_DIR) / "tests" / "fixtures";
}

// The whole file; empty when it cannot be read.
inline std::string read_whole_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline std::string read_fixture(const std::string& relative) { return read_whole_file(fixtures_root() / relative); }

}  // namespace kelvarin::bench
