#pragma once
// The Home page (the Home tab, the seven Explore categories and "Recently uploaded"): the page
// object the shell's page factory makes for the Home and Explore routes, drawn by HomePage.qml.
//
// Its state and loads are the plain HomeModel's; this object publishes them to the view: the
// category chips, the feed's state (loading, error sentence, empty), and the list's rows: a
// RowMapsModel whose row maps hold `kind` (0 grid row, 1 Shorts shelf, 2 loading row), `gap` (px
// below the row), `items` (the row's cardItems) and `first` (the index of its first entry in the
// feed, -1 for none). A row is keyed by its place and made again only from the first row that
// differs, so a page appended below keeps every row on screen as it is. The page starts at the width the shell lays its
// pages out in; the view reports its width and the list's geometry, the page lays the rows out for that width (the
// first width at once, before the view draws) and asks for the next page when the list nears its end.
//
//   HomePage.qml:   ListView { model: page.rows; delegate: ... { required property var rowData } }
//
// Thread safety: UI thread only.

#include "ui/kit/Changes.h"
#include "ui/kit/RowMapsModel.h"
#include "ui/pages/common/PageBase.h"
#include "ui/pages/home/HomeModel.h"

#include <QtQml/qqmlregistration.h>
#include <QVariantList>

#include <cstdint>
#include <memory>
#include <vector>

namespace kelvarin {
class Executor;
class SettingsHolder;
class Store;
struct SignedInServices;
}  // namespace kelvarin

namespace kelvarin::ui {

class CardServices;
class ShellActions;
class UiScale;

// What the page reaches of the interface: the cards' shared state (watched parts, the published
// settings), the store and the sign-ins its first chip reads, the settings, the executor the
// store's notices come on, and, for the first layout, the shell (the page area's width it last saw)
// and the rem's scale; either of those two may be null (16 px, no width yet). Each part outlives
// the page.
struct HomeParts {
  CardServices& cards;
  Store& store;
  const SettingsHolder& settings;
  const SignedInServices& sign_ins;
  Executor& executor;
  const ShellActions* shell = nullptr;
  const UiScale* scale = nullptr;
};

// The keys of the Home list's rows: each row's place and the version of its content.
struct HomeRowKeys {
  std::vector<RowMapsModel::RowKey> keys;
  uint64_t last_version = 0;  // the last version given to a row
};

// Hands the model's rows to the list after a draw that changed them (`change`): the rows from
// `change.first` on (every row with `remeasure_all`) get a new version, so only they are made again
// and reported; rows past the old end are inserted, rows past the new end removed.
void update_home_list(RowMapsModel& list, HomeRowKeys& keys, const home::HomeModel& model,
                      const home::RowsChange& change);

class HomePage : public PageBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the page factory")
  Q_PROPERTY(int state READ state NOTIFY changed)
  Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
  // The sentence under "Nothing here yet" (empty but for "Recently uploaded").
  Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
  Q_PROPERTY(bool showList READ showList NOTIFY changed)
  Q_PROPERTY(qint64 category READ category NOTIFY changed)
  Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
  Q_PROPERTY(kelvarin::ui::RowMapsModel* rows READ rows CONSTANT)
  Q_PROPERTY(double cardWidth READ cardWidth NOTIFY changed)
  Q_PROPERTY(int columns READ columns NOTIFY changed)

 public:
  enum State { Loading = 0, Items = 1, Error = 2 };
  Q_ENUM(State)

  // The page of a Home or Explore route.
  HomePage(const Route& route, const HomeParts& parts, home::HomeServices services, QObject* parent = nullptr);
  // category: 0 Home, n + 1 Explore category n, -1 "Recently uploaded".
  HomePage(int64_t category, const HomeParts& parts, home::HomeServices services, QObject* parent = nullptr);
  ~HomePage() override;

  int state() const;
  QString errorText() const;
  QString emptyText() const;
  bool showList() const;
  qint64 category() const { return m_model->category(); }
  QVariantList chips() const { return m_chips; }
  RowMapsModel* rows() { return &m_rows; }
  double cardWidth() const { return m_card_width; }
  int columns() const { return static_cast<int>(m_columns); }
  home::HomeModel& model() { return *m_model; }

  // A chip's action: loads the category, even when it is the one shown.
  Q_INVOKABLE void selectCategory(qint64 category);
 Q_SIGNALS:
  // The list goes back to its top (a new load).
  void listReset();

 private:
  // The view's width and rem size (setLayout, of the list's area): the first width the view reports
  // replaces the stand-in the rows were laid out at at once, the others on the next turn.
  void layout_changed(double old_width) override;
  void draw() override;
  void list_moved(const ListGeometry& geometry) override;
  void update_chips();

  CardServices& m_cards;
  Store& m_store;
  const SettingsHolder& m_settings;
  const SignedInServices& m_sign_ins;
  StoreWatch m_store_watch;
  std::unique_ptr<home::HomeModel> m_model;
  RowMapsModel m_rows;
  HomeRowKeys m_row_keys;
  QVariantList m_chips;
  double m_card_width = 0;
  size_t m_columns = 1;
};

}  // namespace kelvarin::ui
