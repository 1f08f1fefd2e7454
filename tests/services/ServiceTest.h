#pragma once
// Shared set-up of the community-service tests: a fake server on 127.0.0.1 that every remote host
// points at, and settings that persist nothing.

#include "FakeServer.h"
#include "core/Endpoints.h"
#include "settings/SettingsHolder.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvarin::test {

class ServiceTest : public ::testing::Test {
 protected:
  FakeServer server;
  ScopedSettings settings;
  ScopedEndpoints hosts{endpoints_at(server.origin())};

  // The origin of a port nothing listens on (a server that was started and stopped again).
  static std::string dead_origin() {
    FakeServer gone;
    return gone.origin();
  }
};

}  // namespace kelvarin::test
