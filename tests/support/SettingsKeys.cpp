/*
 * Lets tests set and read settings by their stored JSON keys instead of by struct members. Writes
 * go through with_keys, which overlays the keys on a base, runs the result through the stored text
 * and its reader, and compares what comes back. A refusal becomes a non-fatal gtest failure: the
 * builders then fall back to their base, while set_settings also returns the error. Reads take the
 * other way: the holder's current settings become JSON, and the value's kind is checked before it
 * is converted.
 */
#include "SettingsKeys.h"

#include "settings/Settings.h"
#include "settings/SettingsJson.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <vector>

namespace kelvarin::test {
namespace {

using Json = nlohmann::ordered_json;

// Integers and floats count as one kind, so 1 may be given where 1.5 is held. Other types must
// match exactly: a key that holds null accepts only null.
bool same_kind(const Json& held, const Json& given) {
  if (held.is_number()) return given.is_number();
  return held.type() == given.type();
}

// A value reads back as given: numbers within a float's precision (some keys hold floats).
bool reads_back(const Json& read, const Json& given) {
  if (read.is_number() && given.is_number()) {
    const double a = read.get<double>();
    const double b = given.get<double>();
    // The tolerance is absolute up to 1 and relative above it: 0.1 kept as a float reads back
    // about 1.5e-9 off and passes, and 1000 may differ by 0.001. Numbers inside arrays or objects
    // don't get here and must compare equal.
    return std::abs(a - b) <= 1e-6 * std::max(1.0, std::abs(b));
  }
  return read == given;
}

// `base` with the object's keys written over it, through the stored form and its strict reader.
Result<Settings> with_keys(const Settings& base, std::string_view json_object) {
  // With exceptions off, malformed text gives a discarded value, which is turned into an Error
  // below.
  const Json given = Json::parse(json_object, nullptr, false);
  if (given.is_discarded() || !given.is_object()) return Error::format("not one JSON object: {}", json_object);
  Json all = settings_to_json_value(base);
  for (const auto& [key, value] : given.items()) {
    const auto at = all.find(key);
    if (at == all.end()) return Error::format("\"{}\" is not a settings key", key);
    if (!same_kind(*at, value))
      return Error::format("\"{}\" holds a {}, not a {} like {}", key, at->type_name(), value.type_name(),
                           value.dump());
    *at = value;
  }
  // The parsed element points into the parser's memory, so the parser has to outlive the read.
  simdjson::dom::parser parser;
  auto element = parse_settings_json_text(parser, settings_json_text(all, -1));
  if (!element) return element.error().context("the settings text");
  auto read = read_settings_value(element.value());
  if (!read) return read.error().context(fmt::format("the keys {}", json_object));
  // Catches a value the reader accepted but changed, which would otherwise leave the test running
  // with a setting it didn't ask for.
  const Json back = settings_to_json_value(read.value());
  for (const auto& [key, value] : given.items())
    if (!reads_back(back.at(key), value))
      return Error::format("\"{}\" reads back as {}, not {}", key, back.at(key).dump(), value.dump());
  return read;
}

Settings checked(const Settings& base, std::string_view json_object) {
  auto s = with_keys(base, json_object);
  if (s) return std::move(s).value();
  ADD_FAILURE() << "settings: " << s.error().to_string();
  return base;
}

// Has no general definition: a type is supported only through a specialisation.
template <class T>
bool holds(const Json& v);
template <>
bool holds<bool>(const Json& v) {
  return v.is_boolean();
}
template <>
bool holds<double>(const Json& v) {
  return v.is_number();
}
template <>
bool holds<int64_t>(const Json& v) {
  return v.is_number_integer();
}
template <>
bool holds<std::string>(const Json& v) {
  return v.is_string();
}
template <>
bool holds<std::vector<std::string>>(const Json& v) {
  if (!v.is_array()) return false;
  for (const auto& e : v)
    if (!e.is_string()) return false;
  return true;
}
template <>
bool holds<std::vector<BlockedChannel>>(const Json& v) {
  if (!v.is_array()) return false;
  // The size is tested before the elements, since indexing a const array past its end is
  // undefined.
  for (const auto& e : v)
    if (!e.is_array() || e.size() != 2 || !e[0].is_string() || !e[1].is_string()) return false;
  return true;
}

// Call only after holds<T> has passed; get throws on a mismatched type.
template <class T>
T value_of(const Json& v) {
  return v.get<T>();
}
template <>
std::vector<BlockedChannel> value_of<std::vector<BlockedChannel>>(const Json& v) {
  std::vector<BlockedChannel> out;
  for (const auto& e : v) out.push_back({e[0].get<std::string>(), e[1].get<std::string>()});
  return out;
}

}  // namespace

Status set_settings(SettingsHolder& holder, std::string_view json_object) {
  // Checked before the update, so that refused keys publish nothing and write no copy.
  std::optional<Error> refused;
  if (auto checked = with_keys(*holder.current(), json_object); !checked) refused = checked.error();
  if (refused) {
    ADD_FAILURE() << "settings: " << refused->to_string();
    return *refused;
  }
  // The keys are applied afresh to the settings being updated, not copied from the first check, so
  // other changes made in between survive. If they are refused here, s stays as it was.
  Status outcome = holder.update([&](Settings& s) {
    auto changed = with_keys(s, json_object);
    if (changed) s = std::move(changed).value();
    else refused = changed.error();
  });
  if (!refused) return outcome;
  ADD_FAILURE() << "settings: " << refused->to_string();
  return *refused;
}

std::shared_ptr<const Settings> settings_with(std::string_view json_object) {
  return std::make_shared<const Settings>(checked(default_settings(), json_object));
}

std::shared_ptr<const Settings> settings_with(const SettingsHolder& from, std::string_view json_object) {
  return std::make_shared<const Settings>(checked(*from.current(), json_object));
}

std::unique_ptr<SettingsHolder> settings_holder_with(std::string_view json_object, SettingsHolder::Storage storage) {
  return std::make_unique<SettingsHolder>(checked(default_settings(), json_object), std::move(storage));
}

template <class T>
T setting(const SettingsHolder& holder, std::string_view key) {
  const Json all = settings_to_json_value(*holder.current());
  const auto at = all.find(key);
  if (at == all.end()) {
    ADD_FAILURE() << "settings: \"" << key << "\" is not a settings key";
    return T{};
  }
  if (!holds<T>(*at)) {
    ADD_FAILURE() << "settings: \"" << key << "\" holds " << at->dump() << ", not the kind asked for";
    return T{};
  }
  return value_of<T>(*at);
}

// The template's body is visible only in this file, so a further type needs its own line here
// besides a holds specialisation.
template bool setting<bool>(const SettingsHolder&, std::string_view);
template double setting<double>(const SettingsHolder&, std::string_view);
template int64_t setting<int64_t>(const SettingsHolder&, std::string_view);
template std::string setting<std::string>(const SettingsHolder&, std::string_view);
template std::vector<std::string> setting<std::vector<std::string>>(const SettingsHolder&, std::string_view);
template std::vector<BlockedChannel> setting<std::vector<BlockedChannel>>(const SettingsHolder&, std::string_view);

// Quotes and escapes text for splicing into a json_object argument: a"b becomes "a\"b". Invalid
// UTF-8 makes dump throw.
std::string json_text(std::string_view text) { return Json(std::string(text)).dump(); }

ScopedSettingsWith::ScopedSettingsWith(std::string_view json_object)
    : m_scope(std::make_unique<ScopedSettings>(checked(default_settings(), json_object))) {}

ScopedSettingsWith::ScopedSettingsWith(AppLanguage language) {
  Settings s = default_settings();
  s.app_language = language;
  m_scope = std::make_unique<ScopedSettings>(std::move(s));
}

ScopedSettingsWith::~ScopedSettingsWith() = default;

}  // namespace kelvarin::test
