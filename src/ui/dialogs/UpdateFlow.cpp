/*
 * Runs the update check and the installation as two guarded sequences over one shared State,
 * reporting each step through UpdateStatus. A check fetches on a worker and comes back in
 * checked(), which sets the outcome and may open the dialog. An installation downloads on a worker
 * while a chain of timers polls its progress and outcome, then launches the installer and quits.
 * Callbacks hold State weakly, so those still pending when the flow is destroyed do nothing.
 * UpdateFlow itself only forwards to State and registers install() as the status's installer.
 */
#include "ui/dialogs/UpdateFlow.h"

#include "downloads/UpdateCheck.h"
#include "i18n/I18n.h"
#include "store/Store.h"

#include <mutex>
#include <utility>

namespace kelvarin::ui {

namespace {

using CheckResult = Result<std::optional<ReleaseInfo>>;

// Where the release list and the installers come from, as a failure names it.
constexpr std::string_view kReleasesService = "GitHub";

// The installer's outcome, stored once by its download and taken by the poll.
struct InstallerResult {
  // Guards `value`, which the worker writes and the poll reads.
  std::mutex mutex;
  std::optional<Result<std::filesystem::path>> value;

  std::optional<Result<std::filesystem::path>> take() {
    std::lock_guard lock(mutex);
    // Moves the outcome out and leaves the slot empty; an empty answer therefore means the
    // download is still running.
    return std::exchange(value, std::nullopt);
  }
};

}  // namespace

struct UpdateFlow::State : std::enable_shared_from_this<State> {
  TaskContext& cx;
  UpdateStatus& status;
  Store& store;
  Hooks hooks;
  bool check_running = false;
  // Cleared only by failed(). After a successful launch it stays set, so nothing else starts while
  // the program is quitting.
  bool installing = false;

  State(TaskContext& c, UpdateStatus& s, Store& st, Hooks h) : cx(c), status(s), store(st), hooks(std::move(h)) {}

  void check(bool manual) {
    // An installation owns the state until it ends: a check would put Available back and let a
    // second one start over the first one's folder.
    if (installing || check_running) return;
    check_running = true;
    status.set(UpdateChecking{});
    std::weak_ptr<State> weak = weak_from_this();
    run_job(
        cx,
        [fetch = hooks.fetch]() -> CheckResult {
          // A job that throws would never answer and keep every later check from starting.
          try {
            return fetch();
          } catch (...) {
            return Error("worker thread panicked");
          }
        },
        [weak, manual](CheckResult result) {
          if (auto self = weak.lock()) self->checked(std::move(result), manual);
        });
  }

  void checked(CheckResult result, bool manual) {
    check_running = false;
    // An installation can begin while the fetch is under way. It owns the state by now, so the
    // late answer is dropped, whatever it says.
    if (installing) return;
    if (!result.ok()) {
      const std::string text = full_error_text(cx, result.error(), kReleasesService);
      if (!manual) {
        status.set(UpdateIdle{});
        return;
      }
      status.set(UpdateFailed{text});
      cx.show_toast(tr_fmt("Could not check for updates: {0}", text));
      return;
    }
    // The fetch succeeded but holds no release, which means nothing newer exists.
    if (!*result) {
      status.set(UpdateUpToDate{});
      if (manual) cx.show_toast(tr_fmt("Kelvarin {0} is the latest version", kCurrentVersion));
      return;
    }
    ReleaseInfo release = std::move(**result);
    // A failed read counts as nothing skipped.
    const std::optional<std::string> skipped = store.kv_get("update_skip");
    // Only the exact tag counts: with "v1.2.0" skipped, "v1.2.1" is offered again.
    const bool skip = skipped && *skipped == release.tag;
    status.set(UpdateAvailable{std::move(release)});
    // A skipped release is still set as Available, so whatever shows the state can offer it; the
    // skip only keeps an automatic check from opening the dialog.
    if ((manual || !skip) && hooks.open_dialog) hooks.open_dialog();
  }

