#include "api/streams/Perf.h"

#include <cstdio>
#include <cstdlib>

namespace kelvarin::streams {

bool perf_logging() {
  static const bool on = std::getenv("KELVARIN_PERF") != nullptr;
  return on;
}

void perf_write(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace kelvarin::streams
