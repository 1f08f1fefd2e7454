#pragma once
// Runs a loop over [0, n) on the calling thread and up to three more, for CPU-bound bulk steps
// (such as the store writing and reading the JSON texts of many rows). Short loops stay on the
// calling thread.

#include <algorithm>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace kelvarin::detail {

// Calls body(i) once for every i in [0, n); returns when all calls have returned. `body` must be
// safe to call from several threads at once for distinct i. When a helper thread cannot be
// started, the calling thread does its share.
template <typename Body>
void parallel_for(size_t n, size_t per_thread_minimum, const Body& body) {
  const size_t hardware = std::max(1u, std::thread::hardware_concurrency());
  const size_t threads = std::min<size_t>({4, hardware, std::max<size_t>(1, n / std::max<size_t>(1, per_thread_minimum))});
  const size_t slice = threads ? (n + threads - 1) / threads : n;
  auto run = [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) body(i);
  };
  std::vector<std::thread> helpers;
  size_t own_from = n;  // slices from here on are the calling thread's, after its first one
  for (size_t t = 1; t < threads; ++t) {
    try {
      helpers.emplace_back(run, t * slice, std::min(n, (t + 1) * slice));
    } catch (const std::system_error&) {
      own_from = t * slice;
      break;
    }
  }
  run(0, std::min(slice, n));
  if (own_from < n) run(own_from, n);
  for (auto& h : helpers) h.join();
}

}  // namespace kelvarin::detail
