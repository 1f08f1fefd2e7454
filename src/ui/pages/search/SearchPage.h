#pragma once
// The Search page: the page object the shell's page factory makes for a Search route, drawn by
// SearchPage.qml.
//
// Its state and loads are the plain SearchModel's; this object publishes them to the view: the
// result-type tabs, the Filters button's label, the filter panel's groups with their chosen options,
// the results' state (loading, error sentence), and the result list's rows as a model that changes
// only from the first row that differs, so a page appended below keeps every row on screen as it
// is. The view reports its width and the list's geometry; the page asks for the next page when the
// list nears its end.
//
//   SearchPage.qml:   ListView { model: page.rows; header: tabs and panel; onContentYChanged: page.viewportMoved(...) }
//
// Thread safety: UI thread only.

#include "ui/app/PageObject.h"
#include "ui/pages/search/SearchModel.h"
#include "ui/pages/search/SearchRules.h"

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QVariantList>

#include <memory>

namespace kelvarin {
struct Settings;
}

namespace kelvarin::ui {

class CardServices;
class UiContext;

// The result list's rows. Roles: `kind` (0 video, 1 channel, 2 playlist, 3 Shorts shelf, 4 "No results
// found", 5 loading, 6 "No more results"), `items` (the row's cardItems).
class SearchRows : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the Search page")

 public:
  enum Role { KindRole = Qt::UserRole + 1, ItemsRole };

  explicit SearchRows(QObject* parent = nullptr) : QAbstractListModel(parent) {}

  // Takes the rows over `items`: every row anew after `reset` (another list), else the rows before
  // the first one that differs stay as they are. Whether any row changed.
  bool apply(std::vector<search::SearchRow> rows, const std::vector<Item>& items, bool reset);
  size_t count() const { return m_rows.size(); }
  const search::SearchRow& row(size_t i) const { return m_rows[i].row; }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 private:
  struct Row {
    search::SearchRow row;
    QVariantList items;  // the cardItems of its entries
  };
  static Row make_row(search::SearchRow row, const std::vector<Item>& items);
  std::vector<Row> m_rows;
};

class SearchPage : public PageObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the page factory")
  Q_PROPERTY(QString query READ query CONSTANT)
  Q_PROPERTY(int state READ state NOTIFY resultsChanged)
  Q_PROPERTY(QString errorText READ errorText NOTIFY resultsChanged)
  Q_PROPERTY(QVariantList tabs READ tabs NOTIFY filtersChanged)
  Q_PROPERTY(QString filtersLabel READ filtersLabel NOTIFY filtersChanged)
  Q_PROPERTY(bool showFilters READ showFilters NOTIFY filtersChanged)
  Q_PROPERTY(QVariantList filterGroups READ filterGroups NOTIFY filtersChanged)
  Q_PROPERTY(kelvarin::ui::SearchRows* rows READ rows CONSTANT)
  Q_PROPERTY(double columnWidth READ columnWidth NOTIFY layoutChanged)
  Q_PROPERTY(double thumbnailWidth READ thumbnailWidth NOTIFY layoutChanged)

 public:
  enum State { Loading = 0, Loaded = 1, Error = 2 };
  Q_ENUM(State)

  // `ui`: the cards' shared state (the published settings the rows are chosen under, display
  // changes); it must outlive the page.
  SearchPage(const route::Search& route, UiContext& ui, search::SearchJobs jobs, QObject* parent = nullptr);
  ~SearchPage() override;

  QString query() const;
  int state() const;
  QString errorText() const;
  QVariantList tabs() const { return m_tabs; }
  // The English label (the button translates it).
  QString filtersLabel() const;
  bool showFilters() const { return m_model->show_filters(); }
  QVariantList filterGroups() const { return m_groups; }
  SearchRows* rows() { return &m_rows; }
  double columnWidth() const { return m_column_width; }
  double thumbnailWidth() const { return m_thumbnail_width; }
  search::SearchModel& model() { return *m_model; }

  // A tab: the type it stands for, searched again even when it is the one shown.
  Q_INVOKABLE void selectTab(int kind);
  // A filter option of a group (its index in filterGroups) or a feature, by its element name.
  Q_INVOKABLE void chooseOption(const QString& elementId);
  Q_INVOKABLE void toggleFilters();
  // The page's width and the rem size: the column is the rules' width for it, within the page's
  // side margins (1.5 rem each).
  Q_INVOKABLE void setLayout(double width, double rem);
  // The list's content height, viewport height and scroll position (px from its top).
  Q_INVOKABLE void viewportMoved(double contentHeight, double height, double scrollY);

  void refresh() override;

 Q_SIGNALS:
  void resultsChanged();
  void filtersChanged();
  void layoutChanged();
  // The list goes back to its top (a new search).
  void listReset();

 private:
  void shown_changed() override;
  void schedule_draw();
  void draw();
  void update_filters();

  CardServices& m_cards;
  std::unique_ptr<search::SearchModel> m_model;
  SearchRows m_rows;
  QVariantList m_tabs;
  QVariantList m_groups;
  uint64_t m_drawn_generation = 0;
  bool m_draw_pending = false;
  double m_column_width = search::search_column_width(0);
  double m_thumbnail_width = search::row_thumbnail_width(search::search_column_width(0));
  double m_scroll_y = 0;
  double m_content_height = 0;
  double m_viewport_height = 0;
};

}  // namespace kelvarin::ui
