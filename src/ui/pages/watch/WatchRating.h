#pragma once
// The watch page's rating: the local rating of the video (1 liked, -1 disliked, 0 none, kept in the
// store and sent to the signed-in account), the like and dislike counts beside the buttons (the
// Return YouTube Dislike votes when that setting is on, else the page's like text, with the local
// rating counted in) and the ratio bar.
// The page makes it, starts the votes' load and hands it the like text of its details; the details
// view binds to it as page.rating.
//
//   WatchDetails.qml:  text: page.rating.likeLabel;  onTapped: page.rating.like()
//
// Account requests of one video go one at a time, whichever page asked (RatingSender): the chain
// outlives the page, so closing it loses nothing.
//
// Thread safety: UI thread only; the requests run on the worker.

#include "api/services/Dislikes.h"
#include "core/Result.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace kelvarin {
class Executor;
class SettingsHolder;
class Store;
}  // namespace kelvarin

namespace kelvarin::ui {

class Toasts;

namespace watch {

class WatchRating final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the watch page's part")
  Q_PROPERTY(int value READ value NOTIFY changed)
  Q_PROPERTY(QString likeLabel READ likeLabel NOTIFY changed)
  Q_PROPERTY(QString dislikeLabel READ dislikeLabel NOTIFY changed)
  Q_PROPERTY(double ratio READ ratio NOTIFY changed)
  Q_PROPERTY(bool hasRatio READ hasRatio NOTIFY changed)

 public:
  struct Jobs {
    std::function<Result<DislikeVotes>(std::string video_id)> votes;
    std::function<Status(std::string video_id, std::string endpoint)> rate;
    std::function<bool()> signed_in;
  };
  struct Parts {
    Store& store;
    SettingsHolder& settings;
    Executor& executor;
    Toasts& toasts;
  };
  WatchRating(std::string video_id, Parts parts, Jobs jobs, QObject* parent = nullptr);

  // Loads the votes when the setting asks for them.
  void start();
  // The like text of the page's details (used without votes).
  void set_like_text(std::optional<std::string> text);
  // The store or the settings changed: everything is read again.
  void reread() { Q_EMIT changed(); }

  const std::optional<DislikeVotes>& votes() const { return m_votes; }

  int value() const;
  QString likeLabel() const;
  QString dislikeLabel() const;
  double ratio() const;
  bool hasRatio() const;

  Q_INVOKABLE void like();
  Q_INVOKABLE void dislike();

 Q_SIGNALS:
  void changed();

 private:
  void rate(int8_t value);
  void apply_votes(Result<DislikeVotes> result);

  std::string m_video_id;
  Parts m_parts;
  Jobs m_jobs;
  // The rating the public counts already hold: the account's, which is the one stored when the page
  // opened while an account is signed in; none when signed out, as a rating kept on this computer
  // alone reaches no count.
  int8_t m_counted = 0;
  std::optional<DislikeVotes> m_votes;
  std::optional<std::string> m_like_text;
};

}  // namespace watch
}  // namespace kelvarin::ui
