#!/usr/bin/env bash
# Compiles every non-UI layer for Windows with mingw-w64 (nothing is linked), and the program's
# resource script with its resource compiler, so the Windows side cannot rot while we build and test
# on Linux.
set -euo pipefail
cd "$(dirname "$0")/.."
# The posix threading flavour has std::thread and std::mutex, as the real Windows toolchain does.
CXX=x86_64-w64-mingw32-g++-posix
command -v "$CXX" >/dev/null || CXX=x86_64-w64-mingw32-g++
command -v "$CXX" >/dev/null || { echo "missing $CXX (scripts/deps.sh --test installs it)"; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# The portable headers of the libraries we use, without the rest of the Linux /usr/include.
inc="$out/include"
mkdir -p "$inc/openssl"
for h in fmt nlohmann unicode mpv; do ln -s "/usr/include/$h" "$inc/$h"; done
for h in simdjson.h sqlite3.h sqlite3ext.h zlib.h zconf.h archive.h archive_entry.h; do ln -s "/usr/include/$h" "$inc/$h"; done
ln -s /usr/include/x86_64-linux-gnu/curl "$inc/curl"
# OpenSSL's headers, with the build configuration of a 64-bit Windows (LLP64) target.
for h in /usr/include/openssl/*.h; do ln -s "$h" "$inc/openssl/"; done
sed -e 's/define SIXTY_FOUR_BIT_LONG/undef SIXTY_FOUR_BIT_LONG/' -e 's/undef SIXTY_FOUR_BIT$/define SIXTY_FOUR_BIT/' \
  /usr/include/x86_64-linux-gnu/openssl/configuration.h > "$inc/openssl/configuration.h"
ln -s /usr/include/x86_64-linux-gnu/openssl/opensslconf.h "$inc/openssl/opensslconf.h"

# Everything below the UI: the shared and Windows platform code and every layer built on it.
shopt -s nullglob
sources=(src/core/*.cpp src/platform/*.cpp src/platform/win32/*.cpp src/model/*.cpp
  src/settings/*.cpp src/i18n/*.cpp src/store/*.cpp src/import/*.cpp
  src/api/*/*.cpp src/recommend/*.cpp src/downloads/*.cpp src/player/*/*.cpp src/app/*.cpp)
export CXX inc
printf '%s\n' "${sources[@]}" | xargs -P "${JOBS:-$(nproc)}" -I{} sh -c '
  "$CXX" -std=c++20 -Wall -Wextra -Werror -Wno-missing-field-initializers \
    -DUNICODE -D_UNICODE -DWIN32_LEAN_AND_MEAN -DNOMINMAX -D_WIN32_WINNT=0x0A00 -DFMT_HEADER_ONLY \
    -Isrc -isystem "$inc" -fsyntax-only "{}" || { echo "mingw: FAILED {}"; exit 1; }'
echo "mingw: ${#sources[@]} files compile for Windows"

# The program's icon resources, as the Windows build links them into kelvarin.exe: the icon groups
# the window icons and the shortcuts name, 1 first, then 101 to 107.
WINDRES=x86_64-w64-mingw32-windres
"$WINDRES" resources/windows/kelvarin.rc -O res -o "$out/kelvarin.res"
groups=$("$WINDRES" -i "$out/kelvarin.res" -O rc | sed -n 's|^\([0-9]*\) 14 /\* RT_GROUP_ICON \*/.*|\1|p' | tr '\n' ' ')
[[ "$groups" == "1 101 102 103 104 105 106 107 " ]] || { echo "mingw: icon groups of kelvarin.rc: $groups"; exit 1; }
echo "mingw: kelvarin.rc compiles with the icon groups $groups"
