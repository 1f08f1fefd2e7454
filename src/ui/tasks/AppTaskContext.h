#pragma once
// The program's task context: jobs on the worker it is given (the program's is the process's thread
// worker), results and timers on the UI thread through the interface kit's executor and scheduler,
// the clock and the shared jobs it is given, toasts in the kit's toast list, links and error texts by
// the kit's rules. The two application-wide effects that belong to other parts of the program
// (redrawing every window, installing new resume positions) are handed in by whoever owns them.
//
// Thread safety: UI thread only; make it over the kit and let it (and the worker, clock and jobs it
// is given) outlive every ShellDialogs.

#include "ui/tasks/TaskContext.h"

#include <functional>

namespace kelvarin::ui {

class UiKit;

class AppTaskContext final : public TaskContext {
 public:
  struct Hooks {
    std::function<void()> refresh_all_windows;
    std::function<void(ProgressMap)> replace_watch_progress;
    std::function<void(ProgressMap)> add_watch_progress;
  };
  AppTaskContext(UiKit& kit, Worker& worker, const Clock& clock, const SharedJobs& jobs, Hooks hooks);
  ~AppTaskContext() override;

  Worker& worker() override;
  Executor& ui() override;
  Timer& timer() override;
  const Clock& clock() override;
  const SharedJobs& jobs() override { return m_jobs; }

  void show_toast(std::string message) override;
  bool open_external_url(std::string_view url) override;
  void copy_link_to_clipboard(std::string text) override;
  std::string friendly_error_text(std::string_view message, std::string_view service) override;
  void refresh_all_windows() override;
  void replace_watch_progress(ProgressMap map) override;
  void add_watch_progress(ProgressMap map) override;

 private:
  class KitTimer;
  UiKit& m_kit;
  Worker& m_worker;
  const Clock& m_clock;
  const SharedJobs& m_jobs;
  Hooks m_hooks;
  std::unique_ptr<KitTimer> m_timer;
};

}  // namespace kelvarin::ui
