#pragma once
// The browser session: YouTube web cookies taken from a browser or a cookies.txt file, accepted by
// YouTube once (validate_session), then held for the process and stored protected under the
// key/value row "web_session". Signed web requests, watch reporting and signed-in yt-dlp runs use it.
//
// Stored form: "" for none, else the protected compact JSON {"cookies":{name: value, ...},
// "account": label|null}, cookies in byte order of their names. A plain JSON value left by an older
// version is read and written back protected at once. A value whose cookies fail the auth-cookie
// test loads as no session.
//
// Cookie names and values come from outside: a pair that is not a valid cookie (see is_valid_cookie)
// is dropped wherever cookies enter, so nothing can break out of a Cookie header or a cookie file.
//
// Threads: any thread. One lock guards the current session, held only to copy or replace it and to
// save (session lock first, then the store's); never across a request or a file write.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kelvarin::web {

// Cookie name to value, ordered by name in byte order.
using CookieMap = std::map<std::string, std::string>;

struct Session {
  CookieMap cookies;
  std::optional<std::string> account;  // the label shown: account name, else channel handle

  bool operator==(const Session&) const = default;
};

// The bare web domain of the configured web origin: its host without a leading "www."
// ("youtube.com" for the real site).
std::string web_cookie_domain();

// Whether `domain` is the bare web domain or one of its subdomains, compared byte for byte (a
// domain that merely ends in the same letters does not count).
bool is_web_cookie_domain(std::string_view domain, std::string_view bare_domain);

// A cookie name is an RFC 6265 token (visible ASCII without separators); a value is cookie octets
// (visible ASCII without '"', ',', ';' and '\'), optionally inside one pair of double quotes.
// Both must be non-empty names; the value may be empty.
bool is_valid_cookie(std::string_view name, std::string_view value);
// The map without the pairs that are not valid cookies.
CookieMap valid_cookies_only(CookieMap cookies);

// SAPISID or __Secure-3PAPISID, and SID or __Secure-3PSID.
bool has_auth_cookies(const CookieMap& cookies);

std::string write_session_json(const Session& session);
// The strict reader of the stored JSON (after unprotecting); none also when the cookies fail the
// auth-cookie test.
std::optional<Session> read_session_json(std::string_view text);

// Readers of the current session (each a copy taken under the lock).
bool web_session_connected();
std::optional<CookieMap> web_session_cookies();
std::optional<std::string> web_session_account();
std::optional<Session> web_session_snapshot();

// Makes `session` the current one and saves it.
void install_web_session(Session session);
// No session; "web_session" saved as "".
void disconnect_web_session();

// A Netscape cookie file for one yt-dlp run, in the data folder, readable only by its owner. It is
// deleted when this object goes away, on every path.
class YtdlpCookieFile {
 public:
  explicit YtdlpCookieFile(std::filesystem::path path) : m_path(std::move(path)) {}
  ~YtdlpCookieFile();
  YtdlpCookieFile(YtdlpCookieFile&& other) noexcept : m_path(std::move(other.m_path)) { other.m_path.clear(); }
  YtdlpCookieFile& operator=(YtdlpCookieFile&& other) noexcept;
  YtdlpCookieFile(const YtdlpCookieFile&) = delete;
  YtdlpCookieFile& operator=(const YtdlpCookieFile&) = delete;

  const std::filesystem::path& path() const { return m_path; }
  // Hands the file over to a caller that deletes it itself; this object then deletes nothing.
  std::filesystem::path release() { return std::exchange(m_path, {}); }

 private:
  std::filesystem::path m_path;
};

// The text of a cookie file for these cookies: the header line, then per cookie
// ".<domain>\tTRUE\t/\tTRUE\t2147483647\t<name>\t<value>", every line ending in "\n".
std::string ytdlp_cookie_file_text(const CookieMap& cookies, std::string_view bare_domain);

// Writes the current session's cookies as "yt-dlp-cookies-<pid>-<n>.txt" in the data folder, created
// new (never over an existing file); none when there is no session or the file cannot be written
// (nothing is left behind then). Worker threads only.
std::optional<YtdlpCookieFile> write_ytdlp_cookie_file();

// Deletes the cookie files and sign-in browser profiles that a process which is no longer running
// left in `folder` (after a crash). Start-up calls it once with the data folder.
void remove_leftover_signin_files(const std::filesystem::path& folder);

// Forgets the loaded state, so the next use loads "web_session" again (tests).
void reset_web_session_for_tests();

}  // namespace kelvarin::web
