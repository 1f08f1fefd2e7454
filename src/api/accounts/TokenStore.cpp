/*
 * Keeps the token record in one mutex-guarded cell and renews its access token on demand. The
 * public functions that touch the cell, the test reset aside, run load_auth_tokens under the lock
 * first, so the row is read once and the cell is the truth from then on. A renewal copies the
 * record with its generation, lets go of the lock for the request, then locks again and compares
 * generations before changing anything. install_auth_tokens hands out the number that
 * set_auth_account must be given.
 */
#include "api/accounts/TokenStore.h"

#include "api/accounts/AccountsContext.h"
#include "api/accounts/SecretRow.h"
#include "api/accounts/TvClient.h"
#include "api/http/Http.h"

#include <nlohmann/json.hpp>

#include <limits>
#include <mutex>

namespace kelvarin::auth {

namespace {

constexpr std::string_view kAuthKey = "auth";

// `loaded` with an empty `held` means signed out, and the row is not read again. `generation` only
// grows, so a number taken from an earlier record cannot match a later one.
struct TokenCell {
  std::mutex mutex;
  bool loaded = false;
  std::optional<Stored> held;
  uint64_t generation = 0;
};

TokenCell& cell() {
  // Allocated once and not destroyed, so a worker still running at program exit does not lock a
  // dead mutex.
  static auto* c = new TokenCell();
  return *c;
}

// The tokens stay held in memory when the row cannot be written (the store logs that).
void save_auth_tokens(const std::optional<Stored>& held) {
  (void)write_secret_row(kAuthKey, held ? std::optional<std::string>(write_stored_json(*held)) : std::nullopt);
}

// Runs with the lock held; loads "auth" on first use.
void load_auth_tokens(TokenCell& c) {
  if (c.loaded) return;
  // Set before the row is read: a missing or unreadable row counts as signed out and is not tried
  // again at each call.
  c.loaded = true;
  c.held.reset();
  auto row = read_secret_row(kAuthKey);
  if (!row) return;
  c.held = read_stored_json(row->text);
  if (c.held) ++c.generation;
  if (c.held && row->legacy) save_auth_tokens(c.held);
}

// Absent and null both give none and leave `ok` alone; a value of another type clears it, which
// makes read_stored_json reject the record.
std::optional<std::string> optional_string(JsonView v, bool& ok) {
  if (!v.present() || v.is_null()) return std::nullopt;
  if (!v.is_string()) {
    ok = false;
    return std::nullopt;
  }
  return v.string_copy();
}

}  // namespace

// With now = 1000 and a lifetime of 3600 the result is 4540, a minute early, so a token does not
// run out on its way to the server. A lifetime of 30 gives 970, already past, and the next use
// renews. The range is tested by subtraction before adding, because signed overflow is undefined.
int64_t token_expires_at(int64_t now, int64_t lifetime) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  int64_t sum;
  if (lifetime > 0 && now > kMax - lifetime) sum = kMax;
  else if (lifetime < 0 && now < kMin - lifetime) sum = kMin;
  else sum = now + lifetime;
  return sum < kMin + 60 ? kMin : sum - 60;
}

namespace {

// The lifetime of a token answer: its integer "expires_in" when it fits 64 signed bits, else an hour.
int64_t lifetime_of(JsonView answer) {
  auto v = answer["expires_in"];
  if (v.kind() == JsonKind::Int) return *v.int64();
  return 3600;
}

}  // namespace

