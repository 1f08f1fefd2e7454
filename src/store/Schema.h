#pragma once
// The database's eleven tables, created by one fixed batch. Every opening runs it; each statement
// creates its table only when missing, so a missing table is added and an existing one is kept.
// No statement of the program alters, drops or re-creates a table.

#include <array>
#include <string_view>

namespace kelvarin {

// The whole batch, statements separated by a line end and five spaces.
inline constexpr std::string_view kSchema =
    "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY, value TEXT NOT NULL);\n"
    "     CREATE TABLE IF NOT EXISTS subscriptions (channel_id TEXT PRIMARY KEY, name TEXT NOT NULL, avatar TEXT, "
    "added_at INTEGER NOT NULL);\n"
    "     CREATE TABLE IF NOT EXISTS profiles (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, color "
    "INTEGER NOT NULL);\n"
    "     CREATE TABLE IF NOT EXISTS profile_channels (profile_id INTEGER NOT NULL, channel_id TEXT NOT NULL, "
    "PRIMARY KEY(profile_id, channel_id));\n"
    "     CREATE TABLE IF NOT EXISTS history (video_id TEXT PRIMARY KEY, json TEXT NOT NULL, watched_at INTEGER "
    "NOT NULL, progress REAL NOT NULL DEFAULT 0, duration REAL NOT NULL DEFAULT 0);\n"
    "     CREATE TABLE IF NOT EXISTS playlists (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, "
    "created_at INTEGER NOT NULL, protected INTEGER NOT NULL DEFAULT 0, yt_id TEXT);\n"
    "     CREATE TABLE IF NOT EXISTS playlist_items (playlist_id INTEGER NOT NULL, video_id TEXT NOT NULL, json "
    "TEXT NOT NULL, added_at INTEGER NOT NULL, position INTEGER NOT NULL, PRIMARY KEY(playlist_id, video_id));\n"
    "     CREATE TABLE IF NOT EXISTS search_history (query TEXT PRIMARY KEY, at INTEGER NOT NULL);\n"
    "     CREATE TABLE IF NOT EXISTS feed_cache (channel_id TEXT PRIMARY KEY, json TEXT NOT NULL, fetched_at "
    "INTEGER NOT NULL);\n"
    "     CREATE TABLE IF NOT EXISTS channel_speed (channel_id TEXT PRIMARY KEY, speed REAL NOT NULL);\n"
    "     CREATE TABLE IF NOT EXISTS saved_playlists (playlist_id TEXT PRIMARY KEY, json TEXT NOT NULL, added_at "
    "INTEGER NOT NULL);";

// The indexes, made at every opening when missing; they are not part of the tables' batch above,
// and a file without them reads the same (older builds read a file with them as before).
//
// The history's rows newest first (equal times in row order, as the index keeps them), for its
// pages.
inline constexpr std::string_view kHistoryTimeIndex =
    "CREATE INDEX IF NOT EXISTS history_watched_at ON history(watched_at DESC)";
// A playlist's videos in their order: its first video and the place after its last are found
// without reading the others, so adding to a long playlist costs the same as to a short one.
inline constexpr std::string_view kPlaylistPositionIndex =
    "CREATE INDEX IF NOT EXISTS playlist_items_position ON playlist_items(playlist_id, position)";
inline constexpr std::array<std::string_view, 2> kIndexes = {kHistoryTimeIndex, kPlaylistPositionIndex};

// The tables in the batch's order.
inline constexpr std::array<std::string_view, 11> kTables = {
    "kv",         "subscriptions", "profiles",       "profile_channels",
    "history",    "playlists",     "playlist_items", "search_history",
    "feed_cache", "channel_speed", "saved_playlists"};

}  // namespace kelvarin
