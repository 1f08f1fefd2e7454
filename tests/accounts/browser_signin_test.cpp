// Browser sign-in: finding the browser, its command line, the DevTools pipe framing against real
// child processes, the sign-in's endings with stand-in browsers, and the whole sign-in with a real
// Chromium over its pipe against a local page that sets the cookies.
#include "AccountsTestSupport.h"

#include "api/web/BrowserSignIn.h"
#include "settings/Settings.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace kelvarin::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(FindBrowser, WindowsCandidatesInOrder) {
  TempDir base;
  std::map<std::string, std::string> env{{"ProgramFiles", (base / "pf").string()},
                                         {"ProgramFiles(x86)", (base / "pf86").string()},
                                         {"LOCALAPPDATA", (base / "local").string()}};
  // Stands in for the real environment, so the result doesn't depend on the machine. It holds env
  // by reference, so the erasures further down show up in the second call.
  auto getenv = [&](const char* name) -> std::optional<std::string> {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
  auto candidates = web::windows_browser_candidates(getenv);
  ASSERT_EQ(candidates.size(), 8u);
  EXPECT_EQ(candidates[0].path, (base / "pf").string() + "\\Google\\Chrome\\Application\\chrome.exe");
  EXPECT_EQ(candidates[3].path, (base / "pf86").string() + "\\Microsoft\\Edge\\Application\\msedge.exe");
  EXPECT_EQ(candidates[7].name, "Chromium");
  // None of the eight paths exists yet, so a list of candidates alone must not count as a browser
  // found.
  EXPECT_FALSE(web::find_browser_in(candidates));

  // On this system a backslash is part of a file name, so each candidate names one file in `base`.
  { std::ofstream(candidates[3].path) << "edge"; }
  { std::ofstream(candidates[2].path) << "chrome"; }
  fs::create_directories(candidates[0].path);  // a folder, passed over
  // A folder stands at candidate 0, and files at 2 and 3. The search has to check for a file, not
  // just that the path exists, and then take the earliest match, although the Edge file was
  // written first.
  auto found = web::find_browser_in(candidates);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->name, "Google Chrome") << "row 3 comes before row 4";
  EXPECT_EQ(found->path, candidates[2].path);

  env.erase("LOCALAPPDATA");
  env.erase("ProgramFiles");
  // The two missing variables are handled differently. ProgramFiles falls back to a fixed folder,
  // while LOCALAPPDATA becomes an empty prefix, which leaves paths that start with a backslash.
  auto defaults = web::windows_browser_candidates(getenv);
  EXPECT_EQ(defaults[0].path, "C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe");
  EXPECT_EQ(defaults[2].path, "\\Google\\Chrome\\Application\\chrome.exe");
  EXPECT_EQ(defaults[7].path, "\\Chromium\\Application\\chrome.exe");
}

TEST(BrowserCommandLine, PageProxyAndPipe) {
  // Puts the default endpoints in place, so the address below is built from the real hosts.
  ScopedEndpoints real(Endpoints{});
  const std::string page = web::signin_page_url();
  EXPECT_EQ(page.size(), 221u);
  // The value of "continue" is encoded once, and the "next" address inside it twice. A colon in
  // "next" first becomes %3A, and then its percent sign is encoded again, giving %253A. With one
  // level fewer, "next" would be split up too early.
  EXPECT_EQ(page,
            "https://accounts.google.com/ServiceLogin?service=youtube&uilel=3&passive=true&continue="
            "https%3A%2F%2Fwww.youtube.com%2Fsignin%3Faction_handle_signin%3Dtrue%26app%3Ddesktop%26next%3D"
            "https%253A%252F%252Fwww.youtube.com%252F");

  auto args = web::browser_arguments("/data/signin-browser-1-0", page, std::nullopt);
  EXPECT_EQ(args, (std::vector<std::string>{"--user-data-dir=/data/signin-browser-1-0", "--no-first-run",
                                            "--no-default-browser-check", "--disable-sync", "--new-window", page,
                                            "--remote-debugging-pipe"}));
  // The first five arguments are the fixed ones checked above, so the comparison starts at index
  // 5. Extra arguments go before the page, the proxy after it, and the pipe switch stays last.
  args = web::browser_arguments("/p", "PAGE", std::string("socks5://127.0.0.1:9050"), {"--headless=new"});
  EXPECT_EQ(std::vector<std::string>(args.begin() + 5, args.end()),
            (std::vector<std::string>{"--headless=new", "PAGE", "--proxy-server=socks5://127.0.0.1:9050",
                                      "--remote-debugging-pipe"}));
}

