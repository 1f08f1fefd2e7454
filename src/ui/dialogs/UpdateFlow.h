#pragma once
// The program's update check and installation as the shell runs them, over the update state that
// the update dialog and the About section show (UpdateStatus).
//
// - The check: at start-up 6 s after the shell is made when "check_updates" is on, and when asked
//   (the About section's "Check for updates"). One runs at a time; a second request while one runs
//   does nothing. Checking, then UpToDate, Available (with the release) or, for a manual check,
//   Failed; an automatic check that fails goes back to Idle silently. A newer release opens the
//   update dialog unless the check was automatic and the user skipped exactly that release
//   ("update_skip"). A manual check tells its outcome in a toast.
// - The installation ("Update now" on a release with a setup program): the installer is downloaded
//   into the data folder's "update" folder on a worker, checked, started with its silent switches,
//   and the program quits. The state is Downloading with the progress, four times a second. After
//   any failure the state is Available again with a toast, so the user may try once more.
//   While an installation runs, a check leaves the state alone and a second installation is
//   refused: the second would empty the folder the first writes into.
//
// Thread safety: UI thread only; the network and file work runs on the context's worker.

#include "core/Result.h"
#include "downloads/Release.h"
#include "downloads/UpdateCheck.h"
#include "platform/Platform.h"
#include "ui/dialogs/UpdateDialog.h"
#include "ui/tasks/TaskContext.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace kelvarin::ui {

class UpdateFlow {
 public:
  struct Hooks {
    // Opens the update dialog in the program's window.
    std::function<void()> open_dialog;
    // Ends the program (the installer closes and restarts it).
    std::function<void()> quit;
    // The release list's answer: newer release, none, or the failure. Blocks; runs on the worker.
    std::function<Result<std::optional<ReleaseInfo>>()> fetch;
    // Downloads the release's installer into the folder, checked against its digest, with its
    // progress. Blocks; runs on the worker.
    std::function<Result<std::filesystem::path>(const SetupAsset&, const std::filesystem::path&, InstallerProgress&)>
        download;
    // Starts the installer; the process is let go without waiting.
    std::function<Status(const platform::SpawnOptions&)> launch;
    // Where the installer is downloaded (the data folder's "update").
    std::filesystem::path installer_folder;
    // The "check_updates" setting as it is now; unset: no start-up check.
    std::function<bool()> check_updates;
  };
  static constexpr std::chrono::milliseconds kStartupDelay{6000};
  static constexpr std::chrono::milliseconds kPollInterval{250};

  // Takes the status's installer seam ("Update now") while it lives; the skipped release is read
  // from (and cleared in) `store`.
  UpdateFlow(TaskContext& cx, UpdateStatus& status, Store& store, Hooks hooks);
  ~UpdateFlow();
  UpdateFlow(const UpdateFlow&) = delete;
  UpdateFlow& operator=(const UpdateFlow&) = delete;

  // The start-up check: in 6 s when "check_updates" is on.
  void schedule_check();
  // A check now (manual: the About section's button).
  void check(bool manual);
  // Installs an available release's setup program; refused while an installation runs.
  void install(const ReleaseInfo& release);

  bool checking() const;
  bool installing() const;

  // The state it changes, which the update dialog and the About section show.
  UpdateStatus& status() const;

 private:
  struct State;
  std::shared_ptr<State> m_state;
};

}  // namespace kelvarin::ui
