// The toolkit's own requests go through the program's HTTP layer: GET only, with the real status.
#include "FakeServer.h"
#include "UiHarness.h"

#include "ui/kit/UiHttp.h"

#include <gtest/gtest.h>

#include <QNetworkReply>
#include <QNetworkRequest>

namespace kelvarin::ui {
namespace {

// The tests that need a server fetch from a FakeServer through the QML engine, either with its
// network access manager or with a script's XMLHttpRequest. Requests are asynchronous, so
// run_until keeps the harness going until they finish. Checks then cover both ends: the reply's
// error, status and body, and the requests the server recorded. SetUp registers its paths for GET
// before each test, and url() puts the server's origin before a path.
struct Net : testing::Test {
  void SetUp() override {
    server.on("GET", "/data.json", test::FakeResponse{200, R"({"ok":true})"});
    server.on("GET", "/missing", test::FakeResponse{404, "gone", "text/plain"});
  }
  QUrl url(const char* path) { return QUrl(QString::fromStdString(server.origin() + path)); }
  test::FakeServer server;
};

// 0 means that the text carries no status. The number must end after three digits: "HTTP 4040"
// gives 0, not the 404 it begins with.
TEST(UiHttp, StatusOfErrorTexts) {
  EXPECT_EQ(http_status_of_error("HTTP 404 for https://x/y"), 404);
  EXPECT_EQ(http_status_of_error("GET u: HTTP 503 for u"), 503);
  EXPECT_EQ(http_status_of_error("HTTP 400: bad"), 400);
  EXPECT_EQ(http_status_of_error("GET u: could not connect"), 0);
  EXPECT_EQ(http_status_of_error("HTTP 4040 for u"), 0);
}

TEST_F(Net, GetGoesThroughTheHttpLayer) {
  test::UiHarness h;
  QNetworkAccessManager* nam = h.engine().networkAccessManager();
  // A stock Qt manager could fetch this body too, so the type is checked first.
  ASSERT_TRUE(dynamic_cast<UiNetworkAccessManager*>(nam));
  QNetworkReply* reply = nam->get(QNetworkRequest(url("/data.json")));
  ASSERT_TRUE(h.run_until([&] { return reply->isFinished(); }));
  EXPECT_EQ(reply->error(), QNetworkReply::NoError);
  EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
  EXPECT_EQ(reply->readAll(), QByteArray(R"({"ok":true})"));
  // ASSERT rather than EXPECT, because the next line indexes the first recorded request.
  ASSERT_EQ(server.requests_to("/data.json").size(), 1u);
  EXPECT_NE(server.requests_to("/data.json")[0].header("User-Agent").find("Mozilla/5.0"), std::string::npos);
  delete reply;
}

// The adapter turned every method into a GET and answered 200 even for a failing status.
TEST_F(Net, OtherMethodsFailAndFailingStatusesAreReported) {
  test::UiHarness h;
  QNetworkAccessManager* nam = h.engine().networkAccessManager();
  QNetworkReply* missing = nam->get(QNetworkRequest(url("/missing")));
  QNetworkReply* post = nam->post(QNetworkRequest(url("/data.json")), QByteArray("{\"a\":1}"));
  QNetworkReply* put = nam->put(QNetworkRequest(url("/data.json")), QByteArray("x"));
  // This is a GET, so its scheme alone must make it fail; a stock Qt manager reads local files.
  QNetworkReply* file = nam->get(QNetworkRequest(QUrl(QStringLiteral("file:///etc/hostname"))));
  ASSERT_TRUE(h.run_until([&] {
    return missing->isFinished() && post->isFinished() && put->isFinished() && file->isFinished();
  }));
  EXPECT_EQ(missing->error(), QNetworkReply::ContentNotFoundError);
  EXPECT_EQ(missing->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
  EXPECT_NE(post->error(), QNetworkReply::NoError);
  EXPECT_NE(put->error(), QNetworkReply::NoError);
  EXPECT_NE(file->error(), QNetworkReply::NoError);
  // POST and PUT went to a path that answers GET with 200, so one sent as a GET would be recorded
  // here.
  EXPECT_TRUE(server.requests_to("/data.json").empty());
  for (auto* r : {missing, post, put, file}) delete r;
}

TEST_F(Net, QmlXmlHttpRequestUsesIt) {
  test::UiHarness h;
  // The address is passed along with the source because Component.onCompleted already sends the
  // request.
  QQuickItem* root = h.load_qml(QStringLiteral(R"(
import QtQuick
Item {
    property string address
    property int status: -1
    property string body
    Component.onCompleted: {
        var x = new XMLHttpRequest()
        x.onreadystatechange = function() {
            if (x.readyState === XMLHttpRequest.DONE) { body = x.responseText; status = x.status }
        }
        x.open("GET", address)
        x.send()
    }
})"),
                                {{QStringLiteral("address"), url("/data.json").toString()}});
  ASSERT_TRUE(root);
  // XMLHttpRequest reports status 0 on a network failure, so -1 can only mean "not done". The
  // script sets body before status, so both are ready when the wait ends.
  ASSERT_TRUE(h.run_until([&] { return root->property("status").toInt() != -1; }));
  EXPECT_EQ(root->property("status").toInt(), 200);
  EXPECT_EQ(root->property("body").toString(), QStringLiteral(R"({"ok":true})"));
}

}  // namespace
}  // namespace kelvarin::ui
