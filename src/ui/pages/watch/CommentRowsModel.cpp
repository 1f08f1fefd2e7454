/*
 * Flattens comments and their open reply threads into one list of row maps that a list view can
 * draw from top to bottom. Each comment gives its own row, then its thread is looked up by comment
 * id: a loading or failed thread adds a single tail row, a loaded one adds its replies depth first
 * and then a tail if more is to come. The nesting comes from the parent indices worked out in the
 * comment rules, and key_of gives each row its identity in the model.
 */
#include "ui/pages/watch/CommentRowsModel.h"

#include "ui/kit/QtText.h"
#include "ui/kit/TextBounds.h"

#include <functional>

namespace kelvarin::ui::watch {

QVariantMap comment_map(const Comment& c) {
  QVariantMap m;
  m["id"] = qs(c.id);
  m["author"] = shown_line(c.author);
  m["text"] = qs(c.text);
  m["publishedText"] = qs(c.published_text);
  m["likeCount"] = qs(c.like_count_text);
  m["authorChannelId"] = qs(c.author_channel_id);
  m["avatar"] = qs(c.author_avatar);
  m["isCreator"] = c.is_creator;
  m["isVerified"] = c.is_verified;
  m["isPinned"] = c.is_pinned;
  m["isHearted"] = c.is_hearted;
  m["imageUrl"] = c.image ? qs(c.image->url) : QString();
  // Without a picture the ratio 1.0 still gives a 200 by 200 box, so a row must go by "imageUrl"
  // to know whether there is one.
  PictureBox box = attachment_box(c.image ? c.image->aspect_ratio : 1.0f);
  m["imageWidth"] = double(box.width);
  m["imageHeight"] = double(box.height);
  QVariantList emojis;
  for (const auto& e : c.emojis) emojis.append(QVariantMap{{"shortcut", qs(e.text)}, {"image", qs(e.url)}});
  m["emojis"] = emojis;
  return m;
}

QVariantList comment_thread_rows(const std::vector<Comment>& comments,
                                 const std::map<std::string, RepliesState>& threads) {
  QVariantList rows;
  for (const auto& c : comments) {
    QVariantMap row = comment_map(c);
    row["row"] = "comment";
    row["depth"] = 0;
    auto entry = threads.find(c.id);
    // Being in the map is what makes a thread open, whatever its status, so a loading or failed
    // thread counts as open too.
    row["repliesOpen"] = entry != threads.end();
    row["repliesText"] = c.replies_continuation ? qs(replies_button_text(c.reply_count_text)) : QString();
    rows.append(row);
    if (entry == threads.end()) continue;
    const RepliesState& e = entry->second;
    // A thread's last block (the final reply thread, or the row below it) ends the line that joins
    // its siblings; "guides" are the levels whose line passes through a row on its way down.
    QVariantMap tail{{"id", qs(c.id)}, {"depth", 1}, {"last", true}};
    if (e.status == RepliesState::Status::Loading) {
      tail["row"] = "spinner";
      rows.append(tail);
      continue;
    }
    if (e.status == RepliesState::Status::Failed) {
      tail["row"] = "error";
      tail["text"] = qs(e.error);
      rows.append(tail);
      continue;
    }
    auto parents = thread_replies_by_mention(e.replies);
    // Adds one reply and then, by recursion, everything below it, so a subtree stays in one run of
    // rows. It is a std::function because the lambda has to call itself by name. `guides` is taken
    // by value, so what one branch appends does not reach its siblings.
    std::function<void(size_t, int, bool, QVariantList)> add = [&](size_t n, int depth, bool last,
                                                                   QVariantList guides) {
      QVariantMap r = comment_map(e.replies[n]);
      r["row"] = "reply";
      r["depth"] = depth;
      // A parent always comes before its replies in the list, so the search can start at n + 1.
      auto children = reply_children(parents, n, n + 1, parents.size());
      r["hasChildren"] = !children.empty();
      r["last"] = last;
      r["guides"] = guides;
      rows.append(r);
      // A reply with a later sibling has its line run past its own descendants. For a first-level
      // reply that is not last, its child at depth 2 gets guides [1]; under a last one the child
      // gets none.
      if (!last) guides.append(depth);
      for (size_t k = 0; k < children.size(); ++k) add(children[k], depth + 1, k + 1 == children.size(), guides);
    };
    auto roots = reply_roots(parents, 0, parents.size());
    // A row below the replies takes over the thread's end, so the final root must not be marked
    // last then.
    const bool tail_below = e.continuation || e.request;
    for (size_t k = 0; k < roots.size(); ++k) add(roots[k], 1, k + 1 == roots.size() && !tail_below, {});
    if (e.continuation) {
      tail["row"] = "more";
      rows.append(tail);
    } else if (e.request) {
      tail["row"] = "spinner";
      rows.append(tail);
    }
  }
  return rows;
}

QString CommentRowsModel::key_of(const QVariantMap& row) {
  // The id alone would not be unique: a comment and its thread's tail share it, and only the kind
  // tells "comment:x" from "spinner:x".
  return row.value(QStringLiteral("row")).toString() + QLatin1Char(':') + row.value(QStringLiteral("id")).toString();
}

}  // namespace kelvarin::ui::watch
