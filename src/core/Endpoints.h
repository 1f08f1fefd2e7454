#pragma once
// Every remote host the program talks to, named by role, in one place. Tests replace the whole set
// with 127.0.0.1 addresses through ScopedEndpoints. Origins carry scheme, host and port, and no
// trailing slash.
//
// Thread safety: endpoints() may be called from any thread; it returns a snapshot that stays valid
// while held. Replacing the set is meant for tests and start-up.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace kelvarin {

struct Endpoints {
  std::string web_origin = "https://www.youtube.com";     // watch/channel pages, InnerTube, RSS, OAuth
  std::string thumbnails = "https://i.ytimg.com";         // video thumbnails
  std::string avatars = "https://yt3.ggpht.com";          // channel avatars
  std::string sponsorblock = "https://sponsor.ajay.app";  // default SponsorBlock server
  std::string dearrow_api = "https://sponsor.ajay.app";   // DeArrow branding
  std::string dearrow_thumbnails = "https://dearrow-thumb.ajay.app";
  std::string dislikes = "https://returnyoutubedislikeapi.com";  // Return YouTube Dislike
  std::string suggestions = "https://suggestqueries-clients6.youtube.com";
  std::string suggestions_fallback = "https://suggestqueries.google.com";  // asked when the first has none
  std::string annotations = "https://storage.googleapis.com";              // annotations archive storage
  std::string github_api = "https://api.github.com";                       // releases of the program and its tools
  std::string github_web = "https://github.com";                           // release pages and release files
};

namespace detail {
inline std::mutex& endpoints_mutex() {
  static std::mutex m;
  return m;
}
inline std::shared_ptr<const Endpoints>& endpoints_slot() {
  static auto* slot = new std::shared_ptr<const Endpoints>(std::make_shared<const Endpoints>());
  return *slot;
}
}  // namespace detail

// The current set of hosts.
inline std::shared_ptr<const Endpoints> endpoints() {
  std::lock_guard lock(detail::endpoints_mutex());
  return detail::endpoints_slot();
}

inline void set_endpoints(Endpoints e) {
  std::lock_guard lock(detail::endpoints_mutex());
  detail::endpoints_slot() = std::make_shared<const Endpoints>(std::move(e));
}

// Replaces the hosts for a scope (a test) and puts the previous set back afterwards.
class ScopedEndpoints {
 public:
  explicit ScopedEndpoints(Endpoints e) : m_previous(endpoints()) { set_endpoints(std::move(e)); }
  ~ScopedEndpoints() { set_endpoints(*m_previous); }
  ScopedEndpoints(const ScopedEndpoints&) = delete;
  ScopedEndpoints& operator=(const ScopedEndpoints&) = delete;

 private:
  std::shared_ptr<const Endpoints> m_previous;
};

// All hosts pointed at one local origin, e.g. a FakeServer's.
inline Endpoints endpoints_at(const std::string& origin) {
  Endpoints e;
  e.web_origin = e.thumbnails = e.avatars = e.sponsorblock = e.dearrow_api = e.dearrow_thumbnails = e.dislikes =
      e.suggestions = e.suggestions_fallback = e.annotations = e.github_api = e.github_web = origin;
  return e;
}

// An image address on the service's own image hosts (i.ytimg.com and its numbered twins for
// thumbnails; yt3/yt4.ggpht.com and *.googleusercontent.com for avatars and banners) moved onto the
// current thumbnails or avatars origin, when that origin is not the built-in one: with the hosts
// replaced, the images the answers name come from the replacement too. Every other address, and
// every address while the built-in hosts are in force, comes back unchanged.
std::string image_url_on_endpoints(std::string_view url);

}  // namespace kelvarin
