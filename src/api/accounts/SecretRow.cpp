#include "api/accounts/SecretRow.h"

#include "api/accounts/AccountsContext.h"
#include "model/JsonView.h"
#include "platform/Platform.h"
#include "store/Store.h"

#include <set>

namespace kelvarin::auth {

std::optional<SecretRowValue> read_secret_row(std::string_view key) {
  auto value = accounts_store().kv_get(key);
  if (!value || value->empty()) return std::nullopt;
  if (platform::DataProtector::is_protected(*value)) {
    auto plain = platform::DataProtector::unprotect(*value);
    if (!plain) return std::nullopt;
    return SecretRowValue{std::move(plain).value(), false};
  }
  if (value->front() == '{') return SecretRowValue{std::move(*value), true};
  return std::nullopt;
}

Status write_secret_row(std::string_view key, const std::optional<std::string>& json) {
  // A failed write is logged once here and handed back.
  auto kv_set = [](std::string_view k, std::string_view value) {
    return report_if_failed("kv_set", accounts_store().kv_set(k, value));
  };
  if (!json) return kv_set(key, "");
  auto protected_form = platform::DataProtector::protect(*json);
  if (!protected_form) {
    KEL_TRY_STATUS(kv_set(key, ""));
    return std::move(protected_form).error();
  }
  return kv_set(key, *protected_form);
}

bool members_unique(JsonView object) {
  std::set<std::string_view> seen;
  for (auto member : object.members())
    if (!seen.insert(member.key).second) return false;
  return true;
}

}  // namespace kelvarin::auth
