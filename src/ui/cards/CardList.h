#pragma once
// `CardList`: the entries a page shows as cards, as a list model with the roles `item` (a cardItem,
// CardItem.h), `kind` and `itemId`. The page owns it and fills it from C++; appending keeps the rows
// already drawn (a page that loads more keeps its scroll position).
//
//   // C++ (the page):   m_results.set_items(std::move(page.items));  m_results.append_items(more);
//   // QML:              CardGrid { list: page.results; minCardWidth: 260 }
//                        ListView { model: page.results; delegate: VideoRow { required property var item } }
//
// Thread safety: UI thread only.

#include "model/Items.h"
#include "ui/cards/CardItem.h"

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>

#include <vector>

namespace kelvarin::ui {

class CardList : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  enum Role { ItemRole = Qt::UserRole + 1, KindRole, IdRole };

  explicit CardList(QObject* parent = nullptr) : QAbstractListModel(parent) {}

  void set_items(std::vector<Item> items);
  void set_videos(const std::vector<VideoItem>& videos);
  // The library's playlists grid: one playlist grid card per playlist, in order.
  void set_playlists(const std::vector<PlaylistItem>& playlists);
  void append_items(std::vector<Item> items);
  void clear() { set_items({}); }
  const std::vector<Item>& items() const { return m_items; }
  int count() const { return static_cast<int>(m_items.size()); }

  Q_INVOKABLE kelvarin::ui::CardItem at(int index) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 Q_SIGNALS:
  void countChanged();

 private:
  std::vector<Item> m_items;
};

}  // namespace kelvarin::ui
