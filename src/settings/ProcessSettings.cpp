#include "settings/SettingsHolder.h"
#include "settings/SettingsJson.h"

namespace kelvarin {

std::unique_ptr<SettingsHolder> make_process_settings_holder() {
  // The data folder and the store are attached here once they exist; until then the process runs on
  // the defaults and persists nothing.
  return SettingsHolder::load({});
}

}  // namespace kelvarin
