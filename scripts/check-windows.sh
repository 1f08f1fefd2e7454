#!/usr/bin/env bash
# Compiles the Windows side of the platform layer with mingw-w64 (compile only, nothing is linked),
# so it cannot rot while we build and test on Linux.
set -euo pipefail
cd "$(dirname "$0")/.."
# The posix threading flavour has std::thread and std::mutex, as the real Windows toolchain does.
CXX=x86_64-w64-mingw32-g++-posix
command -v "$CXX" >/dev/null || CXX=x86_64-w64-mingw32-g++
command -v "$CXX" >/dev/null || { echo "missing $CXX (scripts/deps.sh --test installs it)"; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# Header-only libraries we share with the Linux build, without the rest of /usr/include.
mkdir -p "$out/include/openssl"
ln -s /usr/include/fmt "$out/include/fmt"
ln -s /usr/include/nlohmann "$out/include/nlohmann"
# OpenSSL's portable headers, with the build configuration of a 64-bit Windows (LLP64) target.
for h in /usr/include/openssl/*.h; do ln -s "$h" "$out/include/openssl/"; done
sed -e 's/define SIXTY_FOUR_BIT_LONG/undef SIXTY_FOUR_BIT_LONG/' -e 's/undef SIXTY_FOUR_BIT$/define SIXTY_FOUR_BIT/' /usr/include/x86_64-linux-gnu/openssl/configuration.h \
  > "$out/include/openssl/configuration.h"
ln -s /usr/include/x86_64-linux-gnu/openssl/opensslconf.h "$out/include/openssl/opensslconf.h"
status=0
for src in src/core/*.cpp src/platform/*.cpp src/platform/win32/*.cpp; do
  [[ -e "$src" ]] || continue
  echo "mingw: $src"
  "$CXX" -std=c++20 -Wall -Wextra -Werror -Wno-missing-field-initializers \
    -DUNICODE -D_UNICODE -DWIN32_LEAN_AND_MEAN -DNOMINMAX -D_WIN32_WINNT=0x0A00 -DFMT_HEADER_ONLY \
    -Isrc -isystem "$out/include" -c "$src" -o "$out/$(basename "$src").o" || status=1
done
exit $status
