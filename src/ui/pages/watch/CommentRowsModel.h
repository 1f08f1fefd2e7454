#pragma once
// `CommentRowsModel`: the watch page's comment rows (comments, replies, a thread's spinner, error or
// "Show more replies", timed comments) as a list model, so the page's ListView makes delegates only
// for the rows near the view. Each row is the page's row map; the model keys a row by its kind and
// id and, when the page's rows change, keeps the rows that stay: only the run between the unchanged
// first and last rows is removed and inserted, and a kept row whose map changed is reported as
// changed. A next page appended, a thread opened or closed, a timed comment reached: the rows on
// screen keep their delegates.
//
// Roles: `rowData` (the row's map: "row" kind, "id", "depth", ...).
//
// Thread safety: UI thread only.

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QVariantList>
#include <QVariantMap>

#include <vector>

namespace kelvarin::ui::watch {

class CommentRowsModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the watch page")

 public:
  enum Role { RowDataRole = Qt::UserRole + 1 };

  explicit CommentRowsModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

  // Takes the page's rows (maps with at least "row" and "id").
  void update(const QVariantList& rows);
  // The key of a row map: its kind and its id.
  static QString key_of(const QVariantMap& row);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 private:
  struct Row {
    QString key;
    QVariantMap data;
  };
  std::vector<Row> m_rows;
};

}  // namespace kelvarin::ui::watch
