#pragma once
// Device-code sign-in of the TV client: ask for a code, show the user code and the activation page,
// then poll the token endpoint until the user approves on another device. On approval the tokens go
// into the token store and the account's name, handle and picture are looked up and stored too.
//
// The requests neither wait nor retry: the sign-in dialog paces the polls by `interval` and stops
// on a final error (its text contains "expired", "cancelled" or "failed") or after `expires_in`.
//
// Threads: the requests and jobs block (worker threads only).

#include "api/accounts/TokenStore.h"
#include "core/Result.h"
#include "model/JsonFwd.h"

#include <cstdint>
#include <string>
#include <variant>

namespace kelvarin::auth {

struct DeviceCode {
  std::string device_code;
  std::string user_code;
  std::string verification_url;
  uint64_t interval = 5;      // seconds between polls
  uint64_t expires_in = 1800;  // seconds the codes stay valid
};

struct PollPending {};
struct PollSlowDown {};
struct PollDone {
  Account account;
};
// The outcome of one poll that did not fail.
using PollOutcome = std::variant<PollPending, PollSlowDown, PollDone>;

// n lowercase hexadecimal digits from the strong random generator.
std::string random_hex(size_t n);

// The answer of the device-code endpoint read into a DeviceCode ("no device code", "no user code").
Result<DeviceCode> read_device_code(JsonView answer);
// The account of an "account/accounts_list" answer; "YouTube account" when it names none.
Account read_account(JsonView answer);

Result<DeviceCode> request_device_code();
// One poll with the code's device_code. On Done the store holds the new tokens and, unless the
// account was signed out meanwhile, the account.
Result<PollOutcome> poll_device_token(const DeviceCode& code);

// Worker bodies for the sign-in dialog.
Result<DeviceCode> job_request_device_code();
Result<PollOutcome> job_poll_device_token(DeviceCode code);

}  // namespace kelvarin::auth
