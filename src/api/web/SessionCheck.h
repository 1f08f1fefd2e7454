#pragma once
// New web cookies become the browser session only once YouTube has accepted them: validate_session
// asks for the signed-in account's label with the candidate cookies, and only on success installs
// them, labelled and saved. A failed check leaves the current session as it was.
//
// cookies.txt import reads a Netscape cookie file, keeps the cookies of the web domain and checks
// them the same way.
//
// Threads: everything here blocks (worker threads only).

#include "api/web/WebSession.h"
#include "core/Result.h"
#include "model/JsonFwd.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kelvarin::web {

// The account label of an "account/account_menu" answer: the "accountName" text of the first
// "activeAccountHeaderRenderer", else its "channelHandle" text; none when neither is non-empty.
std::optional<std::string> read_account_label(JsonView answer);

// Errors: "These cookies aren't from a signed-in YouTube session." without the auth cookies (no
// request is made); "YouTube didn't accept the session" with the request's error, or "not signed
// in", as its cause.
Result<std::string> validate_session(CookieMap cookies);

// The cookies of the web domain in a cookies.txt text (lines of seven TAB-separated fields,
// "#HttpOnly_" prefixes read, comments and blank lines skipped, later names winning). Pairs that are
// not valid cookies are dropped.
CookieMap read_cookies_txt(std::string_view text, std::string_view bare_domain);

// Reads the file (the read error, or one for bytes that are not UTF-8) and validates its cookies;
// a file without cookies of the web domain fails with a sentence naming the domain.
Result<std::string> import_cookies_txt(const std::filesystem::path& file);

// Worker bodies.
Result<std::string> job_import_cookies(std::filesystem::path file);

}  // namespace kelvarin::web
