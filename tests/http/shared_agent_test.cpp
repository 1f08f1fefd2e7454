// The process-wide agent follows the shared network (the proxy setting and the IPv4-only switch) and
// nothing else.

#include "api/http/Http.h"

#include "ScriptedServer.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

using test::http_reply;
using test::RawRequest;
using test::ScriptedServer;

TEST(SharedAgent, IsRebuiltOnlyWhenProxyTextOrIpv4FlagChanges) {
  ScopedHttpNetwork network(HttpNetwork{"", true});
  auto first = http_shared_agent();
  EXPECT_EQ(http_shared_agent(), first);

  set_shared_http_network(HttpNetwork{"", true});
  EXPECT_EQ(http_shared_agent(), first) << "the same values keep the agent";

  set_shared_http_network(HttpNetwork{"", false});
  auto second = http_shared_agent();
  EXPECT_NE(second, first);
  EXPECT_FALSE(second->config().ipv4_only);

  // Compared byte for byte: white space alone is a change, though it still means "no proxy".
  set_shared_http_network(HttpNetwork{"  ", false});
  auto third = http_shared_agent();
  EXPECT_NE(third, second);
  EXPECT_FALSE(third->config_error());
  EXPECT_EQ(http_shared_agent(), third);
}

TEST(SharedAgent, ChangedProxyAppliesFromTheNextRequest) {
  ScopedHttpNetwork network(HttpNetwork{});
  ScriptedServer proxy([](const RawRequest&) { return http_reply(200, "via proxy"); });
  ScriptedServer target([](const RawRequest&) { return http_reply(200, "direct"); });

  auto direct = http_get_text(target.origin() + "/");
  ASSERT_TRUE(direct.ok()) << direct.error().to_string();
  EXPECT_EQ(*direct, "direct");

  set_shared_http_network(HttpNetwork{proxy.origin(), true});
  auto proxied = http_get_text(target.origin() + "/");
  ASSERT_TRUE(proxied.ok()) << proxied.error().to_string();
  EXPECT_EQ(*proxied, "via proxy");
  EXPECT_EQ(proxy.requests().at(0).target, target.origin() + "/");

  set_shared_http_network(HttpNetwork{"http://user:secret@proxy host:1", true});
  auto refused = http_get_text(target.origin() + "/");
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().to_string().find("proxy setting"), std::string::npos);
  EXPECT_EQ(refused.error().to_string().find("secret"), std::string::npos);
  EXPECT_EQ(target.requests().size(), 1u);
}

TEST(SharedAgent, AScopeSetsTheNetworkAndPutsThePreviousBack) {
  const HttpNetwork before = shared_http_network();
  {
    ScopedHttpNetwork network(HttpNetwork{"http://127.0.0.1:9", false});
    EXPECT_EQ(http_shared_agent()->config().proxy, "http://127.0.0.1:9");
    EXPECT_FALSE(http_shared_agent()->config().ipv4_only);
  }
  EXPECT_EQ(shared_http_network(), before);
  EXPECT_EQ(http_shared_agent()->config().proxy, before.proxy);
}

}  // namespace
}  // namespace kelvarin
