#pragma once
// Connects the sign-ins to the rest of the program: installs the signed-in functions that the
// InnerTube jobs call (browser session and device account presence, signed web requests, the next
// pages of signed-in feeds, playlists through the TV client), gives stream resolution its signed-in
// yt-dlp retry (the cookie file and the device sign-in test), and clears what a crashed run left
// in the data folder.
//
// Threads: start-up, on the main thread, after the store and the settings are ready and this
// process has become the primary instance.

#include <filesystem>

namespace kelvarin::auth {

void install_accounts_services();

// install_accounts_services() and the removal of leftover cookie files and sign-in profiles in
// the data folder.
void start_accounts(const std::filesystem::path& data_dir);

}  // namespace kelvarin::auth
