/*
 * Keeps the list model's rows in step with the page's by reporting the smallest contiguous change.
 * A diff trims the equal rows at both ends, and what remains becomes one removal or insertion plus
 * a redraw of the rows that keep their place. Appending skips the diff. Both ways raise the
 * revision, by which the page object tells whether a draw moved the list.
 */
#include "ui/pages/library/LibraryRows.h"

#include "ui/cards/CardItem.h"
#include "ui/kit/KeyedDiff.h"

#include <QVariantList>

namespace kelvarin::ui::library {

// Rows A B C D replaced by A X D share one row at each end, which gives first 1, removed 2,
// inserted 1.
RowsDiff diff_rows(const std::vector<LibraryRow>& before, const std::vector<LibraryRow>& after) {
  const SameEnds ends =
      same_ends(before.size(), after.size(), [&](size_t i, size_t j) { return before[i] == after[j]; });
  return {ends.head, before.size() - ends.head - ends.tail, after.size() - ends.head - ends.tail};
}

void LibraryRows::set_rows(std::vector<LibraryRow> rows) {
  const RowsDiff d = diff_rows(m_rows, rows);
  if (d.removed == 0 && d.inserted == 0) return;
  ++m_revision;
  // In that example one row is redrawn in place (row 1) and the surplus behind it, row 2, is
  // removed.
  const size_t same = std::min(d.removed, d.inserted);
  const int first = static_cast<int>(d.first);
  if (d.removed > d.inserted) {
    const int from = first + static_cast<int>(same);
    // Qt needs the begin call before the rows change and the end call after, with an inclusive
    // last row, hence the - 1.
    beginRemoveRows({}, from, from + static_cast<int>(d.removed - same) - 1);
    m_rows = std::move(rows);
    endRemoveRows();
  } else if (d.inserted > d.removed) {
    const int from = first + static_cast<int>(same);
    beginInsertRows({}, from, from + static_cast<int>(d.inserted - same) - 1);
    m_rows = std::move(rows);
    endInsertRows();
  } else {
    m_rows = std::move(rows);
  }
  // Sent after the swap, so that views asking for these rows read the new content. With equal
  // counts this is the only row signal.
  if (same > 0) Q_EMIT dataChanged(index(first), index(first + static_cast<int>(same) - 1));
  if (d.removed != d.inserted) Q_EMIT countChanged();
}

void LibraryRows::append_rows(std::span<const LibraryRow> rows) {
  if (rows.empty()) return;
  ++m_revision;
  const int from = count();
  beginInsertRows({}, from, from + static_cast<int>(rows.size()) - 1);
  m_rows.insert(m_rows.end(), rows.begin(), rows.end());
  endInsertRows();
  Q_EMIT countChanged();
}

// A flat list: a valid parent is a row, and rows have no children.
int LibraryRows::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant LibraryRows::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= count()) return {};
  const LibraryRow& row = m_rows[static_cast<size_t>(index.row())];
  switch (role) {
    case KindRole: return row.kind;
    case KeyRole: return QString::fromStdString(row.key);
    case TextRole: return QString::fromStdString(row.text);
    // A row without cards yields a default CardItem, so the role has the same type for every row.
    case ItemRole: return QVariant::fromValue(row.items.empty() ? CardItem() : CardItem(row.items.front()));
    case ItemsRole: {
      QVariantList items;
      items.reserve(static_cast<qsizetype>(row.items.size()));
      for (const Item& item : row.items) items.push_back(QVariant::fromValue(CardItem(item)));
      return items;
    }
    case NumberRole: return static_cast<qint64>(row.number);
    case FlagRole: return row.flag;
    default: return {};
  }
}

QHash<int, QByteArray> LibraryRows::roleNames() const {
  // Delegates bind to these names, so a new role needs an entry here as well as a case in data().
  return {{KindRole, "kind"},   {KeyRole, "key"},       {TextRole, "text"}, {ItemRole, "item"},
          {ItemsRole, "items"}, {NumberRole, "number"}, {FlagRole, "flag"}};
}

}  // namespace kelvarin::ui::library
