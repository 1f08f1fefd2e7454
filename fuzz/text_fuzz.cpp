// Short texts from outside: cookie files and saved sessions, counts and durations, ages and times,
// links, proxy settings, header values, and the single-instance record and hand-off request line.
#include "FuzzInput.h"
#include "api/annotations/Annotations.h"
#include "api/http/Download.h"
#include "api/http/ProxyConfig.h"
#include "api/services/Rss.h"
#include "api/web/SessionCheck.h"
#include "api/web/WebSession.h"
#include "app/SingleInstance.h"
#include "core/Clock.h"
#include "core/Url.h"
#include "model/Counts.h"
#include "model/RelativeTime.h"

using namespace kelvarin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::text_of(data, size);
  static const ManualClock clock;
  (void)web::read_cookies_txt(text, "youtube.com");
  (void)web::read_session_json(text);
  auto [name, value] = fuzz::two_parts(text);
  (void)web::is_valid_cookie(name, value);
  (void)parse_count_text(text);
  (void)parse_duration_text(text);
  (void)parse_relative_published(text, clock);
  (void)parse_rfc3339_seconds(text);
  (void)parse_annotation_time(text);
  (void)annotation_link_target(text, "abcdefghijk");
  (void)parse_proxy_setting(text);
  (void)parse_content_length(text);
  (void)parse_origin(text);
  (void)app::parse_instance_record(text);
  (void)app::accept_request_line(name, value);
  return 0;
}
