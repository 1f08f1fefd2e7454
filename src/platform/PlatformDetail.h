#pragma once
// Pieces shared by the OS implementations of Platform.h; not for use outside src/platform.

#include "platform/Platform.h"

namespace kelvarin::platform::detail {

// UTF-8 text to a path and back, the same on every OS (a plain std::string would be read in the
// ANSI code page on Windows).
inline fs::path path_from_utf8(std::string_view text) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}
inline std::string path_to_utf8(const fs::path& p) {
  auto u8 = p.u8string();
  return std::string(reinterpret_cast<const char*>(u8.data()), u8.size());
}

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

}  // namespace kelvarin::platform::detail
