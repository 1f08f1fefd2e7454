#!/usr/bin/env bash
# The one list of Debian packages this project needs. Installs what is missing.
#   scripts/deps.sh          build and run the program
#   scripts/deps.sh --test   also what the test suite and CI use
set -euo pipefail

BUILD_PACKAGES=(
  cmake ninja-build g++ pkg-config ccache git
  libsqlite3-dev libcurl4-openssl-dev libsimdjson-dev nlohmann-json3-dev libssl-dev libfmt-dev libicu-dev zlib1g-dev
  qt6-base-dev qt6-declarative-dev qt6-svg-dev qt6-image-formats-plugins
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts qml6-module-qtquick-window
  qml6-module-qtquick-templates qml6-module-qtqml-workerscript
  libmpv-dev
)
TEST_PACKAGES=(
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  sqlite3 ffmpeg yt-dlp chromium xvfb xauth
  g++-mingw-w64-x86-64
)

packages=("${BUILD_PACKAGES[@]}")
if [[ "${1:-}" == "--test" ]]; then packages+=("${TEST_PACKAGES[@]}"); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then missing+=("$p"); fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

SUDO=()
if [[ $(id -u) -ne 0 ]]; then SUDO=(sudo); fi
echo "Installing: ${missing[*]}"
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
