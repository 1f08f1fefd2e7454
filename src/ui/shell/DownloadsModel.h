#pragma once
// The downloads button's live state and the downloads pop-over's rows, rebuilt from a fresh copy of
// the download list whenever the list reports a change (and when the pop-over opens).
//
// Thread safety: UI thread only; the list's listener may fire on any thread and is posted here.

#include "ui/shell/DownloadRows.h"

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelvarin::shell {

class DownloadsModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the shell")
  // The button: active downloads, the fill of its track, the badge's animation key.
  Q_PROPERTY(int activeCount READ activeCount NOTIFY summaryChanged)
  Q_PROPERTY(qreal activeFill READ activeFill NOTIFY summaryChanged)
  Q_PROPERTY(QString badgeKey READ badgeKey NOTIFY summaryChanged)
  // The pop-over: "Clear list" is offered; the list is empty.
  Q_PROPERTY(bool anyFinished READ anyFinished NOTIFY summaryChanged)
  Q_PROPERTY(bool empty READ empty NOTIFY summaryChanged)

 public:
  enum Role {
    IdRole = Qt::UserRole + 1,
    LabelRole,
    ThumbnailRole,
    StatusRole,
    FailedRole,
    ProgressBarRole,
    FillRole,
    DoneRole,     // the row opens the file on click
    ActionsRole,  // list of {name, icon, label, kind}
  };

  struct Hooks {
    std::function<void(const std::string& path)> show_in_folder;
    std::function<void()> open_folder;  // the effective download folder, created and opened
    std::function<void()> open_page;    // closes the pop-over and shows the Downloads page
  };

  DownloadsModel(std::shared_ptr<DownloadListPort> list, Hooks hooks, QObject* parent = nullptr);
  ~DownloadsModel() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  int activeCount() const { return static_cast<int>(m_button.count); }
  qreal activeFill() const { return m_button.fill; }
  QString badgeKey() const { return QString::fromStdString(m_button.badge_key); }
  bool anyFinished() const { return m_any_finished; }
  bool empty() const { return m_empty; }

  // Reads the list again (the pop-over calls it when it opens).
  Q_INVOKABLE void refresh();
  // A click on a Done row opens its file; other rows do nothing.
  Q_INVOKABLE void openRow(qulonglong id);
  // A row button by kind: "cancel", "folder", "delete", "remove".
  Q_INVOKABLE void rowAction(qulonglong id, const QString& kind);
  Q_INVOKABLE void clearList();
  Q_INVOKABLE void openFolder();
  Q_INVOKABLE void openPage();

 signals:
  void summaryChanged();

 private:
  struct Row {
    DownloadEntry entry;
    DownloadStatusLine line;
  };
  const Row* find(uint64_t id) const;

  std::shared_ptr<DownloadListPort> m_list;
  Hooks m_hooks;
  std::atomic<bool> m_refresh_posted{false};
  std::vector<Row> m_rows;
  DownloadsButton m_button;
  bool m_any_finished = false;
  bool m_empty = true;
};

}  // namespace kelvarin::shell
