// The process-wide agent follows the proxy and IPv4-only settings and nothing else.

#include "api/http/Http.h"
#include "settings/Settings.h"
#include "settings/SettingsHolder.h"

#include "ScriptedServer.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

using test::http_reply;
using test::RawRequest;
using test::ScriptedServer;

TEST(SharedAgent, IsRebuiltOnlyWhenProxyTextOrIpv4FlagChanges) {
  ScopedSettings settings;
  auto first = http_shared_agent();
  EXPECT_EQ(http_shared_agent(), first);

  update_settings([](Settings& s) { s.theme = s.theme == "dark" ? "light" : "dark"; });
  EXPECT_EQ(http_shared_agent(), first);

  update_settings([](Settings& s) { s.ipv4_only = !s.ipv4_only; });
  auto second = http_shared_agent();
  EXPECT_NE(second, first);
  EXPECT_EQ(second->config().ipv4_only, current_settings()->ipv4_only);

  // Compared byte for byte: white space alone is a change, though it still means "no proxy".
  update_settings([](Settings& s) { s.proxy = "  "; });
  auto third = http_shared_agent();
  EXPECT_NE(third, second);
  EXPECT_FALSE(third->config_error());
  EXPECT_EQ(http_shared_agent(), third);
}

TEST(SharedAgent, ChangedProxyAppliesFromTheNextRequest) {
  ScopedSettings settings;
  ScriptedServer proxy([](const RawRequest&) { return http_reply(200, "via proxy"); });
  ScriptedServer target([](const RawRequest&) { return http_reply(200, "direct"); });

  auto direct = http_get_text(target.origin() + "/");
  ASSERT_TRUE(direct.ok()) << direct.error().to_string();
  EXPECT_EQ(*direct, "direct");

  update_settings([&](Settings& s) { s.proxy = proxy.origin(); });
  auto proxied = http_get_text(target.origin() + "/");
  ASSERT_TRUE(proxied.ok()) << proxied.error().to_string();
  EXPECT_EQ(*proxied, "via proxy");
  EXPECT_EQ(proxy.requests().at(0).target, target.origin() + "/");

  update_settings([](Settings& s) { s.proxy = "http://user:secret@proxy host:1"; });
  auto refused = http_get_text(target.origin() + "/");
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().to_string().find("proxy setting"), std::string::npos);
  EXPECT_EQ(refused.error().to_string().find("secret"), std::string::npos);
  EXPECT_EQ(target.requests().size(), 1u);
}

}  // namespace
}  // namespace kelvarin
