#include "api/services/Suggestions.h"

#include "api/http/Http.h"
#include "core/Endpoints.h"
#include "core/Url.h"

#include <fmt/format.h>

#include <optional>

namespace kelvarin {
namespace {

// The JSON of YouTube's own suggestion answer. It usually comes wrapped in a function call
// ("window.google.ac.h([...])"), but the service also answers plain JSON (as it does to its
// XHR-style requests), so a body that is JSON as it stands is taken as it is.
std::optional<JsonDocument> unwrap_answer(std::string_view body) {
  if (auto plain = JsonDocument::parse(body); plain.ok()) return std::move(plain).value();
  size_t open = body.find('(');
  size_t close = body.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close <= open) return std::nullopt;
  auto inner = JsonDocument::parse(body.substr(open + 1, close - open - 1));
  if (!inner.ok()) return std::nullopt;
  return std::move(inner).value();
}

// The suggestion rows of YouTube's own service. Nothing when the answer is not the expected array or
// holds no suggestion.
std::optional<std::vector<std::string>> first_service(const std::string& url) {
  auto body = http_get_text(url);
  if (!body.ok()) return std::nullopt;
  auto doc = unwrap_answer(*body);
  if (!doc) return std::nullopt;
  JsonView root = doc->root();
  if (!root.is_array() || root.size() < 2 || !root[size_t{1}].is_array()) return std::nullopt;
  auto list = collect_first_strings(root[size_t{1}]);
  if (list.empty()) return std::nullopt;
  return list;
}

}  // namespace

std::vector<std::string> collect_first_strings(JsonView array) {
  std::vector<std::string> out;
  for (JsonView e : array.elements()) {
    if (auto s = e.string()) {
      out.emplace_back(*s);
    } else if (auto first = e[size_t{0}].string()) {
      out.emplace_back(*first);
    }
  }
  return out;
}

std::vector<std::string> collect_json_strings(JsonView array) {
  std::vector<std::string> out;
  for (JsonView e : array.elements()) {
    if (auto s = e.string()) out.emplace_back(*s);
  }
  return out;
}

Result<std::vector<std::string>> fetch_search_suggestions(std::string_view text, std::string_view hl,
                                                          std::string_view gl) {
  auto hosts = endpoints();
  const std::string query =
      fmt::format("ds=yt&hl={}&gl={}&q={}", url_encode(hl), url_encode(gl), url_encode(text));
  if (auto list = first_service(fmt::format("{}/complete/search?client=youtube&{}", hosts->suggestions, query))) {
    return std::move(*list);
  }
  KEL_TRY(JsonDocument doc,
          http_get_json(fmt::format("{}/complete/search?client=firefox&{}", hosts->suggestions_fallback, query)));
  JsonView root = doc.root();
  if (!root.is_array() || root.size() < 2 || !root[size_t{1}].is_array()) return std::vector<std::string>{};
  return collect_json_strings(root[size_t{1}]);
}

}  // namespace kelvarin
