/*
 * Turns the download list into the rows and button state that the view reads. A change report on
 * any thread posts one queued refresh to this object's thread, and refresh() derives the rows, the
 * button and both flags from a single snapshot, so they agree with each other. Clicks go the other
 * way: the id is looked up among the rows of the last refresh and handed to the list or to a hook,
 * and the rows change only with the next refresh.
 */
#include "ui/shell/DownloadsModel.h"

#include "platform/Platform.h"
#include "ui/kit/QtText.h"

#include <QMetaObject>
#include <QVariantList>
#include <QVariantMap>

#include <filesystem>
#include <system_error>
#include <utility>

namespace kelvarin::shell {

namespace {

// Uses the error_code overload, so a file that was moved or deleted after its download gives no
// size instead of throwing.
std::optional<uint64_t> file_size(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(platform::path_from_utf8(path), ec);
  if (ec) return std::nullopt;
  return static_cast<uint64_t>(size);
}

QString action_kind(DownloadAction a) {
  switch (a) {
    case DownloadAction::Cancel: return QStringLiteral("cancel");
    case DownloadAction::ShowInFolder: return QStringLiteral("folder");
    case DownloadAction::DeleteFile: return QStringLiteral("delete");
    case DownloadAction::Remove: return QStringLiteral("remove");
  }
  return {};
}

}  // namespace

DownloadsModel::DownloadsModel(std::shared_ptr<DownloadListPort> list, Hooks hooks, QObject* parent)
    : QAbstractListModel(parent), m_list(std::move(list)), m_hooks(std::move(hooks)) {
  // Progress reports come often and from the workers: one refresh is posted at a time, and a
  // refresh posted to this object is dropped with it.
  m_list->set_listener([this] {
    // exchange() returns the old value: true means a refresh is already queued and will read this
    // change too.
    if (m_refresh_posted.exchange(true)) return;
    QMetaObject::invokeMethod(
        this, [this] { refresh(); }, Qt::QueuedConnection);
  });
  // Reads after the listener is set, so a change between the two steps still posts a refresh.
  refresh();
}

// The listener holds a bare `this` and the shared list may outlive the model, so it has to be
// replaced before the members go.
DownloadsModel::~DownloadsModel() { m_list->set_listener({}); }

void DownloadsModel::refresh() {
  // Cleared before the snapshot: a change that arrives after the copy then posts another refresh.
  // Clearing it afterwards could lose that change.
  m_refresh_posted = false;
  const std::vector<DownloadEntry> list = m_list->snapshot();
  beginResetModel();
  m_rows.clear();
  for (auto& d : popover_entries(list)) {
    const std::optional<uint64_t> size = d.state == DownloadState::Done ? file_size(d.result) : std::nullopt;
    // Has to be built before the next line moves d away.
    auto line = download_status_line(d, size);
    m_rows.push_back({std::move(d), std::move(line)});
  }
  endResetModel();
  // The button and the flags count the whole list, not just the rows: of 60 downloads, the 10
  // oldest have no row but still count here.
  m_button = downloads_button(download_queue_summary(list));
  m_any_finished = any_finished(list);
  m_empty = list.empty();
  emit summaryChanged();
}

int DownloadsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant DownloadsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || static_cast<size_t>(index.row()) >= m_rows.size()) return {};
  const Row& r = m_rows[static_cast<size_t>(index.row())];
  switch (role) {
    case IdRole: return QVariant::fromValue<qulonglong>(r.entry.id);
    case LabelRole: return QString::fromStdString(download_label(r.entry));
    case ThumbnailRole: return QString::fromStdString(r.entry.thumbnail);
    case StatusRole: return QString::fromStdString(r.line.text);
    case FailedRole: return r.line.failed;
    case ProgressBarRole: return r.line.progress_bar;
    case FillRole: return row_progress_fill(r.entry.progress);
    case DoneRole: return r.entry.state == DownloadState::Done;
    case ActionsRole: {
      QVariantList out;
      for (DownloadAction a : download_actions(r.entry.state)) {
        QVariantMap m;
        // The id makes the name distinct for each row: the prefix "dlp-c-" and download 7 give
        // "dlp-c-7".
        m[QStringLiteral("name")] = qs(download_action_prefix(a)) + QString::number(r.entry.id);
        m[QStringLiteral("icon")] = qs(download_action_icon(a));
        m[QStringLiteral("label")] = qs(download_action_label(a));
        m[QStringLiteral("kind")] = action_kind(a);
        out.push_back(m);
      }
      return out;
    }
    default: return {};
  }
}

QHash<int, QByteArray> DownloadsModel::roleNames() const {
  return {{IdRole, "downloadId"}, {LabelRole, "label"},   {ThumbnailRole, "thumbnail"},
          {StatusRole, "status"}, {FailedRole, "failed"}, {ProgressBarRole, "progressBar"},
          {FillRole, "fill"},     {DoneRole, "done"},     {ActionsRole, "actions"}};
}

// The pointer leads into m_rows and is valid only until the next refresh; null when the id has no
// row.
const DownloadsModel::Row* DownloadsModel::find(uint64_t id) const {
  for (const auto& r : m_rows)
    if (r.entry.id == id) return &r;
  return nullptr;
}

void DownloadsModel::openRow(qulonglong id) {
  const Row* r = find(id);
  if (r && r->entry.state == DownloadState::Done) m_list->open_file(r->entry.result);
}

void DownloadsModel::rowAction(qulonglong id, const QString& kind) {
  const Row* r = find(id);
  if (!r) return;
  // Copied because r would dangle if a call below led to a refresh.
  const std::string path = r->entry.result;
  if (kind == QLatin1String("cancel")) {
    m_list->cancel(id);
  } else if (kind == QLatin1String("folder")) {
    if (m_hooks.show_in_folder) m_hooks.show_in_folder(path);
  } else if (kind == QLatin1String("delete")) {
    m_list->delete_file(id);
  } else if (kind == QLatin1String("remove")) {
    m_list->remove_entry(id);
  }
}

void DownloadsModel::clearList() { m_list->clear_finished(); }

void DownloadsModel::openFolder() {
  if (m_hooks.open_folder) m_hooks.open_folder();
}

void DownloadsModel::openPage() {
  if (m_hooks.open_page) m_hooks.open_page();
}

}  // namespace kelvarin::shell
