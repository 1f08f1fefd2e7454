#include "api/streams/JsonRead.h"

namespace kelvarin::streams {

using simdjson::dom::element;
using simdjson::dom::element_type;

JsonValue json_member(JsonValue v, std::string_view key) {
  if (!v || v->type() != element_type::OBJECT) return std::nullopt;
  element out;
  if ((*v)[key].get(out)) return std::nullopt;
  return out;
}

JsonValue json_object_member(JsonValue v, std::string_view key) {
  JsonValue m = json_member(v, key);
  if (m && m->type() == element_type::OBJECT) return m;
  return std::nullopt;
}

JsonValue json_at(JsonValue v, std::string_view pointer) {
  if (!v) return std::nullopt;
  element out;
  if (v->at_pointer(pointer).get(out)) return std::nullopt;
  return out;
}

std::optional<std::string_view> json_string(JsonValue v) {
  if (!v) return std::nullopt;
  std::string_view s;
  if (v->get_string().get(s)) return std::nullopt;
  return s;
}

std::optional<std::string_view> json_string(JsonValue v, std::string_view key) { return json_string(json_member(v, key)); }

std::optional<std::string_view> json_string_at(JsonValue v, std::string_view pointer) {
  return json_string(json_at(v, pointer));
}

static std::optional<bool> as_bool(JsonValue v) {
  if (!v) return std::nullopt;
  bool b;
  if (v->get_bool().get(b)) return std::nullopt;
  return b;
}

std::optional<bool> json_bool(JsonValue v, std::string_view key) { return as_bool(json_member(v, key)); }
std::optional<bool> json_bool_at(JsonValue v, std::string_view pointer) { return as_bool(json_at(v, pointer)); }

bool json_is_nonneg_int(JsonValue v) {
  if (!v) return false;
  if (v->type() == element_type::UINT64) return true;
  if (v->type() == element_type::INT64) {
    int64_t i = 0;
    return !v->get_int64().get(i) && i >= 0;
  }
  return false;
}

uint64_t json_nonneg_int(JsonValue v) {
  if (!json_is_nonneg_int(v)) return 0;
  if (v->type() == element_type::UINT64) {
    uint64_t u = 0;
    return v->get_uint64().get(u) ? 0 : u;
  }
  int64_t i = 0;
  return v->get_int64().get(i) ? 0 : static_cast<uint64_t>(i);
}

std::vector<element> json_elements(JsonValue v) {
  std::vector<element> out;
  if (!v) return out;
  simdjson::dom::array arr;
  if (v->get_array().get(arr)) return out;
  for (element e : arr) out.push_back(e);
  return out;
}

std::vector<element> json_array(JsonValue v, std::string_view key) { return json_elements(json_member(v, key)); }

std::string json_text_of(JsonValue v) {
  if (auto s = json_string(v)) return std::string(*s);
  if (!v || v->type() != element_type::OBJECT) return {};
  if (auto s = json_string(v, "simpleText")) return std::string(*s);
  if (auto runs = json_member(v, "runs"); runs && runs->type() == element_type::ARRAY) {
    std::string out;
    for (element run : json_elements(runs))
      if (auto t = json_string(run, "text")) out += *t;
    return out;
  }
  if (auto s = json_string(v, "content")) return std::string(*s);
  return {};
}

}  // namespace kelvarin::streams
