/*
 * Converts languages to and from their codes through one table and reads or writes them as JSON.
 * JSON text is parsed into an element, the element reader reduces either accepted form to a code,
 * and the code goes through the same exact lookup. No state is kept between calls.
 */
#include "settings/AppLanguage.h"

#include <nlohmann/json.hpp>
#include <simdjson.h>

namespace kelvarin {

namespace {

// Indexed by the enum's numeric value, so the order must match AppLanguage; a swapped pair would
// still compile and misread stored settings.
constexpr std::array<std::string_view, kAppLanguageCount> kCodes = {"en", "ru", "fr", "az",    "uk",   "kk",
                                                                    "de", "tr", "ja", "zh-CN", "zh-TW"};

Error unknown_code(std::string_view code) {
  return Error::format(
      "unknown variant `{}`, expected one of `en`, `ru`, `fr`, `az`, `uk`, `kk`, `de`, `tr`, `ja`, `zh-CN`, "
      "`zh-TW`",
      code);
}

}  // namespace

std::string_view language_code(AppLanguage language) {
  auto i = static_cast<size_t>(language);
  // A value cast from outside the enum's range falls back to "en" instead of indexing past the
  // table.
  return i < kCodes.size() ? kCodes[i] : kCodes[0];
}

Result<AppLanguage> language_from_code(std::string_view code) {
  for (size_t i = 0; i < kCodes.size(); ++i) {
    if (kCodes[i] == code) return static_cast<AppLanguage>(i);
  }
  return unknown_code(code);
}

Result<AppLanguage> app_language_from_json_value(const simdjson::dom::element& value) {
  if (value.is_string()) return language_from_code(value.get_string().value_unsafe());
  if (value.is_object()) {
    // The older form {"fr": null}: exactly one member, named by the code, holding null. A repeated
    // member collapses into one, its last value counting, as in any parsed JSON object.
    std::optional<std::string_view> code;
    bool null_value = false;
    simdjson::dom::object object = value.get_object().value_unsafe();
    for (auto member : object) {
      // {"fr": null, "de": null} stops here at "de", while {"fr": 1, "fr": null} passes and ends
      // with null_value true.
      if (code && *code != member.key) return Error("invalid length: expected a one-member object");
      code = member.key;
      null_value = member.value.is_null();
    }
    if (!code) return Error("invalid length 0: expected a one-member object");
    if (!null_value) return Error("invalid type: expected unit variant AppLanguage");
    return language_from_code(*code);
  }
  return Error("invalid type: expected enum AppLanguage");
}

Result<AppLanguage> deserialize_app_language(std::string_view json) {
  simdjson::dom::parser parser;
  // simdjson reads a little past the end of its input, hence the padded copy.
  simdjson::padded_string text(json);
  auto doc = parser.parse(text);
  if (doc.error()) return Error::format("invalid JSON: {}", simdjson::error_message(doc.error()));
  return app_language_from_json_value(doc.value_unsafe());
}

std::string serialize_app_language(AppLanguage language) {
  return nlohmann::json(std::string(language_code(language))).dump();
}

}  // namespace kelvarin
