#pragma once
// Checking the user's proxy setting before it reaches curl or a command line.
//
// Thread safety: pure.

#include <string_view>

namespace kelvarin {

// Whether the setting is a usable proxy address: an http, https or socks URL with a host, the
// scheme optional ("host:port" counts as http). Surrounding white space is ignored.
bool is_valid_proxy_address(std::string_view proxy);

}  // namespace kelvarin
