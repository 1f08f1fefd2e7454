/*
 * Turns a set of cookies into the installed web session and returns the account's label.
 * import_cookies_txt reads a file and read_cookies_txt picks its usable cookies; validate_session
 * then tries them on an account menu request and installs the session only if the answer names an
 * account.
 */
#include "api/web/SessionCheck.h"

#include "api/web/SignedRequests.h"
#include "core/Split.h"
#include "core/Utf8.h"
#include "model/JsonHelpers.h"
#include "model/Unicode.h"
#include "platform/Platform.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <vector>

namespace kelvarin::web {

namespace {

// At most this much of a cookies.txt is read: a real one is a few kilobytes.
constexpr size_t kMaxCookieFileBytes = 16u << 20;

}  // namespace

// The name is preferred to the handle. Empty texts count as missing, and validate_session takes no
// label to mean not signed in.
std::optional<std::string> read_account_label(JsonView answer) {
  JsonView header = json_find_key(answer, "activeAccountHeaderRenderer");
  if (!header.is_object()) return std::nullopt;
  if (auto name = text_of(header["accountName"]); !name.empty()) return name;
  if (auto handle = text_of(header["channelHandle"]); !handle.empty()) return handle;
  return std::nullopt;
}

Result<std::string> validate_session(CookieMap cookies) {
  // Filtered first, so the cookies checked, sent and installed are the same set.
  cookies = valid_cookies_only(std::move(cookies));
  if (!has_auth_cookies(cookies)) return Error("These cookies aren't from a signed-in YouTube session.");
  auto answer = innertube_post_signed_in_with(cookies, "account/account_menu", nlohmann::ordered_json::object());
  if (!answer) return Error("YouTube didn't accept the session", std::move(answer).error());
  auto label = read_account_label(answer->root());
  if (!label) return Error("YouTube didn't accept the session", Error("not signed in"));
  // The label is copied into the session here, before the return moves it out.
  install_web_session(Session{std::move(cookies), *label});
  return std::move(*label);
}

CookieMap read_cookies_txt(std::string_view text, std::string_view bare_domain) {
  CookieMap cookies;
  std::vector<std::string_view> lines = split_any(text, "\n");
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    // "\r\n" is one line break; a last line without a break counts as it is.
    if (i + 1 < lines.size() && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Must come before the comment test, which would otherwise drop HttpOnly cookies:
    // "#HttpOnly_.youtube.com" becomes ".youtube.com".
    if (line.substr(0, 10) == "#HttpOnly_") line.remove_prefix(10);
    if (!line.empty() && line.front() == '#') continue;
    if (trim_unicode(line).empty()) continue;
    std::vector<std::string_view> fields = split_any(line, "\t");
    // A cookie line has seven tab-separated fields, with the name sixth and the value seventh.
    if (fields.size() < 7) continue;
    std::string_view domain = fields[0];
    while (!domain.empty() && domain.front() == '.') domain.remove_prefix(1);
    if (!is_web_cookie_domain(domain, bare_domain)) continue;
    std::string_view name = fields[5];
    std::string_view value = fields[6];
    while (!value.empty() && value.back() == '\r') value.remove_suffix(1);
    if (!is_valid_cookie(name, value)) continue;
    cookies[std::string(name)] = std::string(value);
  }
  return cookies;
}

Result<std::string> import_cookies_txt(const std::filesystem::path& file) {
  KEL_TRY(std::string bytes, platform::read_file(file, kMaxCookieFileBytes));
  // Catches, for example, a UTF-16 export, which would otherwise be reported as holding no
  // cookies.
  if (!is_valid_utf8(bytes)) {
    auto u8 = file.u8string();
    return Error::format("{}: the file is not UTF-8 text", std::string(u8.begin(), u8.end()));
  }
  const std::string domain = web_cookie_domain();
  CookieMap cookies = read_cookies_txt(bytes, domain);
  if (cookies.empty()) return Error::format("The file holds no cookies for {}.", domain);
  return validate_session(std::move(cookies));
}

Result<std::string> job_import_cookies(std::filesystem::path file) { return import_cookies_txt(file); }

}  // namespace kelvarin::web
