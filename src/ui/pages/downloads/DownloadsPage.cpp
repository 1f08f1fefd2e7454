#include "ui/pages/downloads/DownloadsPage.h"

#include "ui/app/Route.h"
#include "ui/app/ShellActions.h"
#include "ui/kit/QtText.h"
#include "ui/kit/Scheduler.h"
#include "ui/kit/UiContext.h"
#include "ui/pages/downloads/DownloadsUi.h"

#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

namespace kelvarin::ui::downloads {

void DownloadRows::apply(std::vector<DownloadRow> rows) {
  const RowsChange change = rows_change(m_rows, rows);
  switch (change.kind) {
    case RowsChange::None: return;
    case RowsChange::Reset:
      beginResetModel();
      m_rows = std::move(rows);
      endResetModel();
      return;
    case RowsChange::Prepend:
      beginInsertRows({}, 0, static_cast<int>(change.prepended) - 1);
      m_rows.insert(m_rows.begin(), std::make_move_iterator(rows.begin()),
                    std::make_move_iterator(rows.begin() + static_cast<ptrdiff_t>(change.prepended)));
      endInsertRows();
      break;
    case RowsChange::Update: break;
  }
  for (size_t i : change.changed) {
    m_rows[i] = std::move(rows[i]);
    const QModelIndex at = index(static_cast<int>(i));
    Q_EMIT dataChanged(at, at);
  }
}

int DownloadRows::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant DownloadRows::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || static_cast<size_t>(index.row()) >= m_rows.size()) return {};
  const DownloadRow& r = m_rows[static_cast<size_t>(index.row())];
  switch (role) {
    case IdRole: return QVariant::fromValue<qulonglong>(r.id);
    case VideoIdRole: return qs(r.video_id);
    case TitleRole: return qs(r.title);
    case ThumbnailRole: return qs(r.thumbnail);
    case SubtitleRole: return qs(r.subtitle);
    case ProgressBarRole: return r.progress_bar;
    case FillRole: return r.fill;
    case LineRole: return qs(r.line);
    case ColourRole: return static_cast<int>(r.colour);
    case ButtonsRole: {
      QVariantList out;
      for (const RowButton& b : r.buttons) {
        QVariantMap m;
        m[QStringLiteral("name")] = qs(b.name);
        m[QStringLiteral("icon")] = qs(b.icon);
        m[QStringLiteral("label")] = qs(b.label);
        m[QStringLiteral("action")] = static_cast<int>(b.action);
        out.push_back(m);
      }
      return out;
    }
    default: return {};
  }
}

QHash<int, QByteArray> DownloadRows::roleNames() const {
  return {{IdRole, "downloadId"},       {VideoIdRole, "videoId"},   {TitleRole, "title"},
          {ThumbnailRole, "thumbnail"}, {SubtitleRole, "subtitle"}, {ProgressBarRole, "progressBar"},
          {FillRole, "fill"},           {LineRole, "line"},         {ColourRole, "colour"},
          {ButtonsRole, "buttons"}};
}

DownloadsPage::DownloadsPage(UiContext& ui, QObject* parent)
    : PageObject("DownloadsPage", parent), m_ui(ui), m_downloads(ui.downloads()) {
  connect(&m_downloads, &DownloadsUi::engineChanged, this, &DownloadsPage::headerChanged);
  // Heard on the changing thread: one post at a time reaches this page.
  m_subscription = m_downloads.list().observe([posted = m_posted, executor = &m_ui.executor(),
                                               self = QPointer<DownloadsPage>(this)](const DownloadListChange&) {
    if (posted->exchange(true)) return;
    executor->post([posted, self] {
      posted->store(false);
      if (self) self->changed();
    });
  });
  update();
  m_downloads.look_for_ytdlp();
}

DownloadsPage::~DownloadsPage() { m_subscription.reset(); }

QString DownloadsPage::savingLine() const {
  return qs(saving_line(m_downloads.download_folder_text(), m_downloads.ytdlp_found()));
}

void DownloadsPage::changed() {
  if (m_waiting) return;
  m_waiting = true;
  m_ui.scheduler().post_after(std::chrono::milliseconds(kUpdateMs), [self = QPointer<DownloadsPage>(this)] {
    if (self && self->m_waiting) self->update();
  });
}

void DownloadsPage::update() {
  m_waiting = false;
  const std::vector<Download> list = m_downloads.list().snapshot();
  const bool show_clear = shows_clear(list);
  const bool was_empty = empty();
  m_rows.apply(download_rows(list));
  if (show_clear != m_show_clear || was_empty != empty()) {
    m_show_clear = show_clear;
    Q_EMIT headerChanged();
  }
}

void DownloadsPage::refresh() {
  Q_EMIT headerChanged();
  PageObject::refresh();
}

const DownloadRow* DownloadsPage::row(uint64_t id) const {
  for (const DownloadRow& r : m_rows.rows())
    if (r.id == id) return &r;
  return nullptr;
}

void DownloadsPage::openVideo(qulonglong id) {
  if (const DownloadRow* r = row(id)) m_ui.shell().navigate_to(route::Watch{r->video_id, std::nullopt, std::nullopt});
}

void DownloadsPage::act(qulonglong id, int action) {
  auto entry = m_downloads.list().find(id);
  if (!entry) return;
  switch (static_cast<RowAction>(action)) {
    case RowAction::Cancel: m_downloads.cancel(id); break;
    case RowAction::Open:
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
