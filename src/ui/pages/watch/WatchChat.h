#pragma once
// The watch page's live chat: the shown messages as a list model (a batch changes only the rows it
// adds and drops), the notice over them ("Chat has ended", "Could not load chat, retrying…"), the
// Top / All choice, the collapsed panel and the input. The page starts it when its details name a
// live chat and tells it whether the page is shown: polling waits while it is not. Polls come one
// at a time, each after the delay the previous answer asked for; a poll of an older loop (another
// view, a new start) is dropped when it answers.
//
//   WatchChatPanel.qml:  model: page.chat.list;  onClicked: page.chat.selectView(true)
//
// Thread safety: UI thread only; the requests run on the worker.

#include "api/innertube/LiveChat.h"
#include "core/Executor.h"
#include "core/Result.h"
#include "ui/pages/watch/ChatMessageList.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kelvarin::ui {

class Scheduler;
class Toasts;

namespace watch {

class WatchChat final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the watch page's part")
  Q_PROPERTY(bool available READ available NOTIFY changed)
  // The shown messages: a batch changes only the rows it adds and drops.
  Q_PROPERTY(QObject* list READ list CONSTANT)
  Q_PROPERTY(QString notice READ notice NOTIFY changed)
  Q_PROPERTY(bool top READ top NOTIFY changed)
  Q_PROPERTY(bool hidden READ hidden NOTIFY changed)
  Q_PROPERTY(bool sending READ sending NOTIFY changed)
  Q_PROPERTY(QString placeholder READ placeholder NOTIFY changed)
  Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
  // Moves on each batch that arrived while the list was at its end: the view follows the end.
  Q_PROPERTY(int scrollRequests READ scrollRequests NOTIFY changed)

 public:
  struct Jobs {
    std::function<Result<LiveChatBatch>(std::string continuation)> poll;
    std::function<Status(std::string channel_id, std::string video_id, std::string text)> send;
    std::function<bool()> signed_in;
  };
  WatchChat(Jobs jobs, Executor& ui, Scheduler& scheduler, Toasts& toasts, QObject* parent = nullptr);

  // The video's chat: its two continuations (top messages, all messages); polling starts.
  void start(std::string channel_id, std::string video_id, std::pair<std::string, std::string> continuations);
  // The page is drawn or not.
  void set_shown(bool shown);
  // The sign-in may have changed: the input reads it again.
  void reread() { Q_EMIT changed(); }

  const std::vector<ChatMessage>& messages() const { return m_messages; }
  const std::optional<std::string>& notice_text() const { return m_notice; }
  uint64_t generation() const { return m_generation; }
  bool polling() const { return m_polling; }

  bool available() const { return m_continuations.has_value(); }
  QObject* list() { return &m_list; }
  QString notice() const;
  bool top() const { return m_top; }
  bool hidden() const { return m_hidden; }
  bool sending() const { return m_sending; }
  QString placeholder() const;
  bool signedIn() const;
  int scrollRequests() const { return m_scroll_requests; }

  Q_INVOKABLE void selectView(bool top);
  Q_INVOKABLE void toggleHidden();
  // Sends the text (trimmed); returns whether it went out, so the input is emptied.
  Q_INVOKABLE bool submitText(const QString& text);
  // The list's scroll state before a batch is merged (the view reports it as it scrolls).
  Q_INVOKABLE void setScroll(double max_distance, double distance);

 Q_SIGNALS:
  void changed();

 private:
  void poll();
  void run_poll(uint64_t generation, std::string continuation);
  void apply_batch(uint64_t generation, std::string continuation, Result<LiveChatBatch> result);
  void apply_send(Status status);

  Jobs m_jobs;
  Executor& m_ui;
  Scheduler& m_scheduler;
  Toasts& m_toasts;
  std::string m_channel_id, m_video_id;
  std::optional<std::pair<std::string, std::string>> m_continuations;
  bool m_shown = true;

  std::vector<ChatMessage> m_messages;
  ChatMessageList m_list;
  std::optional<std::string> m_notice;
  uint64_t m_generation = 0;
  bool m_top = true;
  bool m_hidden = false;
  bool m_sending = false;
  bool m_polling = false;
  // A poll that waits for the page to be shown again: its generation and continuation.
  std::optional<std::pair<uint64_t, std::string>> m_paused;
  double m_max = 0, m_distance = 0;
  int m_scroll_requests = 0;
};

}  // namespace watch
}  // namespace kelvarin::ui
