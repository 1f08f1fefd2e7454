#pragma once
// The one sentence the user sees for an error, and the two link helpers shared by menus, share
// buttons and rich text. friendly_error_text() maps the usual failures (HTTP statuses, no
// connection, private, members-only, not yet started, ended) to an interface text, naming the
// service the failed request went to (YouTube unless told otherwise), and otherwise
// shows the first line of the error, without the names of the client identities that led it and
// without a leading request line ("POST <address>: "; a request line alone reads as no
// connection), at most 160 characters, without the direction controls (embeddings, overrides,
// isolates) of the outside text and bidi-isolated when it holds right-to-left characters.
//
// Thread safety: friendly_error_text and strip_error_prefix are pure; the link helpers run on the UI
// thread.

#include <string>
#include <string_view>

namespace kelvarin::ui {

std::string friendly_error_text(std::string_view error_text, std::string_view service = "YouTube");

// The sentence a failed download shows for its error (yt-dlp's output line, the built-in download's
// or the file system's text): the disk (full, not writable), YouTube's refusal (HTTP 401, 403, 429, a
// bot check), a video that is not available (HTTP 404 and 410, unavailable, private, removed, an age
// check) and no connection each have theirs; any other error reads as friendly_error_text shows it.
std::string download_failure_text(std::string_view error_text);

// The text without the leading "visionOS: ", "Android VR: ", "Innertube: " and "yt-dlp: " (each at
// most once, in this order).
std::string_view strip_error_prefix(std::string_view text);

class Toasts;

// Puts the text on the clipboard and shows "Link copied to clipboard".
void copy_link_to_clipboard(Toasts& toasts, std::string_view text);

// Whether open_external_url would open the text: after trimming, an http or https address (scheme in
// any letter case) without white space or control characters anywhere.
bool external_url_allowed(std::string_view text);

// Opens the trimmed text in the browser when external_url_allowed; the system is handed the address
// as one argument, never through a shell. Failures are silent.
void open_external_url(std::string_view text);

}  // namespace kelvarin::ui
