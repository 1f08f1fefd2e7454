#pragma once
// The History page: the page object the page factory makes for the History route, drawn by
// HistoryPage.qml. Its state and work are the plain HistoryModel's; this object publishes them: the
// view chips, the list's rows (day headings and videos, or past searches) as a model that changes
// only where it differs, what the list area shows instead (loading, an empty or error block), and
// the side panel's pause switch. The view reports the list's geometry; the page asks for more near
// its end.
//
//   HistoryPage.qml:  ListView { model: page.rows; onContentYChanged: page.listMoved(...) }
//
// Thread safety: UI thread only.

#include "ui/pages/history/HistoryModel.h"
#include "ui/pages/library/LibraryPageObject.h"

#include <QtQml/qqmlregistration.h>
#include <QString>
#include <QVariantList>

#include <cstdint>
#include <memory>
#include <optional>

namespace kelvarin::ui::history {

class HistoryPage : public library::LibraryPageObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the page factory")
  Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
  Q_PROPERTY(int view READ view NOTIFY changed)
  // 0 the rows, 1 a loading placeholder, 2 the status block.
  Q_PROPERTY(int statusKind READ statusKind NOTIFY changed)
  Q_PROPERTY(QString statusIcon READ statusIcon NOTIFY changed)
  Q_PROPERTY(QString statusTitle READ statusTitle NOTIFY changed)
  Q_PROPERTY(QString statusDetail READ statusDetail NOTIFY changed)
  Q_PROPERTY(bool trailingLoading READ trailingLoading NOTIFY changed)
  // "No more results" under the rows: the account history stopped on pages that added nothing.
  Q_PROPERTY(bool trailingEnd READ trailingEnd NOTIFY changed)
  Q_PROPERTY(QString query READ query NOTIFY changed)
  Q_PROPERTY(bool historyEnabled READ historyEnabled NOTIFY changed)

 public:
  HistoryPage(library::LibraryServices services, QObject* parent = nullptr);
  ~HistoryPage() override;

  QVariantList chips() const;
  int view() const { return static_cast<int>(m_model->view()); }
  int statusKind() const { return static_cast<int>(m_status.kind); }
  QString statusIcon() const { return QString::fromStdString(m_status.icon); }
  QString statusTitle() const { return QString::fromStdString(m_status.title); }
  QString statusDetail() const { return QString::fromStdString(m_status.detail); }
  bool trailingLoading() const { return m_status.trailing_loading; }
  bool trailingEnd() const { return m_status.trailing_end; }
  QString query() const { return QString::fromStdString(m_model->query()); }
  bool historyEnabled() const { return m_model->history_enabled(); }
  HistoryModel& model() { return *m_model; }

  Q_INVOKABLE void setQuery(const QString& text);
  Q_INVOKABLE void selectView(int view);
  Q_INVOKABLE void removeLocal(const QString& videoId);
  Q_INVOKABLE void removeAccount(const QString& videoId);
  Q_INVOKABLE void removeSearch(const QString& text);
  Q_INVOKABLE void openSearch(const QString& text);
  Q_INVOKABLE void clearHistory();
  Q_INVOKABLE void toggleHistory();
  Q_INVOKABLE void clearSearches();

 private:
  void draw() override;
  void list_moved(const ListGeometry& geometry) override;
  void shown_changed() override;

  HistoryStatus m_status;
  // The local list's read the rows show, while they show its rows: its next pages are appended.
  std::optional<uint64_t> m_drawn_generation;
  std::unique_ptr<HistoryModel> m_model;
};

}  // namespace kelvarin::ui::history
