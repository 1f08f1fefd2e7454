/*
 * Turns two raw start-up inputs, an environment value and the argument list, into checked values;
 * the caller passes both in.
 */
#include "app/EarlyStart.h"

#include "core/Url.h"
#include "core/Utf8.h"

namespace kelvarin::app {

Result<std::optional<Endpoints>> endpoints_override(std::optional<std::string_view> value) {
  if (!value || value->empty()) return std::optional<Endpoints>();
  auto origin = parse_origin(*value);
  if (!origin) return Error("KELVARIN_ENDPOINTS: not an origin such as http://127.0.0.1:8080: " + std::string(*value));
  return std::optional<Endpoints>(endpoints_at(*origin));
}

std::string link_argument(const std::vector<std::string>& args) {
  // Only the first argument is examined: if it is not UTF-8, the link is empty even when a later
  // one is valid.
  if (args.empty() || !is_valid_utf8(args.front())) return {};
  return args.front();
}

}  // namespace kelvarin::app
