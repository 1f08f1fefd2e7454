#include "settings/Settings.h"
#include "settings/SettingsHolder.h"

namespace kelvarin::test {

Status turn_off_autoplay(SettingsHolder& settings) {
  return settings.update([](Settings& s) { s.autoplay_next = false; });
}

}  // namespace kelvarin::test
