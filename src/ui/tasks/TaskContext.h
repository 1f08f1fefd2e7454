#pragma once
// What the shell's dialogs and background tasks use of the program around them, as small ports, so
// their rules are plain C++ that tests drive with fakes and virtual time:
//
// - TaskContext: the application-wide services (the worker, the UI thread's executor and timer, the
//   clock, toasts, links, the friendly error text, the all-windows refresh, the resume positions)
//   and the outside work the tasks run (the shared jobs).
//   It outlives every shell, so a task whose shell has gone still finishes the steps that need no
//   shell.
// - ShellPort: what the tasks change in one shell (navigation, its search box, its account pages).
//   Tasks reach it only through a weak handle to the ShellTasks that holds it.
//
// Thread safety: everything here is used on the UI thread only, except the worker's jobs, which run
// on their own threads and touch nothing but their own inputs.

#include "core/Clock.h"
#include "core/Executor.h"
#include "core/Result.h"
#include "core/Worker.h"
#include "store/Records.h"
#include "ui/app/Route.h"
#include "ui/kit/SharedJobs.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvarin::ui {

class TaskContext {
 public:
  virtual ~TaskContext() = default;

  virtual Worker& worker() = 0;
  // The UI thread's executor and timer.
  virtual Executor& ui() = 0;
  virtual Timer& timer() = 0;
  virtual const Clock& clock() = 0;
  // The account's actions, the sign-ins and the look-ups the tasks run on the worker.
  virtual const SharedJobs& jobs() = 0;

  // A toast without an action.
  virtual void show_toast(std::string message) = 0;
  // Opens an http or https address with the system's handler; false when the address was refused
  // or nothing could open it.
  virtual bool open_external_url(std::string_view url) = 0;
  // Puts the text on the clipboard and shows "Link copied to clipboard".
  virtual void copy_link_to_clipboard(std::string text) = 0;
  // The one sentence shown to the user for an error's message, naming the service the failed
  // request went to ("YouTube", "GitHub").
  virtual std::string friendly_error_text(std::string_view message, std::string_view service) = 0;
  // Draws every window again (lists read from the library, settings rows).
  virtual void refresh_all_windows() = 0;
  // Replaces the resume positions the cards and pages show, then draws every window again.
  virtual void replace_watch_progress(ProgressMap map) = 0;
  // Adds the resume positions of videos that have none yet, then draws every window again.
  virtual void add_watch_progress(ProgressMap map) = 0;
};

// Runs `job` on the context's worker and `then` with its value on the UI thread.
template <typename Job, typename Then>
void run_job(TaskContext& cx, Job job, Then then) {
  run_on_worker(cx.worker(), cx.ui(), std::move(job), std::move(then));
}

// An error as the tasks show it: the message followed by each cause, joined by ": ", made friendly.
// The whole chain, because the outermost message of a failed request only names the request ("POST
// <address>"); what went wrong (no connection, a status) is in its causes.
inline std::string full_error_text(TaskContext& cx, const Error& error, std::string_view service = "YouTube") {
  return cx.friendly_error_text(error.to_string(), service);
}

class ShellPort {
 public:
  virtual ~ShellPort() = default;

  // Opens the route in the active tab, whatever the modifiers.
  virtual void navigate(const Route& route) = 0;
  // Opens the route as a click does: in a new background tab while Ctrl is held.
  virtual void navigate_to(const Route& route) = 0;

  // The search box: whether a suggestion request's number is still current, and its answer (the
  // box drops an answer whose number is no longer current).
  virtual bool suggestions_query_is_current(uint64_t generation) const = 0;
  virtual void store_remote_suggestions(std::vector<std::string> suggestions, uint64_t generation) = 0;

  // The account's content changed: Home, Subscriptions and Channels are rebuilt at the next render.
  virtual void mark_account_pages_stale() = 0;
};

}  // namespace kelvarin::ui
