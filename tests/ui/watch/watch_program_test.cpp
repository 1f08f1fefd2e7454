// The real program's window against a fake web host on 127.0.0.1: a watch link, given at start-up
// or handed over later as a second start does, opens the watch page through the page factory, which
// loads the recorded watch-next answer (title, channel, chapters, related videos) and the recorded
// comments into the page's view.
#include "UiHarness.h"

#include "FakeServer.h"
#include "Fixtures.h"
#include "TempDir.h"
#include "core/Endpoints.h"
#include "settings/SettingsHolder.h"
#include "store/Store.h"
#include "ui/app/PageObject.h"
#include "ui/app/shell/AppShell.h"
#include "ui/app/startup/Startup.h"
#include "ui/pages/watch/WatchPage.h"
#include "ui/player/PlayerEntity.h"

#include <gtest/gtest.h>

#include <QQuickItem>

namespace kelvarin::ui {
namespace {

QQuickItem* find_in(QQuickItem* item, const QString& name) {
  if (!item) return nullptr;
  if (item->objectName() == name && item->isVisible()) return item;
  for (QQuickItem* child : item->childItems())
    if (QQuickItem* found = find_in(child, name)) return found;
  return nullptr;
}

class WatchProgram : public ::testing::Test {
 protected:
  WatchProgram() {
    // "next" answers both the video's details and its comments pages (a continuation in the body).
    std::string next = test::read_fixture("innertube/next/next-video-chapters-2024-11.json");
    std::string comments = test::read_fixture("innertube/comments/comments-top-pinned-2026-01.json");
    server.on("POST", "/youtubei/v1/next", [next, comments](const test::FakeRequest& r) {
      test::FakeResponse response{200, r.body.find("\"continuation\"") != std::string::npos ? comments : next};
      response.content_type = "application/json; charset=UTF-8";
      return response;
    });
  }
  ~WatchProgram() override {
    // The Player's stream loads (refused by the fake host) end before the window goes.
    if (auto* player = PlayerEntity::handle()) h.run_until([&] { return !player->loading(); });
    session.reset();
  }

  void start(std::string link) {
    InterfaceStart s;
    s.link = std::move(link);
    auto started = InterfaceSession::start(h.engine(), std::move(s), nullptr);
    ASSERT_TRUE(started.ok()) << (started.ok() ? "" : started.error().to_string());
    session = std::move(started).value();
    ASSERT_TRUE(h.run_until([&] { return session->window()->isExposed(); }));
    session->window()->resize(1400, 900);
  }
  watch::WatchPage* watch_page() {
    auto* shell = AppShell::instance();
    return shell ? qobject_cast<watch::WatchPage*>(page_object(shell->navigation().page())) : nullptr;
  }
  QQuickItem* item(const char* name) {
    h.process();
    session->window()->grabWindow();
    return find_in(session->window()->contentItem(), name);
  }

  test::FakeServer server;
  ScopedEndpoints hosts{endpoints_at(server.origin())};
  test::TempDir dir;
  ManualClock clock;
  std::unique_ptr<Store> store = std::move(Store::open(dir / "kelvarin.db", clock).value());
  ScopedStoreOverride store_scope{*store};
  SettingsHolder settings{default_settings()};
  ScopedSettingsHolder settings_scope{settings};
  test::UiHarness h;
  std::unique_ptr<InterfaceSession> session;
};

TEST_F(WatchProgram, AWatchLinkOpensThePageWithTheRecordedDetailsAndComments) {
  // Regression: a watch link at start-up made the shell redraw before its navigation existed.
  start("https://www.youtube.com/watch?v=ud9d5cMDP_0&t=30");
  ASSERT_TRUE(h.run_until([&] { return watch_page() != nullptr; }));
  watch::WatchPage* page = watch_page();
  EXPECT_EQ(page->video_id(), "ud9d5cMDP_0");
  ASSERT_TRUE(h.run_until([&] { return page->details_status() != watch::DetailsStatus::Loading; }));
  ASSERT_EQ(page->details_status(), watch::DetailsStatus::Loaded) << page->detailsError().toStdString();
  EXPECT_FALSE(page->details()->title.empty());
  EXPECT_FALSE(page->details()->related.empty());
  ASSERT_TRUE(h.run_until([&] { return item("w-title") != nullptr; }));
  EXPECT_EQ(item("w-title")->property("text").toString().toStdString(), page->details()->title);
  ASSERT_TRUE(h.run_until([&] { return page->comments_status() == watch::CommentsStatus::Loaded; }));
  EXPECT_FALSE(page->comments_page().comments.empty());
  session->window()->grabWindow().save(QString::fromStdString(test::UiHarness::screens_dir() + "/watch-program.png"));

  // A link handed over by a later start opens that video's page.
  session->activate("https://youtu.be/dQw4w9WgXcQ");
  ASSERT_TRUE(h.run_until([&] { return watch_page() && watch_page()->video_id() == "dQw4w9WgXcQ"; }));
  EXPECT_GE(server.requests_to("/youtubei/v1/next").size(), 3u);
}

}  // namespace
}  // namespace kelvarin::ui
