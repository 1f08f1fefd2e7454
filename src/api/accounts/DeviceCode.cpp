/*
 * Signs an account in with a code that the user enters on an activation page. First a device code
 * and a user code are requested; then the caller polls with the device code, and each poll ends as
 * pending, slow down, done or an error. A poll that brings an access token installs the tokens,
 * asks for the account's details and attaches them. The readers work on parsed JSON alone and
 * accept an empty view, which is what an answer without JSON becomes.
 */
#include "api/accounts/DeviceCode.h"

#include "api/accounts/AccountsContext.h"
#include "api/accounts/TvClient.h"
#include "api/http/Http.h"
#include "model/JsonHelpers.h"
#include "platform/Platform.h"

#include <nlohmann/json.hpp>


namespace kelvarin::auth {

namespace {

constexpr std::string_view kScope =
    "http://gdata.youtube.com https://www.googleapis.com/auth/youtube-paid-content";
constexpr std::string_view kDeviceGrant = "http://oauth.net/grant_type/device/1.0";
constexpr std::string_view kActivationPage = "https://www.google.com/device";
constexpr std::string_view kFallbackName = "YouTube account";

uint64_t non_negative_or(JsonView v, uint64_t fallback) {
  auto n = v.uint();
  return n ? *n : fallback;
}

}  // namespace

// Rounds up for odd lengths: 5 asks for 3 pairs of digits, and the sixth digit is cut off.
std::string random_hex(size_t n) {
  std::string hex = platform::random_hex_token((n + 1) / 2);
  hex.resize(n);
  return hex;
}

Result<DeviceCode> read_device_code(JsonView answer) {
  auto device_code = answer.is_object() ? answer["device_code"].string_copy() : std::nullopt;
  if (!device_code) return Error("no device code");
  auto user_code = answer["user_code"].string_copy();
  if (!user_code) return Error("no user code");
  DeviceCode code;
  code.device_code = std::move(*device_code);
  code.user_code = std::move(*user_code);
  // Only the two codes are required. A missing interval becomes 5 seconds and a missing lifetime
  // 1800, half an hour.
  code.verification_url = answer["verification_url"].string_copy().value_or(std::string(kActivationPage));
  code.interval = non_negative_or(answer["interval"], 5);
  code.expires_in = non_negative_or(answer["expires_in"], 1800);
  return code;
}

Account read_account(JsonView answer) {
  // Tried from the named nodes down to the whole answer, so a bare account object is read too.
  JsonView node = json_find_key(answer, "accountItem");
  if (!node) node = json_find_key(answer, "accountItemRenderer");
  if (!node) node = answer;
  Account account{std::string(kFallbackName), std::nullopt, std::nullopt};
  if (!node.is_object()) return account;
  if (auto name = text_of(node["accountName"]); !name.empty()) account.name = std::move(name);
  if (auto handle = text_of(node["channelHandle"]); !handle.empty()) account.handle = std::move(handle);
  account.avatar = best_thumbnail_url(node["accountPhoto"]);
  return account;
}

Result<DeviceCode> request_device_code() {
  TvOAuthClient client = tv_oauth_client();
  nlohmann::ordered_json body;
  body["client_id"] = client.id;
  body["scope"] = kScope;
  body["device_id"] = random_hex(32);
  body["device_model"] = "ytlr::";
  KEL_TRY(auto answer, http_post_json_status(oauth_device_code_url(), std::move(body),
                                             {{"User-Agent", std::string(kTvUserAgent)}}));
  return read_device_code(answer.json ? answer.json->root() : JsonView());
}

Result<PollOutcome> poll_device_token(const DeviceCode& code) {
  TvOAuthClient client = tv_oauth_client();
  nlohmann::ordered_json body;
  body["client_id"] = client.id;
  body["client_secret"] = client.secret;
  body["code"] = code.device_code;
  body["grant_type"] = kDeviceGrant;
  KEL_TRY(auto answer, http_post_json_status(oauth_token_url(), std::move(body),
                                             {{"User-Agent", std::string(kTvUserAgent)}}));
  JsonView json = answer.json ? answer.json->root() : JsonView();
  if (!json.is_object()) return Error("no access token");

  // The error field decides, not the HTTP status. Pending and slow down are results, so the caller
  // can go on polling; the rest are errors that end the sign-in.
  if (auto error = json["error"].string()) {
    if (*error == "authorization_pending") return PollOutcome(PollPending{});
    if (*error == "slow_down") return PollOutcome(PollSlowDown{});
    if (*error == "expired_token") return Error("The code expired. Try again.");
    if (*error == "access_denied") return Error("Sign-in was cancelled.");
    return Error::format("Sign-in failed: {}", *error);
  }
  auto access = json["access_token"].string_copy();
  if (!access) return Error("no access token");

  // Anything but an integer here counts as an hour.
  int64_t lifetime = json["expires_in"].kind() == JsonKind::Int ? *json["expires_in"].int64() : 3600;
  Stored stored;
  stored.access_token = std::move(*access);
  stored.refresh_token = json["refresh_token"].string_copy().value_or("");
  stored.expires_at = token_expires_at(accounts_clock().unix_seconds(), lifetime);
  // Installed before the account is asked for, so that request can use the new token. The
  // generation marks this sign-in and is passed back with the account.
  uint64_t generation = install_auth_tokens(std::move(stored));

  nlohmann::ordered_json lookup;
  lookup["accountReadMask"]["returnOwner"] = true;
  auto found = tv_innertube_post("account/accounts_list", std::move(lookup));
  // A failed lookup does not undo the sign-in; the account gets the fallback name.
  Account account = found ? read_account(found->root()) : Account{std::string(kFallbackName), {}, {}};
  set_auth_account(generation, account);
  return PollOutcome(PollDone{std::move(account)});
}

Result<DeviceCode> job_request_device_code() { return request_device_code(); }

Result<PollOutcome> job_poll_device_token(DeviceCode code) {
  auto outcome = poll_device_token(code);
  return outcome;
}

}  // namespace kelvarin::auth
