#pragma once
// The device-code sign-in as the shell runs it: start() opens the sign-in dialog and starts an
// attempt, whose task asks for a code, shows it, then polls the token endpoint once per interval
// (at least 3 seconds; "slow_down" adds 2 for the rest of the attempt) until the user approves, the
// code expires, the attempt is abandoned or it fails: "expired", "cancelled" or "failed" in an
// error's text ends it at once, any other error on its fourth time in a row.
//
// Every start numbers a new attempt; the task of an older one writes nothing into the dialog and
// ends at its next check, as it does once its dialog was closed or replaced. A success closes the
// dialog only while it is the sign-in dialog, greets the account, reloads the resume positions and
// imports the account's subscriptions (those steps run even when the shell has gone).
//
// Thread safety: UI thread only; the requests run through the context's worker.

#include "api/accounts/DeviceCode.h"
#include "ui/app/DialogHost.h"
#include "ui/tasks/AccountTasks.h"
#include "ui/tasks/TaskContext.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kelvarin::ui {

// The address as the dialog shows it: leading "https://", then "http://", then "www." removed,
// each as often as it repeats.
std::string display_sign_in_address(std::string_view url);

class DeviceSignIn : public std::enable_shared_from_this<DeviceSignIn> {
 public:
  // `account` is what the resume positions' reload after a success reads and writes.
  static std::shared_ptr<DeviceSignIn> create(TaskContext& cx, const AccountParts& account, ShellPort& shell,
                                              DialogHost& dialogs);

  enum class View { GettingCode, CodeShown, Failed };
  View view() const;
  const std::optional<auth::DeviceCode>& code() const { return m_code; }
  const std::optional<std::string>& error() const { return m_error; }
  uint64_t generation() const { return m_generation; }

  // A new attempt in a fresh dialog ("Try again" too).
  void start();

  // The dialog's actions. The addresses go out only through the context's http(s) opener.
  void open_address();
  void copy_code();
  void copy_code_and_open();
  void cancel() { m_dialogs.close(); }

  // Called after every change of the code or the error.
  void set_on_change(std::function<void()> on_change) { m_on_change = std::move(on_change); }

 private:
  struct Attempt;

  DeviceSignIn(TaskContext& cx, const AccountParts& account, ShellPort& shell, DialogHost& dialogs)
      : m_cx(cx), m_account(account), m_shell(shell), m_dialogs(dialogs) {}

  bool is_current(uint64_t generation) const;
  void set_error(uint64_t generation, std::string message);
  void changed();

  static void request_code(std::shared_ptr<Attempt> attempt);
  static void wait_and_poll(std::shared_ptr<Attempt> attempt);
  static void poll(std::shared_ptr<Attempt> attempt);
  static void succeed(std::shared_ptr<Attempt> attempt, const auth::Account& account);

  TaskContext& m_cx;
  AccountParts m_account;
  ShellPort& m_shell;
  DialogHost& m_dialogs;
  std::optional<auth::DeviceCode> m_code;
  std::optional<std::string> m_error;
  uint64_t m_generation = 0;
  std::function<void()> m_on_change;
};

}  // namespace kelvarin::ui