TEST(BrowserCookies, OnlyTheSiteDomainCounts) {
  auto reply = JsonDocument::parse(R"({"id":3,"result":{"cookies":[
      {"domain":"youtube.com","name":"A","value":"1"},
      {"domain":".youtube.com","name":"B","value":"2"},
      {"domain":"accounts.youtube.com","name":"C","value":"3"},
      {"domain":"notyoutube.com","name":"D","value":"4"},
      {"domain":".google.com","name":"SID","value":"5"},
      {"domain":".youtube.com","name":"E","value":7},
      {"domain":".youtube.com","name":"F","value":"bad value"},
      {"domain":".youtube.com","name":"A","value":"later"}]}})");
  ASSERT_TRUE(reply.ok());
  // A domain matches if it equals youtube.com or ends in it after a dot, so accounts.youtube.com
  // counts and notyoutube.com doesn't. E is dropped because its value is a number, F because its
  // value contains a space, and the second A replaces the first.
  EXPECT_EQ(web::cookies_from_reply(reply->root(), "youtube.com"),
            (web::CookieMap{{"A", "later"}, {"B", "2"}, {"C", "3"}}));
  // A reply without a cookie list gives an empty map, not an error.
  EXPECT_TRUE(web::cookies_from_reply(JsonDocument::parse(R"({"id":1,"result":{}})")->root(), "youtube.com").empty());

  EXPECT_FALSE(web::has_signin_cookies({{"SAPISID", "a"}, {"SID", "b"}})) << "LOGIN_INFO is awaited too";
  EXPECT_TRUE(web::has_signin_cookies({{"SAPISID", "a"}, {"SID", "b"}, {"LOGIN_INFO", "c"}}));
}

// A child that holds the browser's two pipe ends (fds 3 and 4) and runs a shell script with them.
struct PipeChild {
  std::unique_ptr<platform::Process> process;
  web::DevToolsPipe pipe;

  explicit PipeChild(const std::string& script, std::chrono::milliseconds timeout = 5000ms) {
    platform::SpawnOptions o;
    o.program = "/bin/sh";
    o.args = {"-c", script};
    o.capture_stdout = o.capture_stderr = false;
    // Directions are the child's: it reads commands on fd 3 and writes replies on fd 4. The order
    // fixes the indexes, so take_extra_pipe(0) is our end for commands and take_extra_pipe(1) our
    // end for replies.
    o.extra_pipes = {platform::ChildPipe::Read, platform::ChildPipe::Write};
    auto started = platform::spawn_process(o);
    EXPECT_TRUE(started.ok()) << started.error().to_string();
    process = std::move(started).value();
    pipe.commands = process->take_extra_pipe(0);
    // Shared, because the detached reader thread can outlive this object and needs the channel
    // until it ends.
    pipe.replies = std::make_shared<web::DevToolsChannel>();
    pipe.reply_timeout = timeout;
    // The reader owns its pipe end and its own reference to the channel, so it touches nothing of
    // this object. The lambda is mutable because both captures are moved out of it.
    std::thread([in = process->take_extra_pipe(1), ch = pipe.replies]() mutable {
      web::devtools_reader(std::move(in), std::move(ch));
    }).detach();
  }
  // Closing the command pipe gives a child that reads fd 3 its end of input, and the kill ends one
  // that doesn't read, such as the sleeping scripts. Waiting then collects the process before the
  // channel is closed on the receiving side.
  ~PipeChild() {
    pipe.commands.close();
    process->kill_tree();
    process->wait();
    pipe.replies->close_receiver();
  }
};

TEST(DevToolsPipe, CommandsAreFramedAndRepliesMatchedById) {
  // The child first sends an event, bytes that are not JSON, a late reply to another command and a
  // message longer than one read, then echoes every command back as its own reply.
  PipeChild child(
      "printf '{\"method\":\"Target.targetCreated\"}\\000not json\\000{\"id\":99,\"result\":{}}\\000' >&4;"
      "printf '{\"method\":\"Big\",\"pad\":\"' >&4; head -c 20000 /dev/zero | tr '\\000' a >&4; printf '\"}\\000' >&4;"
      "exec cat <&3 >&4");
  // Four messages are queued ahead of the answer: an event, broken text, a reply with id 99 and
  // the 20,000-byte message without an id. The call has to pass over all of them and keep waiting
  // for id 1, which is its own command echoed by cat.
  auto first = web::devtools_call(child.pipe, "Storage.getCookies");
  ASSERT_TRUE(first.ok()) << first.error().to_string();
  EXPECT_EQ(first->root().to_json(), R"({"id":1,"method":"Storage.getCookies"})");
  auto second = web::devtools_call(child.pipe, "Browser.close");
  ASSERT_TRUE(second.ok()) << second.error().to_string();
  // Ids start at 1 and go up by one for each call, so a late reply to an earlier command can't be
  // taken for the current one.
  EXPECT_EQ(second->root()["id"].uint(), 2u);
  EXPECT_EQ(child.pipe.last_id, 2u);
}

