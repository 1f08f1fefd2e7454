#pragma once
// The live chat's shown messages as a list model (roles `messageId`, `author`, `photo`, `message`,
// `paidAmount`, `verified`, `role`). A batch that appends messages and drops the oldest changes only
// those rows, so the list keeps its scroll position and the rows already drawn.
//
// Thread safety: UI thread only.

#include "api/innertube/LiveChat.h"

#include <QAbstractListModel>

#include <vector>

namespace kelvarin::ui::watch {

class ChatMessageList final : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  enum Role { IdRole = Qt::UserRole + 1, AuthorRole, PhotoRole, MessageRole, PaidRole, VerifiedRole, ChatRoleRole };

  explicit ChatMessageList(QObject* parent = nullptr) : QAbstractListModel(parent) {}

  // Shows `messages`: when they are the shown ones less some of the oldest and with newer ones after
  // them, only those rows go and come; otherwise the list is replaced.
  void set_messages(const std::vector<ChatMessage>& messages);
  int count() const { return static_cast<int>(m_messages.size()); }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 Q_SIGNALS:
  void countChanged();

 private:
  std::vector<ChatMessage> m_messages;
};

}  // namespace kelvarin::ui::watch
