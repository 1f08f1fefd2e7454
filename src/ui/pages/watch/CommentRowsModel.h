#pragma once
// `CommentRowsModel`: the watch page's comment rows (comments, replies, a thread's spinner, error or
// "Show more replies", timed comments) as a list model, so the page's ListView makes delegates only
// for the rows near the view. Each row is the page's row map, keyed by its kind and id, and kept
// when the rows change around it (RowMapsModel): a next page appended, a thread opened or closed, a
// timed comment reached: the rows on screen keep their delegates.
//
// Roles: `rowData` (the row's map: "row" kind, "id", "depth", ...).
//
// The rows themselves come from comment_thread_rows, which the watch page's and the Shorts page's
// comments share (WatchCommentRow.qml draws them).
//
// Thread safety: UI thread only.

#include "api/innertube/Comments.h"
#include "ui/kit/RowMapsModel.h"
#include "ui/pages/watch/CommentRules.h"

#include <QtQml/qqmlregistration.h>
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

class CommentRowsModel : public RowMapsModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the watch page")

 public:
  explicit CommentRowsModel(QObject* parent = nullptr) : RowMapsModel(&key_of, parent) {}

  // The key of a row map: its kind and its id.
  static QString key_of(const QVariantMap& row);
};

}  // namespace kelvarin::ui::watch