  void install(const ReleaseInfo& release) {
    if (installing || !release.setup_asset) return;
    installing = true;
    // The temporary state copies the release before set() replaces the old one.
    status.set(UpdateDownloading{release, 0.0f});
    auto progress = std::make_shared<InstallerProgress>();
    auto outcome = std::make_shared<InstallerResult>();
    // The job captures copies and shared pointers but not State, so it can finish even after the
    // flow is gone.
    const bool started = cx.worker().try_run(
        [download = hooks.download, asset = *release.setup_asset, folder = hooks.installer_folder, progress, outcome] {
          // Runs before the lock is taken; holding the mutex through the download would block the
          // poll on the UI thread until it ended.
          auto downloaded = download(asset, folder, *progress);
          std::lock_guard lock(outcome->mutex);
          outcome->value = std::move(downloaded);
        });
    // Without a thread for the download, the next poll says it failed.
    if (!started) outcome->value = Result<std::filesystem::path>(Error(std::string(kNoWorkerThread)));
    poll_later(release, std::move(progress), std::move(outcome));
  }

  void poll_later(ReleaseInfo release, std::shared_ptr<InstallerProgress> progress,
                  std::shared_ptr<InstallerResult> outcome) {
    std::weak_ptr<State> weak = weak_from_this();
    // Posts a single poll, and poll() posts the next one only while there is no outcome. The chain
    // so ends by itself with the first result.
    cx.timer().post_after(kPollInterval, [weak, release = std::move(release), progress, outcome]() mutable {
      if (auto self = weak.lock()) self->poll(std::move(release), std::move(progress), std::move(outcome));
    });
  }

  void poll(ReleaseInfo release, std::shared_ptr<InstallerProgress> progress,
            std::shared_ptr<InstallerResult> outcome) {
    auto result = outcome->take();
    if (!result) {
      status.set(UpdateDownloading{release, progress->load()});
      poll_later(std::move(release), std::move(progress), std::move(outcome));
      return;
    }
    if (!result->ok()) {
      failed(std::move(release), tr_fmt("Update failed: {0}", full_error_text(cx, result->error(), kReleasesService)));
      return;
    }
    Status started = hooks.launch(installer_command(result->value()));
    if (!started.ok()) {
      failed(std::move(release), tr_fmt("Could not start the installer: {0}", full_error_text(cx, started.error())));
      return;
    }
    // The installer replaces this version: no release stays skipped.
    (void)report_if_failed("kv_set", store.kv_set("update_skip", ""));
    if (hooks.quit) hooks.quit();
  }

  // Back to Available, so "Update now" can try again.
  void failed(ReleaseInfo release, std::string toast) {
    // Cleared before the state is set, so an observer that reacts to Available can start an
    // installation at once.
    installing = false;
    status.set(UpdateAvailable{std::move(release)});
    cx.show_toast(std::move(toast));
  }
};

UpdateFlow::UpdateFlow(TaskContext& cx, UpdateStatus& status, Store& store, Hooks hooks)
    : m_state(std::make_shared<State>(cx, status, store, std::move(hooks))) {
  // A strong pointer here would let the installer stored in the status keep State alive after the
  // flow.
  std::weak_ptr<State> weak = m_state;
  status.set_installer([weak](const ReleaseInfo& release) {
    if (auto state = weak.lock()) state->install(release);
  });
}

// With the installer unset, installs_in_place() turns false and "Update now" opens the release
// page. The status must still exist here, as State holds only a reference to it.
UpdateFlow::~UpdateFlow() { m_state->status.set_installer({}); }

UpdateStatus& UpdateFlow::status() const { return m_state->status; }

void UpdateFlow::schedule_check() {
  // The setting is read now and not when the timer fires: switching it off during the delay does
  // not stop this check.
  if (!m_state->hooks.check_updates || !m_state->hooks.check_updates()) return;
  std::weak_ptr<State> weak = m_state;
  m_state->cx.timer().post_after(kStartupDelay, [weak] {
    if (auto state = weak.lock()) state->check(false);
  });
}

void UpdateFlow::check(bool manual) { m_state->check(manual); }

void UpdateFlow::install(const ReleaseInfo& release) { m_state->install(release); }

bool UpdateFlow::checking() const { return m_state->check_running; }

bool UpdateFlow::installing() const { return m_state->installing; }

}  // namespace kelvarin::ui
