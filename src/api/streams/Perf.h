#pragma once
// Whether the diagnostic lines of stream resolution and the proxy ("[streams] ...", "[proxy] ...")
// go to the error stream: on when KELVARIN_PERF is set at the first call.
//
// Thread safety: any thread.

#include <string_view>

namespace kelvarin::streams {

bool perf_logging();

// Writes one diagnostic line (which carries its own line feed) to the error stream.
void perf_write(std::string_view line);

}  // namespace kelvarin::streams
