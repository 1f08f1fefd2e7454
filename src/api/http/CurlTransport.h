#pragma once
// The libcurl options every transfer of the program shares, whichever agent makes it (the API
// client's and the stream proxy's): only http and https, redirects included and at most 10 of
// them; the server's and the proxy's certificates and host names checked (on Windows against the
// system's certificate store); no signals; the User-Agent given; IPv4 only when asked. Each agent
// adds its own policies on top (proxy choice, time limits, decoding, headers).
//
// Thread safety: for a handle only its own thread uses.

#include <curl/curl.h>

namespace kelvarin {

void set_shared_transport_options(CURL* easy, const char* user_agent, bool ipv4_only);

}  // namespace kelvarin
