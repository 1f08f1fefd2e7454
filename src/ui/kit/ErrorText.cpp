#include "ui/kit/ErrorText.h"

#include "core/Text.h"
#include "core/Url.h"
#include "i18n/I18n.h"
#include "model/Unicode.h"
#include "platform/Platform.h"
#include "ui/kit/Toasts.h"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>
#include <optional>

namespace kelvarin::ui {

namespace {

bool contains(std::string_view hay, std::string_view needle) { return hay.find(needle) != std::string_view::npos; }

std::optional<int> http_status(std::string_view lowered) {
  const size_t at = lowered.find("http ");
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view digits = lowered.substr(at + 5, 3);
  if (digits.size() < 3) return std::nullopt;
  int sign_skip = 0;
  if (digits[0] == '+') {
    digits = lowered.substr(at + 6, 3);
    sign_skip = 1;
    if (digits.size() < 3) return std::nullopt;
  }
  (void)sign_skip;
  int value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// A request line the HTTP layer puts before a failure that had no answer ("POST http://…: cause"):
// the text after it, or none for a text that is a request line alone. Other texts pass unchanged.
std::optional<std::string_view> without_request_line(std::string_view text) {
  for (std::string_view method : {"GET ", "POST "}) {
    if (text.substr(0, method.size()) != method) continue;
    std::string_view rest = text.substr(method.size());
    if (http_scheme_length(rest) == 0) return text;
    const size_t end = rest.find(": ");
    if (end == std::string_view::npos) return std::nullopt;
    return rest.substr(end + 2);
  }
  return text;
}

// The texts of a connection failure and of an HTTP status, for YouTube or another service.
std::string unreachable_text(std::string_view service) {
  if (service == "YouTube") return std::string(tr("Couldn't reach YouTube. Check your connection."));
  return tr_fmt("Couldn't reach {0}. Check your connection.", service);
}

std::string status_text(std::string_view service, int status) {
  const bool youtube = service == "YouTube";
  if (status == 429) {
    if (youtube) return std::string(tr("YouTube is rate limiting requests. Try again in a minute."));
    return tr_fmt("{0} is rate limiting requests. Try again in a minute.", service);
  }
  if (status < 500) {
    if (youtube) return tr_fmt("YouTube rejected the request (HTTP {0}).", status);
    return tr_fmt("{0} rejected the request (HTTP {1}).", service, status);
  }
  if (youtube) return tr_fmt("YouTube had a problem (HTTP {0}). Try again.", status);
  return tr_fmt("{0} had a problem (HTTP {1}). Try again.", service, status);
}

}  // namespace

std::string_view strip_error_prefix(std::string_view text) {
  for (std::string_view prefix : {"visionOS: ", "Android VR: ", "Innertube: ", "yt-dlp: "})
    if (text.substr(0, prefix.size()) == prefix) text.remove_prefix(prefix.size());
  return text;
}

std::string friendly_error_text(std::string_view error_text, std::string_view service) {
  // Without direction controls, which would turn the reason (and what follows it) around.
  const std::string plain = without_direction_controls(error_text);
  const std::string_view text = plain;
  const std::string low = ascii_lower(text);
  if (auto status = http_status(low); status && *status >= 400) {
    if (*status == 404) return std::string(tr("This page isn't available."));
    return status_text(service, *status);
  }
  for (std::string_view word : {"dns", "timed out", "timeout", "connect", "network", "resolve"})
    if (contains(low, word)) return unreachable_text(service);
  if (contains(low, "recording is not available"))
    return std::string(tr("This live stream has ended and its recording isn't available."));
  if (contains(low, "premieres in") || contains(low, "live event will begin"))
    return std::string(tr("This hasn't started yet."));
  if (contains(low, "members-only") || contains(low, "join this channel"))
    return std::string(tr("This video is for channel members only."));
  if (contains(low, "private video")) return std::string(tr("This video is private."));

  std::string_view line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  line = strip_error_prefix(trim_unicode(line));
  // The address of a request is no sentence for the user; a request that got no answer at all is a
  // connection failure.
  std::optional<std::string_view> said = without_request_line(line);
  if (!said) return unreachable_text(service);
  line = *said;
  // At most 160 characters (code points), then an ellipsis; isolated when it holds right-to-left
  // letters, so that they keep their direction to themselves inside the sentence it goes into.
  size_t i = 0;
  for (int count = 0; i < line.size() && count < 160; ++count) next_code_point(line, i);
  if (i >= line.size()) return bidi_isolated(line);
  return bidi_isolated(std::string(line.substr(0, i)) + "\u2026");
}

std::string download_failure_text(std::string_view text) {
  const std::string low = ascii_lower(text);
  auto any_of = [&](std::initializer_list<std::string_view> words) {
    return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return contains(low, w); });
  };
  const std::string_view disk =
      tr("The file could not be saved: the disk is full or the download folder cannot be written to.");
  const std::string_view blocked =
      tr("YouTube blocked the download. Try again later or turn on \"Use IPv4 only\" in Settings.");
  const std::string_view unavailable = tr("This video isn't available for download.");
  // The file system's texts, Windows' among them, and Python's (yt-dlp) numbers for them.
  if (any_of({"no space left", "not enough space", "disk full", "quota", "read-only file system", "permission denied",
              "access is denied", "errno 28]", "errno 13]", "errno 30]"}))
    return std::string(disk);
  if (auto status = http_status(low)) {
    if (*status == 401 || *status == 403 || *status == 429) return std::string(blocked);
    if (*status == 404 || *status == 410) return std::string(unavailable);
  }
  if (any_of({"http error 401", "http error 403", "http error 429", "bot check", "not a bot", "forbidden",
              "too many requests"}))
    return std::string(blocked);
  if (any_of({"http error 404", "http error 410", "unavailable", "not available", "private video", "has been removed",
              "confirm your age", "members-only", "join this channel"}))
    return std::string(unavailable);
  if (any_of({"name resolution", "urlopen error", "connection", "no data received", "unreachable"}))
    return std::string(tr("Couldn't reach YouTube. Check your connection."));
  return friendly_error_text(text);
}

void copy_link_to_clipboard(Toasts& toasts, std::string_view text) {
  if (QClipboard* clipboard = QGuiApplication::clipboard())
    clipboard->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  toasts.show(std::string(tr("Link copied to clipboard")));
}

bool external_url_allowed(std::string_view text) {
  const std::string_view t = trim_unicode(text);
  if (t.empty()) return false;
  if (http_scheme_length(t) == 0) return false;
  for (size_t i = 0; i < t.size();) {
    const char32_t c = next_code_point(t, i);
    // Control characters: C0, DEL and C1.
    if (is_unicode_space(c) || c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
  }
  return true;
}

void open_external_url(std::string_view text) {
  if (!external_url_allowed(text)) return;
  (void)platform::open_external(trim_unicode(text));
}

}  // namespace kelvarin::ui
