/*
 * Answers Qt network requests with replies whose body is fetched whole on a worker thread and then
 * served from memory. createRequest hands back a reply at once and picks its course: a refused
 * request fails from the event loop, an accepted one runs http_get_bytes and returns to the UI
 * thread. There the reply stores the body or the error and emits the signals its reader waits for.
 * A failure's status is recovered from the error text by http_status_of_error.
 */
#include "ui/kit/UiHttp.h"

#include "api/http/Http.h"
#include "core/Url.h"
#include "core/Worker.h"
#include "ui/kit/QtExecutor.h"
#include "ui/kit/Worker.h"

#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

namespace kelvarin::ui {

namespace {

class UiHttpReply final : public QNetworkReply {
 public:
  UiHttpReply(QNetworkAccessManager::Operation op, const QNetworkRequest& request, QObject* parent)
      : QNetworkReply(parent) {
    setRequest(request);
    setUrl(request.url());
    setOperation(op);
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  }

  // The zero timer puts the failure off until the event loop runs, so the caller already holds the
  // reply and can connect to its signals.
  void fail_now(NetworkError code, const QString& message) {
    QPointer<UiHttpReply> self(this);
    QTimer::singleShot(0, this, [self, code, message] {
      if (self) self->finish_with_error(0, code, message);
    });
  }

  void start_get() {
    const std::string url = this->url().toString(QUrl::FullyEncoded).toStdString();
    // This owner lives until the process exits, so run_on_worker does not drop the result; the
    // QPointer, checked on the UI thread, tells whether the reply still exists.
    static const Lifetime always;
    QPointer<UiHttpReply> self(this);
    run_on_worker(
        thread_worker(), QtExecutor::ui(), always.weak(), [url] { return http_get_bytes(url); },
        [self](Result<std::string> result) {
          if (!self) return;
          if (result.ok()) {
            self->m_body = QByteArray::fromStdString(*result);
            // The result carries only the bytes, so a success is reported as 200.
            self->setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 200);
            self->setHeader(QNetworkRequest::ContentLengthHeader, self->m_body.size());
            Q_EMIT self->metaDataChanged();
            Q_EMIT self->readyRead();
            self->setFinished(true);
            Q_EMIT self->finished();
          } else {
            const std::string text = result.error().to_string();
            const int status = http_status_of_error(text);
            // Exact statuses are tested before the ranges: 410 falls to UnknownContentError, 503
            // to InternalServerError, and 0, no status found, to UnknownNetworkError.
            const NetworkError code = status == 404   ? ContentNotFoundError
                                      : status == 401 ? AuthenticationRequiredError
                                      : status == 403 ? ContentAccessDenied
                                      : status >= 500 ? InternalServerError
                                      : status >= 400 ? UnknownContentError
                                                      : UnknownNetworkError;
            self->finish_with_error(status, code, QString::fromStdString(text));
          }
        },
        [self](const Error& fault) {
          if (self) self->finish_with_error(0, UnknownNetworkError, QString::fromStdString(fault.to_string()));
        });
  }

  void abort() override {
    if (isFinished()) return;
    finish_with_error(0, OperationCanceledError, QStringLiteral("cancelled"));
  }
  // With 10 bytes stored and 4 read, 6 remain, plus whatever the base class holds.
  qint64 bytesAvailable() const override { return m_body.size() - m_read + QNetworkReply::bytesAvailable(); }
  bool isSequential() const override { return true; }

 protected:
  qint64 readData(char* data, qint64 max) override {
    const qint64 n = std::min<qint64>(max, m_body.size() - m_read);
    // Before the finish, 0 means no data yet; after it, -1 tells the reader that the body has
    // ended.
    if (n <= 0) return isFinished() ? -1 : 0;
    std::memcpy(data, m_body.constData() + m_read, static_cast<size_t>(n));
    m_read += n;
    return n;
  }

 private:
  void finish_with_error(int status, NetworkError code, const QString& message) {
    // abort() may have finished the reply while the worker ran; a late error is then ignored.
    if (isFinished()) return;
    if (status > 0) setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status);
    setError(code, message);
    Q_EMIT errorOccurred(code);
    setFinished(true);
    Q_EMIT finished();
  }

  QByteArray m_body;
  qint64 m_read = 0;
};

}  // namespace

int http_status_of_error(std::string_view text) {
  // The HTTP layer names a failing status as "HTTP {status} for {url}" or "HTTP {status}: ...",
  // possibly under added context.
  for (size_t at = text.find("HTTP "); at != std::string_view::npos; at = text.find("HTTP ", at + 1)) {
    int status = 0, digits = 0;
    for (size_t i = at + 5; i < text.size() && digits < 3 && text[i] >= '0' && text[i] <= '9'; ++i, ++digits)
      status = status * 10 + (text[i] - '0');
    // In "HTTP 404 for x" the digits take offsets 5 to 7 and a space follows, giving 404; "HTTP
    // 4041" is passed over and the search goes on. Three digits read mean that at + 8 is at most
    // the size, so the index stays in range.
    if (digits == 3 && (at + 8 == text.size() || text[at + 8] == ' ' || text[at + 8] == ':')) return status;
  }
  return 0;
}

QNetworkReply* UiNetworkAccessManager::createRequest(Operation op, const QNetworkRequest& request, QIODevice*) {
  auto* reply = new UiHttpReply(op, request, this);
  const QByteArray url = request.url().toString(QUrl::FullyEncoded).toUtf8();
  if (op != GetOperation) {
    reply->fail_now(QNetworkReply::ProtocolInvalidOperationError,
                    QStringLiteral("only GET requests are made for the interface"));
  } else if (http_scheme_length(std::string_view(url.constData(), static_cast<size_t>(url.size()))) == 0) {
    reply->fail_now(QNetworkReply::ProtocolUnknownError, QStringLiteral("only web addresses are fetched"));
  } else {
    reply->start_get();
  }
  return reply;
}

UiNetworkFactory& UiNetworkFactory::shared() {
  static UiNetworkFactory* factory = new UiNetworkFactory();
  return *factory;
}

}  // namespace kelvarin::ui
