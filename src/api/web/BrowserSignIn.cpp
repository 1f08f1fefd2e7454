#include "api/web/BrowserSignIn.h"

#include "api/accounts/AccountsContext.h"
#include "api/http/ProxyConfig.h"
#include "api/web/SessionCheck.h"
#include "core/Endpoints.h"
#include "core/Url.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace kelvarin::web {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr std::string_view kAccountsOrigin = "https://accounts.google.com";

// Going through u8string makes fs::path read the bytes as UTF-8; from a plain std::string, Windows
// would read them in its code page and garble non-ASCII folder names.
fs::path path_from_utf8(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }

// A profile folder name unique to this process and run.
fs::path new_profile_folder() {
  // Atomic, so sign-ins on different threads get different numbers. It restarts at 0 with the
  // process, so a reused pid can repeat an old name; browser_sign_in clears the folder before use
  // for that case.
  static std::atomic<uint64_t> counter{0};
  return auth::accounts_data_dir() / fmt::format("signin-browser-{}-{}", platform::current_pid(), counter++);
}

// Tries up to eight times with half a second between, about four seconds at worst, because files a
// closing browser still holds open can't be deleted on Windows.
void remove_profile(const fs::path& profile) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::error_code ec;
    fs::remove_all(profile, ec);
    if (!ec) return;
    // exists() also returns false when it fails, so the folder counts as gone only if ec stayed
    // clear.
    if (!fs::exists(profile, ec) && !ec) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
}

// The proxy as the browser takes it: the setting, trimmed, once it parses as a proxy address.
Result<std::optional<std::string>> browser_proxy(std::string_view setting) {
  KEL_TRY(auto parsed, parse_proxy_setting(setting));
  if (!parsed) return std::optional<std::string>();
  std::string_view text = setting;
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return std::optional<std::string>(std::string(text));
}

}  // namespace

std::vector<BrowserCandidate> windows_browser_candidates(
    const std::function<std::optional<std::string>(const char*)>& env) {
  const std::string program_files = env("ProgramFiles").value_or("C:\\Program Files");
  const std::string program_files_x86 = env("ProgramFiles(x86)").value_or("C:\\Program Files (x86)");
  const std::string local_app_data = env("LOCALAPPDATA").value_or("");
  // Joined by hand with a backslash, so the result is the same on any system; fs::path would use
  // the separator of the one it runs on.
  auto at = [](const std::string& base, std::string_view below) { return base + "\\" + std::string(below); };
  constexpr std::string_view chrome = "Google\\Chrome\\Application\\chrome.exe";
  constexpr std::string_view edge = "Microsoft\\Edge\\Application\\msedge.exe";
  constexpr std::string_view brave = "BraveSoftware\\Brave-Browser\\Application\\brave.exe";
  constexpr std::string_view chromium = "Chromium\\Application\\chrome.exe";
  // The order is the preference, since find_browser_in stops at the first hit: an installed Chrome
  // wins over Edge, and Edge over Brave.
  return {
      {"Google Chrome", at(program_files, chrome)},  {"Google Chrome", at(program_files_x86, chrome)},
      {"Google Chrome", at(local_app_data, chrome)}, {"Microsoft Edge", at(program_files_x86, edge)},
      {"Microsoft Edge", at(program_files, edge)},   {"Brave", at(program_files, brave)},
      {"Brave", at(local_app_data, brave)},          {"Chromium", at(local_app_data, chromium)},
  };
}

std::vector<BrowserCandidate> browser_candidates() {
  if (platform::kWindows)
    return windows_browser_candidates([](const char* name) { return platform::environment_variable(name); });
  return {
      {"Google Chrome", "/usr/bin/google-chrome-stable"}, {"Google Chrome", "/usr/bin/google-chrome"},
      {"Microsoft Edge", "/usr/bin/microsoft-edge-stable"}, {"Microsoft Edge", "/usr/bin/microsoft-edge"},
      {"Brave", "/usr/bin/brave-browser"},                  {"Chromium", "/usr/bin/chromium"},
      {"Chromium", "/usr/bin/chromium-browser"},
  };
}

std::optional<BrowserCandidate> find_browser_in(const std::vector<BrowserCandidate>& candidates) {
  for (const auto& candidate : candidates) {
    std::error_code ec;
    fs::path path = path_from_utf8(candidate.path);
    // Both calls follow symbolic links, so a link in /usr/bin to the real program is accepted.
    if (fs::exists(path, ec) && !fs::is_directory(path, ec)) return candidate;
  }
  return std::nullopt;
}

std::optional<BrowserCandidate> find_browser() { return find_browser_in(browser_candidates()); }

