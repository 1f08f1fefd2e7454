#!/usr/bin/env bash
# Compiles the Windows side of the platform layer with mingw-w64 (compile only, nothing is linked),
# so it cannot rot while we build and test on Linux.
set -euo pipefail
cd "$(dirname "$0")/.."
CXX=x86_64-w64-mingw32-g++
command -v "$CXX" >/dev/null || { echo "missing $CXX (scripts/deps.sh --test installs it)"; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# Header-only libraries we share with the Linux build, without the rest of /usr/include.
mkdir -p "$out/include"
ln -s /usr/include/fmt "$out/include/fmt"
ln -s /usr/include/nlohmann "$out/include/nlohmann"
status=0
for src in src/core/*.cpp src/platform/*.cpp src/platform/win32/*.cpp; do
  [[ -e "$src" ]] || continue
  echo "mingw: $src"
  "$CXX" -std=c++20 -Wall -Wextra -Werror -DUNICODE -D_UNICODE -DWIN32_LEAN_AND_MEAN -DFMT_HEADER_ONLY \
    -Isrc -isystem "$out/include" -c "$src" -o "$out/$(basename "$src").o" || status=1
done
exit $status
