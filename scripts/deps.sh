#!/usr/bin/env bash
# The one list of Debian packages this project needs. Installs what is missing.
#   scripts/deps.sh          build and run the program
#   scripts/deps.sh --test   also what the test suite and CI use
# Then fetches the pinned icon package from the npm registry (scripts/fetch-icons.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_PACKAGES=(
  cmake ninja-build g++ pkg-config ccache git
  libsqlite3-dev libcurl4-openssl-dev libsimdjson-dev nlohmann-json3-dev libssl-dev libfmt-dev libicu-dev zlib1g-dev libdbus-1-dev libarchive-dev
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools qt6-svg-dev qt6-image-formats-plugins
  qt6-qpa-plugins qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtqml-workerscript
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts qml6-module-qtquick-window
  qml6-module-qtquick-templates qml6-module-qtquick-dialogs qml6-module-qt-labs-folderlistmodel
  fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji openssl
  libmpv-dev
)
TEST_PACKAGES=(
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev valgrind
  sqlite3 ffmpeg yt-dlp chromium xvfb xauth dbus-daemon xdg-utils libgl1-mesa-dri
  g++-mingw-w64-x86-64
  clang-format-14 clang-14 libclang-rt-14-dev
  python3
)

packages=("${BUILD_PACKAGES[@]}")
if [[ "${1:-}" == "--test" ]]; then packages+=("${TEST_PACKAGES[@]}"); fi
# npm fetches the icons; a machine with its own Node.js (and npm) keeps it.
if ! command -v npm >/dev/null; then packages+=(nodejs npm); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then missing+=("$p"); fi
done
if [[ ${#missing[@]} -gt 0 ]]; then
  SUDO=()
  if [[ $(id -u) -ne 0 ]]; then SUDO=(sudo); fi
  echo "Installing: ${missing[*]}"
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

scripts/fetch-icons.sh