TEST(DevToolsPipe, SilenceIsNoReply) {
  // The sleeping child keeps fd 4 open, so the reply pipe never reaches its end and only the 200
  // ms limit can finish the call.
  PipeChild child("exec sleep 30", 200ms);
  auto reply = web::devtools_call(child.pipe, "Storage.getCookies");
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error().to_string(), "devtools: no reply");
}

TEST(DevToolsPipe, LastMessageWithoutNulIsDelivered) {
  // "4>&-" closes the reply pipe while the process lives on, with fd 3 still open for the command.
  // The reader meets the end of input with an unfinished message in hand and must deliver it, not
  // drop it.
  PipeChild child("printf '{\"id\":1,\"result\":{\"cookies\":[]}}' >&4; exec sleep 30 4>&-");
  auto reply = web::devtools_call(child.pipe, "Storage.getCookies");
  ASSERT_TRUE(reply.ok()) << reply.error().to_string();
  EXPECT_TRUE(reply->root().at_pointer("/result/cookies").is_array());
}

class BrowserSignInTest : public AccountsTest {
 protected:
  // A stand-in browser: a script that records its arguments and its profile's permissions.
  fs::path fake_browser(const std::string& then) {
    // The doubled braces are fmt's escape for single ones, so the shell sees
    // ${a#--user-data-dir=}, which strips the switch and leaves the folder. Its mode has to be
    // recorded while the script runs, because the folder is deleted when the sign-in ends. The
    // caller's "then" decides how the browser ends.
    auto path = dir.write("fake-browser",
                          fmt::format("#!/bin/sh\n"
                                      "printf '%s\\n' \"$@\" > '{0}/args.txt'\n"
                                      "for a in \"$@\"; do case \"$a\" in --user-data-dir=*) "
                                      "stat -c %a \"${{a#--user-data-dir=}}\" > '{0}/mode.txt';; esac; done\n"
                                      "{1}\n",
                                      dir.path().string(), then));
    // The script is started by its path, which needs the execute permission.
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }
  std::vector<std::string> recorded_args() {
    std::vector<std::string> lines;
    std::ifstream in(dir / "args.txt");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  bool profile_left() {
    // Profiles are created directly in the test's data folder, as the check of args[0] below
    // confirms, so looking at this one level is enough.
    for (const auto& e : fs::directory_iterator(dir.path()))
      if (e.path().filename().string().rfind("signin-browser-", 0) == 0) return true;
    return false;
  }
  web::BrowserSignInOptions quick(fs::path browser) {
    web::BrowserSignInOptions o;
    o.browser = std::move(browser);
    o.poll_interval = 50ms;
    o.reply_timeout = 200ms;
    o.close_checks = 2;
    o.close_check_interval = 10ms;
    return o;
  }
};

TEST_F(BrowserSignInTest, BrowserClosedBeforeSignIn) {
  std::atomic<bool> cancel{false};
  auto result = web::browser_sign_in(cancel, quick(fake_browser("exit 0")));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().to_string(), "The browser was closed before sign-in finished.");
  EXPECT_FALSE(profile_left());

  auto args = recorded_args();
  // Five fixed switches, the page and the pipe switch make seven; no proxy is set, so its argument
  // is left out.
  ASSERT_EQ(args.size(), 7u);
  // rfind with position 0 tests for a prefix. The folder name carries this process's id, and what
  // follows the last dash is left open.
  EXPECT_EQ(args[0].rfind(fmt::format("--user-data-dir={}/signin-browser-{}-", dir.path().string(),
                                      platform::current_pid()),
                          0),
            0u)
      << args[0];
  EXPECT_EQ(args[5], web::signin_page_url());
  EXPECT_EQ(args[6], "--remote-debugging-pipe");
  // The profile will hold the account's cookies, so only its owner may open the folder.
  EXPECT_EQ(read_text(dir / "mode.txt"), "700\n");
}

TEST_F(BrowserSignInTest, CancelClosesTheBrowserAndDeletesTheProfile) {
  std::atomic<bool> cancel{true};
  // The script records its own pid and then uses exec, so the sleep runs under that same pid.
  // Without exec, the check below would look at the shell and could miss a sleep left running.
  auto result = web::browser_sign_in(cancel, quick(fake_browser("echo $$ > '" + (dir / "pid.txt").string() +
                                                                "'; exec sleep 60")));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().to_string(), "cancelled");
  EXPECT_FALSE(profile_left());
  const auto pid = static_cast<uint32_t>(std::stoul(read_text(dir / "pid.txt")));
  EXPECT_FALSE(platform::process_alive(pid)) << "the browser was ended";
}

