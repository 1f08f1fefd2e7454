/*
 * Adapts the interface's download list to the shell's port. Entries are copied field by field into
 * the shell's own type, and a change is passed on as a bare notice without details, so the
 * listener has to take a new snapshot to learn what changed.
 */
#include "ui/pages/downloads/PopoverDownloads.h"

namespace kelvarin::ui::downloads {

namespace {

shell::DownloadState state_of(DownloadState s) {
  switch (s) {
    case DownloadState::Queued: return shell::DownloadState::Queued;
    case DownloadState::Running: return shell::DownloadState::Running;
    case DownloadState::Done: return shell::DownloadState::Done;
    case DownloadState::Failed: return shell::DownloadState::Failed;
    case DownloadState::Cancelled: return shell::DownloadState::Cancelled;
  }
  // Reached only by a value outside the enumerators; without a default case, a compiler can warn
  // when a new state is not handled above.
  return shell::DownloadState::Queued;
}

}  // namespace

shell::DownloadEntry popover_entry(const Download& d) {
  shell::DownloadEntry e;
  e.id = d.id;
  e.title = d.video.title;
  e.video_id = d.video.id;
  e.thumbnail = d.video.thumbnail;
  e.state = state_of(d.state);
  e.result = d.result;
  e.format = d.format;
  e.status = d.status;
  e.progress = d.progress;
  return e;
}

PopoverDownloads::PopoverDownloads(DownloadsUi& downloads) : m_downloads(downloads) {}

PopoverDownloads::~PopoverDownloads() { m_subscription.reset(); }

std::vector<shell::DownloadEntry> PopoverDownloads::snapshot() {
  std::vector<shell::DownloadEntry> out;
  for (const Download& d : m_downloads.list().snapshot()) out.push_back(popover_entry(d));
  return out;
}

void PopoverDownloads::set_listener(std::function<void()> changed) {
  // Reset first: once this returns, the listener it replaces is never called again.
  m_subscription.reset();
  // An empty function just ends the notices, as the old subscription is already gone.
  if (!changed) return;
  m_subscription = m_downloads.list().observe([changed = std::move(changed)](const DownloadListChange&) { changed(); });
}

}  // namespace kelvarin::ui::downloads
