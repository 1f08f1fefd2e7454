/*
 * Exposes chat messages to a Qt view and updates them with the fewest row changes it can find.
 * `set_messages` matches the end of the shown list with the start of the new one, then removes
 * rows at the front and appends at the back, or resets the model when nothing overlaps.
 */
#include "ui/pages/watch/ChatMessageList.h"

#include "ui/kit/QtText.h"
#include "ui/kit/TextBounds.h"

#include <algorithm>

namespace kelvarin::ui::watch {

void ChatMessageList::set_messages(const std::vector<ChatMessage>& messages) {
  const size_t before = m_messages.size();
  // How many of the oldest rows went: the smallest k for which the shown rows from k on begin the
  // new list. None fits (another chat, or everything replaced): the list starts over.
  size_t dropped = before;
  // Shown A B C D, new C D E: k = 0 is too long, k = 1 compares B with C and fails, k = 2 matches,
  // so two rows go and E is inserted at row 2.
  for (size_t k = 0; k < before; ++k) {
    const auto rest = static_cast<std::ptrdiff_t>(k);
    // The length is tested first because `std::equal` reads as many elements from `messages` as
    // the shown rest has.
    if (before - k <= messages.size() && std::equal(m_messages.begin() + rest, m_messages.end(), messages.begin())) {
      dropped = k;
      break;
    }
  }
  const size_t kept = before - dropped;
  // An empty new list also lands here, as no rest fits into it. A list that was empty before takes
  // the other branch and only inserts.
  if (kept == 0 && before > 0) {
    beginResetModel();
    m_messages = messages;
    endResetModel();
  } else {
    if (dropped > 0) {
      // Qt's row ranges include the last row, hence the - 1, and the vector may change only
      // between the begin and end calls.
      beginRemoveRows({}, 0, static_cast<int>(dropped) - 1);
      m_messages.erase(m_messages.begin(), m_messages.begin() + static_cast<std::ptrdiff_t>(dropped));
      endRemoveRows();
    }
    if (messages.size() > kept) {
      beginInsertRows({}, static_cast<int>(kept), static_cast<int>(messages.size()) - 1);
      m_messages.insert(m_messages.end(), messages.begin() + static_cast<std::ptrdiff_t>(kept), messages.end());
      endInsertRows();
    }
  }
  // Dropping two and adding two leaves the count unchanged, so no signal is sent.
  if (m_messages.size() != before) Q_EMIT countChanged();
}

int ChatMessageList::rowCount(const QModelIndex& parent) const {
  // A flat list: no message has child rows.
  return parent.isValid() ? 0 : static_cast<int>(m_messages.size());
}

QVariant ChatMessageList::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || static_cast<size_t>(index.row()) >= m_messages.size()) return {};
  const ChatMessage& m = m_messages[static_cast<size_t>(index.row())];
  switch (role) {
    case IdRole: return qs(m.id);
    case AuthorRole: return shown_line(m.author);
    // A missing photo or amount becomes an empty string, so the view gets a string either way.
    case PhotoRole: return m.author_photo ? qs(*m.author_photo) : QString();
    case MessageRole: return shown_line(m.message);
    case PaidRole: return m.paid_amount ? qs(*m.paid_amount) : QString();
    case VerifiedRole: return m.is_verified;
    case ChatRoleRole: return static_cast<int>(m.role);
    default: return {};
  }
}

QHash<int, QByteArray> ChatMessageList::roleNames() const {
  // QML reaches a role by these names, so a role added to `data()` needs an entry here too.
  return {{IdRole, "messageId"},    {AuthorRole, "author"},     {PhotoRole, "photo"},  {MessageRole, "message"},
          {PaidRole, "paidAmount"}, {VerifiedRole, "verified"}, {ChatRoleRole, "role"}};
}

}  // namespace kelvarin::ui::watch
