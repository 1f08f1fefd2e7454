#pragma once
// `GridRows`: a CardList cut into rows of `columns` entries, the model behind CardGrid.qml. A grid
// is a ListView of these rows, so only the rows on screen have delegates (a list of 1,000 cards
// makes a few dozen), each row is as tall as its tallest card (videos, shorts, channels and
// playlists mixed, as a wrapping row of cards is), and the page's scroll keys work as on any list.
// Entries appended to the list add rows (and fill the last one) without touching the others.
//
// Roles: `items` (the row's cardItems), `first` (the list index of its first entry).
//
// Thread safety: UI thread only.

#include "ui/cards/CardList.h"

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QPointer>

namespace kelvarin::ui {

class GridRows : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(kelvarin::ui::CardList* list READ list WRITE setList NOTIFY listChanged)
  Q_PROPERTY(int columns READ columns WRITE setColumns NOTIFY columnsChanged)

 public:
  enum Role { ItemsRole = Qt::UserRole + 1, FirstRole };

  explicit GridRows(QObject* parent = nullptr) : QAbstractListModel(parent) {}

  CardList* list() const { return m_list; }
  void setList(CardList* list);
  int columns() const { return m_columns; }
  void setColumns(int columns);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 Q_SIGNALS:
  void listChanged();
  void columnsChanged();

 private:
  int rows_for(int entries) const { return (entries + m_columns - 1) / m_columns; }
  int entries() const { return m_list ? m_list->count() : 0; }
  void reset();
  void appended(int first, int last);

  QPointer<CardList> m_list;
  int m_columns = 1;
  int m_rows = 0;
};

}  // namespace kelvarin::ui
