/*
 * Shows the download list by copying it, turning it into rows and handing the row model their
 * keys. A change in the list doesn't draw at once but starts a wait, and whatever else changes
 * before it ends is picked up by the same copy. Button presses look the entry up in the list again
 * and pass the work on to the downloads object, whose effects return as further list changes.
 */
#include "ui/pages/downloads/DownloadsPage.h"

#include "ui/app/Route.h"
#include "ui/app/ShellActions.h"
#include "ui/kit/QtText.h"
#include "ui/kit/Scheduler.h"
#include "ui/pages/downloads/DownloadsUi.h"

#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

namespace kelvarin::ui::downloads {

namespace {

QVariantMap row_map(const DownloadRow& r) {
  QVariantList buttons;
  for (const RowButton& b : r.buttons) {
    QVariantMap m;
    m[QStringLiteral("name")] = qs(b.name);
    m[QStringLiteral("icon")] = qs(b.icon);
    m[QStringLiteral("label")] = qs(b.label);
    // Travels through the view as a plain number and comes back in act(), which casts it to
    // RowAction again.
    m[QStringLiteral("action")] = static_cast<int>(b.action);
    buttons.push_back(m);
  }
  QVariantMap m;
  m[QStringLiteral("downloadId")] = QVariant::fromValue<qulonglong>(r.id);
  m[QStringLiteral("videoId")] = qs(r.video_id);
  m[QStringLiteral("title")] = qs(r.title);
  m[QStringLiteral("thumbnail")] = qs(r.thumbnail);
  m[QStringLiteral("subtitle")] = qs(r.subtitle);
  m[QStringLiteral("progressBar")] = r.progress_bar;
  m[QStringLiteral("fill")] = r.fill;
  m[QStringLiteral("line")] = qs(r.line);
  m[QStringLiteral("colour")] = static_cast<int>(r.colour);
  m[QStringLiteral("buttons")] = buttons;
  return m;
}

}  // namespace

DownloadsPage::DownloadsPage(Parts parts, QObject* parent)
    : PageBase("DownloadsPage", parent), m_parts(parts), m_downloads(parts.downloads) {
  follow_rows(m_rows);
  // The engine affects only the header line, so the properties are signalled without rebuilding
  // the rows.
  connect(&m_downloads, &DownloadsUi::engineChanged, this, &PageBase::changed);
  m_subscription = watch_downloads(m_downloads.list(), m_parts.executor, this, [this] { list_changed(); });
  update();
  m_downloads.look_for_ytdlp();
}

// Stops listening before any member is destroyed.
DownloadsPage::~DownloadsPage() { m_subscription.reset(); }

QString DownloadsPage::savingLine() const {
  return qs(saving_line(m_downloads.download_folder_text(), m_downloads.ytdlp_found()));
}

void DownloadsPage::list_changed() {
  // Later changes don't extend a wait already running: with changes at 0, 100 and 240 ms, one
  // update at about 250 ms shows all three.
  if (m_waiting) return;
  m_waiting = true;
  m_parts.scheduler.post_after(std::chrono::milliseconds(kUpdateMs), [self = QPointer<DownloadsPage>(this)] {
    // A direct call to update() clears the flag, so the delayed one then has nothing to do; the
    // guarded pointer covers a page closed during the wait.
    if (self && self->m_waiting) self->update();
  });
}

void DownloadsPage::update() {
  m_waiting = false;
  draw();
}

void DownloadsPage::draw() {
  const std::vector<Download> list = m_downloads.list().snapshot();
  const bool show_clear = shows_clear(list);
  // empty() looks at m_shown, so it must be asked before the rows are replaced.
  const bool was_empty = empty();
  m_shown = download_rows(list);
  std::vector<RowMapsModel::RowKey> keys;
  keys.reserve(m_shown.size());
  // The id tells which row it is and the revision whether its map must be made again.
  for (const DownloadRow& r : m_shown) keys.push_back({QString::number(r.id), r.revision});
  m_rows.update(keys, [this](size_t i) { return row_map(m_shown[i]); });
  // The header is signalled only when one of its flags flips, so a progress step redraws just its
  // row.
  if (show_clear != m_show_clear || was_empty != empty()) {
    m_show_clear = show_clear;
    Q_EMIT changed();
  }
}

// The list is read when it changes: a refresh draws the header again.
void DownloadsPage::refresh() {
  Q_EMIT changed();
  PageObject::refresh();
}

// The pointer leads into m_shown and holds only until the next draw.
const DownloadRow* DownloadsPage::row(uint64_t id) const {
  for (const DownloadRow& r : m_shown)
    if (r.id == id) return &r;
  return nullptr;
}

void DownloadsPage::openVideo(qulonglong id) {
  if (const DownloadRow* r = row(id)) m_parts.shell.navigate_to(route::Watch{r->video_id, std::nullopt, std::nullopt});
}

void DownloadsPage::act(qulonglong id, int action) {
  // Taken from the list itself, since the rows on screen may lag behind it; an entry removed
  // meanwhile is ignored.
  auto entry = m_downloads.list().find(id);
  if (!entry) return;
  switch (static_cast<RowAction>(action)) {
    case RowAction::Cancel: m_downloads.cancel(id); break;
    case RowAction::Open:
      // The button may date from an earlier draw, so the state is tested again before the result
      // is used.
      if (entry->state == DownloadState::Done) m_downloads.open_downloaded_file(entry->result);
      break;
    case RowAction::ShowInFolder:
      if (entry->state == DownloadState::Done) m_downloads.show_in_folder(entry->result);
      break;
    case RowAction::DeleteFile: m_downloads.delete_downloaded_file(id); break;
    case RowAction::Remove: m_downloads.remove(id); break;
    case RowAction::Retry: m_downloads.retry(id); break;
  }
}

void DownloadsPage::clearList() { m_downloads.clear_finished(); }

void DownloadsPage::changeFolder() { m_downloads.choose_download_folder(); }

void DownloadsPage::openFolder() { m_downloads.open_download_folder(); }

}  // namespace kelvarin::ui::downloads
