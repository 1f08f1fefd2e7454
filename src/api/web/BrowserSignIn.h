#pragma once
// Browser sign-in: an installed Chromium-family browser (Chrome, Edge, Brave, Chromium) is started
// with a fresh profile on the Google sign-in page and driven over its DevTools remote-debugging pipe
// (two anonymous pipes: commands to the browser, replies back, each message a JSON text ended by a
// NUL byte). As soon as the YouTube sign-in cookies show up in Storage.getCookies, the browser is
// closed, its profile deleted and the cookies checked by validate_session, whose label is the result.
//
// The profile folder is "signin-browser-<pid>-<n>" in the data folder, private to the user and new
// for every run. The browser is started from an argument vector and inherits only its two pipe ends.
//
// Threads: browser_sign_in blocks for up to 20 minutes (a worker thread); the reader runs on a
// thread of its own, "signin-devtools".

#include "api/web/WebSession.h"
#include "core/Result.h"
#include "model/JsonView.h"
#include "platform/Platform.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvarin::web {

struct BrowserCandidate {
  std::string name;  // "Google Chrome", "Microsoft Edge", "Brave" or "Chromium"
  std::string path;  // UTF-8
};

// The Windows candidates in their order, with the base folders taken from `env` (ProgramFiles,
// ProgramFiles(x86), LOCALAPPDATA; a missing variable takes its default: "C:\Program Files",
// "C:\Program Files (x86)", "").
std::vector<BrowserCandidate> windows_browser_candidates(
    const std::function<std::optional<std::string>(const char*)>& env);
// The candidates of the running system (on Linux the usual /usr/bin names).
std::vector<BrowserCandidate> browser_candidates();
// The first candidate whose path names an existing file that is not a folder.
std::optional<BrowserCandidate> find_browser_in(const std::vector<BrowserCandidate>& candidates);
std::optional<BrowserCandidate> find_browser();

// The Google sign-in page that continues to the YouTube web origin.
std::string signin_page_url();

// The browser's arguments: profile, first-run switches, the page, the proxy when given, the pipe.
// `extra` (tests: headless switches) goes right before the page.
std::vector<std::string> browser_arguments(const std::filesystem::path& profile, std::string_view page,
                                           const std::optional<std::string>& proxy,
                                           const std::vector<std::string>& extra = {});

// The replies the reader thread hands to the sign-in: one sender, one receiver, unbounded.
class DevToolsChannel {
 public:
  void push(JsonDocument message);
  // The next message, waiting until the deadline; none on the deadline or once the sender has
  // finished and everything was taken.
  std::optional<JsonDocument> pop_until(std::chrono::steady_clock::time_point deadline);
  void close_sender();
  void close_receiver();
  bool receiver_closed();

 private:
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<JsonDocument> m_queue;
  bool m_sender_done = false;
  bool m_receiver_gone = false;
};

// The program's end of the connection.
struct DevToolsPipe {
  platform::PipeEnd commands;               // our write end of the command pipe
  std::shared_ptr<DevToolsChannel> replies;  // fed by the reader thread
  uint64_t last_id = 0;
  std::chrono::milliseconds reply_timeout{5000};
};

// Sends {"id": next id, "method": method} and waits for the reply with that id (other messages are
// dropped); "devtools: no reply" after the time-out or when the reader has stopped.
Result<JsonDocument> devtools_call(DevToolsPipe& pipe, std::string_view method);

// The reader thread's body: NUL-terminated messages from `replies_in`, parsed (bytes that are not
// JSON skipped) and pushed, until the stream ends or the receiver is gone. Closes its end.
void devtools_reader(platform::PipeEnd replies_in, std::shared_ptr<DevToolsChannel> channel);

// The cookie map of a Storage.getCookies reply: cookies of the web domain whose name and value are
// strings and valid cookies; later names win.
CookieMap cookies_from_reply(JsonView reply, std::string_view bare_domain);
// The cookies sign-in waits for: the auth cookies and LOGIN_INFO.
bool has_signin_cookies(const CookieMap& cookies);

struct BrowserSignInOptions {
  std::optional<std::filesystem::path> browser;  // none: find_browser()
  std::optional<std::string> page;               // none: signin_page_url()
  std::string proxy;                             // the caller's proxy setting, as it is stored
  std::vector<std::string> extra_arguments;
  std::chrono::milliseconds poll_interval{1500};
  std::chrono::milliseconds time_limit{1'200'000};
  std::chrono::milliseconds reply_timeout{5000};
  int close_checks = 20;  // checks for the browser's end after "Browser.close"
  std::chrono::milliseconds close_check_interval{250};
};

// The whole sign-in; "cancelled" once `cancel` is set (after closing the browser), "The browser was
// closed before sign-in finished.", "Sign-in timed out.", or the errors of validate_session.
Result<std::string> browser_sign_in(const std::atomic<bool>& cancel, const BrowserSignInOptions& options = {});

// Worker body, through the given proxy setting; the shell keeps the other handle of the flag to cancel.
Result<std::string> job_browser_sign_in(std::shared_ptr<std::atomic<bool>> cancel, std::string proxy);

}  // namespace kelvarin::web
