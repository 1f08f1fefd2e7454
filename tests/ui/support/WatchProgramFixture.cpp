/*
 * Sets autoplay_next to false through set_settings, whose Status the caller gets.
 */
#include "SettingsKeys.h"

#include "settings/SettingsHolder.h"

namespace kelvarin::test {

Status turn_off_autoplay(SettingsHolder& settings) { return set_settings(settings, R"({"autoplay_next": false})"); }

}  // namespace kelvarin::test