std::string write_stored_json(const Stored& stored) {
  nlohmann::ordered_json j;
  j["access_token"] = stored.access_token;
  j["refresh_token"] = stored.refresh_token;
  j["expires_at"] = stored.expires_at;
  if (stored.account) {
    nlohmann::ordered_json a;
    a["name"] = stored.account->name;
    a["handle"] = stored.account->handle ? nlohmann::ordered_json(*stored.account->handle) : nullptr;
    a["avatar"] = stored.account->avatar ? nlohmann::ordered_json(*stored.account->avatar) : nullptr;
    j["account"] = std::move(a);
  } else {
    j["account"] = nullptr;
  }
  // The replace handler swaps invalid UTF-8, say in an account name, for the replacement
  // character; the default handler would throw here.
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<Stored> read_stored_json(std::string_view text) {
  auto doc = JsonDocument::parse(text);
  if (!doc) return std::nullopt;
  JsonView root = doc->root();
  if (!root.is_object() || !members_unique(root)) return std::nullopt;
  auto access = root["access_token"].string_copy();
  auto refresh = root["refresh_token"].string_copy();
  auto expires = root["expires_at"];
  if (!access || !refresh || expires.kind() != JsonKind::Int) return std::nullopt;
  Stored s{std::move(*access), std::move(*refresh), *expires.int64(), std::nullopt};
  JsonView account = root["account"];
  if (account.present() && !account.is_null()) {
    if (!account.is_object() || !members_unique(account)) return std::nullopt;
    auto name = account["name"].string_copy();
    if (!name) return std::nullopt;
    bool ok = true;
    Account a{std::move(*name), optional_string(account["handle"], ok), optional_string(account["avatar"], ok)};
    if (!ok) return std::nullopt;
    s.account = std::move(a);
  }
  return s;
}

std::optional<std::string> refresh_access_token() {
  TokenCell& c = cell();
  Stored copy;
  uint64_t generation = 0;
  {
    std::lock_guard lock(c.mutex);
    load_auth_tokens(c);
    if (!c.held) return std::nullopt;
    copy = *c.held;
    generation = c.generation;
  }
  const Clock& clock = accounts_clock();
  // Fast path without a request. A record with an empty access token goes on to renewal whatever
  // its expiry says.
  if (clock.unix_seconds() < copy.expires_at && !copy.access_token.empty()) return copy.access_token;

  TvOAuthClient client = tv_oauth_client();
  nlohmann::ordered_json body;
  body["client_id"] = client.id;
  body["client_secret"] = client.secret;
  body["refresh_token"] = copy.refresh_token;
  body["grant_type"] = "refresh_token";
  auto answer = http_post_json_status(oauth_token_url(), std::move(body), {{"User-Agent", std::string(kTvUserAgent)}});
  if (!answer) return std::nullopt;

  JsonView json = answer->json ? answer->json->root() : JsonView();
  if (json.is_object()) {
    if (auto token = json["access_token"].string_copy()) {
      int64_t expires_at = token_expires_at(clock.unix_seconds(), lifetime_of(json));
      std::lock_guard lock(c.mutex);
      // If another sign-in or a sign-out came during the request, the record stays untouched,
      // though this caller still gets the token it asked for.
      if (c.held && c.generation == generation) {
        c.held->access_token = *token;
        c.held->expires_at = expires_at;
      }
      save_auth_tokens(c.held);
      return token;
    }
  }
  // Other failures, such as a 500 or no connection, keep the record so that a later call can try
  // again with the same refresh token.
  if (answer->status == 400 || answer->status == 401) {
    std::lock_guard lock(c.mutex);
    // Only the record that was refreshed is signed out; a newer sign-in stays.
    if (c.held && c.generation == generation) {
      c.held.reset();
      save_auth_tokens(c.held);
    }
  }
  return std::nullopt;
}

void clear_auth_tokens() {
  TokenCell& c = cell();
  std::lock_guard lock(c.mutex);
  // Loading first marks the cell as loaded; otherwise the next use would read the row again and
  // could bring the record back if the blanking write had failed.
  load_auth_tokens(c);
  c.held.reset();
  save_auth_tokens(c.held);
}

uint64_t install_auth_tokens(Stored stored) {
  TokenCell& c = cell();
  std::lock_guard lock(c.mutex);
  // Must come before the assignment: a load that ran later would reset `held` and replace the new
  // record with the row's content.
  load_auth_tokens(c);
  c.held = std::move(stored);
  ++c.generation;
  save_auth_tokens(c.held);
  return c.generation;
}

bool set_auth_account(uint64_t generation, Account account) {
  TokenCell& c = cell();
  std::lock_guard lock(c.mutex);
  load_auth_tokens(c);
  // If the sign-in got number 3 and another one has since made it 4, a late lookup carrying 3
  // changes nothing and gets false.
  bool applied = c.held && c.generation == generation;
  if (applied) c.held->account = std::move(account);
  save_auth_tokens(c.held);
  return applied;
}

bool device_signed_in() {
  TokenCell& c = cell();
  std::lock_guard lock(c.mutex);
  load_auth_tokens(c);
  return c.held && !c.held->refresh_token.empty();
}

std::optional<Account> device_account() {
  TokenCell& c = cell();
  std::lock_guard lock(c.mutex);
  load_auth_tokens(c);
  return c.held ? c.held->account : std::nullopt;
}

std::optional<Stored> auth_tokens_snapshot() {
  TokenCell& c = cell();
  std::lock_guard lock(c.mutex);
  load_auth_tokens(c);
  return c.held;
}

void reset_auth_tokens_for_tests() {
  TokenCell& c = cell();
  std::lock_guard lock(c.mutex);
  // The generation is kept, so a number handed out before the reset does not match the record
  // loaded after it.
  c.loaded = false;
  c.held.reset();
}

}  // namespace kelvarin::auth
