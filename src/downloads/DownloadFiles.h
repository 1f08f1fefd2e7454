#pragma once
// The files of finished downloads as the downloads page and the shell's pop-over act on them:
// which file "Open" opens (the stored path, or the file found again by the video id in its name
// when it was moved or renamed), and deleting a file from disk.
//
// Thread safety: pure functions and file-system reads; call them off the UI thread when the
// folder may be slow (a network drive).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kelvarin {

// The video id of a download's file name: the text between its last "[" and the first "]" after
// it; none without such a pair.
std::optional<std::string> video_id_in_file_name(std::string_view name);

// Whether the file name ends in one of the media extensions a download can have (mp4, webm, m4a,
// mkv, mp3, opus, ogg, mov, flv, ts; any letter case).
bool is_media_file_name(const std::filesystem::path& name);

// What "Open" opens for a Done entry's stored path: the path itself when it names a file; else a
// media file of the same folder whose name holds the id of the stored name (the largest, never a
// partial one); none when there is neither.
std::optional<std::filesystem::path> file_to_open(const std::string& stored_path);

// Deleting a Done entry's file.
struct DeleteOutcome {
  enum Kind { Deleted, Missing, Failed } kind = Missing;
  std::string error;  // the system's text when Failed
};
DeleteOutcome delete_download_file(const std::string& stored_path);

}  // namespace kelvarin