TEST_F(BrowserSignInTest, TimeLimit) {
  std::atomic<bool> cancel{false};
  auto options = quick(fake_browser("exec sleep 60"));
  // The browser keeps running and nobody cancels, so the time limit is the only thing left to end
  // the sign-in.
  options.time_limit = 0ms;
  auto result = web::browser_sign_in(cancel, options);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().to_string(), "Sign-in timed out.");
}

TEST_F(BrowserSignInTest, ProxySettingIsCheckedAndPassedAsOneArgument) {
  std::atomic<bool> cancel{false};
  auto options = quick(fake_browser("exit 0"));
  options.proxy = " http://proxy.local:3128 ";
  (void)web::browser_sign_in(cancel, options);
  auto args = recorded_args();
  ASSERT_EQ(args.size(), 8u);
  EXPECT_EQ(args[6], "--proxy-server=http://proxy.local:3128");

  options.proxy = "ftp://nope";
  fs::remove(dir / "args.txt");
  auto refused = web::browser_sign_in(cancel, options);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().to_string().find("proxy setting"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "args.txt")) << "no browser was started";
}

TEST_F(BrowserSignInTest, BrowserThatCannotStart) {
  std::atomic<bool> cancel{false};
  auto result = web::browser_sign_in(cancel, quick(dir / "no-such-browser"));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message(), "couldn't start the browser");
  // A failed start must not leave a profile folder behind either.
  EXPECT_FALSE(profile_left());
}

// The real thing: Chromium, headless, with a fresh profile, loads a local page that sets the sign-in
// cookies; the sign-in reads them with Storage.getCookies over the pipe, closes the browser and
// checks the cookies against the local account page.
TEST_F(BrowserSignInTest, RealChromiumOverThePipe) {
  std::optional<fs::path> browser;
  for (const char* candidate : {"/usr/bin/chromium", "/usr/bin/chromium-browser", "/usr/bin/google-chrome"})
    if (fs::exists(candidate)) {
      browser = candidate;
      break;
    }
  if (!browser) GTEST_SKIP() << "no Chromium-family browser installed";

  FakeResponse page = text("<html><body>signed in</body></html>", 200, "text/html");
  // These cookies have no Domain attribute, so the browser ties them to the local server's host.
  // LOGIN_INFO is HttpOnly, which hides it from page scripts but not from Storage.getCookies. PREF
  // isn't needed to complete the sign-in, but must be kept all the same.
  page.headers = {{"Set-Cookie", "SAPISID=sap-123; Path=/"},
                  {"Set-Cookie", "SID=sid-456; Path=/"},
                  {"Set-Cookie", "LOGIN_INFO=AF:login; Path=/; HttpOnly"},
                  {"Set-Cookie", "PREF=f6=40000000; Path=/"}};
  server.on("GET", "/signin-page", page);
  server.on("POST", "/youtubei/v1/account/account_menu",
            json({{"activeAccountHeaderRenderer", {{"accountName", {{"simpleText", "Chromium Tester"}}}}}}));

  web::BrowserSignInOptions options;
  options.browser = browser;
  options.page = server.origin() + "/signin-page";
  options.extra_arguments = {"--headless=new", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                             "--disable-component-update", "--disable-sync"};
  // Chromium refuses to run as root with its sandbox on, which is common in containers.
  if (::geteuid() == 0) options.extra_arguments.push_back("--no-sandbox");
  options.poll_interval = 300ms;
  options.time_limit = 120'000ms;
  std::atomic<bool> cancel{false};
  auto label = web::browser_sign_in(cancel, options);
  ASSERT_TRUE(label.ok()) << label.error().to_string();
  EXPECT_EQ(*label, "Chromium Tester");

  auto session = web::web_session_snapshot();
  ASSERT_TRUE(session);
  EXPECT_EQ(session->account, "Chromium Tester");
  EXPECT_EQ(session->cookies.at("SAPISID"), "sap-123");
  EXPECT_EQ(session->cookies.at("LOGIN_INFO"), "AF:login");
  EXPECT_EQ(session->cookies.at("PREF"), "f6=40000000");
  // The cookies go out sorted by name, not in the order the page set them: LOGIN_INFO leads
  // although SAPISID was set first.
  EXPECT_EQ(server.requests_to("/youtubei/v1/account/account_menu").at(0).header("Cookie"),
            "LOGIN_INFO=AF:login; PREF=f6=40000000; SAPISID=sap-123; SID=sid-456");
  EXPECT_FALSE(profile_left());
}

}  // namespace
}  // namespace kelvarin::test
