/*
 * Keeps the downloads in a vector behind one mutex and tells observers about changes. A change
 * follows one pattern: lock, look the entry up by id, check that its state allows the step, write,
 * move the revisions, unlock, notify. States go from Queued to Running to a finished one, or from
 * Queued straight to finished; a finished entry does not change again. Readers get copies, which
 * share just the cancel flag with the entry in the list.
 */
#include "downloads/DownloadList.h"

#include <algorithm>
#include <cmath>

namespace kelvarin {

uint64_t DownloadList::add(VideoItem video, std::string format) {
  uint64_t id;
  {
    // The block ends before notify() because notify() calls revision(), which locks the same
    // mutex; a std::mutex may not be locked twice by one thread.
    std::lock_guard lock(m_mutex);
    Download& d = m_entries.emplace_back();
    // Incremented before use, so the first id is 1 and 0 names no entry.
    d.id = id = ++m_next_id;
    d.video = std::move(video);
    d.format = std::move(format);
    d.cancel = std::make_shared<std::atomic<bool>>(false);
    changed(d);
  }
  notify();
  return id;
}

void DownloadList::restore(const std::vector<SavedDownload>& saved) {
  if (saved.empty()) return;
  {
    std::lock_guard lock(m_mutex);
    for (const SavedDownload& s : saved) {
      Download& d = m_entries.emplace_back();
      d.id = ++m_next_id;
      d.video = s.video;
      d.format = s.format;
      d.state = s.path ? DownloadState::Done : DownloadState::Failed;
      d.result = s.path ? *s.path : s.error.value_or("");
      d.progress = 1.0f;
      // A restored entry needs a flag too: cancel() dereferences it before it looks at the state.
      d.cancel = std::make_shared<std::atomic<bool>>(false);
      changed(d);
    }
  }
  notify();
}

std::vector<Download> DownloadList::snapshot() const {
  std::lock_guard lock(m_mutex);
  return m_entries;
}

std::optional<Download> DownloadList::find(uint64_t id) const {
  std::lock_guard lock(m_mutex);
  for (const Download& d : m_entries)
    if (d.id == id) return d;
  return std::nullopt;
}

uint64_t DownloadList::revision() const {
  std::lock_guard lock(m_mutex);
  return m_revision;
}

bool DownloadList::start(uint64_t id) {
  {
    std::lock_guard lock(m_mutex);
    Download* d = entry(id);
    // The test and the write share one lock, so of start() and cancel() racing for a Queued entry
    // the first decides: after a cancel, this returns false.
    if (!d || d->state != DownloadState::Queued) return false;
    d->state = DownloadState::Running;
    changed(*d);
  }
  notify();
  return true;
}

void DownloadList::report(uint64_t id, float progress, std::string status) {
  {
    std::lock_guard lock(m_mutex);
    Download* d = entry(id);
    if (!d || d->state != DownloadState::Running) return;
    // A repeated report moves no revision and wakes no observer, which spares views a redraw.
    if (d->progress == progress && d->status == status) return;
    d->progress = progress;
    d->status = std::move(status);
    changed(*d);
  }
  notify();
}

void DownloadList::finish(uint64_t id, DownloadState state, std::string result) {
  {
    std::lock_guard lock(m_mutex);
    Download* d = entry(id);
    // The first outcome stands, and an active state is not accepted as an outcome.
    if (!d || is_finished(d->state) || is_active(state)) return;
    d->state = state;
    d->result = state == DownloadState::Cancelled ? std::string() : std::move(result);
    if (state == DownloadState::Done) d->progress = 1.0f;
    changed(*d);
  }
  notify();
}

void DownloadList::cancel(uint64_t id) {
  {
    std::lock_guard lock(m_mutex);
    Download* d = entry(id);
    if (!d) return;
    // For a Running entry the flag is all that changes here; its state moves when the worker calls
    // finish().
    d->cancel->store(true);
    if (d->state != DownloadState::Queued) return;
    d->state = DownloadState::Cancelled;
    changed(*d);
  }
  notify();
}

void DownloadList::cancel_all() {
  bool any = false;
  {
    std::lock_guard lock(m_mutex);
    for (Download& d : m_entries) {
      if (!is_active(d.state)) continue;
      d.cancel->store(true);
      if (d.state != DownloadState::Queued) continue;
      d.state = DownloadState::Cancelled;
      changed(d);
      any = true;
    }
  }
  // One notification covers all entries cancelled in the loop.
  if (any) notify();
}

bool DownloadList::clear_finished() {
  bool any;
  {
    std::lock_guard lock(m_mutex);
    any = std::erase_if(m_entries, [](const Download& d) { return is_finished(d.state); }) > 0;
    // The removed entries can't carry a new revision, so the list's own number is what shows the
    // change.
    if (any) ++m_revision;
  }
  if (any) notify();
  return any;
}

bool DownloadList::remove(uint64_t id) {
  bool any;
  {
    std::lock_guard lock(m_mutex);
    any = std::erase_if(m_entries, [id](const Download& d) { return d.id == id && is_finished(d.state); }) > 0;
    if (any) ++m_revision;
  }
  if (any) notify();
  return any;
}

DownloadSummary DownloadList::summary() const {
  DownloadSummary out;
  double sum = 0;
  std::lock_guard lock(m_mutex);
  for (const Download& d : m_entries) {
    if (!is_active(d.state)) continue;
    ++out.active;
    // A progress that is not finite adds 0 but its entry still counts: 0.5, NaN and 0.25 give 0.75
    // / 3 = 0.25.
    if (std::isfinite(d.progress)) sum += d.progress;
  }
  if (out.active > 0) out.mean_progress = static_cast<float>(sum / static_cast<double>(out.active));
  return out;
}

size_t DownloadList::running() const {
  std::lock_guard lock(m_mutex);
  return static_cast<size_t>(std::count_if(m_entries.begin(), m_entries.end(),
                                           [](const Download& d) { return d.state == DownloadState::Running; }));
}

bool DownloadList::any_active() const {
  std::lock_guard lock(m_mutex);
  return std::any_of(m_entries.begin(), m_entries.end(), [](const Download& d) { return is_active(d.state); });
}

Observers<DownloadListChange>::Subscription DownloadList::observe(Observers<DownloadListChange>::Callback observer) {
  return m_observers.subscribe(std::move(observer));
}

// The pointer is good only while the lock is held, since adding or erasing entries can move them
// in the vector.
Download* DownloadList::entry(uint64_t id) {
  for (Download& d : m_entries)
    if (d.id == id) return &d;
  return nullptr;
}

// Entry and list get the same number: from list revision 7 both become 8. A view that last drew at
// 7 redraws the entries above 7.
void DownloadList::changed(Download& d) { d.revision = ++m_revision; }

// The revision is read after the change's lock was released, so it may already include a later
// change by another thread.
void DownloadList::notify() { m_observers.notify(DownloadListChange{revision()}); }

}  // namespace kelvarin
