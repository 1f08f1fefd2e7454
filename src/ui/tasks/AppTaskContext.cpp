#include "ui/tasks/AppTaskContext.h"

#include "ui/kit/ErrorText.h"
#include "ui/kit/Toasts.h"
#include "ui/kit/UiKit.h"

namespace kelvarin::ui {

// Timers on the kit's scheduler: due tasks run on the UI thread.
class AppTaskContext::KitTimer final : public Timer {
 public:
  explicit KitTimer(UiKit& kit) : m_kit(kit) {}
  void post_after(std::chrono::milliseconds delay, std::function<void()> task) override {
    m_kit.scheduler().post_after(delay, std::move(task));
  }

 private:
  UiKit& m_kit;
};

AppTaskContext::AppTaskContext(UiKit& kit, Worker& worker, const Clock& clock, const SharedJobs& jobs, Hooks hooks)
    : m_kit(kit),
      m_worker(worker),
      m_clock(clock),
      m_jobs(jobs),
      m_hooks(std::move(hooks)),
      m_timer(std::make_unique<KitTimer>(kit)) {}
// Defined here because destroying m_timer needs the complete KitTimer, which the header only
// declares.
AppTaskContext::~AppTaskContext() = default;

Worker& AppTaskContext::worker() { return m_worker; }
Executor& AppTaskContext::ui() { return m_kit.executor(); }
Timer& AppTaskContext::timer() { return *m_timer; }
const Clock& AppTaskContext::clock() { return m_clock; }

void AppTaskContext::show_toast(std::string message) { m_kit.toasts()->show(std::move(message)); }

bool AppTaskContext::open_external_url(std::string_view url) {
  // The result is the address rule's verdict, not whether a browser really opened.
  const bool allowed = external_url_allowed(url);
  // Without the ui:: the name would find this member again and recurse; the same holds for the two
  // calls below.
  ui::open_external_url(url);
  return allowed;
}

void AppTaskContext::copy_link_to_clipboard(std::string text) { ui::copy_link_to_clipboard(*m_kit.toasts(), text); }

std::string AppTaskContext::friendly_error_text(std::string_view message, std::string_view service) {
  return ui::friendly_error_text(message, service);
}

void AppTaskContext::refresh_all_windows() {
  // A hook may be left empty, and calling an empty std::function would throw.
  if (m_hooks.refresh_all_windows) m_hooks.refresh_all_windows();
}

void AppTaskContext::replace_watch_progress(ProgressMap map) {
  if (m_hooks.replace_watch_progress) m_hooks.replace_watch_progress(std::move(map));
  // Comes after the hook so that the windows draw the new positions.
  refresh_all_windows();
}

void AppTaskContext::add_watch_progress(ProgressMap map) {
  if (m_hooks.add_watch_progress) m_hooks.add_watch_progress(std::move(map));
  refresh_all_windows();
}

}  // namespace kelvarin::ui
