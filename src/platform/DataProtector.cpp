// The stored form of protected secrets, common to every OS: "<method prefix><Base64>".
#include "platform/PlatformDetail.h"

#include "core/Crypto.h"

namespace kelvarin::platform {

bool DataProtector::is_protected(std::string_view stored) {
  return stored.substr(0, detail::kDpapiPrefix.size()) == detail::kDpapiPrefix ||
         stored.substr(0, detail::kLocalPrefix.size()) == detail::kLocalPrefix;
}

namespace detail {

Result<std::string> unprotect_local(std::string_view stored) {
  auto bytes = base64_decode(stored.substr(kLocalPrefix.size()));
  if (!bytes) return Error("unprotect: damaged stored value");
  return std::move(*bytes);
}

}  // namespace detail
}  // namespace kelvarin::platform