std::string signin_page_url() {
  const std::string origin = endpoints()->web_origin;
  // This address gets encoded twice, here and again as part of `cont`, because each redirect
  // decodes one layer: a ":" becomes "%3A" here and "%253A" in the final URL.
  std::string next = url_encode(origin + "/");
  std::string cont = fmt::format("{}/signin?action_handle_signin=true&app=desktop&next={}", origin, next);
  return fmt::format("{}/ServiceLogin?service=youtube&uilel=3&passive=true&continue={}", kAccountsOrigin,
                     url_encode(cont));
}

std::vector<std::string> browser_arguments(const fs::path& profile, std::string_view page,
                                           const std::optional<std::string>& proxy,
                                           const std::vector<std::string>& extra) {
  auto u8 = profile.u8string();
  std::vector<std::string> args{
      "--user-data-dir=" + std::string(u8.begin(), u8.end()),
      "--no-first-run",
      "--no-default-browser-check",
      "--disable-sync",
      "--new-window",
  };
  args.insert(args.end(), extra.begin(), extra.end());
  args.emplace_back(page);
  if (proxy) args.push_back("--proxy-server=" + *proxy);
  // Switches DevTools to the inherited pipes; without it devtools_call would get no replies. On
  // Windows the spawn step appends the handle values after this.
  args.emplace_back("--remote-debugging-pipe");
  return args;
}

// ---------------------------------------------------------------------------------------------
// The pipe

void DevToolsChannel::push(JsonDocument message) {
  {
    // The lock ends before the notify, so the woken receiver doesn't run straight into a held
    // mutex.
    std::lock_guard lock(m_mutex);
    m_queue.push_back(std::move(message));
  }
  m_wake.notify_one();
}

std::optional<JsonDocument> DevToolsChannel::pop_until(SteadyClock::time_point deadline) {
  std::unique_lock lock(m_mutex);
  // The queue is tested again after the wait, so messages pushed before close_sender are still
  // handed out, and a message already queued is returned even past the deadline.
  m_wake.wait_until(lock, deadline, [this] { return !m_queue.empty() || m_sender_done; });
  if (m_queue.empty()) return std::nullopt;
  JsonDocument next = std::move(m_queue.front());
  m_queue.pop_front();
  return next;
}

void DevToolsChannel::close_sender() {
  {
    std::lock_guard lock(m_mutex);
    m_sender_done = true;
  }
  m_wake.notify_all();
}

// Needs no notify, as the sender never waits on the channel; the reader sees the flag after its
// next message.
void DevToolsChannel::close_receiver() {
  std::lock_guard lock(m_mutex);
  m_receiver_gone = true;
  m_queue.clear();
}

bool DevToolsChannel::receiver_closed() {
  std::lock_guard lock(m_mutex);
  return m_receiver_gone;
}

Result<JsonDocument> devtools_call(DevToolsPipe& pipe, std::string_view method) {
  // Ids start at 1 and grow per pipe. If call 3 times out and its reply arrives during call 4, the
  // ids differ and the late reply is dropped.
  const uint64_t id = ++pipe.last_id;
  nlohmann::ordered_json command;
  command["id"] = id;
  command["method"] = method;
  std::string bytes = command.dump();
  bytes.push_back('\0');
  KEL_TRY_STATUS(pipe.commands.write_all(bytes));
  // One deadline spans the whole loop, so unrelated messages don't restart the clock.
  const auto deadline = SteadyClock::now() + pipe.reply_timeout;
  while (auto message = pipe.replies->pop_until(deadline)) {
    auto reply_id = message->root()["id"].uint();
    if (message->root().is_object() && reply_id && *reply_id == id) return std::move(*message);
  }
  return Error("devtools: no reply");
}

void devtools_reader(platform::PipeEnd replies_in, std::shared_ptr<DevToolsChannel> channel) {
  // Holds bytes not yet ended by a NUL, since one read may bring part of a message or several at
  // once.
  std::string pending;
  std::array<char, 8192> buf{};
  auto deliver = [&](std::string_view message) {
    if (auto doc = JsonDocument::parse(message)) channel->push(std::move(doc).value());
    return !channel->receiver_closed();
  };
  bool go_on = true;
  while (go_on) {
    auto n = replies_in.read(buf.data(), buf.size());
    if (!n || *n == 0) break;
    pending.append(buf.data(), *n);
    size_t start = 0;
    // With "{a}", NUL, "{b}", NUL, "{c" pending, `start` moves from 0 to 4 to 8; two messages are
    // delivered and the erase leaves "{c" for the next read.
    for (size_t nul; go_on && (nul = pending.find('\0', start)) != std::string::npos; start = nul + 1)
      go_on = deliver(std::string_view(pending).substr(start, nul - start));
    pending.erase(0, start);
  }
  // The last message of a stream may lack its NUL.
  if (go_on && !pending.empty()) deliver(pending);
  replies_in.close();
  channel->close_sender();
}

