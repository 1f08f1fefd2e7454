#pragma once
// One list entry (a video, channel or playlist) as QML passes it around: the value type `cardItem`,
// given to a card component as its `item`. Pages fill a CardList (CardList.h) from C++ and hand the
// list to a CardGrid or a ListView; delegates read `model.item`. QML does not look inside beyond the
// kind and the id: the card models (VideoCardModel.h, ...) read the record.
//
// Thread safety: plain values.

#include "model/Items.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <memory>

namespace kelvarin::ui {

class CardItem {
  Q_GADGET
  QML_VALUE_TYPE(cardItem)
  Q_PROPERTY(int kind READ kind CONSTANT)
  Q_PROPERTY(QString id READ id CONSTANT)
  Q_PROPERTY(bool isShort READ is_short CONSTANT)

 public:
  enum Kind { Video = 0, Channel = 1, Playlist = 2 };
  Q_ENUM(Kind)

  CardItem() = default;
  CardItem(Item item) : m_item(std::make_shared<const Item>(std::move(item))) {}         // NOLINT: implicit by design
  CardItem(VideoItem video) : m_item(std::make_shared<const Item>(std::move(video))) {}  // NOLINT: implicit by design

  const Item& item() const { return *m_item; }
  int kind() const { return static_cast<int>(m_item->index()); }
  QString id() const;
  bool is_short() const;

  const VideoItem* video() const { return std::get_if<VideoItem>(m_item.get()); }
  const ChannelItem* channel() const { return std::get_if<ChannelItem>(m_item.get()); }
  const PlaylistItem* playlist() const { return std::get_if<PlaylistItem>(m_item.get()); }

  bool operator==(const CardItem& other) const { return m_item == other.m_item || *m_item == *other.m_item; }

 private:
  static const std::shared_ptr<const Item>& empty() {
    static const auto none = std::make_shared<const Item>(VideoItem{});
    return none;
  }

  // Shared, never changed: every QVariant that carries the card copies it, and an item from an
  // answer may hold texts of any length.
  std::shared_ptr<const Item> m_item = empty();
};

}  // namespace kelvarin::ui
