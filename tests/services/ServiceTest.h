#pragma once
// Shared set-up of the community-service tests: a fake server on 127.0.0.1 that every remote host
// points at, and settings that persist nothing.

#include "DeadPort.h"
#include "FakeServer.h"
#include "core/Endpoints.h"
#include "settings/SettingsHolder.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace kelvarin::test {

class ServiceTest : public ::testing::Test {
 protected:
  FakeServer server;
  ScopedSettings settings;
  ScopedEndpoints hosts{endpoints_at(server.origin())};

  // The origin of a port on 127.0.0.1 where connecting is refused for the rest of the test.
  std::string dead_origin() { return m_dead.emplace_back().origin(); }

 private:
  std::deque<DeadPort> m_dead;
};

}  // namespace kelvarin::test
