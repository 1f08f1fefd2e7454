#pragma once
// The update dialog: a new release's version, notes and choices (skip it, later, install), or the
// installer's progress while it downloads. Everything it shows is derived from the update state at
// each drawing; the state itself is held by UpdateStatus, which the updater replaces.
//
// Thread safety: UI thread only.

#include "downloads/Release.h"
#include "ui/app/DialogHost.h"
#include "ui/tasks/TaskContext.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace kelvarin {
class Store;
}

namespace kelvarin::ui {

// The update state, one per interface session (beside its UpdateFlow, which changes it). set()
// replaces it and tells every observer (the windows that show it draw again).
class UpdateStatus {
 public:
  const UpdateState& state() const { return m_state; }
  void set(UpdateState state);
  // Returns the number to unsubscribe with.
  uint64_t subscribe(std::function<void()> on_change);
  void unsubscribe(uint64_t id);

  // Downloads and starts a release's installer; the updater installs it. Unset, "Update now" opens
  // the release page instead.
  using Installer = std::function<void(const ReleaseInfo&)>;
  void set_installer(Installer installer) { m_installer = std::move(installer); }
  const Installer& installer() const { return m_installer; }

 private:
  UpdateState m_state = UpdateIdle{};
  std::map<uint64_t, std::function<void()>> m_observers;
  uint64_t m_next_observer = 1;
  Installer m_installer;
};

// The notes as the dialog shows them: CR LF read as LF, every "## Download" section (the heading in
// any letter case, with any spaces) left out up to the next level-two heading, white space trimmed,
// and more than 1400 characters cut at the last line break before that, followed by "\n\n…".
std::string release_notes_text(std::string_view body);
// The notes box keeps a fixed height and scrolls for notes longer than this many bytes.
inline constexpr size_t kNotesScrollAfterBytes = 280;

// The release name without the leading product name and "v": "Kelvarin v0.8.0" gives "0.8.0".
std::string release_version_text(std::string_view name);
// "You have {0}", then "Pre-release" for one, then the installer's size in whole MB when known.
std::string release_detail_line(const ReleaseInfo& release);
// The header's two gradient colours (0xRRGGBB) for an accent: derived from its nearest preset.
std::pair<uint32_t, uint32_t> update_glow_colours(uint32_t accent);

// The progress block of a download.
struct UpdateProgress {
  float fraction = 0;   // 0..1; anything else (NaN included) is held within
  std::string label;    // "Downloading…", or "Installing…" from 0.999 on
  std::string percent;  // "50%"
  double fill = 0;      // width of the fill in the track: at least 0.02
};
UpdateProgress update_progress(float progress);

// The release the dialog shows for a state: Available's or Downloading's; none otherwise ("No
// update available").
const ReleaseInfo* shown_release(const UpdateState& state);

// Whether "Update now" downloads and starts the release's installer (it has one and the updater is
// there); otherwise the button reads "Download" and opens the release page.
bool installs_in_place(const UpdateStatus& status, const ReleaseInfo& release);

// "Skip this version": while a release is available its tag goes to "update_skip" in `store`; the
// dialog closes in every case.
void skip_update_version(const UpdateStatus& status, Store& store, DialogHost& dialogs);
// "Update now" / "Download": without an installer the dialog closes first; then the release is
// installed (or its page opened, only through the http(s) opener).
void start_update_install(UpdateStatus& status, DialogHost& dialogs, TaskContext& cx);
// Installs the available release: with an installer through the updater, else opens its page.
void install_update(UpdateStatus& status, TaskContext& cx);

}  // namespace kelvarin::ui
