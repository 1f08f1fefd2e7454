#pragma once
// The program's interface session in a test: the real services over a temporary data folder on a
// manual clock, and every remote host at a fake server on 127.0.0.1 that knows nothing until the test
// teaches it, so the start page's loads fail at once instead of outliving the test on the network.
// A fixture derives from it (`struct MyTest : ::testing::Test, test::ProgramWorld`).
#include "FakeServer.h"
#include "TempDir.h"
#include "UiHarness.h"
#include "app/AppServices.h"
#include "core/Clock.h"
#include "core/Endpoints.h"
#include "store/Store.h"
#include "ui/startup/Startup.h"

#include <gtest/gtest.h>

#include <QQuickWindow>

#include <memory>
#include <utility>

namespace kelvarin::test {

struct ProgramWorld {
  // Starts the session over the services and waits until its window is shown; none, with a failed
  // expectation, when it does not start.
  std::unique_ptr<ui::InterfaceSession> open(ui::InterfaceStart start = {}) {
    auto session = ui::InterfaceSession::start(h.engine(), h.kit(), *services, std::move(start), nullptr);
    EXPECT_TRUE(session.ok()) << (session.ok() ? "" : session.error().to_string());
    if (!session) return nullptr;
    EXPECT_TRUE(h.run_until([&] { return (*session)->window()->isExposed(); }));
    return std::move(session).value();
  }

  FakeServer server;
  ScopedEndpoints hosts{endpoints_at(server.origin())};
  TempDir dir;
  ManualClock clock;
  std::unique_ptr<app::AppServices> services = start_app_services(dir.path(), clock);
  Store* store = &services->store();
  UiHarness h;
};

}  // namespace kelvarin::test