CookieMap cookies_from_reply(JsonView reply, std::string_view bare_domain) {
  CookieMap cookies;
  for (auto element : reply.at_pointer("/result/cookies").elements()) {
    JsonView cookie(element);
    auto domain = cookie["domain"].string();
    auto name = cookie["name"].string();
    auto value = cookie["value"].string();
    if (!domain || !name || !value || !is_web_cookie_domain(*domain, bare_domain)) continue;
    if (!is_valid_cookie(*name, *value)) continue;
    cookies[std::string(*name)] = std::string(*value);
  }
  return cookies;
}

// Stricter than validate_session, which asks for the auth cookies alone: polling goes on until
// LOGIN_INFO is there too.
bool has_signin_cookies(const CookieMap& cookies) { return has_auth_cookies(cookies) && cookies.count("LOGIN_INFO"); }

// ---------------------------------------------------------------------------------------------
// The sign-in

Result<std::string> browser_sign_in(const std::atomic<bool>& cancel, const BrowserSignInOptions& options) {
  fs::path browser;
  if (options.browser) {
    browser = *options.browser;
  } else {
    auto found = find_browser();
    if (!found)
      return Error(
          "No supported browser found. Install Google Chrome, Microsoft Edge, Brave or Chromium, or import a "
          "cookies.txt file instead.");
    browser = path_from_utf8(found->path);
  }

  KEL_TRY(auto proxy, browser_proxy(options.proxy));
  const fs::path profile = new_profile_folder();
  {
    std::error_code ec;
    fs::remove_all(profile, ec);
  }
  KEL_TRY_STATUS(platform::create_private_dir(profile));

  platform::SpawnOptions spawn;
  spawn.program = browser;
  spawn.args = browser_arguments(profile, options.page ? *options.page : signin_page_url(), proxy,
                                 options.extra_arguments);
  spawn.capture_stdout = false;
  spawn.capture_stderr = false;
  // Seen from the browser: it reads commands from the first pipe and writes replies to the second.
  spawn.extra_pipes = {platform::ChildPipe::Read, platform::ChildPipe::Write};
  // Windows hands the child its pipe ends as handle values, which the arguments must name; elsewhere
  // they are its descriptors 3 and 4, where the browser looks by itself.
  if (platform::kWindows) {
    spawn.add_pipe_args = [](std::vector<std::string>& args, const std::vector<intptr_t>& ends) {
      args.push_back(fmt::format("--remote-debugging-io-pipes={},{}", ends[0], ends[1]));
    };
  }
  auto started = platform::spawn_process(spawn);
  if (!started) {
    remove_profile(profile);
    return Error("couldn't start the browser", std::move(started).error());
  }
  std::unique_ptr<platform::Process> process = std::move(started).value();

  DevToolsPipe pipe;
  pipe.commands = process->take_extra_pipe(0);
  pipe.replies = std::make_shared<DevToolsChannel>();
  pipe.reply_timeout = options.reply_timeout;
  try {
    std::thread reader([in = process->take_extra_pipe(1), channel = pipe.replies]() mutable {
      platform::set_current_thread_name("signin-devtools");
      devtools_reader(std::move(in), std::move(channel));
    });
    // The reader ends by itself when the browser's end closes; it owns everything it touches.
    reader.detach();
  } catch (const std::system_error& e) {
    process->kill_tree();
    process->wait();
    remove_profile(profile);
    return Error("start the DevTools reader", Error(e.what()));
  }

  const auto start = SteadyClock::now();
  Result<CookieMap> outcome = Error("cancelled");
  for (;;) {
    std::this_thread::sleep_for(options.poll_interval);
    if (cancel.load()) {
      outcome = Error("cancelled");
      break;
    }
    if (process->wait_for(std::chrono::milliseconds(0))) {
      outcome = Error("The browser was closed before sign-in finished.");
      break;
    }
    if (SteadyClock::now() - start > options.time_limit) {
      outcome = Error("Sign-in timed out.");
      break;
    }
    auto reply = devtools_call(pipe, "Storage.getCookies");
    if (!reply) continue;
    CookieMap cookies = cookies_from_reply(reply->root(), web_cookie_domain());
    if (has_signin_cookies(cookies)) {
      outcome = std::move(cookies);
      break;
    }
  }

  (void)devtools_call(pipe, "Browser.close");
  for (int i = 0; i < options.close_checks; ++i) {
    if (process->wait_for(std::chrono::milliseconds(0))) break;
    std::this_thread::sleep_for(options.close_check_interval);
  }
  process->kill_tree();
  process->wait();
  remove_profile(profile);
  pipe.commands.close();
  pipe.replies->close_receiver();

  if (!outcome) return std::move(outcome).error();
  return validate_session(std::move(outcome).value());
}

Result<std::string> job_browser_sign_in(std::shared_ptr<std::atomic<bool>> cancel, std::string proxy) {
  BrowserSignInOptions options;
  options.proxy = std::move(proxy);
  return browser_sign_in(*cancel, options);
}

}  // namespace kelvarin::web
