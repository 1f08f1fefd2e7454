#pragma once
// The network route of the toolkit's own requests (QML XMLHttpRequest, remote QML or images that a
// view loads by address): every engine's network access goes through the program's HTTP layer, so it
// gets the same agent, proxy, IPv4 choice, user agent and time-outs as everything else. Only GET of
// http and https addresses is performed, on a worker thread; any other method or scheme fails with
// an error and sends nothing. A failing status comes back as that status (HttpStatusCodeAttribute)
// with an error, never as a success.

#include <QNetworkAccessManager>
#include <QQmlNetworkAccessManagerFactory>

namespace kelvarin::ui {

class UiNetworkAccessManager final : public QNetworkAccessManager {
 public:
  explicit UiNetworkAccessManager(QObject* parent = nullptr) : QNetworkAccessManager(parent) {}

 protected:
  QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* outgoing) override;
};

class UiNetworkFactory final : public QQmlNetworkAccessManagerFactory {
 public:
  QNetworkAccessManager* create(QObject* parent) override { return new UiNetworkAccessManager(parent); }
  // The process's factory, handed to every engine (never destroyed).
  static UiNetworkFactory& shared();
};

// The status an HTTP-layer error names ("HTTP 404 for ..." gives 404), or 0.
int http_status_of_error(std::string_view error_text);

}  // namespace kelvarin::ui
