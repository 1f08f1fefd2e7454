// Opening links and files, and protecting secrets, on POSIX desktops.
#include "platform/PlatformDetail.h"

#include "core/Crypto.h"

#include <fmt/format.h>

namespace kelvarin::platform {

Status open_external(std::string_view link_or_path) {
  KEL_TRY(auto target, detail::check_external_target(link_or_path));
  SpawnOptions opts;
  opts.program = "xdg-open";
  opts.args = {target.is_link ? target.link : target.path.native()};
  opts.detached = true;  // the opened program must outlive our handle
  auto proc = spawn_process(opts);
  if (!proc.ok()) return std::move(proc).error().context("open with the default program");
  return {};
}

Result<std::string> DataProtector::protect(std::string_view secret) {
  // No per-user keystore is assumed here; the secret relies on the owner-only data folder and
  // database files, and the prefix says so.
  return std::string(detail::kLocalPrefix) + base64_encode(secret);
}

Result<std::string> DataProtector::unprotect(std::string_view stored) {
  if (stored.substr(0, detail::kLocalPrefix.size()) == detail::kLocalPrefix) return detail::unprotect_local(stored);
  if (stored.substr(0, detail::kDpapiPrefix.size()) == detail::kDpapiPrefix)
    return Error("unprotect: the value was protected by Windows for another user or system");
  return Error("unprotect: not a protected value");
}

}  // namespace kelvarin::platform
