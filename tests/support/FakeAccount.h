#pragma once
// A device account the test sets by hand: signed out, with no account shown, until it says
// otherwise. For code handed a device account; tests of the sign-in itself use the token store's.

#include "api/accounts/TokenStore.h"

#include <optional>

namespace kelvarin::test {

class FakeAccount final : public auth::DeviceAccount {
 public:
  bool signed_in() const override { return in; }
  std::optional<auth::Account> account() const override { return shown; }

  bool in = false;
  std::optional<auth::Account> shown;
};

}  // namespace kelvarin::test
