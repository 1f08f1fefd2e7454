/*
 * Connects the settings to their two places, a JSON file and a row in the store, and builds the
 * holder over both.
 */
#include "settings/SettingsHolder.h"
#include "settings/StoreSettingsRow.h"
#include "store/DataDir.h"
#include "store/Store.h"

namespace kelvarin {

// Only the store's address is captured, so the store must outlive this row.
StoreSettingsRow::StoreSettingsRow(Store& store) : m_store([&store]() -> Result<Store*> { return &store; }) {}

std::optional<std::string> StoreSettingsRow::read_settings_row() {
  auto store = m_store();
  // A store that cannot be obtained reads as a missing row, whereas the write below passes its
  // error on.
  if (!store.ok()) return std::nullopt;
  return (*store)->read_settings_row();
}

Status StoreSettingsRow::write_settings_row(std::string_view text) {
  KEL_TRY(Store * store, m_store());
  return store->write_settings_row(text);
}

std::filesystem::path settings_file_path() { return resolve_data_dir() / "settings.json"; }

// The process's holder: settings.json in the data folder and the row of the process-wide store.
std::unique_ptr<SettingsHolder> make_process_settings_holder() {
  auto row = std::make_shared<StoreSettingsRow>([]() -> Result<Store*> { return init_store(); });
  return SettingsHolder::load({settings_file_path(), std::move(row)});
}

}  // namespace kelvarin
