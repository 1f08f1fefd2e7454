#pragma once
// How far a process's resident memory rose during a piece of work (Linux: the kernel's peak,
// reset when the measurement starts). Bounds a test by memory where time would be a clock
// assertion: work that keeps a record per input byte shows as a peak far above the input's size.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

namespace kelvarin::test {

class PeakMemory {
 public:
  // Starts measuring from the resident size now.
  PeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
    m_start_kb = status_kb("VmRSS:");
  }

  // Bytes the peak rose above the start since then.
  uint64_t grown_bytes() const {
    long peak = status_kb("VmHWM:");
    return peak > m_start_kb ? uint64_t(peak - m_start_kb) * 1024 : 0;
  }

 private:
  static long status_kb(std::string_view key) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
      if (line.starts_with(key)) return std::strtol(line.c_str() + key.size(), nullptr, 10);
    return 0;
  }

  long m_start_kb = 0;
};

}  // namespace kelvarin::test
