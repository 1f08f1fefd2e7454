#pragma once
// Pieces shared by the OS implementations of Platform.h; not for use outside src/platform.

#include "platform/Platform.h"

namespace kelvarin::platform::detail {

// Stored-secret prefixes: which method protect() used.
inline constexpr std::string_view kDpapiPrefix = "dpapi:";  // Windows DPAPI, current user, then Base64
inline constexpr std::string_view kLocalPrefix = "local:";  // Base64 only; the owner-only data folder protects it

// Decodes a stored form with kLocalPrefix.
Result<std::string> unprotect_local(std::string_view stored);

// What open_external may hand to the system: an http(s) link or an existing local file or folder.
struct ExternalTarget {
  bool is_link = false;
  std::string link;  // when is_link
  fs::path path;     // otherwise: absolute, existing
};
// Refuses everything else with the reason.
Result<ExternalTarget> check_external_target(std::string_view link_or_path);

// The OS side of set_thread_keep_awake.
void apply_thread_keep_awake(KeepAwake what);

}  // namespace kelvarin::platform::detail
