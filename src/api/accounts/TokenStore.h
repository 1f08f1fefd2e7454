#pragma once
// The device account's OAuth tokens: one process-wide record behind one lock, loaded from the
// key/value row "auth" on first use, saved after every change, handed out by refresh_access_token,
// which renews the access token at the token endpoint when it has run out.
//
// Stored form: "" for no tokens, else the protected (DataProtector) compact JSON
// {"access_token","refresh_token","expires_at","account":null|{"name","handle","avatar"}}. A plain
// JSON value left by an older version is read and written back protected at once.
//
// The device account counts as signed in while the record's refresh token is not empty.
//
// Every record installed by a sign-in gets a new generation number; a refresh or an account lookup
// that began on one record applies its result only while that same record is held, so a late answer
// never lands in, or signs out, an account signed in after it began.
//
// Threads: any thread. The lock is held only to copy or replace fields and to save (token lock
// first, then the store's lock); never across a request.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvarin::auth {

struct Account {
  std::string name;
  std::optional<std::string> handle;
  std::optional<std::string> avatar;

  bool operator==(const Account&) const = default;
};

struct Stored {
  std::string access_token;
  std::string refresh_token;  // may be empty
  int64_t expires_at = 0;     // Unix seconds; the access token is used while now < expires_at
  std::optional<Account> account;

  bool operator==(const Stored&) const = default;
};

// The stored JSON text (before protection) and its strict reader: required members present once and
// of their type, unknown members skipped, only white space after the value.
std::string write_stored_json(const Stored& stored);
std::optional<Stored> read_stored_json(std::string_view text);

// The expiry of a token that arrived at `now` with `lifetime` seconds: now + lifetime - 60, held
// within the 64-bit range.
int64_t token_expires_at(int64_t now, int64_t lifetime);

// An access token good for one request, renewing it when now >= expires_at or it is empty: none when
// there are no tokens or no new token came. A renewal answered 400 or 401 without a token signs the
// account out. Blocks on the network when renewing (worker threads only then).
std::optional<std::string> refresh_access_token();

// Signs the device account out: no record, "auth" saved as "".
void clear_auth_tokens();

// Replaces whatever is held by a new record (a completed device sign-in) and saves it. Returns the
// record's generation.
uint64_t install_auth_tokens(Stored stored);

// Sets the account of the record of that generation and saves; false (nothing set, the held state
// saved as it is) when that record is no longer held.
bool set_auth_account(uint64_t generation, Account account);

// The signed-in rule, read under the lock.
bool device_signed_in();
// A copy of the shown account; none without tokens or before the lookup.
std::optional<Account> device_account();
// A copy of the whole record (tests, diagnostics that show no secrets).
std::optional<Stored> auth_tokens_snapshot();

// Forgets the loaded state, so the next use loads "auth" again (tests).
void reset_auth_tokens_for_tests();

// The device account as code that is handed it reads it, rather than reaching the token store
// itself: whether one is signed in, and which. The program's is TokenStoreAccount, which its
// services own; a test hands in that one over its own store, or a stand-in.
class DeviceAccount {
 public:
  virtual ~DeviceAccount() = default;
  // The signed-in rule.
  virtual bool signed_in() const = 0;
  // The shown account; none without tokens or before the lookup.
  virtual std::optional<Account> account() const = 0;
};

// The token store's own: device_signed_in() and device_account().
class TokenStoreAccount final : public DeviceAccount {
 public:
  bool signed_in() const override { return device_signed_in(); }
  std::optional<Account> account() const override { return device_account(); }
};

}  // namespace kelvarin::auth
