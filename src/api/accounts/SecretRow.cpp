#include "api/accounts/SecretRow.h"

#include "platform/Platform.h"
#include "store/Store.h"

#include <set>

namespace kelvarin::auth {

std::optional<SecretRowValue> read_secret_row(std::string_view key) {
  auto value = kv_get(key);
  if (!value || value->empty()) return std::nullopt;
  if (platform::DataProtector::is_protected(*value)) {
    auto plain = platform::DataProtector::unprotect(*value);
    if (!plain) return std::nullopt;
    return SecretRowValue{std::move(plain).value(), false};
  }
  if (value->front() == '{') return SecretRowValue{std::move(*value), true};
  return std::nullopt;
}

void write_secret_row(std::string_view key, const std::optional<std::string>& json) {
  if (!json) {
    kv_set(key, "");
    return;
  }
  auto protected_form = platform::DataProtector::protect(*json);
  kv_set(key, protected_form ? std::string_view(*protected_form) : std::string_view());
}

bool members_unique(JsonView object) {
  std::set<std::string_view> seen;
  for (auto member : object.members())
    if (!seen.insert(member.key).second) return false;
  return true;
}

}  // namespace kelvarin::auth
