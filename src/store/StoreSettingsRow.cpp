/*
 * Forwards the settings text to whichever Store the lookup yields, both constructors ending in the
 * same callable, so reads and writes share one path.
 */
#include "store/StoreSettingsRow.h"

#include "store/Store.h"

namespace kelvarin {

StoreSettingsRow::StoreSettingsRow(Store& store) : m_store([&store]() -> Result<Store*> { return &store; }) {}

std::optional<std::string> StoreSettingsRow::read_settings_row() {
  auto store = m_store();
  if (!store.ok()) return std::nullopt;
  return (*store)->read_settings_row();
}

Status StoreSettingsRow::write_settings_row(std::string_view text) {
  KEL_TRY(Store * store, m_store());
  return store->write_settings_row(text);
}

}  // namespace kelvarin
