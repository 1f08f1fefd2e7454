#pragma once
// The Search page: the page object the shell's page factory makes for a Search route, drawn by
// SearchPage.qml.
//
// Its state and loads are the plain SearchModel's; this object publishes them to the view: the
// result-type tabs, the Filters button's label, the filter panel's groups with their chosen options,
// the results' state (loading, error sentence), and the result list's rows (a RowMapsModel of
// {kind, items}: `kind` 0 video, 1 channel, 2 playlist, 3 Shorts shelf, 4 "No results found", 5
// loading, 6 "No more results"; `items` the row's cardItems), keyed by their entries, so a page
// appended below keeps every row on screen as it is. The view reports its width (the column is the
// rules' width for it, within the page's side margins of 1.5 rem each) and the list's geometry; the
// page asks for the next page when the list nears its end.
//
//   SearchPage.qml:   ListView { model: page.rows; header: tabs and panel; onContentYChanged: page.listMoved(...) }
//
// Thread safety: UI thread only.

#include "ui/kit/RowMapsModel.h"
#include "ui/pages/common/PageBase.h"
#include "ui/pages/search/SearchModel.h"
#include "ui/pages/search/SearchRules.h"

#include <QtQml/qqmlregistration.h>
#include <QVariantList>

#include <memory>

namespace kelvarin {
struct Settings;
}

namespace kelvarin::ui {

class CardServices;

class SearchPage : public PageBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the page factory")
  Q_PROPERTY(QString query READ query CONSTANT)
  Q_PROPERTY(int state READ state NOTIFY changed)
  Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
  Q_PROPERTY(QVariantList tabs READ tabs NOTIFY changed)
  Q_PROPERTY(QString filtersLabel READ filtersLabel NOTIFY changed)
  Q_PROPERTY(bool showFilters READ showFilters NOTIFY changed)
  Q_PROPERTY(QVariantList filterGroups READ filterGroups NOTIFY changed)
  Q_PROPERTY(kelvarin::ui::RowMapsModel* rows READ rows CONSTANT)
  Q_PROPERTY(double columnWidth READ columnWidth NOTIFY changed)
  Q_PROPERTY(double thumbnailWidth READ thumbnailWidth NOTIFY changed)

 public:
  enum State { Loading = 0, Loaded = 1, Error = 2 };
  Q_ENUM(State)

  // `ui`: the cards' shared state (the published settings the rows are chosen under, display
  // changes); it must outlive the page.
  // `cards`: the shown settings and the cards' shared state.
  SearchPage(const route::Search& route, CardServices& cards, search::SearchJobs jobs, QObject* parent = nullptr);
  ~SearchPage() override;

  QString query() const;
  int state() const;
  QString errorText() const;
  QVariantList tabs() const { return m_tabs; }
  // The English label (the button translates it).
  QString filtersLabel() const;
  bool showFilters() const { return m_model->show_filters(); }
  QVariantList filterGroups() const { return m_groups; }
  RowMapsModel* rows() { return &m_rows; }
  double columnWidth() const { return m_column_width; }
  double thumbnailWidth() const { return m_thumbnail_width; }
  search::SearchModel& model() { return *m_model; }

  // A tab: the type it stands for, searched again even when it is the one shown.
  Q_INVOKABLE void selectTab(int kind);
  // A filter option of a group (its index in filterGroups) or a feature, by its element name.
  Q_INVOKABLE void chooseOption(const QString& elementId);
  Q_INVOKABLE void toggleFilters();

 Q_SIGNALS:
  // The list goes back to its top (a new search).
  void listReset();

 private:
  void shown_changed() override;
  void draw() override;
  void list_moved(const ListGeometry& geometry) override;
  void update_filters();

  CardServices& m_cards;
  std::unique_ptr<search::SearchModel> m_model;
  RowMapsModel m_rows;
  QVariantList m_tabs;
  QVariantList m_groups;
  uint64_t m_drawn_generation = 0;
  double m_column_width = search::search_column_width(0);
  double m_thumbnail_width = search::row_thumbnail_width(search::search_column_width(0));
};

}  // namespace kelvarin::ui
