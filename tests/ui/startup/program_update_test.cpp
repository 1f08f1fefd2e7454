// The program's start-up update check in its real window against a fake GitHub on 127.0.0.1 (on
// the harness's virtual time): six seconds after the start the release list is asked, the newer release opens the
// update dialog, and "Skip this version" records it so the next start's check opens nothing.
#include "ui/app/ShellActions.h"
#include "ui/dialogs/UpdateDialog.h"
#include "ui/dialogs/UpdateFlow.h"
#include "ui/shell/AppShell.h"
#include "ui/startup/Startup.h"

#include "ProgramWorld.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QQuickItem>
#include <QTest>

namespace kelvarin::ui {
namespace {

using namespace std::chrono_literals;

class ProgramUpdate : public ::testing::Test, public test::ProgramWorld {
 protected:
  ProgramUpdate() {
    nlohmann::json list = nlohmann::json::array();
    list.push_back({{"tag_name", "v0.8.0"},
                    {"name", "Kelvarin v0.8.0"},
                    {"body", "## What's new\n\n- Downloads"},
                    {"html_url", server.origin() + "/kelvarin-app/kelvarin/releases/tag/v0.8.0"},
                    {"assets", nlohmann::json::array()}});
    server.on("GET", "/repos/kelvarin-app/kelvarin/releases", test::FakeResponse{200, list.dump()});
    server.fallback([](const test::FakeRequest&) { return test::FakeResponse{404, "{}"}; });
  }

  std::unique_ptr<InterfaceSession> open() {
    auto session = ProgramWorld::open();
    if (!session) return nullptr;
    session->window()->resize(1280, 800);
    opened = session.get();
    return session;
  }
  size_t checks() { return server.requests_to("/repos/kelvarin-app/kelvarin/releases").size(); }
  DialogKind dialog() { return opened->context().part<ui::AppShell>().dialogs().kind(); }
  InterfaceSession* opened = nullptr;  // the session open() made last
};

TEST_F(ProgramUpdate, TheStartupCheckOffersTheNewReleaseAndSkipIsRemembered) {
  {
    auto session = open();
    ASSERT_TRUE(session);
    h.advance(5900ms);
    h.run_until([] { return false; }, 200ms);
    EXPECT_EQ(checks(), 0u) << "not before six seconds";
    h.advance(100ms);
    ASSERT_TRUE(h.run_until([&] { return dialog() == DialogKind::Update; }));
    EXPECT_EQ(checks(), 1u);
    EXPECT_EQ(server.requests_to("/repos/kelvarin-app/kelvarin/releases")[0].query, "per_page=15");
    QQuickItem* skip = test::find_drawn(h, *session->window(), "upd-skip", test::Find::Visible);
    ASSERT_TRUE(skip);
    test::save_screenshot(*session->window(), "program-update-dialog");
    QTest::mouseClick(session->window(), Qt::LeftButton, {},
                      skip->mapToScene({skip->width() / 2, skip->height() / 2}).toPoint());
    h.process();
    EXPECT_EQ(dialog(), DialogKind::None);
    EXPECT_EQ(store->kv_get("update_skip"), "v0.8.0");
  }
  // The next start asks again, shows the release as available, and opens nothing.
  auto session = open();
  ASSERT_TRUE(session);
  h.advance(6s);
  ASSERT_TRUE(h.run_until([&] { return checks() == 2; }));
  UpdateStatus& status = session->context().part<ui::UpdateFlow>().status();
  ASSERT_TRUE(h.run_until([&] { return std::holds_alternative<UpdateAvailable>(status.state()); }));
  h.run_until([] { return false; }, 300ms);
  EXPECT_EQ(dialog(), DialogKind::None);
}

}  // namespace
}  // namespace kelvarin::ui
