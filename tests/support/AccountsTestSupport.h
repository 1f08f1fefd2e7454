#pragma once
// The surroundings of every accounts test: a real store in a fresh folder, default settings, every
// remote host pointed at one FakeServer, a ManualClock, and the process-wide sign-in state
// forgotten before and after the test.

#include "api/accounts/AccountsContext.h"
#include "api/accounts/AvatarCache.h"
#include "api/accounts/TokenStore.h"
#include "api/accounts/TvFeeds.h"
#include "api/web/WatchReport.h"
#include "api/web/WebSession.h"
#include "core/Clock.h"
#include "core/Endpoints.h"
#include "platform/Platform.h"
#include "settings/SettingsHolder.h"
#include "store/Store.h"

#include "FakeServer.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <concepts>
#include <memory>
#include <optional>
#include <string>

namespace kelvarin::test {

inline void reset_accounts_state() {
  auth::reset_auth_tokens_for_tests();
  web::reset_web_session_for_tests();
  web::reset_signature_timestamp_for_tests();
  auth::reset_avatar_cache_for_tests();
  auth::reset_history_tokens_for_tests();
}

class AccountsTest : public ::testing::Test {
 protected:
  TempDir dir;
  ManualClock clock{1'700'000'000};
  FakeServer server;
  std::unique_ptr<Store> db;
  std::optional<ScopedSettings> settings_scope;
  std::optional<ScopedEndpoints> hosts;
  std::optional<auth::ScopedAccountsContext> context;

  void SetUp() override {
    auto opened = Store::open(dir / "kelvarin.db", clock);
    ASSERT_TRUE(opened.ok()) << opened.error().to_string();
    db = std::move(opened).value();
    settings_scope.emplace();
    hosts.emplace(endpoints_at(server.origin()));
    context.emplace(clock, dir.path(), *db, settings_scope->holder());
    reset_accounts_state();
  }

  void TearDown() override {
    reset_accounts_state();
    context.reset();
    hosts.reset();
    settings_scope.reset();
    db.reset();
  }

  // Replaces the settings for the rest of the test. A template, so that only the tests that pass a
  // record need its fields (settings/Settings.h).
  template <std::same_as<Settings> Record>
  void use_settings(Record s) {
    context.reset();
    settings_scope.reset();
    settings_scope.emplace(std::move(s));
    context.emplace(clock, dir.path(), *db, settings_scope->holder());
  }

  // The raw text of a key/value row as kv_get returns it.
  std::optional<std::string> row(const std::string& key) { return db->kv_get(key); }

  static FakeResponse json(const nlohmann::ordered_json& body, int status = 200) {
    FakeResponse r;
    r.status = status;
    r.body = body.dump();
    return r;
  }
  static FakeResponse text(std::string body, int status = 200, std::string type = "text/plain") {
    FakeResponse r;
    r.status = status;
    r.body = std::move(body);
    r.content_type = std::move(type);
    return r;
  }

  // A request body parsed as an ordered value (member order visible).
  static nlohmann::ordered_json body_of(const FakeRequest& request) {
    return nlohmann::ordered_json::parse(request.body, nullptr, false);
  }

  // Signs the device account in directly, as a finished sign-in would.
  uint64_t sign_in_device(std::string access = "at-1", std::string refresh = "rt-1", int64_t expires_in = 3600) {
    auth::Stored s;
    s.access_token = std::move(access);
    s.refresh_token = std::move(refresh);
    s.expires_at = clock.unix_seconds() + expires_in;
    return auth::install_auth_tokens(std::move(s));
  }

  // A browser session with the usual cookies.
  static web::CookieMap session_cookies() {
    return {{"LOGIN_INFO", "AFmmF2swRQ:QW"},
            {"SAPISID", "sapisid-value/A"},
            {"SID", "sid-value"},
            {"__Secure-3PAPISID", "three-p-value"}};
  }
  void connect_web(web::CookieMap cookies = session_cookies(), std::string label = "Test Account") {
    web::install_web_session(web::Session{std::move(cookies), std::move(label)});
  }
};

}  // namespace kelvarin::test
