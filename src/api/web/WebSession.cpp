/*
 * Keeps one web session in a process-wide cell backed by a secret row, and turns it into cookie
 * files for yt-dlp. The functions that read or change the session take the cell's lock and call
 * load_web_session first, so the row is read at first use and memory answers from then on. A
 * change replaces the held session and writes the row under the same lock. Cookies are filtered
 * when they are loaded, installed and written to a file. Cookie file names carry the process id,
 * which lets a later start tell leftovers from files in use.
 */
#include "api/web/WebSession.h"

#include "api/accounts/AccountsContext.h"
#include "api/accounts/SecretRow.h"
#include "core/Endpoints.h"
#include "model/JsonView.h"
#include "platform/Platform.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <charconv>
#include <mutex>
#include <system_error>

namespace kelvarin::web {

namespace {

constexpr std::string_view kSessionKey = "web_session";
// write_ytdlp_cookie_file names files with this and remove_leftover_signin_files matches on it, so
// files left under an old prefix are no longer found once it changes.
constexpr std::string_view kCookieFilePrefix = "yt-dlp-cookies-";
constexpr std::string_view kProfilePrefix = "signin-browser-";

struct SessionCell {
  std::mutex mutex;
  // Tells "read, and there is no session" from "not read yet"; `held` is empty in both cases.
  bool loaded = false;
  std::optional<Session> held;
};

SessionCell& cell() {
  // Allocated once and not destroyed at exit, so a thread still running then can lock the mutex.
  static auto* c = new SessionCell();
  return *c;
}

// Runs with the lock held, so the row always follows the cell. The session stays held in memory
// when the row cannot be written (the store logs that).
void save_web_session(const std::optional<Session>& held) {
  (void)auth::write_secret_row(kSessionKey,
                               held ? std::optional<std::string>(write_session_json(*held)) : std::nullopt);
}

// Runs with the lock held; loads "web_session" on first use, later calls do nothing.
void load_web_session(SessionCell& c) {
  if (c.loaded) return;
  // Set before the read, so a missing or rejected row also counts as loaded and is not read again
  // on each call.
  c.loaded = true;
  c.held.reset();
  auto row = auth::read_secret_row(kSessionKey);
  if (!row) return;
  c.held = read_session_json(row->text);
  // Only a legacy row that was accepted is rewritten; a rejected one stays as it is.
  if (c.held && row->legacy) save_web_session(c.held);
}

bool is_token_char(unsigned char c) {
  // The bounds drop control characters, space, DEL and every non-ASCII byte, so a tab or line end
  // cannot be part of a name.
  if (c <= 0x20 || c >= 0x7f) return false;
  switch (c) {
    case '(':
    case ')':
    case '<':
    case '>':
    case '@':
    case ',':
    case ';':
    case ':':
    case '\\':
    case '"':
    case '/':
    case '[':
    case ']':
    case '?':
    case '=':
    case '{':
    case '}': return false;
    default: return true;
  }
}

bool is_cookie_octet(unsigned char c) {
  // The gaps between the ranges are 0x22 (double quote), 0x2c (comma), 0x3b (semicolon) and 0x5c
  // (backslash).
  return c == 0x21 || (c >= 0x23 && c <= 0x2b) || (c >= 0x2d && c <= 0x3a) || (c >= 0x3c && c <= 0x5b) ||
         (c >= 0x5d && c <= 0x7e);
}

// The process id a leftover's name carries after its prefix ("<prefix><pid>-..."), if any.
std::optional<uint32_t> pid_in_name(std::string_view name, std::string_view prefix) {
  if (name.substr(0, prefix.size()) != prefix) return std::nullopt;
  std::string_view rest = name.substr(prefix.size());
  uint32_t pid = 0;
  auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
  // "yt-dlp-cookies-1234-0.txt" gives 1234. A name that ends right after the digits is refused
  // before `*end` is read, and a number too large for 32 bits is refused through `ec`.
  if (ec != std::errc() || end == rest.data() || end == rest.data() + rest.size() || *end != '-') return std::nullopt;
  return pid;
}

}  // namespace

std::string web_cookie_domain() {
  std::string_view origin = endpoints()->web_origin;
  if (auto scheme = origin.find("://"); scheme != std::string_view::npos) origin.remove_prefix(scheme + 3);
  origin = origin.substr(0, origin.find_first_of("/?#"));
  // A host starting with '[' is an IPv6 literal; cutting at the first colon would cut inside the
  // address.
  if (!origin.empty() && origin.front() != '[') origin = origin.substr(0, origin.find(':'));
  if (origin.substr(0, 4) == "www.") origin.remove_prefix(4);
  return std::string(origin);
}

bool is_web_cookie_domain(std::string_view domain, std::string_view bare) {
  if (domain == bare) return true;
  // With the bare domain "youtube.com", "music.youtube.com" passes because a dot precedes the
  // match, and "notyoutube.com" fails because a 't' does. ".youtube.com" passes too. The size test
  // comes first, as the subtractions would wrap around on a shorter domain.
  return domain.size() > bare.size() && domain.substr(domain.size() - bare.size()) == bare &&
         domain[domain.size() - bare.size() - 1] == '.';
}

bool is_valid_cookie(std::string_view name, std::string_view value) {
  if (name.empty()) return false;
  for (unsigned char c : name)
    if (!is_token_char(c)) return false;
  // Only the local view loses the quotes; the caller's value keeps them. A value of two quotes is
  // checked as empty and passes, while a single quote character is too short to strip and fails
  // below.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  for (unsigned char c : value)
    if (!is_cookie_octet(c)) return false;
  return true;
}

CookieMap valid_cookies_only(CookieMap cookies) {
  for (auto it = cookies.begin(); it != cookies.end();) {
    // erase returns the next element, so the iterator advances by itself only past a pair that is
    // kept.
    if (is_valid_cookie(it->first, it->second)) ++it;
    else it = cookies.erase(it);
  }
  return cookies;
}

bool has_auth_cookies(const CookieMap& cookies) {
  // Only the presence of the names counts, so a cookie with an empty value satisfies the test.
  return (cookies.count("SAPISID") || cookies.count("__Secure-3PAPISID")) &&
         (cookies.count("SID") || cookies.count("__Secure-3PSID"));
}

std::string write_session_json(const Session& session) {
  nlohmann::ordered_json cookies = nlohmann::ordered_json::object();
  for (const auto& [name, value] : session.cookies) cookies[name] = value;
  nlohmann::ordered_json j;
  j["cookies"] = std::move(cookies);
  // Without a label the key is written as null; the reader treats null and an absent key alike.
  j["account"] = session.account ? nlohmann::ordered_json(*session.account) : nullptr;
  // Text that is not valid UTF-8, possible in the account label, gets replacement characters; the
  // default handler would throw.
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<Session> read_session_json(std::string_view text) {
  auto doc = JsonDocument::parse(text);
  if (!doc) return std::nullopt;
  JsonView root = doc->root();
  if (!root.is_object() || !auth::members_unique(root)) return std::nullopt;
  JsonView cookies = root["cookies"];
  if (!cookies.is_object() || !auth::members_unique(cookies)) return std::nullopt;
  Session session;
  for (auto member : cookies.members()) {
    JsonView value(member.value);
    // A value of the wrong type rejects the whole text, whereas a string that is no valid cookie
    // only loses its own pair further down.
    if (!value.is_string()) return std::nullopt;
    session.cookies.emplace(std::string(member.key), std::string(*value.string()));
  }
  JsonView account = root["account"];
  if (account.present() && !account.is_null()) {
    if (!account.is_string()) return std::nullopt;
    session.account = account.string_copy();
  }
  // Filtering comes before the auth-cookie test, so a session whose SID is dropped as invalid does
  // not pass on the strength of that name.
  session.cookies = valid_cookies_only(std::move(session.cookies));
  if (!has_auth_cookies(session.cookies)) return std::nullopt;
  return session;
}

bool web_session_connected() {
  SessionCell& c = cell();
  std::lock_guard lock(c.mutex);
  load_web_session(c);
  return c.held.has_value();
}

std::optional<CookieMap> web_session_cookies() {
  SessionCell& c = cell();
  std::lock_guard lock(c.mutex);
  load_web_session(c);
  if (!c.held) return std::nullopt;
  return c.held->cookies;
}

std::optional<std::string> web_session_account() {
  SessionCell& c = cell();
  std::lock_guard lock(c.mutex);
  load_web_session(c);
  return c.held ? c.held->account : std::nullopt;
}

// Cookies and label come from the same session here; separate calls to web_session_cookies and
// web_session_account can have an install between them.
std::optional<Session> web_session_snapshot() {
  SessionCell& c = cell();
  std::lock_guard lock(c.mutex);
  load_web_session(c);
  return c.held;
}

void install_web_session(Session session) {
  session.cookies = valid_cookies_only(std::move(session.cookies));
  SessionCell& c = cell();
  std::lock_guard lock(c.mutex);
  // Needed although the result is replaced: with `loaded` still false, the next reader would load
  // the row over this session, and the row is out of date if the save fails.
  load_web_session(c);
  c.held = std::move(session);
  save_web_session(c.held);
}

void disconnect_web_session() {
  SessionCell& c = cell();
  std::lock_guard lock(c.mutex);
  // Marks the cell as loaded, so a failed save cannot bring the old session back at the next read
  // in this process.
  load_web_session(c);
  c.held.reset();
  save_web_session(c.held);
}

void reset_web_session_for_tests() {
  SessionCell& c = cell();
  std::lock_guard lock(c.mutex);
  c.loaded = false;
  c.held.reset();
}

// ---------------------------------------------------------------------------------------------
// The yt-dlp cookie file

YtdlpCookieFile::~YtdlpCookieFile() {
  // An empty path means that the object owns no file, as after a move or release().
  if (m_path.empty()) return;
  std::error_code ec;
  std::filesystem::remove(m_path, ec);
}

YtdlpCookieFile& YtdlpCookieFile::operator=(YtdlpCookieFile&& other) noexcept {
  // Without this test a self-move would delete the file the object still owns.
  if (this != &other) {
    if (!m_path.empty()) {
      std::error_code ec;
      std::filesystem::remove(m_path, ec);
    }
    m_path = std::move(other.m_path);
    // A moved-from path has an unspecified value; clearing it keeps `other` from deleting the file
    // that now belongs here.
    other.m_path.clear();
  }
  return *this;
}

std::string ytdlp_cookie_file_text(const CookieMap& cookies, std::string_view bare_domain) {
  std::string text = "# Netscape HTTP Cookie File\n";
  for (const auto& [name, value] : cookies) {
    // The file is tab- and line-separated: a pair that could break a line never goes in.
    if (!is_valid_cookie(name, value)) continue;
    // The leading dot and the first TRUE extend the cookie to subdomains, the second TRUE limits
    // it to secure connections, and 2147483647, the largest signed 32-bit value, is the expiry
    // time.
    text += fmt::format(".{}\tTRUE\t/\tTRUE\t2147483647\t{}\t{}\n", bare_domain, name, value);
  }
  return text;
}

std::optional<YtdlpCookieFile> write_ytdlp_cookie_file() {
  static std::atomic<uint64_t> counter{0};
  std::string text;
  {
    // The text is built under the lock and the block ends before the disk is touched, so a slow
    // write does not hold up other users of the session.
    SessionCell& c = cell();
    std::lock_guard lock(c.mutex);
    load_web_session(c);
    if (!c.held) return std::nullopt;
    text = ytdlp_cookie_file_text(c.held->cookies, web_cookie_domain());
  }
  // The counter separates files of parallel workers and the pid separates processes: the first
  // file of process 1234 is "yt-dlp-cookies-1234-0.txt".
  std::filesystem::path path =
      auth::accounts_data_dir() / fmt::format("{}{}-{}.txt", kCookieFilePrefix, platform::current_pid(), counter++);
  if (!platform::write_new_private_file(path, text)) return std::nullopt;
  return YtdlpCookieFile(std::move(path));
}

void remove_leftover_signin_files(const std::filesystem::path& folder) {
  const uint32_t self = platform::current_pid();
  std::error_code ec;
  // Paths are collected first, because it is unspecified whether a directory iterator notices
  // entries removed during the walk.
  std::vector<std::filesystem::path> doomed;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    auto u8 = it->path().filename().u8string();
    std::string name(u8.begin(), u8.end());
    std::optional<uint32_t> pid = pid_in_name(name, kCookieFilePrefix);
    if (!pid) pid = pid_in_name(name, kProfilePrefix);
    // Files of a live process may be in use. If the system has given a dead process's id to
    // another program, its leftovers stay until a later sweep.
    if (!pid || *pid == self || platform::process_alive(*pid)) continue;
    doomed.push_back(it->path());
  }
  // remove_all takes single files and whole folders alike; an error on one path does not stop the
  // next.
  for (const auto& path : doomed) std::filesystem::remove_all(path, ec);
}

}  // namespace kelvarin::web
