#pragma once
// Stream, playlist and caption addresses a hostile answer may carry, none of which may reach the
// player engine: local files in every spelling, the engine's own schemes (one of them writes a
// file), http(s) without a host, and http(s) with control characters or broken UTF-8.

#include <string_view>

namespace kelvarin::test {

using namespace std::string_view_literals;

inline constexpr std::string_view kHostileAddresses[] = {
    "file:///etc/hostname"sv,
    "FILE:///etc/hostname"sv,
    "/etc/hostname"sv,
    "../../etc/hostname"sv,
    "C:\\Windows\\win.ini"sv,
    "\\\\server\\share\\clip.mp4"sv,
    "av://lavfi:sine,ametadata=mode=print:file=/tmp/kelvarin-hostile-victim"sv,
    "lavfi://sine"sv,
    "edl://%13%/etc/hostname"sv,
    "memory://#EXTM3U"sv,
    "fd://0"sv,
    "smb://host/share/clip.mp4"sv,
    "ytdl://x"sv,
    "data:video/mp4;base64,AAAA"sv,
    "http:///etc/hostname"sv,
    "https://"sv,
    "https://:443/x"sv,
    " https://host/x"sv,
    "https://host/a\nloadfile file:///etc/hostname"sv,
    "https://host/a\rb"sv,
    "https://host/a\0b"sv,
    "https://host/\x7f"sv,
    "https://host/\xc2\x85"sv,  // NEXT LINE, a C1 control
    "https://host/\xff"sv,
    ""sv,
};

}  // namespace kelvarin::test
