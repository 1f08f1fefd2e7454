// The proxy setting and the environment's proxies, with raw servers on 127.0.0.1 acting as proxies.

#include "api/http/Http.h"
#include "api/http/ProxyConfig.h"

#include "ScriptedServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace kelvarin {
namespace {

using test::http_reply;
using test::RawRequest;
using test::ScriptedServer;

// Sets (or, with nullopt, removes) environment variables for a scope, restoring them afterwards. Every
// proxy variable starts removed so the machine's own settings cannot leak in.
class ScopedEnvironment {
 public:
  explicit ScopedEnvironment(const std::map<std::string, std::optional<std::string>>& values) {
    for (const char* name :
         {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
      set(name, std::nullopt);
    for (const auto& [name, value] : values) set(name, value);
  }
  ~ScopedEnvironment() {
    for (const auto& [name, value] : m_saved) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  void set(const std::string& name, const std::optional<std::string>& value) {
    if (!m_saved.count(name)) {
      const char* old = std::getenv(name.c_str());
      m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) ::setenv(name.c_str(), value->c_str(), 1);
    else ::unsetenv(name.c_str());
  }
  std::map<std::string, std::optional<std::string>> m_saved;
};

// A server that answers as a forward proxy would, saying which proxy it is.
ScriptedServer proxy_named(const std::string& name) {
  return ScriptedServer([name](const RawRequest&) { return http_reply(200, name); });
}

TEST(ProxySetting, ParsesTrimmedAddresses) {
  struct Case {
    std::string setting;
    std::string scheme;
    int port;
    std::string url;
  };
  const Case cases[] = {
      {"127.0.0.1:8080", "http", 8080, "http://127.0.0.1:8080/"},
      {"  http://proxy.lan:3128 \t\n", "http", 3128, "http://proxy.lan:3128/"},
      {"HTTP://proxy.lan", "http", 80, "http://proxy.lan:80/"},
      {"https://secure.proxy", "https", 443, "https://secure.proxy:443/"},
      {"socks5h://user:p%40ss@10.0.0.1", "socks5h", 1080, "socks5h://user:p%40ss@10.0.0.1:1080/"},
      {"socks4a://h:9050/", "socks4a", 9050, "socks4a://h:9050/"},
      {"[::1]:8118", "http", 8118, "http://[::1]:8118/"},
      {"\xC2\xA0socks5://h:1\xE2\x80\x83", "socks5", 1, "socks5://h:1/"},  // no-break and em spaces
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    auto parsed = parse_proxy_setting(c.setting);
    ASSERT_TRUE(parsed.ok()) << parsed.error().to_string();
    ASSERT_TRUE(parsed->has_value());
    EXPECT_EQ((*parsed)->scheme, c.scheme);
    EXPECT_EQ((*parsed)->port, c.port);
    EXPECT_EQ((*parsed)->url, c.url);
  }
  for (const char* blank : {"", "   ", "\t\r\n", "\xC2\xA0"}) {
    auto parsed = parse_proxy_setting(blank);
    ASSERT_TRUE(parsed.ok());
    EXPECT_FALSE(parsed->has_value());
  }
}

TEST(ProxySetting, ChildProgramsGetCredentialsOnlyThroughTheEnvironment) {
  // Regression: a proxy's user name and password went on yt-dlp's command line, which every user
  // of the computer can read.
  const struct Case {
    const char* setting;
    std::optional<std::string> argument;
    std::string environment;  // the value of every proxy variable, "" for none
  } cases[] = {
      {"", std::nullopt, ""},
      {" socks5://127.0.0.1:9050 ", " socks5://127.0.0.1:9050 ", ""},
      {"proxy.lan:3128", "proxy.lan:3128", ""},
      {" http://user:hunter2@proxy.lan:3128 ", std::nullopt, "http://user:hunter2@proxy.lan:3128/"},
      {"socks5h://user@proxy.lan", std::nullopt, "socks5h://user@proxy.lan:1080/"},
      {"ftp://user:hunter2@proxy.lan:21", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    const ChildProcessProxy p = child_process_proxy(c.setting);
    EXPECT_EQ(p.argument, c.argument);
    if (c.environment.empty()) {
      EXPECT_TRUE(p.environment.empty());
      continue;
    }
    std::vector<std::string> names;
    for (const auto& [name, value] : p.environment) {
      names.push_back(name);
      EXPECT_EQ(value, c.environment) << name;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"ALL_PROXY", "HTTPS_PROXY", "HTTP_PROXY", "all_proxy", "https_proxy",
                                               "http_proxy"}));
  }
}

TEST(ProxySetting, ThatDoesNotParseFailsEveryRequestWithoutShowingThePassword) {
  // Bug: a setting that did not parse was dropped silently and traffic went around the proxy.
  ScriptedServer target([](const RawRequest&) { return http_reply(200, "direct"); });
  const std::string settings[] = {
      "ftp://user:hunter2@proxy.lan:21",
      "http://user:hunter2@proxy.lan:99999",
      "http://user:hunter2@:8080",
      "user:hunter2@proxy lan:8080",
      "http://user:hunter2@proxy.lan:x1",
      "http://user:hunter2@proxy.lan:8080/path",
      " http://user:hunter2@proxy.lan:8080?x",
  };
  for (const auto& setting : settings) {
    SCOPED_TRACE(setting);
    auto parsed = parse_proxy_setting(setting);
    ASSERT_FALSE(parsed.ok());
    EXPECT_NE(parsed.error().to_string().find("proxy setting"), std::string::npos);
    EXPECT_EQ(parsed.error().to_string().find("hunter2"), std::string::npos);

    auto agent = HttpAgent::create({setting});
    ASSERT_TRUE(agent->config_error());
    auto got = agent->get_text(target.origin() + "/page");
    ASSERT_FALSE(got.ok());
    EXPECT_NE(got.error().to_string().find("proxy setting"), std::string::npos);
    EXPECT_EQ(got.error().to_string().find("hunter2"), std::string::npos);
  }
  EXPECT_TRUE(target.requests().empty());
}

TEST(ProxyEnvironment, UpperCaseHttpProxyIsHonoured) {
  ScriptedServer proxy = proxy_named("env");
  ScopedEnvironment env({{"HTTP_PROXY", proxy.origin()}});
  auto agent = HttpAgent::create({});
  auto got = agent->get_text("http://kelvarin.invalid/page?q=1");
  ASSERT_TRUE(got.ok()) << got.error().to_string();
  EXPECT_EQ(*got, "env");
  ASSERT_EQ(proxy.requests().size(), 1u);
  EXPECT_EQ(proxy.requests()[0].target, "http://kelvarin.invalid/page?q=1");
}

TEST(ProxyEnvironment, UnusableProxyIsReportedWithoutItsPassword) {
  ScopedEnvironment env({{"HTTP_PROXY", std::string("bogus://user:hunter2@127.0.0.1:1")}});
  auto got = HttpAgent::create({})->get_text("http://kelvarin.invalid/");
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().to_string().find("hunter2"), std::string::npos) << got.error().to_string();
  EXPECT_NE(got.error().to_string().find("bogus://127.0.0.1:1"), std::string::npos) << got.error().to_string();
}

TEST(ProxyEnvironment, AllProxyIsTheFallbackAndNoProxyHostsGoDirect) {
  ScriptedServer proxy = proxy_named("all");
  ScriptedServer target([](const RawRequest&) { return http_reply(200, "direct"); });
  {
    ScopedEnvironment env({{"all_proxy", proxy.origin()}});
    auto got = HttpAgent::create({})->get_text("http://kelvarin.invalid/");
    ASSERT_TRUE(got.ok()) << got.error().to_string();
    EXPECT_EQ(*got, "all");
  }
  {
    ScopedEnvironment env({{"HTTP_PROXY", proxy.origin()}, {"NO_PROXY", "localhost,127.0.0.1"}});
    auto got = HttpAgent::create({})->get_text(target.origin() + "/");
    ASSERT_TRUE(got.ok()) << got.error().to_string();
    EXPECT_EQ(*got, "direct");
  }
  EXPECT_EQ(proxy.requests().size(), 1u);
}

TEST(ProxySetting, ReplacesTheEnvironmentWhileABlankOneKeepsIt) {
  ScriptedServer env_proxy = proxy_named("env");
  ScriptedServer set_proxy = proxy_named("setting");
  ScopedEnvironment env({{"http_proxy", env_proxy.origin()}});

  // Credentials travel to the proxy, decoded from the address.
  const std::string setting = "  http://user:pa%3Ass@127.0.0.1:" + std::to_string(set_proxy.port()) + " ";
  auto got = HttpAgent::create({setting})->get_text("http://kelvarin.invalid/");
  ASSERT_TRUE(got.ok()) << got.error().to_string();
  EXPECT_EQ(*got, "setting");
  EXPECT_EQ(set_proxy.requests().at(0).header("Proxy-Authorization"), "Basic dXNlcjpwYTpzcw==");

  auto blank = HttpAgent::create({"   "})->get_text("http://kelvarin.invalid/");
  ASSERT_TRUE(blank.ok()) << blank.error().to_string();
  EXPECT_EQ(*blank, "env");
}

}  // namespace
}  // namespace kelvarin
