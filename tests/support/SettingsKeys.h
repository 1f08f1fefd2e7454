#pragma once
// Settings in tests by their settings.json keys, through the program's own writer and reader, for the
// tests that drive a unit over a settings holder and set or read a few keys: they need no field of
// the record.
//
//   EXPECT_TRUE(test::set_settings(holder, R"({"hide_shorts": true, "grid_columns": 5})"));
//   EXPECT_FALSE(test::setting<bool>(holder, "autoplay_next"));
//
// Strict: text that is not one JSON object, a key the record does not write, or a value of another
// kind than the key holds (or one its reader refuses) fails the running test with the key named, and
// changes nothing.

#include "core/Result.h"
#include "settings/AppLanguage.h"
#include "settings/SettingsHolder.h"
#include "settings/SettingsValues.h"

#include <memory>
#include <string>
#include <string_view>

namespace kelvarin::test {

// Writes the object's keys into the holder in one update; the other keys keep their values. Returns
// the update's outcome (an error too when the keys were refused).
Status set_settings(SettingsHolder& holder, std::string_view json_object);

// A fresh snapshot: the defaults, or the holder's current snapshot, with the object's keys. The holder
// keeps its own.
std::shared_ptr<const Settings> settings_with(std::string_view json_object);
std::shared_ptr<const Settings> settings_with(const SettingsHolder& from, std::string_view json_object);

// A holder that starts from the defaults with the object's keys (as they are, no corrections) and
// saves to `storage`.
std::unique_ptr<SettingsHolder> settings_holder_with(std::string_view json_object,
                                                     SettingsHolder::Storage storage = {});

// The value of one key in the holder's current snapshot. T is bool, double, int64_t, std::string,
// std::vector<std::string> or std::vector<BlockedChannel>; another kind of value fails the test and
// gives T{}.
template <class T>
T setting(const SettingsHolder& holder, std::string_view key);

// The text as a JSON string (quoted and escaped), for objects made of values such as paths.
std::string json_text(std::string_view text);

// A holder that persists nothing, installed for its lifetime (a ScopedSettings), starting from the
// defaults with the object's keys or in the given interface language.
class ScopedSettingsWith {
 public:
  explicit ScopedSettingsWith(std::string_view json_object);
  explicit ScopedSettingsWith(AppLanguage language);
  ~ScopedSettingsWith();
  ScopedSettingsWith(const ScopedSettingsWith&) = delete;
  ScopedSettingsWith& operator=(const ScopedSettingsWith&) = delete;

  SettingsHolder& holder() { return m_scope->holder(); }

 private:
  std::unique_ptr<ScopedSettings> m_scope;
};

}  // namespace kelvarin::test
