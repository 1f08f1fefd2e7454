#pragma once
// The browser sign-in as the shell runs it: start() opens the sign-in dialog and drives an
// installed Chromium-family browser on a worker until the YouTube session is there. A watch task
// checks every 700 ms and raises the attempt's cancel flag once the dialog was closed or replaced,
// the attempt was superseded or the shell has gone; the browser then closes, and the error of a
// cancelled attempt is never shown. A cookies.txt file picked from the dialog is the other way in:
// after its import the dialog closes (cancelling a running browser) and a toast tells the outcome.
//
// Every start numbers a new attempt and raises the previous one's flag; an older attempt's result
// never reaches the shell.
//
// Thread safety: UI thread only; the cancel flag is also read by the worker that drives the browser.

#include "ui/app/DialogHost.h"
#include "ui/tasks/TaskContext.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kelvarin::ui {

using CancelFlag = std::shared_ptr<std::atomic<bool>>;

class BrowserSignIn : public std::enable_shared_from_this<BrowserSignIn> {
 public:
  static std::shared_ptr<BrowserSignIn> create(TaskContext& cx, DialogHost& dialogs, BrowserSignInJobs jobs);

  enum class View { Waiting, Failed };
  View view() const { return m_error ? View::Failed : View::Waiting; }
  const std::optional<std::string>& error() const { return m_error; }
  const std::optional<std::string>& browser_name() const { return m_browser_name; }
  // The browser's name, or "browser" when none was found.
  std::string browser_word() const { return m_browser_name.value_or("browser"); }
  // The running attempt's flag; none when no attempt runs.
  const CancelFlag& cancel_flag() const { return m_cancel; }
  uint64_t generation() const { return m_generation; }

  // A new attempt in a fresh dialog ("Try again" too).
  void start();
  // "Cancel": raises the attempt's flag at once and closes the dialog.
  void cancel();
  // The file picker's answer for "Use a cookies.txt file instead"; none when it was cancelled.
  void cookies_file_chosen(std::optional<std::filesystem::path> file);

  // Called after every change of the error, the browser name or the running attempt.
  void set_on_change(std::function<void()> on_change) { m_on_change = std::move(on_change); }

 private:
  BrowserSignIn(TaskContext& cx, DialogHost& dialogs, BrowserSignInJobs jobs)
      : m_cx(cx), m_dialogs(dialogs), m_jobs(std::move(jobs)) {}

  bool is_current(uint64_t generation) const;
  void changed();
  static void watch(std::weak_ptr<BrowserSignIn> flow, TaskContext& cx, CancelFlag flag, uint64_t generation);

  TaskContext& m_cx;
  DialogHost& m_dialogs;
  BrowserSignInJobs m_jobs;
  CancelFlag m_cancel;
  uint64_t m_generation = 0;
  std::optional<std::string> m_error;
  std::optional<std::string> m_browser_name;
  std::function<void()> m_on_change;
};

}  // namespace kelvarin::ui
