#pragma once
// Instruction counts, for parts whose wall clock is too noisy on a loaded machine: the benchmark
// program runs itself again under callgrind with one benchmark selected, and callgrind counts only
// inside the functions a pattern names. Counts are the same from run to run whatever else the
// machine does; they need valgrind on the PATH.

#include "BenchLibrary.h"
#include "core/Result.h"
#include "platform/Platform.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace kelvarin::bench {

// The instructions executed inside functions matching `function` (a callgrind --toggle-collect
// pattern, e.g. "*count_parse_only*") while this program runs the benchmarks matching `filter`.
inline Result<uint64_t> callgrind_instructions(const std::string& filter, const std::string& function) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return Error("this program's path: " + ec.message());
  const fs::path dir = make_temp_dir();
  const fs::path out = dir / "callgrind.out";
  platform::SpawnOptions opts;
  opts.program = "valgrind";
  opts.args = {"--tool=callgrind",
               "--collect-atstart=no",
               "--toggle-collect=" + function,
               "--callgrind-out-file=" + out.string(),
               self.string(),
               "--benchmark_filter=" + filter};
  auto run = platform::run_process(opts, std::chrono::minutes(10));
  if (!run) return run.error();
  std::ifstream in(out);
  std::string line;
  uint64_t total = 0;
  bool found = false;
  while (std::getline(in, line)) {
    for (std::string_view head : {"totals:", "summary:"}) {
      if (!found && line.starts_with(head)) {
        total = std::stoull(line.substr(head.size()));
        found = true;
      }
    }
  }
  in.close();
  fs::remove_all(dir, ec);
  if (run->exit_code != 0 || !found)
    return Error(fmt::format("callgrind of {} (exit {}): {}", filter, run->exit_code, run->err.substr(0, 400)));
  return total;
}

}  // namespace kelvarin::bench
