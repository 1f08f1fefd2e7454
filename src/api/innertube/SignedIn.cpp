/*
 * Keeps one set of sign-in functions for the whole program, replaced as a unit and never changed
 * in place. Callers copy a shared pointer under the mutex and run the functions after its release,
 * so a slow request does not hold up an install, and a replaced set lives until its last holder
 * lets go. Installing first fills gaps from the signed-out set.
 */
#include "api/innertube/SignedIn.h"

#include "model/JsonView.h"

#include <mutex>
#include <nlohmann/json.hpp>

namespace kelvarin {

namespace {

constexpr std::string_view kNoBrowserSession = "browser sign-in not connected";
constexpr std::string_view kNotSignedIn = "not signed in";

std::mutex& services_mutex() {
  static std::mutex m;
  return m;
}

// Fills the members a caller left empty with the signed-out behaviour.
SignedInServices completed(SignedInServices services) {
  SignedInServices fallback = signed_out_services();
  // Tests whether a function is present, not what it answers; calling an empty std::function would
  // throw. A new member needs its own line here.
  if (!services.browser_session_connected) services.browser_session_connected = fallback.browser_session_connected;
  if (!services.device_signed_in) services.device_signed_in = fallback.device_signed_in;
  if (!services.innertube_post_signed_in) services.innertube_post_signed_in = fallback.innertube_post_signed_in;
  if (!services.web_home_feed_continuation) {
    services.web_home_feed_continuation = fallback.web_home_feed_continuation;
  }
  if (!services.tv_browse_continuation) services.tv_browse_continuation = fallback.tv_browse_continuation;
  if (!services.tv_browse_playlist) services.tv_browse_playlist = fallback.tv_browse_playlist;
  return services;
}

// Gives out a reference, so hold services_mutex() for as long as it is used.
std::shared_ptr<const SignedInServices>& services_slot() {
  static auto* slot =
      new std::shared_ptr<const SignedInServices>(std::make_shared<const SignedInServices>(signed_out_services()));
  return *slot;
}

}  // namespace

SignedInServices signed_out_services() {
  SignedInServices s;
  s.browser_session_connected = [] { return false; };
  s.device_signed_in = [] { return false; };
  s.innertube_post_signed_in = [](std::string_view, nlohmann::ordered_json) -> Result<JsonDocument> {
    return Error(std::string(kNoBrowserSession));
  };
  s.web_home_feed_continuation = [](std::string_view) -> Result<ItemPage> {
    return Error(std::string(kNoBrowserSession));
  };
  s.tv_browse_continuation = [](std::string_view) -> Result<ItemPage> { return Error(std::string(kNotSignedIn)); };
  s.tv_browse_playlist = [](std::string_view) -> Result<PlaylistInfo> { return Error(std::string(kNotSignedIn)); };
  return s;
}

std::shared_ptr<const SignedInServices> signed_in_services() {
  std::lock_guard lock(services_mutex());
  return services_slot();
}

void set_signed_in_services(SignedInServices services) {
  auto installed = std::make_shared<const SignedInServices>(completed(std::move(services)));
  std::lock_guard lock(services_mutex());
  services_slot() = std::move(installed);
}

// The previous set is taken before the body installs the new one. Nested scopes have to end in
// reverse order to restore the outermost set.
ScopedSignedInServices::ScopedSignedInServices(SignedInServices services) : m_previous(signed_in_services()) {
  set_signed_in_services(std::move(services));
}

ScopedSignedInServices::~ScopedSignedInServices() {
  std::lock_guard lock(services_mutex());
  // Puts back the very same set, already completed, so it does not go through
  // set_signed_in_services.
  services_slot() = m_previous;
}

}  // namespace kelvarin
