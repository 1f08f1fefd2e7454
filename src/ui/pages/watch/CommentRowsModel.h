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
// The rows themselves come from comment_thread_rows, which the watch page's and the Shorts page's
// comments share (WatchCommentRow.qml draws them).
//
// Thread safety: UI thread only.

#include "api/innertube/Comments.h"
#include "ui/pages/watch/CommentRules.h"

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QVariantList>
#include <QVariantMap>

#include <map>
#include <string>
#include <vector>

namespace kelvarin::ui::watch {

// One comment as its row shows it: "id", "author", "text", "publishedText", "likeCount",
// "authorChannelId", "avatar", the badges, the attached picture's address and box, "emojis".
QVariantMap comment_map(const Comment& comment);

// The rows of a comments list with its open reply threads: a "comment" row per comment (with
// "repliesOpen" and the replies button's "repliesText"), and under an open thread its "reply" rows
// nested by their mentions ("depth", "hasChildren", "last", the "guides" passing them), then the
// thread's tail: a "spinner" while a page is on its way, its "error", or "more" while it has a next
// page.
QVariantList comment_thread_rows(const std::vector<Comment>& comments,
                                 const std::map<std::string, RepliesState>& threads);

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
