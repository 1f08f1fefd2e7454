#pragma once
// The folder downloads go to, choosing it, and opening it.
//
// Thread safety: any thread. open_download_folder starts a program; keep it off the UI thread.

#include "core/Result.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace kelvarin {

class SettingsHolder;

// The download_dir setting when it is not empty, else the user's Downloads folder.
Result<std::filesystem::path> effective_download_dir(std::string_view download_dir_setting);

// The folder a folder picker opens in: the effective download folder made absolute and created with
// its missing parents (a dialog can only show a folder that is there); none when there is no download
// folder or it cannot be made.
std::optional<std::filesystem::path> folder_to_pick_from(std::string_view download_dir_setting);

// Stores the folder the user chose as download_dir, as its UTF-8 text (a name that is not Unicode
// readably, with replacement characters), and marks it chosen; a copy that could not be saved is
// logged.
void choose_download_dir(SettingsHolder& settings, const std::filesystem::path& folder);

// Creates the effective download folder with its missing parents and opens it with the system's
// default handler; returns the folder.
Result<std::filesystem::path> open_download_folder(std::string_view download_dir_setting);

}  // namespace kelvarin
