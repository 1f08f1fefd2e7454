#pragma once
// What start-up reads from its environment before anything else runs.
//
// Thread safety: the start-up thread, before other threads exist.

#include "core/Endpoints.h"
#include "core/Result.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin::app {

// KELVARIN_ENDPOINTS, a switch for tests: one origin (scheme://host:port) that replaces every remote
// host. None when the variable is absent or empty; an error naming the value when it is no origin.
Result<std::optional<Endpoints>> endpoints_override(std::optional<std::string_view> value);

// The link to open: the first command-line argument after the program's path; empty when there is
// none or it is not UTF-8 text. Further arguments are ignored.
std::string link_argument(const std::vector<std::string>& args);

// The loopback addresses that must never go through a configured proxy, as no_proxy lists them.
inline constexpr std::string_view kNoProxy = "127.0.0.1,localhost,::1";

}  // namespace kelvarin::app
